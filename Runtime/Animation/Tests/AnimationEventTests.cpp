// Clip events fired by playing states: the spans each wrap mode fires, the
// argument each handler signature gets, and handlers that change the state.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/ClipAnimationScriptCalls.h"
#include "Runtime/Animation/ClipCurveBinder.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"

namespace
{
using CommonClassesTest::EngineObjectLayout;
using Durnex::Ref;

// StartScripts registers the script classes under this name and AddReceiver looks them up by it,
// so both must use the same constant.
constexpr const char* kImageName = "EventScripts.dll";

// The script AnimationEvent: the native record after the header, then
// whether the script side owns it.
class EventLayout : public System::Object
{
public:
    // Cleared once the handler has returned, so a script object that is kept past the call has
    // nothing left to read. Handlers test it for null before following it.
    AnimationEvent* native;
    // False for an event handed to a handler: the record is an element of the clip's event array
    // and goes with the clip.
    bool owned;
};

// The script AnimationState: the native state after the header.
class StateLayout : public System::Object
{
public:
    // Cleared when the state is destroyed or its script handle is released. The script object
    // itself can outlive the state.
    AnimationState* native;
};

// The script AnimationCurve: the native curve after the header.
class CurveLayout : public System::Object
{
public:
    AnimationCurve* native;
};

// A script Keyframe: time, value, in slope, out slope.
struct KeyLayout
{
    // Four floats, 16 bytes. The curve test copies these into the script array with a memcpy of 16
    // per element, so neither order nor size may change alone.
    float time, value, inSlope, outSlope;
};

// Finds the native function behind a script call by its full name, such as
// "OrvelEngine.AnimationEvent::get_time". The caller spells out the signature, with script objects
// passed as plain pointers. SetUp registers the clip animation calls before a test body asks for
// one.
template<class Signature>
Signature* ScriptCallEntry(const char* name)
{
    return ResolveTypedInternalCall<Signature>(name);
}

// "<exception class>: <message>" of the exception a call raised, empty
// when none.
template<class Call>
std::string Raised(Call&& call)
{
    try
    {
        call();
    }
    catch (const DurnexExceptionWrapper& raised)
    {
        // An empty message still leaves the class name, colon and space, as in
        // "NullReferenceException: ", so a raised exception is never mistaken for the empty result
        // below.
        return std::string(ScriptClassName(ScriptObjectClass(raised.Exception()))) + ": " +
               ScriptExceptionMessage(raised.Exception()).c_str();
    }
    return "";
}

// The exception message a call raised, empty when none.
template<class Call>
std::string RaisedMessage(Call&& call)
{
    // An exception with an empty message gives the same result here as no exception. Where the
    // message may be empty, use Raised, which also names the class.
    try
    {
        call();
    }
    catch (const DurnexExceptionWrapper& raised)
    {
        return ScriptExceptionMessage(raised.Exception()).c_str();
    }
    return "";
}

// The enumerators count from 0, so an event whose intParameter is 1 reaches TakeMood as Angry.
enum class Mood : int32_t
{
    Calm,
    Angry,
};

// One record per handler call, pushed by the handler itself. A refused or missing handler
// therefore leaves no trace here.
struct Received
{
    std::string method;
    std::string text;
    // A double holds both int32_t and float arguments exactly, so the tests can compare with plain
    // equality.
    double number;
};
// Kept in call order, so comparing it with a list also checks the firing order.
std::vector<Received> g_Received;
// What the handlers reach: the playing state, the time a handler sets, and
// the script event a handler keeps.
AnimationState* g_State = nullptr;
// SetUp does not reset this one. A test that uses the SetsTime handler assigns it before
// advancing.
float g_TimeToSet = 0;
EventLayout* g_KeptEvent = nullptr;
// What the handler saw through the event's script calls.
StateLayout* g_SeenState = nullptr;
// -1 means that no handler has read a time yet; the event times used in these tests are zero or
// more.
float g_SeenTime = -1;
// The object a handler tries to destroy at once.
InstanceID g_ToDestroy = 0;

std::string ClassNameOf(System::Object* object)
{
    // A null argument is recorded as the text "null", so a handler called without an object
    // differs from one that was not called.
    return object != nullptr ? ScriptClassName(ScriptObjectClass(object)) : "null";
}

// The handlers the events name. Each has a different signature and reports through g_Received or
// the other globals, as it keeps no state of its own. Two receivers on one game object thus show
// up as two equal records, told apart only by their count.
class EventReceiver : public EngineObjectLayout
{
public:
    // Receives the event's floatParameter. AddEvent sets that to the event's time, so the recorded
    // number tells which event fired.
    void Step(float time) { g_Received.push_back({"Step", "", time}); }
    void NoArgs() { g_Received.push_back({"NoArgs", "", 0}); }
    // Takes intParameter, as TakeMood does; TakeString takes the event's data text instead.
    void TakeInt(int32_t value) { g_Received.push_back({"TakeInt", "", static_cast<double>(value)}); }
    void TakeString(Ref<System::String> value) { g_Received.push_back({"TakeString", Durnex::StringToUtf8(value), 0}); }
    void TakeMood(Mood mood) { g_Received.push_back({"TakeMood", "", static_cast<double>(mood)}); }
    // The parameter is typed as the engine's Object class.
    void TakeObject(Ref<EngineObjectLayout> value) { g_Received.push_back({"TakeObject", ClassNameOf(value.Get()), 0}); }
    // Not an engine object: refused.
    void TakeSystemObject(Ref<System::Object>) { g_Received.push_back({"TakeSystemObject", "", 0}); }
    // Looks at the event both ways while the call is running: directly through the native record,
    // and through the script calls a real script would use. Both have to happen here, because the
    // link to the record and to the state is cut after the handler returns.
    void TakeEvent(Ref<EventLayout> event)
    {
        EventLayout* layout = event.Get();
        g_KeptEvent = layout;
        // The sender is compared with g_State, so a test that plays some other state has to point
        // g_State at it first.
        const bool sameState = layout->native != nullptr && layout->native->stateSender == g_State;
        g_SeenState = reinterpret_cast<StateLayout*>(
            ScriptCallEntry<ScriptingObjectPtr(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_animationState")(layout));
        g_SeenTime = ScriptCallEntry<float(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_time")(layout);
        g_Received.push_back({"TakeEvent", sameState ? "state" : "other",
                              layout->native != nullptr ? layout->native->floatParameter : -1.0});
    }
    // With two parameters this signature is refused before any call. A record from it would mean
    // the signature check let it through.
    void TwoArgs(int32_t, int32_t) { g_Received.push_back({"TwoArgs", "", 0}); }
    // Destroys the clip of its event, then reads the event it was handed.
    void DestroysClipThenReads(Ref<EventLayout> event)
    {
        // Frees the clip, and with it the event record this handler was called for. The script
        // object must already know this when get_time runs next, or the call would read freed
        // memory.
        DestroyObjectImmediate(FindLiveObject(g_ToDestroy));
        auto getTime = ScriptCallEntry<float(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_time");
        // The exception is caught inside the handler and its message recorded, so the handler
        // itself returns normally. If get_time raised nothing, the recorded text would be empty.
        g_Received.push_back({"DestroysClipThenReads", RaisedMessage([&] { getTime(event.Get()); }), 0});
    }
    void SetsTime(float time)
    {
        // Recorded before the time is changed, so the record holds the argument the event carried.
        // SetTime then runs while the state's own Update is still firing events.
        g_Received.push_back({"SetsTime", "", time});
        g_State->SetTime(g_TimeToSet);
    }
    void TriesDestroy()
    {
        // Records the flag first and then tries anyway, so a test can check both what is announced
        // and what really happens to the object. The outcome depends on the target: a game object
        // survives, a clip does not.
        g_Received.push_back({"TriesDestroy", IsDestroyImmediateForbidden() ? "forbidden" : "allowed", 0});
        DestroyObjectImmediate(FindLiveObject(g_ToDestroy));
    }
};

// A script with animatable fields.
class TunedLayout : public EngineObjectLayout
{
public:
    // A float field can be bound to a curve. The int32_t field below it is there to be refused.
    float speed;
    int32_t count;
};

void RegisterEngine(Durnex::Image* image)
{
    // These names go in before RegisterEngineImage runs, so that the builders below can define the
    // classes with layouts that expose the native pointer to the tests.
    for (const char* name : {"OrvelEngine.AnimationEvent", "OrvelEngine.AnimationCurve", "OrvelEngine.Keyframe"})
        CommonClassesTest::LeftOut().insert(name);
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::ClassBuilder<EventLayout>(image, "OrvelEngine", "AnimationEvent").Build();
    Durnex::ClassBuilder<StateLayout>(image, "OrvelEngine", "AnimationState").Build();
    Durnex::ClassBuilder<CurveLayout>(image, "OrvelEngine", "AnimationCurve").Build();
    Durnex::ClassBuilder<KeyLayout>(image, "OrvelEngine", "Keyframe").Build();
    // Needs Behaviour as its parent, which is looked up in the same image and so must be
    // registered before this line.
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Animation", Durnex::FindClass(image, "OrvelEngine", "Behaviour"));
}

void RegisterEventImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The engine image has to be open first: DurnexBehaviour, the parent of both script classes
    // below, is looked up in it.
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    // Built ahead of EventReceiver, which has a handler taking this enum.
    ClassBuilder<Mood>(image, "", "Mood").Build();
    ClassBuilder<TunedLayout>(image, "", "Tuned")
        .Parent(behaviour)
        .Field("speed", &TunedLayout::speed)
        .Field("count", &TunedLayout::count)
        .Build();
    // Events find their handler by these registered names, so each must match the functionName a
    // test uses. "Missing" is left unregistered on purpose by the argument test's needs: it stands
    // for a name with no method.
    ClassBuilder<EventReceiver>(image, "", "EventReceiver")
        .Parent(behaviour)
        .Method<&EventReceiver::Step>("Step")
        .Method<&EventReceiver::NoArgs>("NoArgs")
        .Method<&EventReceiver::TakeInt>("TakeInt")
        .Method<&EventReceiver::TakeString>("TakeString")
        .Method<&EventReceiver::TakeMood>("TakeMood")
        .Method<&EventReceiver::TakeObject>("TakeObject")
        .Method<&EventReceiver::TakeSystemObject>("TakeSystemObject")
        .Method<&EventReceiver::TakeEvent>("TakeEvent")
        .Method<&EventReceiver::TwoArgs>("TwoArgs")
        .Method<&EventReceiver::DestroysClipThenReads>("DestroysClipThenReads")
        .Method<&EventReceiver::SetsTime>("SetsTime")
        .Method<&EventReceiver::TriesDestroy>("TriesDestroy")
        .Build();
}

// Adds the clip and the Animation component to the usual script layer classes, as the tests create
// both with Make.
void RegisterClassesWithClips()
{
    DurnexTest::RegisterScriptLayerClasses();
    AnimationClip::RegisterClassCallbacks();
    Animation::RegisterClassCallbacks();
}

class AnimationEventTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        // The hook is set before StartScripts and put back in TearDown, since it lives outside
        // this fixture and would otherwise carry over to other tests.
        DurnexTest::FixtureClassRegistration() = &RegisterClassesWithClips;
        StartScripts(&RegisterEngine, kImageName, &RegisterEventImage);
        // The globals outlive a test, so what an earlier one left behind is dropped here.
        g_Received.clear();
        g_State = &state;
        g_KeptEvent = nullptr;
        g_SeenState = nullptr;
        g_SeenTime = -1;
        RegisterClipAnimationInternalCalls();
        clip = Make<AnimationClip>();
        // The range is written by hand to [0, 1], so one cycle lasts one second and clock times
        // can be read as clip times: 1.2 is 0.2 into the second cycle.
        clip->m_CachedRangeStart = 0;
        clip->m_CachedRangeStop = 1;
        gameObject = &MakeGameObject("Animated");
        AddReceiver(*gameObject);
        gameObject->Activate();
    }
    void TearDown() override
    {
        // The state lets go of the clip before the clip is deleted. The state is a fixture member
        // and is destroyed after TearDown, so it must not be left pointing at a freed clip.
        state.Init("", nullptr, 0, false, 0);
        DeleteObject(clip);
        DeleteSceneObjects();
        StopScripts();
        DurnexTest::FixtureClassRegistration() = &DurnexTest::RegisterScriptLayerClasses;
        g_State = nullptr;
    }

    // Looks the class up in the test image, makes a script for it and attaches a behaviour that
    // refers to the script by instance ID. The script is set before the component joins the game
    // object. May be called again on the same object to get a second receiver.
    DurnexBehaviour* AddReceiver(GameObject& target, const char* className = "EventReceiver")
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kImageName), "", className);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        EXPECT_NE(script, nullptr);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        target.AddComponentInternal(behaviour);
        return behaviour;
    }

    // Appends without sorting, so events are added in rising time order. The returned reference
    // points into the clip's array, which may move when it grows: set further fields before adding
    // the next event.
    AnimationEvent& AddEvent(float time, const char* function = "Step")
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        // Makes the argument of "Step" equal to the event time, which TakeSteps relies on.
        event.floatParameter = time;
        clip->m_Events.PushBack(event);
        return clip->m_Events.Back();
    }
    // "Step" events at these times; the clip keeps the range [0, 1].
    void AddSteps(std::initializer_list<float> times)
    {
        for (float t : times)
            AddEvent(t);
    }

    // Starts the state from the current frame time, enabled and at full weight. Calling it again
    // restarts the state, which the tests that loop over cases depend on.
    void Play(int32_t mode)
    {
        state.Init("Run", clip, mode, false, clock.GetFrameTime());
        state.SetEnabled(true);
        state.SetWeight(1, false);
    }
    // Moves the clock by a relative amount and updates once, so the whole step is a single span of
    // events however long it is. The transform leads to the game object whose scripts get called.
    void Advance(double seconds)
    {
        clock.SetTime(clock.GetFrameTime() + seconds);
        state.Update(clock.GetFrameTime(), gameObject->GetTransform());
    }
    // The float arguments of the "Step" calls since the last look.
    std::vector<float> TakeSteps()
    {
        std::vector<float> steps;
        for (const Received& r : g_Received)
            if (r.method == "Step")
                steps.push_back(static_cast<float>(r.number));
        // Clears the records of all handlers, not just the "Step" ones. Check those of other
        // handlers before calling this.
        g_Received.clear();
        return steps;
    }

    FakeTimeManager clock;
    AnimationState state;
    // Deleted in TearDown. A test whose handler destroys the clip must replace this pointer, or
    // TearDown would delete freed memory.
    AnimationClip* clip = nullptr;
    GameObject* gameObject = nullptr;
};

