// The Metal device over the recording Metal layer: frames and lazily opened
// render passes with their load and store actions, the buffer rings and
// their reuse after completed frames, vertex layouts, and the device's
// state, fog, immediate mode, lights and capabilities.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/Graphics/Image/PixelImage.h"

namespace
{
// ---- Frames and render passes --------------------------------------------------------
TEST_F(MetalDeviceTest, AClearRightAfterTheTargetsIsThePassesLoadActionAndALaterClearDrawsAQuad)
{
    // StartFrame sets the targets but opens no pass, so the clear can wait. BeforeDrawCall then
    // opens the pass, and flags 3 show up as clear actions on both the colour and the depth
    // attachment.
    StartFrame(1);
    m_Device->Clear(3, ColorRGBA(0.25F, 0.5F, 0.75F, 1.0F), 1.0F, 0);
    m_Device->BeforeDrawCall(false);
    ASSERT_EQ(CurrentPasses().size(), 1u);
    const MTLRenderPassDescriptor& pass = CurrentPasses()[0]->descriptor;
    EXPECT_EQ(pass.colorAttachments[0].loadAction, MTLLoadActionClear);
    EXPECT_EQ(pass.depthAttachment.loadAction, MTLLoadActionClear);
    EXPECT_DOUBLE_EQ(pass.colorAttachments[0].clearColor.green, 0.5);
    EXPECT_EQ(pass.colorAttachments[0].storeAction, MTLStoreActionStore);
    EXPECT_EQ(g_MetalClearQuads, 0) << "the clear cost no drawing";

    // Now the pass is open and its load action is settled, so the colour clear has to go through
    // the fixture's hook. The pass count stays at 1: the clear neither ends the pass nor starts
    // another.
    m_Device->Clear(1, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    EXPECT_EQ(g_MetalClearQuads, 1) << "a clear inside an open pass draws a quad";
    EXPECT_EQ(g_MetalClearQuadFlags, 1u);
    EXPECT_EQ(CurrentPasses().size(), 1u);
    EndFrame(1);
    ReleaseCommitted();
}

// A discard mark lasts for a single pass. Three rounds over the same render texture expect load,
// don't care and load again, so the mark must be used up when the pass opens and must not stick to
// the surface.
TEST_F(MetalDeviceTest, LoadActionsFollowTheMarksOfEachSurface)
{
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    ASSERT_EQ(CurrentPasses().size(), 1u);
    EXPECT_EQ(CurrentPasses()[0]->descriptor.colorAttachments[0].loadAction, MTLLoadActionDontCare)
        << "the back buffer is not loaded at the start of a frame";
    EXPECT_EQ(CurrentPasses()[0]->descriptor.depthAttachment.loadAction, MTLLoadActionDontCare);

    // A render texture: loaded, once not loaded after a discard.
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(900), 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, 2, 0);
    struct Case
    {
        bool discard;
        uint32_t expected;
    } cases[] = {{false, MTLLoadActionLoad}, {true, MTLLoadActionDontCare}, {false, MTLLoadActionLoad}};
    for (const Case& c : cases)
    {
        // The discard has to fall between setting the targets and the draw call, because the load
        // action is fixed when BeforeDrawCall opens the pass.
        m_Device->SetRenderTargets(1, &color, depth, 0, 0);
        if (c.discard)
            m_Device->DiscardContents(color);
        m_Device->BeforeDrawCall(false);
        EXPECT_EQ(CurrentPasses().back()->descriptor.colorAttachments[0].loadAction, c.expected);
        // Going back to the back buffer makes the next round's SetRenderTargets a real change.
        // Without it the same targets would be set again over an open pass, which changes nothing,
        // and no new load action could be seen.
        RenderSurfaceHandle back = &GetMetalFrameState().backBufferColor;
        m_Device->SetRenderTargets(1, &back, &GetMetalFrameState().backBufferDepth, 0, 0);
    }
    EndFrame(1);
    ReleaseCommitted();
    // The surfaces go after the committed frames were waited for and released. TearDown expects no
    // live texture, so a test destroys each surface it made.
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

// Four samples give the colour surface a resolve texture beside its multisampled one. The resolve
// texture is what later passes can read, so doNotStore may drop the samples but not the resolve.
// Depth has no such second texture to fill here, and its store action is don't care.
TEST_F(MetalDeviceTest, MultisampledColourResolvesEvenWhenNotStoredAndMultisampledDepthIsNeverStored)
{
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(901), 16, 16, 4, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, 4, kTexDim2D, 2, 0);
    ASSERT_NE(AsMetalSurface(color)->resolveTexture, nullptr);
    StartFrame(1);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    // Set before the pass opens, as the store action goes into the pass descriptor.
    AsMetalSurface(color)->doNotStore = true;
    m_Device->BeforeDrawCall(false);
    const MTLRenderPassDescriptor& pass = CurrentPasses().back()->descriptor;
    EXPECT_EQ(pass.colorAttachments[0].storeAction, MTLStoreActionMultisampleResolve);
    EXPECT_EQ(pass.colorAttachments[0].resolveTexture, AsMetalSurface(color)->resolveTexture);
    EXPECT_EQ(pass.depthAttachment.storeAction, MTLStoreActionDontCare);
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

// Runs once with both mip bits and once without the generate bit. Regeneration is recorded as a
// separate blit pass behind the render pass, so the last pass of the command buffer tells the two
// apart.
TEST_F(MetalDeviceTest, APassOverASurfaceWithGeneratedMipsRegeneratesThemWhenItEnds)
{
    const uint32_t mips = kMetalSurfaceHasMipMaps | kMetalSurfaceGenerateMipMaps;
    for (uint32_t flags : {mips, uint32_t(kMetalSurfaceHasMipMaps)})
    {
        RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(902), 16, 16, 1, 0, kTexDim2D, 0, flags);
        RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, 0, 0);
        StartFrame(1);
        m_Device->SetRenderTargets(1, &color, depth, 0, 0);
        m_Device->BeforeDrawCall(false);
        // The pass is ended by hand so that its follow-up work is recorded while the command
        // buffer is still the current one.
        EndMetalRenderPass();
        // Read before EndFrame, which takes the command buffer this pass belongs to.
        const MetalRecordedPass& last = *CurrentPasses().back();
        if (flags == mips)
        {
            ASSERT_TRUE(last.blit);
            ASSERT_EQ(last.CallsOf(MetalCallKind::GenerateMipmaps).size(), 1u);
            EXPECT_EQ(last.CallsOf(MetalCallKind::GenerateMipmaps)[0]->object, AsMetalSurface(color)->metalTexture);
        }
        else
            EXPECT_FALSE(last.blit) << "no regeneration without the generate bit";
        EndFrame(1);
        ReleaseCommitted();
        m_Device->DestroyRenderSurface(color);
        m_Device->DestroyRenderSurface(depth);
    }
}

// Ending a pass must not forget its targets. A second draw call opens a second pass on the same
// texture, and that pass loads what the first one drew, although the first pass of the frame
// started with don't care.
TEST_F(MetalDeviceTest, AnEndedPassKeepsItsTargetsForALaterDrawAndTheSameTargetsApplyAgain)
{
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    EndMetalRenderPass();
    EXPECT_NE(m_Device->GetActiveRenderColorSurface(0), nullptr) << "a reopened pass needs its surfaces";
    m_Device->BeforeDrawCall(false);
    ASSERT_EQ(CurrentPasses().size(), 2u);
    EXPECT_EQ(CurrentPasses()[1]->descriptor.colorAttachments[0].texture, m_Color.metalTexture);
    EXPECT_EQ(CurrentPasses()[1]->descriptor.colorAttachments[0].loadAction, MTLLoadActionLoad);
    EndMetalRenderPass();

    // From here the change counter is watched. Setting the same targets counts once after the pass
    // was ended, and not at all while a pass is open on them, so the total is one more than this
    // value after both calls.
    const int changes = m_Device->GetStats().renderTargetChanges;
    RenderSurfaceHandle back = &GetMetalFrameState().backBufferColor;
    m_Device->SetRenderTargets(1, &back, &GetMetalFrameState().backBufferDepth, 0, 0);
    EXPECT_EQ(m_Device->GetStats().renderTargetChanges, changes + 1) << "the ended pass left the set stale";
    m_Device->BeforeDrawCall(false);
    m_Device->SetRenderTargets(1, &back, &GetMetalFrameState().backBufferDepth, 0, 0);
    EXPECT_EQ(m_Device->GetStats().renderTargetChanges, changes + 1) << "the same targets again count nothing";
    EXPECT_EQ(GetMetalFrameState().passState, kMetalPassOpen) << "and leave the pass open";
    EndFrame(1);
    ReleaseCommitted();
}

// A 16 x 8 surface with mipmaps has levels 0 to 4, down to 1 x 1. Level 5 is the first one past
// the end, 40 lies far outside, and -1 checks the lower bound. A refusal must leave both the
// active surface and the change counter as they were.
TEST_F(MetalDeviceTest, TargetsAtAMipLevelTheSurfaceLacksAreRefusedAndTheCurrentOnesStay)
{
    StartFrame(1);
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(905), 16, 8, 1, 0, kTexDim2D, 0,
                                                                   kMetalSurfaceHasMipMaps);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 8, 1, kTexDim2D, 2, 0);
    const int changes = m_Device->GetStats().renderTargetChanges;
    for (int mipLevel : {5, 40, -1})
    {
        SCOPED_TRACE(mipLevel);
        // A new capture for each level, so that exactly one error can be expected for each
        // refusal.
        TestSupport::LogCapture log;
        m_Device->SetRenderTargets(1, &color, depth, mipLevel, 0);
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), &GetMetalFrameState().backBufferColor);
        EXPECT_EQ(m_Device->GetStats().renderTargetChanges, changes);
    }
    // Level 3 of 16 x 8 is 2 x 1.
    m_Device->SetRenderTargets(1, &color, depth, 3, 0);
    // Shows that the refusals left the device usable: a level that exists is accepted, and the
    // viewport follows the size of the level and not that of the surface.
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(GetMetalFrameState().viewport.width, 2);
    EXPECT_EQ(GetMetalFrameState().viewport.height, 1);
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

// With no pass open there is no encoder to talk to, so the device keeps the viewport and the
// scissor rectangle and sends them when BeforeDrawCall opens the pass. Exactly one SetViewport
// call is expected: the full-target viewport of StartFrame, 64 wide, must not be sent as well.
TEST_F(MetalDeviceTest, ViewportAndScissorBetweenPassesApplyWhenTheNextPassOpens)
{
    StartFrame(1);
    EXPECT_EQ(GetMetalFrameState().viewport.width, 64);
    m_Device->SetViewport({1, 2, 30, 20});
    m_Device->SetScissorRect({3, 4, 10, 8});
    // Setting a rectangle does not make the device report the scissor as enabled, yet the
    // rectangle still reaches the encoder when the pass opens.
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    m_Device->BeforeDrawCall(false);
    const MetalRecordedPass& pass = *CurrentPasses().back();
    ASSERT_EQ(pass.CallsOf(MetalCallKind::SetViewport).size(), 1u);
    EXPECT_DOUBLE_EQ(pass.CallsOf(MetalCallKind::SetViewport)[0]->viewport.width, 30.0);
    EXPECT_DOUBLE_EQ(pass.CallsOf(MetalCallKind::SetViewport)[0]->viewport.zfar, 1.0);
    EXPECT_EQ(pass.CallsOf(MetalCallKind::SetScissorRect)[0]->scissor.height, 8u);
    // In an open pass the change goes out at once as a rectangle over the full 64-wide target. The
    // rectangle that was set, 10 wide, is still what GetScissorRect returns.
    m_Device->DisableScissor();
    EXPECT_EQ(pass.CallsOf(MetalCallKind::SetScissorRect).back()->scissor.width, 64u);
    EXPECT_EQ(m_Device->GetScissorRect().width, 10);
    EndFrame(1);
    ReleaseCommitted();
}

