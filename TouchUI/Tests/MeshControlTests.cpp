// The controls without sprites on the kit's player bench (real controls on
// objects of their own below real parent objects, real colliders, the texts
// they make real objects, real sound sources whose one-shots are counted,
// the delayed calls asked of the engine, transitions run by the real
// animator): the mesh control base (its collider rules, copying,
// destruction), the 3D button's states by touch and mouse with its sounds,
// action, repeat and deferred changes, the 3D radio button's groups (also
// mixed with sprite radio buttons), and the 3D toggle's ring of states.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "TouchUI/Controls/Button3D.h"
#include "TouchUI/Controls/RadioButton.h"
#include "TouchUI/Controls/RadioButton3D.h"
#include "TouchUI/Controls/ToggleButton3D.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Lists/UIListItemContainer.h"
#include "TouchUI/TestSupport/RecordingEditorFields.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using E = InputEvent;

// Counts the starts of one transition.
struct StartCount
{
    int starts = 0;
    static void Started(void* self, KitoTransition*) { ++static_cast<StartCount*>(self)->starts; }
    // The delegate keeps a bare pointer to this counter, so the counter must stay at its address
    // for as long as a watched transition may still start.
    void Watch(KitoTransition& t) { t.AddTransitionStartDelegate({this, &StartCount::Started}); }
};

class MeshControlTest : public kit_player::ControlPlayerBench
{
protected:
    MeshControlTest() : ControlPlayerBench("mesh-controls") {}

    // Created in SetUp. A test gives these to a control and then asks Plays() how many one-shots
    // each source has been sent, so hover and click sounds can be told apart.
    OrvelEngine::AudioSource* hover = nullptr;
    OrvelEngine::AudioSource* click = nullptr;
    // The common parent for tests that need one, such as radio buttons that must land in the same
    // group. Controls made without a parent stand at the root of the scene.
    OrvelEngine::GameObject* row = nullptr;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.captureAudio = true;
        // A radio group is found by its parent's instance id, and the group tests compare group
        // pointers and member lists, so they have to start without groups from elsewhere.
        parts.clearRadioGroups = true;
        // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp
        // return as well, so no sounds or objects are created on a bench that failed to start.
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        hover = NewSound("Hover sound");
        click = NewSound("Click sound");
        row = NewObject("Row").Get();
    }
    void TearDown() override { StopControlBench(); }

    // A mesh control on an object of its own below `parent`, woken by its
    // object's activation and (unless asked not to) started.
    template<class T>
    T& MakeMesh(const std::string& name, OrvelEngine::GameObject* parent = nullptr, bool start = true)
    {
        // The object is inactive until the control is added and the parent is set, so the control
        // already sees its final place in the hierarchy when activation wakes it. Radio buttons
        // depend on this because their group comes from the parent.
        Durnex::Ref<OrvelEngine::GameObject> object = kit_player::NewInactiveObject(name.c_str());
        if (parent != nullptr)
            object->get_transform()->set_parentTransform(parent->get_transform());
        T& control = *object->AddComponent<T>().Get();
        object->SetActive(true);
        // Passing false lets a test fill in state names, transitions or sounds first and call
        // Start itself, so that Start works on the finished setup.
        if (start)
            control.Start();
        return control;
    }
    Button3D& MakeButton()
    {
        Button3D& button = MakeMesh<Button3D>("Button3D");
        button.hoverSound = hover;
        button.clickSound = click;
        // Any behaviour will do as the target. The tests read the requests recorded by Invokes()
        // and do not expect a method called OnPlay to run on it.
        button.invokeTarget = &MakeMesh<Button3D>("Target");
        button.invokeMethod = "OnPlay";
        return button;
    }
    // `hit` is the collider the pointer is over. The mouse tests pass the button's own collider
    // while the pointer is on it and leave it null for the event that reports the pointer gone.
    static void Send(ControlBase& control, E kind, int32_t type, OrvelEngine::Collider* hit = nullptr)
    {
        control.OnInput(Pointer(kind, type, hit));
    }
    // Gives every transition in the lists a timed element, so that it is still running after the
    // event that started it. Tests about waiting for or skipping a transition need this before
    // they send input.
    static void SlideEverywhere(std::vector<TransitionGroup*> lists, float duration)
    {
        for (TransitionGroup* list : lists)
            for (auto& transition : list->list)
                Slide(*transition, duration);
    }
    void RunOut(KitoTransition& transition)
    {
        // The frame limit keeps a transition that never ends from hanging the test: 200 frames of
        // 1/60 second are about 3.3 seconds, well beyond the 1 second slides used here. The caller
        // still has to check the state it expects afterwards.
        for (int i = 0; i < 200 && transition.IsRunning(); ++i)
            FrameAfter(1.0F / 60.0F);
    }
    // The colliders on the component's own object.
    static int CollidersOn(OrvelEngine::Component& component)
    {
        // The search also returns colliders of child objects, so only those whose owner is this
        // very object are counted. A collider on a child would otherwise look like a second one on
        // the control. A null result counts as zero.
        OrvelEngine::GameObject* owner = component.get_ownerGameObject().Get();
        Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Component>>> found =
            owner->GetComponentsInSelfAndChildren(Durnex::TypeOf<OrvelEngine::Collider>(), true);
        int n = 0;
        for (int32_t i = 0; found.Get() != nullptr && i < found->get_Length(); ++i)
            n += (*found)[i]->get_ownerGameObject().Get() == owner ? 1 : 0;
        return n;
    }
    // The texts of the scene: what the controls made or cloned.
    static int TextsMade() { return static_cast<int>(SceneLoadSupport::AllLoaded<BitmapText>("BitmapText").size()); }
    static float LocalY(ControlBase& control) { return control.get_transform()->get_localPosition().y; }
};

