#include "Runtime/GfxDevice/Stubs/FakeRenderSurfaces.h"
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
constexpr int32_t kFormatARGB32 = 0;
constexpr int32_t kFormatRGB565 = 4;
constexpr int32_t kDepth16 = 1;
constexpr int32_t kDepth24 = 2;
constexpr uint32_t kFilledPerFrameFlag = 64;

TextureID NewTextureID()
{
    GfxDevice* device = GetActiveGfxDevice();
    return device != nullptr ? device->CreateTextureID() : TextureID();
}

FakeDisplaySurface* FillGLES(int32_t api, RenderSurfaceHandle previous, uint32_t textureName, uint32_t renderbuffer,
                             int32_t width, int32_t height, int32_t samples, bool backBuffer)
{
    FakeDisplaySurface* record = FakeRenderSurfaces::Instance().Make(previous);
    if (record->texture.m_ID == 0)
        record->texture = NewTextureID();
    TextureIdMap::Register(record->texture, textureName);
    record->api = api;
    record->glTexture = textureName;
    record->renderbuffer = renderbuffer;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->backBuffer = backBuffer;
    return record;
}

RenderSurfaceHandle ColorGLES(int32_t api, RenderSurfaceHandle previous, uint32_t textureName, uint32_t renderbuffer,
                              int32_t width, int32_t height, bool use32BitColor, int32_t samples, bool backBuffer)
{
    FakeDisplaySurface* record = FillGLES(api, previous, textureName, renderbuffer, width, height, samples, backBuffer);
    record->colorSurface = true;
    record->format = use32BitColor ? kFormatARGB32 : kFormatRGB565;
    return record;
}

RenderSurfaceHandle DepthGLES(int32_t api, RenderSurfaceHandle previous, uint32_t textureName, uint32_t renderbuffer,
                              int32_t width, int32_t height, bool use24BitDepth, int32_t samples, bool backBuffer)
{
    FakeDisplaySurface* record = FillGLES(api, previous, textureName, renderbuffer, width, height, samples, backBuffer);
    record->colorSurface = false;
    record->format = use24BitDepth ? kDepth24 : kDepth16;
    return record;
}

void RegisterFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer)
{
    if (color != nullptr)
        FakeRenderSurfaces::Record(color)->framebuffer = framebuffer;
    if (depth != nullptr)
        FakeRenderSurfaces::Record(depth)->framebuffer = framebuffer;
}

void SetAndBind(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FakeRenderSurfaces& surfaces = FakeRenderSurfaces::Instance();
    surfaces.SetBackBuffer(color, depth);
    surfaces.SetTarget(color, depth);
    surfaces.BindBackBuffer();
}

RenderSurfaceHandle WrapMTL(RenderSurfaceHandle previous, void* texture, void* secondary,
                            const DisplaySurfaceDescription& description, bool color)
{
    FakeDisplaySurface* record = FakeRenderSurfaces::Instance().Make(previous);
    if (record->texture.m_ID == 0)
        record->texture = NewTextureID();
    TextureIdMap::Register(record->texture, reinterpret_cast<uintptr_t>(texture));
    record->api = 4;
    record->width = description.width;
    record->height = description.height;
    record->samples = std::clamp(description.samples, 1, 4);
    record->backBuffer = description.backBuffer != 0;
    record->colorSurface = color;
    record->nativeTexture = texture;
    record->secondaryTexture = secondary;
    return record;
}
} // namespace

FakeRenderSurfaces& FakeRenderSurfaces::Instance()
{
    static FakeRenderSurfaces s_Surfaces;
    return s_Surfaces;
}

uint32_t FakeRenderSurfaces::BackBufferFramebuffer() const
{
    return m_BackBufferColor != nullptr ? Record(m_BackBufferColor)->framebuffer : 0;
}

void FakeRenderSurfaces::BindBackBuffer() const
{
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, BackBufferFramebuffer());
}

void FakeRenderSurfaces::Reset()
{
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    m_TargetColor = m_TargetDepth = nullptr;
    m_MetalCalls.clear();
    m_MetalQueue = nullptr;
    m_CommandBuffer = nullptr;
    m_CommandBufferMaker = nullptr;
    m_Frame = 0;
    m_FinishedFrame = 0;
}

FakeDisplaySurface* FakeRenderSurfaces::Make(RenderSurfaceHandle previous)
{
    if (previous != nullptr)
        return Record(previous);
    ++m_LiveRecords;
    return new FakeDisplaySurface();
}

void FakeRenderSurfaces::Free(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    if (m_BackBufferColor == surface)
        m_BackBufferColor = nullptr;
    if (m_BackBufferDepth == surface)
        m_BackBufferDepth = nullptr;
    if (m_TargetColor == surface)
        m_TargetColor = nullptr;
    if (m_TargetDepth == surface)
        m_TargetDepth = nullptr;
    --m_LiveRecords;
    delete Record(surface);
}

void FakeRenderSurfaces::SetBackBuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
    if (color != nullptr)
        color->backBuffer = true;
    if (depth != nullptr)
        depth->backBuffer = true;
    if (GfxDevice* device = GetActiveGfxDevice())
    {
        device->SetBackBufferColorSurface(color);
        device->SetBackBufferDepthSurface(depth);
    }
}

void FakeRenderSurfaces::SetTarget(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    m_TargetColor = color;
    m_TargetDepth = depth;
}

