// Script InvokeRepeating against the delayed-call manager with a plain C++
// callback: 10,000 behaviours each with a call due in every pass.
#include <benchmark/benchmark.h>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "ScriptAPI/Benchmarks/CaseGarbage.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Object.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// Sizes the scene and also scales the item count, so the reported rate stays per call if this
// number changes.
constexpr int kBehaviours = 10000;

class Ticker : public E::DurnexBehaviour
{
public:
    int32_t ticks;
    // Bound under the name "Tick", the same string the script case passes to InvokeRepeating; the
    // two must stay in step.
    void Tick() { ++ticks; }
};

void RegisterBenchScripts(Durnex::Image* image)
{
    // The parent class of Ticker belongs to the engine image, so that image is opened before the
    // class is built.
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::ClassBuilder<Ticker>(image, "", "Ticker")
        .Parent<E::DurnexBehaviour>()
        .Field("ticks", &Ticker::ticks)
        .Method<&Ticker::Tick>("Tick")
        .Build();
}

// Gives the native callback the same small job as Ticker::Tick, one increment; it runs on across
// cases and is never reset.
int64_t g_NativeTicks = 0;
void NativeTick(Object*, void*)
{
    ++g_NativeTicks;
}

// The runtime and the delayed-call manager, started once for the file.
struct InvokeEngine
{
    FakeTimeManager clock;
    DelayedCallManager* manager = nullptr;
    // Shared by both cases and never set back, so the clock only moves forward from one run to the
    // next.
    double now = 0.0;

    InvokeEngine()
    {
        RuntimeInitialize();
        RecordMainThread();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineScriptImage}, {"BenchScripts.dll", &RegisterBenchScripts}});
        RegisterEngineBindings();
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "BenchScripts.dll"});
        // A manager that already exists is kept; otherwise one is created and put in its slot,
        // where the lookup below finds it.
        if (GetDelayedCallManager() == nullptr)
        {
            Object* created = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            SetManagerInContext(kDelayedCallManagerSlot, created);
        }
        manager = GetDelayedCallManager();
    }
    // Every call is due again one second later.
    void Pass()
    {
        // The step equals the repeat interval of 1.0. With calls scheduled at time 7.0 and a first
        // delay of 0.5, they fall due at 7.5 and the first pass, at 8.0, runs them.
        now += 1.0;
        clock.SetTime(now);
        manager->Update(RunAfterUpdate);
    }
};

InvokeEngine& Engine()
{
    // Built on the first call, which the cases make before their timed loops, so start-up is not
    // measured.
    static InvokeEngine s_Engine;
    return s_Engine;
}

// 10,000 game objects with a Ticker each, made for one run of a case and
// destroyed at its end: left alive, they would be walked by every later
// benchmark's collections.
struct TickerScene
{
    std::vector<Ref<E::GameObject>> gameObjects;
    std::vector<Ref<Ticker>> tickers;
    std::vector<InstanceID> ids;
    std::vector<Durnex::GCHandle> keep;

    TickerScene()
    {
        // Called for its effect alone: the runtime must be up before the first script object or
        // string is made.
        Engine();
        for (int i = 0; i < kBehaviours; ++i)
        {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(Durnex::NewString("Ticker"));
            Ref<Ticker> ticker = gameObject->AddComponent<Ticker>();
            keep.push_back(Durnex::NewHandle(ticker.Get()));
            // The native case schedules by instance ID, taken here from the native object behind
            // the script component.
            ids.push_back(static_cast<Object*>(GetScriptObjectNativePtr(ticker.Get()))->GetInstanceID());
            gameObjects.push_back(gameObject);
            tickers.push_back(ticker);
        }
    }
    ~TickerScene()
    {
        // The objects are destroyed while the handles still hold their tickers; only then are the
        // handles released.
        for (const Ref<E::GameObject>& gameObject : gameObjects)
            E::Object::DestroyImmediate(gameObject);
        ReleaseCaseHandles(keep);
    }
    // A copy would destroy the same game objects and release the same handles a second time.
    TickerScene(const TickerScene&) = delete;
    TickerScene& operator=(const TickerScene&) = delete;
};

void BM_ScriptInvokeRepeatingPass(benchmark::State& state)
{
    InvokeEngine& engine = Engine();
    TickerScene scene;
    // The manager outlives each run, so it is emptied first and a pass meets only this scene's
    // calls.
    engine.manager->ClearAll();
    for (const Ref<Ticker>& ticker : scene.tickers)
        ticker->InvokeRepeating(Durnex::NewString("Tick"), 0.5F, 1.0F);
    for (auto _ : state)
        engine.Pass();
    benchmark::DoNotOptimize(scene.tickers[0]->ticks);
    // Drops the calls while their targets still exist; the scene is destroyed when the function
    // returns.
    engine.manager->ClearAll();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_ScriptInvokeRepeatingPass)->Unit(benchmark::kMicrosecond);

void BM_NativeDelayedCallPass(benchmark::State& state)
{
    InvokeEngine& engine = Engine();
    TickerScene scene;
    engine.manager->ClearAll();
    // Same objects, delay and interval as the script case, so the callback and how it is reached
    // make the difference. The mask includes RunAfterUpdate, the mode Pass asks for.
    for (InstanceID id : scene.ids)
        engine.manager->ScheduleDelayedCall(&NativeTick, id, nullptr, nullptr, RunAfterFixedStep | RunAfterUpdate, 0.5F, 1.0F);
    for (auto _ : state)
        engine.Pass();
    benchmark::DoNotOptimize(g_NativeTicks);
    engine.manager->ClearAll();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_NativeDelayedCallPass)->Unit(benchmark::kMicrosecond);
} // namespace
