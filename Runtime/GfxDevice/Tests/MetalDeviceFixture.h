/*
 * Builds a Metal device on a recording Metal layer and takes it down again, checking that no
 * buffer or texture outlives it. SetUp gives the fake shell a Metal device and queue before the
 * factory runs, because the factory gets them from there. A test then brackets its work with
 * StartFrame and EndFrame, reads the recorded calls through CurrentPasses in between, and calls
 * ReleaseCommitted once it is done with the frames. The hook counters, the active device and the
 * shell are global state shared by all tests, so SetUp resets the shell and the clear count.
 */
#pragma once
// The Metal device over the recording Metal layer, as the device tests and
// the draw-state, texture and fixed-function tests set it up: a 64 x 32
// back buffer, frames that commit and complete, and the clear and window
// hooks recorded.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
int g_MetalClearQuads = 0;
uint32_t g_MetalClearQuadFlags = 0;
// Stands in for the shader clear. The count tells a test whether a clear was drawn as a quad or
// folded into a load action.
void MetalTestClearQuad(uint32_t flags, const ColorRGBA&)
{
    ++g_MetalClearQuads;
    g_MetalClearQuadFlags = flags;
}
int g_MetalWindowWidth = 0;
int g_MetalWindowHeight = 0;
void MetalTestWindowRect(int width, int height)
{
    g_MetalWindowWidth = width;
    g_MetalWindowHeight = height;
}

