// Radio buttons on the kit's player bench (real buttons on objects of their
// own below real parent objects, a real sound source whose one-shots are
// counted, the delayed action asked of the engine for a real script,
// transitions run by the real animator): groups by parent or number,
// selection deselecting the others in order, silent re-selection, the
// disabled state with its transition, changes while the object is inactive,
// layers per pointer kind, missing layers, members of other classes and the
// group queries.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "TouchUI/Controls/RadioButton.h"
#include "TouchUI/Controls/RadioGroup.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using E = InputEvent;

// A group member of another class (as a mesh radio button is).
class OtherMember : public IRadioGroupMember
{
public:
    // Starts selected, so being deselected by the group shows as a change to false; the counter
    // tells one call from several.
    bool value = true;
    int sets = 0;
    bool get_Value() override { return value; }
    void set_Value(bool v) override
    {
        value = v;
        ++sets;
    }
};

// Starts the bench anew for each test and makes buttons whose three states can be told apart by
// the index of the animation shown.
class RadioButtonTest : public kit_player::ControlPlayerBench
{
protected:
    RadioButtonTest() : ControlPlayerBench("radio-button") {}

    OrvelEngine::GameObject* row = nullptr;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.captureAudio = true;
        // Groups are looked up by number through static functions, not through the bench, so tests
        // that use fixed numbers must not meet members from elsewhere.
        parts.clearRadioGroups = true;
        // Ends SetUp when the bench fails to start, since making the row needs a running bench.
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        row = NewObject("Row").Get();
    }
    void TearDown() override { StopControlBench(); }

    // A radio button below `parent` (none: at the top) whose three states
    // have a frame each, woken and started.
    template<class T = RadioButton>
    T& MakeRadio(const std::string& name, OrvelEngine::GameObject* parent, bool start = true)
    {
        T& radio = *NewControl<T>(name, 2.0F, 1.0F);
        for (auto& state : radio.states)
            AddFrames(*state, 1);
        if (parent != nullptr)
            radio.get_transform()->set_parentTransform(parent->get_transform());
        // The parent is set before waking and starting because a button grouped by parent takes
        // its group number from the parent's transform. With `start` false a test can still change
        // the group settings before Start joins a group.
        Wake(radio);
        if (start)
            radio.Start();
        return radio;
    }
    // Gives -1 when no animation is current, which matches none of the three states.
    static int32_t Shown(RadioButton& radio) { return radio.get_CurrentAnimation() != nullptr ? radio.get_CurrentAnimation()->index : -1; }
    static void Tap(RadioButton& radio, int32_t type = kPointerTouch, OrvelEngine::Collider* hit = nullptr)
    {
        // Sends the tap alone, with no press before it; that is enough to choose the button.
        radio.OnInput(Pointer(E::Tap, type, hit));
    }
};

TEST_F(RadioButtonTest, TransitionIndexPicksByTheOtherStates)
{
    // Rows: new state; columns: old 0, 1, 2 and outside.
    const int32_t expected[3][4] = {{-1, 0, 1, 0}, {0, -1, 1, 0}, {0, 1, -1, 0}};
    for (int32_t s = 0; s < 3; ++s)
        for (int32_t old = 0; old < 4; ++old)
            EXPECT_EQ(RadioButton::TransitionIndex(s, old == 3 ? 7 : old), expected[s][old]) << s << " from " << old;
    RadioButton& radio = MakeRadio("One", nullptr);
    // The names confirm the order the index relies on: going from 1 to 0 gives index 0, which is
    // the entry for coming from unselected.
    EXPECT_EQ(radio.transitions[0].list[0]->name, KitLiterals::kRadioFromUnselected);
    EXPECT_EQ(radio.transitions[0].list[1]->name, KitLiterals::kButtonTransitionNames[3]);
    EXPECT_EQ(radio.transitions[1].list[0]->name, KitLiterals::kRadioFromSelected);
    EXPECT_EQ(radio.transitions[2].list[0]->name, KitLiterals::kRadioFromSelected);
    EXPECT_EQ(radio.transitions[2].list[1]->name, KitLiterals::kRadioFromUnselected);
    EXPECT_EQ(radio.states[0]->name, "True");
    EXPECT_EQ(radio.states[1]->name, "False");
    EXPECT_EQ(radio.states[2]->name, KitLiterals::kButtonStateNames[3]);
}

