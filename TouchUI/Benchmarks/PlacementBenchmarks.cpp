#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vector>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Tests/PlacementSceneBench.h"

// ApplyPlacement of 500 placed objects against 1,500 raw ScreenToWorldPoint
// calls of the same camera through the script API, on the real engine's
// perspective main camera in a loaded scene, timed alternately in the same
// iteration on the thread's clock; "ratio" is measured time / baseline
// time, "heap_bytes" the heap growth over the run and
// "script_allocations_per_placement" the script-heap blocks a placement
// allocates (0: placing allocates nothing).

namespace
{
const int kPlacements = 500;

struct PlacementBenchmarkBench : kit_placement::PlacementBench
{
    void TestBody() override {}

    bool Begin()
    {
        StartPlacementBench();
        if (::testing::Test::HasFailure() || m_Camera == nullptr)
            return false;
        for (int i = 0; i < kPlacements; ++i)
        {
            ScreenPlacement* p = NewPlacement("Placed");
            p->screenOffset = {static_cast<float>(i), static_cast<float>(-i), 2.0F};
            p->placementRef->horizontal = static_cast<HorizontalReference>(1 + i % 3);
            p->Start();
            placements.push_back(p);
        }
        return true;
    }
    void End()
    {
        placements.clear();
        placements.shrink_to_fit();
        StopBench();
    }

    OrvelEngine::Camera* View() const { return m_Camera; }

    std::vector<ScreenPlacement*> placements;
};

void BM_ApplyPlacementAgainstRawScreenToWorld(benchmark::State& state)
{
    PlacementBenchmarkBench bench;
    if (!bench.Begin())
    {
        state.SkipWithError("the placement scene did not load with its main camera");
        bench.End();
        return;
    }
    OrvelEngine::Camera* view = bench.View();

    const int64_t heapBefore = static_cast<int64_t>(mallinfo2().uordblks);
    int64_t scriptAllocations = 0;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            const int64_t before = Durnex::Gc::AllocationCount();
            for (ScreenPlacement* p : bench.placements)
                p->ApplyPlacement();
            scriptAllocations += Durnex::Gc::AllocationCount() - before;
        },
        [&] {
            OrvelEngine::Vector3 sum{};
            for (int i = 0; i < 3 * kPlacements; ++i)
                sum = sum + view->ScreenToWorldPoint({static_cast<float>(i), 1.0F, 2.0F});
            benchmark::DoNotOptimize(sum);
        });
    state.counters["heap_bytes"] = static_cast<double>(static_cast<int64_t>(mallinfo2().uordblks) - heapBefore);
    state.counters["script_allocations_per_placement"] =
        static_cast<double>(scriptAllocations) / (static_cast<double>(state.iterations()) * kPlacements);
    TestSupport::ReportAgainstBaseline(state, times, kPlacements, 1e9, "placement_ns", "three_conversions_ns");
    bench.End();
}
BENCHMARK(BM_ApplyPlacementAgainstRawScreenToWorld)->UseManualTime();
} // namespace
