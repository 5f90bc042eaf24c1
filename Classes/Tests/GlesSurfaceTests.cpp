// The OpenGL ES surfaces of the main display on the headless screen: where
// the engine draws, multisampling as the context offers it, depth formats,
// a requested rendering resolution, GL errors that are reported and passed
// over, and target textures that go with their display.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/DisplayManager.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/Tests/PngFileSize.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Screenshot.h"

using shell_test::HeadlessPlayerTest;

namespace
{
constexpr uint32_t kDepth24Stencil8 = 0x88F0;

// The tests share one fixture that launches the headless player. Its two helpers read a GL
// framebuffer back and compare the pixels, so a test can check what was really drawn and not only
// the numbers in the surface record.
class GlesSurfaceTest : public HeadlessPlayerTest
{
protected:
    // The pixels of a framebuffer of the main display, read in its context.
    std::vector<uint8_t> ReadFramebuffer(uint32_t framebuffer, int width, int height)
    {
        // Framebuffer names belong to one context, so the main display's context must be current
        // before the name is bound. The binding and the pack alignment set below stay changed in
        // that context.
        EAGLContextScope scope(MainSurface().context);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Rows are written without padding, which is what the buffer size assumes: 640 x 1136 x 4
        // is 2908160 bytes. An alignment of 8 set earlier would pad rows of odd width and write
        // past the end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // The match is exact, with no tolerance for rounding. The size must be a multiple of four, and
    // an empty buffer counts as a match.
    static bool AllPixelsAre(const std::vector<uint8_t>& pixels, const uint8_t rgba[4])
    {
        for (size_t at = 0; at < pixels.size(); at += 4)
            if (pixels[at] != rgba[0] || pixels[at + 1] != rgba[1] || pixels[at + 2] != rgba[2] || pixels[at + 3] != rgba[3])
                return false;
        return true;
    }
};
} // namespace

TEST_F(GlesSurfaceTest, AtScreenSizeTheEngineDrawsIntoTheSystemFramebuffer)
{
    Launch();
    const OrvelDisplaySurfaceGLES& surface = MainSurface();
    EXPECT_EQ(surface.api, 3);
    EXPECT_EQ(surface.systemWidth, 640u);
    EXPECT_EQ(surface.systemHeight, 1136u);
    EXPECT_EQ(surface.targetWidth, 640u);
    EXPECT_NE(surface.systemFramebuffer, 0u);
    // Zero means that the framebuffer does not exist. With neither a separate target nor
    // multisampling, the engine's render buffers describe the screen itself, so the system buffers
    // below are null.
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.msaaFramebuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.systemDepthBuffer, nullptr);
    ASSERT_NE(surface.renderColorBuffer, nullptr);
    EXPECT_EQ(shell_test::DisplayFramebufferGLES30(surface.renderColorBuffer, surface.renderDepthBuffer), surface.systemFramebuffer);
    EXPECT_EQ(surface.renderColorBuffer->renderbuffer, surface.systemColorRenderbuffer);
    EXPECT_EQ(surface.allowScreenshot, 1);

    // A presented frame: the screen's buffer holds the frame's clear colour.
    OrvelFrameStep();
    EXPECT_TRUE(AllPixelsAre(ReadFramebuffer(surface.systemFramebuffer, 640, 1136), engine_test::FakeGfxDevice::kClearColor));
    // A lower bound keeps the check independent of whether the launch presented frames of its own.
    EXPECT_GE(surface.context->PresentCount(), 1u);
}

TEST_F(GlesSurfaceTest, OpenGLES2OnMesaHasNoMultisamplingSoSamplesAreStoredAsZero)
{
    // The settings go in through Launch because the first surface is already built from them when
    // Launch returns; the checks below run without a repaint in between.
    Launch([] {
        PlayerSettings::Get()->SetTargetIOSGraphics(2);
        QualitySettings::Get()->SetCurrentAntiAliasing(4);
    });
    ASSERT_EQ(OrvelSelectedRenderingAPI(), 2);
    EXPECT_EQ(EngineGLHasExtension("GL_APPLE_framebuffer_multisample"), 0);
    EXPECT_FALSE(GetGlesSurfaceCaps().multisample);
    EXPECT_EQ(MainSurface().msaaSamples, 0);
    EXPECT_EQ(MainSurface().msaaFramebuffer, 0u);
    // The frame check does not rebuild for samples the context cannot have.
    const uint32_t framebuffer = MainSurface().systemFramebuffer;
    // The quality setting still asks for 4 samples while the surface holds 0. Comparing those raw
    // numbers would find a difference at each check and rebuild each time; the unchanged
    // framebuffer name shows that this does not happen.
    m_Controller->Repaint();
    EXPECT_EQ(MainSurface().systemFramebuffer, framebuffer);
}

