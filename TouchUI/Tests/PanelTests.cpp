// Panels on the kit's player bench (real panels on objects of their own,
// real controls and sprites below them, containers as script components,
// transitions run by the real animator, the activations the panels ask of
// the engine counted on the way): enter and exit by role and by name,
// completion inside the start call, one transition stopping another, input
// blocking, activation, nested panels and the runtime's errors for misuse.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Controls/Button3D.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/Tests/CallbackDestroyer.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector3;

// Every activation asked of the engine, kept on its way to the engine's own
// call while a test counts.
struct ActivityCalls
{
    // Off by default. Counting hands this to the switch, so activations made while a test builds
    // its objects are not recorded.
    static inline bool counting = false;
    static inline std::vector<std::pair<ScriptingObjectPtr, bool>> calls;
    static bool Counting() { return counting; }
    // Records the call and then passes it on to the engine's own SetActive. Without the
    // forwarding, objects would keep their old state and checks on get_activeSelf would mean
    // nothing.
    static void Count(ScriptingObjectPtr object, bool active)
    {
        calls.push_back({object, active});
        SwitchedInternalCall<&Count>::CallReplaced(object, active);
    }
    static void InstallSwitch() { SwitchedInternalCall<&Count>::Install("OrvelEngine.GameObject::SetActive", &Counting); }
    // The flag exists for its initializer, which adds the installer during static initialization,
    // before any test starts a runtime.
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

// Runs panels on the bench with the UI manager taken away. Tests that need one call Manager()
// first; the others see how panels behave with none in the scene.
class PanelTest : public kit_player::ControlPlayerBench
{
protected:
    PanelTest() : ControlPlayerBench("panels") {}

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.clearPanelManager = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
        // A test that wants a UI manager asks for one.
        RemoveUIManager(uiManager);
        UIManager::ClearInstance();
    }
    void TearDown() override
    {
        // Counting ends before the bench stops, so activations during the stop are not recorded.
        // Swapping with an empty vector also frees the storage, which clear() would keep beyond
        // this test.
        ActivityCalls::counting = false;
        std::vector<std::pair<ScriptingObjectPtr, bool>>().swap(ActivityCalls::calls);
        StopControlBench();
    }

    // The scene's UI manager, on its own object on layer 5.
    void Manager()
    {
        // Layer 5 differs from the default layer 0, so a test can tell whether a child took its
        // layer from the manager.
        uiManager = AddUIManager(true, PointerMode::Touch);
        ASSERT_NE(uiManager, nullptr);
        uiManager->get_ownerGameObject()->set_layer(5);
    }
    // A panel on an object of its own, below `parent` when given, awake.
    template<class T>
    T& MakePanel(const char* name, OrvelEngine::GameObject* parent = nullptr)
    {
        // The object stays inactive until it has its parent and its component. SetActive(true) is
        // what wakes the panel, so it wakes already in its final place in the hierarchy.
        Durnex::Ref<OrvelEngine::GameObject> object = kit_player::NewInactiveObject(name);
        if (parent != nullptr)
            object->get_transform()->set_parentTransform(parent->get_transform());
        T& panel = *object->AddComponent<T>().Get();
        object->SetActive(true);
        return panel;
    }
    static OrvelEngine::GameObject* ObjectOf(OrvelEngine::Component& component) { return component.get_ownerGameObject().Get(); }
    // A control without sprites on a child object of `parent`.
    static Button3D& MakeChild(const char* name, OrvelEngine::GameObject* parent)
    {
        Durnex::Ref<OrvelEngine::GameObject> object = NewObject(name, parent);
        Button3D* child = object->AddComponent<Button3D>().Get();
        EXPECT_NE(child, nullptr);
        return *child;
    }
    // Builds an entry in the form ActivityCalls records, so an expected activation can be compared
    // with the recorded ones by object address and flag.
    static std::pair<ScriptingObjectPtr, bool> Activation(OrvelEngine::GameObject* object, bool active)
    {
        return {reinterpret_cast<ScriptingObjectPtr>(object), active};
    }
};

