// The shell's camera capture asked for widths at the ends of the int32
// range: the preset is still the nearest one by width, measured without
// overflow, and a width no preset is nearer to than the starting distance
// takes the logged fallback.
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include "Classes/Orvel/CameraCapture.h"
#include "Classes/Tests/CameraCaptureFixture.h"
#include "Platform/Capture/Capture.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using CameraCaptureRequestLimitsTest = shell_test::CameraCaptureFixture;
} // namespace

TEST_F(CameraCaptureRequestLimitsTest, ExtremeRequestedWidthsPickTheNearestPresetOrTheLoggedFallback)
{
    AVCaptureDevice::SetDevices({CaptureDeviceSetup()});
    const struct
    {
        int32_t width;
        const char* preset;
        bool fallback;
    } cases[] = {
        {std::numeric_limits<int32_t>::max(), kAVCaptureSessionPreset1920x1080, false},
        {std::numeric_limits<int32_t>::max() - 9999, kAVCaptureSessionPreset1920x1080, false},
        {-4823, kAVCaptureSessionPreset352x288, false},
        // Nearer the starting width than to any preset's.
        {-4824, kAVCaptureSessionPresetHigh, true},
        {std::numeric_limits<int32_t>::min(), kAVCaptureSessionPresetHigh, true},
        {std::numeric_limits<int32_t>::min() + 351, kAVCaptureSessionPresetHigh, true},
    };
    for (const auto& c : cases)
    {
        const TestSupport::LogCapture log;
        CameraCaptureController* controller = OrvelCameraCaptureStart(0, c.width, 10, 30, nullptr);
        ASSERT_NE(controller, nullptr) << c.width;
        EXPECT_EQ(controller->CaptureSession()->SessionPreset(), c.preset) << c.width;
        const std::vector<std::string> expected =
            c.fallback ? std::vector<std::string>{"Cannot pick capture preset"} : std::vector<std::string>{};
        EXPECT_EQ(log.Errors(), expected) << c.width;
        OrvelCameraCaptureStop(controller);
    }
}