// --- The control base -------------------------------------------------------------

TEST_F(MeshControlTest, TheBaseAddsATriggerBoxThatLeavesTheTextOutByDefault)
{
    Button3D& button = MakeMesh<Button3D>("Plain");
    EXPECT_FALSE(button.colliderCoversText);
    ASSERT_NE(button.collider, nullptr) << "a box is added at start";
    EXPECT_EQ(CollidersOn(button), 1);
    ::BoxCollider& box = kit_player::EngineBox(button.collider);
    EXPECT_TRUE(box.GetIsTrigger());
    // A known size makes the later checks meaningful: the width must still be exactly 1 after the
    // text is set, and larger than 1 once covering is switched on.
    box.SetSize(Vector3f(1.0F, 1.0F, 1.0F));

    // A wide text changes nothing until the box is asked to cover it.
    button.set_Text("A wide label");
    ASSERT_NE(button.textObject, nullptr);
    EXPECT_FLOAT_EQ(box.GetSize().x, 1.0F);
    // The setter itself refits the box to the text already present. No further text change or
    // explicit update is needed.
    button.set_colliderCoversText(true);
    EXPECT_GT(box.GetSize().x, 1.0F) << "the box grew over the text";
}

TEST_F(MeshControlTest, AnObjectWithItsOwnSphereKeepsItUntouched)
{
    // The sphere goes on before the button, and both before activation and Start, so the button
    // finds an existing collider when it looks for one and does not add its own box.
    Durnex::Ref<OrvelEngine::GameObject> ball = kit_player::NewInactiveObject("Ball");
    OrvelEngine::SphereCollider* own = ball->AddComponent<OrvelEngine::SphereCollider>().Get();
    ASSERT_NE(own, nullptr);
    ::SphereCollider* sphere = ScriptObjectToNative<::SphereCollider>(reinterpret_cast<ScriptingObjectPtr>(own));
    ASSERT_NE(sphere, nullptr);
    // A deliberately chosen radius, read back at the end, shows whether any of the steps below
    // resized the sphere.
    sphere->SetRadius(3.0F);
    Button3D& button = *ball->AddComponent<Button3D>().Get();
    ball->SetActive(true);
    button.Start();
    // Writing the field skips the setter and its refit. The text change and the explicit
    // UpdateCollider call that follow are then the two occasions on which a control that covers
    // its text could alter the collider.
    button.colliderCoversText = true;
    button.set_Text("Label");
    button.UpdateCollider();
    EXPECT_TRUE(button.hasOwnCollider);
    EXPECT_EQ(button.collider, static_cast<OrvelEngine::Collider*>(own));
    EXPECT_EQ(CollidersOn(button), 1) << "no box beside the sphere";
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3.0F);
    EXPECT_FALSE(sphere->GetIsTrigger()) << "not even made a trigger";
}

