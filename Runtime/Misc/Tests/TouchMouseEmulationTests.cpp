// Touches driving the mouse through the shell's per-frame input poll: the
// buttons held by the number of fingers, the average position and its
// movement in the input manager, and the GUI's mouse events. The emulation
// keeps its state for the whole process, so each case runs in its own.
#include <gtest/gtest.h>
#include <cfloat>
#include "Runtime/Misc/Tests/TouchTestSupport.h"

namespace
{
// Drives the emulation end to end: fingers go into the touch table with Send, PollFrame ends the
// previous frame and runs the shell's poll, and the cases then read the result from the input
// manager and from the GUI event queue. The two sides use different axes: the input manager's
// position has y up, while event positions have y down, as view points do. PollFrame clears the
// queue first, so an event count covers the latest frame alone. A finger has to be sent again
// after Move or Lift, since those change the touch object but not the table.
class TouchMouseEmulationIsolatedTest : public touch_test::TouchFixture
{
protected:
    void SetUp() override
    {
        // The base sets up a 640 by 1136 screen at two pixels per point, so the one-to-one screen
        // has to be set after it.
        TouchFixture::SetUp();
        // 1 point = 1 pixel; a point's y is 480 - the screen's y.
        SetScreen(320, 480, 320.0F, 480.0F);
    }

    // A finger at screen pixels (x, y up).
    UITouch& FingerAtPixel(float x, float y) { return Finger(x, 480.0F - y); }

    // Valid only for an index below the event count, which is why cases assert the count first,
    // and only until the next PollFrame clears the queue.
    const NativeEvent& EventAt(int index) { return Events().GetEvent(index); }
};

// Screen positions come from view points through float division: within a
// thousandth of a pixel.
void ExpectAt(const Vector2f& actual, const Vector2f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3F);
    EXPECT_NEAR(actual.y, expected.y, 1e-3F);
}

TEST_F(TouchMouseEmulationIsolatedTest, FirstTouchPressesButtonZeroAndMovesThePointer)
{
    UITouch& finger = FingerAtPixel(100.0F, 200.0F);
    Send({&finger});
    PollFrame();

    ExpectAt(Input().GetMousePosition(), Vector2f(100.0F, 200.0F));
    // The emulated pointer starts at (0, 0), so the first touch reports its whole position as
    // movement.
    ExpectAt(Input().GetMouseDelta(), Vector2f(100.0F, 200.0F));
    EXPECT_TRUE(Input().GetMouseButtonDown(0));
    EXPECT_FALSE(Input().GetMouseButton(1));
    ASSERT_EQ(Events().GetEventCount(), 2);
    EXPECT_EQ(EventAt(0).type, kEventMouseMove);
    // Pixel y 200 is 480 - 200 = 280 in the event's y-down position, while the delta below keeps
    // the input manager's y-up value.
    ExpectAt(EventAt(0).mousePosition, Vector2f(100.0F, 280.0F));
    ExpectAt(EventAt(0).mouseDelta, Vector2f(100.0F, 200.0F));
    EXPECT_EQ(EventAt(0).button, 0);
    EXPECT_EQ(EventAt(0).pressure, 1.0F);
    EXPECT_EQ(EventAt(0).clickCount, 1);
    EXPECT_EQ(EventAt(1).type, kEventMouseDown);
    EXPECT_EQ(EventAt(1).button, 0);
    ExpectAt(EventAt(1).mousePosition, Vector2f(100.0F, 280.0F));

    // Held still: no edge, no movement, no event.
    PollFrame();
    EXPECT_TRUE(Input().GetMouseButton(0));
    EXPECT_FALSE(Input().GetMouseButtonDown(0));
    EXPECT_EQ(Input().GetMouseDelta(), Vector2f(0.0F, 0.0F));
    EXPECT_EQ(Events().GetEventCount(), 0);

    // Moving: one drag per frame.
    Move(finger, 110.0F, 280.0F);
    Send({&finger});
    PollFrame();
    ASSERT_EQ(Events().GetEventCount(), 1);
    EXPECT_EQ(EventAt(0).type, kEventMouseDrag);
    EXPECT_EQ(EventAt(0).button, 0);
    // Point (110, 280) is pixel (110, 200), ten to the right of the press. The comparison has a
    // tolerance because both positions went through the view mapping.
    ExpectAt(Input().GetMouseDelta(), Vector2f(10.0F, 0.0F));
}

TEST_F(TouchMouseEmulationIsolatedTest, LiftingReleasesAndSendsThePointerAway)
{
    UITouch& finger = FingerAtPixel(100.0F, 200.0F);
    Send({&finger});
    PollFrame();
    Lift(finger);
    Send({&finger});
    PollFrame();

    EXPECT_TRUE(Input().GetMouseButtonUp(0));
    EXPECT_FALSE(Input().GetMouseButton(0));
    ASSERT_EQ(Events().GetEventCount(), 2);
    EXPECT_EQ(EventAt(0).type, kEventMouseUp);
    EXPECT_EQ(EventAt(0).button, 0);
    // The release comes first and at the finger's last position, so whatever was pressed there
    // sees its own mouse up before the pointer leaves.
    ExpectAt(EventAt(0).mousePosition, Vector2f(100.0F, 280.0F));
    const NativeEvent& away = EventAt(1);
    EXPECT_EQ(away.type, kEventMouseUp);
    // The second mouse up lies at the largest float on both axes, beyond any control's rectangle.
    // It is compared exactly because it does not come from the view mapping.
    EXPECT_EQ(away.mousePosition, Vector2f(3.4028235e38F, 3.4028235e38F));
    EXPECT_EQ(away.mousePosition.x, FLT_MAX);
    EXPECT_EQ(away.button, 0);
    EXPECT_EQ(away.clickCount, 0);
    EXPECT_EQ(away.pressure, 0.0F);
    EXPECT_EQ(away.mouseDelta, Vector2f(0.0F, 0.0F));

    // No touches: the pointer stays where the finger was.
    PollFrame();
    ExpectAt(Input().GetMousePosition(), Vector2f(100.0F, 200.0F));
    EXPECT_EQ(Events().GetEventCount(), 0);
}

