// The shell's camera capture over cameras that report values no real frame
// can have: frame-rate ranges that are no number, endless, past every whole
// rate or vanishingly slow, and rows too long for any pixel buffer. The
// capture starts, the durations it sets are the platform's answer for such
// ranges, and a frame that cannot exist is never delivered.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#include "Classes/Orvel/CameraCapture.h"
#include "Classes/Tests/CameraCaptureFixture.h"
#include "Platform/Capture/Capture.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using CameraDeviceLimitsTest = shell_test::CameraCaptureFixture;

const double kLimitsNaN = std::numeric_limits<double>::quiet_NaN();
const double kLimitsInfinity = std::numeric_limits<double>::infinity();
} // namespace

TEST_F(CameraDeviceLimitsTest, RangesOfNoUsableRateSetNoDurationOrTheNearestOneTheTimeCanHold)
{
    const CMTime none;
    const struct
    {
        AVFrameRateRange range;
        int32_t requested;
        CMTime minDuration;
        CMTime maxDuration;
    } cases[] = {
        {{2, kLimitsNaN}, 30, none, CMTimeMake(1, 2)},
        {{kLimitsNaN, 30}, 30, CMTimeMake(1, 30), none},
        {{2, kLimitsInfinity}, 30, none, CMTimeMake(1, 2)},
        {{-kLimitsInfinity, 30}, 30, CMTimeMake(1, 30), none},
        // Past the largest whole rate a time's timescale holds: microseconds.
        {{2, 5e9}, 30, CMTimeMake(0, 1000000), CMTimeMake(1, 2)},
        {{2, 2147483647.0}, 30, CMTimeMake(1, 2147483647), CMTimeMake(1, 2)},
        // Slower than a frame in the longest time: that longest time.
        {{1e-300, 30}, 1, CMTimeMake(1, 30), CMTimeMake(std::numeric_limits<int64_t>::max(), 1000000)},
        // Ordinary ranges keep their exact and rounded durations.
        {{2.5, 29.97}, 30, CMTimeMake(33367, 1000000), CMTimeMake(400000, 1000000)},
    };
    for (const auto& c : cases)
    {
        AVCaptureDevice::SetDevices({WithRanges({c.range})});
        // A range no rate can be measured against is logged and taken as the first.
        const TestSupport::LogCapture log;
        CameraCaptureController* controller = OrvelCameraCaptureStart(0, 640, 480, c.requested, nullptr);
        const bool measurable = !std::isnan(c.range.minFrameRate);
        EXPECT_EQ(log.Errors().empty(), measurable) << c.range.minFrameRate;
        ASSERT_NE(controller, nullptr) << c.range.minFrameRate << "-" << c.range.maxFrameRate;
        const AVCaptureDevice* device = controller->CaptureDevice();
        const CMTime shortest = device->ActiveVideoMinFrameDuration();
        const CMTime longest = device->ActiveVideoMaxFrameDuration();
        EXPECT_EQ(CMTimeIsValid(shortest), CMTimeIsValid(c.minDuration)) << c.range.maxFrameRate;
        EXPECT_EQ(CMTimeCompare(shortest, c.minDuration), 0) << c.range.maxFrameRate;
        EXPECT_EQ(shortest.timescale, c.minDuration.timescale) << c.range.maxFrameRate;
        EXPECT_EQ(CMTimeIsValid(longest), CMTimeIsValid(c.maxDuration)) << c.range.minFrameRate;
        EXPECT_EQ(CMTimeCompare(longest, c.maxDuration), 0) << c.range.minFrameRate;
        EXPECT_EQ(longest.timescale, c.maxDuration.timescale) << c.range.minFrameRate;
        EXPECT_FALSE(device->IsLockedForConfiguration());
        OrvelCameraCaptureStop(controller);
    }
}

TEST_F(CameraDeviceLimitsTest, ACameraWhoseRowsNoBufferCanHoldDeliversNoFrameAndTheSizeStaysZero)
{
    // Rows past the int32 range, rows whose frame no memory holds, a row past
    // the widest buffer's, and an ordinary padding.
    const int32_t paddings[] = {std::numeric_limits<int32_t>::max() - 100, std::numeric_limits<int32_t>::max(),
                                2000000000, 100000, 16};
    for (const int32_t padding : paddings)
    {
        CaptureDeviceSetup camera;
        camera.rowPadding = padding;
        AVCaptureDevice::SetDevices({camera});
        CameraCaptureController* controller = OrvelCameraCaptureStart(0, 1920, 1080, 30, nullptr);
        ASSERT_NE(controller, nullptr);
        OrvelCameraCaptureResume(controller);
        AVCaptureSession* session = controller->CaptureSession();
        const bool fits = padding == 16;
        EXPECT_EQ(session->CaptureFrame(1), fits) << padding;
        RunLoop::Main().RunOnce();
        EXPECT_EQ(session->FramesDelivered(), fits ? 1 : 0) << padding;
        uint32_t width = 1, height = 1;
        OrvelCameraCaptureGetSize(controller, &width, &height);
        EXPECT_EQ(width, fits ? 1920u : 0u) << padding;
        EXPECT_EQ(height, fits ? 1080u : 0u) << padding;
        OrvelCameraCaptureStop(controller);
    }
}

TEST_F(CameraDeviceLimitsTest, WithoutAnActiveFormatTheTopWholeRatesGiveTheShortestDurationATimescaleHolds)
{
    // The top int32 rates become 2^31 as a float; none but a rate of at least one sets a duration.
    const int32_t kTopRate = std::numeric_limits<int32_t>::max();
    const struct
    {
        int32_t requested;
        bool setsDuration;
        int32_t timescale;
    } cases[] = {
        {kTopRate, true, kTopRate},
        {kTopRate - 63, true, kTopRate},
        {2147483520, true, 2147483520},
        {24, true, 24},
        {1, true, 1},
        {0, false, 0},
        {std::numeric_limits<int32_t>::min(), false, 0},
    };
    for (const auto& c : cases)
    {
        CaptureDeviceSetup camera;
        camera.hasActiveFormat = false;
        AVCaptureDevice::SetDevices({camera});
        CameraCaptureController* controller = OrvelCameraCaptureStart(0, 640, 480, c.requested, nullptr);
        ASSERT_NE(controller, nullptr) << c.requested;
        const CMTime shortest = controller->CaptureVideoOutput()->minFrameDuration;
        EXPECT_EQ(CMTimeIsValid(shortest), c.setsDuration) << c.requested;
        if (c.setsDuration)
        {
            EXPECT_EQ(shortest.value, 1) << c.requested;
            EXPECT_EQ(shortest.timescale, c.timescale) << c.requested;
        }
        OrvelCameraCaptureStop(controller);
    }
}
