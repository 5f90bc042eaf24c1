// The Metal half of the shell's display surfaces: records over the textures
// the shell owns (held while the record has them), and the shell's entries
// to the frame.
#include <algorithm>
#include <atomic>
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
std::atomic<int> s_DisplayRecords{0};

MetalRenderSurface* MakeRecord(RenderSurfaceHandle previous, const DisplaySurfaceDescription& description, bool color)
{
    MetalRenderSurface* record = MakeMetalSurface(previous);
    if (previous == nullptr)
        s_DisplayRecords.fetch_add(1);
    record->width = description.width;
    record->height = description.height;
    record->backBuffer = description.backBuffer != 0;
    record->colorSurface = color;
    return record;
}

// The record's engine texture id (a new one for a new record) maps to the texture.
void MapTexture(MetalRenderSurface& record, MTLTexture* texture)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (!record.texture.IsValid() && device != nullptr)
        record.texture = device->CreateTextureID();
    if (!record.texture.IsValid())
        return;
    if (GfxDeviceMetal* metal = GfxDeviceMetal::FromDevice(GetBackendGfxDevice()))
        metal->AttachNativeTexture(record.texture, texture);
    else
        TextureIdMap::Register(record.texture, reinterpret_cast<uintptr_t>(texture));
}

RenderSurfaceHandle Wrap(RenderSurfaceHandle previous, void* texture, void* secondary,
                         const DisplaySurfaceDescription& description, bool color)
{
    MetalRenderSurface* record = MakeRecord(previous, description, color);
    record->samples = std::clamp(description.samples, 1, 4);
    MTLTexture* main = static_cast<MTLTexture*>(texture);
    SetMetalSurfaceTexture(record->metalTexture, main);
    SetMetalSurfaceTexture(color ? record->resolveTexture : record->stencilTexture, static_cast<MTLTexture*>(secondary));
    MapTexture(*record, main);
    return record;
}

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

RenderSurfaceHandle CreateEmptyDisplaySurfaceMTL(RenderSurfaceHandle previous, bool color,
                                                 const DisplaySurfaceDescription& description)
{
    MetalRenderSurface* record = MakeRecord(previous, description, color);
    record->samples = 1;
    record->flags = kMetalSurfaceFilledPerFrame;
    return record;
}

void DestroyDisplaySurfaceMTL(RenderSurfaceHandle surface)
{
    MetalRenderSurface* record = AsMetalSurface(surface);
    if (record == nullptr)
        return;
    if (record->texture.IsValid())
    {
        if (GfxDeviceMetal* metal = GfxDeviceMetal::FromDevice(GetBackendGfxDevice()))
            metal->UnregisterNativeTexture(record->texture);
        else
            TextureIdMap::Erase(record->texture);
    }
    s_DisplayRecords.fetch_sub(1);
    DestroyMetalSurface(record);
}

void StartFrameMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t frameNumber)
{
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