TEST_F(TouchMouseEmulationIsolatedTest, TwoFingersHoldTwoButtonsAtTheirAverage)
{
    UITouch& first = FingerAtPixel(0.0F, 0.0F);
    UITouch& second = FingerAtPixel(100.0F, 100.0F);
    Send({&first, &second});
    PollFrame();

    // Pixels (0, 0) and (100, 100) average to (50, 50).
    ExpectAt(Input().GetMousePosition(), Vector2f(50.0F, 50.0F));
    EXPECT_TRUE(Input().GetMouseButton(0));
    EXPECT_TRUE(Input().GetMouseButton(1));
    EXPECT_FALSE(Input().GetMouseButton(2));
    // One move for the shared pointer, then one mouse down per button in rising order.
    ASSERT_EQ(Events().GetEventCount(), 3);
    EXPECT_EQ(EventAt(0).type, kEventMouseMove);
    EXPECT_EQ(EventAt(1).type, kEventMouseDown);
    EXPECT_EQ(EventAt(1).button, 0);
    EXPECT_EQ(EventAt(2).type, kEventMouseDown);
    EXPECT_EQ(EventAt(2).button, 1);

    Move(first, 10.0F, 480.0F);
    Move(second, 110.0F, 380.0F);
    Send({&first, &second});
    PollFrame();
    ASSERT_EQ(Events().GetEventCount(), 1);
    EXPECT_EQ(EventAt(0).type, kEventMouseDrag);
    // With two buttons held there is still a single drag, and it names the higher button. The
    // average goes from (50, 50) to (60, 50), hence the delta of (10, 0) below.
    EXPECT_EQ(EventAt(0).button, 1);
    ExpectAt(Input().GetMouseDelta(), Vector2f(10.0F, 0.0F));
}

TEST_F(TouchMouseEmulationIsolatedTest, FourFingersHoldThreeButtonsAndOneLiftChangesNothing)
{
    UITouch* fingers[4];
    for (int i = 0; i < 4; ++i)
        fingers[i] = &FingerAtPixel(10.0F * static_cast<float>(i), 10.0F);
    Send({fingers[0], fingers[1], fingers[2], fingers[3]});
    PollFrame();
    // A fourth finger adds no fourth button: the count of buttons stops at three.
    for (int button = 0; button < 3; ++button)
        EXPECT_TRUE(Input().GetMouseButtonDown(button)) << button;

    Lift(*fingers[3]);
    // The second set must name the fingers still held, because a touch missing from it is
    // cancelled as lost and would release buttons by itself.
    Send({fingers[3]}, {fingers[0], fingers[1], fingers[2], fingers[3]});
    PollFrame();
    for (int button = 0; button < 3; ++button)
    {
        EXPECT_TRUE(Input().GetMouseButton(button)) << button;
        EXPECT_FALSE(Input().GetMouseButtonUp(button)) << button;
    }
    // Only mouse ups are ruled out, as losing a finger may shift the average and so move the
    // pointer.
    for (int i = 0; i < Events().GetEventCount(); ++i)
        EXPECT_NE(EventAt(i).type, kEventMouseUp);
}

TEST_F(TouchMouseEmulationIsolatedTest, TinyMovementPostsNoEvent)
{
    UITouch& finger = FingerAtPixel(100.0F, 100.0F);
    Send({&finger});
    PollFrame();
    // Point y 380 is still pixel y 100, so the finger moves by 0.0005 of a pixel in x alone. The
    // table gets a moved touch, yet the GUI gets no drag.
    Move(finger, 100.0005F, 380.0F);
    Send({&finger});
    PollFrame();
    EXPECT_EQ(Events().GetEventCount(), 0);
}

TEST_F(TouchMouseEmulationIsolatedTest, SecondTapCarriesClickCountTwo)
{
    UITouch& tap = FingerAtPixel(50.0F, 50.0F);
    Send({&tap});
    PollFrame();
    Lift(tap);
    Send({&tap});
    PollFrame();
    // The poll before this one showed the lift; this one runs with no finger down and separates
    // the two taps.
    PollFrame();

    UITouch& again = FingerAtPixel(50.0F, 50.0F);
    again.SetTapCount(2);
    Send({&again});
    PollFrame();
    // The pointer stayed at (50, 50) after the first tap, so the second brings a mouse down
    // without a move before it.
    ASSERT_EQ(Events().GetEventCount(), 1);
    EXPECT_EQ(EventAt(0).type, kEventMouseDown);
    EXPECT_EQ(EventAt(0).clickCount, 2);
}

TEST_F(TouchMouseEmulationIsolatedTest, InputPollEndsWithTheGameControllers)
{
    FakeShell::Instance().ClearCalls();
    PollFrame();
    PollFrame();
    // One call per poll, even though no touch was ever sent.
    EXPECT_EQ(FakeShell::Instance().CountCalls("OrvelPollGameControllers"), 2);
}
} // namespace
