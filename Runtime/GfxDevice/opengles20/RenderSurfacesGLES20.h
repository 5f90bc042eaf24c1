#pragma once
// Render surfaces and framebuffers of the OpenGL ES 2.0 device. Every colour
// or depth buffer is a plain RenderSurfaceBase record; a set of surfaces to
// draw into gets one GL framebuffer, made on first use and kept in a
// process-wide cache. Binding is lazy: setting targets records the pending
// set, and the set is bound when something is about to draw, clear or read.
// Around binding, contents no longer needed are discarded and surfaces
// whose contents were discarded are cleared.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"

// A render-target set; also the key of the framebuffer cache.
struct FramebufferAttachmentsGLES20
{
    enum { kMaxColors = 4 };
    RenderSurfaceBase* colors[kMaxColors] = {};
    RenderSurfaceBase* depth = nullptr;
    int count = 0;
    int mipLevel = 0;
    int face = -1;

    bool operator==(const FramebufferAttachmentsGLES20& other) const;
    bool operator!=(const FramebufferAttachmentsGLES20& other) const { return !(*this == other); }
    bool operator<(const FramebufferAttachmentsGLES20& other) const;
};

// ---- Device operations --------------------------------------------------------
// Render-texture surfaces: null when framebuffer objects are missing or the
// colour format is not supported.
RenderSurfaceBase* CreateColorSurfaceGLES20(TextureID texture, uint32_t renderbuffer, int width, int height,
                                            int dimension, uint32_t flags, int format, int samples);
RenderSurfaceBase* CreateDepthSurfaceGLES20(TextureID texture, uint32_t renderbuffer, int width, int height,
                                            uint32_t flags, int depthFormat, int samples);
// Back-buffer surfaces are left alone; others are released, freed and the
// handle nulled.
void DestroyRenderSurfaceGLES20(RenderSurfaceHandle& surface);
// Records the pending set; false (and nothing changes) when it equals the
// pending one.
bool SetRenderTargetsGLES20(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                            int face);
void DiscardContentsGLES20(RenderSurfaceHandle surface);
// Multisample resolve of a colour renderbuffer into a texture surface
// (APPLE multisampling only); warns about non-colour or missing buffers.
void ResolveColorSurfaceGLES20(RenderSurfaceHandle source, RenderSurfaceHandle destination);
// Resolves the bound framebuffer into the surface's texture (the placeholder when null).
void ResolveIntoSurfaceGLES20(RenderSurfaceBase* destination);
// Copies a rectangle of the current target into the surface's texture at (0, 0).
void GrabIntoRenderTextureGLES20(RenderSurfaceHandle surface, int x, int y, int width, int height);
// A single-sample copy of a multisampled current target for reading, bound;
// null when the target is not multisampled.
RenderSurfaceBase* CreateResolvedCopyGLES20();
void DestroyResolvedCopyGLES20(unsigned savedFramebuffer, RenderSurfaceBase* copy);
RenderSurfaceHandle GetActiveColorSurfaceGLES20();
RenderSurfaceHandle GetActiveDepthSurfaceGLES20();
void BeginFrameRenderTargetsGLES20(bool clear);
void EndFrameRenderTargetsGLES20();
void BindPendingRenderTargetsGLES20();
// Stored; applied at once only while the pending set is bound.
void SetViewportGLES20(const GfxIntRect& rect);
void SetScissorGLES20(const GfxIntRect& rect);

bool CanWriteColorGLES20();
bool IsColorTargetMultisampledGLES20();
int GetCurrentColorFormatGLES20();
// The surface's format; the default colour format for null and back-buffer surfaces.
int GetRenderSurfaceFormatGLES20(RenderSurfaceHandle surface);

// Device construction: resets the sets and records, gives the back-buffer handles.
void InitRenderTargetsGLES20(RenderSurfaceHandle& backBufferColor, RenderSurfaceHandle& backBufferDepth);
// After a context loss: the entries are dropped, no GL framebuffer is deleted.
void ClearFramebufferCacheGLES20();
// Device destruction: the framebuffers the device made are deleted and no
// entry outlives the device's context (a display handed in before the next
// device registers its own); the next device captures the default
// framebuffer again.
void ShutdownRenderTargetsGLES20();
// Once per process: the bound framebuffer becomes the back buffer's, and
// its bit depths give the default colour and back-buffer depth formats.
void CaptureDefaultFramebufferGLES20();
// The cached framebuffer of a set, made (and left bound) when missing.
unsigned GetFramebufferGLES20(const FramebufferAttachmentsGLES20& key);
void DiscardAttachmentsGLES20(bool color, bool depth, unsigned target);

// Read by the device and its tests.
bool IsPendingSetBoundGLES20();
const FramebufferAttachmentsGLES20& GetPendingSetGLES20();
const FramebufferAttachmentsGLES20& GetBoundSetGLES20();
// The framebuffer that stands for the back buffer (0: the context's own).
unsigned GetBackBufferFramebufferGLES20();
// The depth format of the captured default framebuffer: 0 none, 1 16-bit, 2 24-bit.
int GetBackBufferDepthFormatGLES20();
// The render-target format that a framebuffer's bit depths give.
int ColorFormatFromBitDepthsGLES20(int red, int green, int blue, int alpha);