TEST_F(PanelTest, EnterAndExitPlayTheirRolesAndAnEmptyTransitionCompletesInsideTheStart)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    // Enter is role 0 and exit is role 2. Both are flagged, so a transition that ends within its
    // start call also has to give back the lock it took.
    panel.blockInputWhileRunning[0] = true;
    panel.blockInputWhileRunning[2] = true;
    OneShotLog log;
    panel.AddOneShotEndCallback(log.Entry());

    panel.Enter();
    // The index still names the last role started, while the current transition is already null:
    // with no elements, the run was over before Enter returned.
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 0);
    EXPECT_EQ(panel.get_CurrentTransition(), nullptr);
    EXPECT_EQ(log.seen, (std::vector<KitoTransition*>{panel.GetTransition(0)}));
    EXPECT_EQ(UIManager::blockInputCount, 0);
    EXPECT_FALSE(UIManager::blockInput);

    // The first registration was used up by the enter, so the exit needs a new one.
    panel.AddOneShotEndCallback(log.Entry());
    panel.Exit();
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 2);
    EXPECT_EQ(log.seen.back(), panel.GetTransition(2));
    // The one-shot callback ran once per registration.
    panel.StartTransition(0);
    // The third start also completes at once, yet the log stays at two entries, one for the enter
    // and one for the exit.
    EXPECT_EQ(log.seen.size(), 2U);
}

TEST_F(PanelTest, AsAControlAPanelAnswersWithItsOwnObjectTransformAndName)
{
    Manager();
    Panel& panel = MakePanel<Panel>("Options Menu");
    // Asked through the interface, as code that handles controls in general would do, so the
    // answers come from the panel's implementation of IUIObject.
    IUIObject& control = panel;
    EXPECT_EQ(control.get_gameObject(), ObjectOf(panel));
    EXPECT_EQ(control.get_transform(), ObjectOf(panel)->get_transform().Get());
    EXPECT_EQ(control.get_name(), "Options Menu");
}

TEST_F(PanelTest, NamesMatchWithLetterCaseIgnored)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    std::string upper = KitLiterals::kPanelDismissForward;
    // toupper is defined only for values an unsigned char can hold and for EOF, so a plain char
    // that may be negative has to be converted first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(panel.GetTransitionByName(upper), panel.GetTransition(2));
    panel.StartTransition(upper);
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 2);
    // An unknown name is ignored: no error is raised and the index stays at 2.
    panel.StartTransition(std::string("no such transition"));
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 2);
    // The roles are 0 to 3, so 4 is the first index past the end. Looking up an index out of range
    // gives null, whereas starting one raises an error.
    EXPECT_EQ(panel.GetTransition(4), nullptr);
    EXPECT_EQ(panel.GetTransition(-1), nullptr);
}

TEST_F(PanelTest, StartingAnExitWhileTheEnterRunsCompletesTheEnterFirst)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    panel.activateWithTransitions = true;
    Slide(panel, 0, 1.0F);
    Slide(panel, 2, 1.0F);
    OrvelEngine::GameObject* object = ObjectOf(panel);
    OneShotLog log;
    panel.AddOneShotEndCallback(log.Entry());

    // Counting begins only here, so the activation that woke the panel in MakePanel is left out
    // and the enter's request is the first entry.
    ActivityCalls::calls.clear();
    ActivityCalls::counting = true;
    panel.Enter();
    EXPECT_EQ(ActivityCalls::calls, (std::vector<std::pair<ScriptingObjectPtr, bool>>{Activation(object, true)}));
    EXPECT_TRUE(panel.get_IsTransitioning());
    // A quarter of the one-second slide: the enter is still running when Exit comes, so Exit has
    // to finish it first.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    panel.Exit();
    // The stopped enter counts as ended and uses up the one-shot callback, all inside the Exit
    // call.
    EXPECT_EQ(log.seen, (std::vector<KitoTransition*>{panel.GetTransition(0)}));
    EXPECT_EQ(panel.get_CurrentTransition(), panel.GetTransition(2));
    // Deactivated only when the exit itself ends.
    EXPECT_EQ(ActivityCalls::calls.size(), 1U);
    // 1.1 seconds is past the exit's one-second slide, so its end and the deactivation that goes
    // with it fall within this step.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.1F));
    EXPECT_EQ(panel.get_CurrentTransition(), nullptr);
    ASSERT_FALSE(ActivityCalls::calls.empty());
    EXPECT_EQ(ActivityCalls::calls.back(), Activation(object, false));
    EXPECT_FALSE(object->get_activeSelf()) << "the engine made it inactive";
}

