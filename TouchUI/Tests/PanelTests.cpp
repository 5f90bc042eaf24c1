// Panels: enter and exit by role and by name, completion inside the start
// call, one transition stopping another, input blocking, activation,
// nested panels and the runtime's errors for misuse.
#include <algorithm>
#include <cctype>
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Tests/PanelHarness.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector3;

class PanelTest : public PanelHarness
{
};

TEST_F(PanelTest, EnterAndExitPlayTheirRolesAndAnEmptyTransitionCompletesInsideTheStart)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    panel.blockInputWhileRunning[0] = true;
    panel.blockInputWhileRunning[2] = true;
    OneShotLog log;
    panel.AddOneShotEndCallback(log.Entry());

    panel.Enter();
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 0);
    EXPECT_EQ(panel.get_CurrentTransition(), nullptr);
    EXPECT_EQ(log.seen, (std::vector<KitoTransition*>{panel.GetTransition(0)}));
    EXPECT_EQ(UIManager::blockInputCount, 0);
    EXPECT_FALSE(UIManager::blockInput);

    panel.AddOneShotEndCallback(log.Entry());
    panel.Exit();
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 2);
    EXPECT_EQ(log.seen.back(), panel.GetTransition(2));
    // The one-shot callback ran once per registration.
    panel.StartTransition(0);
    EXPECT_EQ(log.seen.size(), 2U);
}

TEST_F(PanelTest, NamesMatchWithLetterCaseIgnored)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    std::string upper = KitLiterals::kPanelDismissForward;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(panel.GetTransitionByName(upper), panel.GetTransition(2));
    panel.StartTransition(upper);
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 2);
    panel.StartTransition(std::string("no such transition"));
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 2);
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
    FakeAnimatedObject& object = ObjectOf(panel);
    OneShotLog log;
    panel.AddOneShotEndCallback(log.Entry());

    panel.Enter();
    EXPECT_EQ(panels.activity, (std::vector<std::pair<FakeAnimatedObject*, bool>>{{&object, true}}));
    EXPECT_TRUE(panel.get_IsTransitioning());
    animations.Frame(0.25F);
    panel.Exit();
    EXPECT_EQ(log.seen, (std::vector<KitoTransition*>{panel.GetTransition(0)}));
    EXPECT_EQ(panel.get_CurrentTransition(), panel.GetTransition(2));
    // Deactivated only when the exit itself ends.
    EXPECT_EQ(panels.activity.size(), 1U);
    animations.Frame(1.1F);
    EXPECT_EQ(panel.get_CurrentTransition(), nullptr);
    EXPECT_EQ(panels.activity.back(), (std::pair<FakeAnimatedObject*, bool>{&object, false}));
}

TEST_F(PanelTest, TwoTransitionsSharingANameBothStartAndTheSecondStopsTheFirst)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    panel.GetTransition(3)->name = panel.GetTransition(1)->name;
    Slide(panel, 1, 1.0F);
    Slide(panel, 3, 1.0F, {50.0F, 0.0F, 0.0F});
    OneShotLog log;
    panel.AddOneShotEndCallback(log.Entry());

    panel.StartTransition(std::string(KitLiterals::kPanelBringInBack));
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
    EXPECT_THROW(panel.StartTransition(5), FakeScriptError);
    EXPECT_EQ(panels.indexErrors, 1);
    EXPECT_FALSE(panel.get_IsTransitioning());
    EXPECT_FALSE(panel.GetTransition(0)->IsRunning());
}

TEST_F(PanelTest, AFlaggedTransitionHoldsTheInputLockForItsRun)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    panel.blockInputWhileRunning[0] = true;
    Slide(panel, 0, 0.5F);
    UIManager::blockInputCount = 1; // someone else holds the lock too
    UIManager::blockInput = true;
    panel.Enter();
    EXPECT_EQ(UIManager::blockInputCount, 2);
    animations.Frame(0.6F);
    EXPECT_EQ(UIManager::blockInputCount, 1);
    EXPECT_TRUE(UIManager::blockInput);
    UIManager::blockInputCount = 0;
    UIManager::blockInput = false;
    panel.Enter();
    animations.Frame(0.6F);
    EXPECT_EQ(UIManager::blockInputCount, 0);
    EXPECT_FALSE(UIManager::blockInput);
}

