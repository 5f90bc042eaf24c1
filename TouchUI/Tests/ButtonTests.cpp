// The button on the kit's player bench: its states under mouse and touch,
// sounds (real sources, their one-shots counted on the way to the engine),
// the action with its delayed method call (asked of the engine, which makes
// it on a real script), transitions chosen per change (the kit's animator
// pumped by player frames on the kit's animation clock), repeat, the
// deferred change behind the press transition, disabled and hidden buttons,
// layers and labels; and a tap through the engine's touch table and the
// scene's UI manager.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/KitAliases.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using E = InputEvent;
using kit_player::BenchContainer;
using kit_player::BenchInvokeTarget;

// Shared bench for the button tests. Most tests hand records straight to OnInput through Send, so
// they need no UI manager or frames; what the button did is then read back from shownState, from
// the one-shot counts in Plays and from the call requests in Invokes.
class ButtonTest : public kit_player::ControlPlayerBench
{
protected:
    ButtonTest() : ControlPlayerBench("button") {}

    // Two real sound sources and a target script.
    OrvelEngine::AudioSource* hover = nullptr;
    OrvelEngine::AudioSource* click = nullptr;
    // Replaced by each MakeButton call, so after two calls it names the target of the later
    // button.
    BenchInvokeTarget* target = nullptr;

    void SetUp() override
    {
        // Audio capture has to be asked for before the bench starts, since the parts are handed
        // over in that call.
        kit_player::BenchParts parts;
        parts.captureAudio = true;
        // A fatal failure inside a helper returns from the helper alone. The macro makes SetUp
        // return as well, so no sound is created on a bench that did not start.
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        hover = NewSound("Hover sound");
        click = NewSound("Click sound");
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so the stop call can meet a bench
    // that is half started.
    void TearDown() override { StopControlBench(); }

    // The button is already started when Make returns, and the sounds and target are set
    // afterwards. That works because the button reads these fields when it acts, not when it
    // starts.
    Button& MakeButton(const std::string& name = "Button")
    {
        Button& button = Make<Button>(name);
        button.hoverSound = hover;
        button.clickSound = click;
        target = NewTarget();
        button.invokeTarget = target;
        button.invokeMethod = "OnPlay";
        return button;
    }
    // Each call builds a fresh record, so nothing carries over between events except the button's
    // own state. A null hit stands for a pointer that is over nothing, which is what tells a
    // release outside from one over the button.
    static void Send(Button& button, E kind, int32_t type, OrvelEngine::Collider* hit = nullptr)
    {
        button.OnInput(Pointer(kind, type, hit));
    }
    // A long slide on every transition of the button.
    void SlideEverywhere(Button& button, float duration)
    {
        // An empty transition is not started, so every test that needs a running, stopped or
        // deferring transition has to fill them first. The slide is added to each list of each
        // state, whatever state the button came from.
        for (TransitionGroup& group : button.transitions)
            for (auto& transition : group.list)
                Slide(*transition, duration);
    }
    // The panel keeps a record of each event the button passes up, which lets a test count them.
    BenchContainer& NewPanel() { return AddContainer(*NewObject("Panel")); }
    // A request stores the script's address, so this compares identity: another target of the same
    // class does not match.
    bool AskedOf(const kit_player::InvokeRequests::Request& request, OrvelEngine::DurnexBehaviour* script) const
    {
        return request.target == reinterpret_cast<ScriptingObjectPtr>(script);
    }
};

// The index is a place in the new state's transition list, which leaves out the state itself. Into
// normal (row 0) the list runs over, active, disabled, so coming from active (2) gives 1 and from
// disabled (3) gives 2.
TEST_F(ButtonTest, TransitionIndexGivesTheTableOfFourStatesByFivePreviousValues)
{
    // Rows: new state 0..3; columns: previous 0, 1, 2, 3 and any other.
    const int expected[4][5] = {{0, 0, 1, 2, 0}, {0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 2, 0, 0}};
    // The fifth column is tried with 9, a previous state that does not exist, and must fall back
    // to 0 like a state entered from itself.
    for (int state = 0; state < 4; ++state)
        for (int previous = 0; previous < 5; ++previous)
            EXPECT_EQ(Button::TransitionIndex(state, previous == 4 ? 9 : previous), expected[state][previous])
                << "state " << state << " from " << previous;
    // Values outside the range on either side give 0. As 0 is also a valid index, a caller cannot
    // tell from the result that its input was out of range.
    EXPECT_EQ(Button::TransitionIndex(1, -1), 0);
    EXPECT_EQ(Button::TransitionIndex(4, 2), 0) << "a new state outside 0-3";
    EXPECT_EQ(Button::TransitionIndex(-1, 2), 0);
}

TEST_F(ButtonTest, ANewButtonHasItsStatesTransitionListsLabelsAndTapAction)
{
    Button& button = Make<Button>("Button");
    EXPECT_EQ(button.ListStateNames(), (std::vector<std::string>{"Normal", "Over", "Active", "Disabled"}));
    for (const auto& state : button.states)
        EXPECT_FLOAT_EQ(state->framesPerSecond, 15.0F);
    // The order of these names must agree with TransitionIndex: "From Active" stands at 1 in the
    // first list because going from 2 to 0 gives 1. Over and active have no "From Disabled" entry,
    // so for them the index from 3 falls back to 0.
    const std::vector<std::vector<std::string>> lists = {{"From Over", "From Active", "From Disabled"},
                                                          {"From Normal", "From Active"},
                                                          {"From Normal", "From Over"},
                                                          {"From Normal", "From Over", "From Active"}};
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ(button.GetTransitions(s)->GetNames(), lists[static_cast<size_t>(s)]);
        // The marker means that entering the state leaves the text as it is. It differs from an
        // empty label, which clears the text.
        EXPECT_EQ(button.GetStateLabel(s), KitLiterals::kKeepTextMarker);
    }
    // One past the last state gives null instead of reading beyond the lists.
    EXPECT_EQ(button.GetTransitions(4), nullptr);
    EXPECT_EQ(button.invokeOnEvent, static_cast<int32_t>(E::Tap));
    EXPECT_EQ(button.shownState, 0);
    // Fatal on purpose, because the next line reads the engine box behind this pointer.
    ASSERT_NE(button.collider, nullptr) << "start adds the trigger box";
    EXPECT_TRUE(kit_player::EngineBox(button.collider).GetIsTrigger());
}