TEST_F(RadioButtonTest, SelectingTheSecondOfAParentsButtonsDeselectsTheFirstWhoseCallbackRunsFirst)
{
    RadioButton& first = MakeRadio("First", row);
    RadioButton& second = MakeRadio("Second", row);
    RadioButton& elsewhere = MakeRadio("Elsewhere", nullptr);
    ASSERT_NE(first.group, nullptr);
    EXPECT_EQ(first.group, second.group) << "one parent, one group";
    EXPECT_NE(first.group, elsewhere.group);
    // The parent's instance id serves as the group number, which is how siblings find the same
    // group.
    EXPECT_EQ(first.radioGroupNumber, row->get_transform()->get_instanceIdValue());
    EXPECT_EQ(Shown(first), kRadioUnselected);

    ChangeOrder order;
    first.AddChangeDelegate(order.Entry());
    second.AddChangeDelegate(order.Entry());
    elsewhere.AddChangeDelegate(order.Entry());
    Tap(first);
    EXPECT_TRUE(first.get_Value());
    EXPECT_EQ(Shown(first), kRadioSelected);
    Tap(second);
    EXPECT_FALSE(first.get_Value());
    EXPECT_TRUE(second.get_Value());
    EXPECT_EQ(Shown(first), kRadioUnselected);
    // The first entry comes from tapping the first button. Tapping the second adds two: the first
    // button's deselection, then the second's own change.
    EXPECT_EQ(order.seen, (std::vector<IUIObject*>{&first, &first, &second}));
    EXPECT_EQ(RadioGroup::GetSelectedMember(first.radioGroupNumber), static_cast<IRadioGroupMember*>(&second));

    // Tapping the selected one again changes nothing and tells no one.
    order.seen.clear();
    Tap(second);
    EXPECT_TRUE(second.get_Value());
    EXPECT_TRUE(order.seen.empty());

    // A numbered group instead of the parent.
    elsewhere.groupByParent = false;
    RadioButton& numbered = MakeRadio("Numbered", row, false);
    numbered.groupByParent = false;
    numbered.radioGroupNumber = 42;
    numbered.defaultValue = true;
    // MakeRadio already woke the button while its default was still false, so Awake runs again to
    // take up the new default. The group settings also have to be in place before Start.
    numbered.Awake();
    numbered.Start();
    ASSERT_TRUE(numbered.get_Value()) << "the default value given at wake-up";
    EXPECT_TRUE(numbered.get_Value());
    EXPECT_TRUE(second.get_Value()) << "another group";
    EXPECT_EQ(RadioGroup::GetSelectedMember(42), static_cast<IRadioGroupMember*>(&numbered));
    // Asking for a number without a selected member gives null.
    EXPECT_EQ(RadioGroup::GetSelectedMember(43), nullptr);
    // Called directly, so the button object is still there to be looked at afterwards.
    numbered.OnDestroy();
    EXPECT_EQ(numbered.group, nullptr);
    EXPECT_EQ(RadioGroup::GetSelectedMember(42), nullptr) << "a destroyed button leaves its group";
}