TEST_F(GlesSurfaceTest, OpenGLES3WithFourSamplesResolvesByBlitOntoTheScreen)
{
    Launch([] { QualitySettings::Get()->SetCurrentAntiAliasing(4); });
    const OrvelDisplaySurfaceGLES& surface = MainSurface();
    ASSERT_TRUE(GetGlesSurfaceCaps().multisample);
    EXPECT_EQ(surface.msaaSamples, 4);
    ASSERT_NE(surface.msaaFramebuffer, 0u);
    EXPECT_EQ(shell_test::DisplayFramebufferGLES30(surface.renderColorBuffer, surface.renderDepthBuffer), surface.msaaFramebuffer);
    EXPECT_EQ(surface.renderColorBuffer->samples, 4);
    ASSERT_NE(surface.systemColorBuffer, nullptr) << "the screen has its own records while the engine draws elsewhere";

    OrvelFrameStep();
    // The engine drew into the multisampled framebuffer, so the clear colour can only be here if
    // the frame was resolved. OpenGL ES 3 also refuses glReadPixels on a multisampled framebuffer,
    // so the resolved one is the one to read.
    EXPECT_TRUE(AllPixelsAre(ReadFramebuffer(surface.systemFramebuffer, 640, 1136), engine_test::FakeGfxDevice::kClearColor));
}

TEST_F(GlesSurfaceTest, TwentyFourBitDepthIsPackedWithStencil)
{
    Launch([] { PlayerSettings::Get()->SetDisplayBufferFormats(true, true); });
    EXPECT_EQ(MainSurface().depthFormat, kDepth24Stencil8);
    EXPECT_EQ(MainSurface().colorFormat, 0x8058u);
    {
        // The inner block ends the context scope before the settings change and the repaint
        // rebuilds the surface.
        EAGLContextScope scope(MainSurface().context);
        glBindFramebuffer(GL_FRAMEBUFFER, MainSurface().systemFramebuffer);
        GLint stencil = 0;
        // Packed means that one renderbuffer serves both attachments, so the object attached for
        // stencil must carry the same name as the depth renderbuffer.
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencil);
        EXPECT_EQ(static_cast<uint32_t>(stencil), MainSurface().depthRenderbuffer);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    // 16-bit colour and depth after the settings change.
    PlayerSettings::Get()->SetDisplayBufferFormats(false, false);
    m_Controller->Repaint();
    EXPECT_EQ(MainSurface().depthFormat, 0x81A5u);
}

TEST_F(GlesSurfaceTest, ARequestedResolutionBuildsTheTargetAndAScreenshotHasItsSize)
{
    Launch();
    // Landscape, as a script asks for it: the request keeps its shape. The
    // view turns first, which lays the screen's buffer out anew.
    ScreenManager::Get()->RequestOrientation(kScreenOrientationLandscapeLeft);
    m_Controller->Repaint();
    // Taken after the turn on purpose: turning rebuilds the screen's framebuffer, and a name read
    // before it would not match in the check that the resolution request keeps the screen buffer.
    const uint32_t systemFramebuffer = MainSurface().systemFramebuffer;
    OrvelDisplayRequestRenderingResolution(UIScreen::MainScreen(), 480, 320);
    EXPECT_EQ(MainSurface().targetFramebuffer, 0u) << "nothing changes before the next frame's check";

    TestSupport::TempDirectory folder{"shell-screenshot"};
    const std::string path = folder.File("shot.png");
    // Requested before the repaint that builds the target, so one frame both changes the size and
    // takes the picture.
    RequestScreenshot(path.c_str(), 1);
    m_Controller->Repaint();
    // The file is finished by a worker, so its size may be read only after this wait.
    WaitForScreenshotWorker();
    const OrvelDisplaySurfaceGLES& surface = MainSurface();
    EXPECT_EQ(surface.targetWidth, 480u);
    EXPECT_EQ(surface.targetHeight, 320u);
    EXPECT_NE(surface.targetFramebuffer, 0u);
    EXPECT_NE(surface.targetTexture, 0u);
    EXPECT_EQ(surface.systemFramebuffer, systemFramebuffer) << "the screen buffer is kept";
    EXPECT_EQ(shell_test::DisplayFramebufferGLES30(surface.renderColorBuffer, surface.renderDepthBuffer), surface.targetFramebuffer);
    // The screen is 1136 x 640 by now, so a picture of 480 x 320 can only come from the target.
    EXPECT_EQ(shell_test::PngFileSize(path), std::make_pair(480u, 320u)) << "captured before the target is scaled onto the screen";
    EXPECT_FALSE(IsScreenshotPending());
}

