// The screen manager of this platform: resolution requests against the
// orientation, the shell's surface updates, sleep timeout and autorotation.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Platform/UIKit/IdleTimer.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/TestSupport/FakeCameraServices.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/Tests/FakeShellOrientation.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"

namespace
{
// Drives the screen manager through its calls and checks what it reports, along with the
// IOSScreenState that GetIOSScreenState hands out. Requests write a wanted size and orientation
// there, and the SetIOS functions write what the surface really has, so many tests set one side
// and watch the other being turned to fit. The fixture creates the single manager before each test
// and destroys it afterwards. RecordingScreenManager objects stand beside it to show where the
// base class behaves differently. The last fixture creates its own manager because it also needs
// player settings.
class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateScreenManager(); }
    void TearDown() override { DestroyScreenManager(); }

    ScreenManager& Screen() { return *ScreenManager::Get(); }
    IOSScreenState& State() { return GetIOSScreenState(); }
};

// Counts what the base behaviour asks of SetResolutionNow.
class RecordingScreenManager : public ScreenManager
{
public:
    // Returns false on purpose: ApplyQueuedResolution still returns true in the tests below, so
    // its result says that a request was consumed, not that the resolution was set.
    bool SetResolutionNow(int width, int height, bool fullScreen, int refreshRate) override
    {
        // The flag is stored as 1 or 0 so that a whole call compares as one list, for example 800,
        // 600, 1, 75.
        calls.push_back({width, height, fullScreen ? 1 : 0, refreshRate});
        return false;
    }
    std::vector<std::vector<int>> calls;
};
} // namespace

TEST_F(ScreenManagerTest, CreateAndDestroyTheSingleInstance)
{
    ScreenManager* first = ScreenManager::Get();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<ScreenManagerIPhone*>(first), nullptr);
    EXPECT_EQ(first->GetRequestedOrientation(), 0);
    EXPECT_EQ(first->GetAutorotationMask(), 0);
    EXPECT_TRUE(first->GetCursorFlag());
    EXPECT_FALSE(first->IsFullScreen());
    // TearDown calls this again after the test body, so destroying must also be accepted when no
    // manager is left.
    DestroyScreenManager();
    EXPECT_EQ(ScreenManager::Get(), nullptr);
}

TEST_F(ScreenManagerTest, QueuedResolutionIsSwappedToTheOrientation)
{
    // Requests 1 and 2 want a tall size and 3 and 4 a wide one, while 5 follows the surface: with
    // surface 3, 640x960 becomes 960x640. A size that already fits is kept, and so is one with a
    // zero or negative side, such as 1024x-1. Request 0 swaps nothing, even on a tall surface.
    const struct
    {
        int requested, surface;
        int width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {1, 1, 1024, 768, 768, 1024}, {2, 1, 1024, 768, 768, 1024}, {3, 1, 768, 1024, 1024, 768},
        {4, 1, 1024, 768, 1024, 768}, {5, 3, 640, 960, 960, 640},   {5, 1, 960, 640, 640, 960},
        {1, 1, 0, 768, 0, 768},       {1, 1, 1024, -1, 1024, -1},    {0, 1, 1024, 768, 1024, 768},
    };
    for (const auto& entry : cases)
    {
        // Starts each row from a fresh state, so neither a size nor an orientation carries over
        // from the row before.
        State() = IOSScreenState();
        State().requestedOrientation = entry.requested;
        State().surfaceOrientation = entry.surface;
        Screen().QueueResolutionChange(entry.width, entry.height, true, 60);
        EXPECT_EQ(State().requestedWidth, entry.expectedWidth) << entry.requested << " " << entry.width;
        EXPECT_EQ(State().requestedHeight, entry.expectedHeight) << entry.requested << " " << entry.width;
    }
}

