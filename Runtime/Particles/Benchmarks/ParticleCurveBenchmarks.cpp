/*
 * Times two per-particle calculations against simpler ways of getting a comparable value:
 * evaluating a curve, and drawing a random number. Each side of a comparison runs the same number
 * of evaluations in one call and sums the results, so that the compiler has to keep the work.
 * Times are reported in nanoseconds per evaluation.
 */
#include <benchmark/benchmark.h>
#include <cstdint>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"

// The particle hot paths against their plain counterparts; "ratio" =
// measured / baseline.
namespace
{
constexpr int kCurveEvaluations = 1000000;
constexpr int kRandomValues = 10000000;

AnimationCurve ThreeKeyCurve()
{
    // Keys at 0, 0.4 and 1 make two segments. The middle key has equal slopes on both sides, so
    // the curve has no kink there.
    AnimationCurve curve;
    Keyframe a(0, 0), b(0.4F, 2), c(1, 1);
    a.outSlope = 3;
    b.inSlope = b.outSlope = 0.5F;
    c.inSlope = -1;
    curve.AddKey(a);
    curve.AddKey(b);
    curve.AddKey(c);
    return curve;
}

// Normalised ages of particles in no particular order, as a module meets them.
float AgeOf(int i)
{
    // The product wraps at 32 bits and its top 24 bits are divided by 2^24, which a float holds
    // exactly, so the age stays below 1. For example, i = 1 gives about 0.618 and i = 2 about
    // 0.236.
    return static_cast<float>((static_cast<uint32_t>(i) * 2654435761u) >> 8) / 16777216.0F;
}

// A three-key curve on [0, 1]: the particle curve's polynomial against AnimationCurve::ValueAt.
void BM_ParticleCurvePolynomialVsValueAt(benchmark::State& state)
{
    MinMaxCurve curve;
    curve.minMaxState = MinMaxCurve::kCurve;
    curve.maxCurve = ThreeKeyCurve();
    // Comes after the state and keys are set; a scalar of 1 keeps the values on the scale of the
    // plain curve.
    curve.SetScalar(1.0F);
    AnimationCurve plain = ThreeKeyCurve();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            float sum = 0;
            for (int i = 0; i < kCurveEvaluations; ++i)
                sum += curve.Evaluate(AgeOf(i), 0.5F);
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            // AgeOf and the addition are paid on both sides, which pulls the ratio towards 1.
            float sum = 0;
            for (int i = 0; i < kCurveEvaluations; ++i)
                sum += plain.ValueAt(AgeOf(i));
            benchmark::DoNotOptimize(sum);
        });
    TestSupport::ReportAgainstBaseline(state, times, kCurveEvaluations, 1e9, "polynomial_ns", "value_at_ns");
}
BENCHMARK(BM_ParticleCurvePolynomialVsValueAt)->UseManualTime()->Iterations(20);

// ParticleRandomValue from a seed against one bare xorshift128 step each.
void BM_ParticleRandomValueVsXorshiftStep(benchmark::State& state)
{
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            float sum = 0;
            for (int i = 0; i < kRandomValues; ++i)
                sum += ParticleRandomValue(static_cast<uint32_t>(i), 2368504881u);
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            // One generator is advanced through the whole loop, while the other side starts from a
            // new seed for each value.
            ParticleRandomGenerator generator;
            uint32_t mix = 0;
            for (int i = 0; i < kRandomValues; ++i)
                mix += generator.Next();
            benchmark::DoNotOptimize(mix);
        });
    TestSupport::ReportAgainstBaseline(state, times, kRandomValues, 1e9, "random_value_ns", "xorshift_ns");
}
BENCHMARK(BM_ParticleRandomValueVsXorshiftStep)->UseManualTime()->Iterations(10);
} // namespace