// Follows one mouse through hover, press, tap and leave, then two releases that differ in nothing
// but the collider they report. The counts are running totals, so each check also proves that the
// steps in between added nothing.
TEST_F(ButtonTest, MouseHoverPressReleaseOverAndLeave)
{
    Button& button = MakeButton();
    CallbackLog log;
    button.AddChangeDelegate(log.ChangeEntry());
    OrvelEngine::Collider* over = button.collider;

    Send(button, E::Move, kPointerMouse, over);
    EXPECT_EQ(button.shownState, 1);
    EXPECT_EQ(Plays(hover), 1);
    // The button is already in the over state, so this move changes nothing, and the sound belongs
    // to the change and not to the event.
    Send(button, E::Move, kPointerMouse, over);
    EXPECT_EQ(Plays(hover), 1) << "no second hover sound";
    Send(button, E::Press, kPointerMouse, over);
    EXPECT_EQ(button.shownState, 2);
    // The collider in the record decides where the tap ends: with the button's own box under a
    // mouse it goes back to over (1), not to normal (0).
    Send(button, E::Tap, kPointerMouse, over);
    EXPECT_EQ(button.shownState, 1) << "the mouse is still over it";
    EXPECT_EQ(Plays(click), 1);
    // Fatal so that the entry at 0 is not read from an empty list.
    ASSERT_EQ(Invokes().size(), 1U);
    EXPECT_TRUE(AskedOf(Invokes()[0], target));
    EXPECT_EQ(Invokes()[0].method, "OnPlay");
    EXPECT_EQ(log.changes, 1);
    Send(button, E::LeftTarget, kPointerMouse);
    EXPECT_EQ(button.shownState, 0);
    // Still 1 although the tap brought the button back from active to over: that return plays no
    // hover sound.
    EXPECT_EQ(Plays(hover), 1);
    EXPECT_EQ(Plays(click), 1);
    // A plain release over it leaves it hovered without acting; one
    // elsewhere leaves it normal.
    Send(button, E::Press, kPointerMouse, over);
    Send(button, E::Release, kPointerMouse, over);
    EXPECT_EQ(button.shownState, 1);
    EXPECT_EQ(Plays(click), 1);
    Send(button, E::Press, kPointerMouse, over);
    // The same release with no collider ends in normal. Neither release is a tap, so the count of
    // requested calls stays at the one made by the tap above.
    Send(button, E::Release, kPointerMouse, nullptr);
    EXPECT_EQ(button.shownState, 0);
    EXPECT_EQ(Invokes().size(), 1U);
}