TEST_F(ScreenManagerTest, RequestingAnOrientationSwapsTheRequestedSize)
{
    // Written straight into the state rather than queued, so the swap seen below can only come
    // from RequestOrientation.
    State().requestedWidth = 768;
    State().requestedHeight = 1024;
    Screen().RequestOrientation(3);
    EXPECT_EQ(State().requestedOrientation, 3);
    EXPECT_EQ(Screen().GetRequestedOrientation(), 3);
    EXPECT_EQ(State().requestedWidth, 1024);
    EXPECT_EQ(State().requestedHeight, 768);
    // Here 5 leaves the stored 1024x768 alone, and the next request for 1 turns it back to
    // 768x1024.
    Screen().RequestOrientation(5);
    EXPECT_EQ(State().requestedWidth, 1024);
    EXPECT_EQ(State().requestedOrientation, 5);
    Screen().RequestOrientation(1);
    EXPECT_EQ(State().requestedWidth, 768);
    EXPECT_EQ(State().requestedHeight, 1024);
}

TEST_F(ScreenManagerTest, SurfaceOrientationIsCorrectedToTheSurfaceShape)
{
    // The shape of the surface wins over the reported orientation. Where they disagree the value
    // moves a fixed step, 1 to 3, 3 to 2, 2 to 4 and 4 to 1, so the two tall values do not map
    // back and forth with the same wide ones. A square surface fits either shape and keeps its 4,
    // and 0 stays 0.
    const struct
    {
        int width, height, orientation, corrected;
    } cases[] = {
        {1136, 640, 1, 3}, {1136, 640, 2, 4}, {640, 1136, 4, 1}, {640, 1136, 3, 2},
        {640, 1136, 1, 1}, {1136, 640, 3, 3}, {640, 640, 4, 4},  {1136, 640, 0, 0},
    };
    for (const auto& entry : cases)
    {
        SetIOSSurfaceSizeAndOrientation(entry.width, entry.height, entry.orientation);
        EXPECT_EQ(State().surfaceOrientation, entry.corrected) << entry.width << "x" << entry.height << " " << entry.orientation;
        EXPECT_EQ(Screen().CurrentOrientation(), entry.corrected);
        // Only the orientation is corrected; the width is stored as it was given.
        EXPECT_EQ(State().surfaceWidth, entry.width);
    }
}

TEST_F(ScreenManagerTest, ScreenSizeIsTheRequestedSizeOrTheSurface)
{
    // With no size requested, the surface's own size is what the screen reports.
    SetIOSSurfaceSizeAndOrientation(1136, 640, 3);
    EXPECT_EQ(Screen().ScreenWidth(), 1136);
    EXPECT_EQ(Screen().ScreenHeight(), 640);

    State().requestedWidth = 320;
    State().requestedHeight = 480;
    // The same surface is set again because this call is what turns the requested size: 320x480 is
    // tall, the surface is wide, so 480x320 is reported instead of 1136x640.
    SetIOSSurfaceSizeAndOrientation(1136, 640, 3);
    // Swapped against the landscape surface first.
    EXPECT_EQ(Screen().ScreenWidth(), 480);
    EXPECT_EQ(Screen().ScreenHeight(), 320);
    const ScreenResolution current = Screen().CurrentResolution();
    EXPECT_EQ(current.width, 480);
    EXPECT_EQ(current.refreshRate, 60);
}

TEST_F(ScreenManagerTest, RenderingSizeSetsTheScreenAndTheCameraWindow)
{
    // There is no camera registry yet, so the screen size has to be set without one.
    SetIOSRenderingSize(100, 200);
    EXPECT_EQ(Screen().ScreenWidth(), 100);
    CreateCameraRegistry();
    SetIOSRenderingSize(750, 1334);
    // The starting values differ from the expected ones, so an output that GetWindowRect left
    // untouched would show.
    float x = -1, y = -1, width = 0, height = 0;
    GetCameraRegistryPtr()->GetWindowRect(x, y, width, height);
    EXPECT_EQ(x, 0.0F);
    EXPECT_EQ(y, 0.0F);
    EXPECT_EQ(width, 750.0F);
    EXPECT_EQ(height, 1334.0F);
    EXPECT_EQ(Screen().ScreenHeight(), 1334);
    // The fixture knows nothing of the registry, so the test that created it takes it down.
    DestroyCameraRegistry();
}