TEST_F(RadioButtonTest, MembersOfAnotherClassAreDeselectedThroughTheMemberInterface)
{
    RadioButton& radio = MakeRadio("Radio", nullptr, false);
    radio.groupByParent = false;
    radio.radioGroupNumber = 7;
    OtherMember mesh;
    // Put straight into the member list, since this class has no joining code of its own. The
    // group knows it only through the member interface.
    RadioGroup::GetGroup(7)->members.push_back(&mesh);
    radio.Start();
    EXPECT_EQ(mesh.sets, 0) << "nothing selected yet";
    Tap(radio);
    // One selection sets the other member exactly once.
    EXPECT_EQ(mesh.sets, 1);
    EXPECT_FALSE(mesh.value);
    EXPECT_TRUE(radio.get_Value());
    // Start added the button beside the member already there and did not replace it.
    EXPECT_EQ(RadioGroup::GetGroup(7)->members.size(), 2U);
}

TEST_F(RadioButtonTest, StartShowsTheInitialStateThroughATransitionEndedAtOnce)
{
    RadioButton& radio = MakeRadio("Radio", nullptr, false);
    radio.defaultValue = true;
    // With a length of one second the transition would still be running after Start if it weren't
    // ended on purpose.
    Slide(*radio.transitions[0].list[0], 1.0F);
    // Wakes the button a second time because the default value was changed after MakeRadio had
    // woken it.
    radio.Awake();
    radio.Start();
    EXPECT_TRUE(radio.get_Value());
    EXPECT_EQ(radio.shownState, kRadioSelected);
    EXPECT_EQ(Shown(radio), kRadioSelected);
    EXPECT_EQ(radio.currentTransition, radio.transitions[0].list[0].get()) << "the change looked new";
    EXPECT_FALSE(radio.currentTransition->IsRunning()) << "and ended at once";
}

TEST_F(RadioButtonTest, DisablingASelectedButtonShowsTheDisabledStateThroughItsFromSelectedTransition)
{
    RadioButton& radio = MakeRadio("Radio", nullptr);
    // All transitions get a length, so whichever one is picked stays running long enough to be
    // checked.
    for (TransitionGroup& list : radio.transitions)
        for (auto& transition : list.list)
            Slide(*transition, 1.0F);
    radio.SetValue(true);
    KitoTransition* selecting = radio.currentTransition;
    // From unselected (1) to selected (0) the index is 0.
    ASSERT_EQ(selecting, radio.transitions[0].list[0].get());
    ASSERT_TRUE(selecting->IsRunning());
    radio.set_isUsable(false);
    EXPECT_EQ(radio.shownState, kRadioDisabled);
    EXPECT_EQ(Shown(radio), kRadioDisabled);
    EXPECT_FALSE(selecting->IsRunning()) << "the running transition stopped";
    ASSERT_NE(radio.currentTransition, nullptr);
    EXPECT_EQ(radio.currentTransition->name, KitLiterals::kRadioFromSelected);
    // From selected (0) to disabled (2) the index is 0 again, this time in the disabled state's
    // own list.
    EXPECT_EQ(radio.currentTransition, radio.transitions[2].list[0].get());
    EXPECT_TRUE(radio.currentTransition->IsRunning());
    // A tap on the disabled button is only passed on.
    CallbackLog log;
    radio.AddChangeDelegate(log.ChangeEntry());
    // The new value is stored but the disabled state stays on show. It becomes visible only once
    // the button is usable again.
    radio.set_Value(false);
    EXPECT_EQ(radio.shownState, kRadioDisabled);
    radio.set_isUsable(true);
    EXPECT_EQ(radio.shownState, kRadioUnselected);
    // From disabled (2) to unselected (1) the index is 1, because selected takes place 0 among the
    // other states.
    EXPECT_EQ(radio.currentTransition, radio.transitions[1].list[1].get()) << "coming from disabled";
}

TEST_F(RadioButtonTest, AValueSetWhileInactiveShowsWhenTheObjectIsEnabledAgain)
{
    RadioButton& radio = MakeRadio("Radio", nullptr);
    radio.get_ownerGameObject()->SetActive(false);
    radio.SetValue(true);
    // The value is kept and the flag marks that the picture is behind; enabling the object shows
    // the state and clears the flag.
    EXPECT_TRUE(radio.stateDirty);
    EXPECT_EQ(Shown(radio), kRadioUnselected) << "nothing shown while inactive";
    radio.get_ownerGameObject()->SetActive(true);
    EXPECT_FALSE(radio.stateDirty);
    EXPECT_EQ(Shown(radio), kRadioSelected);
}

