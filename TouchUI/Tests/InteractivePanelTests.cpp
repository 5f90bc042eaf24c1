// Interactive panels: hover and drag states with their transitions, the
// drag across the panel's plane and its box, rewritten leave records, and
// the two-state panel's taps, presses and outside-press listener.
#include "TouchUI/Tests/PanelHarness.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector3;

POINTER_INFO Record(InputEvent kind, int32_t id = 1, float x = 0.0F, float y = 0.0F)
{
    POINTER_INFO ptr{};
    ptr.pointerType = kPointerTouch;
    ptr.id = id;
    ptr.eventKind = kind;
    ptr.ray = OrvelEngine::Ray::Make({x, y, -100.0F}, {0.0F, 0.0F, 1.0F});
    ptr.lastRay = ptr.ray;
    ptr.rayLength = 1000.0F;
    return ptr;
}

POINTER_INFO DragRecord(float fromX, float fromY, float toX, float toY)
{
    POINTER_INFO ptr = Record(InputEvent::Drag, 1, toX, toY);
    ptr.lastRay = OrvelEngine::Ray::Make({fromX, fromY, -100.0F}, {0.0F, 0.0F, 1.0F});
    ptr.delta = {toX - fromX, toY - fromY, 0.0F};
    return ptr;
}

class InteractivePanelTest : public PanelHarness
{
protected:
    FakePanelCollider box{{-50.0F, -50.0F, 0.0F}, {50.0F, 50.0F, 0.0F}};

    InteractivePanel& Interactive()
    {
        InteractivePanel& panel = MakePanel<InteractivePanel>("window");
        panels.SetCollider(ObjectOf(panel), &box);
        panel.Awake();
        panel.Start();
        return panel;
    }
};

TEST_F(InteractivePanelTest, HoveredThenDraggedThenMovedPlaysTheirStateTransitions)
{
    Manager();
    InteractivePanel& panel = Interactive();
    panel.draggable = true;
    std::vector<KitoTransition*> played;

    panel.OnInput(Record(InputEvent::Move));
    played.push_back(panel.get_CurrentTransition());
    panel.OnInput(DragRecord(0.0F, 0.0F, 10.0F, 0.0F));
    played.push_back(panel.get_CurrentTransition());
    panel.OnInput(Record(InputEvent::Move));
    played.push_back(panel.get_CurrentTransition());
    EXPECT_EQ(played, (std::vector<KitoTransition*>{panel.GetTransition(6), panel.GetTransition(8), panel.GetTransition(7)}));
    EXPECT_EQ(panel.get_State(), InteractivePanel::kHovered);

    // State transitions keep their place as the current one after they end.
    animations.Frame(1.0F);
    EXPECT_EQ(panel.get_CurrentTransition(), panel.GetTransition(7));

    // Leaving: off the collider back to normal through the hover-to-normal transition.
    panel.OnInput(Record(InputEvent::LeftTarget, 1, 400.0F, 0.0F));
    EXPECT_EQ(panel.get_State(), InteractivePanel::kNormal);
    EXPECT_EQ(panel.get_CurrentTransition(), panel.GetTransition(4));
}

TEST_F(InteractivePanelTest, LeaveRecordsStillOverTheColliderReachTheContainerRewritten)
{
    Manager();
    InteractivePanel& panel = Interactive();
    FakeAnimatedObject& holder = animations.NewObject("holder");
    PanelChild container(panels, holder);
    panel.set_Container(&container);
    panel.OnInput(Record(InputEvent::Move));

    panel.OnInput(Record(InputEvent::LeftTarget, 1, 10.0F, 10.0F));
    panel.OnInput(Record(InputEvent::ReleasedOutside, 1, -10.0F, 20.0F));
    panel.OnInput(Record(InputEvent::ReleasedOutside, 1, 300.0F, 0.0F));
    ASSERT_EQ(container.received.size(), 4U);
    EXPECT_EQ(container.received[1].eventKind, InputEvent::Move);
    EXPECT_EQ(container.received[2].eventKind, InputEvent::Release);
    EXPECT_EQ(container.received[3].eventKind, InputEvent::ReleasedOutside);
    EXPECT_TRUE(container.received[3].passedUp);
    EXPECT_EQ(panel.get_State(), InteractivePanel::kNormal);
}

