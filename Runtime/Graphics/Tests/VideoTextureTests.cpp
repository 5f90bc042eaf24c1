// Video and camera textures over a device that records uploads and sampler
// settings, with the shell's camera capture stood in for.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/TestSupport/FakeCameraCapture.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/VideoTextures.h"
#include "Runtime/Graphics/WebCamTexture.h"

namespace
{
using namespace texturetest;

// Counts texture binds and still passes them on, so a test can tell whether a refresh bound a new
// frame or left the old one.
class SetTextureCountingDevice : public TextureRecordingDevice
{
public:
    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float bias) override
    {
        ++setTextures;
        TextureRecordingDevice::SetTexture(shaderType, unit, samplerUnit, texture, dimension, bias);
    }
    int setTextures = 0;
};

class VideoTextureTest : public TextureTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextureTest::RegisterExtraClassCallbacks();
        WebCamTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureTest::SetUp();
        SetActiveGfxDevice(&m_Counting);
        m_Camera = std::make_unique<FakeCameraCapture>();
    }
    void TearDown() override
    {
        // The base teardown runs while the camera still exists, since a texture destroyed during a
        // capture sends it a stop.
        TextureTest::TearDown();
        m_Camera.reset();
    }
    // The texture goes into the fixture's object list. A test that destroys it itself has to call
    // Forget first.
    WebCamTexture& NewWebCam()
    {
        WebCamTexture& texture = Make<WebCamTexture>();
        m_Objects.push_back(&texture);
        return texture;
    }
    // Alpha is the first of each pixel's four bytes, so opaque black reads 255, 0, 0, 0. An empty
    // vector passes too.
    static bool AllOpaqueBlack(const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); i += 4)
            if (bytes[i] != 255 || bytes[i + 1] != 0 || bytes[i + 2] != 0 || bytes[i + 3] != 0)
                return false;
        return true;
    }
    // Gives an empty string when nothing has been logged, so a comparison with an expected message
    // fails instead of reading past the end.
    std::string LastError() const
    {
        const std::vector<std::string> errors = Errors();
        return errors.empty() ? std::string() : errors.back();
    }

    SetTextureCountingDevice m_Counting;
    std::unique_ptr<FakeCameraCapture> m_Camera;
};

TEST_F(VideoTextureTest, SizesArePaddedToTheDeviceAndTheBufferKeepsAGuardRowAndColumn)
{
    struct Case
    {
        int npot;
        int width, height;
        int paddedWidth, paddedHeight, bufferWidth, bufferHeight;
    };
    // Without non-power-of-two support, 100 x 50 is padded to 128 x 64 and its buffer gets one
    // extra column and row. A size that needs no padding gets no guard, whether the device takes
    // any size or the size is a power of two already.
    for (const Case& c : {Case{0, 100, 50, 128, 64, 101, 51}, Case{2, 100, 50, 100, 50, 100, 50},
                          Case{0, 16, 16, 16, 16, 16, 16}})
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " npot " << c.npot);
        // Set before SetSize, because that call settles the padding and makes the upload.
        GetGraphicsCaps().npotTextures = c.npot;
        m_Counting.uploads.clear();
        WebCamTexture& texture = NewWebCam();
        texture.SetSize(c.width, c.height);
        EXPECT_EQ(texture.GetPaddedWidth(), c.paddedWidth);
        EXPECT_EQ(texture.GetPaddedHeight(), c.paddedHeight);
        EXPECT_EQ(texture.GetBufferWidth(), c.bufferWidth);
        EXPECT_EQ(texture.GetBufferHeight(), c.bufferHeight);
        ASSERT_EQ(m_Counting.uploads.size(), 1u);
        EXPECT_EQ(m_Counting.uploads[0].width, c.paddedWidth);
        EXPECT_EQ(m_Counting.uploads[0].height, c.paddedHeight);
        EXPECT_EQ(m_Counting.uploads[0].format, BGRA32);
        EXPECT_TRUE(AllOpaqueBlack(m_Counting.uploads[0].data));
        // The scale leads to the image's edge inside the padded texture: 100 / 128 = 0.78125.
        EXPECT_FLOAT_EQ(texture.GetUVScaleX(), static_cast<float>(c.width) / c.paddedWidth);
        // Memory is reported for the padded texture and not for the buffer: 128 x 64 x 4 = 32,768
        // bytes in the first case.
        EXPECT_EQ(texture.ReportedMemoryBytes(), static_cast<size_t>(c.paddedWidth) * c.paddedHeight * 4);
    }
}

