// The toggle button on the kit's player bench (real toggles on objects of
// their own, a real sound source, the delayed action asked of the engine,
// transitions run by the real animator): the ring of states with the
// disabled look outside it, taps with the default two states and with four,
// changes while the object is inactive, the layers' looks under mouse and
// touch, a list too short for a ring, null layers, copying, and the editor
// rows of its state list (drawn through the immediate-mode GUI's stand-in).
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/Controls/ToggleButton.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/TestSupport/RecordingEditorFields.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using E = InputEvent;

// Counts how often the transitions it is registered with start. The entry carries the counter's
// bare address as its context, so the counter must stay where it is for as long as such a
// transition can still start.
struct StartCounter
{
    int starts = 0;
    static void Started(void* self, KitoTransition*) { ++static_cast<StartCounter*>(self)->starts; }
    TransitionCallback Entry() { return {this, &StartCounter::Started}; }
};

// Each test builds its toggle through MakeToggle, drives it with pointer records through OnInput,
// and reads the outcome from three places: the animation shown, the change log, and the delayed
// calls and sounds the bench recorded. The sound, target and log belong to the fixture, so a test
// that makes two toggles has both feeding the same sound and log, while target names only the
// latest one.
class ToggleButtonTest : public kit_player::ControlPlayerBench
{
protected:
    ToggleButtonTest() : ControlPlayerBench("toggle-button") {}

    OrvelEngine::AudioSource* sound = nullptr;
    kit_player::BenchInvokeTarget* target = nullptr;
    CallbackLog log;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.captureAudio = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        sound = NewSound("Toggle sound");
    }
    void TearDown() override
    {
        // Emptied while the bench is still running, so that nothing the log holds outlasts the
        // bench.
        log = CallbackLog{};
        StopControlBench();
    }

    // A toggle with `ring` states in its ring plus the disabled one, each
    // state one frame, every transition a short slide; started unless asked
    // not to.
    ToggleButton& MakeToggle(int ring = 1, std::vector<SpriteRoot*> layers = {}, bool start = true)
    {
        ToggleButton* toggle = NewControl<ToggleButton>("Sound Toggle", 2.0F, 1.0F);
        // A new toggle already has its first state and the disabled one, so only the states from 1
        // up are added. With ring 3 the loop runs for 1 and 2 and leaves four states: the first,
        // State 1, State 2 and the disabled look.
        for (int i = 1; i < ring; ++i)
        {
            // Inserted before the last element because the disabled state must stay last: the ring
            // is every state but the last one. States and transition groups are matched by index,
            // so both lists grow at the same place.
            toggle->states.insert(toggle->states.end() - 1, std::make_unique<StateAnimation>("State " + std::to_string(i)));
            toggle->transitions.insert(toggle->transitions.end() - 1, std::make_unique<TransitionGroup>());
            // Index i is the group just inserted, since i ring groups stand before it. It gets a
            // transition here because the loop further down takes the first entry of each group.
            toggle->transitions[static_cast<size_t>(i)]->list.push_back(std::make_shared<KitoTransition>("Enter " + std::to_string(i)));
        }
        // Each state needs a frame of its own, so that a change of state has something to show and
        // Shown can tell the looks apart.
        for (auto& state : toggle->states)
            AddFrames(*state, 1);
        for (auto& group : toggle->transitions)
            Slide(*group->list[0], 0.5F);
        toggle->layers = std::move(layers);
        toggle->stateChangeSound = sound;
        target = NewTarget();
        toggle->invokeTarget = target;
        toggle->invokeMethod = "OnToggle";
        toggle->delay = 0.25F;
        // Added before the toggle wakes and starts, so a change told during start is counted too.
        // Tests therefore compare with a count taken after MakeToggle, or empty the log first.
        toggle->AddChangeDelegate(log.ChangeEntry());
        // Waking comes after the layers, states and handlers are in place, so the toggle never
        // wakes half configured.
        Wake(*toggle);
        if (start)
            toggle->Start();
        return *toggle;
    }
    // The index of the running animation in the sprite's own list, found by address, or -1 when it
    // is none of them. For the toggle this equals the state's index; for a layer it counts the
    // layer's own looks, so a layer that knows only State 1 shows 0 in that state.
    static int Shown(SpriteBase& sprite)
    {
        for (size_t i = 0; i < sprite.animations.size(); ++i)
            if (sprite.animations[i].get() == sprite.get_CurrentAnimation())
                return static_cast<int>(i);
        return -1;
    }
    // Sends the tap alone, with no press before it. By default it is a touch over no collider,
    // which still steps the toggle.
    static void Tap(ToggleButton& toggle, int32_t type = kPointerTouch, OrvelEngine::Collider* over = nullptr)
    {
        toggle.OnInput(Pointer(E::Tap, type, over));
    }
};

