// Interactive panels on the kit's player bench (real panels on objects of
// their own, a real box collider that rays are cast against, containers as
// script components, transitions run by the real animator, fingers on the
// touch table through the scene UI manager): hover and drag states with
// their transitions, the drag across the panel's plane and its box,
// rewritten leave records, and the two-state panel's taps, presses and
// outside-press listener.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/InteractivePanel.h"
#include "TouchUI/Tests/CallbackDestroyer.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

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

class InteractivePanelTest : public kit_player::ControlPlayerBench
{
protected:
    InteractivePanelTest() : ControlPlayerBench("interactive-panels") {}

    void SetUp() override
    {
        kit_player::BenchParts parts;
        parts.clearPanelManager = true;
        ASSERT_NO_FATAL_FAILURE(StartAnimatedControlBench(parts));
    }
    void TearDown() override { StopControlBench(); }

    // The scene's UI manager polling touches only.
    void Manager()
    {
        RemoveUIManager(uiManager);
        uiManager = AddUIManager(true, PointerMode::Touch);
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
    // A panel on an object of its own with a box collider from -50 to 50 in
    // x and y when asked, woken by its object's activation unless asked not
    // to.
    template<class T>
    T& MakePanelOf(const char* name, bool withBox = false, bool wake = true)
    {
        Durnex::Ref<OrvelEngine::GameObject> object = kit_player::NewInactiveObject(name);
        if (withBox)
        {
            OrvelEngine::BoxCollider* box = object->AddComponent<OrvelEngine::BoxCollider>().Get();
            EXPECT_NE(box, nullptr);
            kit_player::EngineBox(box).SetSize(Vector3f(100.0F, 100.0F, 1.0F));
        }
        T& panel = *object->AddComponent<T>().Get();
        if (wake)
            object->SetActive(true);
        return panel;
    }
    InteractivePanel& Interactive()
    {
        InteractivePanel& panel = MakePanelOf<InteractivePanel>("window", true);
        panel.Start();
        return panel;
    }
    static Vector3 PositionOf(UIPanelBase& panel) { return panel.get_transform()->get_localPosition(); }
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
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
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
    kit_player::BenchContainer& container = AddContainer(*NewObject("holder"));
    panel.set_Container(&container);
    panel.OnInput(Record(InputEvent::Move));

    panel.OnInput(Record(InputEvent::LeftTarget, 1, 10.0F, 10.0F));
    panel.OnInput(Record(InputEvent::ReleasedOutside, 1, -10.0F, 20.0F));
    panel.OnInput(Record(InputEvent::ReleasedOutside, 1, 300.0F, 0.0F));
    ASSERT_EQ(container.record->received.size(), 4U);
    EXPECT_EQ(container.record->received[1].eventKind, InputEvent::Move);
    EXPECT_EQ(container.record->received[2].eventKind, InputEvent::Release);
    EXPECT_EQ(container.record->received[3].eventKind, InputEvent::ReleasedOutside);
    EXPECT_TRUE(container.record->received[3].passedUp);
    EXPECT_EQ(panel.get_State(), InteractivePanel::kNormal);
}

TEST_F(InteractivePanelTest, WithoutAColliderLeaveRecordsNeitherRewriteNorChangeTheState)
{
    Manager();
    InteractivePanel& panel = MakePanelOf<InteractivePanel>("window");
    panel.Start();
    panel.OnInput(Record(InputEvent::Move));
    panel.OnInput(Record(InputEvent::LeftTarget, 1, 400.0F, 0.0F));
    EXPECT_EQ(panel.get_State(), InteractivePanel::kHovered);
}

TEST_F(InteractivePanelTest, DraggingFollowsTheFingerClampedPerAxisAndAZeroDeltaDoesNothing)
{
    Manager();
    InteractivePanel& panel = Interactive();
    panel.draggable = true;

    POINTER_INFO still = DragRecord(0.0F, 0.0F, 0.0F, 0.0F);
    panel.OnInput(still);
    EXPECT_EQ(panel.get_State(), InteractivePanel::kNormal);
    EXPECT_EQ(panel.get_CurrentTransition(), nullptr);

    panel.OnInput(DragRecord(0.0F, 0.0F, 30.0F, -20.0F));
    EXPECT_NEAR(PositionOf(panel).x, 30.0F, 1e-4F);
    EXPECT_NEAR(PositionOf(panel).y, -20.0F, 1e-4F);
    EXPECT_EQ(panel.get_State(), InteractivePanel::kDragged);

    panel.constrainToDragArea = true;
    panel.dragAreaMin = {-100.0F, -40.0F, -5.0F};
    panel.dragAreaMax = {100.0F, 40.0F, 5.0F};
    panel.OnInput(DragRecord(30.0F, -20.0F, 50.0F, -120.0F));
    // x is free inside the box, y stops at its lower face.
    EXPECT_NEAR(PositionOf(panel).x, 50.0F, 1e-4F);
    EXPECT_NEAR(PositionOf(panel).y, -40.0F, 1e-4F);
    panel.OnInput(DragRecord(0.0F, 0.0F, 500.0F, 10.0F));
    EXPECT_NEAR(PositionOf(panel).x, 100.0F, 1e-4F);
    EXPECT_NEAR(PositionOf(panel).y, -30.0F, 1e-4F);

    // Records passed up from a control inside, or a panel not draggable, move nothing.
    POINTER_INFO passed = DragRecord(0.0F, 0.0F, -50.0F, 0.0F);
    passed.passedUp = true;
    panel.OnInput(passed);
    panel.draggable = false;
    panel.OnInput(DragRecord(0.0F, 0.0F, -50.0F, 0.0F));
    EXPECT_NEAR(PositionOf(panel).x, 100.0F, 1e-4F);
}

// A panel destroyed while a finger still targets it: the UI manager keeps
// handing that finger's records to it until the finger lifts; the panel
// neither reacts nor passes them on, and a two-state panel tapped after
// its destruction registers no listener for the next press.
TEST_F(InteractivePanelTest, APanelDestroyedUnderAHeldFingerTakesNoMoreInput)
{
    struct Case
    {
        const char* kind;
        std::function<UIPanelBase&()> make;
        bool fingerMoves;
    };
    const Case cases[] = {
        {"panel", [this]() -> UIPanelBase& { return MakePanelOf<Panel>("plain", true); }, false},
        {"panel dragged", [this]() -> UIPanelBase& { return MakePanelOf<Panel>("plain", true); }, true},
        {"interactive panel",
         [this]() -> UIPanelBase& {
             InteractivePanel& panel = MakePanelOf<InteractivePanel>("window", true);
             panel.draggable = true;
             return panel;
         },
         true},
        {"two-state panel", [this]() -> UIPanelBase& { return MakePanelOf<BiStateInteractivePanel>("drawer", true); },
         false},
    };
    Manager();
    const float x = kit_player::kScreenWidth / 2;
    const float y = kit_player::kScreenHeight / 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const size_t raised = ScriptExceptions().size();
        UIPanelBase& panel = c.make();
        panel.Start();
        kit_player::BenchContainer& container = AddContainer(*NewObject("holder"));
        panel.set_Container(&container);
        const int finger = m_Touches->Down(x, y);
        ASSERT_NO_FATAL_FAILURE(Frame());
        ASSERT_FALSE(container.record->received.empty()) << "the press reached the panel";
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(panel.get_ownerGameObject()));
        const size_t heard = container.record->received.size();
        for (int i = 1; i <= 3; ++i)
        {
            m_Touches->Move(finger, x, c.fingerMoves ? y + 20.0F * static_cast<float>(i) : y);
            ASSERT_NO_FATAL_FAILURE(Frame());
        }
        m_Touches->Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
        const int second = m_Touches->Down(x, y);
        ASSERT_NO_FATAL_FAILURE(Frame());
        m_Touches->Lift(second);
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(container.record->received.size(), heard);
        const std::vector<std::string> exceptions = ScriptExceptions();
        EXPECT_EQ(std::vector<std::string>(exceptions.begin() + static_cast<std::ptrdiff_t>(raised), exceptions.end()),
                  std::vector<std::string>{});
    }
}

