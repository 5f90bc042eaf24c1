// The camera capture stand-in: presets a session accepts, the configuration
// lock around frame durations, frames delivered on the main queue only while
// running, and the authorization a test sets.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Capture/Capture.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
class CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override { RunLoop::Main().Reset(); }
    void TearDown() override
    {
        // Whatever a test left on the main run loop runs before the devices are reset, so queued
        // work does not carry over into the next test.
        RunLoop::Main().RunOnce();
        AVCaptureDevice::Reset();
    }
};
} // namespace

TEST_F(CaptureTest, ASessionDeliversFramesOfItsPresetOnTheMainQueueWhileRunning)
{
    CaptureDeviceSetup setup;
    setup.presets = {kAVCaptureSessionPreset352x288, kAVCaptureSessionPresetHigh};
    // Eight extra bytes per row make the stride differ from width times pixel size, so the check
    // below can tell the two apart.
    setup.rowPadding = 8;
    AVCaptureDevice::SetDevices({setup});
    AVCaptureDevice* device = AVCaptureDevice::VideoDevices().at(0);
    AVCaptureDeviceInput* input = AVCaptureDeviceInput::Create(device);
    AVCaptureVideoDataOutput* output = AVCaptureVideoDataOutput::Create();
    AVCaptureSession* session = AVCaptureSession::Create();
    session->AddInput(input);
    session->AddOutput(output);
    EXPECT_FALSE(session->CanSetSessionPreset(kAVCaptureSessionPreset640x480));
    // The preset is missing from the device's list, so the call changes nothing and the session
    // keeps the High preset it already had.
    session->SetSessionPreset(kAVCaptureSessionPreset640x480);
    EXPECT_EQ(session->SessionPreset(), kAVCaptureSessionPresetHigh) << "refused: unchanged";
    session->SetSessionPreset(kAVCaptureSessionPreset352x288);

    std::vector<std::pair<int32_t, int32_t>> sizes;
    output->SetSampleBufferDelegate([&](CMSampleBuffer* sample) {
        sizes.emplace_back(sample->ImageBuffer()->Width(), sample->ImageBuffer()->BytesPerRow());
    });
    // A frame offered before the start is refused and not saved up: after the start, only one size
    // arrives for the one accepted frame.
    EXPECT_FALSE(session->CaptureFrame(1)) << "not running";
    session->StartRunning();
    EXPECT_TRUE(session->CaptureFrame(1));
    // True from CaptureFrame means the frame was queued. The delegate hears of it only when the
    // main run loop turns.
    EXPECT_TRUE(sizes.empty()) << "delivered on the main queue";
    RunLoop::Main().RunOnce();
    // The 352x288 preset at 4 bytes a pixel gives 352 * 4 = 1408 bytes, and the padding of 8
    // brings the row to 1416.
    EXPECT_EQ(sizes, (std::vector<std::pair<int32_t, int32_t>>{{352, 352 * 4 + 8}}));
    // This frame is accepted while the session runs, but the stop comes before the run loop turns.
    // Having been accepted is therefore not enough for a frame to be delivered.
    EXPECT_TRUE(session->CaptureFrame(2));
    session->StopRunning();
    RunLoop::Main().RunOnce();
    EXPECT_EQ(sizes.size(), 1u) << "a frame queued before the stop is dropped";
    // Two frames were accepted and one reached the delegate. The counter follows deliveries, not
    // accepted captures.
    EXPECT_EQ(session->FramesDelivered(), 1);
    // A stopped session still counts as live; it leaves the list once it is released below.
    EXPECT_EQ(AVCaptureSession::LiveSessions(), std::vector<AVCaptureSession*>{session});
    MediaRelease(session);
    MediaRelease(output);
    MediaRelease(input);
    EXPECT_TRUE(AVCaptureSession::LiveSessions().empty());
}