void FakeRenderSurfaces::OpenCommandBufferIfNone()
{
    if (m_CommandBuffer != nullptr || m_MetalQueue == nullptr)
        return;
    if (m_CommandBufferMaker != nullptr)
    {
        m_CommandBuffer = m_CommandBufferMaker(m_MetalQueue);
        return;
    }
    // A distinct non-null token per buffer; nothing reads through it.
    m_CommandBuffer = reinterpret_cast<void*>(static_cast<uintptr_t>(++m_CommandBuffers) << 4);
}

void* FakeRenderSurfaces::TakeCommandBuffer()
{
    void* buffer = m_CommandBuffer;
    m_CommandBuffer = nullptr;
    return buffer;
}

// ---- OpenGL ES 3.0 (the OpenGL ES 2.0 device carries its own records) -------
RenderSurfaceHandle CreateDisplayColorSurfaceGLES30(RenderSurfaceHandle previous, uint32_t textureName,
                                                    uint32_t renderbuffer, int32_t width, int32_t height,
                                                    bool use32BitColor, int32_t samples, bool backBuffer)
{
    return ColorGLES(3, previous, textureName, renderbuffer, width, height, use32BitColor, samples, backBuffer);
}
RenderSurfaceHandle CreateDisplayDepthSurfaceGLES30(RenderSurfaceHandle previous, uint32_t textureName,
                                                    uint32_t renderbuffer, int32_t width, int32_t height,
                                                    bool use24BitDepth, int32_t samples, bool backBuffer)
{
    FakeDisplaySurface* record = FakeRenderSurfaces::Record(
        DepthGLES(3, previous, textureName, renderbuffer, width, height, use24BitDepth, samples, backBuffer));
    // The ES 3.0 device keeps its display depth packed with stencil.
    record->depthStencil = true;
    return record;
}
void DestroyDisplaySurfaceGLES30(RenderSurfaceHandle surface)
{
    FakeRenderSurfaces::Instance().Free(surface);
}
void RegisterDisplayFramebufferGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer)
{
    RegisterFramebuffer(color, depth, framebuffer);
}
void SetBackBufferSurfacesGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FakeRenderSurfaces::Instance().SetTarget(color, depth);
}
void SetAndBindBackBufferGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    SetAndBind(color, depth);
}

// ---- Metal ------------------------------------------------------------------
RenderSurfaceHandle WrapDisplayColorTextureMTL(RenderSurfaceHandle previous, void* texture, void* resolveTexture,
                                               const DisplaySurfaceDescription& description)
{
    FakeRenderSurfaces::Instance().NoteMetal("WrapColorTexture");
    return WrapMTL(previous, texture, resolveTexture, description, true);
}
RenderSurfaceHandle WrapDisplayDepthTextureMTL(RenderSurfaceHandle previous, void* depthTexture, void* stencilTexture,
                                               const DisplaySurfaceDescription& description)
{
    FakeRenderSurfaces::Instance().NoteMetal("WrapDepthTexture");
    return WrapMTL(previous, depthTexture, stencilTexture, description, false);
}
RenderSurfaceHandle CreateEmptyDisplaySurfaceMTL(RenderSurfaceHandle previous, bool color,
                                                 const DisplaySurfaceDescription& description)
{
    FakeRenderSurfaces& surfaces = FakeRenderSurfaces::Instance();
    surfaces.NoteMetal("CreateEmptySurface");
    FakeDisplaySurface* record = surfaces.Make(previous);
    record->api = 4;
    record->width = description.width;
    record->height = description.height;
    record->samples = 1;
    record->flags = kFilledPerFrameFlag;
    record->backBuffer = description.backBuffer != 0;
    record->colorSurface = color;
    return record;
}
void DestroyDisplaySurfaceMTL(RenderSurfaceHandle surface)
{
    FakeRenderSurfaces& surfaces = FakeRenderSurfaces::Instance();
    surfaces.NoteMetal("DestroySurface");
    surfaces.Free(surface);
}
void StartFrameMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t frameNumber)
{
    FakeRenderSurfaces& surfaces = FakeRenderSurfaces::Instance();
    surfaces.NoteMetal("StartFrame " + std::to_string(frameNumber));
    surfaces.OpenCommandBufferIfNone();
    surfaces.SetBackBuffer(color, depth);
    surfaces.SetTarget(color, depth);
    surfaces.SetFrame(frameNumber);
}
void* TakeCommandBufferMTL()
{
    FakeRenderSurfaces& surfaces = FakeRenderSurfaces::Instance();
    surfaces.NoteMetal("TakeCommandBuffer");
    return surfaces.TakeCommandBuffer();
}
void EndFrameMTL(uint32_t frameNumber)
{
    // Called on the completion handler's thread: stores the number only.
    FakeRenderSurfaces::Instance().SetFinishedFrame(frameNumber);
}
void SetBackBufferSurfacesMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FakeRenderSurfaces& surfaces = FakeRenderSurfaces::Instance();
    surfaces.NoteMetal("SetBackBuffer");
    surfaces.SetBackBuffer(color, depth);
}
void SetDrawableTargetMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FakeRenderSurfaces& surfaces = FakeRenderSurfaces::Instance();
    surfaces.NoteMetal("SetDrawableTarget");
    surfaces.SetTarget(color, depth);
}
void* GetCurrentCommandBufferMTL()
{
    return FakeRenderSurfaces::Instance().OpenCommandBuffer();
}
void EndRenderEncoderMTL()
{
    FakeRenderSurfaces::Instance().NoteMetal("EndRenderEncoder");
}
