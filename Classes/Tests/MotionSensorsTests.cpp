// The shell's motion sensors, game controllers and location delegate in a
// launched headless player: samples of the synthetic device and SDL virtual
// pads reach the engine's stores turned to follow the screen.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "Classes/Orvel/LocationServiceDelegate.h"
#include "Classes/Orvel/MotionSensors.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/OrvelView.h"
#include "Platform/DeviceInput/MotionManager.h"
#include "Platform/DeviceInput/TestSupport/VirtualGamePad.h"
#include "Runtime/Misc/GameControllerNames.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Misc/SensorStores.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// Feeds made-up sensor samples, virtual pads and location reports into a launched headless player
// and reads the results back from the engine's stores. Show turns the content, and the expected
// values are the fed ones turned to match. Acceleration reaches its queue on another thread, so
// tests wait for it, while gyroscope, motion and controllers are read when a test calls their poll
// function. Feeding therefore comes before polling, and polling before a look at the store. The
// switches and the synthetic device are shared by the whole process, so TearDown puts them back.
class MotionSensorsTest : public HeadlessPlayerTest
{
protected:
    // The resets run after the base fixture's own teardown. A test that left the correction off or
    // the gyroscope flag on would otherwise change the turned values that the next test expects.
    void TearDown() override
    {
        HeadlessPlayerTest::TearDown();
        ClearGyroStartFlag();
        SetMotionOrientationCorrection(true);
        SyntheticMotionDevice::Reset();
        LocationServiceDelegate::ResetStatuses();
    }
    // Goes through the launched controller's main view, so Launch has to come first. By the values
    // expected below, 1 leaves (x, y) alone, 2 gives (-x, -y), 3 gives (-y, x) and 4 gives (y,
    // -x).
    void Show(int32_t orientation) { m_Controller->MainView()->SetContentOrientation(orientation); }
    // The samples the engine queued once `count` arrived (or 5 s passed).
    static std::vector<AccelerationSample> Samples(size_t count)
    {
        // On a timeout this returns whatever has arrived, possibly nothing, without failing the
        // test, so callers assert the size before they look at the samples.
        std::vector<AccelerationSample> samples;
        for (int i = 0; i < 500; ++i)
        {
            CopyAccelerationSamples(samples);
            if (samples.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return samples;
    }
    static bool Key(const char* name) { return InputManager::Get()->GetKey(KeyCodeFromName(name)); }
};

TEST_F(MotionSensorsTest, AccelerationFollowsTheScreenAndComesAtTheSettingsFrequency)
{
    Launch();
    struct Case
    {
        int32_t orientation;
        float x, y, z;
    };
    const Case cases[] = {{1, 0.1F, 0.9F, -0.2F}, {3, -0.9F, 0.1F, -0.2F}, {4, 0.9F, -0.1F, -0.2F}, {2, -0.1F, -0.9F, -0.2F}};
    // Sample times are supplied by hand. The one-second step between cases puts the first sample
    // of a round well past the 1/60 s interval from the last one kept.
    double time = 10.0;
    for (const Case& c : cases)
    {
        ClearAccelerationQueue();
        Show(c.orientation);
        SyntheticMotionDevice::FeedAcceleration({{0.1, 0.9, -0.2}, time});
        // 60 Hz: a sample 10 ms later is never seen, one 1/60 s later is.
        SyntheticMotionDevice::FeedAcceleration({{0.5, 0.5, 0.5}, time + 0.01});
        // This comes 16.7 ms after the first sample but just 6.7 ms after the dropped one, so the
        // interval has to run from the last sample kept, not from the last one offered.
        SyntheticMotionDevice::FeedAcceleration({{0.1, 0.9, -0.2}, time + 1.0 / 60.0});
        const std::vector<AccelerationSample> samples = Samples(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(samples.size(), 2u) << "orientation " << c.orientation;
        for (const AccelerationSample& sample : samples)
        {
            EXPECT_FLOAT_EQ(sample.x, c.x) << "orientation " << c.orientation;
            EXPECT_FLOAT_EQ(sample.y, c.y) << "orientation " << c.orientation;
            EXPECT_FLOAT_EQ(sample.z, c.z);
        }
        time += 1.0;
    }

    // Without the correction the device's axes pass as they are.
    ClearAccelerationQueue();
    SetMotionOrientationCorrection(false);
    // Orientation 3 would turn x into -0.9 with the correction on, so reading 0.1 shows that the
    // switch is obeyed.
    Show(3);
    SyntheticMotionDevice::FeedAcceleration({{0.1, 0.9, -0.2}, time});
    const std::vector<AccelerationSample> samples = Samples(1);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_FLOAT_EQ(samples[0].x, 0.1F);
}

TEST_F(MotionSensorsTest, SamplesArrivingWhileTheScreenTurnsAreEachTurnedWhole)
{
    // The sample queue's thread turns each sample while the main thread
    // rotates the content and switches the correction.
    Launch();
    ClearAccelerationQueue();
    constexpr int kSamples = 100;
    std::atomic<bool> fed{false};
    std::thread feeder([&fed] {
        // Times step by 1/50 s, or 20 ms, which is longer than the 16.7 ms interval, so no sample
        // is dropped and the exact count below holds.
        for (int i = 0; i < kSamples; ++i)
            SyntheticMotionDevice::FeedAcceleration({{0.1, 0.9, -0.2}, 20.0 + i / 50.0});
        fed = true;
    });
    // Orientations repeat every 4 turns and the correction goes off on every third, so 12 turns
    // cover each pairing. Turn 5, for example, is orientation 2 with the correction on.
    for (int turn = 0; !fed; ++turn)
    {
        Show(1 + turn % 4);
        SetMotionOrientationCorrection(turn % 3 != 0);
    }
    feeder.join();
    const std::vector<AccelerationSample> samples = Samples(kSamples);
    ASSERT_EQ(samples.size(), static_cast<size_t>(kSamples));
    const float turned[][2] = {{0.1F, 0.9F}, {-0.9F, 0.1F}, {0.9F, -0.1F}, {-0.1F, -0.9F}};
    for (const AccelerationSample& sample : samples)
    {
        bool whole = false;
        // Both x and y must match the same row. A sample turned halfway, with x from orientation 3
        // and y from orientation 1, would be (-0.9, 0.9) and match none. Exact comparison works
        // because a turn merely swaps and negates the values.
        for (const float* xy : turned)
            whole = whole || (sample.x == xy[0] && sample.y == xy[1]);
        EXPECT_TRUE(whole) << "(" << sample.x << ", " << sample.y << ")";
        EXPECT_FLOAT_EQ(sample.z, -0.2F);
    }
}

TEST_F(MotionSensorsTest, AFrequencyOfZeroStartsNoAccelerometerUpdates)
{
    Launch([] { PlayerSettings::Get()->SetAccelerometerFrequency(0); });
    ClearAccelerationQueue();
    SyntheticMotionDevice::FeedAcceleration({{0.1, 0.9, -0.2}, 1.0});
    // Samples would spend its full five seconds waiting for something that should not come, so a
    // short fixed wait gives the other thread its chance instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<AccelerationSample> samples;
    CopyAccelerationSamples(samples);
    EXPECT_TRUE(samples.empty());
}

TEST_F(MotionSensorsTest, EachPollStoresGyroscopeAndMotionTurnedAndTheAttitudeCorrected)
{
    // The switch is off: zero vectors and the identity attitude, turned.
    Launch();
    Show(3);
    SyntheticMotionDevice::FeedGyro({{1, 2, 3}});
    OrvelPollGyroAndMotion();
    EXPECT_EQ(GetMotionStore().gyroRotationRate.x, 0.0F);
    // The sine and cosine of 45 degrees are both 0.7071, so this is a quarter turn about z. The
    // signs are checked as stored, although (z, w) and (-z, -w) describe the same rotation.
    const Quaternionf& turned = GetMotionStore().attitude;
    EXPECT_FLOAT_EQ(turned.z, 0.70710677F);
    EXPECT_FLOAT_EQ(turned.w, -0.70710677F);
}

TEST_F(MotionSensorsTest, WithTheGyroscopeSwitchOnItsValuesFollowTheScreen)
{
    SetGyroStartFlag(true, 0.02F);
    Launch();
    Show(4);
    // Orientation 4 gives (y, -x, z), so (1, 2, 3) is expected as (2, -1, 3). The same rule takes
    // gravity (0.1, 0.9) to (0.9, -0.1) and the rotation rate (0, 1, 0) to x = 1.
    SyntheticMotionDevice::FeedGyro({{1, 2, 3}});
    DeviceMotion motion;
    motion.gravity = {0.1, 0.9, -0.2};
    motion.userAcceleration = {0.5, 0, 0};
    motion.rotationRate = {0, 1, 0};
    motion.attitude = {0, 0, 0.70710677, 0.70710677};
    SyntheticMotionDevice::FeedDeviceMotion(motion);
    OrvelPollGyroAndMotion();
    const MotionStore& store = GetMotionStore();
    EXPECT_FLOAT_EQ(store.gyroRotationRate.x, 2.0F);
    EXPECT_FLOAT_EQ(store.gyroRotationRate.y, -1.0F);
    EXPECT_FLOAT_EQ(store.gyroRotationRate.z, 3.0F);
    EXPECT_FLOAT_EQ(store.gravity.x, 0.9F);
    EXPECT_FLOAT_EQ(store.gravity.y, -0.1F);
    EXPECT_FLOAT_EQ(store.userAcceleration.y, -0.5F);
    EXPECT_FLOAT_EQ(store.deviceRotationRate.x, 1.0F);
    // A quarter turn about z, times the landscape-right correction (another
    // quarter turn): half a turn.
    EXPECT_NEAR(store.attitude.z, -1.0F, 1e-6F);
    EXPECT_NEAR(store.attitude.w, 0.0F, 1e-6F);
}

TEST_F(MotionSensorsTest, GameControllersBecomeJoysticksWithNamesButtonsAndAOnePollPause)
{
    Launch();
    OrvelLoadGameControllerFramework();
    OrvelPollGameControllers();
    std::vector<std::string> names;
    OrvelGameControllerNames(names);
    EXPECT_TRUE(names.empty()) << "no controllers: no names";

    VirtualGamePad first(false, "Pad");
    VirtualGamePad second(true, "Stick");
    OrvelPollGameControllers(); // their first update sets resting values
    first.SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    first.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    second.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -1.0F);
    // Controllers are handled in order, and each writes the shared any-joystick keys. The first
    // pad puts button 14 down, then the second, which is not holding it, lets it up within the
    // same poll.
    OrvelPollGameControllers();
    EXPECT_TRUE(Key("joystick 1 button 5"));
    EXPECT_TRUE(Key("joystick 1 button 14"));
    EXPECT_TRUE(InputManager::Get()->GetKeyUp(KeyCodeFromName("joystick button 14")))
        << "the any-joystick key ends with the last controller's state";
    EXPECT_FALSE(Key("joystick 2 button 14"));
    EXPECT_EQ(InputManager::Get()->GetJoystickAxis(1, 0), 1.0F) << "a basic pad's axis 0 is its direction pad";
    EXPECT_NEAR(InputManager::Get()->GetJoystickAxis(2, 1), -1.0F, 1e-4F) << "a stick pushed up reads negative";

    OrvelGameControllerNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"[basic,wireless] joystick 1 by Pad", "[extended,wireless] joystick 2 by Stick"}));

    second.SetButton(SDL_CONTROLLER_BUTTON_START, true);
    InputManager::Get()->EndFrame();
    OrvelPollGameControllers();
    EXPECT_TRUE(Key("joystick 2 button 0")) << "the press toggled the pause flag";
    // START is still held here. Button 0 nevertheless goes up on the next poll, so it follows the
    // moment of the press and not the hold.
    InputManager::Get()->EndFrame();
    OrvelPollGameControllers();
    EXPECT_FALSE(Key("joystick 2 button 0")) << "down for one poll only";
    EXPECT_FALSE(Key("joystick 1 button 0"));
}

