#include <benchmark/benchmark.h>
#include <limits>
#include <map>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "TouchUI/Input/DragDropEngine.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/TestSupport/KitBench.h"

// One drag step of a control that drags through its handler (follow the
// finger, cast for what lies beneath, pick the nearest drop target, tell
// the listeners and both objects of the step) with 200 drop targets
// stacked under the finger, against one Physics.RaycastAll script call
// with the same ray, in batches of 100. Both are timed alternately in each
// iteration on the thread's clock; "ratio" is drag step time / cast time.

namespace
{
const int kTargets = 200;
const int kBatch = 100;

// The bench's colliders as the handler sees them: transforms stand for
// their boxes, cameras look down +z from 100 units in front.
class BoxDragEngine : public DragDropEngine
{
public:
    std::map<OrvelEngine::Transform*, FakeBoxCollider*> boxes;
    int64_t messages = 0;

    OrvelEngine::Vector3 Position(OrvelEngine::Transform* t) override { return boxes[t]->position; }
    void SetPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { boxes[t]->position = v; }
    OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* t) override { return boxes[t]->position; }
    void SetLocalPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { boxes[t]->position = v; }
    OrvelEngine::Transform* Parent(OrvelEngine::Transform*) override { return nullptr; }
    OrvelEngine::Vector3 InverseTransformPoint(OrvelEngine::Transform*, OrvelEngine::Vector3 p) override { return p; }
    OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera*) override { return {0.0F, 0.0F, 1.0F}; }
    OrvelEngine::Vector3 WorldToScreenPoint(OrvelEngine::Camera*, OrvelEngine::Vector3 p) override { return {p.x, p.y, p.z + 100.0F}; }
    OrvelEngine::Ray ScreenPointToRay(OrvelEngine::Camera*, OrvelEngine::Vector3 s) override
    {
        return OrvelEngine::Ray::Make({s.x, s.y, -100.0F}, {0.0F, 0.0F, 1.0F});
    }
    void SendDragDropMessage(OrvelEngine::GameObject*, const KitoDragDropParams&) override { ++messages; }
};

class HandlerControl : public kit_test::RecordingControl
{
public:
    HandlerControl(std::string name, FakeBoxCollider* collider) : RecordingControl(std::move(name), collider), handler(this) {}
    DragDropHandler handler;
    bool get_IsDragging() override { return handler.get_IsDragging(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { handler.set_DropTarget(target); }
    void FollowPointer(POINTER_INFO ptr) override { handler.FollowPointer(ptr); }
    void HandleDragDrop(KitoDragDropParams params) override { handler.HandleDragDrop(params); }
};

struct Listener
{
    int64_t heard = 0;
    static void Heard(void* self, KitoDragDropParams) { ++static_cast<Listener*>(self)->heard; }
};

struct Setup : kit_test::KitBench
{
    Setup()
    {
        RuntimeInitialize();
        Begin();
        SetDragDropEngine(&engine);
        manager = &AddManager(PointerMode::Touch);
        Step(); // the manager starts: its pointer and hit tables are made
        dragged = &AddControl<HandlerControl>("card", 300.0F, 300.0F, 40, 40);
        engine.boxes[dragged->get_transform()] = &dragged->Collider();
        dragged->handler.AddDragDropDelegate({&listener, &Listener::Heard});
        // The targets stand behind one another under the finger.
        for (int i = 0; i < kTargets; ++i)
            AddPlainCollider("slot", 300.0F, 300.0F, 80.0F, 80.0F, 5.0F + static_cast<float>(i));

        ptr.camera = m_MainCamera->AsCamera();
        ptr.slot = -1;
        ptr.target = dragged;
        ptr.eventKind = InputEvent::Drag;
        ptr.ray = ScreenPointToRay(ptr.camera, {300.0F, 300.0F, 0.0F});
        ptr.rayLength = std::numeric_limits<float>::infinity();
        ptr.hitLayers = -1;
        UIManager::BeginDrag(ptr);
        for (int i = 0; i < 10; ++i)
            manager->DragStep(ptr);
    }

    int32_t CastAlone()
    {
        return RaycastAll(ptr.ray, ptr.rayLength, -1, hits, kTargets + 1);
    }

    BoxDragEngine engine;
    Listener listener;
    UIManager* manager = nullptr;
    HandlerControl* dragged = nullptr;
    POINTER_INFO ptr{};
    OrvelEngine::RaycastHit hits[kTargets + 1];
};

void BM_DragStepOverDropTargetsAgainstOneRaycastAll(benchmark::State& state)
{
    static Setup setup;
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
    state.counters["drop_target_found"] = setup.dragged->handler.get_DropTarget() != nullptr ? 1 : 0;
    state.counters["cast_hits"] = setup.CastAlone();
    state.counters["listener_calls"] = static_cast<double>(setup.listener.heard);
    TestSupport::ReportAgainstBaseline(state, times, kBatch, 1e9, "drag_step_ns", "raycast_all_ns");
}
BENCHMARK(BM_DragStepOverDropTargetsAgainstOneRaycastAll)->UseManualTime();
} // namespace