typedef std::vector<float> Steps;

TEST_F(AnimationEventTest, RepeatFiresBothPartialSpansOnceAcrossTheEnd)
{
    // Events on both ends of the range show that the end event and the start event each fire once
    // at a wrap, though they fall on the same moment.
    AddSteps({0.0f, 0.1f, 0.5f, 0.95f, 1.0f});
    Play(kWrapRepeat);
    Advance(0.9);
    EXPECT_EQ(TakeSteps(), (Steps{0.0f, 0.1f, 0.5f}));
    Advance(0.3);  // 0.9 -> 1.2
    EXPECT_EQ(TakeSteps(), (Steps{0.95f, 1.0f, 0.0f, 0.1f}));
    // An update over several cycles fires its two partial spans only.
    Advance(2.5);  // 1.2 -> 3.7
    // The first span runs from 0.2 to the end and gives 0.5, 0.95, 1.0; the second runs from the
    // start to 0.7 and gives 0.0, 0.1, 0.5. The full cycle from 2 to 3 in between adds nothing.
    EXPECT_EQ(TakeSteps(), (Steps{0.5f, 0.95f, 1.0f, 0.0f, 0.1f, 0.5f}));
}

TEST_F(AnimationEventTest, ARangeOfNoLengthFiresItsEventsOncePerUpdate)
{
    clip->m_CachedRangeStart = 0.5f;
    clip->m_CachedRangeStop = 0.5f;
    // 0.25 lies before the range and 0.5 exactly on it. Playing starts at 0.5, so the first update
    // skips 0.25, while a wrap goes through the event list from its beginning and fires both.
    AddSteps({0.25f, 0.5f});
    const struct
    {
        int32_t mode;
        Steps first;
        // Expected from each of the three updates after the first, so the events must neither pile
        // up nor run dry.
        Steps later;
    } cases[] = {
        // Every update wraps over the range once.
        {kWrapRepeat, {0.5f}, {0.25f, 0.5f}},
        // Never leaves the one cycle.
        {kWrapBackAndForth, {0.5f}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Play(c.mode);
        Advance(0.1);
        EXPECT_EQ(TakeSteps(), c.first);
        for (int update = 0; update < 3; ++update)
        {
            Advance(0.1);
            EXPECT_EQ(TakeSteps(), c.later);
        }
    }
}

TEST_F(AnimationEventTest, BackAndForthTurnsAtTheEndFiringTheEndEventOnce)
{
    // The event at 1.0 sits on the turning point, where the way up ends and the way down begins.
    // It must not fire for both.
    AddSteps({0.2f, 0.6f, 1.0f});
    Play(kWrapBackAndForth);
    Advance(0.5);
    EXPECT_EQ(TakeSteps(), (Steps{0.2f}));
    Advance(0.9);  // 0.5 -> 1.4: up to the end, back down to 0.6
    EXPECT_EQ(TakeSteps(), (Steps{0.6f, 1.0f, 0.6f}));
    Advance(0.5);  // 1.4 -> 1.9: back to 0.1
    // The way down goes from 0.6 to 2 - 1.9 = 0.1 and passes 0.2. The event at 0.6 was reached by
    // the update before and does not fire a second time.
    EXPECT_EQ(TakeSteps(), (Steps{0.2f}));
}


TEST_F(AnimationEventTest, BackAndForthCountsCyclesBeyondAnyIntegerRange)
{
    // A range of 2^-10 s played 2^22 s from the start: 2^32 cycles, and every
    // half-second update crosses 512 more of them, turning at the start.
    const float length = std::ldexp(1.0f, -10);
    // A power of two keeps the arithmetic exact: 2^22 / 2^-10 is 2^32 cycles, one more than a
    // 32-bit unsigned integer can hold, and 0.5 / 2^-10 is 512. As 512 is even, each update ends
    // in the same direction and position as the one before.
    clip->m_CachedRangeStop = length;
    AddSteps({0.0f, 0.5f * length});
    // The negative start checks cycle counts below the signed 32-bit range as well.
    for (const float from : {std::ldexp(1.0f, 22), -std::ldexp(1.0f, 22)})
    {
        SCOPED_TRACE(from);
        Play(kWrapBackAndForth);
        state.SetTime(from);
        Advance(0.5);
        EXPECT_EQ(TakeSteps(), (Steps{0.0f}));
        // The update right after SetTime fires one event fewer than those that follow. Two more
        // updates show that the later result stays the same.
        for (int update = 0; update < 2; ++update)
        {
            Advance(0.5);
            EXPECT_EQ(TakeSteps(), (Steps{0.5f * length, 0.0f}));
        }
    }
}
TEST_F(AnimationEventTest, ClampedModesFireTheRestPastTheEnd)
{
    AddSteps({0.25f, 0.75f, 1.0f});
    Play(kWrapStopAtEnd);
    Advance(0.5);
    EXPECT_EQ(TakeSteps(), (Steps{0.25f}));
    // The clock reaches 2.5, far past the range, but the state stops at the end: what is left up
    // to and including 1.0 fires once.
    Advance(2.0);
    EXPECT_EQ(TakeSteps(), (Steps{0.75f, 1.0f}));
}

TEST_F(AnimationEventTest, AnEventAtTimeZeroFiresInTheFirstUpdate)
{
    // Later updates leave out the time they start from, as it was covered before. The first one
    // has to include it, or an event at zero would be lost.
    AddSteps({0.0f, 0.5f});
    Play(kWrapUnset);
    Advance(0.25);
    EXPECT_EQ(TakeSteps(), (Steps{0.0f}));
    Advance(0.25);  // exactly on the event: fires
    EXPECT_EQ(TakeSteps(), (Steps{0.5f}));
}

TEST_F(AnimationEventTest, TheArgumentFollowsTheParameter)
{
    AnimationEvent& withInt = AddEvent(0.1f, "TakeInt");
    withInt.intParameter = 7;
    AnimationEvent& withString = AddEvent(0.2f, "TakeString");
    withString.data = "hello";
    AnimationEvent& withMood = AddEvent(0.3f, "TakeMood");
    withMood.intParameter = 1;
    AnimationEvent& withObject = AddEvent(0.4f, "TakeObject");
    withObject.objectReferenceParameter = gameObject->GetTransform();
    // No object is set here. The handler is still called, with null as its argument.
    AddEvent(0.5f, "TakeObject");
    AddEvent(0.6f, "NoArgs");
    AddEvent(0.7f, "TakeEvent").floatParameter = 2.5f;
    // No script has a method of this name, so the event passes without a record.
    AddEvent(0.8f, "Missing");
    Play(kWrapUnset);
    // One update covers all eight events. They fire in time order, so the index of a record
    // matches the order in which the events were added.
    Advance(0.9);

    // Eight events less the missing handler. An ASSERT, because the lines below index into the
    // records.
    ASSERT_EQ(g_Received.size(), 7u);
    EXPECT_EQ(g_Received[0].method, "TakeInt");
    EXPECT_EQ(g_Received[0].number, 7);
    EXPECT_EQ(g_Received[1].text, "hello");
    EXPECT_EQ(g_Received[2].method, "TakeMood");
    EXPECT_EQ(g_Received[2].number, 1);
    EXPECT_EQ(g_Received[3].text, "Transform");
    EXPECT_EQ(g_Received[4].text, "null");  // no object referenced
    EXPECT_EQ(g_Received[5].method, "NoArgs");
    EXPECT_EQ(g_Received[6].method, "TakeEvent");
    EXPECT_EQ(g_Received[6].text, "state");
    EXPECT_EQ(g_Received[6].number, 2.5);
    // After the call the event is out of the handler's reach, and no longer
    // tied to the state.
    ASSERT_NE(g_KeptEvent, nullptr);
    EXPECT_EQ(g_KeptEvent->native, nullptr);
    EXPECT_FALSE(g_KeptEvent->owned);
    // The sender is stored in the clip's own record, which lives on after the call. Left set, it
    // would point at a state that may be gone by the next firing. Index 6 is the TakeEvent event.
    EXPECT_EQ(clip->m_Events[6].stateSender, nullptr);
    // During the call the script calls reached the event and its state.
    EXPECT_EQ(g_SeenTime, 0.7f);
    ASSERT_NE(g_SeenState, nullptr);
    EXPECT_EQ(g_SeenState->native, &state);
    // Kept past the call, the event is out of scope for every call.
    auto getTime = ScriptCallEntry<float(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_time");
    // A setter is tried as well as a getter. It is given a null string and still reports the scope
    // error.
    auto setData = ScriptCallEntry<void(ScriptingObjectPtr, ScriptingStringPtr)>("OrvelEngine.AnimationEvent::set_data");
    EXPECT_EQ(RaisedMessage([&] { getTime(g_KeptEvent); }), "Animation Event is out of scope");
    EXPECT_EQ(RaisedMessage([&] { setData(g_KeptEvent, nullptr); }), "Animation Event is out of scope");
}

// The state's script object is bound while the state lives; a state that
// goes away leaves it without an address, and re-initialising keeps it.
TEST_F(AnimationEventTest, TheStatesScriptObjectIsReleasedWithTheState)
{
    AddEvent(0.1f, "TakeEvent");
    // Allocated on the heap so that it can be deleted while its script object is still held.
    auto* doomed = new AnimationState();
    g_State = doomed;
    doomed->Init("Doomed", clip, kWrapUnset, false, clock.GetFrameTime());
    doomed->SetEnabled(true);
    doomed->SetWeight(1, false);
    clock.SetTime(0.5);
    doomed->Update(clock.GetFrameTime(), gameObject->GetTransform());
    ASSERT_NE(g_SeenState, nullptr);
    EXPECT_EQ(g_SeenState->native, doomed);
    // The handle came into being during the handler, when TakeEvent asked the event for its
    // animation state.
    EXPECT_NE(doomed->GetScriptHandle(), 0u);
    StateLayout* seen = g_SeenState;
    delete doomed;
    // Points back at the fixture's state, since the one it named has just been freed.
    g_State = &state;
    EXPECT_EQ(seen->native, nullptr);

    // Released by hand: the object loses its address, the handle is gone.
    AnimationState kept;
    // Makes the script object directly, without playing anything, so the release can be checked
    // apart from the destructor.
    ScriptingObjectPtr object = GetOrCreateRecordScriptObject(&kept, ScriptingManagerInstance()->GetCommonClasses().animationState);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(reinterpret_cast<StateLayout*>(object)->native, &kept);
    kept.ReleaseScriptHandle();
    EXPECT_EQ(kept.GetScriptHandle(), 0u);
    EXPECT_EQ(reinterpret_cast<StateLayout*>(object)->native, nullptr);
}

TEST_F(AnimationEventTest, BadSignatureIsReportedAndOtherScriptsStillCalled)
{
    GameObject& twice = *gameObject;
    // With two receivers each refused signature is reported once per component, hence the count of
    // 2 below.
    AddReceiver(twice);
    AddEvent(0.1f, "TwoArgs");
    AddEvent(0.15f, "TakeSystemObject");
    AddEvent(0.2f, "NoArgs");
    Play(kWrapUnset);
    Advance(0.5);
    for (const char* method : {"TwoArgs", "TakeSystemObject"})
        EXPECT_EQ(m_Log->CountContaining(std::string("Failed to call AnimationEvent ") + method +
                                         " of class EventReceiver.\nThe function must have either 0 or 1 parameters "
                                         "and the parameter can only be: string, float, int, enum, Object and "
                                         "AnimationEvent."),
                  2u)
            << method;
    // Both script components get the next event.
    ASSERT_EQ(g_Received.size(), 2u);
    EXPECT_EQ(g_Received[0].method, "NoArgs");
    EXPECT_EQ(g_Received[1].method, "NoArgs");
}

TEST_F(AnimationEventTest, InactiveGameObjectGetsNothingButTheCursorMoves)
{
    AddSteps({0.2f, 0.4f});
    Play(kWrapUnset);
    gameObject->Deactivate(kDeactivateWithGameObject);
    Advance(0.3);
    EXPECT_TRUE(TakeSteps().empty());
    // The cursor has moved past the event at 0.2 and now stands at index 1, the event at 0.4.
    // After reactivation the missed event is not made up for.
    EXPECT_EQ(state.GetEventCursor(), 1);
    gameObject->Activate();
    Advance(0.2);
    EXPECT_EQ(TakeSteps(), (Steps{0.4f}));
}

TEST_F(AnimationEventTest, HandlerThatSetsTheTimeStopsTheFiring)
{
    AddSteps({0.1f});
    // Placed between two "Step" events: the one before it has to fire, the one after it must not,
    // although the update to 0.5 passes all three.
    AddEvent(0.2f, "SetsTime").floatParameter = 0.2f;
    AddSteps({0.3f});
    Play(kWrapUnset);
    g_TimeToSet = 0.05f;
    Advance(0.5);
    EXPECT_EQ(TakeSteps(), (Steps{0.1f}));
    // The handler's time holds, and firing resumes from there.
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.05f);
    g_TimeToSet = 0.05f;
    Advance(0.1);  // 0.05 -> 0.15
    // The event at 0.1 fires a second time because the handler moved the state back to 0.05,
    // before it.
    EXPECT_EQ(TakeSteps(), (Steps{0.1f}));
}

// Script fields bind into the script instance; their trees are never cached.
TEST_F(AnimationEventTest, ScriptFieldCurvesBindIntoTheInstance)
{
    DurnexBehaviour* tuned = AddReceiver(*gameObject, "Tuned");
    ASSERT_NE(tuned->GetInstance(), nullptr);
    TypeTreeCache* cache = GetTypeTreeCache();
    ASSERT_NE(cache, nullptr);
    void* target = nullptr;
    int32_t kindWord = 0;
    ASSERT_TRUE(ClipCurveBinder::ResolveTarget(*cache, 114, *tuned, "speed", target, kindWord));
    EXPECT_EQ(kindWord, kBoundFloat);
    auto* instance = reinterpret_cast<TunedLayout*>(tuned->GetInstance());
    // The target is the address of the field inside the live script instance, so a write takes
    // effect without any copying back.
    EXPECT_EQ(target, &instance->speed);
    EXPECT_FALSE(ClipCurveBinder::ResolveTarget(*cache, 114, *tuned, "count", target, kindWord));
    EXPECT_EQ(cache->Find(114), nullptr);

    // Starts with no target; ResolveTarget fills in the address and the kind, which WriteFloat
    // needs to store the value.
    BoundCurve bound{tuned->GetInstanceID(), nullptr, 0, 0, tuned};
    ASSERT_TRUE(ClipCurveBinder::ResolveTarget(*cache, 114, *tuned, "speed", bound.target, bound.kindWord));
    EXPECT_TRUE(ClipCurveBinder::WriteFloat(bound, 4.5f));
    EXPECT_EQ(instance->speed, 4.5f);
}

TEST_F(AnimationEventTest, ImmediateDestructionIsRefusedDuringAHandler)
{
    // Takes no part in the animation, so the refusal comes from the running handler and not from
    // the object being in use.
    GameObject& bystander = MakeGameObject("Bystander");
    g_ToDestroy = bystander.GetInstanceID();
    AddEvent(0.1f, "TriesDestroy");
    Play(kWrapUnset);
    Advance(0.5);
    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].text, "forbidden");
    // The ban is lifted again once the firing is over.
    EXPECT_FALSE(IsDestroyImmediateForbidden());
    EXPECT_EQ(FindLiveObject(g_ToDestroy), &bystander);
}