// The delay holds back the method call alone. State, sound and change callbacks follow within the
// tap itself, before any frame has run.
TEST_F(ButtonTest, TouchPressThenTapActsWithDelayAndTellsCallbacksAtOnce)
{
    Button& button = MakeButton();
    button.delay = 0.5F;
    CallbackLog log;
    button.AddChangeDelegate(log.ChangeEntry());
    Send(button, E::Press, kPointerTouch, button.collider);
    EXPECT_EQ(button.shownState, 2);
    // The press changes the state but is not the event the button acts on, so callbacks are not
    // told yet.
    EXPECT_EQ(log.changes, 0);
    Send(button, E::Tap, kPointerTouch, button.collider);
    EXPECT_EQ(button.shownState, 0) << "a touch never leaves it hovered";
    EXPECT_EQ(Plays(click), 1);
    ASSERT_EQ(Invokes().size(), 1U);
    EXPECT_FLOAT_EQ(Invokes()[0].delay, 0.5F);
    EXPECT_EQ(log.changes, 1);
    EXPECT_EQ(Plays(hover), 0);
    // The engine makes the call half a second later.
    for (int i = 0; i < 20; ++i)
        ASSERT_NO_FATAL_FAILURE(Frame());
    // Twenty frames must fall short of the 0.5 seconds and forty must reach them, which holds for
    // a frame step of roughly 1/80 to 1/40 of a second. A bench with another step needs other loop
    // counts.
    EXPECT_EQ(target->plays, 0);
    for (int i = 0; i < 20; ++i)
        ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(target->plays, 1);

    // Without sounds or target it still changes state and tells callbacks.
    button.clickSound = nullptr;
    button.invokeTarget = nullptr;
    Send(button, E::Press, kPointerTouch);
    Send(button, E::Tap, kPointerTouch);
    EXPECT_EQ(log.changes, 2);
    // Still the one request from the first tap: with no target nothing is asked of the engine,
    // while the callback count goes up to 2.
    EXPECT_EQ(Invokes().size(), 1U);
    EXPECT_EQ(Plays(click), 1);
}

// Walks the button through normal, active, normal, over, disabled and normal. Each expected
// transition is the one TransitionIndex gives for that pair of states. No frame runs, so a
// transition that stops was stopped by the change and did not run out.
TEST_F(ButtonTest, EachChangeStopsThePreviousTransitionAndStartsTheChosenOne)
{
    Button& button = MakeButton();
    SlideEverywhere(button, 1.0F);
    // An empty transition is never started: the one into over from normal.
    button.transitions[1].list[0]->RemoveElement(0);

    Send(button, E::Press, kPointerTouch);
    // Index 0 in the active list is "From Normal". The list owns the transition, and the pointer
    // is borrowed for comparing.
    KitoTransition* press = button.transitions[2].list[0].get();
    EXPECT_EQ(button.lastTransition, press) << "into active from normal";
    EXPECT_TRUE(press->IsRunning());

    Send(button, E::Tap, kPointerTouch);
    KitoTransition* release = button.transitions[0].list[1].get();
    EXPECT_EQ(button.lastTransition, release) << "into normal from active";
    EXPECT_FALSE(press->IsRunning()) << "stopped by the change";
    EXPECT_TRUE(release->IsRunning());

    Send(button, E::Move, kPointerMouse, button.collider);
    EXPECT_EQ(button.shownState, 1);
    // The pointer is cleared and does not keep naming the release transition, which the change has
    // just stopped.
    EXPECT_EQ(button.lastTransition, nullptr) << "an empty transition is not started";
    EXPECT_FALSE(release->IsRunning());
    EXPECT_FALSE(button.transitions[1].list[0]->IsRunning());

    button.set_isUsable(false);
    EXPECT_EQ(button.shownState, 3);
    EXPECT_EQ(button.lastTransition, button.transitions[3].list[1].get()) << "into disabled from over";
    // Enabling leads to normal even though the button was over when it was disabled; the earlier
    // state is not brought back. From 3 to 0 the index is 2, the third transition of the normal
    // list.
    button.set_isUsable(true);
    EXPECT_EQ(button.shownState, 0);
    EXPECT_EQ(button.lastTransition, button.transitions[0].list[2].get()) << "into normal from disabled";
    // The transitions move the button's own object.
    EXPECT_EQ(button.lastTransition->get_MainSubject(), button.get_gameObject());
}