class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset comes first, since it would drop the display size, Metal device and queue set
        // below.
        FakeShell::Instance().Reset();
        FakeShell::Instance().SetMainDisplaySize(64, 32);
        m_Queue = m_Metal->NewCommandQueue();
        FakeShell::Instance().SetMetalDevice(m_Metal);
        FakeShell::Instance().SetMetalCommandQueue(m_Queue);
        g_MetalClearQuads = 0;
        MetalDeviceHooks hooks;
        hooks.clearWithShader = &MetalTestClearQuad;
        hooks.setWindowRect = &MetalTestWindowRect;
        SetMetalDeviceHooks(hooks);
        MetalClearRingReuseFaults();
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(0)));
        // A fatal check: the lines after it use the device at once.
        ASSERT_NE(m_Device, nullptr);
        SetActiveGfxDevice(m_Device.get());
        MakeBackBuffer(64, 32, 1);
    }

    void TearDown() override
    {
        // Waiting first lets outstanding completion handlers run while the device still exists.
        m_Queue->WaitUntilIdle();
        // Picks up a command buffer that a test left behind without ending its frame.
        MetalRelease(TakeMetalCommandBuffer());
        m_Device.reset();
        SetActiveGfxDevice(nullptr);
        SetMetalDeviceHooks(MetalDeviceHooks());
        // The back buffer surfaces belong to the fixture and not to the device, so their textures
        // are dropped here, before the live counts are checked.
        for (MetalRenderSurface* surface : {&m_Color, &m_Depth})
        {
            SetMetalSurfaceTexture(surface->metalTexture, nullptr);
            SetMetalSurfaceTexture(surface->resolveTexture, nullptr);
            SetMetalSurfaceTexture(surface->stencilTexture, nullptr);
        }
        FakeShell::Instance().Reset();
        MetalRelease(m_Queue);
        EXPECT_EQ(m_Metal->LiveBuffers(), 0) << "every buffer went with the device";
        EXPECT_EQ(m_Metal->LiveTextures(), 0);
        MetalRelease(m_Metal);
    }

    // NewTexture hands over a reference and the surface takes its own, so the local ones are
    // released at the end. Replacing the textures by null in TearDown then frees them.
    void MakeBackBuffer(int width, int height, int samples)
    {
        m_Color = MetalRenderSurface();
        m_Depth = MetalRenderSurface();
        m_Color.width = m_Depth.width = width;
        m_Color.height = m_Depth.height = height;
        m_Color.colorSurface = true;
        m_Color.backBuffer = m_Depth.backBuffer = true;
        m_Color.samples = m_Depth.samples = samples;
        MTLTexture* color = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, width, height, false));
        MTLTexture* depth = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatDepth32Float, width, height, false));
        SetMetalSurfaceTexture(m_Color.metalTexture, color);
        SetMetalSurfaceTexture(m_Depth.metalTexture, depth);
        MetalRelease(color);
        MetalRelease(depth);
    }

    void StartFrame(int frame)
    {
        StartMetalFrame(&m_Color, &m_Depth, frame);
        m_Device->BeginFrame();
    }

    // Presents and commits the frame; its completion reports the frame.
    MTLCommandBuffer* EndFrame(int frame)
    {
        m_Device->PresentToScreen();
        m_Device->EndFrame();
        MTLCommandBuffer* buffer = TakeMetalCommandBuffer();
        // No command buffer means there was nothing to commit, and callers get null.
        if (buffer == nullptr)
            return nullptr;
        // The handler is added before Commit, so it is in place however early the buffer
        // completes. FinishMetalFrame is how the device learns that the frame's buffers may be
        // reused.
        buffer->AddCompletedHandler([frame](MTLCommandBuffer*) { FinishMetalFrame(frame); });
        buffer->Commit();
        // The reference is kept so that recorded passes stay readable after the commit, until
        // ReleaseCommitted.
        m_Committed.push_back(buffer);
        return buffer;
    }

    void ReleaseCommitted()
    {
        m_Queue->WaitUntilIdle();
        for (MTLCommandBuffer* buffer : m_Committed)
            MetalRelease(buffer);
        m_Committed.clear();
    }

    // Valid between StartFrame and EndFrame: it reads the command buffer that EndFrame takes away.
    const std::vector<MetalRecordedPass*>& CurrentPasses()
    {
        return GetMetalFrameState().commandBuffer->Passes();
    }

    // A mesh buffer: positions only, or positions and uv0.
    MetalVBO* MakeQuadMesh(int quads, bool withUV, std::vector<uint16_t>* outIndices = nullptr)
    {
        // Four vertices and four indices to a quad. Positions take 12 bytes and uv0 another 8,
        // which makes the stride 12 or 20. The bytes are a running pattern, not meaningful
        // positions.
        MetalVBO* vbo = static_cast<MetalVBO*>(m_Device->CreateVBO());
        const int vertices = quads * 4;
        const int stride = withUV ? 20 : 12;
        std::vector<uint8_t> bytes(static_cast<size_t>(vertices * stride));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        if (withUV)
            data.channels[kShaderChannelTexCoord0] = {0, 12, 0, 2};
        data.streams[0].channelMask = withUV ? 0x9u : 0x1u;
        data.streams[0].stride = static_cast<uint8_t>(stride);
        data.buffer = bytes.data();
        data.bufferSize = static_cast<int32_t>(bytes.size());
        data.vertexCount = vertices;
        vbo->UpdateVertexData(data);
        std::vector<uint16_t> indices(static_cast<size_t>(quads * 4));
        // Indices are 16 bits wide, so beyond 65,536 vertices they start again at 0.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint16_t>(i % 65536);
        IndexBufferData index;
        index.indices = indices.data();
        index.count = static_cast<int32_t>(indices.size());
        vbo->UpdateIndexData(index);
        if (outIndices != nullptr)
            *outIndices = indices;
        return vbo;
    }

    ChannelAssigns PositionChannels() const
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        return channels;
    }

    // Created with the fixture object and released at the end of TearDown, after the live counts
    // were read from it.
    MTLDevice* m_Metal = new MTLDevice();
    MTLCommandQueue* m_Queue = nullptr;
    std::unique_ptr<GfxDeviceMetal> m_Device;
    MetalRenderSurface m_Color;
    MetalRenderSurface m_Depth;
    std::vector<MTLCommandBuffer*> m_Committed;
};
} // namespace