TEST_F(ToggleButtonTest, ANewToggleHasOneStatePlusTheDisabledLookAndTwoTransitions)
{
    ToggleButton& toggle = Make<ToggleButton>("Toggle");
    ASSERT_EQ(toggle.states.size(), 2U);
    EXPECT_EQ(toggle.states[0]->name, KitLiterals::kToggleFirstStateName);
    EXPECT_EQ(toggle.states[1]->name, KitLiterals::kButtonStateNames[3]);
    EXPECT_FLOAT_EQ(toggle.states[0]->framesPerSecond, 15.0F);
    ASSERT_EQ(toggle.transitions.size(), 2U);
    EXPECT_EQ(toggle.GetTransitions(1)->GetNames(), std::vector<std::string>({KitLiterals::kToggleTransitionName}));
    EXPECT_EQ(toggle.GetTransitions(2), nullptr);
    // Two labels more than there are states: the over and active looks have one each as well.
    EXPECT_EQ(toggle.stateLabels.size(), 4U);
    EXPECT_EQ(toggle.GetStateLabel(3), KitLiterals::kKeepTextMarker);
    EXPECT_EQ(toggle.invokeOnEvent, static_cast<int32_t>(E::Tap));
    ASSERT_NE(toggle.collider, nullptr) << "start adds the trigger box";
    // The over and active looks come after the states in the layer table, with one column between:
    // two states give columns 3 and 4, three states give 4 and 5.
    EXPECT_EQ(toggle.overColumn, 3);
    EXPECT_EQ(toggle.activeColumn, 4);
}

// The disabled look is not part of the ring, so two states leave a ring of one and the next state
// is (0 + 1) modulo 1, which is 0 again. Entering the same state still counts as a change.
TEST_F(ToggleButtonTest, WithTheDefaultTwoStatesEveryTapReentersStateZeroAndTells)
{
    ToggleButton& toggle = MakeToggle();
    StartCounter counter;
    toggle.transitions[0]->list[0]->AddTransitionStartDelegate(counter.Entry());
    EXPECT_EQ(counter.starts, 0) << "the start state shows without its transition";
    const int atStart = log.changes;
    for (int tap = 1; tap <= 3; ++tap)
    {
        Tap(toggle);
        EXPECT_EQ(toggle.get_CurrentState(), 0);
        EXPECT_EQ(log.changes, atStart + tap);
        EXPECT_EQ(counter.starts, tap) << "the transition of state 0 restarts";
    }
    // These are totals, not differences from the start, so showing the start state must neither
    // ask for the delayed call nor play the sound.
    ASSERT_EQ(Invokes().size(), 3U);
    EXPECT_EQ(Invokes()[0].method, "OnToggle");
    EXPECT_FLOAT_EQ(Invokes()[0].delay, 0.25F);
    EXPECT_EQ(Plays(sound), 3);
    EXPECT_EQ(kit_player::OneShotPlays::sources.size(), 3U);
    EXPECT_EQ(toggle.lastTransition, toggle.transitions[0]->list[0].get());
}