// With repeat set and the press as the acting event, the press must act once, not once as the
// event and again as the start of the hold.
TEST_F(ButtonTest, RepeatOnPressActsWithSoundOnThePressAndSilentlyWhileHeld)
{
    Button& button = MakeButton();
    button.repeat = true;
    button.invokeOnEvent = static_cast<int32_t>(E::Press);
    Send(button, E::Press, kPointerTouch);
    EXPECT_EQ(Plays(click), 1);
    EXPECT_EQ(Invokes().size(), 1U);
    // Each drag that arrives while the button is active asks for one more call: 1 from the press
    // and 2 from the drags make 3.
    Send(button, E::Drag, kPointerTouch);
    Send(button, E::Drag, kPointerTouch);
    EXPECT_EQ(Plays(click), 1) << "no sound while held";
    EXPECT_EQ(Invokes().size(), 3U);
    Send(button, E::Release, kPointerTouch);
    // By now the release has taken the button out of the active state, so this event finds nothing
    // held. The total of 3 also shows that the release itself did not act.
    Send(button, E::Move, kPointerTouch);
    EXPECT_EQ(Invokes().size(), 3U) << "released: no more actions";
}

// Shows the order inside the handling of an event: the state changes first, and then repeat looks
// at whether the button is active. A tap that has already led to normal therefore asks for
// nothing.
TEST_F(ButtonTest, RepeatOnTapDoesNotActOnTheTapUnlessTheChangeIsDeferred)
{
    Button& button = MakeButton();
    button.repeat = true;
    Send(button, E::Press, kPointerTouch);
    const size_t afterPress = Invokes().size();
    EXPECT_EQ(afterPress, 1U) << "held: acts silently on the press";
    EXPECT_EQ(Plays(click), 0);
    Send(button, E::Tap, kPointerTouch);
    EXPECT_EQ(button.shownState, 0);
    EXPECT_EQ(Invokes().size(), afterPress) << "the tap left the active state first";
    EXPECT_EQ(Plays(click), 0);

    // With the change deferred behind the press transition it stays active
    // and acts on the tap, with the sound.
    button.finishPressTransition = true;
    // Without an element the press transition would not start, the change would not be deferred,
    // and this half would end like the first one.
    SlideEverywhere(button, 1.0F);
    Send(button, E::Press, kPointerTouch);
    Send(button, E::Tap, kPointerTouch);
    EXPECT_EQ(button.shownState, 2);
    // The first click of the whole test: the tap now finds the button active and acts as the
    // chosen event, where the held press before it was silent.
    EXPECT_EQ(Plays(click), 1);
}

// While the press transition runs, requests for another state are kept in one slot and not in a
// queue: a later request overwrites the earlier one, and the slot is carried out when the
// transition ends.
TEST_F(ButtonTest, ChangesDuringThePressTransitionWaitAndTheLastOneWins)
{
    Button& button = MakeButton();
    button.finishPressTransition = true;
    SlideEverywhere(button, 1.0F);
    Send(button, E::Press, kPointerTouch);
    KitoTransition* press = button.lastTransition;
    ASSERT_EQ(press, button.transitions[2].list[0].get());
    Send(button, E::Move, kPointerMouse, button.collider);
    EXPECT_EQ(button.shownState, 2) << "deferred";
    EXPECT_EQ(button.queuedState, 1);
    Send(button, E::LeftTarget, kPointerMouse);
    EXPECT_EQ(button.shownState, 2);
    EXPECT_EQ(button.queuedState, 0) << "the last request wins";
    // The transition is picked from the state still shown (2), giving index 1. Had it been picked
    // from the replaced request (1), it would be index 0, "From Over".
    EXPECT_EQ(button.queuedTransition, button.transitions[0].list[1].get()) << "chosen as from active";
    // The slide lasts one second and 70 frames of 1/60 make about 1.17 seconds, so there is room
    // for it to end. The loop leaves on the first frame where it has, and the limit keeps a stuck
    // transition from hanging the test.
    for (int i = 0; i < 70 && press->IsRunning(); ++i)
        ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F / 60.0F));
    EXPECT_FALSE(press->IsRunning());
    EXPECT_EQ(button.shownState, 0) << "the change ran when the press transition ended";
    // The registration must go once the change has run, or the end of a later press would find it
    // still in place.
    EXPECT_FALSE(button.endDelegateRegistered);
    EXPECT_EQ(button.lastTransition, button.transitions[0].list[1].get());
}

