// The drag-and-drop handler on the real engine: following the pointer with
// the grab offset and lift, drop-target changes and the messages they send,
// accepted and cancelled drops with the eased return on the kit's
// animation clock, and the cancelling lock; then a finger dragging a
// control through the UI manager over a drop target.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/Tests/DragSceneBench.h"

namespace kit_test
{
namespace
{
using D = DragDropEvent;
using Durnex::Ref;
using OrvelEngine::Vector3;
using namespace kit_drag;

// A control that drags through its own handler, as the sprite controls do.
class DraggedControl : public InertControl, public IDragDropHost
{
public:
    // Declared first, so it is constructed with a pointer back to this control before the fields
    // that the host getters below read have their values.
    DragDropHandler handler;
    float dragLift = 0.0F;
    // With the default linear curve and a duration of 1, half a second on the animation clock
    // covers half of the way back.
    int32_t returnEasing = static_cast<int32_t>(EasingKind::Linear);
    float returnDuration = 1.0F;
    std::vector<InputEvent> inputs;
    // Empty until the fixture assigns it. get_transform reads through its gameObject pointer, so
    // the object has to be set before the first drag begins.
    Placed object;

    DraggedControl() : handler(this) {}

    float get_DragLift() override { return dragLift; }
    int32_t get_ReturnEasing() override { return returnEasing; }
    float get_ReturnDuration() override { return returnDuration; }

