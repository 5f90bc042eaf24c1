// The shell's input entry points reach the stores they name: touches with
// the event's complete set, ignored views, accelerometer samples from
// another thread, joystick axes and buttons.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/SensorStores.h"
#include "Runtime/Misc/Tests/TouchTestSupport.h"

namespace
{
using InputEntryPointsTest = touch_test::TouchFixture;
} // namespace

TEST_F(InputEntryPointsTest, TouchesGoToTheTableWithTheEventsCompleteSet)
{
    UITouch& held = Finger(10.0F, 10.0F);
    UITouch& tapped = Finger(100.0F, 200.0F);
    const UITouchSet began{&held, &tapped};
    const UIEvent event{began};
    EngineTouchesBegan(&began, &event);
    PollFrame();
    EXPECT_EQ(GetTouchCount(), 2u);

    // Only the lifted finger changed; the event still holds the other one.
    Lift(tapped);
    const UITouchSet ended{&tapped};
    const UIEvent endEvent{UITouchSet{&held, &tapped}};
    EngineTouchesEnded(&ended, &endEvent);
    PollFrame();
    ASSERT_EQ(GetTouchCount(), 2u);
    EXPECT_EQ(TouchAt(0).touchPhase, kTouchStationary);
    EXPECT_EQ(TouchAt(1).touchPhase, kTouchEnded);
    Lift(held);
    const UITouchSet last{&held};
    const UIEvent lastEvent{last};
    EngineTouchesCancelled(&last, &lastEvent);

    // A view whose touches are ignored, and null sets, change nothing.
    PollFrame();
    UIView overlay(0.0F, 0.0F, 50.0F, 50.0F);
    EngineSetViewTouchMode(&overlay, 0);
    UITouch& onOverlay = Finger(5.0F, 5.0F, &overlay);
    const UITouchSet overlaySet{&onOverlay};
    const UIEvent overlayEvent{overlaySet};
    EngineTouchesBegan(&overlaySet, &overlayEvent);
    EngineTouchesMoved(nullptr, nullptr);
    PollFrame();
    EXPECT_EQ(GetTouchCount(), 0u);
    EngineForgetView(&overlay);
}

TEST_F(InputEntryPointsTest, AccelerationJoysticksAndKeyNames)
{
    std::thread motionQueue([] { EngineQueueAcceleration(0.5F, -1.0F, 0.25F, 10.0); });
    motionQueue.join();
    std::vector<AccelerationSample> samples;
    CopyAccelerationSamples(samples);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().x, 0.5F);
    EXPECT_EQ(samples.back().y, -1.0F);

    EngineSetJoystickAxis(1, 2, 0.75F);
    EXPECT_EQ(Input().GetJoystickAxis(1, 2), 0.75F);
    const int32_t button = EngineKeyCodeFromName("joystick 2 button 1");
    EXPECT_EQ(button, 330 + 40 + 1);
    EngineSetJoystickButton(button, 1);
    EXPECT_TRUE(Input().GetKey(button));
    EngineSetJoystickButton(button, 0);
    Input().EndFrame();
    EXPECT_FALSE(Input().GetKey(button));
}