TEST_F(ToggleButtonTest, WithFourStatesTapsGoRoundThreeAndTheLastShowsOnlyWhenDisabled)
{
    ToggleButton& toggle = MakeToggle(3);
    std::vector<int> seen;
    for (int tap = 0; tap < 4; ++tap)
    {
        Tap(toggle);
        seen.push_back(toggle.get_CurrentState());
        EXPECT_EQ(Shown(toggle), toggle.get_CurrentState());
    }
    // Four states make a ring of three: 0 steps to 1, then 2, then (2 + 1) modulo 3 is 0, then 1.
    // Index 3 is never reached by tapping.
    EXPECT_EQ(seen, std::vector<int>({1, 2, 0, 1}));
    EXPECT_EQ(toggle.get_CurrentStateName(), "State 1");
    const int told = log.changes;
    toggle.set_isUsable(false);
    EXPECT_EQ(Shown(toggle), 3) << "the disabled look";
    EXPECT_EQ(toggle.get_CurrentState(), 1) << "the state itself stays";
    EXPECT_EQ(log.changes, told) << "disabling tells nobody";
    EXPECT_EQ(toggle.lastTransition, toggle.transitions[3]->list[0].get());
    Tap(toggle);
    EXPECT_EQ(toggle.get_CurrentState(), 1) << "a disabled toggle does not step";
    toggle.set_isUsable(true);
    EXPECT_EQ(Shown(toggle), 1);
    // Stepping from code needs no input event and returns the new state.
    EXPECT_EQ(toggle.AdvanceState(), 2);
    toggle.SelectToggleState(std::string("State 1"));
    EXPECT_EQ(toggle.get_CurrentState(), 1);
    // An unknown name leaves the current state as it is.
    toggle.SelectToggleState(std::string("No such state"));
    EXPECT_EQ(toggle.get_CurrentState(), 1);
}

TEST_F(ToggleButtonTest, AChangeWhileInactiveIsToldAtOnceAndShownOnEnableWithoutTellingAgain)
{
    ToggleButton& toggle = MakeToggle(3);
    // Drops what was told during start, so the counts below are absolute. The log is overwritten
    // in place, and the toggle's delegate goes on writing to it.
    log = CallbackLog{};
    toggle.get_ownerGameObject()->SetActive(false);
    toggle.AdvanceState();
    EXPECT_EQ(toggle.get_CurrentState(), 1);
    EXPECT_EQ(log.changes, 1) << "told at once";
    EXPECT_EQ(Shown(toggle), 0) << "not shown while inactive";
    EXPECT_TRUE(toggle.stateChangedWhileInactive);

    toggle.get_ownerGameObject()->SetActive(true);
    EXPECT_EQ(Shown(toggle), 1);
    EXPECT_EQ(log.changes, 1) << "not told again";
    EXPECT_FALSE(toggle.stateChangedWhileInactive);
    Tap(toggle);
    EXPECT_EQ(log.changes, 2);
}

TEST_F(ToggleButtonTest, LayersShowTheOverLookAfterAMouseReleaseAndTheStatesLookAfterATouch)
{
    StateSprite& layer = Layer("Glow", {KitLiterals::kToggleFirstStateName, "State 1", KitLiterals::kButtonStateNames[1],
                                        KitLiterals::kButtonStateNames[2]});
    ToggleButton& toggle = MakeToggle(2, {&layer});
    // One column per toggle look, holding the layer's animation index or -1 where the layer has
    // none. Columns 0 and 1 are the ring states, 2 is the disabled look this layer lacks, 4 is
    // over and 5 is active, which give the layer's looks 2 and 3.
    EXPECT_EQ(toggle.layerStateTable[0], std::vector<int32_t>({0, 1, -1, -1, 2, 3}));
    OrvelEngine::Collider* over = toggle.collider;

    toggle.OnInput(Pointer(E::Move, kPointerMouse, over));
    EXPECT_EQ(Shown(layer), 2) << "hover";
    toggle.OnInput(Pointer(E::Press, kPointerMouse, over));
    EXPECT_EQ(Shown(layer), 3) << "pressed";
    Tap(toggle, kPointerMouse, over);
    EXPECT_EQ(toggle.get_CurrentState(), 1);
    EXPECT_EQ(Shown(layer), 2) << "a mouse still over it: the over look";
    // Once the mouse has left, the layer falls back from the over look to that of state 1, which
    // the tap had already selected.
    toggle.OnInput(Pointer(E::LeftTarget, kPointerMouse));
    EXPECT_EQ(Shown(layer), 1);

    toggle.OnInput(Pointer(E::Press, kPointerTouch, over));
    EXPECT_EQ(Shown(layer), 3);
    Tap(toggle, kPointerTouch, over);
    EXPECT_EQ(toggle.get_CurrentState(), 0);
    EXPECT_EQ(Shown(layer), 0) << "a touch released: the state's look";
    EXPECT_FALSE(layer.IsHidden());
}