TEST_F(MeshControlTest, CopyingFromAnythingButAMeshControlChangesNothing)
{
    Button3D& button = MakeMesh<Button3D>("Mesh");
    ChangeOrder heard;
    button.AddChangeDelegate(heard.Entry());
    button.invokeMethod = "Mine";
    // The sprite button differs from the mesh button in method name, text and usability, so a
    // partial copy would show up in at least one of the checks below.
    Button& sprite = Make<Button>("Sprite");
    sprite.invokeMethod = "Theirs";
    sprite.set_Text("Theirs");
    sprite.set_isUsable(false);
    button.Copy(&sprite);
    EXPECT_EQ(button.invokeMethod, "Mine");
    EXPECT_EQ(button.textObject, nullptr);
    EXPECT_TRUE(button.get_isUsable());
    EXPECT_EQ(button.shownState, 0);
    // The change delegate was added before the copy. Exactly one entry after one tap means that
    // the copy neither removed it nor registered it twice.
    button.OnInput(Pointer(E::Tap, kPointerTouch));
    EXPECT_EQ(heard.seen.size(), 1U) << "its own callbacks stayed";
}

TEST_F(MeshControlTest, DestroyedControlsIgnoreInput)
{
    Button3D& button = MakeButton();
    RadioButton3D& radio = MakeMesh<RadioButton3D>("Radio");
    ToggleButton3D& toggle = MakeMesh<ToggleButton3D>("Toggle");
    // Three names are needed for the check to prove anything. The last name is the disabled state,
    // so with only two a tap leaves toggleState at 0 even on a live toggle; with three a handled
    // tap would move it to 1.
    toggle.stateNames = {"A", "B", "Disabled"};
    ChangeOrder heard;
    for (ControlBase* c : std::initializer_list<ControlBase*>{&button, &radio, &toggle})
    {
        c->AddChangeDelegate(heard.Entry());
        // The callback is called directly and the object itself stays in the scene, so the fields
        // can still be read after the input has been sent.
        c->OnDestroy();
        Send(*c, E::Press, kPointerTouch);
        Send(*c, E::Tap, kPointerTouch);
    }
    EXPECT_EQ(button.shownState, 0);
    EXPECT_FALSE(radio.value);
    EXPECT_EQ(toggle.toggleState, 0);
    EXPECT_TRUE(heard.seen.empty());
    EXPECT_TRUE(kit_player::OneShotPlays::sources.empty());
    EXPECT_TRUE(Invokes().empty());
}

TEST_F(MeshControlTest, ACaptionCopyMakesTheClonedTextTheControlsOwn)
{
    Button3D& source = MakeMesh<Button3D>("Source");
    source.set_Text("Hello");
    Button3D& copy = MakeMesh<Button3D>("Copy");
    // Counted after the source has its text and the copy exists, so the difference is due to
    // CopyWithFlags alone.
    const int before = TextsMade();
    copy.CopyWithFlags(&source, kCopyCaption);
    ASSERT_EQ(TextsMade(), before + 1) << "one clone";
    ASSERT_NE(copy.textObject, nullptr);
    EXPECT_NE(copy.textObject, source.textObject);
    EXPECT_EQ(copy.textObject->get_transform()->get_parentTransform().Get(), copy.get_transform()) << "a child of the copy";
    EXPECT_EQ(copy.text, "Hello");
    const int made = TextsMade();
    copy.set_Text("Again");
    EXPECT_EQ(TextsMade(), made) << "no second text beside the clone";
    EXPECT_EQ(copy.textObject->get_Text(), u"Again");
}