// A draggable panel whose own input callback destroys it on the first drag
// record: the destroyed panel is not moved, and the finger's later records
// change nothing.
TEST_F(InteractivePanelTest, ADraggablePanelItsInputCallbackDestroysOnADragIsNotMoved)
{
    Manager();
    InteractivePanel& panel = MakePanelOf<InteractivePanel>("window", true);
    panel.draggable = true;
    panel.Start();
    CallbackDestroyer destroyer;
    destroyer.owner = panel.get_ownerGameObject().Get();
    destroyer.onInput = InputEvent::Drag;
    panel.AddInputDelegate(destroyer.InputEntry());
    const float x = kit_player::kScreenWidth / 2;
    const float y = kit_player::kScreenHeight / 2;
    const int finger = m_Touches->Down(x, y);
    ASSERT_NO_FATAL_FAILURE(Frame());
    for (int i = 1; i <= 3; ++i)
    {
        m_Touches->Move(finger, x, y + 20.0F * static_cast<float>(i));
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(destroyer.owner, nullptr) << "a drag record reached the panel";
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// Counts the starts of a transition.
struct InteractivePanelStarts
{
    int starts = 0;
    static void Started(void* self, KitoTransition*) { ++static_cast<InteractivePanelStarts*>(self)->starts; }
};

// A hover stops the running enter, whose change callback destroys the
// panel: the destroyed panel starts no hover transition, though an object
// it animates besides its own is still there.
TEST_F(InteractivePanelTest, APanelItsStoppedEnterDestroysStartsNoHoverTransition)
{
    Manager();
    InteractivePanel& panel = Interactive();
    Durnex::Ref<OrvelEngine::GameObject> badge = NewObject("badge");
    panel.AddAffectedObject(badge.Get());
    Slide(panel, kPanelEnterForward, 1.0F);
    Slide(panel, InteractivePanel::kNormalToHover, 1.0F);
    InteractivePanelStarts hover;
    panel.GetTransition(InteractivePanel::kNormalToHover)->AddTransitionStartDelegate({&hover, &InteractivePanelStarts::Started});
    panel.Enter();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    ASSERT_TRUE(panel.get_IsTransitioning());
    CallbackDestroyer destroyer;
    destroyer.owner = panel.get_ownerGameObject().Get();
    destroyer.onChange = true;
    panel.AddChangeDelegate(destroyer.ChangeEntry());

    panel.OnInput(Record(InputEvent::Move));
    EXPECT_EQ(destroyer.owner, nullptr) << "the stopped enter destroyed the panel";
    EXPECT_EQ(hover.starts, 0);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_EQ(hover.starts, 0);
    EXPECT_EQ(destroyer.changesAfter, 0);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

class BiStatePanelTest : public InteractivePanelTest
{
protected:
    BiStateInteractivePanel& BiState()
    {
        BiStateInteractivePanel& panel = MakePanelOf<BiStateInteractivePanel>("drawer");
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
    const int finger = m_Touches->Down(900.0F, 700.0F);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_FALSE(panel.get_IsShown());
    EXPECT_EQ(panel.get_CurrentTransitionIndex(), 2);
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1}));

    // Hidden, the panel no longer listens: another press changes nothing.
    const int second = m_Touches->Down(900.0F, 700.0F);
    ASSERT_NO_FATAL_FAILURE(Frame());
    m_Touches->Lift(second);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1}));
}