TEST_F(ToggleButtonTest, SuppressedHighlightsLeaveHoverAndPressAlone)
{
    StateSprite& layer = Layer("Glow", {KitLiterals::kToggleFirstStateName, "State 1", KitLiterals::kButtonStateNames[1],
                                        KitLiterals::kButtonStateNames[2]});
    ToggleButton& toggle = MakeToggle(2, {&layer});
    // Set after the toggle has started, so the flag has to be read when an event arrives and not
    // only at start.
    toggle.suppressHighlightStates = true;
    OrvelEngine::Collider* over = toggle.collider;
    toggle.OnInput(Pointer(E::Move, kPointerMouse, over));
    toggle.OnInput(Pointer(E::Press, kPointerMouse, over));
    EXPECT_EQ(Shown(layer), 0);
    Tap(toggle, kPointerMouse, over);
    // The same mouse tap without the flag would leave the over look, as in the test before.
    EXPECT_EQ(Shown(layer), 1) << "release shows the current state's look";
}

TEST_F(ToggleButtonTest, ALayerWithoutTheStatesLookIsHidden)
{
    StateSprite& layer = Layer("Badge", {"State 1"});
    ToggleButton& toggle = MakeToggle(2, {&layer});
    EXPECT_TRUE(layer.IsHidden()) << "no look for state 0";
    Tap(toggle);
    EXPECT_FALSE(layer.IsHidden());
    EXPECT_EQ(Shown(layer), 0);
}

// The ring of a list with fewer than two states would be empty: such a
// toggle stays in state 0 instead of dividing by zero.
TEST_F(ToggleButtonTest, AListTooShortForARingStaysInStateZero)
{
    for (size_t count : {1U, 0U})
    {
        ToggleButton& toggle = MakeToggle();
        StateAnimationList shorter;
        for (size_t i = 0; i < count; ++i)
            shorter.push_back(std::make_unique<StateAnimation>("Only"));
        toggle.set_StateTable(std::move(shorter));
        Tap(toggle);
        Tap(toggle);
        EXPECT_EQ(toggle.get_CurrentState(), 0) << count << " states";
        // An index beyond the list is ignored like a tap.
        toggle.SelectToggleState(5);
        EXPECT_EQ(toggle.get_CurrentState(), 0);
        // Nothing is expected afterwards: the test only requires that both switches run through
        // when the list may have no look at all to show.
        toggle.set_isUsable(false);
        toggle.set_isUsable(true);
    }
}

TEST_F(ToggleButtonTest, ANullLayerIsReportedOnceAndSkipped)
{
    ToggleButton& toggle = MakeToggle(2, {nullptr});
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("Sound Toggle"), std::string::npos);
    Tap(toggle);
    EXPECT_EQ(toggle.get_CurrentState(), 1);
}

