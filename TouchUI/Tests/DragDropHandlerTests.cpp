// The drag-and-drop handler over the recording animation engine: following
// the pointer with the grab offset and lift, drop-target changes, accepted
// and cancelled drops with the eased return, and the cancelling lock.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/TestSupport/FakeDragDropEngine.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"

namespace kit_test
{
namespace
{
using D = DragDropEvent;
using OrvelEngine::Vector3;

// A control that drags through its own handler, as the sprite controls do.
class DraggedControl : public InertControl, public IDragDropHost
{
public:
    DraggedControl(FakeAnimatedObject& object) : handler(this), m_Object(object) {}

    DragDropHandler handler;
    float dragLift = 0.0F;
    int32_t returnEasing = static_cast<int32_t>(EasingKind::Linear);
    float returnDuration = 1.0F;
    std::vector<InputEvent> inputs;

    float get_DragLift() override { return dragLift; }
    int32_t get_ReturnEasing() override { return returnEasing; }
    float get_ReturnDuration() override { return returnDuration; }

    bool get_IsDraggable() override { return true; }
    bool get_IsDragging() override { return handler.get_IsDragging(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { handler.set_DropTarget(target); }
    void FollowPointer(POINTER_INFO ptr) override { handler.FollowPointer(ptr); }
    void HandleDragDrop(KitoDragDropParams params) override { handler.HandleDragDrop(params); }
    OrvelEngine::GameObject* get_gameObject() override { return m_Object.AsGameObject(); }
    OrvelEngine::Transform* get_transform() override { return reinterpret_cast<OrvelEngine::Transform*>(&m_Object.transform); }
    std::string get_name() override { return m_Object.name; }
    void OnInput(POINTER_INFO ptr) override { inputs.push_back(ptr.eventKind); }

private:
    FakeAnimatedObject& m_Object;
};

struct EventLog
{
    std::vector<D> events;
    static void Heard(void* self, KitoDragDropParams p) { static_cast<EventLog*>(self)->events.push_back(p.eventKind); }
};

void ExpectAt(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3F);
    EXPECT_NEAR(actual.y, expected.y, 1e-3F);
    EXPECT_NEAR(actual.z, expected.z, 1e-3F);
}

class DragDropHandlerTest : public ::testing::Test
{
protected:
    RecordingAnimationEngine animations;
    FakeDragDropEngine engine;
    FakeDragCamera camera;
    FakeAnimatedObject& object = animations.NewObject("card");
    DraggedControl control{object};
    EventLog log;

    void SetUp() override { control.handler.AddDragDropDelegate({&log, &EventLog::Heard}); }

