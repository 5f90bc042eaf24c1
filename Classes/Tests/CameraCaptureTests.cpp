// The shell's camera capture without a GL context: the device list, the
// preset and frame-rate choices, the frame durations set, the rotation by
// interface orientation, reads of the latest frame and the refusals.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Classes/Orvel/CameraCapture.h"
#include "Classes/UI/ViewControllers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
class CameraCaptureTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetCaptureDevices({});
        SetStatusBarOrientation(1);
    }

    static CaptureDeviceDescription DeviceWithRanges(std::vector<CaptureFrameRateRange> ranges)
    {
        CaptureDeviceDescription device;
        device.name = "Camera";
        device.frameRateRanges = std::move(ranges);
        return device;
    }
};

void CollectDevice(void* list, const char* name, bool frontFacing)
{
    static_cast<std::vector<std::string>*>(list)->push_back(std::string(name) + (frontFacing ? " (front)" : ""));
}
} // namespace

TEST_F(CameraCaptureTest, WithoutACameraTheListIsEmptyAndNothingStarts)
{
    std::vector<std::string> listed;
    OrvelCameraCaptureEnumerateDevices(&listed, &CollectDevice);
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(OrvelCameraCaptureStart(0, 640, 480, 30, nullptr), nullptr);
}

TEST_F(CameraCaptureTest, DevicesAreListedAndTakenByIndexInThePlatformsOrder)
{
    CaptureDeviceDescription back;
    back.name = "Back";
    CaptureDeviceDescription front;
    front.name = "Front";
    front.frontFacing = true;
    SetCaptureDevices({back, front});
    std::vector<std::string> listed;
    OrvelCameraCaptureEnumerateDevices(&listed, &CollectDevice);
    EXPECT_EQ(listed, (std::vector<std::string>{"Back", "Front (front)"}));

    int record = 0;
    CameraCaptureController* controller = OrvelCameraCaptureStart(1, 1280, 720, 30, &record);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->Device().name, "Front");
    EXPECT_EQ(controller->UserData(), &record);
    EXPECT_FALSE(controller->IsRunning()) << "the session is configured, not running";
    EXPECT_EQ(controller->RequestedPixelFormat(), 1111970369U);
    OrvelCameraCaptureResume(controller);
    EXPECT_TRUE(controller->IsRunning());
    OrvelCameraCapturePause(controller);
    EXPECT_FALSE(controller->IsRunning());
    EXPECT_TRUE(controller->HasSession()) << "a pause keeps the configuration";
    uint32_t width = 7, height = 7;
    OrvelCameraCaptureGetSize(controller, &width, &height);
    EXPECT_EQ(width, 0u) << "0 until the first frame";
    EXPECT_EQ(height, 0u);
    OrvelCameraCaptureStop(controller);

    for (int index : {-1, 2})
        EXPECT_EQ(OrvelCameraCaptureStart(index, 640, 480, 30, nullptr), nullptr) << index;
    CaptureDeviceDescription noInput;
    noInput.providesInput = false;
    SetCaptureDevices({noInput});
    EXPECT_EQ(OrvelCameraCaptureStart(0, 640, 480, 30, nullptr), nullptr) << "no device input";
}

TEST_F(CameraCaptureTest, ThePresetIsTheOneOfTheNearestWidth)
{
    CaptureDeviceDescription every;
    CaptureDeviceDescription upTo1280;
    upTo1280.presetWidths = {352, 640, 1280};
    CaptureDeviceDescription none;
    none.presetWidths = {};
    const struct
    {
        const CaptureDeviceDescription* device;
        int width;
        int preset;
    } cases[] = {
        {&every, 496, 352}, // equally near 352 and 640: the first stays
        {&every, 497, 640},
        {&every, 2000, 1920},
        {&every, 100, 352},
        {&every, 1280, 1280},
        {&upTo1280, 2000, 1280},
        {&none, 640, kCapturePresetHigh},
    };
    const TestSupport::LogCapture failedChecks;
    for (const auto& c : cases)
        EXPECT_EQ(CameraCaptureController::PickPresetFromWidth(*c.device, c.width, 10), c.preset) << c.width;
}