TEST_F(ToggleButtonTest, ALabelForTheCurrentStateShowsAtOnceAndCopyTakesTheToggleParts)
{
    ToggleButton& toggle = MakeToggle(2);
    toggle.SetStateLabel(0, "Off");
    // Setting the label of the current state creates the text object; the label of another state
    // waits until that state is entered.
    ASSERT_NE(toggle.textObject, nullptr);
    EXPECT_EQ(toggle.get_Text(), "Off");
    toggle.SetStateLabel(1, "On");
    EXPECT_EQ(toggle.get_Text(), "Off");
    Tap(toggle);
    EXPECT_EQ(toggle.get_Text(), "On");

    ToggleButton& copy = MakeToggle(2);
    copy.CopyWithFlags(&toggle, kCopyHandlers | kCopySounds | kCopyStatus);
    // The copy was started in state 0 and never tapped, so state 1 can only come from the copied
    // status.
    EXPECT_EQ(copy.get_CurrentState(), 1);
    EXPECT_EQ(copy.invokeMethod, "OnToggle");
    EXPECT_FLOAT_EQ(copy.delay, 0.25F);
    EXPECT_EQ(copy.stateChangeSound, toggle.stateChangeSound);
}

TEST_F(ToggleButtonTest, TheStateListRowAddsBeforeTheDisabledStateAndRemovesOnlyWhenAllowed)
{
    FakeEditorGui gui;
    ToggleButton& toggle = Make<ToggleButton>("Toggle", 2.0F, 1.0F, false);
    // The add button is the second entry drawn (after the row).
    gui.buttonsToPress = {1};
    EXPECT_FLOAT_EQ(toggle.DrawStateListRow(0, false), 14.0F);
    ASSERT_EQ(toggle.states.size(), 3U);
    EXPECT_EQ(toggle.states[1]->name, std::string(KitLiterals::kToggleAddedStatePrefix) + "1");
    EXPECT_EQ(toggle.states[2]->name, KitLiterals::kButtonStateNames[3]) << "the disabled state stays last";
    EXPECT_EQ(toggle.transitions.size(), 3U);
    EXPECT_EQ(toggle.stateLabels.size(), 5U);
    EXPECT_TRUE(gui.Has("begin row at most 50"));
    EXPECT_FALSE(gui.Has("flexible space"));

    // Three states: the remove button shows for state 1 but not for the
    // disabled state.
    gui.log.clear();
    gui.buttonsToPress = {};
    // Points at the last state on purpose, so that the removal below leaves it out of range.
    toggle.startToggleState = 2;
    toggle.DrawStateListRow(2, true);
    EXPECT_FALSE(gui.Has(std::string("button ") + KitLiterals::kToggleRemoveStateAltCaption + " (" +
                         KitLiterals::kToggleRemoveStateAltStyle + ")"));
    EXPECT_TRUE(gui.Has("flexible space"));
    gui.log.clear();
    gui.buttonsToPress = {2};
    toggle.DrawStateListRow(1, false);
    ASSERT_EQ(toggle.states.size(), 2U);
    EXPECT_EQ(toggle.states[0]->name, KitLiterals::kToggleFirstStateName);
    EXPECT_EQ(toggle.transitions.size(), 2U);
    EXPECT_EQ(toggle.startToggleState, 0) << "2 modulo the two states left";
    // Two states: no remove button at all.
    gui.log.clear();
    toggle.DrawStateListRow(0, false);
    EXPECT_EQ(gui.log.size(), 3U) << "row, add button, end of row";
}

// The answer stays set for both rows, so the second text field returns the new name too, and the
// unchanged disabled name shows that the edit was dropped.
TEST_F(ToggleButtonTest, TheStateNameRowRenamesRingStatesButNotTheDisabledOne)
{
    FakeEditorGui gui;
    ToggleButton& toggle = Make<ToggleButton>("Toggle", 2.0F, 1.0F, false);
    gui.textFieldAnswer = "Muted";
    EXPECT_FLOAT_EQ(toggle.DrawStateNameRow(0), 28.0F);
    EXPECT_EQ(toggle.states[0]->name, "Muted");
    EXPECT_TRUE(gui.Has("space 20"));
    EXPECT_TRUE(gui.Has(std::string("label ") + KitLiterals::kToggleStateNameCaption));
    toggle.DrawStateNameRow(1);
    EXPECT_EQ(toggle.states[1]->name, KitLiterals::kButtonStateNames[3]);
    EXPECT_TRUE(gui.Has(std::string("text field ") + KitLiterals::kButtonStateNames[3])) << "shown, edits dropped";
}
} // namespace
} // namespace kit_test