TEST_F(MeshControlTest, TransitionsFromAToggleGoIntoAnotherKindEntryByEntry)
{
    ToggleButton3D& toggle = MakeMesh<ToggleButton3D>("Toggle");
    toggle.stateNames = {"A", "B", "C", "Disabled"};
    // The toggle gets four lists with a single transition each, lasting 0.25, 0.5, 0.75 and 1
    // second. The different durations show which list a copied transition came from.
    toggle.transitions.clear();
    for (int i = 0; i < 4; ++i)
    {
        toggle.transitions.push_back(std::make_unique<TransitionGroup>());
        toggle.transitions.back()->list.push_back(std::make_shared<KitoTransition>("Enter"));
        Slide(*toggle.transitions.back()->list[0], 0.25F * static_cast<float>(i + 1));
    }
    Button3D& button = MakeMesh<Button3D>("Button");
    const KitoTransition* ownFirst = button.transitions[0].list[0].get();
    // The button's first list has three entries and the toggle's has one, so only entry 0 receives
    // elements and entry 1 stays empty. The contents are copied into the button's existing
    // transition objects, so pointers to them remain valid.
    button.CopyWithFlags(&toggle, kCopyTransitionSet);
    ASSERT_EQ(button.get_Transitions().size(), 4U);
    EXPECT_EQ(button.transitions[0].list.size(), 3U) << "the button keeps its lists";
    EXPECT_EQ(button.transitions[0].list[0].get(), ownFirst) << "and its own transitions";
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(button.transitions[static_cast<size_t>(i)].list[0]->get_ElementCount(), 1) << i;
    EXPECT_FLOAT_EQ(button.transitions[3].list[0]->GetElementParams(0)->duration, 1.0F);
    EXPECT_EQ(button.transitions[0].list[1]->get_ElementCount(), 0) << "only entries both have";

    // Between two toggles the array is taken whole, with new transitions.
    ToggleButton3D& other = MakeMesh<ToggleButton3D>("Other");
    other.CopyWithFlags(&toggle, kCopyTransitionSet);
    ASSERT_EQ(other.transitions.size(), 4U);
    // The transitions must be separate objects, or changing or running one toggle's transition
    // would affect the other. List 2 carries 0.25 * 3 = 0.75 seconds, which shows the order was
    // kept.
    EXPECT_NE(other.transitions[2]->list[0].get(), toggle.transitions[2]->list[0].get());
    EXPECT_FLOAT_EQ(other.transitions[2]->list[0]->GetElementParams(0)->duration, 0.75F);
}

TEST_F(MeshControlTest, StateLabelsKeepClearOrReplaceTheText)
{
    Button3D& bare = MakeMesh<Button3D>("Bare");
    bare.SetStateLabel(0, "");
    EXPECT_EQ(bare.textObject, nullptr) << "an empty label makes no text object";
    Button3D& button = MakeMesh<Button3D>("Labelled");
    button.set_Text("Start");
    button.SetStateLabel(0, KitLiterals::kKeepTextMarker);
    EXPECT_EQ(button.textObject->get_Text(), u"Start");
    // State 0 is showing, so this label is only stored. It reaches the text object when the press
    // below switches the button to state 2.
    button.SetStateLabel(2, "Pressed");
    EXPECT_EQ(button.textObject->get_Text(), u"Start") << "not the state shown";
    button.OnInput(Pointer(E::Press, kPointerTouch));
    EXPECT_EQ(button.textObject->get_Text(), u"Pressed");
    // State 2 is still shown, so the change applies at once. An empty label differs from the keep
    // marker: the marker leaves the text alone, while this empties it.
    button.SetStateLabel(2, "");
    EXPECT_EQ(button.textObject->get_Text(), u"") << "an empty label clears a text that exists";
}

TEST_F(MeshControlTest, ANearerContainerKeepsTheControlFromAFartherOne)
{
    // The chain from the top is Far, Group with its own container, Row, Button. The button is
    // offered Far although the container on Group is closer to it.
    ListItemContainer& far = *NewObject("Far")->AddComponent<ListItemContainer>().Get();
    Durnex::Ref<OrvelEngine::GameObject> group = NewObject("Group", far.get_ownerGameObject().Get());
    kit_player::BenchContainer& between = AddContainer(*group);
    row->get_transform()->set_parentTransform(group->get_transform());
    Button3D& button = MakeMesh<Button3D>("Button", row);
    EXPECT_FALSE(button.AcceptContainer(&far));
    EXPECT_EQ(button.get_Container(), nullptr);
    // The immediate form removes the container before the next line. An ordinary Destroy takes
    // effect only later, and the nearer container would still be found by the next AcceptContainer
    // call.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(&between));
    EXPECT_TRUE(button.AcceptContainer(&far)) << "with nothing between, the candidate is taken";
    EXPECT_EQ(button.get_Container(), static_cast<IControlContainer*>(&far));
    Button3D& orphan = MakeMesh<Button3D>("Orphan");
    EXPECT_FALSE(orphan.AcceptContainer(&far)) << "no parent, no container";
}