TEST_F(ScreenManagerTest, StoreWindowSizeRoundsHalfUp)
{
    RecordingScreenManager base;
    // Halves go up, so 600.5 gives 601 and 0.5 gives 1, while 0.49 gives 0. Negative sizes and NaN
    // end as 0, and 1e20 stops at the largest int. These limits must be applied before the
    // conversion, because converting a float outside the int range is undefined in C++.
    const struct
    {
        float width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {799.4F, 600.5F, 799, 601},
        {0.49F, 0.5F, 0, 1},
        {-3.0F, std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {1e20F, 1024.0F, 2147483647, 1024},
    };
    for (const auto& entry : cases)
    {
        base.StoreWindowSize(entry.width, entry.height);
        EXPECT_EQ(base.ScreenWidth(), entry.expectedWidth) << entry.width;
        EXPECT_EQ(base.ScreenHeight(), entry.expectedHeight) << entry.height;
    }
}

TEST_F(ScreenManagerTest, SetScreenOrientationIsRefusedWithAConsoleLine)
{
    TestSupport::LogCapture log;
    // A tall surface with orientation 1 needs no correction, so the 1 expected after the refused
    // call is known to be the starting value.
    SetIOSSurfaceSizeAndOrientation(640, 1136, 1);
    Screen().SetScreenOrientation(3);
    EXPECT_EQ(Screen().CurrentOrientation(), 1);
    bool printed = false;
    // Other lines may be on the console too, so one exact match among them is enough.
    for (const TestSupport::PrintedText& line : log.Console())
        printed = printed || line.text == "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n";
    EXPECT_TRUE(printed);

    // The base class just stores it.
    RecordingScreenManager base;
    base.SetScreenOrientation(3);
    EXPECT_EQ(base.CurrentOrientation(), 3);
}

TEST_F(ScreenManagerTest, SleepTimeoutIsTheIdleTimer)
{
    EXPECT_EQ(Screen().ReadSleepTimeout(), 15);
    // What is read back follows the idle timer's state, not the number written: -1 disables the
    // timer and reads as -1, while 0 enables it and reads as 15.
    Screen().WriteSleepTimeout(-1);
    EXPECT_TRUE(IsIdleTimerDisabled());
    EXPECT_EQ(Screen().ReadSleepTimeout(), -1);
    Screen().WriteSleepTimeout(0);
    EXPECT_FALSE(IsIdleTimerDisabled());
    EXPECT_EQ(Screen().ReadSleepTimeout(), 15);
    RecordingScreenManager base;
    EXPECT_EQ(base.ReadSleepTimeout(), -1);
}

TEST_F(ScreenManagerTest, QueuedResolutionIsConsumedOnce)
{
    RecordingScreenManager base;
    EXPECT_FALSE(base.ApplyQueuedResolution());

    base.QueueResolutionChange(800, 600, true, 75);
    EXPECT_TRUE(base.ApplyQueuedResolution());
    ASSERT_EQ(base.calls.size(), 1u);
    EXPECT_EQ(base.calls[0], (std::vector<int>{800, 600, 1, 75}));
    EXPECT_FALSE(base.ApplyQueuedResolution());
    EXPECT_EQ(base.calls.size(), 1u);

    // Only a full-screen change: asked for when it differs from the screen's.
    base.StoreWindowSize(640, 480);
    // A size of -1 by -1 asks for no new size, so the stored 640x480 is passed on with the
    // full-screen flag.
    base.QueueResolutionChange(-1, -1, true, 0);
    EXPECT_TRUE(base.ApplyQueuedResolution());
    ASSERT_EQ(base.calls.size(), 2u);
    EXPECT_EQ(base.calls[1], (std::vector<int>{640, 480, 1, 0}));
    // The recorder never really went full screen, so false matches the current state. The request
    // is consumed and returns true, but SetResolutionNow is not called a third time.
    base.QueueResolutionChange(-1, -1, false, 0);
    EXPECT_TRUE(base.ApplyQueuedResolution());
    EXPECT_EQ(base.calls.size(), 2u);
}

TEST_F(ScreenManagerTest, FullScreenRequestOnThisPlatformStillCounts)
{
    // Neither a size nor a different full-screen state is asked for, yet the request counts as
    // queued once and is gone on the second call.
    Screen().QueueResolutionChange(-1, -1, false, 0);
    EXPECT_TRUE(Screen().ApplyQueuedResolution());
    EXPECT_FALSE(Screen().ApplyQueuedResolution());
    EXPECT_TRUE(Screen().SetResolutionNow(1, 1, false, 0));
}

TEST_F(ScreenManagerTest, AutorotationBitsAndTheShellRequest)
{
    // The fake shell's counter keeps running, so only the difference is checked: one attempt for
    // each of the two EnableAutorotation calls.
    const int before = FakeShellRotationAttempts();
    Screen().EnableAutorotation(1 | 8, true);
    EXPECT_EQ(Screen().GetAutorotationMask(), 9);
    // Clears only the bits passed in: 9 without 1 leaves 8.
    Screen().EnableAutorotation(1, false);
    EXPECT_EQ(Screen().GetAutorotationMask(), 8);
    EXPECT_EQ(FakeShellRotationAttempts(), before + 2);

    // Settings index 2 (landscape right) is bit 8, index 3 (landscape left) bit 4.
    Screen().RequestOrientationFromSetting(2);
    EXPECT_EQ(Screen().GetRequestedOrientation(), 4);
    Screen().RequestOrientationFromSetting(3);
    EXPECT_EQ(Screen().GetRequestedOrientation(), 3);
    // Index 4 requests no orientation of its own, so the 3 from the line before stays.
    Screen().RequestOrientationFromSetting(4);
    EXPECT_EQ(Screen().GetRequestedOrientation(), 3);
}

TEST_F(ScreenManagerTest, DpiComesFromTheDevice)
{
    // 326 has an exact float value, so a plain equality check is enough.
    OrvelSetConfiguredScreenDpi(326.0F);
    EXPECT_EQ(Screen().ScreenDpi(), 326.0F);
}

TEST_F(ScreenManagerTest, CursorFlagAndInsideWindow)
{
    Screen().SetCursorFlag(false);
    EXPECT_FALSE(Screen().GetCursorFlag());
    Screen().StoreCursorInsideWindow(true);
    EXPECT_TRUE(Screen().CursorInsideWindow());
}

class ScreenAutorotationTest : public settings_test::SettingsFixture
{
};

TEST_F(ScreenAutorotationTest, MaskFromPlayerSettings)
{
    CreateScreenManager();
    // Without PlayerSettings every bit is off.
    ScreenManager::Get()->EnableAutorotation(15, true);
    // The mask was filled with 15 just before, so the 0 shows that it is worked out anew rather
    // than left as it was.
    ScreenManager::Get()->ApplyAutorotationSettings();
    EXPECT_EQ(ScreenManager::Get()->GetAutorotationMask(), 0);

    PlayerSettings* settings = player_test::MakeManager<PlayerSettings>(kPlayerSettingsSlot);
    ASSERT_NE(settings, nullptr);
    ScreenManager::Get()->ApplyAutorotationSettings();
    // New settings allow all four orientations: 1 + 2 + 4 + 8 gives 15.
    EXPECT_EQ(ScreenManager::Get()->GetAutorotationMask(), 15);
    DeleteObject(settings);
    DestroyScreenManager();
}