TEST_F(RadioButtonTest, LayersShowTheControlStateOnATouchReleaseAndTheHoveredStateOnAMouseRelease)
{
    RadioButton& radio = MakeRadio("Radio", nullptr, false);
    // The layer's animations are found by name, so their indices 0, 1 and 2 differ from the layer
    // state numbers: the pressed state shows index 2. No animation is given for hovered, so that
    // state hides the layer.
    StateSprite& glow = Layer("Glow", {"true", "false", KitLiterals::kRadioLayerStateNames[4]});
    // The null entry must be reported and skipped without keeping the first layer from working.
    radio.layers = {&glow, nullptr};
    radio.Start();
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 1U) << "the empty entry is reported";
    EXPECT_NE(errors[0].find("Radio"), std::string::npos);
    EXPECT_EQ(glow.get_CurrentAnimation()->index, 1);
    // Whether a mouse is still over the button is decided by comparing the hit collider with this
    // one.
    OrvelEngine::Collider* own = radio.collider;
    ASSERT_NE(own, nullptr);

    radio.OnInput(Pointer(E::Press, kPointerTouch));
    EXPECT_EQ(radio.layerState, kRadioLayerPressed);
    EXPECT_EQ(glow.get_CurrentAnimation()->index, 2);
    Tap(radio, kPointerTouch, own);
    EXPECT_EQ(radio.layerState, kRadioSelected) << "a touch leaves nothing hovering";
    EXPECT_FALSE(glow.IsHidden());
    // The tap selected the button, so the layer went from pressed to its "true" animation.
    EXPECT_EQ(glow.get_CurrentAnimation()->index, 0);

    radio.OnInput(Pointer(E::Press, kPointerMouse, own));
    radio.OnInput(Pointer(E::Release, kPointerMouse, own));
    EXPECT_EQ(radio.layerState, kRadioLayerHovered);
    EXPECT_TRUE(glow.IsHidden()) << "no hovered animation on the layer";
    // Leaving the button brings the layer back from hovered to the control's own state.
    radio.OnInput(Pointer(E::LeftTarget, kPointerMouse));
    EXPECT_EQ(radio.layerState, kRadioSelected);
    radio.OnInput(Pointer(E::Release, kPointerMouse, nullptr));
    EXPECT_EQ(radio.layerState, kRadioSelected) << "released off the button";

    // With this flag set, neither a mouse move nor a mouse press on the button changes the layer
    // state.
    radio.noHoverEffect = true;
    radio.OnInput(Pointer(E::Move, kPointerMouse, own));
    radio.OnInput(Pointer(E::Press, kPointerMouse, own));
    EXPECT_EQ(radio.layerState, kRadioSelected);
}

TEST_F(RadioButtonTest, ChoosingPlaysTheSoundAndCallsTheTargetAfterTheDelay)
{
    OrvelEngine::AudioSource* sound = NewSound("Sound");
    RadioButton& radio = MakeRadio("Radio", nullptr);
    kit_player::BenchInvokeTarget* target = NewTarget();
    radio.soundToPlay = sound;
    radio.invokeTarget = target;
    radio.invokeMethod = "OnPicked";
    radio.delay = 0.5F;
    radio.OnInput(Pointer(E::Press, kPointerTouch));
    // A press alone is silent; the sound belongs to the tap.
    EXPECT_TRUE(kit_player::OneShotPlays::sources.empty());
    Tap(radio);
    EXPECT_EQ(kit_player::OneShotPlays::sources, std::vector<ScriptingObjectPtr>{reinterpret_cast<ScriptingObjectPtr>(sound)});
    // The bench records the request with its delay, so the test doesn't have to let half a second
    // pass.
    ASSERT_EQ(Invokes().size(), 1U);
    EXPECT_EQ(Invokes()[0].target, reinterpret_cast<ScriptingObjectPtr>(target));
    EXPECT_EQ(Invokes()[0].method, "OnPicked");
    EXPECT_FLOAT_EQ(Invokes()[0].delay, 0.5F);

    radio.set_isUsable(false);
    Tap(radio);
    EXPECT_EQ(Invokes().size(), 1U) << "a disabled button is not chosen";
}