// Each texel carries its own coordinates, so a wrong row, column or channel order shows up as a
// wrong number. The test first tries rectangles that must be refused, then a valid one, and then
// goes on drawing in the same frame.
TEST_F(MetalDeviceTest, AScreenshotReadsTheBackBufferBottomRowFirstAndTheFrameGoesOnInANewBuffer)
{
    // The back buffer's texels, top row first: blue x, green y, red 200.
    std::vector<uint8_t> texels(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* texel = &texels[(y * 64 + x) * 4];
            texel[0] = static_cast<uint8_t>(x);
            texel[1] = static_cast<uint8_t>(y);
            texel[2] = 200;
            texel[3] = 255;
        }
    MTLRegion whole;
    whole.width = 64;
    whole.height = 32;
    ASSERT_TRUE(m_Color.metalTexture->ReplaceRegion(whole, 0, 0, texels.data(), 64 * 4));
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    MTLCommandBuffer* first = GetMetalFrameState().commandBuffer;
    // The capture commits this command buffer and replaces it. The extra reference keeps it
    // readable for the checks afterwards and is given back below.
    MetalRetain(first);

    TestSupport::LogCapture log;
    std::vector<uint8_t> rgba(4 * 5 * 4, 0);
    // The rows break one condition each: 62 + 4 passes the width of 64, 30 + 5 passes the height
    // of 32, the left edge is negative, the width is zero, and the output pointer is null.
    struct Refused
    {
        int left, bottom, width, height;
        uint8_t* out;
    } refused[] = {{62, 0, 4, 5, rgba.data()}, {0, 30, 4, 5, rgba.data()}, {-1, 0, 4, 5, rgba.data()},
                   {0, 0, 0, 5, rgba.data()}, {0, 0, 4, 5, nullptr}};
    for (const Refused& c : refused)
        EXPECT_FALSE(m_Device->CaptureScreenshot(c.left, c.bottom, c.width, c.height, c.out));
    EXPECT_TRUE(log.HasError("Metal: cannot read 4x5 at (62, 0) of the back buffer"));
    EXPECT_EQ(GetMetalFrameState().commandBuffer, first) << "a refused capture leaves the frame";
    EXPECT_FALSE(first->IsCommitted());
    // The output was filled with zeros, so any byte written by a refused capture would show.
    EXPECT_EQ(rgba, std::vector<uint8_t>(rgba.size(), 0));

    // The rectangle covers texture columns 2 to 5 and rows 24 to 28. The output is RGBA while the
    // texture is BGRA, so red 200 comes first and the column number, stored as blue, comes third.
    ASSERT_TRUE(m_Device->CaptureScreenshot(2, 3, 4, 5, rgba.data()));
    for (int row = 0; row < 5; ++row)
        for (int i = 0; i < 4; ++i)
        {
            // Row 0 is the rectangle's bottom row: texture row 32 - 3 - 1.
            const uint8_t* pixel = &rgba[(row * 4 + i) * 4];
            EXPECT_EQ(pixel[0], 200) << row << "," << i;
            EXPECT_EQ(pixel[1], 28 - row) << row << "," << i;
            EXPECT_EQ(pixel[2], 2 + i) << row << "," << i;
            EXPECT_EQ(pixel[3], 255);
        }
    EXPECT_TRUE(first->IsCommitted());
    EXPECT_TRUE(first->IsCompleted()) << "the capture waited for the frame so far";
    MetalRelease(first);
    // The frame goes on in a fresh command buffer without a pass, so the next draw has to open
    // one.
    ASSERT_NE(GetMetalFrameState().commandBuffer, nullptr);
    EXPECT_NE(GetMetalFrameState().commandBuffer, first);
    EXPECT_EQ(GetMetalFrameState().passState, kMetalPassNotBegun);
    m_Device->BeforeDrawCall(false);
    ASSERT_EQ(CurrentPasses().size(), 1u);
    // A new command buffer must not be mistaken for a new frame. At the start of a frame the back
    // buffer is not loaded, but here that would throw away what was drawn before the capture.
    EXPECT_EQ(CurrentPasses()[0]->descriptor.colorAttachments[0].loadAction, MTLLoadActionLoad)
        << "later draws of the frame load the back buffer";
    EXPECT_EQ(CurrentPasses()[0]->descriptor.colorAttachments[0].texture, m_Color.metalTexture);
    EndFrame(1);
    ReleaseCommitted();
}

// Reads a rectangle of the current render target into an image at a given place. Two image sizes
// check a read that fits and one that is cut, and a list of refused reads follows.
TEST_F(MetalDeviceTest, AnImageReadsTheCurrentTargetAtItsPlaceCutToWhatFits)
{
    // The target's texels, top row first: blue x, green y, red 7.
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(901), 16, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 8, 1, kTexDim2D, 2, 0);
    MTLTexture* texture = AsMetalSurface(color)->metalTexture;
    ASSERT_NE(texture, nullptr);
    std::vector<uint8_t> texels(16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            uint8_t* texel = &texels[(y * 16 + x) * 4];
            texel[0] = static_cast<uint8_t>(x), texel[1] = static_cast<uint8_t>(y), texel[2] = 7, texel[3] = 255;
        }
    MTLRegion whole;
    whole.width = 16;
    whole.height = 8;
    // The texels are written straight into the texture, so the expected values do not depend on
    // any drawing.
    ASSERT_TRUE(texture->ReplaceRegion(whole, 0, 0, texels.data(), 16 * 4));
    StartFrame(1);
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    m_Device->BeforeDrawCall(false);

    // A 4x3 read at (5, 2) into image places; the second is cut to 2x2.
    struct Case
    {
        // In the 6 x 5 image the whole 4 x 3 read fits at (1, 2). In the 3 x 3 image at (1, 1) two
        // columns and two rows remain, so the read is cut to 2 x 2.
        int imageWidth, imageHeight, destX, destY, readWidth, readHeight;
    } cases[] = {{6, 5, 1, 2, 4, 3}, {3, 3, 1, 1, 2, 2}};
    for (const Case& c : cases)
    {
        OwnedPixelImage image(c.imageWidth, c.imageHeight, RGBA32);
        // Zeroed first, so that a pixel outside the read can be recognised by its alpha of 0. The
        // texels themselves carry alpha 255.
        std::memset(image.GetPixels(), 0, size_t(image.GetRowBytes()) * c.imageHeight);
        ASSERT_TRUE(m_Device->ReadbackImage(&image, 5, 2, 4, 3, c.destX, c.destY));
        for (int y = 0; y < c.imageHeight; ++y)
            for (int x = 0; x < c.imageWidth; ++x)
            {
                // Rows are stepped by the image's own row size, which need not be width times 4.
                const uint8_t* pixel = image.GetPixels() + y * image.GetRowBytes() + x * 4;
                const int row = y - c.destY;
                const int column = x - c.destX;
                if (row < 0 || row >= c.readHeight || column < 0 || column >= c.readWidth)
                {
                    EXPECT_EQ(pixel[3], 0) << "outside the read: " << x << "," << y;
                    continue;
                }
                // Image row 0 of the read is the rectangle's bottom: texture row 8 - 2 - 1.
                EXPECT_EQ(pixel[0], 7);
                EXPECT_EQ(pixel[1], 5 - row) << x << "," << y;
                EXPECT_EQ(pixel[2], 5 + column) << x << "," << y;
                EXPECT_EQ(pixel[3], 255);
            }
        // The read ends the pass, as the GPU work so far has to finish before the texels are read.
        // The draw call that follows must come back to the same render texture, not to the back
        // buffer, and load it.
        EXPECT_EQ(GetMetalFrameState().passState, kMetalPassNotBegun);
        m_Device->BeforeDrawCall(false);
        EXPECT_EQ(CurrentPasses().back()->descriptor.colorAttachments[0].texture, texture) << "the target stays";
        EXPECT_EQ(CurrentPasses().back()->descriptor.colorAttachments[0].loadAction, MTLLoadActionLoad);
    }
    TestSupport::LogCapture log;
    OwnedPixelImage image(4, 4, RGBA32);
    // 14 + 4 passes the target's width of 16. The two reads after it fit the target but name no
    // image or a negative place in one.
    EXPECT_FALSE(m_Device->ReadbackImage(&image, 14, 0, 4, 4, 0, 0));
    EXPECT_TRUE(log.HasError("Metal: cannot read 4x4 at (14, 0) of the render target"));
    EXPECT_FALSE(m_Device->ReadbackImage(nullptr, 0, 0, 4, 4, 0, 0));
    EXPECT_FALSE(m_Device->ReadbackImage(&image, 0, 0, 4, 4, -1, 0));
    // The pass checked here is the one the last round of the loop opened with BeforeDrawCall.
    EXPECT_EQ(GetMetalFrameState().passState, kMetalPassOpen) << "a refused read leaves the pass";
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

// ---- Buffers and rings --------------------------------------------------------------
TEST_F(MetalDeviceTest, AFrameRingIsReusedThreeFramesLaterOnlyAfterItsFrameCompleted)
{
    // With completions held, a committed frame stays unfinished until CompleteOneHeld or until the
    // hold is lifted, so the test decides when the GPU is done. The device hears of it through the
    // handler that the fixture's EndFrame adds.
    m_Queue->SetCompletionsHeld(true);
    DynamicMetalVBO& dynamic = static_cast<DynamicMetalVBO&>(m_Device->GetDynamicVBO());
    std::vector<MTLBuffer*> ringOfFrame;
    for (int frame = 1; frame <= 7; ++frame)
    {
        StartFrame(frame);
        void* vertices = nullptr;
        void* indices = nullptr;
        dynamic.GetChunk(1, 3, 3, kDynamicVBOTriangles, &vertices, &indices);
        // Noted after GetChunk, since that call may have to put a new buffer into the ring before
        // it can hand out memory.
        ringOfFrame.push_back(dynamic.CurrentVertexRing()->buffer);
        if (frame == 4)
        {
            // Frame 4 comes round to the ring of frame 1, three frames back. Frame 1 is still held
            // here, so its memory may not be written. The two completions below come too late for
            // frame 4 but in time for frame 5, which comes round to frame 2.
            EXPECT_NE(ringOfFrame[3], ringOfFrame[0]) << "frame 1 has not completed: a new buffer";
            EXPECT_TRUE(m_Queue->CompleteOneHeld()); // frame 1
            EXPECT_TRUE(m_Queue->CompleteOneHeld()); // frame 2
        }
        if (frame == 5)
        {
            EXPECT_EQ(ringOfFrame[4], ringOfFrame[1]) << "frame 2 completed: its ring is reused";
        }
        // Three vertices of 12 bytes, filled with the frame number, so that writing into a ring
        // still in use would change what the earlier frame reads.
        std::memset(vertices, frame, 36);
        static const uint16_t kTriangle[3] = {0, 1, 2};
        std::memcpy(indices, kTriangle, sizeof(kTriangle));
        dynamic.ReleaseChunk(3, 3);
        m_Device->BeforeDrawCall(false);
        dynamic.DrawChunk(PositionChannels());
        EndFrame(frame);
    }
    m_Queue->SetCompletionsHeld(false);
    ReleaseCommitted();
    // Frames 3 to 7 complete when the hold is lifted. The recording layer compares what their
    // draws read with what was there when they were recorded, so this check covers all seven
    // frames.
    EXPECT_TRUE(MetalRingReuseFaults().empty()) << "no draw read memory rewritten before its frame completed";
}

// The counterpart of the test above: it breaks the rule on purpose to show that the check can fail
// at all. Without it, an empty fault list would prove little.
TEST_F(MetalDeviceTest, TheRingReuseCheckCatchesARingRewrittenBeforeItsFrameCompleted)
{
    m_Queue->SetCompletionsHeld(true);
    DynamicMetalVBO& dynamic = static_cast<DynamicMetalVBO&>(m_Device->GetDynamicVBO());
    StartFrame(1);
    void* vertices = nullptr;
    void* indices = nullptr;
    dynamic.GetChunk(1, 3, 3, kDynamicVBOTriangles, &vertices, &indices);
    std::memset(vertices, 1, 36);
    dynamic.ReleaseChunk(3, 3);
    m_Device->BeforeDrawCall(false);
    dynamic.DrawChunk(PositionChannels());
    EndFrame(1);
    // The pointer from GetChunk leads straight into the ring's memory, so it can still be written
    // after the chunk was released and the frame committed.
    std::memset(vertices, 2, 36); // the CPU rewrites what frame 1 reads
    m_Queue->SetCompletionsHeld(false);
    ReleaseCommitted();
    ASSERT_FALSE(MetalRingReuseFaults().empty());
    // The fault list is global, and the fault here was intended, so it is emptied before the test
    // ends.
    MetalClearRingReuseFaults();
}

// Metal has no quad primitive, so the four indices of a quad are rewritten as six in the shared
// index ring. The larger case makes 66,000 indices, more than a 16-bit count can hold, so a
// narrowed count would lose geometry.
TEST_F(MetalDeviceTest, QuadMeshesDrawTheirTrianglesFromTheSharedRingWithoutLosingGeometry)
{
    struct Case
    {
        int quads;
        uint64_t indices;
        int primitives;
    } cases[] = {{10, 60, 30}, {11000, 66000, 33000}};
    for (const Case& c : cases)
    {
        // A copy of the mesh's own indices, to compare with what ends up in the ring.
        std::vector<uint16_t> quads;
        MetalVBO* vbo = MakeQuadMesh(c.quads, false, &quads);
        StartFrame(1);
        m_Device->ResetFrameStats();
        m_Device->BeforeDrawCall(false);
        vbo->DrawVBO(PositionChannels(), 0, static_cast<uint32_t>(c.quads * 4), kPrimitiveQuads, 0, c.quads * 4);
        const auto draws = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]->count, c.indices);
        EXPECT_EQ(draws[0]->primitiveType, MTLPrimitiveTypeTriangle);
        EXPECT_EQ(m_Device->GetStats().primitives, c.primitives);
        // For an indexed draw the recorded object is the index buffer, and the recorded offset is
        // where this draw's indices start in it.
        const MTLBuffer* ring = static_cast<const MTLBuffer*>(draws[0]->object);
        EXPECT_EQ(ring, MetalSharedIndexRings::Current()->buffer);
        const uint16_t* drawn = reinterpret_cast<const uint16_t*>(
            static_cast<const uint8_t*>(ring->Contents()) + draws[0]->offset);
        const size_t last = static_cast<size_t>(c.quads - 1);
        // Each quad takes six places in the ring. The first holds its index 0 and the sixth its
        // index 3, so the last of 10 quads starts at place 54 and is compared with mesh indices 36
        // and 39.
        EXPECT_EQ(drawn[last * 6 + 0], quads[last * 4 + 0]) << "the last quad survives";
        EXPECT_EQ(drawn[last * 6 + 5], quads[last * 4 + 3]);
        // The ring moves on by the padded size of what was written, two bytes for an index: 120
        // bytes before padding for the 10 quads.
        EXPECT_EQ(MetalSharedIndexRings::Current()->offset, MetalPaddedLength(c.indices * 2));
        EndFrame(1);
        ReleaseCommitted();
        m_Device->DeleteVBO(vbo);
    }
}

