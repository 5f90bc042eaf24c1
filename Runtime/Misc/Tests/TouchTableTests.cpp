// The touch table as the shell feeds it and scripts read it: a touch's
// phases from frame to frame, slot reuse, the screen mapping, special views,
// lost touches, the slot limit, and the touch script call.
#include <gtest/gtest.h>
#include <malloc.h>
#if defined(ORVEL_SANITIZE) && ORVEL_SANITIZE
// The sanitizer runtime's count of the bytes its heap holds (its allocator
// interface, which this compiler ships no header for).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <cmath>
#include <string>
#include <vector>
#include "Platform/UIKit/DeviceOrientationNotifications.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/Tests/TouchTestSupport.h"

namespace
{
using touch_test::TouchFixture;

class TouchTableTest : public TouchFixture
{
};

TEST_F(TouchTableTest, TapBetweenFramesIsBeganThenEndedThenGone)
{
    UITouch& finger = Finger(160.0F, 284.0F);
    Send({&finger});
    Lift(finger);
    Send({&finger});

    PollFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    TouchInfo touch = TouchAt(0);
    EXPECT_EQ(touch.touchPhase, kTouchBegan);
    EXPECT_EQ(touch.touchId, 0);
    EXPECT_EQ(touch.screenPosition, Vector2f(320.0F, 568.0F));

    PollFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    touch = TouchAt(0);
    EXPECT_EQ(touch.touchPhase, kTouchEnded);
    EXPECT_EQ(touch.touchId, 0);

    PollFrame();
    EXPECT_EQ(GetTouchCount(), 0u);
    TouchInfo none{};
    EXPECT_FALSE(GetTouchAt(0, none));
}

TEST_F(TouchTableTest, HeldFingerIsStationaryWithoutMovement)
{
    UITouch& finger = Finger(100.0F, 100.0F);
    // Reported as having come from elsewhere: the began frame carries movement.
    finger.SetPreviousLocation({90.0F, 100.0F});
    Send({&finger});
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(TouchAt(0).moveDelta, Vector2f(20.0F, 0.0F));

    Move(finger, 110.0F, 100.0F);
    Send({&finger});
    PollFrame();
    TouchInfo moved = TouchAt(0);
    EXPECT_EQ(moved.touchPhase, kTouchMoved);
    EXPECT_EQ(moved.moveDelta, Vector2f(20.0F, 0.0F));
    EXPECT_GT(moved.timeDelta, 0.0F);

    for (int frame = 0; frame < 3; ++frame)
    {
        PollFrame();
        ASSERT_EQ(GetTouchCount(), 1u);
        TouchInfo held = TouchAt(0);
        EXPECT_EQ(held.touchPhase, kTouchStationary);
        EXPECT_EQ(held.moveDelta, Vector2f(0.0F, 0.0F));
        EXPECT_EQ(held.timeDelta, moved.timeDelta);
        EXPECT_EQ(held.touchId, 0);
    }
}

TEST_F(TouchTableTest, PhasesReportedWithinOneFrameMerge)
{
    struct Case
    {
        const char* name;
        UITouchPhase second;
        UITouchPhase third;
        int32_t expected;
    };
    const Case cases[] = {
        {"moved after stationary", kUITouchPhaseStationary, kUITouchPhaseMoved, kTouchMoved},
        {"stationary after moved", kUITouchPhaseMoved, kUITouchPhaseStationary, kTouchMoved},
        {"ended after moved", kUITouchPhaseMoved, kUITouchPhaseEnded, kTouchEnded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InitInputStores();
        UITouch& finger = Finger(10.0F, 10.0F);
        Send({&finger});
        PollFrame();
        finger.MoveTo({12.0F, 10.0F}, c.second, Tick());
        Send({&finger});
        finger.MoveTo({14.0F, 10.0F}, c.third, Tick());
        Send({&finger});
        PollFrame();
        ASSERT_EQ(GetTouchCount(), 1u);
        EXPECT_EQ(TouchAt(0).touchPhase, c.expected);
    }
}

TEST_F(TouchTableTest, FreedSlotIsReusedOnlyAfterTheEndWasShown)
{
    UITouch& first = Finger(10.0F, 10.0F);
    UITouch& second = Finger(20.0F, 20.0F);
    Send({&first, &second});
    PollFrame();
    Lift(first);
    Send({&first}, {&first, &second});
    // Down before the frame that shows the lift: slot 0 is still taken.
    UITouch& early = Finger(30.0F, 30.0F);
    Send({&early}, {&second, &early});
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 3u);
    EXPECT_EQ(TouchAt(0).touchPhase, kTouchEnded);
    EXPECT_EQ(TouchAt(1).touchId, 1);
    EXPECT_EQ(TouchAt(2).touchId, 2);

    // Down after it: the lowest free slot.
    UITouch& late = Finger(40.0F, 40.0F);
    Send({&late}, {&second, &early, &late});
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 3u);
    EXPECT_EQ(TouchAt(0).touchId, 0);
    EXPECT_EQ(TouchAt(0).touchPhase, kTouchBegan);
    EXPECT_EQ(TouchAt(0).screenPosition.x, 80.0F);
}