TEST_F(CameraCaptureTest, TheFrameRateRangeIsTheFirstNearestOne)
{
    const struct
    {
        std::vector<CaptureFrameRateRange> ranges;
        float rate;
        int chosen;
    } cases[] = {
        {{{2, 30}, {2, 60}}, 60, 1},  // distance 30 against 0
        {{{2, 30}, {2, 24}}, 60, 0},  // 30 against 36
        {{{2, 30}, {2, 30}}, 15, 0},  // a later range must be strictly nearer
        {{{10, 30}, {1, 5}}, 3, 1},   // inside the second
        {{{10, 30}, {20, 60}}, 1, 0}, // below both: 9 against 19
        {{}, 30, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraCaptureController::PickFrameRateRange(DeviceWithRanges(c.ranges), c.rate), c.chosen) << c.rate;
    CaptureDeviceDescription noFormat = DeviceWithRanges({{2, 30}});
    noFormat.hasActiveFormat = false;
    EXPECT_EQ(CameraCaptureController::PickFrameRateRange(noFormat, 30), -1);
}

TEST_F(CameraCaptureTest, TheChosenRangeSetsTheDevicesFrameDurationsElseTheOutputsMinimum)
{
    CameraCaptureController withRange;
    ASSERT_TRUE(withRange.InitCapture(DeviceWithRanges({{2, 30}, {15, 60}}), 640, 480, 60.0F));
    EXPECT_DOUBLE_EQ(withRange.ActiveMinFrameDuration(), 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(withRange.ActiveMaxFrameDuration(), 1.0 / 15.0);
    EXPECT_EQ(withRange.OutputMinFrameDuration(), 0.0);

    CameraCaptureController withoutRange;
    ASSERT_TRUE(withoutRange.InitCapture(DeviceWithRanges({}), 640, 480, 24.9F));
    EXPECT_DOUBLE_EQ(withoutRange.OutputMinFrameDuration(), 1.0 / 24.0) << "the rate truncated to a whole number";
    EXPECT_EQ(withoutRange.ActiveMinFrameDuration(), 0.0);

    CaptureDeviceDescription locked = DeviceWithRanges({{2, 30}});
    locked.canLockForConfiguration = false;
    CameraCaptureController unlockable;
    ASSERT_TRUE(unlockable.InitCapture(locked, 640, 480, 30.0F));
    EXPECT_EQ(unlockable.ActiveMinFrameDuration(), 0.0) << "no frame rate is set without the lock";
    EXPECT_EQ(unlockable.OutputMinFrameDuration(), 0.0);
}

TEST_F(CameraCaptureTest, TheRotationFollowsTheInterfaceOrientationAndTheCamerasSide)
{
    CaptureDeviceDescription back;
    CaptureDeviceDescription front;
    front.frontFacing = true;
    SetCaptureDevices({back, front});
    CameraCaptureController* backCapture = OrvelCameraCaptureStart(0, 640, 480, 30, nullptr);
    CameraCaptureController* frontCapture = OrvelCameraCaptureStart(1, 640, 480, 30, nullptr);
    ASSERT_NE(backCapture, nullptr);
    ASSERT_NE(frontCapture, nullptr);
    const struct
    {
        int orientation;
        int back;
        int front;
    } cases[] = {{1, 90, 90}, {2, 270, 270}, {3, 0, 180}, {4, 180, 0}};
    for (const auto& c : cases)
    {
        SetStatusBarOrientation(c.orientation);
        EXPECT_EQ(OrvelCameraCaptureVideoRotationDeg(backCapture), c.back) << c.orientation;
        EXPECT_EQ(OrvelCameraCaptureVideoRotationDeg(frontCapture), c.front) << c.orientation;
    }
    EXPECT_FALSE(OrvelCameraCaptureVerticallyMirrored(backCapture));
    OrvelCameraCaptureStop(backCapture);
    OrvelCameraCaptureStop(frontCapture);
}

TEST_F(CameraCaptureTest, OnlyARunningCaptureTakesFramesAndReadsMustMatchTheirSize)
{
    SetCaptureDevices({CaptureDeviceDescription()});
    CameraCaptureController* controller = OrvelCameraCaptureStart(0, 640, 480, 30, nullptr);
    ASSERT_NE(controller, nullptr);
    // Rows of 3 pixels padded to 16 bytes.
    std::vector<uint8_t> frame(16 * 2, 0xEE);
    for (int i = 0; i < 12; ++i)
    {
        frame[i] = static_cast<uint8_t>(i);
        frame[16 + i] = static_cast<uint8_t>(100 + i);
    }
    controller->CaptureOutput(frame.data(), 3, 2, 16);
    EXPECT_EQ(controller->Width(), 0u) << "a configured, not running session delivers nothing";

    OrvelCameraCaptureResume(controller);
    controller->CaptureOutput(frame.data(), 3, 2, 16);
    uint32_t width = 0, height = 0;
    OrvelCameraCaptureGetSize(controller, &width, &height);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);

    std::vector<uint8_t> read(24, 0);
    OrvelCameraCaptureReadToMemory(controller, read.data(), 3, 2);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(read[i], 100 + i) << "the bottom row first, padding dropped";
        EXPECT_EQ(read[12 + i], i);
    }
    // Another size would overrun a buffer: nothing is copied.
    const TestSupport::LogCapture failedCheck;
    std::vector<uint8_t> wrong(4 * 4 * 4, 0x55);
    OrvelCameraCaptureReadToMemory(controller, wrong.data(), 4, 4);
    EXPECT_EQ(wrong, std::vector<uint8_t>(4 * 4 * 4, 0x55));
    OrvelCameraCaptureStop(controller);
}
