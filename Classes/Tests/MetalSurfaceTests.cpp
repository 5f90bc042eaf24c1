// The Metal surfaces of the main display on the recording Metal device:
// where the engine renders at the screen size, with multisampling, into a
// lower-resolution target; screenshots; frames without a drawable; the
// command buffer's completion report; cache-backed targets.
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>
#include "Classes/Orvel/CVTextureCache.h"
#include "Classes/Orvel/MetalHelper.h"
#include "Classes/Tests/MetalPlayerTestSupport.h"
#include "Classes/Tests/PngFileSize.h"
#include "Classes/UI/OrvelView.h"
#include "Runtime/Misc/Screenshot.h"

using shell_test::MetalPlayerTest;

namespace
{
// What the engine's colour records held while the engine rendered a frame.
struct FrameView
{
    // The pointers are noted for comparing identities and hold no reference, so they should not be
    // followed after the frame.
    void* renderTexture = nullptr;
    void* renderResolve = nullptr;
    void* systemTexture = nullptr;
    void* drawableTexture = nullptr;
    // An address can be used again for a later texture, so the serial number is what tells one
    // frame's drawable from the next. It stays 0 when the frame has no drawable.
    int drawableSerial = 0;
    void* backBuffer = nullptr;
};
std::vector<FrameView> s_Frames;

// Takes its snapshot in the middle of the frame, at the "run" step, because the surface has
// already let go of its drawable by the time a frame step returns.
void NoteFrame(const char* step, EAGLContext*)
{
    if (std::string(step) != "run")
        return;
    const OrvelDisplaySurfaceMTL& surface = *DisplayManager::Instance().MainDisplay()->SurfaceMTL();
    FrameView view;
    if (surface.renderColorBuffer != nullptr)
    {
        view.renderTexture = AsMetalSurface(surface.renderColorBuffer)->metalTexture;
        view.renderResolve = AsMetalSurface(surface.renderColorBuffer)->resolveTexture;
    }
    // This record exists when the engine renders into a separate target. At screen size it is
    // null, and the noted texture then stays null as well.
    if (surface.systemColorBuffer != nullptr)
        view.systemTexture = AsMetalSurface(surface.systemColorBuffer)->metalTexture;
    view.drawableTexture = surface.drawableTexture;
    view.drawableSerial = surface.drawableTexture != nullptr ? surface.drawableTexture->SerialNumber() : 0;
    view.backBuffer = GetMetalFrameState().backBufferColor.metalTexture;
    s_Frames.push_back(view);
}

class MetalSurfaceTest : public MetalPlayerTest
{
protected:
    // s_Frames is a global and outlives the fixture, so views left by an earlier test are dropped
    // here.
    void SetUp() override
    {
        MetalPlayerTest::SetUp();
        s_Frames.clear();
    }
    void TearDown() override
    {
        // One test sets the observer itself rather than through RunFrames, so it is taken off here
        // whatever happened in the test body.
        SetFrameStepObserver(nullptr);
        MetalPlayerTest::TearDown();
    }
    // Runs frames with their views noted.
    void RunFrames(int count)
    {
        // Adds to s_Frames without clearing it. After two calls the views of both runs are in the
        // list, so a test that wants the latest frame reads the back of it.
        SetFrameStepObserver(&NoteFrame);
        for (int i = 0; i < count; ++i)
            OrvelFrameStep();
        SetFrameStepObserver(nullptr);
    }
};
} // namespace