// Checks the temporary index space on its own first and then through a draw. 70,000 indices of two
// bytes are 140,000 bytes, and a 16-bit count would cut them to 4,464.
TEST_F(MetalDeviceTest, CustomIndexedDrawsReserveTheirWholeIndexList)
{
    StartFrame(1);
    uint64_t bytes = 0;
    uint16_t* space = MetalSharedIndexRings::AllocateTemporaryIndices(70000, &bytes);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(bytes, 140000u);
    // The buffer must hold the whole list beyond the ring's present offset, not just be as long as
    // the list.
    EXPECT_GE(MetalSharedIndexRings::Current()->buffer->Length(), MetalSharedIndexRings::Current()->offset + bytes);

    MetalVBO* vbo = MakeQuadMesh(4, false);
    std::vector<uint16_t> indices(70000);
    // The mesh has 16 vertices, so the values repeat below 16 to stay inside it however long the
    // list is.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i % 16);
    m_Device->BeforeDrawCall(false);
    vbo->DrawCustomIndexed(PositionChannels(), indices.data(), 70000, kPrimitiveTriangles, 0, 16, 16);
    const auto draws = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->count, 70000u);
    const MTLBuffer* ring = static_cast<const MTLBuffer*>(draws[0]->object);
    // The caller's list is compared in full with the memory the draw reads, which covers the end
    // of the list as well as its start.
    EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(ring->Contents()) + draws[0]->offset, indices.data(), 140000), 0);
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DeleteVBO(vbo);
}

// Mode 2 keeps three copies of a stream, so that the CPU can write one while frames in flight read
// others. An upload fills all three, and mapping moves on to the next copy before it returns a
// pointer.
TEST_F(MetalDeviceTest, StreamsInModeTwoKeepThreeCopiesThatMappingCycles)
{
    MetalVBO* vbo = static_cast<MetalVBO*>(m_Device->CreateVBO());
    vbo->SetVertexStreamMode(0, 2);
    // A second mesh that is alive during the whole test, so that this one does not have the
    // device's buffers to itself.
    MetalVBO* quads = MakeQuadMesh(2, true);
    (void)quads;
    std::vector<uint8_t> bytes(8 * 12);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    VertexBufferData data;
    data.channels[0] = {0, 0, 0, 3};
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.buffer = bytes.data();
    data.bufferSize = static_cast<int32_t>(bytes.size());
    data.vertexCount = 8;
    vbo->UpdateVertexData(data);
    for (int copy = 0; copy < 3; ++copy)
    {
        // The three copies must already be equal after one upload, because a draw may use
        // whichever copy is current.
        ASSERT_NE(vbo->VertexBuffer(copy, 0), nullptr);
        EXPECT_EQ(std::memcmp(vbo->VertexBuffer(copy, 0)->Contents(), bytes.data(), bytes.size()), 0);
    }
    VertexStreamData mapped;
    std::vector<int> cycle;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
        cycle.push_back(vbo->CurrentCopy());
        EXPECT_EQ(mapped.buffer, vbo->VertexBuffer(vbo->CurrentCopy(), 0)->Contents());
    }
    // The upload leaves copy 0 current. The first map therefore gives copy 1, and the third comes
    // back to 0.
    EXPECT_EQ(cycle, (std::vector<int>{1, 2, 0}));

    // Counted as a difference, since the other mesh and the device hold buffers too. Going from
    // three copies to one frees two.
    const int live = m_Metal->LiveBuffers();
    vbo->SetVertexStreamMode(0, 1);
    vbo->UpdateVertexData(data);
    EXPECT_EQ(m_Metal->LiveBuffers(), live - 2) << "back to one copy";
    EXPECT_EQ(vbo->VertexBuffer(1, 0), nullptr);
    EXPECT_EQ(vbo->VertexBuffer(2, 0), nullptr);
    // One copy of 8 vertices at 12 bytes, and no index buffer: 96 bytes.
    EXPECT_EQ(vbo->GetBufferMemoryBytes(), 8 * 12);
    m_Device->DeleteVBO(vbo);
    m_Device->DeleteVBO(quads);
}

// A mesh that was never given data can be used without harm. Drawing it is silent, while mapping
// it and drawing it with custom indices each print one line.
TEST_F(MetalDeviceTest, MissingBuffersDrawNothingAndSayWhy)
{
    TestSupport::LogCapture log;
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    MetalVBO* never = static_cast<MetalVBO*>(m_Device->CreateVBO());
    never->DrawVBO(PositionChannels(), 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_TRUE(log.Console().empty()) << "never uploaded indices: silently nothing";
    VertexStreamData mapped;
    EXPECT_FALSE(never->MapVertexStream(mapped, 0));
    never->DrawCustomIndexed(PositionChannels(), nullptr, 0, 0, 0, 0, 0);
    const std::vector<TestSupport::PrintedText> printed = log.Console();
    // The draw before printed nothing, so the first line must come from the map and the second
    // from the custom draw.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].text, "metal: attempt to map null vertex buffer\n");
    EXPECT_EQ(printed[1].text, "metal: VB is null\n");
    EXPECT_TRUE(CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).empty());
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DeleteVBO(never);
}

// A mesh draw is checked against the indices and vertices the mesh holds, as
// on the GLES devices: a range past the indices, an index past the vertices
// or (Metal reading indices at even offsets only) an odd byte offset outside
// quads is refused with one error and draws nothing.
TEST_F(MetalDeviceTest, MeshDrawsPastTheIndicesOrVerticesTheyHoldAreRefusedWithOneError)
{
    MetalVBO* counting = MakeQuadMesh(2, false); // 8 vertices, indices 0 to 7
    MetalVBO* zeros = MakeQuadMesh(2, false);
    MetalVBO* farIndex = MakeQuadMesh(2, false);
    const uint16_t zeroIndices[8] = {};
    const uint16_t farIndices[8] = {0, 1, 2, 9, 0, 1, 2, 3};
    // Used for both uploads. The count of 8 set once stays in force, and only the index pointer
    // changes.
    IndexBufferData upload;
    upload.indices = zeroIndices;
    upload.count = 8;
    zeros->UpdateIndexData(upload);
    // The fourth index, 9, is the one past the 8 vertices. Draws that stop before it or start
    // behind it are still good, so the check has to look at the range drawn and not at the whole
    // buffer.
    upload.indices = farIndices;
    farIndex->UpdateIndexData(upload);
    // The start is given in bytes, two to an index, while the errors name indices: byte 14 is
    // index 7, byte 400 is index 200, and 0xFFFFFFFF is index 2147483647. The count of 2^31 is
    // there because its size in bytes would wrap to 0 in 32 bits.
    struct Case
    {
        const char* what;
        MetalVBO* mesh;
        uint32_t firstIndexByte;
        uint32_t indexCount;
        int topology;
        const char* error; // null: drawn
    } cases[] = {
        {"all triangles", counting, 0, 6, kPrimitiveTriangles, nullptr},
        {"the last index", counting, 14, 1, kPrimitivePoints, nullptr},
        {"two indices past the end", counting, 0, 10, kPrimitiveTriangles,
         "Cannot draw 10 indices from index 0: the buffer holds 8"},
        {"from past the end", counting, 400, 3, kPrimitiveTriangles,
         "Cannot draw 3 indices from index 200: the buffer holds 8"},
        {"a count of 2^31", counting, 0, 0x80000000u, kPrimitiveTriangleStrip, "Cannot draw 2147483648 indices"},
        {"an offset of 4 GB", counting, 0xFFFFFFFFu, 2, kPrimitiveLines, "Cannot draw 2 indices from index 2147483647"},
        {"three quads of two", counting, 0, 12, kPrimitiveQuads,
         "Cannot draw 12 indices from index 0: the buffer holds 8"},
        {"lines from an odd byte", zeros, 1, 2, kPrimitiveLines, "Cannot draw 2 indices from byte 1: Metal reads"},
        {"a quad from an odd byte", zeros, 1, 4, kPrimitiveQuads, nullptr},
        {"an index past the vertices", farIndex, 2, 3, kPrimitiveTriangles,
         "Cannot draw 3 indices from index 1: index 9 is past the 8 vertices"},
        {"a quad naming it", farIndex, 0, 4, kPrimitiveQuads, "Cannot draw 4 indices from index 0: index 9 is past"},
        {"indices before it", farIndex, 0, 3, kPrimitiveTriangles, nullptr},
        {"indices after it", farIndex, 8, 4, kPrimitiveQuads, nullptr},
    };
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    for (const Case& c : cases)
    {
        // The rows share one pass, so a failure is labelled with the row it came from.
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture log;
        // The pass keeps the draws of earlier rows, so the number before is subtracted to get this
        // row's own.
        const size_t before = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).size();
        c.mesh->DrawVBO(PositionChannels(), c.firstIndexByte, c.indexCount, c.topology, 0, 8);
        const size_t drawn = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).size() - before;
        if (c.error == nullptr)
        {
            EXPECT_EQ(drawn, 1u);
            EXPECT_TRUE(log.Errors().empty());
        }
        else
        {
            EXPECT_EQ(drawn, 0u) << "nothing drawn";
            EXPECT_EQ(log.Errors().size(), 1u) << "one error";
            EXPECT_EQ(log.CountErrorsStartingWith(c.error), 1u);
        }
    }
    // The quad from byte 1 of zeros (the third draw) reads zeros: its triangles are all index 0.
    const auto draws = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives);
    // Five rows have no error text, and each of them drew once. The third of those is the quad
    // from the odd byte.
    ASSERT_EQ(draws.size(), 5u);
    // The quad is rewritten as six indices in the shared ring, so Metal reads from an even place
    // there and the odd start in the mesh's buffer does no harm.
    EXPECT_EQ(draws[2]->count, 6u);
    const uint16_t noIndices[6] = {};
    EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(static_cast<const MTLBuffer*>(draws[2]->object)->Contents()) +
                              draws[2]->offset,
                          noIndices, sizeof(noIndices)),
              0);
    EndFrame(1);
    ReleaseCommitted();

    // Indices given up leave nothing to draw from, and say so no more than before.
    TestSupport::LogCapture log;
    // An upload without indices gives the index buffer up. The mesh keeps its 8 vertices, so its
    // memory goes down to 96 bytes.
    upload.indices = nullptr;
    upload.count = 0;
    counting->UpdateIndexData(upload);
    EXPECT_EQ(counting->GetBufferMemoryBytes(), 8 * 12) << "the indices' bytes went with them";
    StartFrame(2);
    m_Device->BeforeDrawCall(false);
    counting->DrawVBO(PositionChannels(), 0, 6, kPrimitiveTriangles, 0, 8);
    EXPECT_TRUE(CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).empty());
    EXPECT_TRUE(log.Errors().empty());
    EndFrame(2);
    ReleaseCommitted();
    for (MetalVBO* vbo : {counting, zeros, farIndex})
        m_Device->DeleteVBO(vbo);
}