// Assets may still be destroyed at once inside a handler: a handler that
// destroys the playing clip ends the firing, and nothing reads its events
// afterwards (the second receiver is not called with the freed event).
TEST_F(AnimationEventTest, AHandlerThatDestroysTheClipEndsItsFiring)
{
    AddReceiver(*gameObject);
    struct Case
    {
        const char* name;
        int32_t wrapMode;
        // When set, the events are fired through the clip and the dispatcher rather than by the
        // state's update.
        bool byAnimator;
    };
    const Case cases[] = {
        {"once", kWrapUnset, false},
        {"repeat across the end", kWrapRepeat, false},
        {"back and forth across the end", kWrapBackAndForth, false},
        {"fired for an animator", kWrapUnset, true},
    };
    // FireEvents on a clip goes through this dispatcher. It is shared by all clips, so it is reset
    // at the end of the test.
    AnimationClip::SetEventDispatcher(&FireAnimationEvent);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Received.clear();
        AddEvent(0.9f, "TriesDestroy");
        // These two come after the destroying event and must never fire, as their records went
        // with the clip.
        AddSteps({0.95f, 1.0f});
        g_ToDestroy = clip->GetInstanceID();
        Play(c.wrapMode);
        if (c.byAnimator)
            clip->FireEvents(gameObject->GetTransform(), 0.5f, 1.0f);
        else
        {
            Advance(0.5);
            // From 0.5 to 1.2, across the end of the range. In the repeating modes a second span
            // would follow the wrap, and it too must notice that the clip is gone.
            Advance(0.7);
        }
        EXPECT_EQ(FindLiveObject(g_ToDestroy), nullptr);
        // Dropped before the ASSERT below, which can leave the test early and would have TearDown
        // delete the freed clip.
        clip = nullptr;
        ASSERT_EQ(g_Received.size(), 1u);
        EXPECT_EQ(g_Received[0].method, "TriesDestroy");
        // The state has lost its clip even in the animator case, where its own update did not fire
        // the event.
        EXPECT_EQ(state.GetClip(), nullptr);
        // The state goes on without a clip.
        Advance(0.5);
        EXPECT_EQ(g_Received.size(), 1u);
        // A new clip for the next case, and at the last one for TearDown to delete.
        clip = Make<AnimationClip>();
        clip->m_CachedRangeStart = 0;
        clip->m_CachedRangeStop = 1;
    }
    AnimationClip::SetEventDispatcher(nullptr);
}