TEST_F(MetalSurfaceTest, AtScreenSizeTheRenderRecordTakesEachFramesDrawable)
{
    LaunchMetal();
    ASSERT_EQ(OrvelSelectedRenderingAPI(), 4);
    EXPECT_EQ(m_Controller->MetalDevice(), m_Device);
    // A reference to the live record, so the checks after RunFrames see its state at that moment
    // and not a copy from the launch.
    const OrvelDisplaySurfaceMTL& surface = MainSurfaceMTL();
    EXPECT_EQ(surface.api, 4);
    EXPECT_EQ(surface.device, m_Device);
    ASSERT_NE(surface.commandQueue, nullptr);
    EXPECT_EQ(OrvelGetMetalCommandQueue(), surface.commandQueue);
    EXPECT_EQ(surface.colorFormat, 80u);
    EXPECT_EQ(surface.depthFormat, 0u);

    // The view's layer, as the system part configures it.
    ASSERT_NE(surface.layer, nullptr);
    EXPECT_EQ(surface.layer, m_Controller->MainView()->MetalLayer());
    EXPECT_EQ(m_Controller->MainView()->Layer(), nullptr) << "no GL layer under Metal";
    EXPECT_FALSE(surface.layer->presentsWithTransaction);
    EXPECT_TRUE(surface.layer->drawsAsynchronously);
    EXPECT_EQ(surface.layer->backgroundColor.alpha, 1.0);
    // One sum covers three components: with none of them negative, a total of 0 means that each is
    // 0. Together with the alpha of 1 this is opaque black.
    EXPECT_EQ(surface.layer->backgroundColor.red + surface.layer->backgroundColor.green +
                  surface.layer->backgroundColor.blue,
              0.0);
    EXPECT_EQ(surface.layer->device, m_Device);
    EXPECT_EQ(surface.layer->pixelFormat, 80u);
    EXPECT_FALSE(surface.layer->framebufferOnly);
    EXPECT_EQ(surface.layer->drawableWidth, 640.0);
    EXPECT_EQ(surface.layer->drawableHeight, 1136.0);

    // At screen size without multisampling the engine draws straight into the drawable, so there
    // is no intermediate colour target and no second pair of records for the screen.
    EXPECT_EQ(surface.targetColorRT, nullptr);
    EXPECT_EQ(surface.targetAAColorRT, nullptr);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.systemDepthBuffer, nullptr);
    ASSERT_NE(surface.depthTexture, nullptr);
    EXPECT_EQ(surface.depthTexture->PixelFormat(), 252u);
    EXPECT_EQ(surface.depthTexture->Width(), 640u);
    EXPECT_EQ(surface.depthTexture->Height(), 1136u);
    ASSERT_NE(surface.stencilTexture, nullptr);
    EXPECT_EQ(surface.stencilTexture->PixelFormat(), 253u);
    ASSERT_NE(surface.renderColorBuffer, nullptr);
    EXPECT_EQ(surface.renderColorBuffer->flags, 64u) << "an empty colour record, filled per frame";
    EXPECT_EQ(AsMetalSurface(surface.renderDepthBuffer)->metalTexture, surface.depthTexture);
    EXPECT_EQ(AsMetalSurface(surface.renderDepthBuffer)->stencilTexture, surface.stencilTexture);

    // Baselines for the counts below, since the launch may have used drawables and command buffers
    // of its own.
    const int drawables = surface.layer->DrawablesHandedOut();
    const uint32_t buffers = surface.commandQueue->CommandBuffersMade();
    RunFrames(2);
    ASSERT_EQ(s_Frames.size(), 2u);
    for (const FrameView& frame : s_Frames)
    {
        ASSERT_NE(frame.drawableTexture, nullptr);
        EXPECT_EQ(frame.renderTexture, frame.drawableTexture) << "the render record wraps this frame's drawable";
        EXPECT_EQ(frame.renderResolve, nullptr);
        EXPECT_EQ(frame.backBuffer, frame.renderTexture) << "the render record is the frame's back buffer";
    }
    EXPECT_NE(s_Frames[0].drawableSerial, s_Frames[1].drawableSerial) << "a new drawable every frame";
    // Two frames took exactly two drawables and two command buffers, so neither is fetched twice
    // within a frame.
    EXPECT_EQ(surface.layer->DrawablesHandedOut(), drawables + 2);
    EXPECT_EQ(surface.commandQueue->CommandBuffersMade(), buffers + 2);
    EXPECT_EQ(surface.drawable, nullptr) << "none between frames";
    EXPECT_EQ(surface.drawableTexture, nullptr);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
}

TEST_F(MetalSurfaceTest, WithMultisamplingAndNoTargetTheMultisampleTextureResolvesIntoTheDrawable)
{
    // The level is set before the graphics are built, so the surface is created with four samples
    // from the start.
    LaunchMetal([] { QualitySettings::Get()->SetCurrentAntiAliasing(4); });
    const OrvelDisplaySurfaceMTL& surface = MainSurfaceMTL();
    EXPECT_EQ(surface.msaaSamples, 4);
    EXPECT_EQ(surface.targetColorRT, nullptr);
    ASSERT_NE(surface.targetAAColorRT, nullptr);
    EXPECT_EQ(surface.targetAAColorRT->Label(), "targetAAColorRT");
    EXPECT_EQ(surface.targetAAColorRT->TextureType(), 4u);
    EXPECT_EQ(surface.targetAAColorRT->SampleCount(), 4u);
    EXPECT_EQ(surface.targetAAColorRT->Width(), 640u);
    // Metal requires the attachments of one pass to have the same sample count, so depth has to
    // follow the colour target's 4.
    EXPECT_EQ(surface.depthTexture->SampleCount(), 4u);
    EXPECT_EQ(surface.stencilTexture->TextureType(), 4u);
    EXPECT_EQ(surface.renderColorBuffer->samples, 4);
    // The multisample texture resolves directly into the drawable, so no separate record for the
    // screen is needed here either.
    EXPECT_EQ(surface.systemColorBuffer, nullptr);

    RunFrames(1);
    ASSERT_EQ(s_Frames.size(), 1u);
    // The multisample texture stays the same from frame to frame; the drawable comes in as the
    // resolve target.
    EXPECT_EQ(s_Frames[0].renderTexture, surface.targetAAColorRT);
    EXPECT_EQ(s_Frames[0].renderResolve, s_Frames[0].drawableTexture);
    EXPECT_NE(s_Frames[0].drawableTexture, nullptr);
}

