#pragma once
// The process-wide Metal frame: the command buffer of the frame, the render
// encoder of the open pass, the current render targets, the pass that opens
// lazily (a clear right after new targets becomes its load action), the
// applied viewport and scissor, the two back-buffer records, and the frame
// numbers the buffer rings compare. Everything runs on the main thread but
// FinishMetalFrame, which the command buffer's completion handler calls.
#include <atomic>
#include <cstdint>
#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/RenderSurface.h"

// Surface flags read at the end of a pass.
enum MetalSurfaceFlags : uint32_t
{
    kMetalSurfaceHasMipMaps = 1u << 1,
    kMetalSurfaceGenerateMipMaps = 1u << 7,
    kMetalSurfaceFilledPerFrame = 64,
    // The same bit on a render surface: no backing texture.
    kMetalSurfaceWithoutTexture = 64,
};

// A colour or depth surface on Metal. A colour surface holds its texture
// and, when multisampled, the texture it resolves into; a depth surface its
// depth and stencil textures. A surface without a texture stands for none.
struct MetalRenderSurface : RenderSurfaceBase
{
    MTLTexture* metalTexture = nullptr;   // colour, or depth
    MTLTexture* resolveTexture = nullptr; // colour
    MTLTexture* stencilTexture = nullptr; // depth
    bool doNotLoad = false;
    bool doNotStore = false;
};
inline MetalRenderSurface* AsMetalSurface(RenderSurfaceHandle handle)
{
    return static_cast<MetalRenderSurface*>(handle);
}

// Compared as a whole: entries beyond the count are null.
struct MetalRenderTargetSet
{
    MetalRenderSurface* colors[4] = {};
    MetalRenderSurface* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t face = 0;
    bool operator==(const MetalRenderTargetSet&) const = default;
};

enum MetalRenderPassState
{
    kMetalPassNotBegun = 0,
    kMetalPassOpen = 1,
    kMetalPassEnded = 2,
};

// The descriptor classes found by name; a missing one is null.
struct MetalDescriptorClasses
{
    const MetalClass* depthStencilDescriptor = nullptr;
    const MetalClass* stencilDescriptor = nullptr;
    const MetalClass* renderPipelineDescriptor = nullptr;
    const MetalClass* renderPipelineColorAttachmentDescriptor = nullptr;
    const MetalClass* renderPassDescriptor = nullptr;
    const MetalClass* renderPassAttachmentDescriptor = nullptr;
    const MetalClass* renderPassColorAttachmentDescriptor = nullptr;
    const MetalClass* renderPassDepthAttachmentDescriptor = nullptr;
    const MetalClass* renderPassStencilAttachmentDescriptor = nullptr;
    const MetalClass* samplerDescriptor = nullptr;
    const MetalClass* vertexDescriptor = nullptr;
    const MetalClass* vertexAttributeDescriptor = nullptr;
    const MetalClass* vertexBufferLayoutDescriptor = nullptr;
    const MetalClass* textureDescriptor = nullptr;
};
void LoadMetalDescriptorClasses();
const MetalDescriptorClasses& GetMetalDescriptorClasses();

// The process-wide state (one Metal device per process).
struct MetalFrameState
{
    MTLDevice* device = nullptr; // held
    MTLCommandQueue* queue = nullptr;
    MTLCommandBuffer* commandBuffer = nullptr; // held; null between frames
    MTLRenderCommandEncoder* encoder = nullptr; // held; null with no pass open
    MetalRenderTargetSet targets;
    // Stale: the next SetRenderTargets applies even an equal set.
    bool targetsStale = false;
    int32_t passState = kMetalPassNotBegun;
    GfxIntRect viewport;
    GfxIntRect scissor;
    MetalRenderSurface backBufferColor;
    MetalRenderSurface backBufferDepth;
    // Written by the completion handler's thread (release), read by the
    // main thread choosing ring buffers (acquire).
    std::atomic<int32_t> currentFrame{0};
    std::atomic<int32_t> completedFrame{0};
    // The shell took the frame's command buffer to commit it, and no frame
    // started since: the frame's rings are the GPU's until it completes, so
    // what is drawn meanwhile goes into the next frame's rings (the device's
    // EnsureFrameRingsOpen).
    bool frameTaken = false;
    // A command buffer went to the shell since the device started: the device
    // waits for the GPU before it goes (WaitForMetalFramesInFlight).
    bool anyFrameTaken = false;
};
MetalFrameState& GetMetalFrameState();

// The device's start: holds the device, resets the targets and pass state,
// prepares both back-buffer records. ReleaseMetalFrameState lets go of every
// held object (device destruction).
void InitMetalFrameState(MTLDevice* device);
void ReleaseMetalFrameState();

void EnsureMetalCommandBuffer();
// Left in place and still the frame's (the shell presents the drawable on
// it; the caller holds no reference); null between frames.
MTLCommandBuffer* CurrentMetalCommandBuffer();
// The caller takes the buffer's reference: the frame forgets it, and its
// rings are closed to writing until the next frame starts.
MTLCommandBuffer* TakeMetalCommandBuffer();
// Stalls until every command buffer committed to the shell's queue so far
// completed and reported its frame (nothing when none was taken): frame
// numbers start again with the next device, and a late report of an old
// frame would pass for the new frame of that number.
void WaitForMetalFramesInFlight();
void SetMetalBackBuffers(const MetalRenderSurface* color, const MetalRenderSurface* depth);
void StartMetalFrame(const MetalRenderSurface* color, const MetalRenderSurface* depth, int32_t frameNumber);
// Any thread: the GPU finished the frame.
void FinishMetalFrame(int32_t frameNumber);

void EndMetalRenderPass();
// Flags bit 0 colour, bit 1 depth, bit 2 stencil.
void BeginMetalRenderPass(uint32_t flags, const ColorRGBA& color, int stencil, float depth);
void EnsureMetalRenderPass();
void ApplyMetalRenderTargets(const MetalRenderTargetSet& set);
void ClearMetalTargets(uint32_t flags, const ColorRGBA& color, int stencil, float depth);
// Before a readback: the marks of the current surfaces cleared, the open
// pass ended (its mip chain regenerated), the frame's command buffer
// committed and waited for (it stalls while a test holds completions).
// After it: a new command buffer and no pass begun, so the next draw opens
// a pass that loads the targets.
void FlushMetalFrameForReadback();
void RestartMetalFrameAfterReadback();
void ApplyMetalViewport(const GfxIntRect& rect);
void ApplyMetalScissor(const GfxIntRect& rect);
void ResetMetalScissor();

// The render surface records of the device and of the shell's display
// surfaces. Make fills `surface` (a new record for null) with the
// description (samples clamped to 1-4), the colour mark, the texture id and
// the flags; with the without-texture bit the flags are that bit alone.
MetalRenderSurface* MakeMetalRenderSurface(RenderSurfaceHandle surface, bool isColor, TextureID texture,
                                           const DisplaySurfaceDescription& description, uint32_t flags);
// Frees the record and the holds on its textures (no longer a current
// target); its texture id stays registered. Null is ignored.
void FreeMetalRenderSurface(RenderSurfaceHandle surface);
inline bool IsMetalSurfaceWithoutTexture(const MetalRenderSurface* surface)
{
    return surface != nullptr && (surface->flags & kMetalSurfaceWithoutTexture) != 0;
}
// The shell's display records alive (made by the Wrap and Create entries of
// DisplaySurfaces.h, not yet destroyed).
int MetalDisplaySurfaceCount();
// Holds the texture in the slot (the old one released).
void SetMetalSurfaceTexture(MTLTexture*& slot, MTLTexture* texture);
