// The immediate-mode GUI's costs, each against a baseline timed alternately
// in the same run ("ratio" is measured over baseline):
// - one input event through the dispatcher (a layout pass and the event
//   pass over 100 script components, each asking for 10 control ids)
//   against running the same OnGUI bodies twice directly (the same
//   invoker), each inside a bare pass of its id list;
// - a pass of 2,000 stable control-id requests against one of 200;
// - 10,000 clip push and pop pairs against as many rectangle containment
//   tests.
#include <benchmark/benchmark.h>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptTestImage.h"

namespace
{
using CommonClassesTest::EngineObjectLayout;

// With 10 ids each, one pass over the behaviours makes 1000 id requests, and an event's two passes
// make 2000.
constexpr int kGUIBehaviours = 100;
constexpr int kIdsPerBehaviour = 10;
constexpr int kClipPairs = 10000;

// The script component under test. Its OnGUI does nothing but ask for ids, so the cost around the
// bodies stands out in the measurement.
class IdScript : public EngineObjectLayout
{
public:
    // Takes up the ids, so the requests have a result that is used.
    int32_t sum;
    void OnGUI()
    {
        GUIState& state = GetGUIState();
        // The hints 0 to 9 come in the same order in each pass, so each control can be matched
        // with its id from the pass before.
        for (int32_t hint = 0; hint < kIdsPerBehaviour; ++hint)
            sum += state.GetControlID(hint, 0);
    }
};

void RegisterBenchGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The engine image is opened first, because the parent class is looked up in it on the next
    // line.
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<IdScript>(image, "", "IdScript").Parent(behaviour).Field("sum", &IdScript::sum).Method<&IdScript::OnGUI>("OnGUI").Build();
}

template<class T>
T* MakeObject()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return static_cast<T*>(object);
}

// The script engine with 100 active behaviours, built once and outside the timed code. The
// constructor also sends one event, so the samples do not include the first-time work of starting
// the behaviours.
struct GUIWorld
{
    GUIWorld()
    {
        TestSupport::SetUpMemoryManager();
        // The script-side GUI entry points of the test image, recording nothing.
        GUIScriptTest::Recorded().quiet = true;
        // The missing engine classes of the small image are logged on wake-up.
        TestSupport::LogCapture quiet;
        ScriptComponentTest::StartEngineWithScripts(&GUIScriptTest::RegisterEngineImage, "IdScripts.dll", &RegisterBenchGameImage);
        // The GUI state is created before the first event is dispatched, as OnGUI fetches it
        // through GetGUIState.
        CreateGUIState();
        ScriptClass klass = Durnex::FindClass(Durnex::FindOpenImage("IdScripts.dll"), "", "IdScript");
        // One script object serves all the behaviours, which refer to it by instance id.
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        for (int i = 0; i < kGUIBehaviours; ++i)
        {
            GameObject* gameObject = MakeObject<GameObject>();
            gameObject->AddComponentInternal(MakeObject<Transform>());
            DurnexBehaviour* behaviour = MakeObject<DurnexBehaviour>();
            // The script is set before the behaviour is added and the object activated, so the
            // behaviour already knows its class when it wakes up.
            behaviour->SetScript(script->GetInstanceID());
            gameObject->AddComponentInternal(behaviour);
            gameObject->Activate();
            behaviours.push_back(behaviour);
        }
        // Kept as a template: the dispatcher is given copies, so handling an event cannot alter
        // the one that later samples start from.
        press.type = kEventMouseDown;
        press.mousePosition = Vector2f(10, 10);
        // The first event starts every behaviour and makes its id list.
        NativeEvent first(press);
        GetGUIEventDispatcher()->DoGUIEvent(first, true);
    }

    std::vector<DurnexBehaviour*> behaviours;
    NativeEvent press;
};

GUIWorld& TheGUIWorld()
{
    static GUIWorld s_World;
    return s_World;
}

