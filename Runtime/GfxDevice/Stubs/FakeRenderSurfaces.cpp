/*
 * Keeps display-surface records and the frame state in one shared object, which the Metal entry
 * points at the end drive. Wrapping and creating a surface both go through Make, which reuses the
 * record passed in, and destroying one goes through Free. A frame starts in StartFrameMTL, which
 * opens a command buffer if none is open and points back buffer and target at the same surfaces;
 * TakeCommandBufferMTL then hands that buffer out, and EndFrameMTL stores the finished number.
 */
#include "Runtime/GfxDevice/Stubs/FakeRenderSurfaces.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
constexpr uint32_t kFilledPerFrameFlag = 64;

// With no active device the ID is a default one, so a surface can still be wrapped.
TextureID NewTextureID()
{
    GfxDevice* device = GetActiveGfxDevice();
    return device != nullptr ? device->CreateTextureID() : TextureID();
}

// Flags are left as they are: a record from CreateEmptyDisplaySurfaceMTL keeps its 64 when a
// texture is later wrapped into it.
RenderSurfaceHandle WrapMTL(RenderSurfaceHandle previous, void* texture, void* secondary,
                            const DisplaySurfaceDescription& description, bool color)
{
    FakeDisplaySurface* record = FakeRenderSurfaces::Instance().Make(previous);
    // An ID is made only once per record. Wrapping a new texture into the same record registers it
    // under the ID already given out, so holders of that ID reach the new texture.
    if (record->texture.m_ID == 0)
        record->texture = NewTextureID();
    TextureIdMap::Register(record->texture, reinterpret_cast<uintptr_t>(texture));
    record->api = 4;
    record->width = description.width;
    record->height = description.height;
    // A description with 0 samples is stored as 1, one with 8 as 4.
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

// The live record count stays, since the records do. The token counter stays too, so tokens made
// after a reset differ from those made before it.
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

// A reused record comes back with its old field values and is not counted again, so the caller
// must set every field it relies on. The handle must point at a FakeDisplaySurface, because Record
// casts without a check.
FakeDisplaySurface* FakeRenderSurfaces::Make(RenderSurfaceHandle previous)
{
    if (previous != nullptr)
        return Record(previous);
    ++m_LiveRecords;
    return new FakeDisplaySurface();
}

void FakeRenderSurfaces::Free(RenderSurfaceHandle surface)
{
    // Returning here keeps the live count right when there was no record.
    if (surface == nullptr)
        return;
    // A surface may be back buffer and target at once, as after StartFrameMTL, so all four
    // pointers are checked before the record goes; otherwise one would dangle.
    if (m_BackBufferColor == surface)
        m_BackBufferColor = nullptr;
    if (m_BackBufferDepth == surface)
        m_BackBufferDepth = nullptr;
    if (m_TargetColor == surface)
        m_TargetColor = nullptr;
    if (m_TargetDepth == surface)
        m_TargetDepth = nullptr;
    --m_LiveRecords;
    // Deleted as the derived type, because RenderSurfaceBase has no virtual destructor.
    delete Record(surface);
}

// Either surface may be null, and the null is stored and passed on to the active device as well.
// The records are marked before the device receives them.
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

// An open buffer is kept until it is taken, so two frame starts without a take share one. Without
// a maker the counter is raised before the shift, giving tokens 0x10, 0x20 and so on.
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

// Clearing the member is what lets the next frame start open a new buffer. Gives null when none is
// open.
void* FakeRenderSurfaces::TakeCommandBuffer()
{
    void* buffer = m_CommandBuffer;
    m_CommandBuffer = nullptr;
    return buffer;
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
    // Always a single sample, whatever the description asks for. No texture or texture ID is set
    // here; those come with a later wrap.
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
// Leaves no note in the journal, which is a plain vector that other entry points append to without
// a lock; the finished number is atomic.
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
// Moves only the target; the back buffer and the device's record of it stay as they were.
void SetDrawableTargetMTL(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FakeRenderSurfaces& surfaces = FakeRenderSurfaces::Instance();
    surfaces.NoteMetal("SetDrawableTarget");
    surfaces.SetTarget(color, depth);
}
// Only looks: it opens nothing and leaves no note, and gives null before a frame has opened a
// buffer or once it has been taken.
void* GetCurrentCommandBufferMTL()
{
    return FakeRenderSurfaces::Instance().OpenCommandBuffer();
}
void EndRenderEncoderMTL()
{
    FakeRenderSurfaces::Instance().NoteMetal("EndRenderEncoder");
}