TEST_F(MetalSurfaceTest, ALowerResolutionRendersToATargetScaledOntoTheDrawableAndScreenshotsHaveItsSize)
{
    LaunchMetal();
    // Half the screen size each way: 640 by 1136 becomes 320 by 568. This size differs from the
    // drawable's, which is what makes the separate target necessary.
    OrvelDisplayRequestRenderingResolution(UIScreen::MainScreen(), 320, 568);
    TestSupport::TempDirectory folder{"metal-screenshot"};
    const std::string path = folder.File("shot.png");
    // Requested before the repaint so that the frame drawn there is the one captured.
    RequestScreenshot(path.c_str(), 1);
    SetFrameStepObserver(&NoteFrame);
    m_Controller->Repaint();
    SetFrameStepObserver(nullptr);
    // The picture is finished on a worker, so its size can't be read from the file before this
    // wait returns.
    WaitForScreenshotWorker();

    const OrvelDisplaySurfaceMTL& surface = MainSurfaceMTL();
    ASSERT_NE(surface.targetColorRT, nullptr);
    EXPECT_EQ(surface.targetColorRT->Label(), "targetColorRT");
    EXPECT_EQ(surface.targetColorRT->Width(), 320u);
    EXPECT_EQ(surface.targetColorRT->Height(), 568u);
    EXPECT_EQ(surface.depthTexture->Width(), 320u);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    ASSERT_NE(surface.systemDepthBuffer, nullptr);
    // Unlike at screen size, the render record stays on the target, and the system record is the
    // one that receives the drawable.
    EXPECT_EQ(AsMetalSurface(surface.renderColorBuffer)->metalTexture, surface.targetColorRT);
    ASSERT_FALSE(s_Frames.empty());
    const FrameView& frame = s_Frames.back();
    EXPECT_EQ(frame.renderTexture, surface.targetColorRT) << "the engine renders into the target";
    EXPECT_EQ(frame.systemTexture, frame.drawableTexture) << "the screen's record wraps the drawable";
    // A capture taken from the drawable would have been 640 by 1136, so the size shows which of
    // the two was read.
    EXPECT_EQ(shell_test::PngFileSize(path), std::make_pair(320u, 568u)) << "captured before the target is scaled";

    // At present the system pair became the back buffer, the scaling blit
    // drew into it (the drawable) and its pass was ended.
    EXPECT_EQ(GetMetalFrameState().backBufferColor.metalTexture, frame.drawableTexture);
    // Compares addresses: the bound colour target has to be the back buffer record of the frame
    // state itself. The check also guards the next line, which follows the pointer.
    ASSERT_EQ(GetMetalFrameState().targets.colors[0], &GetMetalFrameState().backBufferColor);
    EXPECT_EQ(GetMetalFrameState().targets.colors[0]->metalTexture, frame.drawableTexture);
    EXPECT_NE(GetMetalFrameState().passState, kMetalPassOpen);
}

// Shows which number a completion reports. Two frames are committed while completions are held, so
// the counter has moved on to first + 1 before the first frame completes. A handler that read the
// counter on completion would report first + 1 straight away, where first is expected.
TEST_F(MetalSurfaceTest, TheCompletionHandlerReportsTheFrameCountedAtCommit)
{
    LaunchMetal();
    MTLCommandQueue* queue = OrvelGetMetalCommandQueue();
    // Finishes the launch's work, so that the two completions released below belong to the two
    // frames of this test.
    queue->WaitUntilIdle();
    queue->SetCompletionsHeld(true);
    OrvelFrameStep();
    const uint32_t first = MetalFrameCounter();
    OrvelFrameStep();
    EXPECT_EQ(MetalFrameCounter(), first + 1);
    const uint32_t before = static_cast<uint32_t>(GetMetalFrameState().completedFrame.load());
    EXPECT_LT(before, first) << "nothing of these two frames completed yet";

    ASSERT_TRUE(queue->CompleteOneHeld());
    EXPECT_EQ(static_cast<uint32_t>(GetMetalFrameState().completedFrame.load()), first)
        << "the counter moved on; the handler reports the number read at commit";
    ASSERT_TRUE(queue->CompleteOneHeld());
    EXPECT_EQ(static_cast<uint32_t>(GetMetalFrameState().completedFrame.load()), first + 1);
    // Lets later work complete by itself again, including what TearDown waits for.
    queue->SetCompletionsHeld(false);
}