// --- The 3D button -------------------------------------------------------------------

TEST_F(MeshControlTest, Button3DShowsNoStateAtStart)
{
    Button3D& button = MakeButton();
    EXPECT_EQ(button.shownState, 0);
    EXPECT_EQ(button.lastTransition, nullptr);
    EXPECT_EQ(button.transitions[2].list[0]->get_MainSubject(), button.get_gameObject()) << "transitions bound to it";
}

TEST_F(MeshControlTest, Button3DByTouchPressesAndActsOnTheTap)
{
    Button3D& button = MakeButton();
    ChangeOrder heard;
    button.AddChangeDelegate(heard.Entry());
    Send(button, E::Press, kPointerTouch, button.collider);
    EXPECT_EQ(button.shownState, 2);
    EXPECT_EQ(button.lastTransition, button.transitions[2].list[0].get()) << "the active list's from-normal transition";
    // The click sound goes with the event that triggers the action, which is the tap by default.
    // With invokeOnEvent set to Press, as in the repeat test, it plays on the press instead.
    EXPECT_EQ(Plays(click), 0);
    // A touch never leaves the button hovered, even on its collider.
    Send(button, E::Tap, kPointerTouch, button.collider);
    EXPECT_EQ(button.shownState, 0);
    EXPECT_EQ(button.lastTransition, button.transitions[0].list[1].get()) << "normal from active";
    EXPECT_EQ(Plays(click), 1);
    ASSERT_EQ(Invokes().size(), 1U);
    EXPECT_EQ(Invokes()[0].method, "OnPlay");
    EXPECT_EQ(heard.seen, std::vector<IUIObject*>{&button});
}

TEST_F(MeshControlTest, Button3DHandlesTheRecordItsInputCallbacksChanged)
{
    Button3D& button = MakeButton();
    struct PressToTap
    {
        static void Heard(void*, POINTER_INFO& ptr)
        {
            if (ptr.eventKind == E::Press)
                ptr.eventKind = E::Tap;
        }
    } rewrite;
    std::vector<InputEvent> later;
    // Order matters here: the rewriting delegate is added first, so the second one sees the
    // changed kind. Both receive the same record by reference, and the button then acts on that
    // record too.
    button.AddInputDelegate({&rewrite, &PressToTap::Heard});
    button.AddInputDelegate(
        {&later, [](void* kinds, POINTER_INFO& ptr) { static_cast<std::vector<InputEvent>*>(kinds)->push_back(ptr.eventKind); }});
    Send(button, E::Press, kPointerTouch, button.collider);
    EXPECT_EQ(later, std::vector<InputEvent>{E::Tap});
    EXPECT_EQ(button.shownState, 0) << "acted on as a tap";
    EXPECT_EQ(Plays(click), 1);
}

TEST_F(MeshControlTest, Button3DByMouseHoversWithOneSound)
{
    Button3D& button = MakeButton();
    Send(button, E::Move, kPointerMouse, button.collider);
    EXPECT_EQ(button.shownState, 1);
    // The button is already in the hover state, so this move must not play the sound again. The
    // count of one below covers both moves.
    Send(button, E::Move, kPointerMouse, button.collider);
    EXPECT_EQ(Plays(hover), 1);
    Send(button, E::Press, kPointerMouse, button.collider);
    Send(button, E::Tap, kPointerMouse, button.collider);
    EXPECT_EQ(button.shownState, 1) << "a mouse still on it leaves it hovered";
    Send(button, E::LeftTarget, kPointerMouse);
    EXPECT_EQ(button.shownState, 0);
}

TEST_F(MeshControlTest, Button3DRepeatActsSilentlyOnLaterEventsWhileHeld)
{
    Button3D& button = MakeButton();
    button.repeat = true;
    button.invokeOnEvent = static_cast<int32_t>(E::Press);
    Send(button, E::Press, kPointerTouch);
    EXPECT_EQ(Plays(click), 1);
    EXPECT_EQ(Invokes().size(), 1U);
    // With repeat on, each further event while held asks for the action again: one request from
    // the press plus two from the drags makes three. The tap ends the hold and adds none.
    Send(button, E::Drag, kPointerTouch);
    Send(button, E::Drag, kPointerTouch);
    EXPECT_EQ(Plays(click), 1) << "silent while held";
    EXPECT_EQ(Invokes().size(), 3U);
    Send(button, E::Tap, kPointerTouch);
    EXPECT_EQ(Invokes().size(), 3U) << "not once let go";
}