// The event a handler was handed goes with the clip the handler destroys:
// reading it afterwards raises the out-of-scope exception.
TEST_F(AnimationEventTest, AHandlersEventGoesOutOfScopeWithTheClipItDestroys)
{
    AnimationClip::SetEventDispatcher(&FireAnimationEvent);
    for (const bool byAnimator : {false, true})
    {
        SCOPED_TRACE(byAnimator ? "fired for an animator" : "fired by a state");
        g_Received.clear();
        // At 0.2, inside the span from 0 to 0.5 that both ways of firing cover.
        AddEvent(0.2f, "DestroysClipThenReads");
        g_ToDestroy = clip->GetInstanceID();
        Play(kWrapUnset);
        if (byAnimator)
            clip->FireEvents(gameObject->GetTransform(), 0.0f, 0.5f);
        else
            Advance(0.5);
        EXPECT_EQ(FindLiveObject(g_ToDestroy), nullptr);
        clip = nullptr;
        ASSERT_EQ(g_Received.size(), 1u);
        EXPECT_EQ(g_Received[0].text, "Animation Event is out of scope");
        clip = Make<AnimationClip>();
        clip->m_CachedRangeStart = 0;
        clip->m_CachedRangeStop = 1;
    }
    AnimationClip::SetEventDispatcher(nullptr);
}