// Disabling must both end the running press transition and drop what waits behind it. If ending it
// ran the waiting change, the button would show 0 here and not 2.
TEST_F(ButtonTest, DisablingDropsTheDeferredChangeAndEnablingSnapsWithoutTransition)
{
    Button& button = MakeButton();
    button.finishPressTransition = true;
    SlideEverywhere(button, 1.0F);
    Send(button, E::Press, kPointerTouch);
    KitoTransition* press = button.lastTransition;
    Send(button, E::Tap, kPointerTouch);
    // Makes sure that a change really is waiting; without one the checks after OnDisable would
    // prove nothing.
    ASSERT_TRUE(button.endDelegateRegistered);
    button.OnDisable();
    EXPECT_FALSE(button.endDelegateRegistered);
    EXPECT_FALSE(press->IsRunning()) << "ended at once";
    EXPECT_EQ(button.shownState, 2) << "the deferred change is dropped";
    EXPECT_EQ(button.lastTransition, nullptr);

    // Taken after OnDisable, so whatever the ended press transition did to the position is already
    // in the baseline. Enabling then adds the one unit of a single slide.
    const float before = button.get_transform()->get_localPosition().y;
    button.OnEnable();
    EXPECT_EQ(button.shownState, 0);
    ASSERT_NE(button.lastTransition, nullptr);
    EXPECT_FALSE(button.lastTransition->IsRunning()) << "snapped to the transition's end";
    EXPECT_FLOAT_EQ(button.get_transform()->get_localPosition().y, before + 1.0F);

    // An unusable button must come back as disabled (3), not as normal, when its component is
    // switched off and on.
    button.set_isUsable(false);
    button.OnDisable();
    button.OnEnable();
    EXPECT_EQ(button.shownState, 3);
    EXPECT_FALSE(button.lastTransition->IsRunning());
}

// Both ways of switching the button off are put through the same six events, each time with a new
// button below the shared panel.
TEST_F(ButtonTest, ADisabledOrHiddenButtonPassesEveryEventUpAndTellsNoCallback)
{
    BenchContainer& panel = NewPanel();
    for (bool hide : {false, true})
    {
        Button& button = MakeButton(hide ? "Hidden" : "Disabled");
        button.set_Container(&panel);
        CallbackLog log;
        button.AddInputDelegate(log.InputEntry());
        button.AddChangeDelegate(log.ChangeEntry());
        if (hide)
            button.Hide(true);
        else
            button.set_isUsable(false);
        // Read after hiding or disabling, since disabling itself changes the state to 3.
        const int32_t state = button.shownState;
        // The panel serves both rounds, so the records of the first one must go before the second
        // is counted.
        panel.record->received.clear();
        for (E kind : {E::Move, E::Press, E::Tap, E::Release, E::Drag, E::LeftTarget})
            Send(button, kind, kPointerMouse, button.collider);
        // One record for each of the six kinds: no event is swallowed and none is passed up twice.
        EXPECT_EQ(panel.record->received.size(), 6U);
        EXPECT_EQ(button.shownState, state);
        EXPECT_EQ(log.inputs, 0);
        EXPECT_EQ(log.changes, 0);
    }
    // Looks at the one-shots of every source, so a hover sound from the move would show here as
    // well as a click.
    EXPECT_TRUE(kit_player::OneShotPlays::sources.empty());
    EXPECT_TRUE(Invokes().empty());
}

