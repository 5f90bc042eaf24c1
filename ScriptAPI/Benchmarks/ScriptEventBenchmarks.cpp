// Raising a script event of one float with two stored and two added
// listeners, against invoking the four listener delegates directly.
#include <benchmark/benchmark.h>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ScriptEvent.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

class Gauge : public E::DurnexBehaviour
{
public:
    float total;
    void OnValue(float value) { total += value; }
};

void RegisterEventBenchScripts(Durnex::Image* image)
{
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::ClassBuilder<Gauge>(image, "", "Gauge")
        .Parent<E::DurnexBehaviour>()
        .Field("total", &Gauge::total)
        .Method<&Gauge::OnValue>("OnValue")
        .Build();
}

struct EventEngine
{
    Ref<E::ScriptEventOf<float>> event;
    Ref<E::ListenerAction<float>> direct[4];
    Ref<Gauge> gauges[4];

    EventEngine()
    {
        RuntimeInitialize();
        RecordMainThread();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        DurnexTest::StartRuntimeWithImages(
            {{"OrvelEngine.dll", &RegisterEngineScriptImage}, {"EventBenchScripts.dll", &RegisterEventBenchScripts}});
        RegisterEngineBindings();
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "EventBenchScripts.dll"});
        for (Ref<Gauge>& gauge : gauges)
        {
            gauge = Durnex::New<E::GameObject>(Durnex::NewString("Gauge"))->AddComponent<Gauge>();
            Durnex::NewHandle(gauge.Get());
        }
        event = Durnex::New<E::ScriptEventOf<float>>();
        Durnex::NewHandle(event.Get());
        for (int i = 0; i < 2; ++i)
        {
            Ref<E::SerializedListener> stored = Durnex::New<E::SerializedListener>();
            stored->m_Target = Ref<E::Object>(gauges[i].Get());
            stored->m_MethodName = Durnex::NewString("OnValue");
            stored->m_Mode = 0;
            event->m_PersistentCalls->m_Calls->Add(stored);
        }
        for (int i = 2; i < 4; ++i)
            event->AddAction(E::ListenerAction<float>::Create<&Gauge::OnValue>(gauges[i]));
        // The stored ones as the event builds them (through the runtime's
        // method), the added ones as they were added.
        const Durnex::Method* method = Durnex::FindMethod(Durnex::ClassOf<Gauge>(), "OnValue", 1, 0);
        for (int i = 0; i < 4; ++i)
        {
            direct[i] = i < 2 ? E::ListenerAction<float>::FromMethod(method, gauges[i].Get())
                              : E::ListenerAction<float>::Create<&Gauge::OnValue>(gauges[i]);
            Durnex::NewHandle(direct[i].Get());
        }
        event->Raise(0.0F); // builds the stored listeners
    }
};

EventEngine& Engine()
{
    static EventEngine s_Engine;
    return s_Engine;
}

void BM_ScriptEventRaise(benchmark::State& state)
{
    EventEngine& engine = Engine();
    // Values that change from raise to raise, as a slider's do.
    int step = 0;
    for (auto _ : state)
        engine.event->Raise(static_cast<float>(++step & 7));
    benchmark::DoNotOptimize(engine.gauges[0]->total);
}
BENCHMARK(BM_ScriptEventRaise);

void BM_DirectListenerDelegates(benchmark::State& state)
{
    EventEngine& engine = Engine();
    int step = 0;
    for (auto _ : state)
    {
        const float value = static_cast<float>(++step & 7);
        for (const Ref<E::ListenerAction<float>>& action : engine.direct)
            action->Invoke(value);
    }
    benchmark::DoNotOptimize(engine.gauges[0]->total);
}
BENCHMARK(BM_DirectListenerDelegates);
} // namespace

namespace
{
// The allocation a raise of a value argument makes when a listener call of
// script code's own may keep its arguments, for comparison.
void BM_BoxOneFloat(benchmark::State& state)
{
    Engine();
    float value = 1.0F;
    for (auto _ : state)
        benchmark::DoNotOptimize(Durnex::Box(value).Get());
}
BENCHMARK(BM_BoxOneFloat);
} // namespace
