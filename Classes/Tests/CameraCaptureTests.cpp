// The shell's camera capture over the platform's capture stand-in: the
// device list, the preset and frame-rate choices and the frame durations
// they set, the refusals, the rotation by interface orientation, and frames
// that reach a webcam texture as real GL textures in the headless context.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <array>
#include <cmath>
#include <string>
#include <vector>
#include "Classes/Orvel/CameraCapture.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/MotionSensors.h"
#include "Classes/Tests/CameraCaptureFixture.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/OrvelView.h"
#include "Platform/Capture/Capture.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/CameraCaptureServices.h"
#include "Runtime/Graphics/WebCamTexture.h"

using shell_test::HeadlessPlayerTest;

namespace
{
using CameraCaptureTest = shell_test::CameraCaptureFixture;

// The enumeration hands back its first argument as list, so it must point to a vector of strings.
// The side is folded into the text, so one comparison checks name, position and order; the name is
// copied and need not outlive the call.
void CollectDevice(void* list, const char* name, bool frontFacing)
{
    static_cast<std::vector<std::string>*>(list)->push_back(std::string(name) + (frontFacing ? " (front)" : ""));
}

double Seconds(const CMTime& time)
{
    return CMTimeGetSeconds(time);
}
} // namespace

TEST_F(CameraCaptureTest, DevicesAreListedAndTakenByIndexInThePlatformsOrder)
{
    // No camera has been set yet. The fixture resets the devices in TearDown and not in SetUp, so
    // this empty list rests on the test before having cleaned up.
    std::vector<std::string> listed;
    OrvelCameraCaptureEnumerateDevices(&listed, &CollectDevice);
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(OrvelCameraCaptureStart(0, 640, 480, 30, nullptr), nullptr) << "no camera";

    CaptureDeviceSetup back;
    back.localizedName = "Back";
    CaptureDeviceSetup front;
    front.localizedName = "Front";
    front.position = AVCaptureDevicePositionFront;
    AVCaptureDevice::SetDevices({back, front});
    // Appends to the same vector, so the comparison below also fails if the call without cameras
    // had added a name.
    OrvelCameraCaptureEnumerateDevices(&listed, &CollectDevice);
    EXPECT_EQ(listed, (std::vector<std::string>{"Back", "Front (front)"}));

    // Stands for the caller's record: the test compares its address and never looks at its value.
    int record = 0;
    CameraCaptureController* controller = OrvelCameraCaptureStart(1, 1280, 720, 30, &record);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->CaptureDevice()->LocalizedName(), "Front");
    EXPECT_EQ(controller->UserData(), &record);
    AVCaptureSession* session = controller->CaptureSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->Input(), controller->CaptureInput());
    EXPECT_EQ(session->Output(), controller->CaptureVideoOutput());
    EXPECT_EQ(session->SessionPreset(), kAVCaptureSessionPreset1280x720);
    EXPECT_TRUE(controller->CaptureVideoOutput()->alwaysDiscardsLateVideoFrames);
    EXPECT_EQ(controller->CaptureVideoOutput()->pixelFormat, 1111970369U);
    EXPECT_FALSE(session->IsRunning()) << "configured, not running";
    OrvelCameraCaptureResume(controller);
    EXPECT_TRUE(session->IsRunning());
    OrvelCameraCapturePause(controller);
    EXPECT_FALSE(session->IsRunning());
    EXPECT_EQ(controller->CaptureSession(), session) << "a pause keeps the configuration";
    // Start from 7 so that the zeros below prove the call wrote both values.
    uint32_t width = 7, height = 7;
    OrvelCameraCaptureGetSize(controller, &width, &height);
    EXPECT_EQ(width, 0u) << "0 until the first frame";
    EXPECT_EQ(height, 0u);
    // The controller and session pointers are not used after the stop; the check that follows goes
    // through the class's list of live sessions instead.
    OrvelCameraCaptureStop(controller);
    EXPECT_TRUE(AVCaptureSession::LiveSessions().empty()) << "the stop let the session go";
    // The two indices just outside the valid range 0 to 1 of the two cameras.
    for (int index : {-1, 2})
        EXPECT_EQ(OrvelCameraCaptureStart(index, 640, 480, 30, nullptr), nullptr) << index;
}