// Input callbacks run before the button handles the record, so the button has to look again at
// whether it is usable after they return. Otherwise the tap would replace the disabled state with
// normal and also act.
TEST_F(ButtonTest, AnInputCallbackThatDisablesTheButtonStopsTheChangeAndAction)
{
    BenchContainer& panel = NewPanel();
    Button& button = MakeButton();
    button.set_Container(&panel);
    // A delegate entry is an object pointer with a plain function, so the callback is static and
    // gets its object back through the first argument.
    struct Disabler
    {
        Button* button;
        static void Heard(void* self, POINTER_INFO& ptr)
        {
            // The press is let through, so the button is active when the tap disables it.
            if (ptr.eventKind == E::Tap)
                static_cast<Disabler*>(self)->button->set_isUsable(false);
        }
    } disabler{&button};
    button.AddInputDelegate({&disabler, &Disabler::Heard});
    CallbackLog log;
    button.AddChangeDelegate(log.ChangeEntry());
    Send(button, E::Press, kPointerTouch);
    Send(button, E::Tap, kPointerTouch);
    EXPECT_EQ(button.shownState, 3) << "only the disabling changed it";
    EXPECT_EQ(log.changes, 0);
    EXPECT_TRUE(Invokes().empty());
    EXPECT_EQ(Plays(click), 0);
    EXPECT_EQ(panel.record->received.size(), 2U) << "both events went up";
}

// The callbacks of one chain share the button's record: what an earlier one
// changes, the later ones and the button itself see.
struct PressToTap
{
    // The record comes by reference, which is why this write reaches everyone later in the chain.
    static void Heard(void*, POINTER_INFO& ptr)
    {
        if (ptr.eventKind == E::Press)
            ptr.eventKind = E::Tap;
    }
    // The entry holds the address of this object, which must outlive any input the button may
    // still hand on.
    InputDelegate::Entry Entry() { return {this, &PressToTap::Heard}; }
};

// Depends on the order in which the callbacks are added: the rewriting one goes first, so the log
// behind it hears a tap and no press.
TEST_F(ButtonTest, AnEarlierInputCallbackChangesTheRecordForTheLaterOnesAndTheButton)
{
    BenchContainer& panel = NewPanel();
    Button& button = MakeButton();
    button.set_Container(&panel);
    PressToTap rewrite;
    CallbackLog log;
    button.AddInputDelegate(rewrite.Entry());
    button.AddInputDelegate(log.InputEntry());
    button.AddChangeDelegate(log.ChangeEntry());
    Send(button, E::Press, kPointerTouch);
    EXPECT_EQ(log.inputKinds, std::vector<InputEvent>{E::Tap}) << "the second callback sees the changed kind";
    EXPECT_EQ(button.shownState, 0) << "the button handled a tap, not a press";
    // The button acts on a tap that had no press before it: without repeat, the kind of the event
    // decides, not the active state.
    EXPECT_EQ(Plays(click), 1);
    EXPECT_EQ(log.changes, 1);
    ASSERT_EQ(panel.record->received.size(), 1U);
    EXPECT_EQ(panel.record->received[0].eventKind, E::Tap) << "the container gets the changed record";
}

// The layer has animations for two of the four button states. They are matched by name and not by
// number, so button state 2 shows the layer's animation 1.
TEST_F(ButtonTest, LayersShowTheirStateAnimationAndHideWhereTheyHaveNone)
{
    // Created without waking, because the layers have to be in place before Start reads them.
    Button* button = NewControl<Button>("Layered", 1.0F, 1.0F);
    ASSERT_NE(button, nullptr);
    StateSprite& glow = Layer("Glow", {KitLiterals::kButtonLayerStateNames[0], KitLiterals::kButtonLayerStateNames[2]});
    button->layers = {&glow, nullptr};
    Wake(*button);
    button->Start();
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 1U) << "the empty entry is reported";
    EXPECT_NE(errors[0].find("Layered"), std::string::npos);
    EXPECT_FALSE(glow.IsHidden());
    EXPECT_EQ(glow.get_CurrentAnimation()->index, 0);
    button->ShowState(1);
    EXPECT_TRUE(glow.IsHidden()) << "no animation for over";
    button->ShowState(2);
    EXPECT_FALSE(glow.IsHidden());
    EXPECT_EQ(glow.get_CurrentAnimation()->index, 1);
    // The layer joins the transitions of the states it has.
    auto affected = [](KitoTransition& t) { return t.get_SubSubjects() != nullptr ? t.get_SubSubjects()->get_Count() : 0; };
    // Index 0 in the active and normal lists has the layer among its subjects. The over list does
    // not, since the layer has no animation to show there.
    EXPECT_EQ(affected(*button->transitions[2].list[0]), 1);
    EXPECT_EQ(affected(*button->transitions[0].list[0]), 1);
    EXPECT_EQ(affected(*button->transitions[1].list[0]), 0);
}

