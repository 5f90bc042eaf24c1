// The UI manager's drag steps: the start of a drag outside the tap area,
// the drop target under each UI camera and the drop itself.
#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
namespace
{
using D = DragDropEvent;

// Plays touches frame by frame against controls that record their drag events apart from their
// input events. PressAndMove spends one frame on the press and one on the move, and leaves the
// finger down; its result is needed to move or lift that finger later. A move out of the tap area
// only begins the drag, and the drag steps that follow look for a drop target, until the lift
// drops the control.
class UIManagerDragTest : public KitHarness
{
protected:
    // A touch that presses at (x, y), moves by dx and comes back to
    // dispatch once more held still.
    int PressAndMove(float x, float y, float dx)
    {
        const int finger = m_Touches.Down(x, y);
        // The press needs a frame of its own, so that the move is measured from (x, y).
        Step();
        m_Touches.Move(finger, x + dx, y);
        Step();
        return finger;
    }
};

TEST_F(UIManagerDragTest, DraggableControlMovedFivePixelsDoesNotDragAndNinePixelsBeginsThenDrags)
{
    AddManager(PointerMode::Touch);
    RecordingControl& item = AddControl("item", 200, 200);
    item.draggable = true;
    // Five pixels stay inside the tap area, so the lift below is still a tap.
    const int finger = PressAndMove(200, 200, 5);
    EXPECT_TRUE(item.dragEvents.empty());
    m_Touches.Lift(finger);
    Step();
    EXPECT_EQ(item.Events().back(), InputEvent::Tap);

    item.Clear();
    // Nine pixels leave the tap area. The frame of the move gives Begin alone; Dragged first comes
    // with the next frame.
    const int second = PressAndMove(200, 200, 9);
    EXPECT_EQ(item.dragEvents, (std::vector<D>{D::Begin}));
    Step(); // held still: the drag step runs, the control hears no input
    EXPECT_EQ(item.dragEvents, (std::vector<D>{D::Begin, D::Dragged}));
    EXPECT_EQ(item.Events(), (std::vector<InputEvent>{InputEvent::Press, InputEvent::Drag}));
    m_Touches.Lift(second);
    Step();
    EXPECT_EQ(item.dragEvents.back(), D::Dropped);
}

TEST_F(UIManagerDragTest, UnusableOrBlockedControlsDoNotStartADrag)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    RecordingControl& item = AddControl("item", 200, 200);
    item.draggable = true;
    item.usable = false;
    PressAndMove(200, 200, 20);
    EXPECT_TRUE(item.dragEvents.empty());

    item.usable = true;
    item.Clear();
    // The finger from the first half is still down, so this press is a second touch.
    const int finger = m_Touches.Down(200, 200);
    Step();
    // Locked after the press, so the item is already the target and only the lock can hold the
    // drag back; 30 pixels would be far enough.
    manager.LockInput();
    m_Touches.Move(finger, 230, 200);
    Step();
    EXPECT_TRUE(item.dragEvents.empty());
}

TEST_F(UIManagerDragTest, DropTargetFollowsWhatLiesUnderTheDraggedControl)
{
    AddManager(PointerMode::Touch);
    RecordingControl& item = AddControl("item", 200, 200, 40, 40);
    item.draggable = true;
    BenchBox slot = AddPlainCollider("slot", 500, 200, 100, 100, 5.0F);
    const int finger = PressAndMove(200, 200, 20);
    // Without a drag the null drop targets below would pass for the wrong reason.
    ASSERT_TRUE(item.dragging);
    m_Touches.Move(finger, 300, 200);
    Step();
    EXPECT_EQ(item.dropTarget, nullptr);
    m_Touches.Move(finger, 500, 200);
    Step();
    EXPECT_EQ(item.dropTarget, slot.AsGameObject());
    m_Touches.Move(finger, 800, 200);
    Step();
    EXPECT_EQ(item.dropTarget, nullptr);
}

TEST_F(UIManagerDragTest, DropMaskOfNoLayersStillDrops)
{
    AddManager(PointerMode::Touch);
    RecordingControl& item = AddControl("item", 200, 200);
    item.draggable = true;
    item.dropLayers = 0;
    AddPlainCollider("slot", 260, 200, 100, 100, 5.0F);
    // The finger ends at 260, right on the slot, so only the empty mask keeps the target null.
    // Lifting in the very next frame leaves no Dragged between Begin and Dropped.
    const int finger = PressAndMove(200, 200, 60);
    m_Touches.Lift(finger);
    Step();
    EXPECT_EQ(item.dropTarget, nullptr);
    EXPECT_EQ(item.dragEvents, (std::vector<D>{D::Begin, D::Dropped}));
}

TEST_F(UIManagerDragTest, DropTargetComesFromTheSecondCameraWhenTheFirstSeesOnlyTheDraggedControl)
{
    BenchCamera* second = AddCamera({1000, 0, 0});
    AddManager(PointerMode::Touch, {m_MainCamera, second});
    // The dragged control covers the whole first camera.
    RecordingControl& item = AddControl("item", 512, 384, 2000, 2000);
    item.draggable = true;
    BenchBox slot = AddPlainCollider("slot", 1500, 300, 100, 100, 5.0F);
    // The finger ends at screen x 520. The second camera stands 1000 to the right and sees 1520
    // there, past the item's edge at 1512 and on the slot.
    const int finger = PressAndMove(500, 300, 20);
    ASSERT_TRUE(item.dragging);
    Step();
    EXPECT_EQ(item.dropTarget, slot.AsGameObject());
    m_Touches.Lift(finger);
    Step();
    EXPECT_EQ(item.dragEvents.back(), D::Dropped);
}
} // namespace
} // namespace kit_test