// The index picks the obstacle: device 0 can start, device 1 gives no input and device 2 has an
// empty list of frame rate ranges. The authorization rows then use device 0, so the status alone
// decides whether it starts.
TEST_F(CameraCaptureTest, StartGivesNullWhenDeniedWithoutInputOrWithoutAnyFrameRateRange)
{
    CaptureDeviceSetup noInput;
    noInput.providesInput = false;
    AVCaptureDevice::SetDevices({CaptureDeviceSetup(), noInput, WithRanges({})});
    EXPECT_EQ(OrvelCameraCaptureStart(1, 640, 480, 30, nullptr), nullptr) << "no device input";
    {
        const TestSupport::LogCapture log;
        EXPECT_EQ(OrvelCameraCaptureStart(2, 640, 480, 30, nullptr), nullptr) << "a format without ranges";
        // An assertion and not an expectation, because the next line reads the first error and
        // must not run on an empty list.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("lists no frame rate range"), std::string::npos);
    }
    // Platform statuses 1 and 2 both become the shell's 2, the one value here that stops a start.
    // Status 0 stays 0 and still starts, and 3 becomes 1.
    const struct
    {
        int32_t platform;
        int32_t shell;
        bool starts;
    } statuses[] = {{0, 0, true}, {1, 2, false}, {2, 2, false}, {3, 1, true}};
    for (const auto& status : statuses)
    {
        AVCaptureDevice::SetAuthorizationStatus("vide", status.platform);
        EXPECT_EQ(OrvelCaptureAuthorizationStatus(1), status.shell) << status.platform;
        CameraCaptureController* controller = OrvelCameraCaptureStart(0, 640, 480, 30, nullptr);
        EXPECT_EQ(controller != nullptr, status.starts) << status.platform;
        // The refused rows pass null here, so the stop has to accept it.
        OrvelCameraCaptureStop(controller);
    }
    EXPECT_EQ(OrvelCaptureAuthorizationStatus(2), 1) << "audio is asked separately";
    AVCaptureDevice::SetAnswersAuthorizationStatus(false);
    EXPECT_EQ(OrvelCaptureAuthorizationStatus(1), 1) << "not asked: authorized";
    // With the platform not answering, 1 is reported as authorized but 3 still gets 2, the value
    // the refused rows above have.
    EXPECT_EQ(OrvelCaptureAuthorizationStatus(3), 2);
    EXPECT_TRUE(AVCaptureSession::LiveSessions().empty());
}

// Each row asks for a height of 10, which is nearest to 288. A choice that weighed the height
// would lean to 352x288, so the other results show that the width decides.
TEST_F(CameraCaptureTest, ThePresetIsTheOneOfTheNearestWidthTheSessionCanUse)
{
    CaptureDeviceSetup upTo1280;
    // Leaves out 1920x1080: a width of 2000 is 80 away from that preset on device 0, but on this
    // device the best left is 1280, 720 away.
    upTo1280.presets = {kAVCaptureSessionPreset352x288, kAVCaptureSessionPreset640x480,
                        kAVCaptureSessionPreset1280x720, kAVCaptureSessionPresetHigh};
    // The high-quality preset names no width to measure, so with it alone the search finds nothing
    // and the fallback is reached.
    CaptureDeviceSetup onlyHigh;
    onlyHigh.presets = {kAVCaptureSessionPresetHigh};
    AVCaptureDevice::SetDevices({CaptureDeviceSetup(), upTo1280, onlyHigh});
    const struct
    {
        int device;
        // For 496 both distances are 144 and the earlier preset is kept; for 497 they are 145 and
        // 143, so 640x480 wins.
        int width;
        const char* preset;
    } cases[] = {
        {0, 496, kAVCaptureSessionPreset352x288}, // equally near 352 and 640: the first stays
        {0, 497, kAVCaptureSessionPreset640x480},
        {0, 2000, kAVCaptureSessionPreset1920x1080},
        {0, 100, kAVCaptureSessionPreset352x288},
        {0, 1280, kAVCaptureSessionPreset1280x720},
        {1, 2000, kAVCaptureSessionPreset1280x720},
    };
    for (const auto& c : cases)
    {
        // A new capture for each row, so an error logged for one width is not counted against the
        // next.
        const TestSupport::LogCapture log;
        CameraCaptureController* controller = OrvelCameraCaptureStart(c.device, c.width, 10, 30, nullptr);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->CaptureSession()->SessionPreset(), c.preset) << c.width;
        EXPECT_TRUE(log.Errors().empty()) << c.width;
        OrvelCameraCaptureStop(controller);
    }
    // No preset the session can use: logged, and the high-quality one taken.
    const TestSupport::LogCapture log;
    CameraCaptureController* controller = OrvelCameraCaptureStart(2, 640, 480, 30, nullptr);
    ASSERT_NE(controller, nullptr) << "the capture goes on with the fallback";
    EXPECT_EQ(controller->CaptureSession()->SessionPreset(), kAVCaptureSessionPresetHigh);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot pick capture preset"});
    OrvelCameraCaptureStop(controller);
}