TEST_F(PanelTest, TwoTransitionsSharingANameBothStartAndTheSecondStopsTheFirst)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    // Roles 1 and 3 now answer to the same name. Starting by name does not stop at the first
    // match: role 1 starts, then role 3 starts and stops it.
    panel.GetTransition(3)->name = panel.GetTransition(1)->name;
    Slide(panel, 1, 1.0F);
    Slide(panel, 3, 1.0F, {50.0F, 0.0F, 0.0F});
    OneShotLog log;
    panel.AddOneShotEndCallback(log.Entry());

    panel.StartTransition(std::string(KitLiterals::kPanelBringInBack));
    // The callback was told of role 1, which was stopped. Role 3 is still running and has nothing
    // to report yet.
    EXPECT_EQ(log.seen, (std::vector<KitoTransition*>{panel.GetTransition(1)}));
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 3);
    EXPECT_EQ(panel.get_CurrentTransition(), panel.GetTransition(3));
    EXPECT_FALSE(panel.GetTransition(1)->IsRunning());
    EXPECT_TRUE(panel.GetTransition(3)->IsRunning());
}

TEST_F(PanelTest, AnIndexOutsideTheRolesRaisesTheIndexErrorAfterStoppingTheRunningTransition)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    Slide(panel, 0, 1.0F);
    panel.Enter();
    ASSERT_TRUE(panel.get_IsTransitioning());
    // The running transition is stopped before the index is used. The failed start therefore
    // leaves the panel with nothing running, not with its old enter still going.
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { panel.StartTransition(5); })), "System.IndexOutOfRangeException");
    EXPECT_FALSE(panel.get_IsTransitioning());
    EXPECT_FALSE(panel.GetTransition(0)->IsRunning());
}

TEST_F(PanelTest, AFlaggedTransitionHoldsTheInputLockForItsRun)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    panel.blockInputWhileRunning[0] = true;
    Slide(panel, 0, 0.5F);
    // The lock is a count, so holders don't undo each other. From 1, the enter makes it 2 and its
    // end 1 again, and blockInput stays true because the other holder remains.
    UIManager::blockInputCount = 1; // someone else holds the lock too
    UIManager::blockInput = true;
    panel.Enter();
    EXPECT_EQ(UIManager::blockInputCount, 2);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.6F));
    EXPECT_EQ(UIManager::blockInputCount, 1);
    EXPECT_TRUE(UIManager::blockInput);
    UIManager::blockInputCount = 0;
    UIManager::blockInput = false;
    // The same run with no other holder: the count goes from 0 up and back to 0, and only then is
    // blockInput cleared.
    panel.Enter();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.6F));
    EXPECT_EQ(UIManager::blockInputCount, 0);
    EXPECT_FALSE(UIManager::blockInput);
}

// A start callback of a panel's transition that destroys the panel.
struct PanelStartDestroyer
{
    CallbackDestroyer* destroyer = nullptr;
    static void Started(void* self, KitoTransition*)
    {
        CallbackDestroyer& destroyer = *static_cast<PanelStartDestroyer*>(self)->destroyer;
        // The owner is null once the destroyer has done its work, so a start callback that comes
        // after the panel is gone does nothing.
        if (destroyer.owner != nullptr)
            destroyer.DestroyNow();
    }
};

