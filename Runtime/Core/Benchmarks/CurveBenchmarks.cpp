#include <benchmark/benchmark.h>
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

// Curve evaluation inside the cached segment against the same queries with
// the cache reset before every call (segment search and coefficients each
// time); "ratio" = cached / uncached.
namespace
{
const int kQueries = 256;
const int kKeys = 64;

AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < kKeys; ++i)
    {
        Keyframe key(static_cast<float>(i), static_cast<float>((i * 7) % 5));
        key.inSlope = key.outSlope = 0.5F;
        curve.AddKey(key);
    }
    return curve;
}

void BM_CurveEvaluateCachedSegment(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve();
    // Every query lies inside the segment [20, 21).
    float times[kQueries];
    for (int i = 0; i < kQueries; ++i)
        times[i] = 20.0F + static_cast<float>(i) / kQueries;
    const TestSupport::BaselineTimes result = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (float t : times)
                benchmark::DoNotOptimize(curve.ValueAt(t));
        },
        [&] {
            for (float t : times)
            {
                curve.ResetEvalCache();
                benchmark::DoNotOptimize(curve.ValueAt(t));
            }
        });
    TestSupport::ReportAgainstBaseline(state, result, kQueries, 1e9, "cached_ns", "reset_ns");
}
BENCHMARK(BM_CurveEvaluateCachedSegment)->UseManualTime();
} // namespace