TEST_F(CaptureTest, FrameDurationsAreSetOnlyUnderTheLockAndAuthorizationIsWhatTheTestSays)
{
    CaptureDeviceSetup unlockable;
    unlockable.canLockForConfiguration = false;
    AVCaptureDevice::SetDevices({CaptureDeviceSetup(), unlockable});
    AVCaptureDevice* device = AVCaptureDevice::VideoDevices()[0];
    // Deliberately done without the lock: the device counts such a call, which is how a test
    // notices code that forgets to lock.
    device->SetActiveVideoMinFrameDuration(CMTimeMake(1, 30));
    EXPECT_EQ(device->FrameDurationSetsOutsideLock(), 1);
    ASSERT_TRUE(device->LockForConfiguration());
    // Rates and durations are reciprocal, so the ends swap: the top rate of 30 gives the shortest
    // duration, 1/30 s, and the bottom rate of 2 gives the longest, 0.5 s.
    const AVFrameRateRange range{2, 30};
    device->SetActiveVideoMinFrameDuration(range.MinFrameDuration());
    device->SetActiveVideoMaxFrameDuration(range.MaxFrameDuration());
    device->UnlockForConfiguration();
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(device->ActiveVideoMinFrameDuration()), 1.0 / 30);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(device->ActiveVideoMaxFrameDuration()), 0.5);
    EXPECT_FALSE(AVCaptureDevice::VideoDevices()[1]->LockForConfiguration());

    EXPECT_EQ(AVCaptureDevice::AuthorizationStatusForMediaType("vide"), 3);
    AVCaptureDevice::SetAuthorizationStatus("vide", 2);
    EXPECT_EQ(AVCaptureDevice::AuthorizationStatusForMediaType("vide"), 2);
    // The status is kept per media type: setting "vide" to 2 leaves "soun" at its earlier 3.
    EXPECT_EQ(AVCaptureDevice::AuthorizationStatusForMediaType("soun"), 3);
    CaptureDeviceSetup noInput;
    noInput.providesInput = false;
    AVCaptureDevice::SetDevices({noInput});
    EXPECT_EQ(AVCaptureDeviceInput::Create(AVCaptureDevice::VideoDevices()[0]), nullptr);
}

TEST_F(CaptureTest, ADelegateThatTakesItselfAwayWhileItRunsFinishesItsFrame)
{
    AVCaptureDevice::SetDevices({CaptureDeviceSetup()});
    AVCaptureDeviceInput* input = AVCaptureDeviceInput::Create(AVCaptureDevice::VideoDevices().at(0));
    AVCaptureVideoDataOutput* output = AVCaptureVideoDataOutput::Create();
    AVCaptureSession* session = AVCaptureSession::Create();
    session->AddInput(input);
    session->AddOutput(output);
    session->StartRunning();
    // What the delegate holds lives in the delegate itself: it is still read after the delegate
    // is taken away (as a stopping camera does from its own frame callback).
    std::vector<std::string> heard;
    // At 64 characters the string is too long for the small-string buffers of the common standard
    // libraries, so the captured copy owns heap memory. Reading it after the closure had been
    // destroyed would read freed memory.
    const std::string name(64, 'w');
    output->SetSampleBufferDelegate([&heard, output, name](CMSampleBuffer* sample) {
        output->SetSampleBufferDelegate(nullptr);
        heard.push_back(name + std::to_string(sample->ImageBuffer()->Width()));
    });
    EXPECT_TRUE(session->CaptureFrame(1));
    // Both frames are queued before the loop turns, so the second is already waiting when the
    // first one's callback removes the delegate.
    EXPECT_TRUE(session->CaptureFrame(2));
    RunLoop::Main().RunOnce();
    EXPECT_EQ(heard, std::vector<std::string>{name + "1280"}) << "one frame heard; the second finds no delegate";
    EXPECT_FALSE(output->HasDelegate());
    // The second frame was accepted but met no delegate, and so is not counted as delivered.
    EXPECT_EQ(session->FramesDelivered(), 1);
    MediaRelease(session);
    MediaRelease(output);
    MediaRelease(input);
}