TEST_F(MeshControlTest, Button3DDefersChangesBehindThePressTransition)
{
    Button3D& button = MakeButton();
    button.finishPressTransition = true;
    // Without a duration the press transition could be over before the tap arrives, and there
    // would be nothing for the change to wait behind.
    SlideEverywhere(button.get_Transitions(), 1.0F);
    Send(button, E::Press, kPointerTouch);
    // Kept in a local variable because lastTransition moves on once the queued state is applied,
    // while RunOut has to follow the press transition itself.
    KitoTransition* press = button.lastTransition;
    ASSERT_TRUE(press->IsRunning());
    Send(button, E::Tap, kPointerTouch);
    EXPECT_EQ(button.shownState, 2) << "waits";
    // The tap's result, state 0, is held here while shownState remains 2. When the press
    // transition ends, its end delegate applies the queued state and is unregistered.
    EXPECT_EQ(button.queuedState, 0);
    RunOut(*press);
    EXPECT_EQ(button.shownState, 0) << "applied when the press transition ended";
    EXPECT_FALSE(button.endDelegateRegistered);

    // Disabled while a change waits: the change is dropped and the press
    // transition ended.
    Send(button, E::Press, kPointerTouch);
    press = button.lastTransition;
    Send(button, E::Tap, kPointerTouch);
    ASSERT_TRUE(button.endDelegateRegistered);
    button.OnDisable();
    EXPECT_FALSE(press->IsRunning());
    EXPECT_FALSE(button.endDelegateRegistered);
    // The queued state 0 was dropped and not applied early, so the button still reports the
    // pressed state. It returns to normal when it is enabled again.
    EXPECT_EQ(button.shownState, 2);
    EXPECT_EQ(button.lastTransition, nullptr);
}

TEST_F(MeshControlTest, ReenablingButton3DSnapsWithoutATransition)
{
    Button3D& button = MakeButton();
    SlideEverywhere(button.get_Transitions(), 1.0F);
    Send(button, E::Press, kPointerTouch);
    button.OnDisable();
    // The watchers are attached after the press, so its transition is not counted and any start
    // seen below comes from enabling the button.
    StartCount starts;
    for (TransitionGroup* list : button.get_Transitions())
        for (auto& t : list->list)
            starts.Watch(*t);
    const float before = LocalY(button);
    button.OnEnable();
    EXPECT_EQ(button.shownState, 0);
    EXPECT_EQ(starts.starts, 0);
    EXPECT_FLOAT_EQ(LocalY(button), before);
    // Being unusable has to survive a disable and enable cycle: the button comes back in state 3,
    // and not in the normal state a usable one returns to.
    button.set_isUsable(false);
    button.OnDisable();
    button.OnEnable();
    EXPECT_EQ(button.shownState, 3);
    EXPECT_FALSE(button.get_isUsable());
}

// --- The 3D radio button -------------------------------------------------------------

TEST_F(MeshControlTest, TwoRadioButton3DUnderOneParentFormAGroup)
{
    RadioButton3D& first = MakeMesh<RadioButton3D>("First", row);
    RadioButton3D& second = MakeMesh<RadioButton3D>("Second", row);
    ASSERT_NE(first.group, nullptr);
    EXPECT_EQ(first.group, second.group);
    ChangeOrder order;
    first.AddChangeDelegate(order.Entry());
    second.AddChangeDelegate(order.Entry());
    Send(first, E::Tap, kPointerTouch);
    EXPECT_TRUE(first.value);
    Send(second, E::Tap, kPointerTouch);
    EXPECT_TRUE(second.value);
    EXPECT_FALSE(first.value);
    // The first tap reports only the first button. The second tap turns the first button off,
    // which reports it again, and then reports the second button, giving three entries in all.
    EXPECT_EQ(order.seen, (std::vector<IUIObject*>{&first, &first, &second})) << "the deselected one is told first";
    EXPECT_EQ(second.shownState, 0);
    EXPECT_EQ(first.shownState, 1);
    order.seen.clear();
    Send(second, E::Tap, kPointerTouch);
    EXPECT_TRUE(order.seen.empty()) << "reselecting is silent";

    // A destroyed member leaves the group: selecting another never reaches it.
    RadioGroup* group = second.group;
    // The group pointer was saved above because OnDestroy sets the button's own pointer to null.
    // The group still exists here, since the first button remains a member.
    second.OnDestroy();
    EXPECT_EQ(std::count(group->members.begin(), group->members.end(), &second), 0);
    EXPECT_EQ(second.group, nullptr);
    Send(first, E::Tap, kPointerTouch);
    EXPECT_TRUE(second.value) << "the dead button was not touched";
}