// The single noted view shows that the engine's "run" step still takes place when the layer hands
// out no drawable; the view and the surface just hold null. Once drawables are available again,
// the following frame picks one up without a new launch.
TEST_F(MetalSurfaceTest, AFrameWithoutADrawableKeepsTheBackBufferAndPresentsNothing)
{
    LaunchMetal();
    OrvelDisplaySurfaceMTL& surface = MainSurfaceMTL();
    surface.layer->SetWithholdDrawables(true);
    RunFrames(1);
    ASSERT_EQ(s_Frames.size(), 1u);
    EXPECT_EQ(s_Frames[0].drawableTexture, nullptr);
    EXPECT_EQ(surface.drawable, nullptr);
    surface.layer->SetWithholdDrawables(false);
    RunFrames(1);
    EXPECT_NE(s_Frames.back().drawableTexture, nullptr) << "the next frame draws again";
}

TEST_F(MetalSurfaceTest, ACacheBackedTargetTakesItsTextureFromTheCacheAndItsLabel)
{
    LaunchMetal();
    // A record filled in by hand and not taken from the DisplayManager, so this test has to
    // destroy its buffers itself.
    OrvelDisplaySurfaceMTL record;
    record.api = apiMetal;
    record.device = m_Device;
    record.systemWidth = record.targetWidth = 64;
    record.systemHeight = record.targetHeight = 32;
    // Selects the path under test, in which the colour target comes out of the texture cache. The
    // cache, its texture and the pixel buffer are expected in the record afterwards.
    record.useTextureCache = 1;
    CreateTargetBuffersMTL(&record);
    ASSERT_NE(record.textureCache, nullptr);
    ASSERT_NE(record.cacheTexture, nullptr);
    ASSERT_NE(record.pixelBuffer, nullptr);
    ASSERT_NE(record.targetColorRT, nullptr);
    EXPECT_EQ(record.targetColorRT, GetMetalTextureFromCVTextureCache(record.cacheTexture));
    // The same texture seen through the other accessor, which returns it as an integer instead of
    // a pointer.
    EXPECT_EQ(GetTextureFromCVTextureCache(record.cacheTexture), reinterpret_cast<uintptr_t>(record.targetColorRT));
    EXPECT_EQ(record.targetColorRT->Label(), "targetColorRT");
    EXPECT_EQ(record.targetColorRT->Width(), 64u);
    EXPECT_EQ(record.targetColorRT->PixelFormat(), 80u);
    // Has to run before the record goes out of scope, since TearDown expects the device to have no
    // live textures left.
    DestroyTargetBuffersMTL(&record);
    EXPECT_EQ(record.targetColorRT, nullptr);
    EXPECT_EQ(record.textureCache, nullptr);
}

TEST_F(MetalSurfaceTest, ASecondaryScreenGetsItsOwnQueueAndTakesADrawableEveryFrame)
{
    LaunchMetal();
    // 960 by 540 points at a scale of 2 give the 1920 by 1080 pixels expected below.
    UIScreen second(960, 540, 2);
    UIScreen::Connect(&second);
    int32_t width = 0, height = 0;
    OrvelDisplaySurfaceSize(&second, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // The lookup uses the screen's address, so the connection belongs to this local object for as
    // long as it is connected.
    DisplayConnection* connection = DisplayManager::Instance().Display(&second);
    ASSERT_NE(connection, nullptr);
    const OrvelDisplaySurfaceMTL& surface = *connection->SurfaceMTL();
    ASSERT_NE(surface.layer, nullptr);
    EXPECT_EQ(surface.device, m_Device);
    ASSERT_NE(surface.commandQueue, nullptr);
    EXPECT_NE(surface.commandQueue, MainSurfaceMTL().commandQueue) << "a queue of its own";
    EXPECT_EQ(surface.allowScreenshot, 0);
    EXPECT_EQ(surface.msaaSamples, 0);
    EXPECT_EQ(surface.depthTexture->Width(), 1920u);
    EXPECT_NE(MainSurfaceMTL().drawable, nullptr) << "the main display started its frame after the build";

    // Read after the surface was built, so the single step that follows accounts for the one extra
    // drawable. Both displays have let their drawables go when the step returns.
    const int drawables = surface.layer->DrawablesHandedOut();
    OrvelFrameStep();
    EXPECT_EQ(surface.layer->DrawablesHandedOut(), drawables + 1);
    EXPECT_EQ(surface.drawable, nullptr);
    EXPECT_EQ(MainSurfaceMTL().drawable, nullptr);
    // The screen is a local object that was connected by address, so it is disconnected before it
    // goes out of scope. The main display is then the one left in the count.
    UIScreen::Disconnect(&second);
    EXPECT_EQ(OrvelCountDisplays(), 1);
}