TEST_F(VideoTextureTest, AnUnpaddedBufferGoesUpThroughAFilledImageOfThePaddedSize)
{
    GetGraphicsCaps().npotTextures = 0;
    struct Case
    {
        int width, height, uploadWidth, uploadHeight;
    };
    // 256 pixels fit the stack image, 512 do not.
    for (const Case& c : {Case{10, 10, 16, 16}, Case{20, 10, 32, 16}})
    {
        m_Counting.uploads.clear();
        WebCamTexture& texture = NewWebCam();
        // The 10 x 10 image has an 11 x 11 buffer, which holds too few pixels for a 16 x 16
        // upload. The padded image is therefore filled separately and sent in its place.
        texture.SetSize(c.width, c.height);
        ASSERT_EQ(m_Counting.uploads.size(), 1u);
        EXPECT_EQ(m_Counting.uploads[0].width, c.uploadWidth);
        EXPECT_EQ(m_Counting.uploads[0].height, c.uploadHeight);
        EXPECT_EQ(m_Counting.uploads[0].data.size(), static_cast<size_t>(c.uploadWidth) * c.uploadHeight * 4);
        EXPECT_TRUE(AllOpaqueBlack(m_Counting.uploads[0].data));
        EXPECT_TRUE(texture.IsUpdated());
    }
}

TEST_F(VideoTextureTest, SizesWhoseBufferCannotBeCountedAreRefused)
{
    GetGraphicsCaps().npotTextures = 2;
    WebCamTexture& tall = NewWebCam();
    // The check adds one for the guard row even though this device needs no padding, and INT32_MAX
    // + 1 does not fit.
    tall.SetSize(1, INT32_MAX);
    EXPECT_EQ(LastError(), kVideoSizeAdditionOverflowMessage);
    WebCamTexture& huge = NewWebCam();
    // 100,000 x 100,000 is ten billion pixels, so the pixel count itself overflows.
    huge.SetSize(100000, 100000);
    EXPECT_EQ(LastError(), kVideoSizeMultiplicationOverflowMessage);
    // Fits 32 bits as pixels, not as bytes.
    WebCamTexture& wide = NewWebCam();
    wide.SetSize(30000, 30000);
    // 900,000,000 pixels take 3,600,000,000 bytes, more than the signed limit of 2,147,483,647.
    EXPECT_EQ(LastError(), kVideoSizeMultiplicationOverflowMessage);
    // A refused size must not reach the device at all.
    EXPECT_TRUE(m_Counting.uploads.empty());
    EXPECT_EQ(huge.BaseVideoTexture::GetPixelBuffer(), nullptr);
    // Without non-power-of-two textures the buffer (16386 x 8194) fits, but
    // the padded image that goes up in its place (32768 x 16384) does not.
    GetGraphicsCaps().npotTextures = 0;
    WebCamTexture& padded = NewWebCam();
    // The buffer would need about 537 million bytes. The padded image needs 2^15 x 2^14 x 4 =
    // 2^31, one more than a signed 32-bit count can hold.
    padded.SetSize(16385, 8193);
    EXPECT_EQ(LastError(), kVideoSizeMultiplicationOverflowMessage);
    EXPECT_TRUE(m_Counting.uploads.empty());
    EXPECT_EQ(padded.BaseVideoTexture::GetPixelBuffer(), nullptr);
}