// A rate inside a range is at distance 0, otherwise the distance is to the nearer end. The chosen
// range sets the durations, not the requested rate: 15 inside 2 to 30 gives a minimum of 1/30 and
// not 1/15.
TEST_F(CameraCaptureTest, TheFirstNearestFrameRateRangeSetsTheDevicesFrameDurations)
{
    const struct
    {
        std::vector<AVFrameRateRange> ranges;
        int32_t rate;
        // Durations are the reciprocals of the rates, so the ends swap: range 1 to 5 gives a
        // minimum of 1/5 = 0.2 and a maximum of 1/1 = 1.0 second.
        double minDuration;
        double maxDuration;
    } cases[] = {
        {{{2, 30}, {2, 60}}, 60, 1.0 / 60, 0.5},    // distance 30 against 0
        {{{2, 30}, {2, 24}}, 60, 1.0 / 30, 0.5},    // 30 against 36
        {{{2, 30}, {1, 30}}, 15, 1.0 / 30, 0.5},    // a later range must be strictly nearer
        {{{10, 30}, {1, 5}}, 3, 0.2, 1.0},          // inside the second
        {{{10, 30}, {20, 60}}, 1, 1.0 / 30, 0.1},   // below both: the smallest minimum
    };
    for (const auto& c : cases)
    {
        AVCaptureDevice::SetDevices({WithRanges(c.ranges)});
        CameraCaptureController* controller = OrvelCameraCaptureStart(0, 640, 480, c.rate, nullptr);
        ASSERT_NE(controller, nullptr);
        AVCaptureDevice* device = controller->CaptureDevice();
        EXPECT_NEAR(Seconds(device->ActiveVideoMinFrameDuration()), c.minDuration, 1e-9) << c.rate;
        EXPECT_NEAR(Seconds(device->ActiveVideoMaxFrameDuration()), c.maxDuration, 1e-9) << c.rate;
        EXPECT_FALSE(device->IsLockedForConfiguration()) << "unlocked again";
        // The durations may be set only while the device is locked for configuration. The lock is
        // gone by now, so this count is what shows the sets happened inside it.
        EXPECT_EQ(device->FrameDurationSetsOutsideLock(), 0);
        // Once the device has taken the durations, the output's own minimum stays unset; it is
        // used in the case without an active format below.
        EXPECT_FALSE(CMTimeIsValid(controller->CaptureVideoOutput()->minFrameDuration));
        // A rate no range can be measured against: logged, the first range.
        const TestSupport::LogCapture log;
        // Comparisons with NaN are false, so no range ever counts as nearer. The result points
        // into the device's own list, which is why addresses are compared and not values.
        EXPECT_EQ(controller->PickFrameRateRange(std::nanf("")), &device->ActiveFormatFrameRateRanges()[0]);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot pick frame rate range"});
        OrvelCameraCaptureStop(controller);
    }

    // No active format: the output's minimum duration, from the whole rate.
    CaptureDeviceSetup noFormat = WithRanges({{2, 30}});
    noFormat.hasActiveFormat = false;
    // This device and the next have a format but cannot take durations: one refuses the lock, the
    // other does not answer the duration properties. Neither falls back to the output, and the
    // capture still starts without a rate set.
    CaptureDeviceSetup unlockable = WithRanges({{2, 30}});
    unlockable.canLockForConfiguration = false;
    CaptureDeviceSetup withoutProperties = WithRanges({{2, 30}});
    withoutProperties.answersActiveFrameDurations = false;
    AVCaptureDevice::SetDevices({noFormat, unlockable, withoutProperties});
    for (int index = 0; index < 3; ++index)
    {
        CameraCaptureController* controller = OrvelCameraCaptureStart(index, 640, 480, 24, nullptr);
        ASSERT_NE(controller, nullptr);
        // Index 0 gets 1/24 from the requested 24. The other two read 0 seconds, the output's
        // duration never having been set.
        EXPECT_EQ(Seconds(controller->CaptureVideoOutput()->minFrameDuration), index == 0 ? 1.0 / 24 : 0.0) << index;
        EXPECT_FALSE(CMTimeIsValid(controller->CaptureDevice()->ActiveVideoMinFrameDuration())) << index;
        OrvelCameraCaptureStop(controller);
    }
}