    bool get_IsDraggable() override { return true; }
    bool get_IsDragging() override { return handler.get_IsDragging(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { handler.set_DropTarget(target); }
    void FollowPointer(POINTER_INFO ptr) override { handler.FollowPointer(ptr); }
    void HandleDragDrop(KitoDragDropParams params) override { handler.HandleDragDrop(params); }
    OrvelEngine::GameObject* get_gameObject() override { return object.AsGameObject(); }
    OrvelEngine::Transform* get_transform() override { return object.gameObject->get_transform().Get(); }
    std::string get_name() override { return "card"; }
    void OnInput(POINTER_INFO ptr) override { inputs.push_back(ptr.eventKind); }
};

struct EventLog
{
    std::vector<D> events;
    // Static with an untyped first argument, because the handler's delegate is a pair of an object
    // pointer and a plain function; the cast restores the log that was registered with it.
    static void Heard(void* self, KitoDragDropParams p) { static_cast<EventLog*>(self)->events.push_back(p.eventKind); }
};

void ExpectAt(Vector3 actual, Vector3 expected)
{
    // Positions come from camera rays and float sums, so they are compared within a thousandth of
    // a unit and not bit for bit.
    EXPECT_NEAR(actual.x, expected.x, 1e-3F);
    EXPECT_NEAR(actual.y, expected.y, 1e-3F);
    EXPECT_NEAR(actual.z, expected.z, 1e-3F);
}

class DragDropHandlerTest : public DragBench
{
protected:
    // Made and freed while the engine runs, as everything it allocates.
    std::unique_ptr<DraggedControl> control;
    Placed object;
    EventLog log;

    void SetUp() override
    {
        // A failed ASSERT inside StartWith only returns from StartWith. This wrapper also ends
        // SetUp, so nothing below runs without a scene. The scene has no UI manager, so the tests
        // feed the handler its events themselves.
        ASSERT_NO_FATAL_FAILURE(StartWith(false));
        // The object carries a message receiver, so what the handler sends to the control's own
        // object shows up in Messages() beside what a drop target hears.
        object = NewObject("card");
        control = std::make_unique<DraggedControl>();
        control->object = object;
        // The delegate keeps the plain address of the log. That holds because the log is a fixture
        // member and TearDown destroys the control first.
        control->handler.AddDragDropDelegate({&log, &EventLog::Heard});
    }
    void TearDown() override
    {
        control.reset();
        // Swapping with an empty temporary gives the buffer back now. Calling clear() would keep
        // the capacity until the fixture is destroyed, which is after the bench has stopped.
        std::vector<D>().swap(log.events);
        StopDragBench();
    }

    KitoDragDropParams Params(D kind, POINTER_INFO ptr) { return KitoDragDropParams(kind, control.get(), ptr); }
    void BeginAt(float x, float y)
    {
        const POINTER_INFO ptr = PointerAt(x, y);
        control->HandleDragDrop(Params(D::Begin, ptr));
        control->FollowPointer(ptr);
    }
    void DragTo(float x, float y)
    {
        const POINTER_INFO ptr = PointerAt(x, y);
        // The control moves before the event goes out, so a listener that hears Dragged finds it
        // at its new place.
        control->FollowPointer(ptr);
        control->HandleDragDrop(Params(D::Dragged, ptr));
    }
    void DropAt(float x, float y)
    {
        POINTER_INFO ptr = PointerAt(x, y);
        // PointerAt marks its pointer as a drag, while a drop comes from a release. There is no
        // follow step here, so the control is dropped where the last DragTo left it.
        ptr.eventKind = InputEvent::Release;
        control->HandleDragDrop(Params(D::Dropped, ptr));
    }
};

TEST_F(DragDropHandlerTest, AnUnacceptedDropEasesBackToTheLiftedStartThenSnapsToTheStart)
{
    SetLocal(object, {10.0F, 20.0F, 0.0F});
    control->dragLift = 2.0F;
    control->returnEasing = static_cast<int32_t>(EasingKind::QuadraticIn);
    control->returnDuration = 2.0F;
    BeginAt(10.0F, 20.0F);
    // The lift is taken off z, towards the camera at z = -100: a start at z 0 with a lift of 2
    // gives -2. This point, not the start itself, is the goal of the eased return.
    ExpectAt(control->handler.get_LiftedStartPosition(), {10.0F, 20.0F, -2.0F});
    DragTo(110.0F, 20.0F);
    ExpectAt(LocalOf(object), {110.0F, 20.0F, -2.0F});
    DropAt(110.0F, 20.0F);

    // Nobody accepted the drop, so Cancelled follows Dropped within the same call, before any
    // frame has run.
    EXPECT_EQ(log.events, (std::vector<D>{D::Begin, D::Dragged, D::Dropped, D::Cancelled}));
    EXPECT_FALSE(control->handler.get_IsDragging());
    EXPECT_TRUE(control->handler.get_IsCancelling());
    EXPECT_EQ(control->inputs, (std::vector<InputEvent>{InputEvent::ReleasedOutside}));

    // Half the host's duration along its quadratic curve: a quarter of the way.
    Advance(1.0F);
    // At 1 of 2 seconds the quadratic curve gives 0.5 * 0.5 = 0.25, so x is 110 - 100 * 0.25 = 85.
    // The depth stays at -2 because the return still runs at the lifted height.
    ExpectAt(LocalOf(object), {85.0F, 20.0F, -2.0F});
    // A new drag cannot begin while the control is on its way back.
    control->HandleDragDrop(Params(D::Begin, PointerAt(85.0F, 20.0F)));
    EXPECT_FALSE(control->handler.get_IsDragging());
    EXPECT_EQ(log.events.back(), D::Cancelled);

    // The clock now stands 2.5 seconds after the drop, past the duration of 2. The frame ends the
    // return, and z goes from -2 to the start's 0 in one step.
    Advance(1.5F);
    ExpectAt(LocalOf(object), {10.0F, 20.0F, 0.0F});
    EXPECT_FALSE(control->handler.get_IsCancelling());
    EXPECT_EQ(log.events, (std::vector<D>{D::Begin, D::Dragged, D::Dropped, D::Cancelled, D::CancelDone}));
    EXPECT_EQ(Messages().back(), (SentDragMessage{object.AsGameObject(), D::CancelDone}));

    // Once back, the control can be dragged again.
    BeginAt(10.0F, 20.0F);
    EXPECT_TRUE(control->handler.get_IsDragging());
}

TEST_F(DragDropHandlerTest, WithoutTheAnimatedReturnTheControlStaysAndNoDragBeginsUntilTheFlagIsCleared)
{
    // This switches off only the eased way back. The drop is still cancelled, and the cancelling
    // flag then stays up until ResetCancelling is called.
    control->handler.set_AnimateCancelReturn(false);
    BeginAt(0.0F, 0.0F);
    DragTo(50.0F, 30.0F);
    DropAt(50.0F, 30.0F);
    // Five times the host's duration, to show that neither the position nor the flag changes with
    // time.
    Advance(5.0F);
    ExpectAt(LocalOf(object), {50.0F, 30.0F, 0.0F});
    EXPECT_TRUE(control->handler.get_IsCancelling());
    EXPECT_EQ(log.events.back(), D::Cancelled);

    control->HandleDragDrop(Params(D::Begin, PointerAt(50.0F, 30.0F)));
    EXPECT_FALSE(control->handler.get_IsDragging());
    control->handler.ResetCancelling();
    control->HandleDragDrop(Params(D::Begin, PointerAt(50.0F, 30.0F)));
    EXPECT_TRUE(control->handler.get_IsDragging());
    // The new drag records its own start, so a later return would aim at (50, 30) and not at the
    // origin of the first drag.
    ExpectAt(control->handler.get_StartLocalPosition(), {50.0F, 30.0F, 0.0F});
}

TEST_F(DragDropHandlerTest, AnAcceptedDropEndsTheDragWhereTheControlLies)
{
    Placed slot = NewObject("slot");
    BeginAt(0.0F, 0.0F);
    DragTo(40.0F, 0.0F);
    control->set_DropTarget(slot.AsGameObject());
    // Acceptance has to be in place before the drop is handled, since the drop itself decides
    // between ending and cancelling.
    control->handler.set_DropAccepted(true);
    DropAt(40.0F, 0.0F);
    // Twice the return duration: had a return been started, the control would have left x = 40 and
    // CancelDone would be in the log.
    Advance(2.0F);
    EXPECT_FALSE(control->handler.get_IsDragging());
    EXPECT_FALSE(control->handler.get_IsCancelling());
    EXPECT_EQ(control->handler.get_DropTarget(), nullptr);
    ExpectAt(LocalOf(object), {40.0F, 0.0F, 0.0F});
    // The drop clears the target without a DragExit, and neither Cancelled nor CancelDone follows.
    EXPECT_EQ(log.events, (std::vector<D>{D::Begin, D::Dragged, D::DragEnter, D::Dropped}));
    EXPECT_TRUE(control->inputs.empty());
}

// What each event's record says of its pointer: the slot and the camera,
// which only a record that came from a pointer carries.
struct PointerLog
{
    struct Heard
    {
        D kind;
        // An empty record has slot 0, so a test must put another number in a real pointer for the
        // two to differ.
        int32_t slot;
        bool hasCamera;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    static void Hear(void* self, KitoDragDropParams p)
    {
        static_cast<PointerLog*>(self)->heard.push_back({p.eventKind, p.ptr.slot, p.ptr.camera != nullptr});
    }
};

TEST_F(DragDropHandlerTest, OnlyTheManagersEventsCarryThePointerTheHandlersOwnComeWithAnEmptyRecord)
{
    PointerLog pointers;
    control->handler.AddDragDropDelegate({&pointers, &PointerLog::Hear});
    Placed slot = NewObject("slot");
    // Sends an event as the manager would, with a pointer that has a camera and slot 3. The
    // control is never told to follow, because only the records matter here.
    auto from = [&](D kind) {
        POINTER_INFO ptr = PointerAt(20.0F, 0.0F);
        ptr.slot = 3;
        control->HandleDragDrop(Params(kind, ptr));
    };
    from(D::Begin);
    from(D::Dragged);
    // Setting and clearing the target makes the handler raise DragEnter and DragExit on its own,
    // with no pointer passed in.
    control->set_DropTarget(slot.AsGameObject());
    control->set_DropTarget(nullptr);
    from(D::Dropped); // not accepted: cancelled, then eased back
    Advance(2.0F);

    const std::vector<PointerLog::Heard> expected{
        {D::Begin, 3, true},   {D::Dragged, 3, true},     {D::DragEnter, 0, false},  {D::DragExit, 0, false},
        {D::Dropped, 3, true}, {D::Cancelled, 0, false}, {D::CancelDone, 0, false},
    };
    EXPECT_EQ(pointers.heard, expected);
    // The control still lets go of the pointer that dragged it.
    EXPECT_EQ(control->inputs, (std::vector<InputEvent>{InputEvent::ReleasedOutside}));
}

TEST_F(DragDropHandlerTest, MovingBetweenTargetsTellsTheOldTargetFirstAndTheControlToo)
{
    Placed a = NewObject("a");
    Placed b = NewObject("b");
    OrvelEngine::GameObject* self = object.AsGameObject();
    BeginAt(0.0F, 0.0F);
    // Both logs are emptied after the drag has begun, so the lists below hold nothing but the
    // target changes.
    Messages().clear();
    log.events.clear();

    control->set_DropTarget(a.AsGameObject());
    control->set_DropTarget(a.AsGameObject()); // the same target again: nothing
    control->set_DropTarget(self);             // its own object: nothing
    EXPECT_EQ(control->handler.get_DropTarget(), a.AsGameObject());
    control->set_DropTarget(b.AsGameObject());

    // The delegate hears each change once, while the messages go to the target and to the
    // control's own object: three events here, six messages below.
    EXPECT_EQ(log.events, (std::vector<D>{D::DragEnter, D::DragExit, D::DragEnter}));
    const std::vector<SentDragMessage> expected{
        {a.AsGameObject(), D::DragEnter}, {self, D::DragEnter}, {a.AsGameObject(), D::DragExit},
        {self, D::DragExit},              {b.AsGameObject(), D::DragEnter}, {self, D::DragEnter},
    };
    EXPECT_EQ(Messages(), expected);
}

TEST_F(DragDropHandlerTest, AControlPickedUpOffCentreKeepsItsOffsetAndLift)
{
    SetLocal(object, {100.0F, 100.0F, 5.0F});
    control->dragLift = 1.5F;
    BeginAt(112.0F, 94.0F); // right of and below the control's centre
    // The offset is the control's centre minus the pointer: 100 - 112 = -12 and 100 - 94 = 6. The
    // depth of 5 is left out of it.
    ExpectAt(control->handler.get_GrabOffset(), {-12.0F, 6.0F, 0.0F});
    // The last step jumps back past the start, which would show an offset that added up from one
    // step to the next.
    for (float x : {150.0F, 300.0F, -20.0F})
    {
        DragTo(x, 10.0F);
        // For the pointer at (150, 10) the control lies at (138, 16), and z is the start's 5 less
        // the lift of 1.5.
        ExpectAt(LocalOf(object), {x - 12.0F, 16.0F, 3.5F});
    }
}

TEST_F(DragDropHandlerTest, TheReturnTargetLiesInTheParentsSpace)
{
    Placed parent = NewObject("panel");
    SetLocal(parent, {200.0F, 0.0F, 0.0F});
    SetParent(object, parent);
    // Placed after the parenting, so these numbers are local to the panel whatever the change of
    // parent did to them. In the world the object is at x = 210, where the drag picks it up.
    SetLocal(object, {10.0F, 10.0F, 0.0F});
    control->dragLift = 1.0F;
    BeginAt(210.0F, 10.0F);
    ExpectAt(control->handler.get_LiftedStartPosition(), {10.0F, 10.0F, -1.0F});
    DragTo(260.0F, 10.0F);
    // The pointer at world x 260 is 60 in the panel, whose origin is at 200.
    ExpectAt(LocalOf(object), {60.0F, 10.0F, -1.0F});
    DropAt(260.0F, 10.0F);
    Advance(0.5F);
    // Half of the linear way from 60 back to 10 is 35. A goal kept in world space would pull the
    // control towards 210 instead.
    ExpectAt(LocalOf(object), {35.0F, 10.0F, -1.0F});
    Advance(0.6F);
    ExpectAt(LocalOf(object), {10.0F, 10.0F, 0.0F});
}

TEST_F(DragDropHandlerTest, ClearingIsDraggingMidDragCancelsAndReplacingTheFollowCallbackStopsTheMove)
{
    struct Follow
    {
        int calls = 0;
        static void On(void* self, POINTER_INFO) { ++static_cast<Follow*>(self)->calls; }
    } follow;
    BeginAt(0.0F, 0.0F);
    // Replaced only after the drag has begun. From here the callback takes the place of the
    // handler's own move, so the control stays at the origin while the call is counted.
    control->handler.SetFollowCallback({&follow, &Follow::On});
    DragTo(30.0F, 0.0F);
    EXPECT_EQ(follow.calls, 1);
    ExpectAt(LocalOf(object), {0.0F, 0.0F, 0.0F});

    // Clearing the flag during a drag is a cancel, with its event and the cancelling state, and
    // not a silent stop.
    control->handler.set_IsDragging(false);
    EXPECT_EQ(log.events.back(), D::Cancelled);
    EXPECT_TRUE(control->handler.get_IsCancelling());
    control->handler.set_IsDragging(false); // not dragging: no second cancel
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), D::Cancelled), 1);
}

class DragThroughTheManagerTest : public DragBench
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWith(true)); }
    void TearDown() override { StopDragBench(); }

    // A card at (200, 200) that is left where a refused drop lets it fall,
    // and a slot with a box at (500, 200) to drop it on.
    struct CardAndSlot
    {
        DragCard* card = nullptr;
        OrvelEngine::GameObject* cardObject = nullptr;
        Placed slot;
    };
    // Returns nothing and fills the scene through a reference, because ASSERT macros can only be
    // used in functions returning void.
    void PlaceCardAndSlot(CardAndSlot& scene)
    {
        UIManager* manager = UIManager::get_instance();
        ASSERT_NE(manager, nullptr);
        manager->defaultDragLift = 0.0F;
        scene.card = NewCard({200, 200, 0});
        ASSERT_NE(scene.card, nullptr);
        scene.cardObject = scene.card->get_gameObject();
        // The card's handler is made in its Awake, so this also shows that the component was woken
        // when it was added.
        ASSERT_NE(scene.card->handler, nullptr);
        scene.card->handler->set_AnimateCancelReturn(false);
        // At z = 5 the slot lies behind the card as the camera sees it. Its box, 100 wide, covers
        // x from 450 to 550.
        scene.slot = NewObject("slot", {500, 200, 5});
        AddBox(scene.slot.AsGameObject(), {100, 100, 1}, false);
        Frame();
    }
};

