#pragma once
// Stands in for the Metal device's display-surface records until it carries
// its own (the OpenGL ES devices have theirs, RenderSurfacesGLES20.h and
// RenderSurfacesGLES30.h): plain records that keep the Metal textures the
// shell gives them, the back buffer and the current render target, and a
// journal of the Metal calls.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/DisplaySurfaces.h"

struct FakeDisplaySurface : RenderSurfaceBase
{
    // 4 (Metal).
    int32_t api = 0;
    void* nativeTexture = nullptr;
    // Resolve texture of a colour record, stencil texture of a depth record.
    void* secondaryTexture = nullptr;
};

class FakeRenderSurfaces
{
public:
    static FakeRenderSurfaces& Instance();

    static FakeDisplaySurface* Record(RenderSurfaceHandle handle) { return static_cast<FakeDisplaySurface*>(handle); }

    int LiveRecords() const { return m_LiveRecords; }
    RenderSurfaceHandle BackBufferColor() const { return m_BackBufferColor; }
    RenderSurfaceHandle BackBufferDepth() const { return m_BackBufferDepth; }
    RenderSurfaceHandle TargetColor() const { return m_TargetColor; }
    RenderSurfaceHandle TargetDepth() const { return m_TargetDepth; }

    // The Metal calls in order ("StartFrameMTL 7", "TakeCommandBufferMTL"...).
    const std::vector<std::string>& MetalCalls() const { return m_MetalCalls; }
    // The command queue the Metal frame takes its buffers from (the shell's
    // main display queue); null opens none.
    void SetMetalCommandQueue(void* queue) { m_MetalQueue = queue; }
    // Makes the frame's command buffer from the queue (the shell's platform
    // buffers); without one a distinct token stands for each buffer.
    typedef void* (*CommandBufferMaker)(void* queue);
    void SetCommandBufferMaker(CommandBufferMaker maker) { m_CommandBufferMaker = maker; }
    void* OpenCommandBuffer() const { return m_CommandBuffer; }
    uint32_t CurrentFrame() const { return m_Frame; }
    uint32_t FinishedFrame() const { return m_FinishedFrame; }

    // Forgets the back buffer, the target and the journal (records stay
    // with their owners).
    void Reset();

    // Used by the entry points.
    FakeDisplaySurface* Make(RenderSurfaceHandle previous);
    void Free(RenderSurfaceHandle surface);
    void SetBackBuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    void SetTarget(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    void NoteMetal(const std::string& call) { m_MetalCalls.push_back(call); }
    void OpenCommandBufferIfNone();
    void* TakeCommandBuffer();
    void SetFrame(uint32_t frame) { m_Frame = frame; }
    void SetFinishedFrame(uint32_t frame) { m_FinishedFrame = frame; }

private:
    int m_LiveRecords = 0;
    RenderSurfaceHandle m_BackBufferColor = nullptr;
    RenderSurfaceHandle m_BackBufferDepth = nullptr;
    RenderSurfaceHandle m_TargetColor = nullptr;
    RenderSurfaceHandle m_TargetDepth = nullptr;
    std::vector<std::string> m_MetalCalls;
    void* m_MetalQueue = nullptr;
    void* m_CommandBuffer = nullptr;
    CommandBufferMaker m_CommandBufferMaker = nullptr;
    uint32_t m_CommandBuffers = 0;
    uint32_t m_Frame = 0;
    std::atomic<uint32_t> m_FinishedFrame{0};
};