TEST_F(MeshControlTest, MeshAndSpriteRadioButtonsUnderOneParentShareAGroup)
{
    RadioButton& sprite = *NewControl<RadioButton>("Sprite", 1.0F, 1.0F);
    for (auto& state : sprite.states)
        AddFrames(*state, 1);
    // The parent is set before the control is woken and started, so it joins the group of that
    // parent and not one for the scene root.
    sprite.get_transform()->set_parentTransform(row->get_transform());
    Wake(sprite);
    sprite.Start();
    RadioButton3D& mesh = MakeMesh<RadioButton3D>("Mesh", row);
    EXPECT_EQ(sprite.group, mesh.group) << "both numbered by the parent's instance id";
    sprite.OnInput(Pointer(E::Tap, kPointerTouch));
    ASSERT_TRUE(sprite.get_Value());
    Send(mesh, E::Tap, kPointerTouch);
    EXPECT_TRUE(mesh.value);
    EXPECT_FALSE(sprite.get_Value()) << "the sprite button was deselected through the member interface";
    sprite.OnInput(Pointer(E::Tap, kPointerTouch));
    EXPECT_FALSE(mesh.value);
    sprite.OnDestroy();
}

// --- The 3D toggle button ------------------------------------------------------------

TEST_F(MeshControlTest, ToggleButton3DWithTwoNamesStaysAndRestartsItsTransition)
{
    ToggleButton3D& toggle = MakeMesh<ToggleButton3D>("Toggle");
    StartCount starts;
    starts.Watch(*toggle.transitions[0]->list[0]);
    ChangeOrder heard;
    toggle.AddChangeDelegate(heard.Entry());
    // Two names leave one state to step through, because the last is the disabled state. Each tap
    // therefore goes from 0 back to 0, yet still restarts the transition and tells the change
    // delegates.
    for (int i = 0; i < 3; ++i)
        Send(toggle, E::Tap, kPointerTouch);
    EXPECT_EQ(toggle.toggleState, 0);
    EXPECT_EQ(starts.starts, 3) << "restarted on every tap";
    EXPECT_EQ(heard.seen.size(), 3U);
}