TEST_F(GlesSurfaceTest, AGLErrorIsPrintedWithItsPlaceAndTheWorkGoesOn)
{
    Launch();
    EAGLContextScope scope(MainSurface().context);
    // Capturing starts after the launch, so the expected text need not account for anything the
    // launch prints.
    testing::internal::CaptureStdout();
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // No renderbuffer bound: GL_INVALID_OPERATION.
    const int line = __LINE__ + 1;
    GLESCHK(glRenderbufferStorage(GL_RENDERBUFFER, 0x8058, 4, 4));
    // This call is valid. If the check of the previous call had left the error pending, it would
    // be reported here as a second line.
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    const std::string printed = testing::internal::GetCapturedStdout();
    // The expected line number is computed as __LINE__ + 1 right above the failing call. Nothing,
    // not even a comment, may be put between those two lines.
    EXPECT_EQ(printed, "OpenGLES error 0x0502 in " + std::string(__FILE__) + ":" + std::to_string(line) + "\n")
        << "one line for the failing call only; the next call went on";
}

TEST_F(GlesSurfaceTest, TheDeviceTurningRebuildsTheScreenBetweenTheRotationNotices)
{
    Launch();
    // Static because the lambdas below capture nothing and still have to reach it. It therefore
    // outlives the test, which is why it is cleared first and its storage released at the end.
    static std::vector<std::string> s_Steps;
    s_Steps.clear();
    std::vector<int64_t> observers;
    for (const char* name : {kOrvelViewWillRotate, kOrvelViewDidRotate})
        observers.push_back(NotificationCenter::Default().AddObserver(name, [](const PostedNotification& posted) {
            s_Steps.push_back(posted.name);
        }));
    // Only the "run" step is recorded, into the same list as the notices, so the list shows where
    // each frame falls between them.
    SetFrameStepObserver([](const char* step, EAGLContext*) {
        if (std::string(step) == "run")
            s_Steps.push_back(OrvelAppController::Shared()->IsPresentSuppressed() ? "frame unshown" : "frame shown");
    });
    const uint32_t systemFramebuffer = MainSurface().systemFramebuffer;
    const uint64_t presents = m_Controller->Presents();

    // Automatic rotation, the device held landscape: the engine enabling
    // landscape asks the shell to turn.
    ScreenManager::Get()->RequestOrientation(kAutoRotationRequest);
    m_Controller->CheckOrientationRequest();
    // The first argument is a bit mask: 15 switches off all four orientations, then 1 allows the
    // first alone. Orientation n has bit 1 << (n - 1), so 4 below allows orientation 3, and 8
    // allows orientation 4.
    ScreenManager::Get()->EnableAutorotation(15, false);
    ScreenManager::Get()->EnableAutorotation(1, true);
    SetDeviceOrientation(3);
    ASSERT_TRUE(s_Steps.empty());
    ScreenManager::Get()->EnableAutorotation(4, true);
    // The turn happens inside EnableAutorotation, with no repaint in between. Two frames run
    // between the notices, the first with presenting suppressed, so the present count rises by one
    // and not by two.
    const std::vector<std::string> turned = {kOrvelViewWillRotate, "frame unshown", "frame shown", kOrvelViewDidRotate};
    EXPECT_EQ(s_Steps, turned);
    EXPECT_EQ(m_Controller->Presents(), presents + 1);
    EXPECT_EQ(MainSurface().systemWidth, 1136u);
    EXPECT_EQ(MainSurface().systemHeight, 640u);
    EXPECT_NE(MainSurface().systemFramebuffer, systemFramebuffer);
    EXPECT_EQ(m_Controller->MainView()->ContentOrientation(), 3);

    // The other landscape keeps the size: the notices, nothing rebuilt.
    s_Steps.clear();
    const uint32_t landscapeFramebuffer = MainSurface().systemFramebuffer;
    SetDeviceOrientation(4);
    ScreenManager::Get()->EnableAutorotation(8, true);
    const std::vector<std::string> sameSize = {kOrvelViewWillRotate, kOrvelViewDidRotate};
    EXPECT_EQ(s_Steps, sameSize);
    EXPECT_EQ(MainSurface().systemFramebuffer, landscapeFramebuffer);
    // No rebuild is left pending for a later frame either.
    EXPECT_FALSE(m_Controller->MainView()->NeedsRecreate());
    EXPECT_EQ(m_Controller->MainView()->ContentOrientation(), 4);

    // The observer and the notification handlers write to this test's list and would go on doing
    // so in later tests. The device and status bar orientations are put back for the same reason.
    SetFrameStepObserver(nullptr);
    for (const int64_t token : observers)
        NotificationCenter::Default().RemoveObserver(token);
    std::vector<std::string>().swap(s_Steps);
    SetDeviceOrientation(1);
    SetStatusBarOrientation(1);
}

