// The player's graphics as the process entry installs them: the shell's
// OpenGL ES platform calls, the real OpenGL ES 3.0 device (or the 2.0 one
// where the player settings ask for it) drawing onto the main display of the
// headless screen, the built-in textures made at graphics start-up, the
// shell's camera capture behind webcam textures, a lower rendering resolution
// scaled onto the screen, and a supersized screenshot that leaves the cameras
// and the next frame as they were.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "Classes/Orvel/CameraCapture.h"
#include "Platform/Capture/Capture.h"
#include "Platform/UIKit/RunLoop.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/Tests/PngFileSize.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfacesGLES20.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CameraCaptureServices.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SpriteMeshGenerator.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/WebCamTexture.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// Far from the stand-in device's clear colour (51, 102, 153) and from black.
constexpr std::array<uint8_t, 4> kBackground = {200, 40, 90, 255};

std::array<uint8_t, 4> ReadPixel(unsigned framebuffer, int x, int y)
{
    std::array<uint8_t, 4> pixel = {0, 0, 0, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// One process per case: the bundle folder is read once per process.
class PlayerGraphicsIsolatedTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        setenv("ORVEL_BUNDLE", m_Bundle.Path().c_str(), 1);
        HeadlessPlayerTest::SetUp();
    }
    void TearDown() override
    {
        m_LaunchLog.reset();
        // The start-up log's copy came from this engine run's allocators: it
        // goes back before they shut down.
        std::vector<TestSupport::PrintedText>().swap(m_Launching);
        UIApplication::Shared().Reset();
        HeadlessPlayerTest::TearDown();
        ResetShellGraphics();
        AVCaptureDevice::Reset();
        SetCameraCaptureServices(CameraCaptureServices());
        unsetenv("ORVEL_BUNDLE");
    }

    // A scene with a camera that clears to kBackground.
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description;
        const int targetGraphics = m_TargetGraphics;
        description.prepareGlobalManager = [targetGraphics](Object& manager) {
            if (auto* settings = dynamic_cast<PlayerSettings*>(&manager))
                settings->SetTargetIOSGraphics(targetGraphics);
        };
        DataFolderScene first;
        first.path = "Assets/Scenes/Title.scene";
        first.gameObjects = {{"Main Camera", -1, Vector3f(0.0f, 1.0f, -10.0f), {"Camera"}, true}};
        first.prepareComponent = [](Component& component, const std::function<void(Object&)>&) {
            if (auto* camera = dynamic_cast<Camera*>(&component))
                camera->SetBackgroundColor(ColorRGBA(kBackground[0] / 255.0F, kBackground[1] / 255.0F,
                                                     kBackground[2] / 255.0F, kBackground[3] / 255.0F));
        };
        description.scenes = {first};
        return description;
    }

    // A render texture made from code, awake, not yet created on the device.
    static RenderTexture* MakeRenderTexture(int width, int height)
    {
        auto* texture = static_cast<RenderTexture*>(
            CreateObjectOfClass(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            return nullptr;
        texture->ResetToDefaults();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeAfterLoad(kAwakeFromCode);
        return texture;
    }

    // As the process entry does it: the shell's graphics, then the launch
    // and the first activation, and the run-loop turn that starts the engine.
    void LaunchThePlayer()
    {
        // The start-up log is kept for the case to read.
        m_LaunchLog = std::make_unique<TestSupport::LogCapture>();
        InstallShellGraphics();
        EngineSetCommandLine(1, kProgramArguments);
        m_Launched = true;
        m_Controller = std::make_unique<OrvelAppController>();
        m_Controller->SetHeadless(true);
        UIApplication::Shared().SetDelegate(m_Controller.get());
        ASSERT_TRUE(m_Controller->ApplicationDidFinishLaunching(ApplicationLaunchOptions()));
        UIApplication::Shared().BecomeActive();
        RunLoop::Main().RunOnce();
        ASSERT_TRUE(m_Controller->IsEngineReady());
        m_Launching = m_LaunchLog->Console();
        m_LaunchLog.reset();
    }

    // Launches with the bundle's "targetIOSGraphics" and checks the device
    // the player chose draws the camera's background onto the main display.
public:
    struct DeviceCase
    {
        int targetGraphics;
        int32_t api;
        int renderer;
        const char* logLine;
        // The APIs tried in order; none given: only `api`.
        std::vector<int32_t> tried;
    };

protected:
    void CheckTheDeviceDrawsTheBackground(const DeviceCase& c);

    int m_TargetGraphics = -1;
    std::unique_ptr<TestSupport::LogCapture> m_LaunchLog;
    std::vector<TestSupport::PrintedText> m_Launching;

    // The framebuffer the engine renders the main display into.
    static unsigned MainRenderFramebuffer()
    {
        const OrvelDisplaySurfaceGLES& surface = MainSurface();
        return surface.msaaFramebuffer != 0     ? surface.msaaFramebuffer
               : surface.targetFramebuffer != 0 ? surface.targetFramebuffer
                                                : surface.systemFramebuffer;
    }
};
} // namespace