TEST_F(BiStatePanelTest, ADestroyedShownPanelNoLongerHearsPressesOnEmptySpace)
{
    Manager();
    BiStateInteractivePanel& panel = BiState();
    panel.AddStateChangedDelegate({this, &BiStatePanelTest::Changed});
    panel.OnInput(Record(InputEvent::Tap, 1));
    ASSERT_TRUE(panel.get_IsShown());
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(panel.get_ownerGameObject()));
    const int finger = m_Touches->Down(900.0F, 700.0F);
    ASSERT_NO_FATAL_FAILURE(Frame());
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(states, (std::vector<int32_t>{0})) << "only the tap that showed it";
}

// Hiding stops the running enter, whose change callback destroys the
// drawer: its state callbacks hear no hiding of the destroyed drawer.
TEST_F(BiStatePanelTest, ADrawerItsStoppedEnterDestroysTellsNoHiding)
{
    Manager();
    BiStateInteractivePanel& panel = BiState();
    Slide(panel, kPanelEnterForward, 1.0F);
    panel.AddStateChangedDelegate({this, &BiStatePanelTest::Changed});
    panel.Enter();
    ASSERT_TRUE(panel.get_IsShown());
    ASSERT_TRUE(panel.get_IsTransitioning());
    CallbackDestroyer destroyer;
    destroyer.owner = panel.get_ownerGameObject().Get();
    destroyer.onChange = true;
    panel.AddChangeDelegate(destroyer.ChangeEntry());

    panel.Exit();
    EXPECT_EQ(destroyer.owner, nullptr) << "the stopped enter destroyed the drawer";
    EXPECT_EQ(states, (std::vector<int32_t>{BiStateInteractivePanel::kShown}));
    EXPECT_EQ(destroyer.changesAfter, 0);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The panel's own input callback destroys it on the tap through the UI
// manager: the tap shows nothing, so no listener hears the next press.
TEST_F(BiStatePanelTest, APanelItsInputCallbackDestroysOnTheTapNeitherShowsNorListens)
{
    Manager();
    BiStateInteractivePanel& panel = MakePanelOf<BiStateInteractivePanel>("drawer", true);
    panel.Start();
    panel.AddStateChangedDelegate({this, &BiStatePanelTest::Changed});
    CallbackDestroyer destroyer;
    destroyer.owner = panel.get_ownerGameObject().Get();
    destroyer.onInput = InputEvent::Tap;
    panel.AddInputDelegate(destroyer.InputEntry());
    const int finger = m_Touches->Down(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2);
    ASSERT_NO_FATAL_FAILURE(Frame());
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_EQ(destroyer.owner, nullptr) << "the tap reached the panel";
    const int outside = m_Touches->Down(900.0F, 700.0F);
    ASSERT_NO_FATAL_FAILURE(Frame());
    m_Touches->Lift(outside);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(states, std::vector<int32_t>{});
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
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
    BiStateInteractivePanel& panel = MakePanelOf<BiStateInteractivePanel>("drawer", false, false);
    panel.initialState = BiStateInteractivePanel::kShown;
    panel.get_ownerGameObject()->SetActive(true);
    panel.Start();
    ASSERT_TRUE(panel.get_IsShown());
    const int finger = m_Touches->Down(900.0F, 700.0F);
    ASSERT_NO_FATAL_FAILURE(Frame());
    m_Touches->Lift(finger);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_TRUE(panel.get_IsShown());

    // Hidden and shown again by taps: now the listener is there.
    panel.directTapShows = false;
    panel.OnInput(Record(InputEvent::Tap, 50));
    panel.OnInput(Record(InputEvent::Tap, 51));
    ASSERT_TRUE(panel.get_IsShown());
    const int second = m_Touches->Down(900.0F, 700.0F);
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_FALSE(panel.get_IsShown());
    m_Touches->Lift(second);
    ASSERT_NO_FATAL_FAILURE(Frame());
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

    RemoveUIManager(uiManager);
    UIManager::ClearInstance();
    BiStateInteractivePanel& alone = BiState();
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { alone.OnInput(Record(InputEvent::Tap, 9)); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace kit_test
