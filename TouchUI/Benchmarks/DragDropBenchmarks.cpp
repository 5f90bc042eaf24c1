#include <benchmark/benchmark.h>
#include <limits>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "TouchUI/Tests/DragSceneBench.h"

// One drag step of a control that drags through its handler (follow the
// finger, cast for what lies beneath, pick the nearest drop target, tell
// the listeners and both objects of the step) with 200 drop targets
// stacked under the finger, against one Physics.RaycastAll script call
// with the same ray, in batches of 100, on the engine of a loaded scene.
// Both are timed alternately in each iteration on the thread's clock;
// "ratio" is drag step time / cast time.

namespace
{
const int kTargets = 200;
const int kBatch = 100;

struct Listener
{
    int64_t heard = 0;
    static void Heard(void* self, KitoDragDropParams) { ++static_cast<Listener*>(self)->heard; }
};

struct Setup : kit_drag::DragBench
{
    void TestBody() override {}

    bool Begin()
    {
        StartWith(true);
        manager = UIManager::get_instance();
        if (HasFatalFailure() || manager == nullptr)
            return false;
        Frame(); // the manager starts: its pointer and hit tables are made
        dragged = NewCard({300.0F, 300.0F, 0.0F});
        if (dragged == nullptr || dragged->handler == nullptr)
            return false;
        dragged->handler->AddDragDropDelegate({&listener, &Listener::Heard});
        // The targets stand behind one another under the finger.
        for (int i = 0; i < kTargets; ++i)
            AddBox(NewObject("slot", {300.0F, 300.0F, 5.0F + static_cast<float>(i)}).AsGameObject(), {80.0F, 80.0F, 1.0F}, false);
        Frame();

        ptr = PointerAt(300.0F, 300.0F);
        ptr.slot = -1;
        ptr.target = dragged;
        ptr.rayLength = std::numeric_limits<float>::infinity();
        ptr.hitLayers = -1;
        UIManager::BeginDrag(ptr);
        for (int i = 0; i < 10; ++i)
            manager->DragStep(ptr);
        return true;
    }
    void End() { StopDragBench(); }

    int32_t CastAlone()
    {
        Durnex::Ref<Durnex::Array<OrvelEngine::RaycastHit>> hits = OrvelEngine::Physics::RaycastAll(ptr.ray, ptr.rayLength, -1);
        return hits.Get() != nullptr ? hits->get_Length() : 0;
    }

    Listener listener;
    UIManager* manager = nullptr;
    kit_drag::DragCard* dragged = nullptr;
    POINTER_INFO ptr{};
};

void BM_DragStepOverDropTargetsAgainstOneRaycastAll(benchmark::State& state)
{
    Setup setup;
    if (!setup.Begin())
    {
        state.SkipWithError("the drag scene did not start");
        setup.End();
        return;
    }
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kBatch; ++i)
                setup.manager->DragStep(setup.ptr);
        },
        [&] {
            for (int i = 0; i < kBatch; ++i)
                benchmark::DoNotOptimize(setup.CastAlone());
        });
    state.counters["drop_target_found"] = setup.dragged->handler->get_DropTarget() != nullptr ? 1 : 0;
    state.counters["cast_hits"] = setup.CastAlone();
    state.counters["listener_calls"] = static_cast<double>(setup.listener.heard);
    TestSupport::ReportAgainstBaseline(state, times, kBatch, 1e9, "drag_step_ns", "raycast_all_ns");
    setup.End();
}
BENCHMARK(BM_DragStepOverDropTargetsAgainstOneRaycastAll)->UseManualTime();
} // namespace