TEST_F(PanelTest, WithoutAUIManagerChildrenAndFlaggedTransitionsRaiseTheNullReferenceError)
{
    Panel& withChild = MakePanel<Panel>("menu");
    MakeChild("button", ObjectOf(withChild));
    EXPECT_THROW(withChild.Enter(), FakeScriptError);
    EXPECT_EQ(panels.nullReferenceErrors, 1);

    Panel& flagged = MakePanel<Panel>("hud");
    flagged.blockInputWhileRunning[2] = true;
    flagged.Enter();
    EXPECT_THROW(flagged.Exit(), FakeScriptError);
    EXPECT_EQ(panels.nullReferenceErrors, 2);
}

TEST_F(PanelTest, ANestedPanelsObjectsAnimateInTheOuterPanelAndMoveWithIt)
{
    Manager();
    Panel& outer = MakePanel<Panel>("outer");
    Panel& inner = MakePanel<Panel>("inner", &ObjectOf(outer));
    PanelChild& button = MakeChild("button", ObjectOf(inner));
    FakeAnimatedObject& picture = animations.NewObject("picture");
    panels.Place(picture, &ObjectOf(inner));
    panels.MarkAnimated(picture);

    inner.Start();
    outer.Start();
    EXPECT_EQ(button.get_Container(), &inner);
    EXPECT_EQ(inner.get_Container(), &outer);
    auto holds = [&](UIPanelBase& panel, FakeAnimatedObject& o) {
        return panel.get_AffectedObjects().count(panels.InstanceId(o.AsGameObject())) != 0;
    };
    EXPECT_TRUE(holds(outer, ObjectOf(inner)));
    EXPECT_TRUE(holds(outer, *reinterpret_cast<FakeAnimatedObject*>(button.get_gameObject())));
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
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(carried(outer.GetTransition(i), button.get_gameObject())) << i;
        EXPECT_TRUE(carried(outer.GetTransition(i), picture.AsGameObject())) << i;
    }

    // To another container: it takes the nested objects, the old one gives them up.
    FakeAnimatedObject& managerObject = animations.NewObject("manager");
    PanelChild other(panels, managerObject);
    inner.set_Container(&other);
    EXPECT_NE(std::find(other.added.begin(), other.added.end(), button.get_gameObject()), other.added.end());
    EXPECT_NE(std::find(other.added.begin(), other.added.end(), picture.AsGameObject()), other.added.end());
    EXPECT_FALSE(holds(outer, picture));
    EXPECT_FALSE(holds(outer, *reinterpret_cast<FakeAnimatedObject*>(button.get_gameObject())));
    EXPECT_FALSE(carried(outer.GetTransition(0), picture.AsGameObject()));
    EXPECT_EQ(button.get_Container(), &inner);
}

TEST_F(PanelTest, ChildrenTakeTheUIManagersLayerOnlyWhenThePanelIsOnIt)
{
    Manager();
    Panel& onLayer = MakePanel<Panel>("menu");
    panels.layers[&ObjectOf(onLayer)] = 5;
    PanelChild& a = MakeChild("a", ObjectOf(onLayer));
    Panel& offLayer = MakePanel<Panel>("world");
    PanelChild& b = MakeChild("b", ObjectOf(offLayer));
    onLayer.Start();
    offLayer.Start();
    EXPECT_EQ(panels.layers[reinterpret_cast<FakeAnimatedObject*>(a.get_gameObject())], 5);
    EXPECT_EQ(panels.layers[reinterpret_cast<FakeAnimatedObject*>(b.get_gameObject())], 0);
}

TEST_F(PanelTest, APanelPassesInputUpToItsContainerMarkedAsPassedUp)
{
    Manager();
    Panel& panel = MakePanel<Panel>("menu");
    POINTER_INFO ptr{};
    ptr.eventKind = InputEvent::Tap;
    panel.OnInput(ptr); // no container: nothing
    FakeAnimatedObject& holder = animations.NewObject("holder");
    PanelChild container(panels, holder);
    panel.set_Container(&container);
    panel.OnInput(ptr);
    ASSERT_EQ(container.received.size(), 1U);
    EXPECT_TRUE(container.received[0].passedUp);
    EXPECT_EQ(container.received[0].eventKind, InputEvent::Tap);
}
} // namespace
} // namespace kit_test