// A mesh's own buffers drawn by a frame the GPU has not finished: mapping
// the copy again (three maps later) or uploading new vertices or indices
// writes into a new buffer, so the frame reads what it drew.
TEST_F(MetalDeviceTest, AMeshBufferAFrameStillDrawsIsNotRewrittenInPlace)
{
    // Keeps frame 1 unfinished while the second frame writes to the same meshes. One mesh has
    // three copies and is written by mapping, the other has one copy and is written by uploads.
    m_Queue->SetCompletionsHeld(true);
    MetalVBO* dynamicMesh = static_cast<MetalVBO*>(m_Device->CreateVBO());
    dynamicMesh->SetVertexStreamMode(0, 2);
    std::vector<uint8_t> bytes(8 * 12, 0x11);
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.buffer = bytes.data();
    data.bufferSize = static_cast<int32_t>(bytes.size());
    data.vertexCount = 8;
    dynamicMesh->UpdateVertexData(data);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    IndexBufferData index;
    index.indices = indices;
    index.count = 6;
    dynamicMesh->UpdateIndexData(index);
    MetalVBO* staticMesh = MakeQuadMesh(2, false);
    staticMesh->UpdateIndexData(index);

    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    dynamicMesh->DrawVBO(PositionChannels(), 0, 6, kPrimitiveTriangles, 0, 8);
    staticMesh->DrawVBO(PositionChannels(), 0, 6, kPrimitiveTriangles, 0, 8);
    const int drawnCopy = dynamicMesh->CurrentCopy();
    // The copy number alone is not enough for the check below: the copy keeps its number while the
    // buffer behind it is replaced.
    MTLBuffer* drawnBuffer = dynamicMesh->VertexBuffer(drawnCopy, 0);
    EndFrame(1); // held: frame 1 is not completed

    StartFrame(2);
    VertexStreamData mapped;
    // With three copies, the third map comes back to the one frame 1 drew. Each map is followed by
    // a write, so handing out the old buffer would be found as a fault.
    for (int map = 0; map < 3; ++map)
    {
        ASSERT_TRUE(dynamicMesh->MapVertexStream(mapped, 0));
        std::memset(mapped.buffer, 0x20 + map, bytes.size());
    }
    EXPECT_EQ(dynamicMesh->CurrentCopy(), drawnCopy) << "three maps come back to the drawn copy";
    EXPECT_NE(dynamicMesh->VertexBuffer(drawnCopy, 0), drawnBuffer) << "written into a new buffer";
    std::vector<uint8_t> changed(bytes.size(), 0x33);
    data.buffer = changed.data();
    // The vertices and the indices are both replaced, since the held frame reads both buffers of
    // this mesh.
    staticMesh->UpdateVertexData(data);
    const uint16_t otherIndices[6] = {3, 2, 1, 1, 0, 3};
    index.indices = otherIndices;
    staticMesh->UpdateIndexData(index);
    EndFrame(2);

    m_Queue->SetCompletionsHeld(false);
    ReleaseCommitted();
    // Checked after the held frames were let go, as the layer compares what a draw reads when its
    // frame runs.
    EXPECT_TRUE(MetalRingReuseFaults().empty()) << "frame 1 read what it drew";
    MetalClearRingReuseFaults();

    // Once the frames completed, the buffers are rewritten in place again.
    MTLBuffer* completedBuffer = staticMesh->VertexBuffer(0, 0);
    staticMesh->UpdateVertexData(data);
    EXPECT_EQ(staticMesh->VertexBuffer(0, 0), completedBuffer);
    m_Device->DeleteVBO(dynamicMesh);
    m_Device->DeleteVBO(staticMesh);
}

// Reserving space does not move the rings; releasing does, and by the amount released. A chunk
// that reserved 100 vertices and released none leaves both offsets alone, so its space can be
// handed out again.
TEST_F(MetalDeviceTest, AnEmptyChunkLeavesBothRingOffsets)
{
    StartFrame(1);
    DynamicMetalVBO& dynamic = static_cast<DynamicMetalVBO&>(m_Device->GetDynamicVBO());
    const uint64_t vertexOffset = dynamic.CurrentVertexRing()->offset;
    const uint64_t indexOffset = dynamic.CurrentIndexRing()->offset;
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic.GetChunk(1, 100, 300, kDynamicVBOTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(0, 0);
    EXPECT_EQ(dynamic.CurrentVertexRing()->offset, vertexOffset);
    EXPECT_EQ(dynamic.CurrentIndexRing()->offset, indexOffset);
    dynamic.GetChunk(1, 100, 300, kDynamicVBOTriangles, &vertices, &indices);
    dynamic.ReleaseChunk(10, 30);
    // 10 of the 100 reserved vertices at 12 bytes are 120 bytes, and 30 of the 300 indices at 2
    // bytes are 60. Both are padded before the ring moves on.
    EXPECT_EQ(dynamic.CurrentVertexRing()->offset, vertexOffset + MetalPaddedLength(120));
    EXPECT_EQ(dynamic.CurrentIndexRing()->offset, indexOffset + MetalPaddedLength(60));
    EndFrame(1);
    ReleaseCommitted();
}

// The first draw of a pass it opens itself (new targets without a clear, or
// after a screenshot mid-pass) binds its vertex buffer in that pass, though
// the pass before had it bound already.
TEST_F(MetalDeviceTest, TheFirstDrawOfAPassItOpensBindsItsVertexBufferInThatPass)
{
    MetalVBO* mesh = MakeQuadMesh(1, false);
    // Goes through the calls of the latest pass in order up to its first indexed draw. A later
    // binding at index 1 replaces an earlier one, so what counts is the buffer bound at the moment
    // of the draw. A pass without an indexed draw gives false.
    auto boundBeforeTheDraw = [this, mesh]() {
        const MetalRecordedPass& pass = *CurrentPasses().back();
        bool bound = false;
        for (const MetalRecordedCall& call : pass.calls)
        {
            if (call.kind == MetalCallKind::SetVertexBuffer && call.index == 1)
                bound = call.object == mesh->VertexBuffer(0, 0);
            if (call.kind == MetalCallKind::DrawIndexedPrimitives)
                return bound;
        }
        return false;
    };
    StartFrame(1);
    // There is no BeforeDrawCall in this test. The draw itself has to open the pass, and the
    // bindings must be sent after that, not before.
    mesh->DrawVBO(PositionChannels(), 0, 4, kPrimitiveQuads, 0, 4);
    EXPECT_TRUE(boundBeforeTheDraw()) << "the pass the new targets left unopened";
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // The capture replaces the command buffer. The new encoder knows nothing of earlier bindings,
    // so the device may not skip the binding because the same mesh was bound last.
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 4, 4, pixels.data()));
    mesh->DrawVBO(PositionChannels(), 0, 4, kPrimitiveQuads, 0, 4);
    ASSERT_EQ(CurrentPasses().size(), 1u) << "a new command buffer";
    EXPECT_TRUE(boundBeforeTheDraw()) << "the pass after the screenshot";
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DeleteVBO(mesh);
}

// A chunk released with more vertices or indices than it reserved draws and
// passes over only what it reserved, with one error, as on the GLES devices.
TEST_F(MetalDeviceTest, AChunkReleasedWithMoreThanItReservedDrawsWhatItReserved)
{
    // The chunks reserve 4 vertices and 6 indices and are released with more in one count or the
    // other. Both counts are cut to the reservation, because memory beyond it may belong to the
    // next chunk.
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    DynamicMetalVBO& dynamic = static_cast<DynamicMetalVBO&>(m_Device->GetDynamicVBO());
    struct Case
    {
        // 0xFFFFFFFF vertices would also overflow a 32-bit byte count. The strip without indices
        // draws by vertices, so its expected count is the 4 vertices reserved.
        int topology;
        uint32_t releasedVertices;
        uint32_t releasedIndices;
        uint64_t drawnCount; // indices, or vertices without them
    } cases[] = {
        {kDynamicVBOTriangles, 4, 3000, 6},
        {kDynamicVBOTriangles, 0xFFFFFFFFu, 6, 6},
        {kDynamicVBOTriangleStripNoIndices, 100000, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.topology);
        TestSupport::LogCapture log;
        const uint64_t vertexOffset = dynamic.CurrentVertexRing()->offset;
        const uint64_t indexOffset = dynamic.CurrentIndexRing()->offset;
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(1, 4, 6, c.topology, &vertices, &indices));
        dynamic.ReleaseChunk(c.releasedVertices, c.releasedIndices);
        EXPECT_EQ(log.CountErrorsStartingWith("Dynamic geometry chunk released with"), 1u);
        // The vertex ring moves by the 48 reserved bytes, padded, in all three rows.
        EXPECT_EQ(dynamic.CurrentVertexRing()->offset, vertexOffset + MetalPaddedLength(4 * 12));
        // Without indices the index ring must stay where it is, even though the reservation named
        // 6 of them.
        const bool indexed = c.topology == kDynamicVBOTriangles;
        EXPECT_EQ(dynamic.CurrentIndexRing()->offset, indexOffset + (indexed ? MetalPaddedLength(6 * 2) : 0));
        dynamic.DrawChunk(PositionChannels());
        const auto& calls = CurrentPasses().back()->calls;
        ASSERT_FALSE(calls.empty());
        // The draw is the last call in the pass, so its count is read from the end of the list.
        EXPECT_EQ(calls.back().count, c.drawnCount);
    }
    EndFrame(1);
    ReleaseCommitted();
}

// Indices written straight into a streaming chunk are read by the GPU as
// they are, as on the GLES devices: a chunk with one past the vertices
// released is refused at its release with one error and draws nothing, not
// even when drawn again, while its space in the rings is passed over as for
// any chunk. The next chunk draws as before. So is a static batch whose
// indices name a vertex its buffer does not hold.
TEST_F(MetalDeviceTest, ChunksAndStaticBatchesWithAnIndexPastTheirVerticesDrawNothing)
{
    // Checks the two ways of drawing with indices that do not come from a mesh's own buffer:
    // streaming chunks first, then static batches.
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    DynamicMetalVBO& dynamic = static_cast<DynamicMetalVBO&>(m_Device->GetDynamicVBO());
    struct StrayChunkIndexCase
    {
        int topology;
        std::vector<uint16_t> indices; // of a chunk of 4 vertices
        const char* error;             // null: drawn
    };
    // With 4 vertices the highest good index is 3, so 4 tests the limit itself and 60000 a value
    // far off. The good chunk comes last, to show that the refused ones left nothing behind.
    const StrayChunkIndexCase cases[] = {
        {kDynamicVBOTriangles, {0, 1, 2, 0, 2, 4},
         "Cannot draw 6 indices from index 0: index 4 is past the 4 vertices the buffer holds"},
        {kDynamicVBOLines, {0, 1, 3, 60000},
         "Cannot draw 4 indices from index 0: index 60000 is past the 4 vertices the buffer holds"},
        {kDynamicVBOTriangles, {3, 2, 1}, nullptr},
    };
    for (const StrayChunkIndexCase& c : cases)
    {
        SCOPED_TRACE(c.topology);
        const uint32_t count = static_cast<uint32_t>(c.indices.size());
        const uint64_t indexOffset = dynamic.CurrentIndexRing()->offset;
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(1, 4, count, c.topology, &vertices, &indices));
        std::memset(vertices, 0, 4 * 12);
        std::memcpy(indices, c.indices.data(), count * 2);
        // Opened before the release, where the error is expected. The two draws that follow must
        // not repeat it.
        TestSupport::LogCapture log;
        const size_t drawsBefore = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).size();
        dynamic.ReleaseChunk(4, count);
        // Holds for refused chunks too: the space counts as used, so the next chunk gets fresh
        // memory.
        EXPECT_EQ(dynamic.CurrentIndexRing()->offset, indexOffset + MetalPaddedLength(count * 2));
        // Drawn twice on purpose. A good chunk can be drawn again and gives 2 draws, while a
        // refused one stays refused.
        dynamic.DrawChunk(PositionChannels());
        dynamic.DrawChunk(PositionChannels());
        const size_t drawn = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).size() - drawsBefore;
        if (c.error == nullptr)
        {
            EXPECT_EQ(drawn, 2u);
            EXPECT_TRUE(log.Errors().empty());
        }
        else
        {
            EXPECT_EQ(drawn, 0u) << "nothing reaches the encoder";
            EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
        }
    }

    // One quad, so the batches below may use the vertices 0 to 3.
    MetalVBO* mesh = MakeQuadMesh(1, false);
    const uint16_t inside[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t stray[3] = {1, 2, 4};
    // The bad batch comes first, so the good one also shows that a refused batch leaves no indices
    // waiting in the device.
    for (bool withStray : {true, false})
    {
        SCOPED_TRACE(withStray);
        TestSupport::LogCapture log;
        const size_t drawsBefore = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).size();
        m_Device->BeginStaticBatching(PositionChannels(), kPrimitiveTriangles);
        m_Device->StaticBatchMesh(0, 4, inside, 0, 6);
        // The stray mesh adds 3 indices to the 6 good ones, which is where the 9 in the error
        // comes from. A single bad mesh refuses the batch as a whole, the good mesh included.
        if (withStray)
        {
            m_Device->StaticBatchMesh(1, 3, stray, 0, 3);
        }
        m_Device->EndStaticBatching(*mesh, Matrix4x4f::Identity(), 0);
        const size_t drawn = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).size() - drawsBefore;
        if (withStray)
        {
            EXPECT_EQ(drawn, 0u) << "nothing reaches the encoder";
            EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cannot draw 9 indices from index 0: index 4 is past "
                                                             "the 4 vertices the buffer holds"});
        }
        else
        {
            EXPECT_EQ(drawn, 1u);
            EXPECT_TRUE(log.Errors().empty());
        }
    }
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DeleteVBO(mesh);
}