void PlayerGraphicsIsolatedTest::CheckTheDeviceDrawsTheBackground(const DeviceCase& c)
{
    SCOPED_TRACE("targetIOSGraphics " + std::to_string(c.targetGraphics));
    m_TargetGraphics = c.targetGraphics;
    WriteBundle();
    LaunchThePlayer();
    GfxDevice* device = GetActiveGfxDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), c.renderer);
    if (c.renderer == kGfxRendererGLES30)
    {
        EXPECT_NE(dynamic_cast<GfxDeviceGLES30*>(device), nullptr) << "the real OpenGL ES 3.0 device";
    }
    else
    {
        EXPECT_NE(dynamic_cast<GfxDeviceGLES20*>(device), nullptr) << "the real OpenGL ES 2.0 device";
    }
    // Metal has no driver here, so it is never tried; the first OpenGL ES
    // API the settings allow and the driver makes a context for is.
    EXPECT_EQ(m_Controller->RenderingAPI(), c.api);
    EXPECT_EQ(m_Controller->TriedRenderingAPIs(), c.tried.empty() ? std::vector<int32_t>{c.api} : c.tried);
    EXPECT_EQ(MainSurface().api, c.api);
    EXPECT_NE(GetPlatformGLESHooks().initGLES, nullptr);
    int named = 0;
    for (const TestSupport::PrintedText& printed : m_Launching)
        named += printed.text == c.logLine ? 1 : 0;
    EXPECT_EQ(named, 1) << "the start-up log names the device once";

    // The engine's own render loop draws the camera: its opaque pass clears
    // to the background colour.
    const uint64_t presents = m_Controller->Presents();
    OrvelFrameStep();
    EXPECT_EQ(m_Controller->Presents(), presents + 1) << "the device's present reached the shell's display";

    EAGLContextScope scope(&MainSurface());
    const OrvelDisplaySurfaceGLES& surface = MainSurface();
    ASSERT_GT(surface.targetWidth, 0u);
    ASSERT_NE(surface.depthRenderbuffer, 0u);
    // The shell's RGBA8 colour and packed depth-stencil buffers are the device's back buffer.
    EXPECT_EQ(surface.colorFormat, 0x8058u);
    EXPECT_EQ(surface.depthFormat, 0x88F0u);
    if (c.renderer == kGfxRendererGLES30)
    {
        const FramebufferObjectGLES30* backBuffer = GetBackBufferFramebufferGLES30();
        ASSERT_NE(backBuffer, nullptr);
        EXPECT_EQ(backBuffer->GetName(), MainRenderFramebuffer());
        EXPECT_EQ(backBuffer->GetKey().colors[0], surface.renderColorBuffer);
    }
    else
    {
        EXPECT_EQ(GetBackBufferFramebufferGLES20(), MainRenderFramebuffer());
    }
    const int width = static_cast<int>(surface.targetWidth);
    const int height = static_cast<int>(surface.targetHeight);
    for (const auto& [x, y] : {std::pair{width / 2, height / 2}, std::pair{0, 0}, std::pair{width - 1, height - 1}})
    {
        // The pixel's place in each message, not a second trace level: the
        // framework's trace list would grow from this engine run's memory.
        const std::string at = std::to_string(x) + ", " + std::to_string(y);
        const std::array<uint8_t, 4> pixel = ReadPixel(MainRenderFramebuffer(), x, y);
        EXPECT_NEAR(pixel[0], kBackground[0], 1) << at;
        EXPECT_NEAR(pixel[1], kBackground[1], 1) << at;
        EXPECT_NEAR(pixel[2], kBackground[2], 1) << at;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One launch per process: a case each.
const PlayerGraphicsIsolatedTest::DeviceCase kNoLimitGivesGLES30 = {
    -1, apiOpenGLES3, kGfxRendererGLES30, "Graphics device: OpenGL ES 3.0 (renderer 11)\n"};
const PlayerGraphicsIsolatedTest::DeviceCase kSettingsAskingForGLES20 = {
    2, apiOpenGLES2, kGfxRendererGLES20, "Graphics device: OpenGL ES 2.0 (renderer 8)\n"};

TEST_F(PlayerGraphicsIsolatedTest, TheRealDeviceDrawsTheCameraBackgroundOntoTheMainDisplay)
{
    CheckTheDeviceDrawsTheBackground(kNoLimitGivesGLES30);
}

TEST_F(PlayerGraphicsIsolatedTest, ABundleAskingForOpenGLES2GetsTheOpenGLES2Device)
{
    CheckTheDeviceDrawsTheBackground(kSettingsAskingForGLES20);
}

// A driver that makes no OpenGL ES 3.0 context (Mesa told to offer ES 2.0
// at most, before the process's first context): the launch goes on to ES 2.0.
const PlayerGraphicsIsolatedTest::DeviceCase kNoGLES30ContextGivesGLES20 = {
    -1, apiOpenGLES2, kGfxRendererGLES20, "Graphics device: OpenGL ES 2.0 (renderer 8)\n", {apiOpenGLES3, apiOpenGLES2}};

TEST_F(PlayerGraphicsIsolatedTest, WithoutAnOpenGLES3ContextTheOpenGLES2DeviceDraws)
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    CheckTheDeviceDrawsTheBackground(kNoGLES30ContextGivesGLES20);
    unsetenv("MESA_GLES_VERSION_OVERRIDE");
}