// A refused handler signature is logged with immediate destruction still
// allowed: a script log handler may destroy the animating component or its
// whole game object there. The firing ends without touching either, nor the
// states the component owned, and nobody else is called with the event.
TEST_F(AnimationEventTest, ALogHandlerThatDestroysTheAnimatingObjectEndsTheFiring)
{
    struct Case
    {
        const char* name;
        bool wholeGameObject;
        bool byAnimator;
    };
    const Case cases[] = {
        {"the game object of an Animation", true, false},
        {"the Animation alone", false, false},
        {"the game object, fired for an animator", true, true},
    };
    // Play and IsPlaying on the component find the state by this name.
    clip->SetName("Run");
    AddEvent(0.1f, "TwoArgs");
    AddEvent(0.2f, "NoArgs");
    const char* refusal = "Failed to call AnimationEvent TwoArgs";
    AnimationClip::SetEventDispatcher(&FireAnimationEvent);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Received.clear();
        // Not one of the fixture's game objects: the handler deletes it.
        GameObject& doomed = *Make<GameObject>();
        // Kept inactive while the components are put together, then activated in one go.
        doomed.SetActiveFlagInternal(false);
        doomed.AddComponentInternal(Make<Transform>());
        AddReceiver(doomed);
        AddReceiver(doomed);
        Animation& animation = *Make<Animation>();
        doomed.AddComponentInternal(&animation);
        DynamicArray<AnimationClip*> clips;
        clips.PushBack(clip);
        animation.SetClips(clips);
        doomed.Activate();
        ASSERT_TRUE(animation.Play("Run", kPlayStopSameLayer));
        ASSERT_TRUE(animation.IsPlaying("Run"));
        // The IDs are taken while both objects are alive. After the handler has run, the
        // references may be dangling and the IDs are what can still be looked up.
        const InstanceID doomedID = doomed.GetInstanceID();
        const InstanceID animationID = animation.GetInstanceID();
        // The log keeps counting across the cases, so each case compares against its own starting
        // count.
        const size_t refusalsBefore = m_Log->CountContaining(refusal);
        {
            // Runs the destruction from inside the logging of the refusal, in the middle of the
            // firing. The enclosing block limits the reaction to this one update.
            TestSupport::LogReaction reaction(kLogKindError, refusal, [&] {
                if (c.wholeGameObject)
                    DestroyGameObjectHierarchyImmediate(doomed);
                else
                    DestroyObjectImmediate(&animation);
            });
            if (c.byAnimator)
                clip->FireEvents(doomed.GetTransform(), 0.0f, 0.5f);
            else
            {
                clock.SetTime(clock.GetFrameTime() + 0.5);
                animation.Advance(clock.GetFrameTime());
            }
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(animationID), nullptr);
        // The game object is expected to survive exactly when the component alone was destroyed.
        EXPECT_EQ(FindLiveObject(doomedID) != nullptr, !c.wholeGameObject);
        EXPECT_EQ(m_Log->CountContaining(refusal) - refusalsBefore, 1u) << "the second receiver is not called";
        EXPECT_TRUE(g_Received.empty()) << "the later event does not fire";
        // A surviving game object is not among those TearDown deletes, so it is removed here with
        // its components.
        if (Object* left = FindLiveObject(doomedID))
            ScriptComponentTest::DeleteWithComponents(*static_cast<GameObject*>(left));
    }
    AnimationClip::SetEventDispatcher(nullptr);
}
} // namespace