TEST_F(MotionSensorsTest, ALonePadsDirectionPressIsItsJoysticksButtonAndTheAnyJoystickButton)
{
    Launch();
    OrvelLoadGameControllerFramework();
    VirtualGamePad pad(false, "Pad");
    OrvelPollGameControllers(); // its first update sets resting values
    EXPECT_FALSE(Key("joystick button 5"));
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    OrvelPollGameControllers();
    EXPECT_TRUE(Key("joystick 1 button 5"));
    EXPECT_TRUE(Key("joystick button 5"));
    EXPECT_FALSE(Key("joystick 1 button 7")) << "left stays up";
    EXPECT_FALSE(Key("joystick 2 button 5")) << "no second joystick";
    InputManager::Get()->EndFrame();
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    OrvelPollGameControllers();
    EXPECT_FALSE(Key("joystick 1 button 5"));
    EXPECT_FALSE(Key("joystick button 5"));
}

TEST_F(MotionSensorsTest, LocationAndHeadingReachTheStoresWithHeadingsTurned)
{
    Launch();
    LocationServiceDelegate delegate;
    EXPECT_FALSE(delegate.ShouldDisplayHeadingCalibration());
    LocationReport location;
    location.timestamp = 1.7e9;
    location.latitude = 52.5;
    location.altitude = 34;
    delegate.DidUpdateToLocation(location, LocationReport());
    EXPECT_EQ(LocationServiceDelegate::LocationStatus(), 2);
    EXPECT_EQ(GetLocationStore().timestamp, 1.7e9);
    EXPECT_FLOAT_EQ(GetLocationStore().latitude, 52.5F);

    HeadingReport heading;
    heading.trueHeading = -1; // invalid
    heading.magneticHeading = 10;
    heading.x = 1;
    heading.y = 2;
    heading.z = 3;
    Show(1);
    delegate.DidUpdateHeading(heading);
    EXPECT_FLOAT_EQ(GetHeadingStore().trueHeading, 359.0F);
    EXPECT_FLOAT_EQ(GetHeadingStore().magneticHeading, 10.0F);
    Show(3);
    // Orientation 3 adds 90 degrees: -1 becomes 89 and 10 becomes 100. The raw vector takes the
    // same turn as acceleration, (-y, x, z), so (1, 2, 3) becomes (-2, 1, 3).
    delegate.DidUpdateHeading(heading);
    EXPECT_FLOAT_EQ(GetHeadingStore().trueHeading, 89.0F);
    EXPECT_FLOAT_EQ(GetHeadingStore().magneticHeading, 100.0F);
    EXPECT_FLOAT_EQ(GetHeadingStore().rawX, -2.0F);
    EXPECT_FLOAT_EQ(GetHeadingStore().rawY, 1.0F);
    EXPECT_FLOAT_EQ(GetHeadingStore().rawZ, 3.0F);
    EXPECT_EQ(LocationServiceDelegate::HeadingStatus(), 2);

    delegate.DidFailWithError("denied");
    EXPECT_EQ(LocationServiceDelegate::LocationStatus(), 3);
    EXPECT_EQ(LocationServiceDelegate::HeadingStatus(), 3);
}
} // namespace