TEST_F(PlayerGraphicsIsolatedTest, TheBuiltinTexturesAreRealTexturesOnTheDeviceAfterStartUp)
{
    LaunchThePlayer();
    Texture2D* white = GetBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr) << "graphics start-up made the built-in textures";
    ASSERT_NE(GetBuiltinBlackTexture(), nullptr);
    const TextureID id = white->GetTextureID();
    EXPECT_EQ(GetActiveGfxDevice()->GetBuiltinParamValues().GetTexEnv(0).texture, id)
        << "the device's \"white\" name is bound to it";

    EAGLContextScope scope(&MainSurface());
    const auto name = static_cast<GLuint>(TextureIdMap::Lookup(id));
    ASSERT_NE(name, 0u);
    ASSERT_EQ(glIsTexture(name), GL_TRUE) << "the id maps to a live GL texture";
    // Its pixels, read through a framebuffer of its own.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(ReadPixel(framebuffer, 0, 0), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(PlayerGraphicsIsolatedTest, WebcamTexturesCaptureThroughTheShellsCameras)
{
    CaptureDeviceSetup back;
    back.localizedName = "Back Camera";
    CaptureDeviceSetup front;
    front.localizedName = "Front Camera";
    front.position = AVCaptureDevicePositionFront;
    AVCaptureDevice::SetDevices({back, front});
    LaunchThePlayer();
    const CameraCaptureServices& services = GetCameraCaptureServices();
    ASSERT_TRUE(services.enumerateDevices && services.start && services.readToMemory);
    const std::vector<WebCamDevice> devices = WebCamTexture::GetDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Back Camera");
    EXPECT_FALSE(devices[0].frontFacing);
    EXPECT_EQ(devices[1].name, "Front Camera");
    EXPECT_TRUE(devices[1].frontFacing);

    CameraCaptureRecord record;
    void* handle = services.start(1, 640, 480, 30, &record);
    ASSERT_NE(handle, nullptr);
    auto* controller = static_cast<CameraCaptureController*>(handle);
    EXPECT_EQ(controller->CaptureSession()->SessionPreset(), kAVCaptureSessionPreset640x480);
    services.resume(handle);
    // The platform's session delivers a frame on the main queue.
    ASSERT_TRUE(controller->CaptureSession()->CaptureFrame(5));
    RunLoop::Main().RunOnce();
    EXPECT_TRUE(record.newFrame);
    ASSERT_NE(record.nativeTexture, 0u) << "the frame became a texture";
    {
        EAGLContextScope scope(&MainSurface());
        EXPECT_EQ(glIsTexture(static_cast<GLuint>(record.nativeTexture)), GL_TRUE);
    }
    int width = 0, height = 0;
    services.getSize(handle, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    std::vector<uint8_t> read(static_cast<size_t>(width) * height * 4, 0);
    services.readToMemory(handle, read.data(), width, height);
    // Bottom row first: row 479 of frame 5 has green (479 + 5) % 256.
    EXPECT_EQ(read[1], static_cast<uint8_t>(479 + 5));
    EXPECT_EQ(read[static_cast<size_t>(width) * 4 * 479 + 1], 5);
    services.stop(handle);
}

TEST_F(PlayerGraphicsIsolatedTest, ADeviceThatLostItsObjectsReleasesTheRenderTextures)
{
    LaunchThePlayer();
    RenderTexture* texture = MakeRenderTexture(32, 32);
    ASSERT_NE(texture, nullptr);
    {
        const TestSupport::LogCapture creating;
        ASSERT_TRUE(texture->Create());
    }
    ASSERT_TRUE(texture->IsCreated());
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture));

    // What the device does when the platform reports its objects gone.
    GetActiveGfxDevice()->ResetDeviceObjects();
    EXPECT_FALSE(texture->IsCreated()) << "its surfaces went with the lost objects";
    EXPECT_EQ(GetCurrentRenderTexture(), nullptr) << "the back buffer is current again";
    {
        const TestSupport::LogCapture creating;
        EXPECT_TRUE(texture->Create()) << "made again on next use";
    }
    DestroyObjectImmediate(texture);
}