TEST_F(InteractivePanelTest, WithoutAColliderLeaveRecordsNeitherRewriteNorChangeTheState)
{
    Manager();
    InteractivePanel& panel = MakePanel<InteractivePanel>("window");
    panel.Start();
    panel.OnInput(Record(InputEvent::Move));
    panel.OnInput(Record(InputEvent::LeftTarget, 1, 400.0F, 0.0F));
    EXPECT_EQ(panel.get_State(), InteractivePanel::kHovered);
}

TEST_F(InteractivePanelTest, DraggingFollowsTheFingerClampedPerAxisAndAZeroDeltaDoesNothing)
{
    Manager();
    InteractivePanel& panel = Interactive();
    FakeAnimatedObject& object = ObjectOf(panel);
    panel.draggable = true;

    POINTER_INFO still = DragRecord(0.0F, 0.0F, 0.0F, 0.0F);
    panel.OnInput(still);
    EXPECT_EQ(panel.get_State(), InteractivePanel::kNormal);
    EXPECT_EQ(panel.get_CurrentTransition(), nullptr);

    panel.OnInput(DragRecord(0.0F, 0.0F, 30.0F, -20.0F));
    EXPECT_NEAR(object.position.x, 30.0F, 1e-4F);
    EXPECT_NEAR(object.position.y, -20.0F, 1e-4F);
    EXPECT_EQ(panel.get_State(), InteractivePanel::kDragged);

    panel.constrainToDragArea = true;
    panel.dragAreaMin = {-100.0F, -40.0F, -5.0F};
    panel.dragAreaMax = {100.0F, 40.0F, 5.0F};
    panel.OnInput(DragRecord(30.0F, -20.0F, 50.0F, -120.0F));
    // x is free inside the box, y stops at its lower face.
    EXPECT_NEAR(object.position.x, 50.0F, 1e-4F);
    EXPECT_NEAR(object.position.y, -40.0F, 1e-4F);
    panel.OnInput(DragRecord(0.0F, 0.0F, 500.0F, 10.0F));
    EXPECT_NEAR(object.position.x, 100.0F, 1e-4F);
    EXPECT_NEAR(object.position.y, -30.0F, 1e-4F);

    // Records passed up from a control inside, or a panel not draggable, move nothing.
    POINTER_INFO passed = DragRecord(0.0F, 0.0F, -50.0F, 0.0F);
    passed.passedUp = true;
    panel.OnInput(passed);
    panel.draggable = false;
    panel.OnInput(DragRecord(0.0F, 0.0F, -50.0F, 0.0F));
    EXPECT_NEAR(object.position.x, 100.0F, 1e-4F);
}

class BiStatePanelTest : public InteractivePanelTest
{
protected:
    BiStateInteractivePanel& BiState()
    {
        BiStateInteractivePanel& panel = MakePanel<BiStateInteractivePanel>("drawer");
        panel.Start();
        return panel;
    }
    std::vector<int32_t> states;
    static void Changed(void* self, int32_t state) { static_cast<BiStatePanelTest*>(self)->states.push_back(state); }
};

TEST_F(BiStatePanelTest, WithTheDefaultsATapShowsASecondKeepsItShownAndAPressOnEmptySpaceHides)
{
    Manager();
    BiStateInteractivePanel& panel = BiState();
    panel.AddStateChangedDelegate({this, &BiStatePanelTest::Changed});
    EXPECT_FALSE(panel.get_IsShown());

    panel.OnInput(Record(InputEvent::Tap, 1));
    EXPECT_TRUE(panel.get_IsShown());
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 0);
    panel.OnInput(Record(InputEvent::Tap, 2));
    EXPECT_TRUE(panel.get_IsShown());

    // A finger on empty space: the manager's pointer listeners hear the press.
    const int finger = m_Touches.Down(900.0F, 700.0F);
    Step();
    EXPECT_FALSE(panel.get_IsShown());
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 2);
    m_Touches.Lift(finger);
    Step();
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1}));

    // Hidden, the panel no longer listens: another press changes nothing.
    const int second = m_Touches.Down(900.0F, 700.0F);
    Step();
    m_Touches.Lift(second);
    Step();
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1}));
}