void BM_DispatchOneEventTo100Behaviours_VsBodiesTwiceDirectly(benchmark::State& state)
{
    GUIWorld& world = TheGUIWorld();
    GUIEventDispatcher& dispatcher = *GetGUIEventDispatcher();
    GUIState& gui = GetGUIState();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            // A fresh copy for each sample, so every dispatch starts with an unhandled mouse
            // press.
            NativeEvent event(world.press);
            dispatcher.DoGUIEvent(event, true);
            benchmark::DoNotOptimize(event.type);
        },
        [&] {
            // Two passes, to match the layout pass and the event pass the dispatcher makes for one
            // event.
            for (int pass = 0; pass < 2; ++pass)
            {
                gui.SetEvent(world.press);
                for (DurnexBehaviour* behaviour : world.behaviours)
                {
                    // The id list exists because the world's first event made it, so the pointer
                    // can be dereferenced. Each begin is paired with the EndOnGUI below, before
                    // the next behaviour's list is taken.
                    gui.BeginOnGUI(*behaviour->PeekObjectGUIState());
                    ScriptingExceptionPtr exception = nullptr;
                    InvokeParameterlessScriptMethod(behaviour->GetCachedMethod(kSlotOnGUI), behaviour->GetInstance(),
                                                    &exception);
                    gui.EndOnGUI();
                }
            }
        });
    // The count of 1 makes the figures the cost of a whole event for all 100 behaviours, not of
    // one behaviour.
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e9, "dispatch_ns", "bodies_twice_ns");
}
BENCHMARK(BM_DispatchOneEventTo100Behaviours_VsBodiesTwiceDirectly)->UseManualTime();

// Runs one whole pass over a list, with the hints in rising order. BeginPass comes first so that
// the requests are matched from the start of the list; the sum gives callers a result to keep
// alive.
int32_t IdPass(ObjectGUIState& list, int32_t count)
{
    list.BeginPass();
    int32_t sum = 0;
    for (int32_t hint = 0; hint < count; ++hint)
        sum += list.NextID(hint, false);
    return sum;
}

void BM_NextID2000StableControls_Vs200(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    ObjectGUIState large;
    ObjectGUIState small;
    // The first passes create the ids, so the timed passes find every control again and measure
    // the stable case.
    IdPass(large, 2000);
    IdPass(small, 200);
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds, [&] { benchmark::DoNotOptimize(IdPass(large, 2000)); },
        [&] { benchmark::DoNotOptimize(IdPass(small, 200)); });
    // The figures are per pass and not per id, so a cost linear in the number of controls gives a
    // ratio near 10, while a quadratic one would come near 100.
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e9, "pass2000_ns", "pass200_ns");
}
BENCHMARK(BM_NextID2000StableControls_Vs200)->UseManualTime();

void BM_ClipPushPop10k_VsRectContains(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    GUIClipState clip;
    NativeEvent event;
    event.type = kEventMouseDrag;
    // The point lies inside the area below, which spans 10 to 110 across and 20 to 70 down.
    event.mousePosition = Vector2f(40, 30);
    clip.BeginOnGUI(event);
    const Rectf area(10, 20, 100, 50);
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kClipPairs; ++i)
            {
                // Each push is popped at once, so the clip stack stays at the same depth however
                // many pairs are run.
                clip.Push(event, area, Vector2f(), Vector2f(), false);
                clip.Pop(event);
            }
            benchmark::DoNotOptimize(event.mousePosition);
        },
        [&] {
            int inside = 0;
            for (int i = 0; i < kClipPairs; ++i)
            {
                // x runs from 0 to 127 while the area spans 10 to 110, so the test gives both
                // answers; y stays inside at 30.
                Vector2f point(static_cast<float>(i & 127), 30.0F);
                // Hides the point's value from the optimizer, which could otherwise work out the
                // containment tests in advance.
                benchmark::DoNotOptimize(point);
                inside += area.Contains(point) ? 1 : 0;
            }
            benchmark::DoNotOptimize(inside);
        });
    // Divided by the number of pairs, so the figures are for one push and pop against one
    // containment test.
    TestSupport::ReportAgainstBaseline(state, times, kClipPairs, 1e9, "push_pop_ns", "contains_ns");
}
BENCHMARK(BM_ClipPushPop10k_VsRectContains)->UseManualTime();
} // namespace