TEST_F(VideoTextureTest, AResizeLeavesNoBufferOfTheOldSizeBehind)
{
    GetGraphicsCaps().npotTextures = 2;
    struct Case
    {
        const char* what;
        bool readable;
        int width, height;
    };
    // Either way the 16 x 16 buffer has to go: one resize is refused, the other succeeds but the
    // texture no longer keeps pixels. A buffer left behind would not match the texture's new size.
    for (const Case& c : {Case{"refused size", true, 1, INT32_MAX}, Case{"not readable", false, 64, 64}})
    {
        SCOPED_TRACE(c.what);
        WebCamTexture& texture = NewWebCam();
        texture.SetSize(16, 16);
        // The qualified call asks for the base class's buffer directly, without virtual dispatch.
        // The check makes sure there is a buffer to lose.
        ASSERT_NE(texture.BaseVideoTexture::GetPixelBuffer(), nullptr);
        texture.SetReadable(c.readable);
        texture.SetSize(c.width, c.height);
        EXPECT_EQ(texture.BaseVideoTexture::GetPixelBuffer(), nullptr);
        OwnedPixelImage image(64, 64, BGRA32);
        // With no buffer there is nothing to copy, so extraction reports failure instead of
        // handing out old pixels.
        EXPECT_FALSE(texture.ExtractImage(image));
    }
}

TEST_F(VideoTextureTest, TheGuardRowAndColumnRepeatTheImagesLastRowAndColumn)
{
    GetGraphicsCaps().npotTextures = 0;
    WebCamTexture& texture = NewWebCam();
    texture.SetSize(5, 3);
    uint32_t* pixels = texture.BaseVideoTexture::GetPixelBuffer();
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(texture.GetBufferWidth(), 6);
    ASSERT_EQ(texture.GetBufferHeight(), 4);
    const int stride = texture.GetBufferWidth();
    // Each pixel is worth 10 * y + x, so a guard value names the pixel it was copied from. Guard
    // pixels are left alone here.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            pixels[y * stride + x] = static_cast<uint32_t>(10 * y + x);
    // The guard is filled in the buffer itself, so the pointer taken above shows the result.
    texture.UploadPixels();
    EXPECT_EQ(pixels[0 * stride + 5], 4u);
    EXPECT_EQ(pixels[2 * stride + 5], 24u);
    EXPECT_EQ(pixels[3 * stride + 1], 21u);
    // The corner repeats the image's last pixel, x = 4 and y = 2. It comes out right only if the
    // second copy includes the guard already written by the first.
    EXPECT_EQ(pixels[3 * stride + 5], 24u);
}

TEST_F(VideoTextureTest, CamerasOfOneNameAreNumberedInTheList)
{
    m_Camera->devices = {{"N", false}, {"N", true}, {"N", false}, {"Front", true}};
    const std::vector<WebCamDevice> devices = WebCamTexture::GetDevices();
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].name, "N");
    EXPECT_EQ(devices[1].name, "N 1");
    // The suffix goes onto the name already numbered, so the third camera becomes "N 1 2" and not
    // "N 2".
    EXPECT_EQ(devices[2].name, "N 1 2");
    EXPECT_TRUE(devices[1].frontFacing);
    WebCamTexture& texture = NewWebCam();
    texture.SetDeviceName("N 1 2");
    // The lookup goes by the numbered names, which is what lets a script choose among cameras of
    // one name.
    EXPECT_EQ(texture.FindDeviceIndex(), 2);
}

TEST_F(VideoTextureTest, WithoutTheCameraPlayLogsAndStillMarksPlaying)
{
    WebCamTexture& texture = NewWebCam();
    texture.Play();
    EXPECT_EQ(LastError(), kNoWebcamMessage);
    EXPECT_FALSE(texture.IsCapturing());
    EXPECT_TRUE(texture.IsPlaying());
    // The failure is found before the camera is asked for anything.
    EXPECT_TRUE(m_Camera->journal.empty());

    m_Camera->devices = {{"Back", false}};
    WebCamTexture& named = NewWebCam();
    named.SetDeviceName("cam %s%n%d");
    // The one camera present is not used in place of the named one.
    named.Play();
    EXPECT_EQ(LastError(), "Cannot find webcam device cam %s%n%d.") << "the name is data, not a format";
    EXPECT_FALSE(named.IsCapturing());
    EXPECT_TRUE(named.IsPlaying());
}

