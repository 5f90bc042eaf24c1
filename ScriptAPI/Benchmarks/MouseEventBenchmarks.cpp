// One frame of the mouse-event emulation (4 cameras over 100 colliders, 50
// in 3D and 50 in 2D, with the mouse over one of each) against the same ray
// casts made directly from C++: what the script side, its camera calls and
// the messages add. The script frame also reports its script allocations.
#include <benchmark/benchmark.h>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQueries.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "ScriptAPI/Benchmarks/CaseGarbage.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/SendMouseEvents.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int kCameras = 4;
constexpr int kCollidersPerWorld = 50;
constexpr float kNear = 0.5F;
constexpr float kFar = 100.0F;

template<class T>
T* MakeManager(int slot)
{
    if (ManagerSlotAt(slot) == nullptr)
    {
        ::Object* made = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerInContext(slot, made);
    }
    return static_cast<T*>(ManagerSlotAt(slot));
}

// The player's start-up with the managers the frame reads, once for the
// file.
struct MouseEventEngine
{
    Physics2DManager* manager2D = nullptr;

    MouseEventEngine()
    {
        PlayerScriptStartup::Start();
        MakeManager<PhysicsManager>(kPhysicsManagerSlot)->AwakeAfterLoad(kAwakeLoadedFromFile);
        InputManager* input = MakeManager<InputManager>(kInputManagerSlot);
        input->MousePosition() = Vector2f(320.0F, 240.0F);
        manager2D = Physics2DModule::GetManager();
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, 640.0F, 480.0F);
    }
};

MouseEventEngine& Engine()
{
    static MouseEventEngine s_Engine;
    return s_Engine;
}

// The cameras and a row of boxes in each world, made for one run of a case
// and destroyed at its end: left alive, they would stand in the later
// benchmarks' worlds (a box at the origin) and heaps.
struct MouseEventScene
{
    std::vector<Ref<E::GameObject>> gameObjects;
    std::vector<Durnex::GCHandle> keep;

    MouseEventScene()
    {
        Engine();
        for (int i = 0; i < kCameras; ++i)
        {
            Ref<E::GameObject> eye = Add(Durnex::New<E::GameObject>(Durnex::NewString("Eye")));
            Ref<E::Camera> camera = eye->AddComponent<E::Camera>();
            // Orthographic at 100 pixels per unit, clearing depth only.
            auto* native = static_cast<::Camera*>(GetScriptObjectNativePtr(camera.Get()));
            native->SetOrthographic(true);
            native->SetOrthographicSize(2.4F);
            native->SetNear(kNear);
            native->SetFar(kFar);
            native->SetClearFlags(::Camera::kClearDepthOnly);
        }
        for (int i = 0; i < kCollidersPerWorld; ++i)
        {
            const float x = 2.0F * static_cast<float>(i - kCollidersPerWorld / 2);
            Ref<E::GameObject> solid = Add(Durnex::New<E::GameObject>(Durnex::NewString("Solid")));
            solid->get_transform()->set_position(E::Vector3{x, 0.0F, 10.0F});
            solid->AddComponent<E::BoxCollider>();
            Ref<E::GameObject> flat = Add(Durnex::New<E::GameObject>(Durnex::NewString("Flat")));
            flat->get_transform()->set_position(E::Vector3{x, 0.0F, 5.0F});
            flat->AddComponent<E::BoxCollider2D>();
        }
    }
    ~MouseEventScene()
    {
        for (const Ref<E::GameObject>& gameObject : gameObjects)
            E::Object::DestroyImmediate(gameObject);
        ReleaseCaseHandles(keep);
    }
    MouseEventScene(const MouseEventScene&) = delete;
    MouseEventScene& operator=(const MouseEventScene&) = delete;

    Ref<E::GameObject> Add(Ref<E::GameObject> gameObject)
    {
        keep.push_back(Durnex::NewHandle(gameObject.Get()));
        gameObjects.push_back(gameObject);
        return gameObject;
    }
};

void BM_ScriptMouseEventsFrame(benchmark::State& state)
{
    const MouseEventScene scene;
    E::SendMouseEvents::DoSendMouseEvents(0, 1);
    const int64_t allocationsBefore = Durnex::AllocationCount();
    for (auto _ : state)
        E::SendMouseEvents::DoSendMouseEvents(0, 1);
    const int64_t allocations = Durnex::AllocationCount() - allocationsBefore;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    if (!static_cast<bool>((*E::SendMouseEvents::m_LastHit)[1]) || !static_cast<bool>((*E::SendMouseEvents::m_LastHit)[2]))
        state.SkipWithError("the frame found no object under the mouse");
}
BENCHMARK(BM_ScriptMouseEventsFrame);

// The same casts per camera: the 3D ray one unit past the clip planes and
// the 2D intersection into a one-element buffer.
void BM_DirectRaycastsFrame(benchmark::State& state)
{
    const MouseEventScene scene;
    Physics2DManager* manager2D = Engine().manager2D;
    const Vector3f origin(0.0F, 0.0F, 0.0F);
    const Vector3f direction(0.0F, 0.0F, 1.0F);
    const float distance = std::fabs((kFar - kNear) / direction.z);
    int hits = 0;
    for (auto _ : state)
    {
        for (int camera = 0; camera < kCameras; ++camera)
        {
            RaycastHitRecord record;
            hits += RaycastClosest(origin, direction, distance + 1.0F, static_cast<uint32_t>(-5), record) ? 1 : 0;
            RaycastHit2D buffer[1] = {};
            hits += manager2D->GetRayIntersectionToBuffer(origin, direction, distance, -5, buffer, 1) == 1 ? 1 : 0;
        }
    }
    if (hits == 0)
        state.SkipWithError("the casts hit nothing");
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_DirectRaycastsFrame);
} // namespace