// A slot freed between two held fingers stays in the table: reading by
// index, counting and collecting all skip it, and agree with each other.
TEST_F(TouchTableTest, ReadsByIndexSkipAFreedSlotBetweenHeldFingers)
{
    UITouch& left = Finger(10.0F, 10.0F);
    UITouch& middle = Finger(20.0F, 20.0F);
    UITouch& right = Finger(30.0F, 30.0F);
    Send({&left, &middle, &right});
    PollFrame();
    Lift(middle);
    Send({&middle}, {&left, &middle, &right});
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 3u);
    EXPECT_EQ(TouchAt(1).touchPhase, kTouchEnded);

    PollFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    EXPECT_EQ(TouchAt(0).touchId, 0);
    EXPECT_EQ(TouchAt(1).touchId, 2);
    EXPECT_EQ(TouchAt(1).touchPhase, kTouchStationary);
    TouchInfo none{};
    EXPECT_FALSE(GetTouchAt(2, none));
    TouchInfo collected[4]{};
    ASSERT_EQ(CollectTouches(collected, 4), 2u);
    EXPECT_EQ(collected[0].touchId, 0);
    EXPECT_EQ(collected[1].touchId, 2);
    ASSERT_EQ(CollectTouches(collected, 1), 1u);
    EXPECT_EQ(collected[0].touchId, 0);

    ResetTouchTable();
    EXPECT_EQ(GetTouchCount(), 0u);
    EXPECT_FALSE(GetTouchAt(0, none));
    EXPECT_EQ(CollectTouches(collected, 4), 0u);
}

TEST_F(TouchTableTest, ViewPointsMapToScreenPixelsWithYUp)
{
    UITouch& finger = Finger(160.0F, 0.0F);
    Send({&finger});
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    const TouchInfo touch = TouchAt(0);
    EXPECT_EQ(touch.screenPosition, Vector2f(320.0F, 1136.0F));
    EXPECT_EQ(touch.rawPosition, Vector2f(160.0F, 0.0F));
}

TEST_F(TouchTableTest, ZeroSizeViewMapsToZeroNotInfinity)
{
    UIView empty(0.0F, 0.0F, 0.0F, 0.0F);
    const Vector2f mapped = ViewPointToScreenPixels(&empty, 5.0F, 0.0F);
    EXPECT_EQ(mapped, Vector2f(0.0F, 0.0F));

    UITouch& finger = Finger(5.0F, 7.0F, &empty);
    Send({&finger});
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    const TouchInfo touch = TouchAt(0);
    EXPECT_TRUE(std::isfinite(touch.screenPosition.x) && std::isfinite(touch.screenPosition.y));
    EXPECT_TRUE(std::isfinite(touch.moveDelta.x) && std::isfinite(touch.moveDelta.y));
    EXPECT_TRUE(std::isfinite(Input().GetMousePosition().x));
}

TEST_F(TouchTableTest, ViewModesPlaceOrDropTouches)
{
    UIView overlay(100.0F, 200.0F, 50.0F, 50.0F);
    UIView ignored(0.0F, 0.0F, 320.0F, 568.0F);
    SetTouchViewMode(&overlay, kTouchViewMainView);
    SetTouchViewMode(&ignored, kTouchViewIgnored);

    UITouch& dropped = Finger(10.0F, 10.0F, &ignored);
    // On the overlay at its own (10, 0): the main view's (110, 200).
    UITouch& placed = Finger(110.0F, 200.0F, &overlay);
    Send({&dropped, &placed});
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(TouchAt(0).rawPosition, Vector2f(110.0F, 200.0F));
    EXPECT_EQ(TouchAt(0).screenPosition, Vector2f(220.0F, 1136.0F - 400.0F));
    EXPECT_GE(FakeShell::Instance().CountCalls("OrvelGetMainView"), 1);

    // Forgotten, the overlay's touches use its own coordinates.
    ForgetTouchView(&overlay);
    ForgetTouchView(&ignored);
    InitInputStores();
    Send({&placed});
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(TouchAt(0).rawPosition, Vector2f(10.0F, 0.0F));
}