TEST_F(PlayerGraphicsIsolatedTest, SpriteOutlinesAreTracedInThePlayer)
{
    LaunchThePlayer();
    std::unique_ptr<SpriteMeshGenerator> generator = CreateSpriteMeshGenerator();
    ASSERT_NE(generator, nullptr) << "the image library's tracer is there without a test installing one";
    // An 8 x 8 image, opaque but for its border.
    std::vector<uint8_t> pixels(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x == 0 || y == 0 || x == 7 || y == 7)
                pixels[(static_cast<size_t>(y) * 8 + x) * 4 + 3] = 0;
    ASSERT_TRUE(generator->Generate(pixels.data(), 8, 8, 200.0F, 1, 1, 1, 0.75F, 1));
    ASSERT_EQ(generator->GetPathCount(), 1);
    EXPECT_GE(generator->GetPath(0).size(), 4u);
}

namespace
{
// Each quarter of the view has a camera of its own colour: the pattern tells
// where the low-resolution frame lands on the screen.
struct QuarterCamera
{
    const char* name;
    Rectf viewport;
    std::array<uint8_t, 4> color;
};
constexpr QuarterCamera kQuarterCameras[] = {
    {"Bottom Left", Rectf(0.0F, 0.0F, 0.5F, 0.5F), {200, 40, 90, 255}},
    {"Bottom Right", Rectf(0.5F, 0.0F, 0.5F, 0.5F), {40, 200, 90, 255}},
    {"Top Left", Rectf(0.0F, 0.5F, 0.5F, 0.5F), {90, 40, 200, 255}},
    {"Top Right", Rectf(0.5F, 0.5F, 0.5F, 0.5F), {220, 200, 40, 255}},
};
// PlayerSettings "targetResolution" 5: 320 x 480 on any device.
constexpr int kTargetResolution320x480 = 5;

bool NearColor(const uint8_t* pixel, const std::array<uint8_t, 4>& color)
{
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(int(pixel[channel]) - int(color[channel])) > 1)
            return false;
    return true;
}

class LowResolutionPlayerIsolatedTest : public PlayerGraphicsIsolatedTest
{
protected:
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description;
        DataFolderScene first;
        first.path = "Assets/Scenes/Title.scene";
        for (const QuarterCamera& quarter : kQuarterCameras)
            first.gameObjects.push_back({quarter.name, -1, Vector3f(0.0f, 1.0f, -10.0f), {"Camera"}, true});
        first.prepareComponent = [](Component& component, const std::function<void(Object&)>&) {
            auto* camera = dynamic_cast<Camera*>(&component);
            if (camera == nullptr)
                return;
            for (const QuarterCamera& quarter : kQuarterCameras)
                if (camera->GetGameObject().GetName() == std::string(quarter.name))
                {
                    camera->SetNormalizedViewportRect(quarter.viewport);
                    camera->SetBackgroundColor(ColorRGBA(quarter.color[0] / 255.0F, quarter.color[1] / 255.0F,
                                                         quarter.color[2] / 255.0F, 1.0F));
                }
        };
        description.scenes = {first};
        description.prepareGlobalManager = [](Object& manager) {
            if (auto* settings = dynamic_cast<PlayerSettings*>(&manager))
                settings->SetTargetResolution(kTargetResolution320x480);
        };
        return description;
    }

    static std::vector<uint8_t> ReadAll(unsigned framebuffer, int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};
} // namespace