TEST_F(BiStatePanelTest, ThePressAndTheTapOfOneActionToggleOnce)
{
    Manager();
    BiStateInteractivePanel& panel = BiState();
    panel.toggleOnTapOnly = false;
    panel.directTapShows = false;
    panel.hideOnEmptyPress = false;
    panel.OnInput(Record(InputEvent::Press, 7));
    panel.OnInput(Record(InputEvent::Tap, 7));
    EXPECT_TRUE(panel.get_IsShown());
    panel.OnInput(Record(InputEvent::Press, 8));
    panel.OnInput(Record(InputEvent::Tap, 8));
    EXPECT_FALSE(panel.get_IsShown());
}

TEST_F(BiStatePanelTest, EnterAndExitRolesGoThroughTheStateAndOnlyTheForwardTransitionsPlay)
{
    Manager();
    BiStateInteractivePanel& panel = BiState();
    panel.hideOnEmptyPress = false;
    OneShotLog log;
    panel.AddOneShotEndCallback(log.Entry());
    panel.StartTransition(1);
    EXPECT_TRUE(panel.get_IsShown());
    panel.AddOneShotEndCallback(log.Entry());
    panel.StartTransition(3);
    EXPECT_FALSE(panel.get_IsShown());
    panel.AddOneShotEndCallback(log.Entry());
    panel.Enter();
    EXPECT_EQ(log.seen, (std::vector<KitoTransition*>{panel.GetTransition(0), panel.GetTransition(2), panel.GetTransition(0)}));
}

TEST_F(BiStatePanelTest, APanelShownAtStartHasNoOutsidePressListenerUntilItsStateChanges)
{
    Manager();
    BiStateInteractivePanel& panel = MakePanel<BiStateInteractivePanel>("drawer");
    panel.initialState = BiStateInteractivePanel::kShown;
    panel.Awake();
    panel.Start();
    ASSERT_TRUE(panel.get_IsShown());
    const int finger = m_Touches.Down(900.0F, 700.0F);
    Step();
    m_Touches.Lift(finger);
    Step();
    EXPECT_TRUE(panel.get_IsShown());

    // Hidden and shown again by taps: now the listener is there.
    panel.directTapShows = false;
    panel.OnInput(Record(InputEvent::Tap, 50));
    panel.OnInput(Record(InputEvent::Tap, 51));
    ASSERT_TRUE(panel.get_IsShown());
    const int second = m_Touches.Down(900.0F, 700.0F);
    Step();
    EXPECT_FALSE(panel.get_IsShown());
    m_Touches.Lift(second);
    Step();
}

TEST_F(BiStatePanelTest, ChildTapsAndAHideOnPressWithoutAManager)
{
    Manager();
    BiStateInteractivePanel& panel = BiState();
    panel.childTapHides = true;
    POINTER_INFO fromChild = Record(InputEvent::Tap, 3);
    fromChild.passedUp = true;
    panel.OnInput(fromChild);
    EXPECT_TRUE(panel.get_IsShown());
    fromChild.id = 4;
    panel.OnInput(fromChild);
    EXPECT_FALSE(panel.get_IsShown());

    ClearScene();
    UIManager::ClearInstance();
    BiStateInteractivePanel& alone = BiState();
    EXPECT_THROW(alone.OnInput(Record(InputEvent::Tap, 9)), FakeScriptError);
    EXPECT_EQ(panels.nullReferenceErrors, 1);
}
} // namespace
} // namespace kit_test