TEST_F(VideoTextureTest, AControllerThatCannotStartStopsTheTexture)
{
    m_Camera->devices = {{"Back", false}};
    m_Camera->refuseStart = true;
    WebCamTexture& texture = NewWebCam();
    texture.Play();
    EXPECT_FALSE(texture.IsCapturing());
    EXPECT_EQ(texture.GetCaptureRecord(), nullptr);
    // The controller is asked to start but not to resume, and the texture keeps no capture record.
    EXPECT_EQ(m_Camera->journal, std::vector<std::string>{"start"});
}

// On Metal a texture that starts capturing shows the device's placeholder
// until its first frame; the other devices bind nothing before a frame.
TEST_F(VideoTextureTest, OnMetalAStartedCaptureBindsThePlaceholderToItsTexture)
{
    m_Camera->devices = {{"Back", false}};
    // The chosen API outlives the fixture, so it is saved here and put back at the end.
    const int apiLevel = ReadGfxDeviceStartupInfo().apiLevel;
    for (const int level : {4, 3})
    {
        SCOPED_TRACE(level);
        SetSelectedRenderingAPI(level);
        m_Camera->journal.clear();
        WebCamTexture& texture = NewWebCam();
        texture.Play();
        // The fake camera journals a placeholder bind with the ID of the texture it was bound to.
        const std::string placeholder = "placeholder " + std::to_string(texture.GetTextureID().m_ID);
        if (level == 4)
        {
            // The placeholder has to be bound between start and resume, before frames can begin to
            // arrive.
            EXPECT_EQ(m_Camera->journal, (std::vector<std::string>{"start", placeholder, "resume"}));
        }
        else
        {
            EXPECT_EQ(m_Camera->journal, (std::vector<std::string>{"start", "resume"}));
        }
        texture.Stop();
    }
    // A capture that does not start binds nothing.
    SetSelectedRenderingAPI(4);
    m_Camera->journal.clear();
    m_Camera->refuseStart = true;
    NewWebCam().Play();
    EXPECT_EQ(m_Camera->journal, std::vector<std::string>{"start"});
    SetSelectedRenderingAPI(apiLevel);
}

TEST_F(VideoTextureTest, FramesAreBoundWhenTheTexturesAreRefreshedAndReadOncePerFrame)
{
    m_Camera->devices = {{"Back", false}, {"Front", true}};
    WebCamTexture& texture = NewWebCam();
    texture.SetDeviceName("Front");
    texture.SetRequestedSize(640, 480);
    // The controller takes whole frames per second, and 29.9 is cut to 29, not rounded to 30.
    texture.SetRequestedFrameRate(29.9F);
    texture.Play();
    ASSERT_TRUE(texture.IsCapturing());
    EXPECT_EQ(m_Camera->journal, (std::vector<std::string>{"start", "resume"}));
    const FakeCameraCapture::Controller& controller = *m_Camera->m_Controllers.back();
    EXPECT_EQ(controller.deviceIndex, 1);
    EXPECT_EQ(controller.frameRate, 29);

    m_Camera->DeliverFrame(4, 2, 77);
    // Counted after Play, so only the binds made by the refreshes below are measured.
    const int bindsBefore = m_Counting.setTextures;
    m_Counting.params.clear();
    RefreshVideoTextures();
    EXPECT_TRUE(texture.IsUpdated());
    EXPECT_EQ(texture.GetDataWidth(), 4);
    EXPECT_EQ(texture.GetDataHeight(), 2);
    EXPECT_EQ(m_Counting.setTextures, bindsBefore + 1);
    // Sampler settings are applied once, to the texture that just received its frame.
    ASSERT_EQ(m_Counting.params.size(), 1u);
    EXPECT_EQ(m_Counting.params[0].texture.m_ID, texture.GetTextureID().m_ID);
    // The native name behind the texture's ID is now the delivered frame's 77, so the frame is
    // shown without an upload.
    EXPECT_EQ(m_Counting.GetNativeTextureName(texture.GetTextureID()), 77u);
    RefreshVideoTextures();
    EXPECT_FALSE(texture.IsUpdated()) << "no new frame";
    EXPECT_EQ(m_Counting.setTextures, bindsBefore + 1);

    uint32_t* pixels = texture.ReadPixels();
    ASSERT_NE(pixels, nullptr);
    // The frame is 4 x 2, so the buffer starts with the pattern's row 1, and index 4 + 3 = 7 holds
    // the last pixel of its row 0.
    EXPECT_EQ(pixels[0], FakeCameraCapture::PatternPixel(0, 1)) << "rows come reversed";
    EXPECT_EQ(pixels[4 + 3], FakeCameraCapture::PatternPixel(3, 0));
    EXPECT_EQ(texture.ReadPixels(), pixels);
    EXPECT_EQ(m_Camera->reads, 1) << "one copy per frame";
    m_Camera->DeliverFrame(4, 2, 78);
    // No refresh lies between the delivery and this read. The arrival of a frame is what calls for
    // a new copy, not its binding.
    texture.ReadPixels();
    EXPECT_EQ(m_Camera->reads, 2);

    texture.Pause();
    EXPECT_FALSE(texture.IsPlaying());
    texture.Play();
    texture.Stop();
    EXPECT_FALSE(texture.IsCapturing());
    // Playing after a pause resumes the same controller, so there is no second start.
    EXPECT_EQ(m_Camera->journal, (std::vector<std::string>{"start", "resume", "pause", "resume", "stop"}));
}