namespace
{
std::vector<uint8_t> ReadFrame(unsigned framebuffer, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// What a capture's tiles touch on a camera, as the next frame sees it.
struct ScreenCameraFields
{
    Rectf viewport;
    bool implicitProjection;
    std::vector<float> projection;
    InstanceID currentCamera;
    int anisoMinimum, anisoMaximum;

    static ScreenCameraFields Of(const Camera& camera)
    {
        ScreenCameraFields fields{camera.GetNormalizedViewportRect(), camera.IsProjectionImplicit(),
                                  std::vector<float>(camera.GetProjectionMatrix().GetPtr(),
                                                     camera.GetProjectionMatrix().GetPtr() + 16),
                                  GetCameraRegistry().GetCurrentCameraID(), 0, 0};
        Texture::GetGlobalAnisoLimits(fields.anisoMinimum, fields.anisoMaximum);
        return fields;
    }
};
} // namespace

TEST_F(LowResolutionPlayerIsolatedTest, ABundleAskingForALowerResolutionDrawsSmallAndScalesOntoTheWholeScreen)
{
    LaunchThePlayer();
    ASSERT_NE(dynamic_cast<GfxDeviceGLES20*>(GetActiveGfxDevice()), nullptr);
    OrvelFrameStep();

    const OrvelDisplaySurfaceGLES& surface = MainSurface();
    ASSERT_EQ(surface.systemWidth, 640u);
    ASSERT_EQ(surface.systemHeight, 1136u);
    ASSERT_EQ(surface.targetWidth, 320u) << "the setting's size, asked for at start";
    ASSERT_EQ(surface.targetHeight, 480u);
    ASSERT_NE(surface.targetFramebuffer, 0u);
    EAGLContextScope scope(&MainSurface());

    // The scene, drawn into the small target: each quarter its camera's colour.
    const std::vector<uint8_t> target = ReadAll(surface.targetFramebuffer, 320, 480);
    auto quarterOf = [](int x, int y, int width, int height) { return (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1); };
    for (const auto& [x, y] : {std::pair{80, 120}, std::pair{240, 120}, std::pair{80, 360}, std::pair{240, 360},
                               std::pair{159, 239}, std::pair{160, 240}})
    {
        SCOPED_TRACE("target " + std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(NearColor(&target[(static_cast<size_t>(y) * 320 + x) * 4], kQuarterCameras[quarterOf(x, y, 320, 480)].color));
    }

    // The screen: every pixel covered, the pattern twice as wide and 1136/480
    // times as tall (the seams blend under linear filtering).
    const std::vector<uint8_t> screen = ReadAll(surface.systemFramebuffer, 640, 1136);
    int black = 0;
    int wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < 1136; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const uint8_t* pixel = &screen[(static_cast<size_t>(y) * 640 + x) * 4];
            if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0)
                ++black;
            if (std::abs(x - 320) <= 2 || std::abs(y - 568) <= 3)
                continue;
            if (!NearColor(pixel, kQuarterCameras[quarterOf(x, y, 640, 1136)].color) && wrong++ == 0)
                firstWrong = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(pixel[0]) + " " +
                             std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
        }
    EXPECT_EQ(black, 0) << "no pixel of the screen is left black";
    EXPECT_EQ(wrong, 0) << "first wrong pixel " << firstWrong;
    // Just beside the seams: drawn 1:1 the right half of the target would start at 160.
    EXPECT_TRUE(NearColor(&screen[(100 * 640 + 300) * 4], kQuarterCameras[0].color));
    EXPECT_TRUE(NearColor(&screen[(100 * 640 + 170) * 4], kQuarterCameras[0].color));
    EXPECT_TRUE(NearColor(&screen[(560 * 640 + 100) * 4], kQuarterCameras[0].color));
    EXPECT_TRUE(NearColor(&screen[(300 * 640 + 100) * 4], kQuarterCameras[0].color));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PlayerGraphicsIsolatedTest, ASupersizedScreenshotLeavesTheCamerasAndTheNextFrameAsBefore)
{
    LaunchThePlayer();
    ASSERT_EQ(GetCameraRegistry().GetOnScreenCameras().size(), 1U);
    Camera* screen = PPtr<Camera>(GetCameraRegistry().GetOnScreenCameras().front()).Get();
    ASSERT_NE(screen, nullptr);
    // The scene's camera draws into a part of the window only; a second one
    // renders into a texture before it.
    screen->SetNormalizedViewportRect(Rectf(0.25F, 0.25F, 0.5F, 0.5F));
    RenderTexture* texture = MakeRenderTexture(32, 32);
    ASSERT_NE(texture, nullptr);
    GameObject& offscreenObject = CreateGameObjectWithComponents("Offscreen", {"Transform", "Camera"});
    auto* offscreen = static_cast<Camera*>(offscreenObject.FindComponent(Camera::kClassID));
    ASSERT_NE(offscreen, nullptr);
    offscreen->SetTargetTexture(texture);
    offscreen->SetBackgroundColor(ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
    ASSERT_EQ(GetCameraRegistry().GetOffScreenCameras().size(), 1U);

    const OrvelDisplaySurfaceGLES& surface = MainSurface();
    const int width = static_cast<int>(surface.targetWidth);
    const int height = static_cast<int>(surface.targetHeight);
    ASSERT_GT(width, 0);
    std::vector<uint8_t> withoutCapture;
    {
        OrvelFrameStep();
        EAGLContextScope scope(&MainSurface());
        withoutCapture = ReadFrame(MainRenderFramebuffer(), width, height);
    }
    const ScreenCameraFields before = ScreenCameraFields::Of(*screen);

    TestSupport::TempDirectory folder{"player-supersized-shot"};
    const std::string path = folder.File("shot.png");
    RequestScreenshot(path.c_str(), 3);
    OrvelFrameStep();
    WaitForScreenshotWorker();
    EXPECT_FALSE(IsScreenshotPending());
    float window[4] = {0, 0, 0, 0};
    GetCameraRegistry().GetWindowRect(window[0], window[1], window[2], window[3]);
    EXPECT_EQ(shell_test::PngFileSize(path),
              std::make_pair(static_cast<uint32_t>(window[2]) * 3, static_cast<uint32_t>(window[3]) * 3))
        << "nine tiles of the window";

    const ScreenCameraFields after = ScreenCameraFields::Of(*screen);
    EXPECT_EQ(after.viewport, before.viewport);
    EXPECT_EQ(after.implicitProjection, before.implicitProjection);
    EXPECT_EQ(after.projection, before.projection);
    EXPECT_EQ(after.currentCamera, before.currentCamera);
    EXPECT_EQ(after.anisoMinimum, before.anisoMinimum);
    EXPECT_EQ(after.anisoMaximum, before.anisoMaximum);
    EXPECT_EQ(offscreen->GetTargetTexture(), texture);

    OrvelFrameStep();
    EAGLContextScope scope(&MainSurface());
    EXPECT_TRUE(ReadFrame(MainRenderFramebuffer(), width, height) == withoutCapture)
        << "the frame after the capture is the frame without it";
    DestroyObjectImmediate(&offscreenObject);
    DestroyObjectImmediate(texture);
}

namespace
{
// Far from the main camera's background and from black.
constexpr std::array<uint8_t, 4> kSecondDisplayBackground = {30, 180, 220, 255};

// A second screen, there from launch (the platform layer's own seam: the
// screen list and its connect and disconnect notifications), and a scene
// whose second camera targets display 1 and draws after the main one.
class SecondDisplayPlayerIsolatedTest : public PlayerGraphicsIsolatedTest
{
protected:
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description = PlayerGraphicsIsolatedTest::DescribeBundle();
        DataFolderScene& first = description.scenes.front();
        first.gameObjects.push_back({"Second Screen Camera", -1, Vector3f(0.0f, 1.0f, -10.0f), {"Camera"}, true});
        first.prepareComponent = [](Component& component, const std::function<void(Object&)>&) {
            auto* camera = dynamic_cast<Camera*>(&component);
            if (camera == nullptr)
                return;
            const bool second = camera->GetGameObject().GetName() == std::string("Second Screen Camera");
            const std::array<uint8_t, 4>& color = second ? kSecondDisplayBackground : kBackground;
            camera->SetBackgroundColor(ColorRGBA(color[0] / 255.0F, color[1] / 255.0F, color[2] / 255.0F, 1.0F));
            if (second)
            {
                camera->SetTargetDisplay(1);
                camera->SetDepth(1.0F);
            }
        };
        return description;
    }

    static Camera* CameraNamed(const char* name)
    {
        std::vector<InstanceID> ids;
        FindAllObjectIdsOfClass(Camera::kClassID, &ids, false);
        for (InstanceID id : ids)
        {
            auto* camera = dynamic_cast<Camera*>(ObjectFromInstanceId(id));
            if (camera != nullptr && camera->GetGameObject().GetName() == std::string(name))
                return camera;
        }
        return nullptr;
    }

    // The pixels of a display's screen renderbuffer, what it presents.
    static std::vector<uint8_t> ReadScreenBuffer(const OrvelDisplaySurfaceGLES& surface)
    {
        EAGLContextScope scope(&MainSurface());
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.systemColorRenderbuffer);
        std::vector<uint8_t> pixels;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            pixels = ReadFrame(framebuffer, static_cast<int>(surface.systemWidth), static_cast<int>(surface.systemHeight));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    // Centre and corners of a width x height image all of one colour.
    static void ExpectFilledWith(const std::vector<uint8_t>& pixels, int width, int height,
                                 const std::array<uint8_t, 4>& color, const char* what)
    {
        ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4) << what;
        for (const auto& [x, y] : {std::pair{width / 2, height / 2}, std::pair{0, 0}, std::pair{width - 1, height - 1},
                                   std::pair{width - 1, 0}, std::pair{0, height - 1}})
            EXPECT_TRUE(NearColor(&pixels[(static_cast<size_t>(y) * width + x) * 4], color))
                << what << " at " << x << ", " << y;
    }

    void CheckTheSecondDisplayShowsItsCamera(const DeviceCase& c);

    UIScreen m_SecondScreen{400, 300, 1};
};
} // namespace