// A panel destroyed as it changes transitions, by the end callbacks of the
// running enter it stops or by the start callback of the exit it starts:
// it starts nothing more, asks nothing of its object, tells its change
// callbacks nothing more, and the input lock of the exit is given back.
TEST_F(PanelTest, APanelItsTransitionCallbacksDestroyStartsNothingMoreAndLeavesNoInputLock)
{
    // Two moments of the same Exit call: while the old enter is being stopped, and once the exit
    // has begun. The expectations are the same for both.
    const struct
    {
        const char* how;
        bool byTheStoppedEnter;
    } cases[] = {{"by the stopped enter's change callback", true}, {"by the exit's start callback", false}};
    Manager();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        Panel& panel = MakePanel<Panel>("menu");
        panel.activateWithTransitions = true;
        // Only the exit is flagged, so the enter takes no lock. A count other than 0 after Exit
        // could only be the lock of the exit.
        panel.blockInputWhileRunning[2] = true;
        Slide(panel, 0, 1.0F);
        panel.Enter();
        ASSERT_TRUE(panel.get_IsTransitioning());
        CallbackDestroyer destroyer;
        destroyer.owner = ObjectOf(panel);
        // In the first case the change callback destroys the panel. In the second it only counts,
        // and the destruction is left to the start callback registered below.
        destroyer.onChange = c.byTheStoppedEnter;
        panel.AddChangeDelegate(destroyer.ChangeEntry());
        PanelStartDestroyer atStart{&destroyer};
        panel.GetTransition(2)->AddTransitionStartDelegate({&atStart, &PanelStartDestroyer::Started});

        ActivityCalls::calls.clear();
        // Switched on around Exit alone: the activation Enter asks for is left out, and the list
        // has to stay empty.
        ActivityCalls::counting = true;
        panel.Exit();
        ActivityCalls::counting = false;
        EXPECT_EQ(destroyer.owner, nullptr);
        EXPECT_EQ(destroyer.changes, 1) << "the stopped enter's";
        EXPECT_EQ(destroyer.changesAfter, 0);
        EXPECT_TRUE(ActivityCalls::calls.empty()) << "nothing asked of the destroyed object";
        EXPECT_EQ(UIManager::blockInputCount, 0);
        EXPECT_FALSE(UIManager::blockInput);
        // Longer than the one-second enter: an animation that had outlived the panel would reach
        // its end here and raise changesAfter.
        ASSERT_NO_FATAL_FAILURE(FrameAfter(1.1F));
        EXPECT_EQ(destroyer.changesAfter, 0);
    }
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(PanelTest, WithoutAUIManagerChildrenAndFlaggedTransitionsRaiseTheNullReferenceError)
{
    // SetUp removed the bench's UI manager and this test doesn't add one, so the panel meets a
    // null manager as soon as it has a child control to deal with.
    Panel& withChild = MakePanel<Panel>("menu");
    MakeChild("button", ObjectOf(withChild));
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { withChild.Enter(); })), "System.NullReferenceException");

    Panel& flagged = MakePanel<Panel>("hud");
    flagged.blockInputWhileRunning[2] = true;
    // Role 0 is not flagged and the panel has no children, so this enter needs no manager and goes
    // through. Only the flagged exit asks for one and raises the error.
    flagged.Enter();
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { flagged.Exit(); })), "System.NullReferenceException");
}