// A screen of no size has nothing a texture cache can back: its target is a
// plain texture beside the cache, and that texture goes when the target is
// rebuilt and when the display goes, each time a display comes and goes.
TEST_F(GlesSurfaceTest, APlainTargetBesideAnEmptyCacheIsDeletedWithItsDisplay)
{
    Launch();
    // Asks in the main display's context, which still exists after the other display is gone. This
    // relies on the displays' contexts sharing their textures.
    auto isTexture = [](uint32_t name) {
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        return glIsTexture(name) == GL_TRUE;
    };
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE("display " + std::to_string(round));
        UIScreen blank(0, 0, 1);
        UIScreen::Connect(&blank);
        OrvelDisplaySurfaceSize(&blank, nullptr, nullptr);
        DisplayConnection* connection = DisplayManager::Instance().Display(&blank);
        ASSERT_NE(connection, nullptr);
        RenderingSurfaceParams params;
        params.use32BitColor = true;
        params.useTextureCache = true;
        connection->RecreateSurface(params);
        const OrvelDisplaySurfaceGLES* surface = connection->SurfaceGLES();
        ASSERT_NE(surface->textureCache, nullptr);
        ASSERT_EQ(surface->cacheTexture, nullptr) << "no pixel buffer of no size";
        // The name is copied because the next rebuild overwrites the field in the surface.
        const uint32_t rebuilt = surface->targetTexture;
        ASSERT_NE(rebuilt, 0u);
        EXPECT_TRUE(isTexture(rebuilt));

        // Without the cache there is no target at the screen's size.
        params.useTextureCache = false;
        connection->RecreateSurface(params);
        EXPECT_EQ(surface->targetTexture, 0u);
        EXPECT_FALSE(isTexture(rebuilt)) << "deleted when the target was rebuilt";

        params.useTextureCache = true;
        // GL may hand out a freed name again, so the new texture can have the same number as the
        // deleted one. The deleted one therefore has to be checked before this rebuild.
        connection->RecreateSurface(params);
        const uint32_t kept = surface->targetTexture;
        ASSERT_NE(kept, 0u);
        EXPECT_TRUE(isTexture(kept));
        // The connection goes with the screen, so from here on neither it nor the surface pointer
        // is used, only the copied texture name.
        UIScreen::Disconnect(&blank);
        EXPECT_EQ(DisplayManager::Instance().Display(&blank), nullptr);
        EXPECT_FALSE(isTexture(kept)) << "deleted with its display";
    }
}
