#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/TestSupport/RecordingPlacementEngine.h"

// ApplyPlacement of 500 placed objects against 1,500 raw ScreenToWorldPoint
// calls of the same engine, timed alternately in the same iteration on the
// thread's clock; "ratio" is measured time / baseline time, "heap_bytes" the
// heap growth over the run (0: placing allocates nothing).

namespace
{
const int kPlacements = 500;

void BM_ApplyPlacementAgainstRawScreenToWorld(benchmark::State& state)
{
    static kit_test::RecordingPlacementEngine engine;
    static kit_test::PlacementCamera* camera = [] {
        kit_test::PlacementCamera* c = engine.NewCamera();
        engine.mainCamera = c;
        return c;
    }();
    static std::vector<ScreenPlacement*> placements = [] {
        std::vector<ScreenPlacement*> made;
        for (int i = 0; i < kPlacements; ++i)
        {
            ScreenPlacement* p = engine.NewPlacement("Placed");
            p->screenOffset = {static_cast<float>(i), static_cast<float>(-i), 2.0F};
            p->Awake();
            p->placementRef->horizontal = static_cast<HorizontalReference>(1 + i % 3);
            p->Start();
            made.push_back(p);
        }
        return made;
    }();
    OrvelEngine::Camera* view = camera->AsCamera();
    PlacementEngine& seam = engine;

    const int64_t heapBefore = static_cast<int64_t>(mallinfo2().uordblks);
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (ScreenPlacement* p : placements)
                p->ApplyPlacement();
        },
        [&] {
            OrvelEngine::Vector3 sum{};
            for (int i = 0; i < 3 * kPlacements; ++i)
                sum = sum + seam.ScreenToWorldPoint(view, {static_cast<float>(i), 1.0F, 2.0F});
            benchmark::DoNotOptimize(sum);
        });
    state.counters["heap_bytes"] = static_cast<double>(static_cast<int64_t>(mallinfo2().uordblks) - heapBefore);
    TestSupport::ReportAgainstBaseline(state, times, kPlacements, 1e9, "placement_ns", "three_conversions_ns");
}
BENCHMARK(BM_ApplyPlacementAgainstRawScreenToWorld)->UseManualTime();
} // namespace