// Quads without indices draw from the shared quad index buffer, which names
// 65,520 vertices: a chunk of more draws them in batches, each batch's
// vertices bound from its own place in the ring.
TEST_F(MetalDeviceTest, AQuadChunkOfMoreVerticesThanTheQuadIndicesNameDrawsInBatches)
{
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    DynamicMetalVBO& dynamic = static_cast<DynamicMetalVBO&>(m_Device->GetDynamicVBO());
    void* vertices = nullptr;
    // This topology has no indices of its own, so no index memory is asked for and the index
    // pointer may be null.
    ASSERT_TRUE(dynamic.GetChunk(1, 70000, 0, kDynamicVBOQuadsNoIndices, &vertices, nullptr));
    // Read before the release, which moves the offset past the chunk.
    const uint64_t chunkOffset = dynamic.CurrentVertexRing()->offset;
    dynamic.ReleaseChunk(70000, 0);
    m_Device->ResetFrameStats();
    dynamic.DrawChunk(PositionChannels());
    const auto draws = CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->count, uint64_t(DynamicMetalVBO::kQuadIndexCount));
    // The first batch covers 65,520 vertices. The remaining 4,480 are 1,120 quads, or 6,720
    // indices.
    EXPECT_EQ(draws[1]->count, uint64_t(70000 - 65520) / 4 * 6);
    for (const MetalRecordedCall* draw : draws)
    {
        // The count is in indices of two bytes, so it is doubled before it is compared with the
        // buffer's length in bytes.
        EXPECT_LE(draw->count * 2, static_cast<const MTLBuffer*>(draw->object)->Length()) << "within the quad indices";
    }
    // The walk keeps the last binding at index 1, which is the one of the second batch. The batch
    // restarts at the first shared index, so its vertices have to be reached through the binding
    // offset, 786,240 bytes into the chunk.
    const MetalRecordedCall* lastBinding = nullptr;
    for (const MetalRecordedCall* call : CurrentPasses().back()->CallsOf(MetalCallKind::SetVertexBuffer))
        if (call->index == 1)
            lastBinding = call;
    ASSERT_NE(lastBinding, nullptr);
    EXPECT_EQ(lastBinding->object, dynamic.CurrentVertexRing()->buffer);
    EXPECT_EQ(lastBinding->offset, chunkOffset + 65520u * 12u) << "the second batch starts at vertex 65,520";
    EXPECT_EQ(m_Device->GetStats().primitives, 35000);
    EndFrame(1);
    ReleaseCommitted();
}

// A ring that must grow past the largest buffer the device makes: the
// chunk or the immediate batch is refused with an error instead of handing
// out no memory as success, and the next one that fits draws again.
TEST_F(MetalDeviceTest, GeometryLargerThanTheDevicesLargestBufferIsRefusedAndSmallerGeometryDrawsAfterIt)
{
    StartFrame(1);
    DynamicMetalVBO& dynamic = static_cast<DynamicMetalVBO&>(m_Device->GetDynamicVBO());
    // 262,144 bytes. The limit is lowered after the device was created, so the device's own
    // buffers exist already and only growth is refused.
    m_Metal->SetMaxBufferLength(256 * 1024);
    // Counts both kinds of draw, since chunks and immediate batches may be drawn with or without
    // indices.
    auto drawCalls = [this] {
        size_t count = 0;
        for (const MetalRecordedCall& call : CurrentPasses().back()->calls)
            if (call.kind == MetalCallKind::DrawPrimitives || call.kind == MetalCallKind::DrawIndexedPrimitives)
                ++count;
        return count;
    };
    m_Device->BeforeDrawCall(true);
    // One row exceeds the limit with vertices and one with indices, because the two rings grow
    // separately and either failure must refuse the chunk as a whole.
    struct Case
    {
        const char* what;
        uint32_t vertices;
        uint32_t indices;
        int topology;
    } cases[] = {
        {"vertices past the ring and the limit", 100000, 0, kDynamicVBOQuadsNoIndices}, // 1,200,000 bytes
        {"indices past the ring and the limit", 3, 200000, kDynamicVBOTriangles},       // 400,000 bytes
    };
    for (const Case& c : cases)
    {
        TestSupport::LogCapture log;
        void* vertices = nullptr;
        void* indices = nullptr;
        const size_t drawsBefore = drawCalls();
        EXPECT_FALSE(dynamic.GetChunk(1, c.vertices, c.indices, c.topology, &vertices, &indices)) << c.what;
        EXPECT_EQ(log.CountErrorsStartingWith("Metal: a dynamic chunk of"), 1u) << c.what;
        // A caller may miss the refusal and go on to release and draw. That must draw nothing, not
        // even the chunk that came before.
        dynamic.ReleaseChunk(c.vertices, c.indices);
        dynamic.DrawChunk(PositionChannels());
        EXPECT_EQ(drawCalls(), drawsBefore) << c.what << ": nothing to draw";

        // 4 vertices and 6 indices need 48 and 12 bytes, so this chunk fits without growth and
        // shows that the rings survived the failure.
        ASSERT_TRUE(dynamic.GetChunk(1, 4, 6, kDynamicVBOTriangles, &vertices, &indices)) << c.what;
        ASSERT_NE(vertices, nullptr);
        ASSERT_NE(indices, nullptr);
        std::memset(vertices, 0, 48);
        const uint16_t triangles[6] = {0, 1, 2, 2, 3, 0};
        std::memcpy(indices, triangles, sizeof(triangles));
        dynamic.ReleaseChunk(4, 6);
        dynamic.DrawChunk(PositionChannels());
        EXPECT_EQ(drawCalls(), drawsBefore + 1) << c.what << ": a chunk that fits draws";
    }

    // 4,000 immediate vertices of 76 bytes do not fit either; 3 do.
    {
        TestSupport::LogCapture log;
        const size_t drawsBefore = drawCalls();
        // 4,000 x 76 is 304,000 bytes and passes the limit. Three vertices are 228 bytes.
        std::vector<uint8_t> immediate(4000 * 76, 0);
        dynamic.DrawImmediate(kPrimitiveTriangles, 0, PositionChannels(), 4000, immediate.data());
        EXPECT_EQ(log.CountErrorsStartingWith("Metal: 4000 immediate vertices could not be reserved"), 1u);
        EXPECT_EQ(drawCalls(), drawsBefore);
        dynamic.DrawImmediate(kPrimitiveTriangles, 0, PositionChannels(), 3, immediate.data());
        EXPECT_EQ(drawCalls(), drawsBefore + 1);
    }
    EndFrame(1);
    ReleaseCommitted();

    // A quad mesh whose triangles need more indices than the shared ring may
    // hold: refused; one quad of it still draws.
    m_Metal->SetMaxBufferLength(uint64_t(256) << 20);
    // The limit is raised for this line, as the mesh needs 88,000 x 12 = 1,056,000 bytes for its
    // vertices, and lowered again afterwards.
    MetalVBO* quads = MakeQuadMesh(22000, false);
    m_Metal->SetMaxBufferLength(128 * 1024);
    StartFrame(2);
    m_Device->BeforeDrawCall(true);
    {
        TestSupport::LogCapture log;
        const size_t drawsBefore = drawCalls();
        // 22,000 quads become 132,000 indices, or 264,000 bytes, twice what the limit of 131,072
        // allows. The mesh's own buffers are fine, so the refusal comes from the shared index
        // ring.
        quads->DrawVBO(PositionChannels(), 0, 88000, kPrimitiveQuads, 0, 88000);
        EXPECT_EQ(log.CountErrorsStartingWith("Metal: 132000 temporary indices could not be reserved"), 1u);
        EXPECT_EQ(drawCalls(), drawsBefore);
        quads->DrawVBO(PositionChannels(), 0, 4, kPrimitiveQuads, 0, 4);
        EXPECT_EQ(drawCalls(), drawsBefore + 1);
    }
    EndFrame(2);
    ReleaseCommitted();
    m_Device->DeleteVBO(quads);
}

TEST_F(MetalDeviceTest, AConstantBlockThatDoesNotFitMovesToTheNextBufferWithItsValues)
{
    // The calls follow a fixed order: open the frame and the block, reserve the stages, finish the
    // layout, and only then write values, because a stage's place is not settled earlier.
    MetalConstantBufferRing& ring = m_Device->GetConstantBuffers();
    ring.BeginFrame(1);
    ring.BeginBlock();
    ring.ReserveStage(kShaderVertex, 200000);
    ring.ReserveStage(kShaderFragment, 60);
    ring.FinishLayout();
    // 200,000 is a multiple of 64 and the 60 bytes of the other stage round up to 64, so one block
    // takes 200,064 bytes.
    EXPECT_EQ(ring.BlockSize() % 64, 0u);
    const int first = ring.CurrentBufferIndex();
    // A different pattern for each stage, so that values copied to the wrong stage would show.
    std::memset(ring.StageValues(kShaderVertex), 0x5A, 16);
    std::memset(ring.StageValues(kShaderFragment), 0x3C, 16);
    ring.CommitBlock(); // 200,064 -> the second copy still fits
    EXPECT_EQ(ring.CurrentBufferIndex(), first);
    // The first commit moves on by one block. The second copy ends at 400,128 and still fits the
    // buffer; a third would end at 600,192.
    EXPECT_EQ(ring.BlockOffset(), ring.BlockSize());
    ring.CommitBlock(); // the third copy does not fit 524,288 bytes
    // Four buffers are used in turn, so the index wraps to 0 after 3. The block starts at the
    // beginning of the next one.
    EXPECT_EQ(ring.CurrentBufferIndex(), (first + 1) % 4);
    EXPECT_EQ(ring.BlockOffset(), 0u);
    // A shader may change one uniform between draws and expects the others to stay. The commit
    // therefore copies the values along, here across two buffers.
    EXPECT_EQ(ring.StageValues(kShaderVertex)[15], 0x5A) << "values preserved in the new buffer";
    EXPECT_EQ(ring.StageValues(kShaderFragment)[0], 0x3C);
    EXPECT_EQ(ring.CurrentBuffer()->Label(), "ConstBuffer_1");
}

// ---- Vertex layouts ------------------------------------------------------------------
TEST_F(MetalDeviceTest, MeshLayoutsFollowChannelsTexGenAndMissingChannels)
{
    // Asks for the layout of one mesh under three conditions: plain, with generated texture
    // coordinates, and with a colour the mesh does not have.
    MetalVertexLayoutCache& cache = m_Device->GetVertexLayoutCache();
    ChannelInfo channels[kShaderChannelCount] = {};
    // Position at offset 0 with 3 components and uv0 at offset 12 with 2, all in stream 0, which
    // gives the stride of 20 passed below.
    channels[kShaderChannelVertex] = {0, 0, 0, 3};
    channels[kShaderChannelTexCoord0] = {0, 12, 0, 2};
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    assigns.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);

    // Kept as a reference while further layouts are added to the cache, so the cache must not move
    // its entries when it grows.
    const MetalVertexLayoutEntry& plain = GetMetalMeshVertexLayout(cache, *m_Device, assigns, channels, 20);
    ASSERT_NE(plain.descriptor, nullptr);
    EXPECT_EQ(plain.descriptor->attributes[1].offset, 12u) << "uv0 from its own channel";
    EXPECT_EQ(plain.descriptor->attributes[1].format, MTLVertexFormatFloat2);
    EXPECT_EQ(plain.descriptor->layouts[1].stride, 20u);
    EXPECT_FALSE(plain.readsDefaultColor);

    // Unit 0 generates from the position: uv0 reads channel 0.
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, nullptr, nullptr, false, false);
    std::vector<uint8_t> binding(88, 0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    WriteTextureBindingBytes(binding.data(), 0, -1, 0.0F, static_cast<uint16_t>(kTexDim2D | (3 << 4) | 0x100), identity);
    const Vector4f color(1, 1, 1, 1);
    m_Device->ApplyPassTexturesThreadable(combiners, binding.data(), &color);
    // Makes sure the binding took effect, as the next lookup would otherwise find the plain layout
    // again and the test would fail for the wrong reason.
    EXPECT_TRUE(m_Device->IsPositionRequiredForTexGen(0));
    const MetalVertexLayoutEntry& generated = GetMetalMeshVertexLayout(cache, *m_Device, assigns, channels, 20);
    EXPECT_NE(generated.descriptor, plain.descriptor) << "the texgen masks are part of the key";
    // The second attribute now reads the same three floats as the position, at offset 0, instead
    // of the mesh's uv0. The mesh's channels and stride are unchanged.
    EXPECT_EQ(generated.descriptor->attributes[1].offset, 0u);
    EXPECT_EQ(generated.descriptor->attributes[1].format, MTLVertexFormatFloat3);
    EXPECT_EQ(cache.meshLayouts.size(), 2u);
    // The addresses are compared, so an equal but newly built layout would not pass.
    EXPECT_EQ(&GetMetalMeshVertexLayout(cache, *m_Device, assigns, channels, 20), &generated) << "cached";
    m_Device->DeleteTextureCombiners(combiners);

    // A program reading colour from a mesh without colours.
    m_Device->InvalidateState();
    ChannelAssigns withColor = assigns;
    withColor.Bind(kShaderChannelColor, kVertexCompColor);
    const MetalVertexLayoutEntry& missing = GetMetalMeshVertexLayout(cache, *m_Device, withColor, channels, 20);
    // The missing colour comes from buffer 5, whose layout is constant: all vertices read the same
    // four floats, 16 bytes. Metal wants a step rate of 0 with the constant step function.
    EXPECT_TRUE(missing.readsDefaultColor);
    EXPECT_EQ(missing.descriptor->attributes[1].bufferIndex, 5u);
    EXPECT_EQ(missing.descriptor->attributes[1].format, MTLVertexFormatFloat4);
    EXPECT_EQ(missing.descriptor->layouts[5].stride, 16u);
    EXPECT_EQ(missing.descriptor->layouts[5].stepFunction, MTLVertexStepFunctionConstant);
    EXPECT_EQ(missing.descriptor->layouts[5].stepRate, 0u);
}