TEST_F(MeshControlTest, ToggleButton3DStepsRoundItsStatesOnTaps)
{
    struct Case
    {
        int32_t invokeOnEvent;
        std::vector<int32_t> invokedAfter;
    };
    for (const Case& c : {Case{static_cast<int32_t>(E::Tap), {1, 2, 3}}, Case{static_cast<int32_t>(E::Press), {1, 2, 3}}})
    {
        // Requests are cleared so that each round counts from zero. The sound plays are not
        // cleared, which is why the final check expects 3 + 3 = 6.
        kit_player::InvokeRequests::requests.clear();
        ToggleButton3D& toggle = MakeMesh<ToggleButton3D>("Toggle", nullptr, false);
        toggle.stateNames = {"A", "B", "C", "Disabled"};
        toggle.transitions.resize(0);
        for (int i = 0; i < 4; ++i)
        {
            toggle.transitions.push_back(std::make_unique<TransitionGroup>());
            toggle.transitions.back()->list.push_back(std::make_shared<KitoTransition>("Enter"));
        }
        toggle.invokeOnEvent = c.invokeOnEvent;
        toggle.invokeTarget = &toggle;
        toggle.invokeMethod = "OnToggled";
        toggle.soundToPlay = click;
        toggle.Start();
        std::vector<int32_t> states;
        std::vector<size_t> pressCalls;
        for (int i = 0; i < 3; ++i)
        {
            Send(toggle, E::Press, kPointerTouch);
            // Sampled between press and tap to show which event makes the call. When invoking on
            // the press, the first sample is already 1; when invoking on the tap, it is 0 and the
            // call appears in the next sample.
            pressCalls.push_back(Invokes().size());
            Send(toggle, E::Tap, kPointerTouch);
            states.push_back(toggle.toggleState);
        }
        // Four names give a ring of three: taps lead from 0 to 1, 2 and back to 0. The disabled
        // state at index 3 is never entered by tapping.
        EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 0})) << c.invokeOnEvent;
        EXPECT_EQ(toggle.get_currentStateName(), "A");
        EXPECT_EQ(toggle.lastTransition, toggle.transitions[0]->list[0].get());
        EXPECT_EQ(Invokes().size(), 3U) << "one call per round";
        if (c.invokeOnEvent == static_cast<int32_t>(E::Press))
            EXPECT_EQ(pressCalls, (std::vector<size_t>{1, 2, 3})) << "called on the press";
        else
            EXPECT_EQ(pressCalls, (std::vector<size_t>{0, 1, 2})) << "called on the tap";
    }
    EXPECT_EQ(Plays(click), 6) << "a sound on every advancing tap";
}
TEST_F(MeshControlTest, ToggleButton3DEditorRowsWorkOnItsNamesListsAndLabels)
{
    FakeEditorGui gui;
    ToggleButton3D& toggle = MakeMesh<ToggleButton3D>("Toggle", nullptr, false);
    // The add button is the second entry drawn (after the row).
    gui.buttonsToPress = {1};
    EXPECT_FLOAT_EQ(toggle.DrawStateListRow(0, false), 14.0F);
    // The new state is inserted before the disabled one, which has to remain last because the
    // toggle treats its final entry as the disabled state. The transition lists grow along with
    // the names.
    EXPECT_EQ(toggle.stateNames,
              (std::vector<std::string>{KitLiterals::kToggleFirstStateName, std::string(KitLiterals::kToggleAddedStatePrefix) + "1",
                                        KitLiterals::kButtonStateNames[3]}));
    EXPECT_EQ(toggle.transitions.size(), 3U);
    EXPECT_EQ(toggle.stateLabels.size(), 5U);
    gui.log.clear();
    gui.buttonsToPress = {2};
    // Index 2 no longer exists once the row's state is removed and two names are left, so the
    // start state must fall back to 0.
    toggle.startToggleState = 2;
    toggle.DrawStateListRow(1, false);
    EXPECT_EQ(toggle.stateNames.size(), 2U) << "the added state removed again";
    EXPECT_EQ(toggle.transitions.size(), 2U);
    EXPECT_EQ(toggle.startToggleState, 0);
    gui.textFieldAnswer = "Muted";
    EXPECT_FLOAT_EQ(toggle.DrawStateNameRow(0), 28.0F);
    EXPECT_EQ(toggle.stateNames[0], "Muted");
    // The text field would answer "Muted" here as well. Index 1 is now the last entry, the
    // disabled state, so the answer is not taken over.
    toggle.DrawStateNameRow(1);
    EXPECT_EQ(toggle.stateNames[1], KitLiterals::kButtonStateNames[3]) << "the disabled state keeps its name";
}

TEST_F(MeshControlTest, AnEditingToolHandsOverTheInvocationTarget)
{
    Button3D& button = MakeMesh<Button3D>("Button");
    RadioButton3D& radio = MakeMesh<RadioButton3D>("Radio");
    ToggleButton3D& toggle = MakeMesh<ToggleButton3D>("Toggle");
    Button3D& chosen = MakeMesh<Button3D>("Chosen");
    // Stands in for a picker in an editing tool: it returns the chosen target and writes the
    // method name through the reference. Each control has to store both results, otherwise it
    // would call the old method on the new target.
    auto choose = [&](OrvelEngine::DurnexBehaviour*, std::string& method) -> OrvelEngine::DurnexBehaviour* {
        method = "Picked";
        return &chosen;
    };
    button.SetInvocationTarget(choose);
    radio.SetInvocationTarget(choose);
    toggle.SetInvocationTarget(choose);
    for (auto [target, method] : {std::pair{button.invokeTarget, button.invokeMethod}, std::pair{radio.invokeTarget, radio.invokeMethod},
                                  std::pair{toggle.invokeTarget, toggle.invokeMethod}})
    {
        EXPECT_EQ(target, &chosen);
        EXPECT_EQ(method, "Picked");
    }
}
} // namespace
} // namespace kit_test
