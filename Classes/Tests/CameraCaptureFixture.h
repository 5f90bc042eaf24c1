#pragma once
// The camera capture tests' fixture: each test starts on an empty main run
// loop and leaves no camera behind, after the work its frames queued has run.
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include "Platform/Capture/Capture.h"
#include "Platform/UIKit/RunLoop.h"

namespace shell_test
{
class CameraCaptureFixture : public ::testing::Test
{
protected:
    void SetUp() override { RunLoop::Main().Reset(); }
    void TearDown() override
    {
        RunLoop::Main().RunOnce();
        RunLoop::Main().Reset();
        AVCaptureDevice::Reset();
    }
    static CaptureDeviceSetup WithRanges(std::vector<AVFrameRateRange> ranges)
    {
        CaptureDeviceSetup setup;
        setup.frameRateRanges = std::move(ranges);
        return setup;
    }
};
} // namespace shell_test