void SecondDisplayPlayerIsolatedTest::CheckTheSecondDisplayShowsItsCamera(const DeviceCase& c)
{
    SCOPED_TRACE("targetIOSGraphics " + std::to_string(c.targetGraphics));
    m_TargetGraphics = c.targetGraphics;
    WriteBundle();
    UIScreen::Connect(&m_SecondScreen);
    LaunchThePlayer();
    ASSERT_EQ(GetActiveGfxDevice()->GetRenderer(), c.renderer);
    EXPECT_EQ(OrvelCountDisplays(), 2);
    EXPECT_EQ(CountDisplays(), 2) << "the cameras count the shell's displays";
    Camera* second = CameraNamed("Second Screen Camera");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetEnabled()) << "display 1 is there: its camera stays on";
    DisplayConnection* connection = DisplayManager::Instance().Display(&m_SecondScreen);
    ASSERT_NE(connection, nullptr);

    OrvelFrameStep();
    // The engine's first query about display 1 built its view and surface,
    // off screen on the headless screen.
    ASSERT_NE(connection->View(), nullptr);
    ASSERT_NE(connection->Surface(), nullptr);
    EXPECT_EQ(connection->PlatformWindow(), nullptr);
    const OrvelDisplaySurfaceGLES& surface = *connection->SurfaceGLES();
    EXPECT_EQ(surface.api, c.api);
    ASSERT_NE(surface.systemFramebuffer, 0u);
    EXPECT_EQ(surface.systemWidth, 400u);
    EXPECT_EQ(surface.systemHeight, 300u);
    const uint64_t secondPresents = surface.context->PresentCount();
    OrvelFrameStep();
    EXPECT_EQ(surface.context->PresentCount(), secondPresents + 1) << "every frame presents display 1 too";

    ExpectFilledWith(ReadScreenBuffer(surface), 400, 300, kSecondDisplayBackground, "display 1");
    const int width = static_cast<int>(MainSurface().targetWidth);
    const int height = static_cast<int>(MainSurface().targetHeight);
    {
        EAGLContextScope scope(&MainSurface());
        ExpectFilledWith(ReadFrame(MainRenderFramebuffer(), width, height), width, height, kBackground,
                         "the main display");
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // A lower resolution asked for display 1 (as its script call asks)
    // applies after its next present: the camera then draws into a target of
    // that size, which its present scales onto the whole screen buffer.
    OrvelDisplayRequestRenderingResolution(&m_SecondScreen, 200, 150);
    EXPECT_EQ(surface.targetWidth, 400u);
    OrvelFrameStep();
    ASSERT_EQ(surface.targetWidth, 200u);
    ASSERT_EQ(surface.targetHeight, 150u);
    ASSERT_NE(surface.targetFramebuffer, 0u);
    OrvelFrameStep();
    const Rectf pixels = second->GetPixelRect();
    EXPECT_EQ(pixels.width, 200.0F) << "the camera renders at the display's rendering size";
    EXPECT_EQ(pixels.height, 150.0F);
    {
        EAGLContextScope scope(&MainSurface());
        ExpectFilledWith(ReadFrame(surface.targetFramebuffer, 200, 150), 200, 150, kSecondDisplayBackground,
                         "display 1's target");
    }
    ExpectFilledWith(ReadScreenBuffer(surface), 400, 300, kSecondDisplayBackground, "display 1, scaled");
    {
        EAGLContextScope scope(&MainSurface());
        ExpectFilledWith(ReadFrame(MainRenderFramebuffer(), width, height), width, height, kBackground,
                         "the main display beside the scaled one");
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The 2.0 device names its back buffer by a record of its own, the 3.0
    // one by the main display's.
    GfxDevice* device = GetActiveGfxDevice();
    auto onTheMainBackBuffer = [device] {
        const RenderSurfaceHandle active = device->GetActiveRenderColorSurface(0);
        return active == device->GetBackBufferColorSurface() || active == MainSurface().renderColorBuffer;
    };
    if (c.renderer == kGfxRendererGLES30)
        EXPECT_EQ(shell_test::BackBufferColorGLES30(), MainSurface().renderColorBuffer)
            << "after display 1's scaling the main display is the back buffer again";
    else
        EXPECT_EQ(GetBackBufferFramebufferGLES20(), MainRenderFramebuffer())
            << "after display 1's scaling the main display is the back buffer again";

    // Back to its screen's size: the target goes and the camera draws
    // straight into the screen buffer again.
    OrvelDisplayRequestRenderingResolution(&m_SecondScreen, 0, 0);
    OrvelFrameStep();
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    OrvelFrameStep();
    ExpectFilledWith(ReadScreenBuffer(surface), 400, 300, kSecondDisplayBackground, "display 1 at its own size");

    // The screen goes: its connection with it; the count follows, and its
    // camera falls back to the main display, with the reason logged once.
    // The device drew into display 1 last and is given its back buffer.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), surface.renderColorBuffer);
    UIScreen::Disconnect(&m_SecondScreen);
    EXPECT_TRUE(onTheMainBackBuffer());
    EXPECT_EQ(DisplayManager::Instance().Display(&m_SecondScreen), nullptr);
    EXPECT_EQ(OrvelCountDisplays(), 1);
    EXPECT_EQ(CountDisplays(), 1);
    size_t missing = 0;
    {
        const TestSupport::LogCapture frames;
        OrvelFrameStep();
        OrvelFrameStep();
        for (const std::string& error : frames.Errors())
            missing += error.find("Display 1 does not exist") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(missing, 1u);
    EAGLContextScope scope(&MainSurface());
    ExpectFilledWith(ReadFrame(MainRenderFramebuffer(), width, height), width, height, kSecondDisplayBackground,
                     "the main display after the disconnect");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SecondDisplayPlayerIsolatedTest, ACameraOfDisplay1DrawsOnTheSecondScreenWithTheOpenGLES3Device)
{
    CheckTheSecondDisplayShowsItsCamera(kNoLimitGivesGLES30);
}

TEST_F(SecondDisplayPlayerIsolatedTest, ACameraOfDisplay1DrawsOnTheSecondScreenWithTheOpenGLES2Device)
{
    CheckTheSecondDisplayShowsItsCamera(kSettingsAskingForGLES20);
}

namespace
{
// The camera's scene with an overlay canvas holding one canvas renderer.
class CanvasPlayerIsolatedTest : public PlayerGraphicsIsolatedTest
{
protected:
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description = PlayerGraphicsIsolatedTest::DescribeBundle();
        DataFolderScene& first = description.scenes[0];
        first.gameObjects.push_back({"Canvas", -1, Vector3f(0.0f, 0.0f, 0.0f), {"Canvas"}, true, "RectTransform"});
        first.gameObjects.push_back({"Image", 1, Vector3f(0.0f, 0.0f, 0.0f), {"CanvasRenderer"}, true, "RectTransform"});
        const auto prepareCamera = first.prepareComponent;
        first.prepareComponent = [prepareCamera](Component& component, const std::function<void(Object&)>& addToFile) {
            prepareCamera(component, addToFile);
            if (auto* canvas = dynamic_cast<Canvas*>(&component))
                canvas->SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        };
        return description;
    }

    // The loaded renderer gets a quad about the canvas's centre, as the
    // script side gives it, with the canvas's own shader; one shown frame
    // then has it over the camera's background.
    void CheckTheLoadedCanvasShowsItsQuad(int targetGraphics)
    {
        SCOPED_TRACE("targetIOSGraphics " + std::to_string(targetGraphics));
        m_TargetGraphics = targetGraphics;
        WriteBundle();
        LaunchThePlayer();
        std::vector<Object*> renderers;
        FindAllObjectsOfClass(CanvasRenderer::kClassID, &renderers, false);
        ASSERT_EQ(renderers.size(), 1u) << "the scene's canvas renderer was loaded";
        auto& renderer = *static_cast<CanvasRenderer*>(renderers[0]);
        ASSERT_NE(renderer.GetCanvas(), nullptr) << "it found its canvas on waking";

        auto* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->SetScriptText(kCanvasDefaultShaderText));
        Material* material = Material::CreateWithShader(shader, 0);
        ASSERT_NE(material, nullptr);
        const std::array<uint8_t, 4> quadColor = {30, 220, 60, 255};
        const Vector2f corners[4] = {{-20, -20}, {-20, 20}, {20, 20}, {20, -20}};
        UIVertex quad[4];
        for (int i = 0; i < 4; ++i)
        {
            quad[i].position = Vector3f(corners[i].x, corners[i].y, 0.0F);
            quad[i].color = PackedColorRGBA(quadColor[0], quadColor[1], quadColor[2], quadColor[3]);
        }
        renderer.SetVertices(quad, 4);
        renderer.SetMaterial(material, GetBuiltinWhiteTexture());

        const uint64_t presents = m_Controller->Presents();
        OrvelFrameStep();
        EXPECT_EQ(m_Controller->Presents(), presents + 1) << "the frame was shown";
        {
            EAGLContextScope scope(&MainSurface());
            const OrvelDisplaySurfaceGLES& surface = MainSurface();
            const int width = static_cast<int>(surface.targetWidth);
            const int height = static_cast<int>(surface.targetHeight);
            const std::array<uint8_t, 4> centre = ReadPixel(MainRenderFramebuffer(), width / 2, height / 2);
            const std::array<uint8_t, 4> corner = ReadPixel(MainRenderFramebuffer(), 2, 2);
            for (int channel = 0; channel < 3; ++channel)
            {
                EXPECT_NEAR(centre[channel], quadColor[channel], 1) << "the quad, channel " << channel;
                EXPECT_NEAR(corner[channel], kBackground[channel], 1) << "the background, channel " << channel;
            }
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        DestroyObjectImmediate(material);
        DestroyObjectImmediate(shader);
    }
};
} // namespace

TEST_F(CanvasPlayerIsolatedTest, ALoadedOverlayCanvasShowsItsQuadWithTheOpenGLES3Device)
{
    CheckTheLoadedCanvasShowsItsQuad(kNoLimitGivesGLES30.targetGraphics);
}

TEST_F(CanvasPlayerIsolatedTest, ALoadedOverlayCanvasShowsItsQuadWithTheOpenGLES2Device)
{
    CheckTheLoadedCanvasShowsItsQuad(kSettingsAskingForGLES20.targetGraphics);
}