    KitoDragDropParams Params(D kind, POINTER_INFO ptr) { return KitoDragDropParams(kind, &control, ptr); }
    void BeginAt(float x, float y)
    {
        const POINTER_INFO ptr = engine.PointerAt(camera, x, y);
        control.HandleDragDrop(Params(D::Begin, ptr));
        control.FollowPointer(ptr);
    }
    void DragTo(float x, float y)
    {
        const POINTER_INFO ptr = engine.PointerAt(camera, x, y);
        control.FollowPointer(ptr);
        control.HandleDragDrop(Params(D::Dragged, ptr));
    }
    void DropAt(float x, float y)
    {
        POINTER_INFO ptr = engine.PointerAt(camera, x, y);
        ptr.eventKind = InputEvent::Release;
        control.HandleDragDrop(Params(D::Dropped, ptr));
    }
};

TEST_F(DragDropHandlerTest, AnUnacceptedDropEasesBackToTheLiftedStartThenSnapsToTheStart)
{
    object.position = {10.0F, 20.0F, 0.0F};
    control.dragLift = 2.0F;
    control.returnEasing = static_cast<int32_t>(EasingKind::QuadraticIn);
    control.returnDuration = 2.0F;
    BeginAt(10.0F, 20.0F);
    ExpectAt(control.handler.get_LiftedStartPosition(), {10.0F, 20.0F, -2.0F});
    DragTo(110.0F, 20.0F);
    ExpectAt(object.position, {110.0F, 20.0F, -2.0F});
    DropAt(110.0F, 20.0F);

    EXPECT_EQ(log.events, (std::vector<D>{D::Begin, D::Dragged, D::Dropped, D::Cancelled}));
    EXPECT_FALSE(control.handler.get_IsDragging());
    EXPECT_TRUE(control.handler.get_IsCancelling());
    EXPECT_EQ(control.inputs, (std::vector<InputEvent>{InputEvent::ReleasedOutside}));

    // Half the host's duration along its quadratic curve: a quarter of the way.
    animations.Frame(1.0F);
    ExpectAt(object.position, {85.0F, 20.0F, -2.0F});
    // A new drag cannot begin while the control is on its way back.
    control.HandleDragDrop(Params(D::Begin, engine.PointerAt(camera, 85.0F, 20.0F)));
    EXPECT_FALSE(control.handler.get_IsDragging());
    EXPECT_EQ(log.events.back(), D::Cancelled);

    animations.Frame(1.5F);
    ExpectAt(object.position, {10.0F, 20.0F, 0.0F});
    EXPECT_FALSE(control.handler.get_IsCancelling());
    EXPECT_EQ(log.events, (std::vector<D>{D::Begin, D::Dragged, D::Dropped, D::Cancelled, D::CancelDone}));
    EXPECT_EQ(engine.messages.back(), (SentDragMessage{object.AsGameObject(), D::CancelDone}));

    // Once back, the control can be dragged again.
    BeginAt(10.0F, 20.0F);
    EXPECT_TRUE(control.handler.get_IsDragging());
}

TEST_F(DragDropHandlerTest, WithoutTheAnimatedReturnTheControlStaysAndNoDragBeginsUntilTheFlagIsCleared)
{
    control.handler.set_AnimateCancelReturn(false);
    BeginAt(0.0F, 0.0F);
    DragTo(50.0F, 30.0F);
    DropAt(50.0F, 30.0F);
    animations.Frame(5.0F);
    ExpectAt(object.position, {50.0F, 30.0F, 0.0F});
    EXPECT_TRUE(control.handler.get_IsCancelling());
    EXPECT_EQ(log.events.back(), D::Cancelled);

    control.HandleDragDrop(Params(D::Begin, engine.PointerAt(camera, 50.0F, 30.0F)));
    EXPECT_FALSE(control.handler.get_IsDragging());
    control.handler.ResetCancelling();
    control.HandleDragDrop(Params(D::Begin, engine.PointerAt(camera, 50.0F, 30.0F)));
    EXPECT_TRUE(control.handler.get_IsDragging());
    ExpectAt(control.handler.get_StartLocalPosition(), {50.0F, 30.0F, 0.0F});
}

TEST_F(DragDropHandlerTest, AnAcceptedDropEndsTheDragWhereTheControlLies)
{
    FakeAnimatedObject& slot = animations.NewObject("slot");
    BeginAt(0.0F, 0.0F);
    DragTo(40.0F, 0.0F);
    control.set_DropTarget(slot.AsGameObject());
    control.handler.set_DropAccepted(true);
    DropAt(40.0F, 0.0F);
    animations.Frame(2.0F);
    EXPECT_FALSE(control.handler.get_IsDragging());
    EXPECT_FALSE(control.handler.get_IsCancelling());
    EXPECT_EQ(control.handler.get_DropTarget(), nullptr);
    ExpectAt(object.position, {40.0F, 0.0F, 0.0F});
    EXPECT_EQ(log.events, (std::vector<D>{D::Begin, D::Dragged, D::DragEnter, D::Dropped}));
    EXPECT_TRUE(control.inputs.empty());
}

TEST_F(DragDropHandlerTest, MovingBetweenTargetsTellsTheOldTargetFirstAndTheControlToo)
{
    FakeAnimatedObject& a = animations.NewObject("a");
    FakeAnimatedObject& b = animations.NewObject("b");
    OrvelEngine::GameObject* self = object.AsGameObject();
    BeginAt(0.0F, 0.0F);
    engine.messages.clear();
    log.events.clear();

    control.set_DropTarget(a.AsGameObject());
    control.set_DropTarget(a.AsGameObject()); // the same target again: nothing
    control.set_DropTarget(self);             // its own object: nothing
    EXPECT_EQ(control.handler.get_DropTarget(), a.AsGameObject());
    control.set_DropTarget(b.AsGameObject());

    EXPECT_EQ(log.events, (std::vector<D>{D::DragEnter, D::DragExit, D::DragEnter}));
    const std::vector<SentDragMessage> expected{
        {a.AsGameObject(), D::DragEnter}, {self, D::DragEnter}, {a.AsGameObject(), D::DragExit},
        {self, D::DragExit},              {b.AsGameObject(), D::DragEnter}, {self, D::DragEnter},
    };
    EXPECT_EQ(engine.messages, expected);
}

TEST_F(DragDropHandlerTest, AControlPickedUpOffCentreKeepsItsOffsetAndLift)
{
    object.position = {100.0F, 100.0F, 5.0F};
    control.dragLift = 1.5F;
    BeginAt(112.0F, 94.0F); // right of and below the control's centre
    ExpectAt(control.handler.get_GrabOffset(), {-12.0F, 6.0F, 0.0F});
    for (float x : {150.0F, 300.0F, -20.0F})
    {
        DragTo(x, 10.0F);
        ExpectAt(object.position, {x - 12.0F, 16.0F, 3.5F});
    }
}

TEST_F(DragDropHandlerTest, TheReturnTargetLiesInTheParentsSpace)
{
    FakeAnimatedObject& parent = animations.NewObject("panel");
    parent.position = {200.0F, 0.0F, 0.0F};
    engine.SetParent(object, &parent);
    object.position = {10.0F, 10.0F, 0.0F};
    control.dragLift = 1.0F;
    BeginAt(210.0F, 10.0F);
    ExpectAt(control.handler.get_LiftedStartPosition(), {10.0F, 10.0F, -1.0F});
    DragTo(260.0F, 10.0F);
    ExpectAt(object.position, {60.0F, 10.0F, -1.0F});
    DropAt(260.0F, 10.0F);
    animations.Frame(0.5F);
    ExpectAt(object.position, {35.0F, 10.0F, -1.0F});
    animations.Frame(0.6F);
    ExpectAt(object.position, {10.0F, 10.0F, 0.0F});
}

TEST_F(DragDropHandlerTest, ClearingIsDraggingMidDragCancelsAndReplacingTheFollowCallbackStopsTheMove)
{
    struct Follow
    {
        int calls = 0;
        static void On(void* self, POINTER_INFO) { ++static_cast<Follow*>(self)->calls; }
    } follow;
    BeginAt(0.0F, 0.0F);
    control.handler.SetFollowCallback({&follow, &Follow::On});
    DragTo(30.0F, 0.0F);
    EXPECT_EQ(follow.calls, 1);
    ExpectAt(object.position, {0.0F, 0.0F, 0.0F});

    control.handler.set_IsDragging(false);
    EXPECT_EQ(log.events.back(), D::Cancelled);
    EXPECT_TRUE(control.handler.get_IsCancelling());
    control.handler.set_IsDragging(false); // not dragging: no second cancel
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), D::Cancelled), 1);
}
} // namespace
} // namespace kit_test

