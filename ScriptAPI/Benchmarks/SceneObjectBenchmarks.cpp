// Scene object access from script code against the engine's own calls:
// a transform's world position read and written through its script
// properties, and a component found through the typed script accessor.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstring>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// One engine with the engine image for every benchmark of this file; the
// scene object lives as long as the process.
struct SceneEngine
{
    Ref<E::GameObject> gameObject;
    Ref<E::Transform> transform;
    GameObject* nativeGameObject = nullptr;
    Transform* nativeTransform = nullptr;
    Durnex::GCHandle keep = 0;

    SceneEngine()
    {
        RuntimeInitialize();
        RecordMainThread();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineScriptImage}});
        RegisterEngineBindings();
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
        gameObject = Durnex::New<E::GameObject>(Durnex::NewString("Bench"));
        keep = Durnex::NewHandle(gameObject.Get());
        transform = gameObject->get_transform();
        nativeGameObject = static_cast<GameObject*>(static_cast<Object*>(GetScriptObjectNativePtr(gameObject.Get())));
        nativeTransform = nativeGameObject->GetTransform();
    }
};

SceneEngine& Engine()
{
    static SceneEngine s_Engine;
    return s_Engine;
}

void BM_ScriptTransformPositionGetSet(benchmark::State& state)
{
    Ref<E::Transform> transform = Engine().transform;
    for (auto _ : state)
    {
        E::Vector3 position = transform->get_position();
        position.x += 1.0F;
        transform->set_position(position);
    }
    benchmark::DoNotOptimize(transform->get_position());
}
BENCHMARK(BM_ScriptTransformPositionGetSet);

void BM_ScriptTransformGetPosition(benchmark::State& state)
{
    Ref<E::Transform> transform = Engine().transform;
    for (auto _ : state)
        benchmark::DoNotOptimize(transform->get_position());
}
BENCHMARK(BM_ScriptTransformGetPosition);

// The wrapper as it was before its signature was checked: the slot filled
// from the untyped entry cast to the signature the call site writes, then
// read through a zero-filled local as CallValueGetter does, from a function
// of its own as Transform::get_position is.
class UncheckedPositionGetter
{
public:
    typedef void (*Entry)(System::Object*, E::Vector3*);

    E::Vector3 operator()(System::Object* self)
    {
        Entry entry = m_Entry.load(std::memory_order_relaxed);
        if (entry == nullptr) [[unlikely]]
            entry = Resolve();
        E::Vector3 local;
        std::memset(static_cast<void*>(&local), 0, sizeof(local));
        entry(self, &local);
        return local;
    }

private:
    [[gnu::noinline]] Entry Resolve()
    {
        Entry entry = reinterpret_cast<Entry>(
            const_cast<void*>(ResolveInternalCallEntry("OrvelEngine.Transform::INTERNAL_get_position(OrvelEngine.Vector3&)")));
        m_Entry.store(entry, std::memory_order_relaxed);
        return entry;
    }

    std::atomic<Entry> m_Entry{nullptr};
};
UncheckedPositionGetter s_UncheckedGetPosition;

[[gnu::noinline]] E::Vector3 UncheckedGetPosition(E::Transform* transform)
{
    return s_UncheckedGetPosition(static_cast<System::Object*>(transform));
}

void BM_UncheckedTransformGetPosition(benchmark::State& state)
{
    Ref<E::Transform> transform = Engine().transform;
    for (auto _ : state)
        benchmark::DoNotOptimize(UncheckedGetPosition(transform.Get()));
}
BENCHMARK(BM_UncheckedTransformGetPosition);

void BM_NativeTransformPositionGetSet(benchmark::State& state)
{
    Transform* transform = Engine().nativeTransform;
    for (auto _ : state)
    {
        Vector3f position = transform->GetPosition();
        position.x += 1.0F;
        transform->SetPosition(position);
    }
    benchmark::DoNotOptimize(transform->GetPosition());
}
BENCHMARK(BM_NativeTransformPositionGetSet);

void BM_ScriptGetComponent(benchmark::State& state)
{
    Ref<E::GameObject> gameObject = Engine().gameObject;
    for (auto _ : state)
    {
        Ref<E::Transform> found = gameObject->GetComponent<E::Transform>();
        benchmark::DoNotOptimize(found.Get());
    }
}
BENCHMARK(BM_ScriptGetComponent);

void BM_NativeFindComponent(benchmark::State& state)
{
    GameObject* gameObject = Engine().nativeGameObject;
    for (auto _ : state)
    {
        Component* found = gameObject->FindComponent(Transform::kClassID);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NativeFindComponent);
} // namespace
