// The Metal half of the shell's display surfaces: records over the textures
// the shell owns (held while the record has them), and the shell's entries
// to the frame.
#include <atomic>
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// Counts the live records: MakeRecord adds one for a record made from nothing,
// DestroyDisplaySurfaceMTL takes one off. Atomic, so MetalDisplaySurfaceCount can read it without
// a lock.
std::atomic<int> s_DisplayRecords{0};

// An updated record keeps its texture id.
MetalRenderSurface* MakeRecord(RenderSurfaceHandle previous, const DisplaySurfaceDescription& description, bool color,
                               uint32_t flags)
{
    const TextureID texture = previous != nullptr ? AsMetalSurface(previous)->texture : TextureID();
    // An update passes its record back in as previous and is not counted again, so one destroy
    // balances one creation however often the record was rewrapped.
    if (previous == nullptr)
        s_DisplayRecords.fetch_add(1);
    return MakeMetalRenderSurface(previous, color, texture, description, flags);
}

RenderSurfaceHandle Wrap(RenderSurfaceHandle previous, void* texture, void* secondary,
                         const DisplaySurfaceDescription& description, bool color)
{
    // A record filled per frame stays one when the frame's texture is wrapped into it.
    MetalRenderSurface* record =
        MakeRecord(previous, description, color, previous != nullptr ? AsMetalSurface(previous)->flags : 0u);
    MTLTexture* main = static_cast<MTLTexture*>(texture);
    SetMetalSurfaceTexture(record->metalTexture, main);
    // The second texture depends on the kind of record: the resolve texture for a color surface,
    // the stencil texture for a depth surface.
    SetMetalSurfaceTexture(color ? record->resolveTexture : record->stencilTexture, static_cast<MTLTexture*>(secondary));
    WrapMetalDrawableTexture(record, main);
    return record;
}

// The count is 1 whatever color is, so code reading the set must test slot 0 for null, as
// BuildPipelineKey does.
MetalRenderTargetSet PairSet(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    MetalRenderTargetSet set;
    set.colors[0] = AsMetalSurface(color);
    set.depth = AsMetalSurface(depth);
    set.colorCount = 1;
    return set;
}
} // namespace

int MetalDisplaySurfaceCount()
{
    return s_DisplayRecords.load();
}

RenderSurfaceHandle WrapDisplayColorTextureMTL(RenderSurfaceHandle previous, void* texture, void* resolveTexture,
                                               const DisplaySurfaceDescription& description)
{
    return Wrap(previous, texture, resolveTexture, description, true);
}

RenderSurfaceHandle WrapDisplayDepthTextureMTL(RenderSurfaceHandle previous, void* depthTexture, void* stencilTexture,
                                               const DisplaySurfaceDescription& description)
{
    return Wrap(previous, depthTexture, stencilTexture, description, false);
}

// Sets the filled-per-frame flag and attaches no texture here. Wrap passes an existing record's
// flags on, so the mark survives when a frame's texture is put in later.
RenderSurfaceHandle CreateEmptyDisplaySurfaceMTL(RenderSurfaceHandle previous, bool color,
                                                 const DisplaySurfaceDescription& description)
{
    MetalRenderSurface* record = MakeRecord(previous, description, color, kMetalSurfaceFilledPerFrame);
    // Overrides whatever sample count the description led to. BuildPipelineKey takes a pipeline's
    // sample count from this field of the first color surface.
    record->samples = 1;
    return record;
}

void DestroyDisplaySurfaceMTL(RenderSurfaceHandle surface)
{
    MetalRenderSurface* record = AsMetalSurface(surface);
    if (record == nullptr)
        return;
    // The id is read from the record, so it must be unregistered before the record is freed. A
    // null surface has already returned and leaves the count alone.
    UnregisterMetalTexture(record->texture);
    s_DisplayRecords.fetch_sub(1);
    FreeMetalRenderSurface(record);
}

void StartFrameMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t frameNumber)
{
    // Start and end cast the frame number the same way, so both pass on the same signed value,
    // even for numbers past the int32 range.
    StartMetalFrame(AsMetalSurface(color), AsMetalSurface(depth), static_cast<int32_t>(frameNumber));
}

void* TakeCommandBufferMTL()
{
    return TakeMetalCommandBuffer();
}

void EndFrameMTL(uint32_t frameNumber)
{
    FinishMetalFrame(static_cast<int32_t>(frameNumber));
}

void SetBackBufferSurfacesMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    SetMetalBackBuffers(AsMetalSurface(color), AsMetalSurface(depth));
}

void SetDrawableTargetMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    ApplyMetalRenderTargets(PairSet(color, depth));
}

void* GetCurrentCommandBufferMTL()
{
    return CurrentMetalCommandBuffer();
}

void EndRenderEncoderMTL()
{
    EndMetalRenderPass();
}