namespace
{
// Runs the capture inside a launched headless player, which gives the webcam textures a main
// display context to make GL textures in. Tests set their cameras before Launch, and install the
// services before they call Play on a webcam texture.
class CameraCapturePlayerTest : public HeadlessPlayerTest
{
protected:
    void TearDown() override
    {
        // Frames still queued run first, while the services and the player are there. The empty
        // services then undo what a test installed, before the player and the devices go.
        RunLoop::Main().RunOnce();
        SetCameraCaptureServices(CameraCaptureServices());
        HeadlessPlayerTest::TearDown();
        AVCaptureDevice::Reset();
    }

    // The caller owns the object and must end with DestroyObjectImmediate, as the tests below do.
    WebCamTexture* NewWebCam()
    {
        auto* texture = static_cast<WebCamTexture*>(
            CreateObjectOfClass(WebCamTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->AwakeAfterLoad(kAwakeFromCode);
        return texture;
    }

    // Pixel (x, y) of a GL texture, read in the main display's context.
    std::array<uint8_t, 4> TexturePixel(uint32_t texture, int x, int y)
    {
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        GLuint framebuffer = 0;
        // OpenGL ES 2 cannot read a texture back directly, so it is attached to a temporary
        // framebuffer. Row y is the camera's row y: the first row uploaded is y = 0.
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::array<uint8_t, 4> pixel = {0, 0, 0, 0};
        // An expectation, since gtest's fatal assertions need a function returning void; the
        // cleanup below therefore runs on failure too.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixel;
    }

    GLint TextureParameter(uint32_t texture, GLenum parameter)
    {
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }
};
} // namespace

TEST_F(CameraCapturePlayerTest, FramesReachAPlayingWebcamTextureAsGLTexturesAndReadBackBottomRowFirst)
{
    CaptureDeviceSetup camera;
    camera.localizedName = "Back Camera";
    // Makes the camera's rows longer than their pixels. A copy that took 352 * 4 bytes as the step
    // between rows would shift every row after the first.
    camera.rowPadding = 16;
    AVCaptureDevice::SetDevices({camera});
    Launch();
    InstallCameraCaptureServices();
    WebCamTexture* webcam = NewWebCam();
    // A width of 300 is 52 away from 352 and 340 away from 640, so the 352x288 preset is taken and
    // the frames below have that size.
    webcam->SetRequestedSize(300, 200);
    webcam->SetRequestedFrameRate(30.0F);
    webcam->Play();
    ASSERT_TRUE(webcam->IsCapturing());
    auto* controller = static_cast<CameraCaptureController*>(webcam->GetCaptureRecord()->controller);
    AVCaptureSession* session = controller->CaptureSession();
    EXPECT_EQ(session->SessionPreset(), kAVCaptureSessionPreset352x288);
    EXPECT_TRUE(session->IsRunning());
    uint32_t width = 1, height = 1;
    OrvelCameraCaptureGetSize(controller, &width, &height);
    EXPECT_EQ(width + height, 0u) << "0 x 0 before the first frame";

    // The number goes into the pixel values, so each frame can be told from the others. The call
    // only queues the frame; the record changes when the main run loop runs.
    ASSERT_TRUE(session->CaptureFrame(3));
    EXPECT_FALSE(webcam->GetCaptureRecord()->newFrame) << "frames come on the main queue";
    RunLoop::Main().RunOnce();
    const CameraCaptureRecord* record = webcam->GetCaptureRecord();
    EXPECT_TRUE(record->newFrame);
    const uint32_t first = static_cast<uint32_t>(record->nativeTexture);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(controller->FrameTexture(), record->nativeTexture);
    // Pixel (x, y) of frame 3 is B = x + 3, G = y + 3, R = 3: read back as RGBA.
    EXPECT_EQ(TexturePixel(first, 10, 20), (std::array<uint8_t, 4>{3, 23, 13, 255}));
    // The far corner, whose values wrap in a byte: green is 287 + 3 = 290, stored as 34, and blue
    // is 351 + 3 = 354, stored as 98.
    EXPECT_EQ(TexturePixel(first, 351, 287), (std::array<uint8_t, 4>{3, static_cast<uint8_t>(290), static_cast<uint8_t>(354), 255}));
    // Neither side of 352x288 is a power of two. OpenGL ES 2 samples such a texture as black
    // unless it is clamped to the edge and filtered without mipmaps.
    EXPECT_EQ(TextureParameter(first, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(first, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_FALSE(OrvelCameraCaptureVerticallyMirrored(controller));
    EXPECT_FALSE(webcam->IsVideoVerticallyMirrored());

    // Update takes the waiting frame: the texture gets the frame's size in place of the requested
    // 300x200, and the record's flag is cleared.
    webcam->Update();
    EXPECT_EQ(webcam->GetDataWidth(), 352);
    EXPECT_EQ(webcam->GetDataHeight(), 288);
    EXPECT_FALSE(record->newFrame);
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(webcam->ReadPixels());
    ASSERT_NE(pixels, nullptr);
    // Packed BGRA, the bottom row (287) first.
    EXPECT_EQ(pixels[0], 3);
    EXPECT_EQ(pixels[1], static_cast<uint8_t>(287 + 3));
    EXPECT_EQ(pixels[2], 3);
    EXPECT_EQ(pixels[3], 255);
    // The byte offset of the last row read, 1408 * 287 = 404096, which holds the camera's row 0.
    // Its pixel 5 has blue 5 + 3 = 8 and green 0 + 3 = 3.
    const size_t lastRow = static_cast<size_t>(352) * 4 * 287;
    EXPECT_EQ(pixels[lastRow + 4 * 5 + 0], 5 + 3);
    EXPECT_EQ(pixels[lastRow + 4 * 5 + 1], 3) << "row 0 last";
    EXPECT_EQ(pixels[352 * 4 + 1], static_cast<uint8_t>(286 + 3)) << "rows packed: the second row right after the first";

    // The next frame replaces the texture; the old one is released.
    ASSERT_TRUE(session->CaptureFrame(4));
    RunLoop::Main().RunOnce();
    const uint32_t second = static_cast<uint32_t>(webcam->GetCaptureRecord()->nativeTexture);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(TexturePixel(second, 0, 0), (std::array<uint8_t, 4>{4, 4, 4, 255}));
    {
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        // GL may hand a freed name out again, so an equal name also means the old texture was
        // released; otherwise the old name must no longer be a texture.
        EXPECT_EQ(second == first || glIsTexture(first) == GL_FALSE, true);
    }

    // A read of another size is logged and copies nothing.
    {
        const TestSupport::LogCapture log;
        // Filled with a known byte, so that even a partial copy into the small buffer would show.
        std::vector<uint8_t> wrong(4 * 4 * 4, 0x55);
        OrvelCameraCaptureReadToMemory(controller, wrong.data(), 4, 4);
        EXPECT_EQ(wrong, std::vector<uint8_t>(4 * 4 * 4, 0x55));
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"w == controller->_width && h == controller->_height"});
    }

    webcam->Pause();
    EXPECT_FALSE(session->IsRunning());
    EXPECT_FALSE(session->CaptureFrame(5)) << "a paused session delivers nothing";
    // Stopping lets the session go, so the session, controller and record pointers taken above
    // must not be used from here on.
    webcam->Stop();
    EXPECT_FALSE(webcam->IsCapturing());
    EXPECT_TRUE(AVCaptureSession::LiveSessions().empty());
    DestroyObjectImmediate(webcam);
}

// The sides agree in orientations 1 and 2 and are half a turn apart in 3 and 4, where 0 and 180
// swap. Neither capture is resumed or given a frame, so the rotation depends on neither.
TEST_F(CameraCapturePlayerTest, TheRotationFollowsTheInterfaceOrientationAndTheCamerasSide)
{
    CaptureDeviceSetup front;
    front.position = AVCaptureDevicePositionFront;
    AVCaptureDevice::SetDevices({CaptureDeviceSetup(), front});
    Launch();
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
        m_Controller->MainView()->SetContentOrientation(c.orientation);
        // Confirms the shell sees the orientation just set on the main view, so a wrong angle
        // below is the rotation's fault and not stale input.
        ASSERT_EQ(OrvelCurrentOrientation(), c.orientation);
        EXPECT_EQ(OrvelCameraCaptureVideoRotationDeg(backCapture), c.back) << c.orientation;
        EXPECT_EQ(OrvelCameraCaptureVideoRotationDeg(frontCapture), c.front) << c.orientation;
    }
    OrvelCameraCaptureStop(backCapture);
    OrvelCameraCaptureStop(frontCapture);
}

TEST_F(CameraCapturePlayerTest, ADeniedCameraLeavesTheWebcamTextureNotPlaying)
{
    // The camera itself is usable, so the denied status alone keeps the texture from playing.
    AVCaptureDevice::SetDevices({CaptureDeviceSetup()});
    AVCaptureDevice::SetAuthorizationStatus("vide", 2);
    Launch();
    InstallCameraCaptureServices();
    WebCamTexture* webcam = NewWebCam();
    webcam->Play();
    EXPECT_FALSE(webcam->IsCapturing());
    // A refused start leaves no record at all, so code that reads the record has to check
    // IsCapturing or the pointer first.
    EXPECT_EQ(webcam->GetCaptureRecord(), nullptr);
    EXPECT_TRUE(AVCaptureSession::LiveSessions().empty());
    DestroyObjectImmediate(webcam);
}