TEST_F(DragThroughTheManagerTest, AFingerDragsTheControlOverADropTargetAndARefusedDropSendsItBack)
{
    CardAndSlot scene;
    ASSERT_NO_FATAL_FAILURE(PlaceCardAndSlot(scene));
    DragCard* card = scene.card;
    OrvelEngine::GameObject* cardObject = scene.cardObject;
    const Placed slot = scene.slot;

    const int finger = m_Touches->Down(210, 200);
    Frame();
    m_Touches->Move(finger, 240, 200);
    Frame();
    ASSERT_TRUE(card->handler->get_IsDragging());
    // The drag began with the pointer at 240 and the card still at 200, an offset of -40. At 510
    // the pointer is over the slot and the card's centre is at 470.
    m_Touches->Move(finger, 510, 200);
    Frame();
    // The card keeps the offset the finger had when the drag began and
    // finds the slot beneath it.
    EXPECT_NEAR(cardObject->get_transform()->get_position().x, 470.0F, 1e-3F);
    EXPECT_EQ(card->handler->get_DropTarget(), slot.AsGameObject());
    EXPECT_NE(std::find(Messages().begin(), Messages().end(), SentDragMessage{slot.AsGameObject(), D::DragEnter}), Messages().end());

    m_Touches->Lift(finger);
    Frame();
    EXPECT_TRUE(card->handler->get_IsCancelling());
    EXPECT_FALSE(card->handler->get_IsDragging());
    EXPECT_EQ(card->handler->get_DropTarget(), nullptr);
    EXPECT_EQ(card->lastInput, InputEvent::ReleasedOutside);
    // With the animated return off, Cancelled is the last message; no CancelDone comes after it.
    EXPECT_EQ(Messages().back(), (SentDragMessage{cardObject, D::Cancelled}));
    // No pointer targets the card any more.
    POINTER_INFO record{};
    EXPECT_FALSE(UIManager::get_instance()->GetPointerFor(card, record));
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(DragThroughTheManagerTest, ADropTargetDestroyedMidDragIsLeftAndTheDropStillEndsTheDrag)
{
    CardAndSlot scene;
    ASSERT_NO_FATAL_FAILURE(PlaceCardAndSlot(scene));
    DragCard* card = scene.card;
    OrvelEngine::GameObject* cardObject = scene.cardObject;
    const Placed slot = scene.slot;

    const int finger = m_Touches->Down(210, 200);
    Frame();
    m_Touches->Move(finger, 240, 200);
    Frame();
    m_Touches->Move(finger, 510, 200);
    Frame();
    ASSERT_EQ(card->handler->get_DropTarget(), slot.AsGameObject());

    // Destroyed at once and not at the end of a frame, so the handler still holds this target when
    // the next move arrives.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(slot.AsGameObject()));
    Messages().clear();
    m_Touches->Move(finger, 520, 200);
    Frame();
    // The gone target is left without a word to it; the card hears the exit.
    EXPECT_EQ(card->handler->get_DropTarget(), nullptr);
    // The exit is sent before the drag step, and the log was cleared after the destruction, so a
    // message to the slot would appear here.
    EXPECT_EQ(Messages(), (std::vector<SentDragMessage>{{cardObject, D::DragExit}, {cardObject, D::Dragged}}));
    m_Touches->Lift(finger);
    Frame();
    EXPECT_FALSE(card->handler->get_IsDragging());
    EXPECT_TRUE(card->handler->get_IsCancelling());
    EXPECT_EQ(card->lastInput, InputEvent::ReleasedOutside);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace kit_test
