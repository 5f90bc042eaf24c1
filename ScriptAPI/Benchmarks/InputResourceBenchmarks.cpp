// Input.allTouches with ten touches against copying the ten records from the
// touch table (and against that copy into a new block of the C heap), and
// Resources.Load of a loaded path against the resource manager's own path
// lookup and dereference.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/ResourceScriptCalls.h"
#include "Runtime/Streaming/StreamingClasses.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Resources.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int kTouches = 10;
constexpr const char* kPath = "levels/hero";

// One engine with the engine image, ten fingers down and one game object
// stored under a resource path, for the life of the process.
struct InputResourceEngine
{
    TouchInjector touches;
    Ref<E::GameObject> hero;
    Durnex::GCHandle keep = 0;
    ResourceManager* resources = nullptr;

    InputResourceEngine()
    {
        RuntimeInitialize();
        RecordMainThread();
        DurnexTest::RegisterFixtureClasses();
        RegisterStreamingClasses();
        CallAllClassRegistrations();
        DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineScriptImage}});
        RegisterEngineBindings();
        RegisterTouchScriptCalls();
        RegisterResourceInternalCalls();
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});

        touches.Start(1024, 768);
        for (int i = 0; i < kTouches; ++i)
            touches.Down(10.0F * static_cast<float>(i), 20.0F);
        touches.EndFrame();

        hero = Durnex::New<E::GameObject>(Durnex::NewString("Hero"));
        keep = Durnex::NewHandle(hero.Get());
        resources = static_cast<ResourceManager*>(CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kResourceManagerSlot, resources);
        resource_manager_test::ResourceManagerStream stream;
        const auto* native = static_cast<::Object*>(GetScriptObjectNativePtr(hero.Get()));
        stream.container = {{kPath, resource_manager_test::ById(native->GetInstanceID())}};
        ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { resources->ReadObjectData(transfer); });
    }
};

InputResourceEngine& Engine()
{
    static InputResourceEngine s_Engine;
    return s_Engine;
}

void BM_ScriptAllTouches(benchmark::State& state)
{
    Engine();
    for (auto _ : state)
    {
        Ref<Durnex::Array<E::TouchInfo>> touches = E::Input::get_allTouches();
        benchmark::DoNotOptimize(touches.Get());
    }
    if (E::Input::get_allTouches()->Length() != kTouches)
        state.SkipWithError("the touch table does not hold ten touches");
}
BENCHMARK(BM_ScriptAllTouches);

void BM_CopyTouchRecords(benchmark::State& state)
{
    Engine();
    TouchInfo records[kTouches];
    for (auto _ : state)
    {
        const uint32_t copied = CollectTouches(records, kTouches);
        benchmark::DoNotOptimize(copied);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_CopyTouchRecords);

// The ten GetTouch script calls alone, into a warm buffer: the calls the
// touch array is made of, without the array. What Input.allTouches costs
// beyond them is its allocation on the script heap.
void BM_TenGetTouchCallsIntoABuffer(benchmark::State& state)
{
    Engine();
    const auto getTouch = ResolveTypedInternalCall<TouchInfo(int32_t)>("OrvelEngine.Input::GetTouch");
    if (getTouch == nullptr)
    {
        state.SkipWithError("GetTouch has no native body");
        return;
    }
    TouchInfo records[kTouches];
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kTouches; ++i)
            ::new (static_cast<void*>(records + i)) TouchInfo(getTouch(i));
        benchmark::DoNotOptimize(records);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TenGetTouchCallsIntoABuffer);

// The copy into a new block of the C heap laid out as the script array is
// (a header with the class and the length, then the records), freed again.
void BM_MallocAndCopyTouchRecords(benchmark::State& state)
{
    Engine();
    constexpr size_t kHeaderBytes = System::Array::kElementsOffset;
    Durnex::Class* arrayClass = Durnex::ClassOf<Durnex::Array<E::TouchInfo>>();
    for (auto _ : state)
    {
        auto* block = static_cast<unsigned char*>(std::malloc(kHeaderBytes + sizeof(TouchInfo) * kTouches));
        std::memset(block, 0, kHeaderBytes);
        std::memcpy(block + Durnex::kObjectClassOffset, &arrayClass, sizeof(arrayClass));
        const uint32_t copied = CollectTouches(reinterpret_cast<TouchInfo*>(block + kHeaderBytes), kTouches);
        const uintptr_t length = copied;
        std::memcpy(block + System::Array::kLengthOffset, &length, sizeof(length));
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        std::free(block);
    }
}
BENCHMARK(BM_MallocAndCopyTouchRecords);

void BM_ScriptResourcesLoad(benchmark::State& state)
{
    // The runtime starts with the engine, before the first script string.
    Engine();
    Ref<System::String> path = Durnex::NewString(kPath);
    Ref<System::Type> type = Durnex::TypeOf<E::GameObject>();
    for (auto _ : state)
    {
        Ref<E::Object> found = E::Resources::Load(path, type);
        benchmark::DoNotOptimize(found.Get());
    }
    if (E::Resources::Load(path, type).Get() != Engine().hero.Get())
        state.SkipWithError("the path does not give the hero");
}
BENCHMARK(BM_ScriptResourcesLoad);

void BM_NativePathRangeDereference(benchmark::State& state)
{
    const ResourceManager* resources = Engine().resources;
    for (auto _ : state)
    {
        const ResourceManager::PathRange range = resources->FindPathRange(kPath);
        ::Object* found = range.first != range.second ? ObjectFromInstanceId(range.first->second.GetInstanceID()) : nullptr;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NativePathRangeDereference);
} // namespace