#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
namespace
{
// The bench's boxes as the handler sees them.
class BoxDragEngine : public DragDropEngine
{
public:
    BoxDragEngine() { m_Previous = SetDragDropEngine(this); }
    ~BoxDragEngine() override { SetDragDropEngine(m_Previous); }
    std::map<OrvelEngine::Transform*, FakeBoxCollider*> boxes;
    std::vector<SentDragMessage> messages;

    OrvelEngine::Vector3 Position(OrvelEngine::Transform* t) override { return boxes.at(t)->position; }
    void SetPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { boxes.at(t)->position = v; }
    OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* t) override { return boxes.at(t)->position; }
    void SetLocalPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { boxes.at(t)->position = v; }
    OrvelEngine::Transform* Parent(OrvelEngine::Transform*) override { return nullptr; }
    OrvelEngine::Vector3 InverseTransformPoint(OrvelEngine::Transform*, OrvelEngine::Vector3 p) override { return p; }
    OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera*) override { return {0.0F, 0.0F, 1.0F}; }
    OrvelEngine::Vector3 WorldToScreenPoint(OrvelEngine::Camera*, OrvelEngine::Vector3 p) override { return {p.x, p.y, p.z + 100.0F}; }
    OrvelEngine::Ray ScreenPointToRay(OrvelEngine::Camera*, OrvelEngine::Vector3 s) override
    {
        return OrvelEngine::Ray::Make({s.x, s.y, -100.0F}, {0.0F, 0.0F, 1.0F});
    }
    void SendDragDropMessage(OrvelEngine::GameObject* g, const KitoDragDropParams& p) override { messages.push_back({g, p.eventKind}); }