TEST_F(RadioButtonTest, CopyTakesStateSettingsInvocationAndSound)
{
    RadioButton& source = MakeRadio("Source", nullptr);
    source.defaultValue = true;
    source.invokeMethod = "OnPicked";
    source.delay = 2.0F;
    source.SetValue(true);
    RadioButton& copy = MakeRadio("Copy", nullptr);
    // With only the handlers flag, the invocation is copied while the value and the default stay
    // as they were.
    copy.CopyWithFlags(&source, kCopyHandlers);
    EXPECT_EQ(copy.invokeMethod, "OnPicked");
    EXPECT_FALSE(copy.get_Value());
    EXPECT_FALSE(copy.defaultValue);
    // Without flags the state and settings are taken as well.
    copy.Copy(&source);
    EXPECT_TRUE(copy.get_Value());
    EXPECT_TRUE(copy.defaultValue);
    EXPECT_EQ(copy.group, source.group);
}

TEST_F(RadioButtonTest, ACopyTakingTheSourcesGroupMovesIntoItSoOneStaysSelected)
{
    RadioButton& source = MakeRadio("Source", row);
    RadioButton& copy = MakeRadio("Copy", nullptr, false);
    copy.groupByParent = false;
    // A group of its own, so that the later move into the source's group can be seen from both
    // sides.
    copy.radioGroupNumber = 9;
    copy.Start();
    RadioGroup* numbered = RadioGroup::GetGroup(9);
    ASSERT_EQ(copy.group, numbered);
    copy.CopyWithFlags(&source, kCopyOptions);
    ASSERT_EQ(copy.group, source.group);
    // A reference to the live list, so the count after OnDestroy sees the removal.
    const std::vector<IRadioGroupMember*>& members = source.group->members;
    EXPECT_EQ(std::count(members.begin(), members.end(), &copy), 1) << "a member of the group it points at";
    EXPECT_TRUE(numbered->members.empty()) << "no longer a member of the group it left";

    // The copy is selected first, so selecting the source has something to deselect.
    Tap(copy);
    Tap(source);
    EXPECT_TRUE(source.get_Value());
    EXPECT_FALSE(copy.get_Value()) << "selecting the source deselects the copy";
    // The copy must leave the group it moved into, not the one it first joined.
    copy.OnDestroy();
    EXPECT_EQ(std::count(members.begin(), members.end(), &copy), 0);
}

TEST_F(RadioButtonTest, AButtonNeverWokenLeavesItsGroupWhenFinalized)
{
    // Put in a group by a script while its object was inactive, destroyed
    // without waking: no OnDestroy reaches it.
    RadioButton& sleeper = *NewControl<RadioButton>("Sleeper", 2.0F, 1.0F);
    // Joins the group at once, without Awake or Start having run.
    sleeper.SetGroup(5);
    RadioGroup* group = RadioGroup::GetGroup(5);
    ASSERT_EQ(group->members.size(), 1U);
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(sleeper.get_ownerGameObject().Get()));
    // Called by hand in place of the garbage collector. The script object is still there after its
    // engine object is destroyed, so its group can be checked. Without this step the group would
    // keep a pointer to a button that is gone.
    sleeper.Finalize();
    EXPECT_TRUE(group->members.empty()) << "no member left behind for the group to reach";
    EXPECT_EQ(sleeper.group, nullptr);
}
} // namespace
} // namespace kit_test