// The empty second entry of the test above is met in Start; here the entry becomes empty later, so
// it is ShowState that has to step over it.
TEST_F(ButtonTest, ALayerDestroyedAfterStartIsSkippedWhenTheStateChanges)
{
    Button* button = NewControl<Button>("Layered", 1.0F, 1.0F);
    ASSERT_NE(button, nullptr);
    StateSprite& glow = Layer("Glow", {KitLiterals::kButtonLayerStateNames[0]});
    StateSprite& shine = Layer("Shine", {KitLiterals::kButtonLayerStateNames[0]});
    button->layers = {&glow, &shine};
    Wake(*button);
    button->Start();
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(glow.get_ownerGameObject().Get()));
    // The entry is cleared by hand, as the sprite it named is gone once its object is destroyed.
    button->layers[0] = nullptr;
    button->ShowState(2);
    EXPECT_EQ(button->shownState, 2);
    // The second layer has no animation for active and must be hidden, which proves that the loop
    // went on past the empty first entry.
    EXPECT_TRUE(shine.IsHidden());
}

// A label is applied when its state is entered. Setting one for the state being shown has no entry
// to wait for, so it takes effect at once.
TEST_F(ButtonTest, StateLabelsReplaceTheTextOnEntryOrAtOnceForTheCurrentState)
{
    Button& button = MakeButton();
    button.set_Text("Play");
    button.SetStateLabel(2, "Pressed");
    EXPECT_EQ(button.get_Text(), "Play") << "another state: only on entry";
    Send(button, E::Press, kPointerTouch);
    EXPECT_EQ(button.get_Text(), "Pressed");
    // The normal state still has the marker as its label, so the text from active stays; the
    // earlier "Play" is not restored.
    Send(button, E::Tap, kPointerTouch);
    EXPECT_EQ(button.get_Text(), "Pressed") << "the keep-text marker keeps it";
    button.SetStateLabel(0, "Again");
    EXPECT_EQ(button.get_Text(), "Again") << "the current state: at once";
    button.SetStateLabel(0, "");
    EXPECT_EQ(button.get_Text(), "") << "an empty label clears an existing text";
    // The text made in play joins every transition.
    ASSERT_NE(button.transitions[3].list[2]->get_SubSubjects(), nullptr);
    // The text was changed several times by now, but it is one object and must be listed once.
    EXPECT_EQ(button.transitions[3].list[2]->get_SubSubjects()->get_Count(), 1);
}

// The source gets values that differ from those of a new button, state included, so each check can
// tell a copied field from a default.
TEST_F(ButtonTest, CreateMakesAButtonOnANewObjectAndCopyTakesTheButtonsParts)
{
    Button* made = Button::Create("Made", OrvelEngine::Vector3{1, 2, 3});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(made->get_ownerGameObject()->get_name().Get()), "Made");
    EXPECT_EQ(made->get_transform()->get_position(), (OrvelEngine::Vector3{1, 2, 3}));
    EXPECT_STREQ(Durnex::ClassName(Durnex::ObjectClass(made)), "Button");

    Button& source = MakeButton("Source");
    source.delay = 0.25F;
    source.repeat = true;
    // A new button shows 0, so the 1 found on the copy must have come from the source.
    source.ShowState(1);
    made->Copy(&source);
    EXPECT_EQ(made->invokeTarget, source.invokeTarget);
    EXPECT_EQ(made->invokeMethod, "OnPlay");
    EXPECT_FLOAT_EQ(made->delay, 0.25F);
    EXPECT_TRUE(made->repeat);
    EXPECT_EQ(made->clickSound, source.clickSound);
    EXPECT_EQ(made->shownState, 1);
    // Second names.
    made->SetControlState(2);
    EXPECT_EQ(made->get_shownState(), 2);
    SpriteControl* asControl = made;
    EXPECT_EQ(asControl->get_Container(), nullptr);
}