TEST_F(MetalDeviceTest, ImmediateLayoutsPlaceTextureCoordinatesAfterPositionNormalAndColour)
{
    MetalVertexLayoutCache& cache = m_Device->GetVertexLayoutCache();
    const MetalVertexLayoutEntry& entry = GetMetalImmediateVertexLayout(
        cache, *m_Device, 3, kMetalImmediatePosition | kMetalImmediateNormal | kMetalImmediateColor);
    ASSERT_NE(entry.descriptor, nullptr);
    // Position and normal take 12 bytes each and the colour 4, so texture coordinates start at 28
    // and follow at steps of 12.
    const uint32_t expected[6] = {0, 12, 24, 28, 40, 52};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(entry.descriptor->attributes[i].offset, expected[i]) << i;
        EXPECT_EQ(entry.descriptor->attributes[i].bufferIndex, 1u);
    }
    EXPECT_EQ(entry.descriptor->attributes[2].format, MTLVertexFormatUChar4Normalized);
    EXPECT_EQ(entry.descriptor->AttributeCount(), 6);
    // The stride covers four texture units, 28 + 4 x 12, although three were asked for. The stride
    // is that of the whole immediate vertex, and the layout just leaves the fourth unit unread.
    EXPECT_EQ(entry.descriptor->layouts[1].stride, 76u);
    EXPECT_FALSE(entry.readsDefaultColor);
}

// ---- Device state ---------------------------------------------------------------------
TEST_F(MetalDeviceTest, FogRecordsGoToTheRingOncePerValueAndWrapAfterTheLastRecord)
{
    // Follows the fog buffer through a whole round. A record takes 32 bytes: four floats of
    // parameters, then the colour as half floats.
    GfxFogParams fog;
    fog.mode = 2;
    fog.density = 0.5F;
    fog.color = ColorRGBA(0.5F, 0.25F, 1.0F, 1.0F);
    m_Device->SetFog(fog);
    EXPECT_EQ(m_Device->FogOffset(), 32u) << "the first record lands at 32";
    const uint8_t* record = MetalBufferContents(m_Device->FogBuffer(), 32);
    float params[4];
    std::memcpy(params, record, 16);
    EXPECT_FLOAT_EQ(params[0], 0.5F * 1.2011224F);
    EXPECT_FLOAT_EQ(params[1], 0.5F * 1.442695F);
    uint16_t halves[4];
    std::memcpy(halves, record + 16, 8);
    // The second half is the green component, 0.25.
    EXPECT_EQ(halves[1], ConvertFloatToHalf(0.25F));
    m_Device->SetFog(fog);
    EXPECT_EQ(m_Device->FogOffset(), 32u) << "equal values are written once";
    // The 1,022 values from 2 to 1023 all differ from the one before, so each takes a new record.
    // The last lands at 32 + 1,022 x 32 = 32,736.
    for (int i = 2; i < 1024; ++i)
    {
        fog.density = float(i);
        m_Device->SetFog(fog);
    }
    EXPECT_EQ(m_Device->FogOffset(), 32736u);
    fog.density = 5000.0F;
    // One more record would start at 32,768, so it goes back to offset 0 instead.
    m_Device->SetFog(fog);
    EXPECT_EQ(m_Device->FogOffset(), 0u);

    GfxFogParams linear;
    linear.mode = 1;
    // A range of zero length would divide by zero. Both parameters are expected to be 0 instead.
    linear.start = linear.end = 10.0F;
    m_Device->SetFog(linear);
    const Vector4f& builtin = m_Device->GetBuiltinParamValues().GetVector(117);
    EXPECT_EQ(builtin.z, 0.0F);
    EXPECT_EQ(builtin.w, 0.0F);
    linear.end = 20.0F;
    m_Device->SetFog(linear);
    // For 10 to 20 the slope is -1 / (20 - 10) = -0.1 and the constant is 20 / (20 - 10) = 2.
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinParamValues().GetVector(117).z, -0.1F);
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinParamValues().GetVector(117).w, 2.0F);
}

TEST_F(MetalDeviceTest, LinearFogOfAnEndlessRangeFogsNothingInsteadOfPassingNaN)
{
    // Computed directly, an infinite range would give infinity divided by infinity for w. The
    // table lists what must come out instead, with an ordinary range as the last row to show that
    // the usual formula still holds.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // (start, end) -> the fog parameters' z and w.
    const struct
    {
        float start, end, z, w;
    } cases[] = {{0.0F, inf, -0.0F, 1.0F}, {5.0F, -inf, 0.0F, 1.0F}, {-inf, 10.0F, 0.0F, 0.0F},
                 {-inf, inf, 0.0F, 1.0F}, {nan, 10.0F, 0.0F, 1.0F}, {0.0F, nan, 0.0F, 1.0F},
                 {10.0F, 20.0F, -0.1F, 2.0F}};
    for (const auto& c : cases)
    {
        GfxFogParams fog;
        fog.mode = 1;
        fog.start = c.start;
        fog.end = c.end;
        m_Device->SetFog(fog);
        const Vector4f& params = m_Device->GetBuiltinParamValues().GetVector(117);
        // This comparison fails for NaN and takes -0 and 0 as equal, so the sign of zero in the
        // table is not tested.
        EXPECT_FLOAT_EQ(params.z, c.z) << c.start << " .. " << c.end;
        EXPECT_FLOAT_EQ(params.w, c.w) << c.start << " .. " << c.end;
    }
}

TEST_F(MetalDeviceTest, ImmediateColoursThatAreNaNOrOutOfRangePackToTheByteEnds)
{
    // Converting a NaN or a value outside the range to a byte is undefined in C++, so the limits
    // have to be applied before the conversion. A NaN must end at 0, whatever its sign.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float r, g, b, a;
        std::vector<int> packed;
    } cases[] = {{nan, nan, nan, nan, {0, 0, 0, 0}},
                 {nan, 1.0F, -nan, 0.5F, {0, 255, 0, 128}},
                 {inf, -inf, 1e30F, -1e30F, {255, 0, 255, 0}},
                 {0.25F, 0.75F, 0.0F, 1.0F, {64, 191, 0, 255}}};
    for (const auto& c : cases)
    {
        m_Device->ImmediateColor(c.r, c.g, c.b, c.a);
        const uint8_t* color = m_Device->CurrentImmediateVertex().color;
        // The bytes are widened to int, so a failure prints numbers and not characters.
        EXPECT_EQ(std::vector<int>(color, color + 4), c.packed) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

TEST_F(MetalDeviceTest, ImmediateModeFlushesOnlyWholePrimitivesPastTheBatchSize)
{
    // A flush may not split a primitive. 2,046 vertices are 682 whole triangles and 2,044 are 511
    // whole quads, so the first flush depends on the mode.
    struct Case
    {
        int mode;
        uint64_t firstFlush;
    } cases[] = {{kPrimitiveTriangles, 2046}, {kPrimitiveQuads, 2044}, {kPrimitiveLines, 2044}};
    for (const Case& c : cases)
    {
        StartFrame(1);
        m_Device->BeforeDrawCall(true);
        m_Device->ImmediateBegin(c.mode);
        m_Device->ImmediateColor(1, 0, 0, 1);
        for (int i = 0; i < 2100; ++i)
            m_Device->ImmediateVertex(float(i), 0, 0);
        // Looked at before ImmediateEnd, so the list holds the draws made by the flush and not the
        // one for the rest.
        const MetalRecordedPass& pass = *CurrentPasses().back();
        std::vector<uint64_t> drawn;
        // Quads are drawn with six indices for four vertices, so the index count is turned back
        // into vertices: 3,066 / 6 x 4 = 2,044.
        for (const MetalRecordedCall& call : pass.calls)
            if (call.kind == MetalCallKind::DrawPrimitives)
                drawn.push_back(call.count);
            else if (call.kind == MetalCallKind::DrawIndexedPrimitives)
                drawn.push_back(call.count / 6 * 4);
        ASSERT_EQ(drawn.size(), 1u) << c.mode;
        EXPECT_EQ(drawn[0], c.firstFlush) << c.mode;
        // Vertices beyond the flush wait for the next draw: 54 for triangles, 56 for quads and
        // lines.
        EXPECT_EQ(m_Device->ImmediateVertexCount(), 2100 - c.firstFlush);
        m_Device->ImmediateEnd();
        EXPECT_EQ(m_Device->ImmediateVertexCount(), 0u);
        EndFrame(1);
        ReleaseCommitted();
    }
}

TEST_F(MetalDeviceTest, ImmediateTextureCoordinatesOfAnUnknownUnitAreRefused)
{
    // Four units exist. The call for unit 2 is stored, and the one for unit 4 is logged and
    // dropped.
    TestSupport::LogCapture log;
    m_Device->ImmediateTexCoord(2, 1, 2, 3);
    m_Device->ImmediateTexCoord(4, 9, 9, 9);
    const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Invalid unit for GL texcoord (got 4 but only 0..3 valid)");
    // All four units are read back, so a refused call that wrote into a neighbouring unit would be
    // noticed.
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_EQ(m_Device->CurrentImmediateVertex().texCoords[unit][0], unit == 2 ? 1.0F : 0.0F);
}

TEST_F(MetalDeviceTest, MaterialsLightsAndStateObjects)
{
    // Ambient carries an alpha of 0.4 and is also passed as specular and emission. All three read
    // back an alpha of 1, while diffuse keeps its own 0.25.
    const float ambient[4] = {0.1F, 0.2F, 0.3F, 0.4F};
    const float diffuse[4] = {0.5F, 0.5F, 0.5F, 0.25F};
    m_Device->SetMaterial(ambient, diffuse, ambient, ambient, 2.0F);
    // Shininess is kept between 0 and 128: an input of 2.0 ends at the upper limit, and -1.0 below
    // at the lower one.
    EXPECT_EQ(m_Device->MaterialShininess(), 128.0F);
    EXPECT_EQ(m_Device->MaterialAmbient()[3], 1.0F);
    EXPECT_EQ(m_Device->MaterialSpecular()[3], 1.0F);
    EXPECT_EQ(m_Device->MaterialEmission()[3], 1.0F);
    EXPECT_EQ(m_Device->MaterialDiffuse()[3], 0.25F);
    m_Device->SetMaterial(ambient, diffuse, ambient, ambient, -1.0F);
    EXPECT_EQ(m_Device->MaterialShininess(), 0.0F);

    GfxVertexLight light;
    light.color = ColorRGBA(1, 1, 1, 1);
    light.type = 1;
    for (int i = 0; i < 8; ++i)
        m_Device->SetLight(i, light);
    // There are eight lights, 0 to 7. Index 9 is ignored, and it must not write past the light
    // vectors.
    m_Device->SetLight(9, light);
    // The argument is the first light to turn off, so 0 to 2 stay on. The others are reset to a
    // black colour and a position with z = 1, because shaders read these vectors whether a light
    // is on or not.
    m_Device->DisableLights(3);
    EXPECT_EQ(m_Device->EnabledLights(), 3);
    // A reference to the live values, so the later checks through it see the changes made after
    // this line.
    BuiltinShaderParams& params = m_Device->GetBuiltinParamValues();
    EXPECT_EQ(params.GetVector(kShaderVecLightColor0 + 2).x, 1.0F) << "lights 0-2 stay";
    for (int i = 3; i < 8; ++i)
    {
        EXPECT_EQ(params.GetVector(kShaderVecLightColor0 + i).x, 0.0F);
        EXPECT_EQ(params.GetVector(kShaderVecLightPosition0 + i).z, 1.0F);
    }
    m_Device->SetLight(5, light);
    // A start past the last light turns nothing off. The count is held at 8, and light 5, set just
    // before, keeps its colour.
    m_Device->DisableLights(12);
    EXPECT_EQ(m_Device->EnabledLights(), 8);
    EXPECT_EQ(params.GetVector(kShaderVecLightColor0 + 5).x, 1.0F) << "none reset";

    GfxBlendState blend;
    // Equal descriptions give the same object, so states can be compared by pointer and created
    // again at no cost.
    EXPECT_EQ(m_Device->CreateBlendState(blend), m_Device->CreateBlendState(blend));
    GfxBlendState other = blend;
    other.dstBlend = kBlendOneMinusSrcAlpha;
    EXPECT_NE(m_Device->CreateBlendState(other), m_Device->CreateBlendState(blend));
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5F);
    // The second argument of SetBlendState is passed on to the shaders in the w component of this
    // vector.
    EXPECT_EQ(params.GetVector(115).w, 0.5F);
    // Cleared first, so that the raster flag seen below can only come from the wireframe change.
    m_Device->ClearDirtyFlags();
    m_Device->SetWireframe(true);
    EXPECT_TRUE(m_Device->IsRasterDirty());
    EXPECT_FALSE(m_Device->IsDepthStencilDirty());
}