namespace
{
ScriptClass EngineScriptClass(const char* name)
{
    return FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", name);
}
} // namespace

TEST_F(AnimationEventTest, AnimationScriptCallsReachTheComponent)
{
    clip->SetName("Run");
    Animation& animation = *Make<Animation>();
    gameObject->AddComponentInternal(&animation);
    DynamicArray<AnimationClip*> clips;
    clips.PushBack(clip);
    animation.SetClips(clips);
    ScriptingObjectPtr self = GetOrCreateScriptObject(&animation);
    ASSERT_NE(self, nullptr);

    auto count = ScriptCallEntry<int32_t(ScriptingObjectPtr)>("OrvelEngine.Animation::GetStateCount");
    auto at = ScriptCallEntry<ScriptingObjectPtr(ScriptingObjectPtr, int32_t)>("OrvelEngine.Animation::GetStateAtIndex");
    auto play = ScriptCallEntry<bool(ScriptingObjectPtr, ScriptingStringPtr, int32_t)>("OrvelEngine.Animation::Play");
    auto isPlaying = ScriptCallEntry<bool(ScriptingObjectPtr, ScriptingStringPtr)>("OrvelEngine.Animation::IsPlaying");
    auto stop = ScriptCallEntry<void(ScriptingObjectPtr)>("OrvelEngine.Animation::INTERNAL_CALL_Stop");
    auto blend = ScriptCallEntry<void(ScriptingObjectPtr, ScriptingStringPtr, float, float)>("OrvelEngine.Animation::Blend");
    // Every entry is checked before the first is called, as a null one would crash the test rather
    // than fail it.
    ASSERT_TRUE(count && at && play && isPlaying && stop && blend);

    EXPECT_EQ(count(self), 1) << "built on first use";
    EXPECT_TRUE(animation.IsInUpdateList());
    // The component has a single state at index 0, so these are the nearest indexes on either
    // side.
    for (int32_t index : {-1, 1})
        EXPECT_EQ(RaisedMessage([&] { at(self, index); }), "Animation State out of bounds!") << index;
    ScriptingObjectPtr first = at(self, 0);
    ASSERT_NE(first, nullptr);
    // Asking twice gives the same script object, so scripts can compare states by reference.
    EXPECT_EQ(at(self, 0), first);
    EXPECT_EQ(reinterpret_cast<StateLayout*>(first)->native, animation.GetStateAt(0));

    EXPECT_TRUE(play(self, NewScriptString("Run"), 0));
    EXPECT_TRUE(isPlaying(self, NewScriptString("Run")));
    // An unknown name does not make the call return false here, and it raises no exception.
    EXPECT_TRUE(play(self, NewScriptString("Missing"), 0));
    // A null name counts as not playing instead of raising an exception.
    EXPECT_FALSE(isPlaying(self, nullptr));
    stop(self);
    EXPECT_FALSE(isPlaying(self, NewScriptString("Run")));
    // Works on a state that was stopped just before: blending enables it again and sets its fade
    // target to 0.5.
    blend(self, NewScriptString("Run"), 0.5f, 0.25f);
    EXPECT_TRUE(animation.GetStateAt(0)->IsEnabled());
    EXPECT_EQ(animation.GetStateAt(0)->GetFadeTarget(), 0.5f);

    EXPECT_EQ(Raised([&] { count(nullptr); }), "NullReferenceException: ");
    DestroyObjectImmediate(&animation);
    EXPECT_EQ(reinterpret_cast<StateLayout*>(first)->native, nullptr) << "the state went with its component";
    // The script object outlives its component, and calls on it then raise the same exception as
    // calls on null.
    EXPECT_EQ(Raised([&] { stop(self); }), "NullReferenceException: ");
}