private:
    DragDropEngine* m_Previous = nullptr;
};

class HandlerControl : public RecordingControl
{
public:
    HandlerControl(std::string name, FakeBoxCollider* collider) : RecordingControl(std::move(name), collider), handler(this) {}
    DragDropHandler handler;
    bool get_IsDragging() override { return handler.get_IsDragging(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { handler.set_DropTarget(target); }
    void FollowPointer(POINTER_INFO ptr) override { handler.FollowPointer(ptr); }
    void HandleDragDrop(KitoDragDropParams params) override { handler.HandleDragDrop(params); }
};

class DragThroughTheManagerTest : public KitHarness
{
protected:
    RecordingAnimationEngine animations;
    BoxDragEngine engine;
};

TEST_F(DragThroughTheManagerTest, AFingerDragsTheControlOverADropTargetAndARefusedDropSendsItBack)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    manager.defaultDragLift = 0.0F;
    HandlerControl& card = AddControl<HandlerControl>("card", 200, 200, 40, 40);
    card.draggable = true;
    // The return's animation moves engine objects, which the bench's boxes
    // are not: the refused drop leaves the card where it fell.
    card.handler.set_AnimateCancelReturn(false);
    engine.boxes[card.get_transform()] = &card.Collider();
    FakeBoxCollider& slot = AddPlainCollider("slot", 500, 200, 100, 100, 5.0F);

    const int finger = m_Touches.Down(210, 200);
    Step();
    m_Touches.Move(finger, 240, 200);
    Step();
    ASSERT_TRUE(card.handler.get_IsDragging());
    m_Touches.Move(finger, 510, 200);
    Step();
    // The card keeps the offset the finger had when the drag began and
    // finds the slot beneath it.
    EXPECT_NEAR(card.Collider().position.x, 470.0F, 1e-3F);
    EXPECT_EQ(card.handler.get_DropTarget(), slot.AsGameObject());
    EXPECT_NE(std::find(engine.messages.begin(), engine.messages.end(), SentDragMessage{slot.AsGameObject(), D::DragEnter}),
              engine.messages.end());

    m_Touches.Lift(finger);
    Step();
    EXPECT_TRUE(card.handler.get_IsCancelling());
    EXPECT_FALSE(card.handler.get_IsDragging());
    EXPECT_EQ(card.handler.get_DropTarget(), nullptr);
    EXPECT_EQ(card.Events().back(), InputEvent::ReleasedOutside);
    EXPECT_EQ(engine.messages.back(), (SentDragMessage{card.get_gameObject(), D::Cancelled}));
    // No pointer targets the card any more.
    POINTER_INFO record{};
    EXPECT_FALSE(manager.GetPointerFor(&card, record));
}
} // namespace
} // namespace kit_test