TEST_F(MetalDeviceTest, TextureBindingsAreCachedAndOutOfRangeOnesBindNothing)
{
    // The texture is created outside the device and registered under an id. The local reference is
    // dropped at once, and the fixture's count of live textures checks that the texture still goes
    // with the device.
    MTLTexture* native = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(80, 4, 4, false));
    m_Device->RegisterNativeTexture(TextureID(77), reinterpret_cast<uintptr_t>(native));
    MetalRelease(native);
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    // Of these six calls one reaches the encoder. The second repeats the first and is found in the
    // cache, unit 32 and the stages 6 and -1 are out of range, and id 78 has no texture.
    m_Device->SetTexture(kShaderFragment, 3, 3, TextureID(77), kTexDim2D, 0.0F);
    m_Device->SetTexture(kShaderFragment, 3, 3, TextureID(77), kTexDim2D, 0.0F);
    m_Device->SetTexture(kShaderFragment, 32, 32, TextureID(77), kTexDim2D, 0.0F);
    m_Device->SetTexture(6, 0, 0, TextureID(77), kTexDim2D, 0.0F);
    m_Device->SetTexture(-1, 0, 0, TextureID(77), kTexDim2D, 0.0F);
    m_Device->SetTexture(kShaderFragment, 4, 4, TextureID(78), kTexDim2D, 0.0F);
    const auto bound = CurrentPasses().back()->CallsOf(MetalCallKind::SetFragmentTexture);
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0]->index, 3u);
    // The failed binding must not be remembered. Otherwise the cache would skip a later call made
    // once the texture exists.
    EXPECT_EQ(m_Device->BoundTexture(kShaderFragment, 4), 0xFFFFFFFFu) << "no entry: a later call retries";
    EXPECT_EQ(m_Device->GetNativeTexture(TextureID(78)), nullptr);
    // Naming a texture that is not registered has to pass without effect.
    m_Device->SetTextureName(TextureID(78), "ignored");
    EndFrame(1);
    ReleaseCommitted();
}

// Which bytes of the capabilities no member covers: those its constructor
// leaves as they were. A copy of the capabilities may carry any bytes there
// (a compiler may copy a run of members with the padding between them).
std::vector<bool> CapabilitiesPadding()
{
    // The same object is constructed over zeros and over 0xFF bytes. What the constructor writes
    // comes out equal in both, and what it leaves alone differs. A member that holds its own
    // address, as a string may, would differ as well, so callers must not use the result for the
    // texts.
    alignas(GraphicsCapabilities) uint8_t clear[sizeof(GraphicsCapabilities)] = {};
    alignas(GraphicsCapabilities) uint8_t set[sizeof(GraphicsCapabilities)];
    std::memset(set, 0xFF, sizeof(set));
    GraphicsCapabilities* a = new (clear) GraphicsCapabilities();
    GraphicsCapabilities* b = new (set) GraphicsCapabilities();
    std::vector<bool> padding(sizeof(GraphicsCapabilities));
    for (size_t i = 0; i < padding.size(); ++i)
        padding[i] = clear[i] != set[i];
    // The storage is a plain array, so the objects built in it have to be destroyed by hand.
    a->~GraphicsCapabilities();
    b->~GraphicsCapabilities();
    return padding;
}

TEST(MetalDeviceCreationTest, TheFactoryNeedsTheShellsDeviceAndFillsTheCapabilities)
{
    FakeShell::Instance().Reset();
    FakeShell::Instance().SetMainDisplaySize(320, 200);
    MetalDeviceHooks hooks;
    hooks.setWindowRect = &MetalTestWindowRect;
    SetMetalDeviceHooks(hooks);
    TestSupport::LogCapture log;
    // The factory must fail cleanly here. It has already read the screen size by then, which is
    // why that line is printed twice in the check below.
    EXPECT_EQ(CreateGfxDeviceMetal(0), nullptr) << "no Metal device from the shell";

    MTLDevice* metal = new MTLDevice();
    metal->SetName("Test GPU");
    FakeShell::Instance().SetMetalDevice(metal);
    GraphicsCapabilities& caps = GetGraphicsCaps();
    // The capabilities are global and may hold what an earlier test left, so they are reset before
    // the factory fills them.
    caps = GraphicsCapabilities();
    std::unique_ptr<GfxDevice> device(CreateGfxDeviceMetal(0));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(g_MetalWindowWidth, 320);
    EXPECT_EQ(g_MetalWindowHeight, 200);
    std::vector<std::string> printed;
    for (const TestSupport::PrintedText& text : log.Console())
        printed.push_back(text.text);
    // The first line comes from the refused attempt and the second from the successful one. Only
    // the latter goes on to fill the capabilities.
    EXPECT_EQ(printed, (std::vector<std::string>{"Init: screen size 320x200\n", "Init: screen size 320x200\n",
                                                 "Initializing Metal device caps\n"}));
    EXPECT_FALSE(device->IsScissorEnabled());

    // Built in zeroed storage of the right alignment, so bytes that the constructor does not set
    // have a known value.
    alignas(GraphicsCapabilities) uint8_t storage[sizeof(GraphicsCapabilities)] = {};
    GraphicsCapabilities& expected = *new (storage) GraphicsCapabilities();
    expected.rendererString = "Test GPU";
    expected.vendorString = "Apple";
    expected.versionString = expected.fullVersionString = expected.driverVersionString = "Metal";
    expected.shaderCapsLevel = 30;
    expected.videoMemoryMB = 128.0F;
    expected.maxLights = 8;
    expected.maxAnisoLevel = 16;
    expected.maxTexUnits = expected.maxTexCoords = expected.maxTexImageUnits = 16;
    expected.maxTextureSize = expected.maxCubeMapSize = expected.maxRenderTextureSize = 4096;
    expected.maxMRTs = 4;
    expected.hasAnisoFilter = expected.hasMipLevelBias = expected.hasMipMaxLevel = true;
    expected.hasMultiSample = true;
    expected.hasBlendSquare = expected.hasSeparateAlphaBlend = expected.hasBlendSub = expected.hasBlendMinMax = true;
    expected.hasAutoMipRenderTextures = true;
    for (int format : {14, 30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
        expected.supportsTextureFormat[format] = true;
    expected.supportsTextureFormat[9] = false;
    for (int format : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        expected.supportsRenderTextureFormat[format] = true;
    expected.has3DTextures = true;
    expected.npotTextures = expected.npotRenderTextures = 2;
    expected.hasSRGBReadWrite = true;
    expected.clearRespectsViewport = false;
    expected.hasRenderToTexture = expected.hasRenderToCubemap = true;
    expected.hasStencil = expected.hasRenderTargetStencil = true;
    expected.hasNativeDepthTexture = expected.hasStencilInDepthTexture = expected.hasNativeShadowMap = true;
    expected.backBufferSetupFlag = true;
    expected.hasTwoSidedStencil = true;
    expected.forwardMultiTextureOption = false;
    expected.hasVertexHalfFloat = true;
    // Compared whole: every field the table names and every one it leaves.
    EXPECT_EQ(caps.rendererString, expected.rendererString);
    EXPECT_EQ(std::memcmp(caps.supportsTextureFormat, expected.supportsTextureFormat, sizeof(caps.supportsTextureFormat)), 0);
    EXPECT_EQ(std::memcmp(caps.supportsRenderTextureFormat, expected.supportsRenderTextureFormat,
                          sizeof(caps.supportsRenderTextureFormat)),
              0);
    // The renderer name was compared above. All texts are now set alike on both sides, since two
    // equal strings need not have equal bytes: they may point to different memory.
    caps.rendererString = expected.rendererString = "";
    caps.vendorString = expected.vendorString = "";
    caps.versionString = expected.versionString = "";
    caps.fullVersionString = expected.fullVersionString = "";
    caps.driverVersionString = expected.driverVersionString = "";
    // Every byte after the texts but the padding.
    const std::vector<bool> padding = CapabilitiesPadding();
    const auto* actualBytes = reinterpret_cast<const uint8_t*>(&caps);
    const auto* expectedBytes = reinterpret_cast<const uint8_t*>(&expected);
    // Starts behind the texts. A capability set by the device but not listed above shows up here
    // as a differing byte, so a new one has to be added to the expected values too.
    for (size_t i = offsetof(GraphicsCapabilities, shaderCapsLevel); i < sizeof(GraphicsCapabilities); ++i)
        if (!padding[i])
        {
            EXPECT_EQ(actualBytes[i], expectedBytes[i]) << "byte " << i << " of the capabilities";
        }
    expected.~GraphicsCapabilities();
    // The device goes first, while its hooks and the shell are still there. The live count can
    // then be read from the Metal device before the last reference to it is released.
    device.reset();
    caps = GraphicsCapabilities();
    SetMetalDeviceHooks(MetalDeviceHooks());
    FakeShell::Instance().Reset();
    EXPECT_EQ(metal->LiveBuffers(), 0);
    MetalRelease(metal);
}

// ---- The recording layer's additions --------------------------------------------------
TEST(MetalLayerTest, BuffersClassesLibrariesAndPools)
{
    // Checks the recording layer itself, which the device tests rely on: buffers, pools, class
    // lookup, and compiling libraries and pipelines.
    MTLDevice* metal = new MTLDevice();
    const uint32_t words[2] = {7, 9};
    MTLBuffer* buffer = metal->NewBufferWithBytes(words, 8, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Length(), 8u);
    EXPECT_EQ(static_cast<const uint32_t*>(buffer->Contents())[1], 9u);
    // A buffer without length is refused, as the real layer does, so callers have to handle null.
    EXPECT_EQ(metal->NewBufferWithLength(0, 0), nullptr);
    {
        // The pool takes over the reference to the buffer. It is still alive inside the block and
        // goes when the pool is destroyed at its end.
        MetalAutoreleasePool pool;
        MetalAutorelease(buffer);
        EXPECT_EQ(metal->LiveBuffers(), 1);
    }
    EXPECT_EQ(metal->LiveBuffers(), 0) << "drained with the pool";

    EXPECT_NE(MetalClassNamed("MTLRenderPassDescriptor"), nullptr);
    EXPECT_EQ(MetalClassNamed("MTLNoSuchDescriptor"), nullptr);
    // Hiding a class imitates a system that lacks it. The setting is global, so it is undone for
    // the tests that follow.
    MetalHideClass("MTLVertexDescriptor", true);
    EXPECT_EQ(MetalClassNamed("MTLVertexDescriptor"), nullptr);
    MetalHideClass("MTLVertexDescriptor", false);
    EXPECT_NE(MetalClassNamed("MTLVertexDescriptor"), nullptr);

    MetalError* error = nullptr;
    EXPECT_EQ(MetalNewLibraryWithSource(metal, "#error bad line\nvoid f() {}", &error), nullptr);
    // A failed call hands out an error that the caller owns, so each one is released before the
    // variable is used again.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->LocalizedFailureReason(), "#error bad line");
    MetalRelease(error);
    MTLLibrary* library = MetalNewLibraryWithSource(metal, "vertex float4 xlatMtlMain() {}", &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->NewFunctionWithName("missing"), nullptr);
    MTLFunction* function = library->NewFunctionWithName("xlatMtlMain");
    ASSERT_NE(function, nullptr);
    // The descriptor is still empty, so the pipeline is refused for want of a vertex function. The
    // same descriptor succeeds once the function is set.
    MTLRenderPipelineDescriptor pipeline;
    EXPECT_EQ(MetalNewRenderPipelineState(metal, pipeline, &error), nullptr);
    EXPECT_EQ(error->LocalizedFailureReason(), "no vertex function");
    MetalRelease(error);
    pipeline.vertexFunction = function;
    // The error pointer may be null when the caller does not want the reason.
    MTLRenderPipelineState* state = MetalNewRenderPipelineState(metal, pipeline, nullptr);
    ASSERT_NE(state, nullptr);
    MetalRelease(function);
    MetalRelease(library);
    MetalRelease(state);
    MetalRelease(metal);
}
} // namespace

// ---- Programs ---------------------------------------------------------------------------
TEST_F(MetalDeviceTest, AMetalTextBecomesACompiledProgramThatWritesItsUniformsIntoItsStageBlock)
{
    // The first line of the text tells the factory the language and stage, and the Metal source
    // starts behind it.
    const char* source = "metal_vs\nvertex xlatMtlShaderOutput xlatMtlMain (constant xlatMtlShaderUniform& _mtl_u "
                         "[[buffer(0)]]) { return _mtl_o; }\n";
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program(m_Device->CreateGpuProgram(source, status));
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(program->GetImplType(), 3);

    // Offsets into the block, each value of the values buffer 16 bytes, the
    // matrix a count and its 16 floats.
    GpuProgramParameters params;
    // The parameters belong to a block of 128 bytes. Their offsets leave gaps, at byte 3 and from
    // 20 to 63, which are checked for stray writes below.
    const int cb = params.AddConstantBuffer("xlatMtlShaderUniform", 128, 0);
    params.AddVectorParam(0, 2, 3, "_Flags", cb, nullptr);   // bool x3
    params.AddVectorParam(4, 4, 2, "_Shorts", cb, nullptr);  // short x2
    params.AddVectorParam(8, 3, 4, "_Halves", cb, nullptr);  // half x4
    params.AddVectorParam(16, 1, 1, "_Int", cb, nullptr);    // int x1
    params.AddMatrixParam(64, 0, "_Matrix", 4, 4, cb, nullptr);
    params.MakeReady();
    std::vector<uint8_t> values;
    // Appends raw bytes. The order of the calls has to match the order in which the parameters
    // were added, as the buffer carries no names.
    auto push = [&values](const void* data, size_t bytes) {
        const uint8_t* from = static_cast<const uint8_t*>(data);
        values.insert(values.end(), from, from + bytes);
    };
    // Components beyond a parameter's own count, such as the 9s here, are in the buffer but must
    // not reach the block.
    const float flags[4] = {1, 0, 2, 9};
    const float shorts[4] = {-3.5F, 7, 9, 9};
    const float halves[4] = {1, -2, 0.5F, 65536};
    const float ints[4] = {-7.9F, 0, 0, 0};
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i) * 0.5F;
    const int32_t sixteen = 16;
    push(flags, 16);
    push(shorts, 16);
    push(halves, 16);
    push(ints, 16);
    push(&sixteen, 4);
    push(matrix, 64);

    StartFrame(1);
    GpuShaderPrograms programs;
    programs.programs[kShaderVertex] = program.get();
    programs.params[kShaderVertex] = &params;
    programs.values[kShaderVertex] = values.data();
    // Filled with a marker before the bind, so a byte that still holds it afterwards was not
    // written.
    std::memset(m_Device->GetConstantBuffers().StageValues(kShaderVertex), 0xCD, 128);
    m_Device->SetShadersRenderThread(programs);
    const uint8_t* block = m_Device->GetConstantBuffers().StageValues(kShaderVertex);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 0);
    // Any value other than zero is true, so 2 is stored as 1.
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(block[3], 0xCD) << "three bools take three bytes";
    int16_t shortValues[2];
    std::memcpy(shortValues, block + 4, 4);
    // Converted towards zero: -3.5 gives -3, and -7.9 further down gives -7.
    EXPECT_EQ(shortValues[0], -3);
    EXPECT_EQ(shortValues[1], 7);
    uint16_t halfValues[4];
    std::memcpy(halfValues, block + 8, 8);
    EXPECT_EQ(halfValues[0], ConvertFloatToHalf(1.0F));
    EXPECT_EQ(halfValues[1], ConvertFloatToHalf(-2.0F));
    EXPECT_EQ(halfValues[2], ConvertFloatToHalf(0.5F));
    // The largest finite half is 65,504, so 65,536 cannot be held.
    EXPECT_EQ(halfValues[3], 0x7C00) << "too large for a half: infinity";
    int32_t intValue;
    std::memcpy(&intValue, block + 16, 4);
    EXPECT_EQ(intValue, -7);
    EXPECT_EQ(block[20], 0xCD);
    // A float matrix is taken over unchanged. The count in front of it is not part of what is
    // written.
    EXPECT_EQ(std::memcmp(block + 64, matrix, 64), 0);
    EndFrame(1);
    ReleaseCommitted();
}

