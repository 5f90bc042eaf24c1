#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/RenderSurface.h"

// The device side of the shell's display buffers: records over the GL
// renderbuffers, textures and framebuffers (or Metal textures) the shell
// owns, so that the engine can render into them. Each device exports its
// set; the shell's engine entry points pick one by the rendering API.

// ---- OpenGL ES 2.0 ------------------------------------------------------------
// Creates a record (with a new engine texture id) or updates `previous` in
// place; the engine texture id is mapped to the GL texture name (0 allowed).
// Colour format ARGB32 with the 32-bit flag, else RGB565.
RenderSurfaceHandle CreateDisplayColorSurfaceGLES20(RenderSurfaceHandle previous, uint32_t textureName,
                                                    uint32_t renderbuffer, int32_t width, int32_t height,
                                                    bool use32BitColor, int32_t samples, bool backBuffer);
// Depth format 24-bit with the flag, else 16-bit.
RenderSurfaceHandle CreateDisplayDepthSurfaceGLES20(RenderSurfaceHandle previous, uint32_t textureName,
                                                    uint32_t renderbuffer, int32_t width, int32_t height,
                                                    bool use24BitDepth, int32_t samples, bool backBuffer);
// Frees the record (null is ignored); no GL object is touched.
void DestroyDisplaySurfaceGLES20(RenderSurfaceHandle surface);
// The GL framebuffer that draws the pair.
void RegisterDisplayFramebufferGLES20(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer);
// The pair becomes the current render target.
void SetBackBufferSurfacesGLES20(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// The pair becomes the current render target and the device's default back
// buffer, bound now.
void SetAndBindBackBufferGLES20(RenderSurfaceHandle color, RenderSurfaceHandle depth);

// ---- OpenGL ES 3.0 (the same operations) -----------------------------------
RenderSurfaceHandle CreateDisplayColorSurfaceGLES30(RenderSurfaceHandle previous, uint32_t textureName,
                                                    uint32_t renderbuffer, int32_t width, int32_t height,
                                                    bool use32BitColor, int32_t samples, bool backBuffer);
RenderSurfaceHandle CreateDisplayDepthSurfaceGLES30(RenderSurfaceHandle previous, uint32_t textureName,
                                                    uint32_t renderbuffer, int32_t width, int32_t height,
                                                    bool use24BitDepth, int32_t samples, bool backBuffer);
void DestroyDisplaySurfaceGLES30(RenderSurfaceHandle surface);
void RegisterDisplayFramebufferGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer);
void SetBackBufferSurfacesGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth);
void SetAndBindBackBufferGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth);

// ---- Metal ------------------------------------------------------------------
// Width, height, sample count and back-buffer flag of a surface the shell
// describes.
struct DisplaySurfaceDescription
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    int32_t backBuffer = 0;
};
// A record over a texture (and its resolve or stencil texture, or null):
// the record's engine texture id (a new one without a record) is mapped to
// the texture; samples clamped to 1-4.
RenderSurfaceHandle WrapDisplayColorTextureMTL(RenderSurfaceHandle previous, void* texture, void* resolveTexture,
                                               const DisplaySurfaceDescription& description);
RenderSurfaceHandle WrapDisplayDepthTextureMTL(RenderSurfaceHandle previous, void* depthTexture, void* stencilTexture,
                                               const DisplaySurfaceDescription& description);
// A record without texture, filled each frame (flags 64, one sample).
RenderSurfaceHandle CreateEmptyDisplaySurfaceMTL(RenderSurfaceHandle previous, bool color,
                                                 const DisplaySurfaceDescription& description);
void DestroyDisplaySurfaceMTL(RenderSurfaceHandle surface);
// Opens a command buffer on the main display's queue when none is open,
// makes the pair the back buffer and the render target, stores the frame.
void StartFrameMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t frameNumber);
// The open command buffer (null when none), forgotten by the device.
void* TakeCommandBufferMTL();
// The GPU finished a frame (any thread).
void EndFrameMTL(uint32_t frameNumber);
void SetBackBufferSurfacesMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// Ends the open render encoder and makes the pair the render target.
void SetDrawableTargetMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// The command buffer of the frame being recorded, or null.
void* GetCurrentCommandBufferMTL();
// Ends the open render encoder (a target with mip maps gets them made).
void EndRenderEncoderMTL();
