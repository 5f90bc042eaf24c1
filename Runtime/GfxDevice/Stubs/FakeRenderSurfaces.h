#pragma once
// Stands in for the display-surface records of the OpenGL ES 3.0 and Metal
// devices until they carry their own (the OpenGL ES 2.0 device has its own,
// opengles20/RenderSurfacesGLES20.h): plain records that keep what the shell
// gives them (GL names, the framebuffer drawing a pair, Metal textures), the
// back buffer and the current render target, and a journal of the Metal
// calls. With a GL context current, binding the back buffer binds its
// registered framebuffer, as a GLES device does.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/DisplaySurfaces.h"

struct FakeDisplaySurface : RenderSurfaceBase
{
    // 2 (OpenGL ES 2.0), 3 (OpenGL ES 3.0) or 4 (Metal).
    int32_t api = 0;
    uint32_t glTexture = 0;
    // The GL framebuffer registered for a pair holding this record.
    uint32_t framebuffer = 0;
    bool depthStencil = false;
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
    // The framebuffer registered for the back buffer's colour record (0 when
    // none: the context's own).
    uint32_t BackBufferFramebuffer() const;
    // With a GL context current: binds the back buffer's framebuffer.
    void BindBackBuffer() const;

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