TEST_F(MetalDeviceTest, PerDrawPropertiesOverrideUniformsByNameAndBindTexturesOfTheSameDimension)
{
    // Per-draw values are matched to the program's parameters by name and converted to the type
    // the program declares. The test covers a float and a half vector, a half and a float matrix,
    // a name the program lacks, and two textures.
    MTLTexture* native = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(80, 4, 4, false));
    m_Device->RegisterNativeTexture(TextureID(77), reinterpret_cast<uintptr_t>(native));
    MetalRelease(native);
    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer("xlatMtlShaderUniform", 256, 0);
    params.AddVectorParam(0, 0, 4, "_Tint", cb, nullptr);
    params.AddVectorParam(16, 3, 2, "_Scale", cb, nullptr);
    params.AddMatrixParam(32, 3, "_HalfMatrix", 4, 4, cb, nullptr);
    params.AddMatrixParam(96, 0, "_FloatMatrix", 4, 4, cb, nullptr);
    params.AddTextureParam(2, -1, "_MainTex", kTexDim2D, nullptr);
    params.AddTextureParam(5, -1, "_Cube", kTexDimCube, nullptr);
    params.MakeReady();

    DevicePropertyBlock block;
    // The offset is taken before the values are appended, so it points to the entry's first float
    // in the shared list.
    auto add = [&block](const char* name, uint8_t kind, uint8_t dimension, uint8_t columns,
                        std::initializer_list<float> values) {
        MaterialPropertyEntry entry;
        entry.nameIndex = FastPropertyName(name).index;
        entry.kind = kind;
        // For a texture entry this field holds the dimension, which has to equal the one the
        // program declares. It is 0 for numbers.
        entry.isTexture = dimension;
        entry.columns = columns;
        entry.valueOffset = static_cast<int32_t>(block.values.size());
        block.values.insert(block.values.end(), values);
        block.entries.push_back(entry);
    };
    // The value list holds floats, so the texture id travels in one as raw bits. A numeric
    // conversion would store 77.0F, whose bits are a different number.
    float textureWord;
    const uint32_t id = 77;
    std::memcpy(&textureWord, &id, 4);
    add("_Tint", 1, 0, 4, {0.25F, 0.5F, 0.75F, 1.0F});
    add("_Scale", 1, 0, 1, {3.0F, 9.0F, 9.0F, 9.0F}); // one column: the rest reads as zero
    std::initializer_list<float> matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    add("_HalfMatrix", 4, 0, 0, matrix);
    add("_FloatMatrix", 4, 0, 0, matrix);
    // No parameter has this name, so the entry has to be passed over without writing anything.
    add("_Unknown", 1, 0, 4, {7, 7, 7, 7});
    add("_MainTex", 0, kTexDim2D, 0, {textureWord});
    add("_Cube", 0, kTexDim3D, 0, {textureWord}); // the program's _Cube is a cube map

    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    uint8_t* stage = m_Device->GetConstantBuffers().StageValues(kShaderFragment);
    // All 256 bytes of the block are marked, so the gaps between the uniforms can be checked
    // afterwards.
    std::memset(stage, 0xCD, 256);
    ApplyPerDrawProperties(block, &params, kShaderFragment, *m_Device);
    const float tint[4] = {0.25F, 0.5F, 0.75F, 1.0F};
    EXPECT_EQ(std::memcmp(stage, tint, 16), 0);
    uint16_t scale[3];
    std::memcpy(scale, stage + 16, 6);
    EXPECT_EQ(scale[0], ConvertFloatToHalf(3.0F));
    EXPECT_EQ(scale[1], 0) << "a one-column value gives zeros after its first";
    EXPECT_EQ(stage[20], 0xCD) << "two halves take four bytes";
    for (int i = 0; i < 16; ++i)
    {
        uint16_t half;
        std::memcpy(&half, stage + 32 + 2 * i, 2);
        // The matrix is given as floats and stored as halves of two bytes, element by element,
        // from offset 32 to 63.
        EXPECT_EQ(half, ConvertFloatToHalf(static_cast<float>(i + 1))) << i;
    }
    EXPECT_EQ(stage[64], 0xCD) << "a half matrix takes 32 bytes";
    // The float matrix fills the bytes 96 to 159, so byte 160 must still hold the marker.
    EXPECT_EQ(std::memcmp(stage + 96, std::data(matrix), 64), 0);
    EXPECT_EQ(stage[160], 0xCD);
    EXPECT_EQ(m_Device->BoundTexture(kShaderFragment, 2), 77u);
    EXPECT_NE(m_Device->BoundTexture(kShaderFragment, 5), 77u) << "another dimension binds nothing";
    const auto bound = CurrentPasses().back()->CallsOf(MetalCallKind::SetFragmentTexture);
    // One texture call in the whole pass: the 2D texture at unit 2. The mismatched one was not
    // sent under any unit.
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0]->index, 2u);

    // Nothing for an empty block or no program.
    std::memset(stage, 0xCD, 16);
    ApplyPerDrawProperties(DevicePropertyBlock(), &params, kShaderFragment, *m_Device);
    ApplyPerDrawProperties(block, nullptr, kShaderFragment, *m_Device);
    // Both calls above have to return before touching the block, so the marker put there is still
    // in place.
    EXPECT_EQ(stage[0], 0xCD);
    EndFrame(1);
    ReleaseCommitted();
}

TEST_F(MetalDeviceTest, ProgramsBindTheirTexturesAndFixedFunctionOnesReadTheBuiltinBlock)
{
    MTLTexture* native = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(80, 4, 4, false));
    m_Device->RegisterNativeTexture(TextureID(91), reinterpret_cast<uintptr_t>(native));
    MetalRelease(native);
    MTLLibrary* library = MetalNewLibraryWithSource(m_Metal, "fragment half4 ffpMtlFShaderMain() {}\n", nullptr);
    ASSERT_NE(library, nullptr);
    // A name the library does not have gives no program instead of one without a function.
    EXPECT_EQ(CreateGpuProgramMetalFromLibrary(2, library, "missing"), nullptr);
    std::unique_ptr<GpuProgramMetal> program(CreateGpuProgramMetalFromLibrary(2, library, "ffpMtlFShaderMain"));
    // The program holds what it needs of the library, so the local reference can go before the
    // program is used.
    MetalRelease(library);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetFunctionForFog(2), program->GetFunction(0)) << "no source: no fog variant";

    // A texture record of the values buffer binds its texture at its unit.
    GpuProgramParameters params;
    params.AddTextureParam(3, -1, "_MainTex", kTexDim2D, nullptr);
    params.MakeReady();
    // The record is copied into the values buffer byte by byte, in the form the device reads it.
    // It is the sole content of the buffer, as the layout has one texture and no uniforms.
    TextureBindingRecord record = {};
    record.textureID = 91;
    record.flags = kTexDim2D;
    record.matrix[0] = 1;
    std::vector<uint8_t> values(sizeof(record));
    std::memcpy(values.data(), &record, sizeof(record));
    StartFrame(1);
    GpuShaderPrograms programs;
    programs.programs[kShaderFragment] = program.get();
    programs.params[kShaderFragment] = &params;
    programs.values[kShaderFragment] = values.data();
    m_Device->SetShadersRenderThread(programs);
    EXPECT_EQ(m_Device->BoundTexture(kShaderFragment, 3), 91u);

    // Built-in vectors by name id.
    GpuProgramParameters builtin;
    // The same built-in is asked for twice, as four floats at 0 and as three bools at 80, so one
    // source value is seen through two conversions.
    const int cb = builtin.AddConstantBuffer("ffpUniforms", 96, 0);
    builtin.AddVectorParam(0, 0, 4, "glstate_lightmodel_ambient", cb, nullptr); // vector 32
    builtin.AddVectorParam(80, 2, 3, "glstate_lightmodel_ambient", cb, nullptr);
    builtin.MakeReady();
    // The program stays and the layout changes. There is no values buffer this time, as the values
    // come from the built-in block.
    programs.params[kShaderFragment] = &builtin;
    programs.values[kShaderFragment] = nullptr;
    m_Device->SetShadersRenderThread(programs);
    // Room for 118 vectors of four floats and 16 further floats. Vector 32 therefore starts at
    // float 128.
    std::vector<float> block(4 * 118 + 16, 0.0F);
    const float ambient[4] = {0.5F, 0.0F, 2.0F, 3.0F};
    std::memcpy(block.data() + 4 * 32, ambient, 16);
    uint8_t* stage = m_Device->GetConstantBuffers().StageValues(kShaderFragment);
    // Marked after the bind, so whatever is written from here on comes from ApplyBuiltinValues.
    std::memset(stage, 0xCD, 96);
    program->ApplyBuiltinValues(builtin, block.data());
    EXPECT_EQ(std::memcmp(stage, ambient, 16), 0);
    EXPECT_EQ(stage[16], 0xCD) << "nothing between the uniforms";
    // As bools, 0.5 and 2.0 are true and 0.0 is false. A conversion through int would have turned
    // 0.5 into false.
    EXPECT_EQ(stage[80], 1);
    EXPECT_EQ(stage[81], 0);
    EXPECT_EQ(stage[82], 1);
    EXPECT_EQ(stage[83], 0xCD) << "bools as bytes";
    EndFrame(1);
    ReleaseCommitted();
}