TEST_F(VideoTextureTest, AFrameIsExtractedOnlyAsFarAsItWasReadWhenTheCaptureGrows)
{
    m_Camera->devices = {{"Back", false}};
    WebCamTexture& texture = NewWebCam();
    texture.Play();
    ASSERT_TRUE(texture.IsCapturing());
    m_Camera->DeliverFrame(4, 2, 77);
    RefreshVideoTextures();
    // This read leaves a 4 x 2 copy in the buffer. The larger frame that follows is bound but not
    // read, so the texture's size and the buffer's contents disagree.
    ASSERT_NE(texture.ReadPixels(), nullptr);
    m_Camera->DeliverFrame(8, 4, 78);
    RefreshVideoTextures();
    ASSERT_EQ(texture.GetDataWidth(), 8);

    const uint8_t marker = 0x11;
    OwnedPixelImage image(8, 4, BGRA32);
    // Filled with a marker so that pixels the extraction leaves alone can be told from copied
    // ones.
    std::fill(image.GetPixels(), image.GetPixels() + image.GetRowBytes() * 4, marker);
    ASSERT_TRUE(texture.ExtractImage(image));
    const uint32_t* read = texture.BaseVideoTexture::GetPixelBuffer();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            uint32_t word = 0;
            std::memcpy(&word, image.GetPixels() + y * image.GetRowBytes() + x * 4, 4);
            // Rows of the old copy are 4 pixels apart, not 8. Only the 4 x 2 corner may change;
            // stepping by the new width would mix rows and run past the copied pixels.
            EXPECT_EQ(word, x < 4 && y < 2 ? read[y * 4 + x] : 0x11111111u);
        }
}

TEST_F(VideoTextureTest, AFrameIsNotReadIntoABufferSizedWithAGuardRowAndColumn)
{
    GetGraphicsCaps().npotTextures = 0;
    m_Camera->devices = {{"Back", false}};
    WebCamTexture& texture = NewWebCam();
    // Padded to 8 x 4, with a 6 x 4 buffer: too small for an 8 x 4 frame.
    texture.SetSize(5, 3);
    texture.Play();
    m_Camera->DeliverFrame(8, 4, 77);
    RefreshVideoTextures();
    // The padded size equals the frame's size, so comparing those two would not reveal that the
    // buffer holds 24 pixels where 32 are needed.
    ASSERT_EQ(texture.GetPaddedWidth(), 8);
    uint32_t* pixels = texture.ReadPixels();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(texture.GetBufferWidth(), 8);
    EXPECT_EQ(texture.GetBufferHeight(), 4);
    EXPECT_EQ(m_Camera->reads, 1);
    // Index 31 is the end of the last buffer row, which holds the pattern's row 0 because rows
    // come reversed.
    EXPECT_EQ(pixels[8 * 4 - 1], FakeCameraCapture::PatternPixel(7, 0));
}