TEST_F(AnimationEventTest, CurveAndEventScriptCalls)
{
    auto init = ScriptCallEntry<void(ScriptingObjectPtr, ScriptingArrayPtr)>("OrvelEngine.AnimationCurve::Init");
    auto cleanup = ScriptCallEntry<void(ScriptingObjectPtr)>("OrvelEngine.AnimationCurve::Cleanup");
    auto evaluate = ScriptCallEntry<float(ScriptingObjectPtr, float)>("OrvelEngine.AnimationCurve::Evaluate");
    auto preWrap = ScriptCallEntry<void(ScriptingObjectPtr, int32_t)>("OrvelEngine.AnimationCurve::set_preWrapMode");
    auto postWrap = ScriptCallEntry<void(ScriptingObjectPtr, int32_t)>("OrvelEngine.AnimationCurve::set_postWrapMode");
    ScriptingObjectPtr curve = NewScriptObject(EngineScriptClass("AnimationCurve"));
    ASSERT_NE(curve, nullptr);
    ScriptingArrayPtr keys = NewScriptArray(EngineScriptClass("Keyframe"), 3);
    ASSERT_NE(keys, nullptr);
    // Given out of time order on purpose. All three lie on the line value = 10 * time with
    // matching slopes, so the curve between them is that straight line.
    const KeyLayout given[3] = {{2, 20, 10, 10}, {0, 0, 10, 10}, {1, 10, 10, 10}};
    for (int32_t i = 0; i < 3; ++i)
        std::memcpy(ScriptArrayElementAddress(keys, i, 16), &given[i], 16);
    init(curve, keys);
    AnimationCurve* native = reinterpret_cast<CurveLayout*>(curve)->native;
    ASSERT_NE(native, nullptr);
    // The key at time 0 was passed second, so finding it first shows that Init sorts.
    EXPECT_EQ(native->GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(evaluate(curve, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ(evaluate(curve, 1.5f), 15.0f);
    preWrap(curve, kWrapRepeat);
    EXPECT_EQ(native->m_PreInfinity, AnimationCurve::kRepeat);
    preWrap(curve, kWrapHoldAtEnd);
    EXPECT_EQ(native->m_PreInfinity, AnimationCurve::kClamp);
    postWrap(curve, kWrapBackAndForth);
    EXPECT_EQ(native->m_PostInfinity, AnimationCurve::kPingPong);
    // Clamped before the first key, so time -1 gives the value at time 0.
    EXPECT_FLOAT_EQ(evaluate(curve, -1.0f), 0.0f);
    cleanup(curve);
    EXPECT_EQ(reinterpret_cast<CurveLayout*>(curve)->native, nullptr);
    EXPECT_EQ(Raised([&] { evaluate(curve, 0); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { preWrap(curve, 2); }), "NullReferenceException: GetRef");
    // Cleaning up twice is accepted, and the same script object can be initialised again
    // afterwards.
    cleanup(curve);
    init(curve, nullptr);
    EXPECT_EQ(evaluate(curve, 3.0f), 0.0f) << "no keys";
    cleanup(curve);

    // Keys without a time (a script's damaged data) cannot be ordered: they
    // go after the others, which still come in time order.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with every number, so a plain less-than gives a sort no consistent order.
    // The damaged keys stand between the good ones, where they could keep 3, 1 and 2 from being
    // sorted.
    const KeyLayout unordered[5] = {
        {3, 30, 10, 10}, {nan, 99, 0, 0}, {1, 10, 10, 10}, {nan, 98, 0, 0}, {2, 20, 10, 10}};
    ScriptingArrayPtr damaged = NewScriptArray(EngineScriptClass("Keyframe"), 5);
    ASSERT_NE(damaged, nullptr);
    for (int32_t i = 0; i < 5; ++i)
        std::memcpy(ScriptArrayElementAddress(damaged, i, 16), &unordered[i], 16);
    init(curve, damaged);
    native = reinterpret_cast<CurveLayout*>(curve)->native;
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->KeyCount(), 5);
    const float ordered[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(native->GetKey(i).time, ordered[i]) << "key " << i;
    // The order of the two keys without a time is left open; they just have to come last.
    EXPECT_TRUE(std::isnan(native->GetKey(3).time));
    EXPECT_TRUE(std::isnan(native->GetKey(4).time));
    cleanup(curve);

    auto create = ScriptCallEntry<void(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::Create");
    auto destroy = ScriptCallEntry<void(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::Destroy");
    auto getTime = ScriptCallEntry<float(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_time");
    auto setText = ScriptCallEntry<void(ScriptingObjectPtr, ScriptingStringPtr)>("OrvelEngine.AnimationEvent::set_stringParameter");
    auto getText = ScriptCallEntry<ScriptingStringPtr(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_data");
    auto setObject = ScriptCallEntry<void(ScriptingObjectPtr, ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::set_objectReferenceParameter");
    auto getObject = ScriptCallEntry<ScriptingObjectPtr(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_objectReferenceParameter");
    auto getState = ScriptCallEntry<ScriptingObjectPtr(ScriptingObjectPtr)>("OrvelEngine.AnimationEvent::get_animationState");
    ScriptingObjectPtr event = NewScriptObject(EngineScriptClass("AnimationEvent"));
    // Gives the script object a native record of its own, which Destroy takes away again. No clip
    // is involved.
    create(event);
    EXPECT_EQ(getTime(event), 0.0f);
    setText(event, NewScriptString("left"));
    // The text set as the string parameter is read back through get_data, so both calls work on
    // the same string.
    EXPECT_EQ(Durnex::StringToUtf8(Durnex::Ref<System::String>(getText(event))), "left");
    ScriptingObjectPtr transform = GetOrCreateScriptObject(gameObject->GetTransform());
    setObject(event, transform);
    EXPECT_EQ(getObject(event), transform);
    setObject(event, nullptr);
    EXPECT_EQ(getObject(event), nullptr);
    EXPECT_EQ(getState(event), nullptr) << "not firing";
    destroy(event);
    // A destroyed event raises the same error as one kept past its handler.
    EXPECT_EQ(Raised([&] { getTime(event); }), "NullReferenceException: Animation Event is out of scope");
    destroy(event);
}