TEST_F(PanelTest, ANestedPanelsObjectsAnimateInTheOuterPanelAndMoveWithIt)
{
    Manager();
    Panel& outer = MakePanel<Panel>("outer");
    Panel& inner = MakePanel<Panel>("inner", ObjectOf(outer));
    Button3D& button = MakeChild("button", ObjectOf(inner));
    // An object the panels animate: it carries a sprite.
    OrvelEngine::GameObject* picture = NewObject("picture", ObjectOf(inner)).Get();
    ASSERT_NE(picture->AddComponent<SpriteRoot>().Get(), nullptr);

    // The inner panel starts first and takes the button as its own. When the outer one starts, it
    // has to pick up the nested objects without taking over as the button's container.
    inner.Start();
    outer.Start();
    EXPECT_EQ(button.get_Container(), &inner);
    EXPECT_EQ(inner.get_Container(), &outer);
    // The affected objects are keyed by instance id, so the lookup goes by the object's id and not
    // by its address.
    auto holds = [&](UIPanelBase& panel, OrvelEngine::GameObject* o) {
        return panel.get_AffectedObjects().count(o->get_instanceIdValue()) != 0;
    };
    EXPECT_TRUE(holds(outer, ObjectOf(inner)));
    EXPECT_TRUE(holds(outer, button.get_gameObject()));
    EXPECT_TRUE(holds(outer, picture));
    bool listed = false;
    for (auto* node = outer.get_ChildControls().get_Head(); node != nullptr; node = node->get_next())
        listed = listed || node->val == &button;
    EXPECT_TRUE(listed);

    // Every transition of the outer panel carries the nested objects.
    auto carried = [](KitoTransition* t, OrvelEngine::GameObject* g) {
        for (auto* node = t->get_SubSubjects()->get_Head(); node != nullptr; node = node->get_next())
            if (node->val == g)
                return true;
        return false;
    };
    // All four roles are checked, since an object missing from just one transition would stay
    // behind when that one plays.
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(carried(outer.GetTransition(i), button.get_gameObject())) << i;
        EXPECT_TRUE(carried(outer.GetTransition(i), picture)) << i;
    }

    // To another container: it takes the nested objects, the old one gives them up.
    kit_player::BenchContainer& other = AddContainer(*NewObject("manager"));
    // Changing the container has to move the nested objects along in both directions: handed to
    // the new container, and taken out of the old panel's set and out of its transitions.
    inner.set_Container(&other);
    const std::vector<OrvelEngine::GameObject*>& taken = other.record->affected;
    EXPECT_NE(std::find(taken.begin(), taken.end(), button.get_gameObject()), taken.end());
    EXPECT_NE(std::find(taken.begin(), taken.end(), picture), taken.end());
    EXPECT_FALSE(holds(outer, picture));
    EXPECT_FALSE(holds(outer, button.get_gameObject()));
    EXPECT_FALSE(carried(outer.GetTransition(0), picture));
    // Only the inner panel changed hands; its button still belongs to it.
    EXPECT_EQ(button.get_Container(), &inner);
}

TEST_F(PanelTest, ChildrenTakeTheUIManagersLayerOnlyWhenThePanelIsOnIt)
{
    Manager();
    Panel& onLayer = MakePanel<Panel>("menu");
    // The layers are set before Start, which is where children get theirs. This panel shares layer
    // 5 with the manager, so its child goes from 0 to 5; the other panel stays on 0 and so does
    // its child.
    ObjectOf(onLayer)->set_layer(5);
    Button3D& a = MakeChild("a", ObjectOf(onLayer));
    Panel& offLayer = MakePanel<Panel>("world");
    Button3D& b = MakeChild("b", ObjectOf(offLayer));
    onLayer.Start();
    offLayer.Start();
    EXPECT_EQ(a.get_gameObject()->get_layer(), 5);
    EXPECT_EQ(b.get_gameObject()->get_layer(), 0);
}

TEST_F(PanelTest, APanelPassesInputUpToItsContainerMarkedAsPassedUp)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    // The record starts zeroed, so passedUp is false here and the mark seen in the container was
    // put on along the way up.
    POINTER_INFO ptr{};
    ptr.eventKind = InputEvent::Tap;
    panel.OnInput(ptr); // no container: nothing
    kit_player::BenchContainer& container = AddContainer(*NewObject("holder"));
    panel.set_Container(&container);
    panel.OnInput(ptr);
    ASSERT_EQ(container.record->received.size(), 1U);
    EXPECT_TRUE(container.record->received[0].passedUp);
    EXPECT_EQ(container.record->received[0].eventKind, InputEvent::Tap);
}
} // namespace
} // namespace kit_test