TEST_F(VideoTextureTest, ReadableChangesAreRefusedWhilePlayingOrWithoutTheTextureCache)
{
    WebCamTexture& texture = NewWebCam();
    EXPECT_FALSE(texture.CanChangeReadable(false));
    EXPECT_EQ(m_Log.CountMessage("Can't change readable state because CVOpenGLESTextureCache is not supported."), 1u);
    m_Camera->hasTextureCache = true;
    EXPECT_TRUE(texture.CanChangeReadable(false));
    EXPECT_TRUE(texture.CanChangeReadable(true));
    // No camera is connected, but Play marks the texture as playing all the same, and that is
    // enough for the refusal.
    texture.Play();
    EXPECT_FALSE(texture.CanChangeReadable(true));
    EXPECT_EQ(LastError(), "Can't change readable state while already playing.");
}

TEST_F(VideoTextureTest, DestroyingACapturingTextureStopsTheCaptureAndLeavesTheList)
{
    m_Camera->devices = {{"Back", false}};
    // Video textures are counted across the program, so the test compares with the count it finds
    // and not with zero.
    const int before = VideoTextures::Count();
    WebCamTexture& texture = NewWebCam();
    EXPECT_EQ(VideoTextures::Count(), before + 1);
    texture.Play();
    Forget(&texture);
    DestroyObjectImmediate(&texture);
    // The capture must be stopped as part of the destruction, or the camera would go on serving a
    // texture that no longer exists.
    EXPECT_EQ(m_Camera->journal.back(), "stop");
    EXPECT_EQ(VideoTextures::Count(), before);

    WebCamTexture& second = NewWebCam();
    second.Play();
    // Stops every registered texture, so the second one needs no Stop of its own.
    StopEveryVideoTexture();
    EXPECT_FALSE(second.IsPlaying());
    EXPECT_FALSE(second.IsCapturing());
}
// A script log handler runs inside the engine's logging: one that destroys
// the web cam texture whose Play found no camera leaves nothing to touch.
TEST_F(VideoTextureTest, AWebCamTextureALogHandlerDestroysWhenPlayFindsNoCameraIsNotTouchedAgain)
{
    struct Case
    {
        const char* deviceName;
        const char* error;
    };
    const Case cases[] = {
        {"", kNoWebcamMessage},
        {"Front", "Cannot find webcam device Front."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        m_Camera->devices.clear();
        if (c.deviceName[0] != '\0')
        {
            // The second case needs some camera to be present, so that the search by name fails
            // and not the check for an empty list.
            m_Camera->devices = {{"Back", false}};
        }
        WebCamTexture& texture = NewWebCam();
        texture.SetDeviceName(c.deviceName);
        const InstanceID id = texture.GetInstanceID();
        // The log is not cleared between cases, so the message is counted before and after.
        const size_t logged = m_Log.CountContaining(c.error);
        {
            TestSupport::LogReaction reaction(kLogKindError, c.error, [&] {
                // Forget comes first, while the texture is alive, so that the fixture does not
                // destroy it again at teardown.
                Forget(&texture);
                DestroyObjectImmediate(&texture);
            });
            // The object is gone by the time its own Play gets control back from logging. The
            // reference is not used after this call, and the checks go by the saved ID.
            texture.Play();
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(id), nullptr);
        // Exactly one message: Play must return after the error and not go on to log or start
        // anything else.
        EXPECT_EQ(m_Log.CountContaining(c.error), logged + 1);
        EXPECT_TRUE(m_Camera->journal.empty());
    }
}

} // namespace