// The engine's touch table: a finger down and up over the button reaches it
// through the scene UI manager's ray cast on the button's own trigger box as
// a press and a tap.
TEST_F(ButtonTest, AFingerOnTheTouchTablePressesAndTapsTheButton)
{
    // The fixture's own manager is replaced by one that polls touches alone, so no mouse record
    // can mix with the finger's.
    RemoveUIManager(uiManager);
    uiManager = AddUIManager(true, PointerMode::Touch);
    ASSERT_NO_FATAL_FAILURE(Frame());
    Button& button = MakeButton();
    ASSERT_NE(button.collider, nullptr);
    CallbackLog log;
    button.AddInputDelegate(log.InputEntry());
    // The table only notes the finger; the manager reads it in the next frame. Down and lift
    // therefore need a frame each, or the button would not see them as two events.
    const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(button.shownState, 2);
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    // The exact list also rules out extra records, such as a move between the press and the tap.
    EXPECT_EQ(log.inputKinds, (std::vector<E>{E::Press, E::Tap}));
    EXPECT_EQ(button.shownState, 0);
    EXPECT_EQ(Plays(click), 1);
    EXPECT_EQ(Invokes().size(), 1U);
}

// A change callback that destroys the control's object at once.
struct DestroyOnChange
{
    // Cleared after the destroy, so a further call would still be counted but would not destroy
    // the object a second time.
    OrvelEngine::GameObject* owner = nullptr;
    int calls = 0;
    static void Changed(void* self, IUIObject*)
    {
        auto* me = static_cast<DestroyOnChange*>(self);
        ++me->calls;
        if (me->owner != nullptr)
            OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(me->owner));
        me->owner = nullptr;
    }
    ChangeDelegate::Entry Entry() { return {this, &DestroyOnChange::Changed}; }
};

// The object goes away in the middle of its own OnInput, with the button and the manager still on
// the call stack. Both have to finish the tap without relying on the button being alive.
TEST_F(ButtonTest, AButtonDestroyedByItsOwnClickCallbackEndsTheTapCleanly)
{
    RemoveUIManager(uiManager);
    uiManager = AddUIManager(true, PointerMode::Touch);
    ASSERT_NO_FATAL_FAILURE(Frame());
    Button& button = MakeButton();
    ASSERT_NE(button.collider, nullptr);
    DestroyOnChange destroyer;
    destroyer.owner = button.get_ownerGameObject().Get();
    button.AddChangeDelegate(destroyer.Entry());
    // The first tap destroys the button and the second lands on the empty place. The additional
    // frame after each lift lets the manager run once more with no finger down.
    for (int tap = 0; tap < 2; ++tap)
    {
        const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
        ASSERT_NO_FATAL_FAILURE(Frame());
        m_Touches->Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
    EXPECT_EQ(destroyer.calls, 1) << "the destroyed button hears no second tap";
}

// A draggable button destroyed while the finger drags it: the UI manager
// keeps the finger's records on it until the finger lifts.
TEST_F(ButtonTest, AButtonDestroyedWhileAFingerDragsItTakesNoMoreInput)
{
    // Unlike the test above, the object is destroyed between two frames and not inside a callback,
    // so the manager first learns of it when it handles the next move.
    RemoveUIManager(uiManager);
    uiManager = AddUIManager(true, PointerMode::Touch);
    ASSERT_NO_FATAL_FAILURE(Frame());
    Button& button = MakeButton();
    ASSERT_NE(button.collider, nullptr);
    button.isDraggable = true;
    const float x = kit_player::kScreenWidth / 2;
    const float y = kit_player::kScreenHeight / 2;
    const int finger = m_Touches->Down(x, y);
    ASSERT_NO_FATAL_FAILURE(Frame());
    for (int i = 1; i <= 3; ++i)
    {
        // The finger goes 30, 60 and then 90 pixels from the centre, far enough for the drag to
        // begin.
        m_Touches->Move(finger, x + 30.0F * static_cast<float>(i), y);
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
    // Without a drag under way the rest would test a plain press, so the test stops here if none
    // began.
    ASSERT_TRUE(button.get_IsDragging());
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(button.get_ownerGameObject().Get()));
    for (int i = 4; i <= 6; ++i)
    {
        // The moves go on from 120 to 180 pixels with the button gone. From here on the test uses
        // the finger and no longer the button reference.
        m_Touches->Move(finger, x + 30.0F * static_cast<float>(i), y);
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_NO_FATAL_FAILURE(Frame());
    // An error raised on the script side would not fail the test by itself; it has to be looked
    // for in this list.
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace kit_test