TEST_F(TouchTableTest, TouchMissingFromTheEventIsCanceledAndLoggedOnce)
{
    const TestSupport::LogCapture log;
    UITouch& lost = Finger(10.0F, 10.0F);
    UITouch& other = Finger(20.0F, 20.0F);
    Send({&lost});
    // The platform no longer counts `lost` among the event's touches.
    Send({&other}, {&other});
    EXPECT_EQ(log.CountMessage("Stale touch detected!"), 1u);
    EXPECT_TRUE(log.HasError("Stale touch detected!"));
    // Another event of the same frame: the touch is already cancelled.
    Move(other, 21.0F, 20.0F);
    Send({&other}, {&other});
    EXPECT_EQ(log.CountMessage("Stale touch detected!"), 1u);

    PollFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    EXPECT_EQ(TouchAt(0).touchPhase, kTouchCanceled);
    EXPECT_EQ(TouchAt(1).touchPhase, kTouchBegan);

    Move(other, 25.0F, 20.0F);
    Send({&other}, {&other});
    PollFrame();
    EXPECT_EQ(log.CountMessage("Stale touch detected!"), 1u);
    ASSERT_EQ(GetTouchCount(), 1u);
    EXPECT_EQ(TouchAt(0).touchId, 1);
    // The lost touch's slot is free again.
    UITouch& next = Finger(30.0F, 30.0F);
    Send({&next}, {&other, &next});
    PollFrame();
    EXPECT_EQ(TouchAt(0).touchId, 0);
}

TEST_F(TouchTableTest, FingerBeyondTheTableIsIgnoredSilently)
{
    const TestSupport::LogCapture log;
    UITouchSet fingers;
    for (int i = 0; i <= kMaxTouchCount; ++i)
        fingers.push_back(&Finger(static_cast<float>(i), 1.0F));
    UpdateTouchTable(fingers, fingers);
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 128u);
    EXPECT_EQ(TouchAt(127).touchId, 127);
    EXPECT_EQ(TouchAt(127).rawPosition.x, 127.0F);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(TouchTableTest, ShutdownEndsOrientationNotifications)
{
    BeginGeneratingDeviceOrientationNotifications();
    ShutdownInputStores();
    EXPECT_FALSE(IsGeneratingDeviceOrientationNotifications());
    InitInputStores();
}
} // namespace

namespace
{
// Bytes held: the C library's heap (behind operator new) and every
// allocator of the memory manager. Under AddressSanitizer the C library's heap
// is the sanitizer's, which counts its own.
int64_t BytesInUse()
{
#if defined(ORVEL_SANITIZE) && ORVEL_SANITIZE
    int64_t bytes = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    int64_t bytes = static_cast<int64_t>(mallinfo2().uordblks);
#endif
    MemoryManager& memory = AccessMemoryManager();
    if (BaseAllocator* fallback = memory.GetFallbackAllocator())
        bytes += static_cast<int64_t>(fallback->UsedBytes());
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        if (BaseAllocator* allocator = memory.GetAllocator(i))
            bytes += static_cast<int64_t>(allocator->UsedBytes());
    return bytes;
}

TEST_F(TouchTableTest, FramesOfMovingFingersDoNotGrowTheHeap)
{
    UITouchSet fingers;
    for (int i = 0; i < 10; ++i)
        fingers.push_back(&Finger(10.0F * static_cast<float>(i), 10.0F));
    UpdateTouchTable(fingers, fingers);
    PollFrame();
    const auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame)
        {
            for (const UITouch* finger : fingers)
                Move(*const_cast<UITouch*>(finger), finger->LocationInView(nullptr).x + 1.0F, 10.0F);
            UpdateTouchTable(fingers, fingers);
            PollFrame();
        }
    };
    // Whatever the first frames set up once is not a frame's cost.
    frames(10);
    const int64_t before = BytesInUse();
    frames(500);
    EXPECT_EQ(GetTouchCount(), 10u);
    // Anything kept per frame would add at least 500 small blocks; the
    // margin is for the engine's own threads, which share the heap.
    EXPECT_LT(BytesInUse() - before, 1024);
}
} // namespace
