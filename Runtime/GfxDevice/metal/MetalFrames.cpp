/*
 * Carries a frame from command buffer to completion through one shared MetalFrameState.
 * StartMetalFrame gets the buffer, refreshes the back-buffer records and asks the device to set
 * them as targets; ApplyMetalRenderTargets only records a target set, and BeginMetalRenderPass
 * later turns it into an encoder. passState decides what a clear or a viewport change does: before
 * a pass it is remembered, in an open pass it acts on the encoder. EndMetalRenderPass closes the
 * encoder, and the buffer then leaves through TakeMetalCommandBuffer or is committed by
 * FlushMetalFrameForReadback. Textures, encoder and buffer are counted by hand, so each pointer
 * that is dropped needs its release.
 */
#include "Runtime/GfxDevice/metal/MetalFrames.h"
#include <algorithm>
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
MetalDescriptorClasses s_Classes;

MetalFrameState& State()
{
    // Built on the first call; C++ makes that initialisation thread-safe, which matters because
    // FinishMetalFrame can get here from another thread.
    static MetalFrameState s_State;
    return s_State;
}

void PrepareBackBufferRecord(MetalRenderSurface& record, bool color)
{
    // The slots are emptied through the setter first, because the assignment below overwrites the
    // raw pointers and would lose the references they hold.
    SetMetalSurfaceTexture(record.metalTexture, nullptr);
    SetMetalSurfaceTexture(record.resolveTexture, nullptr);
    SetMetalSurfaceTexture(record.stencilTexture, nullptr);
    record = MetalRenderSurface();
    record.samples = 1;
    record.backBuffer = true;
    record.colorSurface = color;
}

uint32_t LoadActionFor(bool clear, const MetalRenderSurface& surface)
{
    // A clear wins over the doNotLoad mark. Without a clear, the mark decides whether the old
    // contents are loaded or left undefined.
    if (clear)
        return MTLLoadActionClear;
    return surface.doNotLoad ? MTLLoadActionDontCare : MTLLoadActionLoad;
}
} // namespace

void LoadMetalDescriptorClasses()
{
    // Has to run before the first pass: BeginMetalRenderPass does nothing while
    // renderPassDescriptor is null.
    MetalDescriptorClasses& c = s_Classes;
    c.depthStencilDescriptor = MetalClassNamed("MTLDepthStencilDescriptor");
    c.stencilDescriptor = MetalClassNamed("MTLStencilDescriptor");
    c.renderPipelineDescriptor = MetalClassNamed("MTLRenderPipelineDescriptor");
    c.renderPipelineColorAttachmentDescriptor = MetalClassNamed("MTLRenderPipelineColorAttachmentDescriptor");
    c.renderPassDescriptor = MetalClassNamed("MTLRenderPassDescriptor");
    c.renderPassAttachmentDescriptor = MetalClassNamed("MTLRenderPassAttachmentDescriptor");
    c.renderPassColorAttachmentDescriptor = MetalClassNamed("MTLRenderPassColorAttachmentDescriptor");
    c.renderPassDepthAttachmentDescriptor = MetalClassNamed("MTLRenderPassDepthAttachmentDescriptor");
    c.renderPassStencilAttachmentDescriptor = MetalClassNamed("MTLRenderPassStencilAttachmentDescriptor");
    c.samplerDescriptor = MetalClassNamed("MTLSamplerDescriptor");
    c.vertexDescriptor = MetalClassNamed("MTLVertexDescriptor");
    c.vertexAttributeDescriptor = MetalClassNamed("MTLVertexAttributeDescriptor");
    c.vertexBufferLayoutDescriptor = MetalClassNamed("MTLVertexBufferLayoutDescriptor");
    c.textureDescriptor = MetalClassNamed("MTLTextureDescriptor");
}

const MetalDescriptorClasses& GetMetalDescriptorClasses()
{
    return s_Classes;
}

MetalFrameState& GetMetalFrameState()
{
    return State();
}

void SetMetalSurfaceTexture(MTLTexture*& slot, MTLTexture* texture)
{
    // Setting the texture already held changes no count. Otherwise the new one is retained before
    // the old one is released, and a null texture simply empties the slot.
    if (slot == texture)
        return;
    MetalRetain(texture);
    MetalRelease(slot);
    slot = texture;
}

void InitMetalFrameState(MTLDevice* device)
{
    MetalFrameState& state = State();
    // Retained before the old device is released, so passing the device already held cannot drop
    // its last reference.
    MetalRetain(device);
    MetalRelease(state.device);
    state.device = device;
    state.targets = MetalRenderTargetSet();
    state.targetsStale = false;
    state.passState = kMetalPassNotBegun;
    state.viewport = GfxIntRect();
    state.scissor = GfxIntRect();
    PrepareBackBufferRecord(state.backBufferColor, true);
    PrepareBackBufferRecord(state.backBufferDepth, false);
    // Both counters restart at zero, so a completion still pending from an earlier device must
    // have been reported by now; WaitForMetalFramesInFlight sees to that.
    state.currentFrame.store(0, std::memory_order_release);
    state.completedFrame.store(0, std::memory_order_release);
    state.frameTaken = false;
    state.anyFrameTaken = false;
}

void ReleaseMetalFrameState()
{
    MetalFrameState& state = State();
    // Metal requires an encoder to be ended before it is released, and the encoder goes before the
    // command buffer it writes into.
    if (state.encoder != nullptr)
    {
        state.encoder->EndEncoding();
        MetalRelease(state.encoder);
        state.encoder = nullptr;
    }
    MetalRelease(state.commandBuffer);
    state.commandBuffer = nullptr;
    // Only forgotten, not released: EnsureMetalCommandBuffer stores the shell's queue without
    // retaining it.
    state.queue = nullptr;
    PrepareBackBufferRecord(state.backBufferColor, true);
    PrepareBackBufferRecord(state.backBufferDepth, false);
    // The set holds plain pointers to surfaces it does not own, so clearing it releases nothing.
    state.targets = MetalRenderTargetSet();
    state.passState = kMetalPassNotBegun;
    MetalRelease(state.device);
    state.device = nullptr;
}

void EnsureMetalCommandBuffer()
{
    MetalFrameState& state = State();
    // The queue is fetched again on each call, but a buffer already in place is kept, so repeated
    // calls within a frame go on with the same one. Without a queue the buffer stays null and
    // passes do not open.
    state.queue = OrvelGetMetalCommandQueue();
    if (state.commandBuffer == nullptr && state.queue != nullptr)
        state.commandBuffer = state.queue->CommandBuffer();
}

MTLCommandBuffer* CurrentMetalCommandBuffer()
{
    return State().commandBuffer;
}

MTLCommandBuffer* TakeMetalCommandBuffer()
{
    MetalFrameState& state = State();
    MTLCommandBuffer* buffer = state.commandBuffer;
    // The reference moves to the caller. Clearing the slot keeps this code from releasing the
    // buffer too, and makes the next EnsureMetalCommandBuffer create a new one.
    state.commandBuffer = nullptr;
    // Marked only when a buffer was really handed over; a call between frames leaves both flags as
    // they were.
    if (buffer != nullptr)
        state.frameTaken = state.anyFrameTaken = true;
    return buffer;
}

void WaitForMetalFramesInFlight()
{
    MetalFrameState& state = State();
    if (!state.anyFrameTaken)
        return;
    // Cleared before waiting, so a second call returns at once unless another buffer has been
    // taken since.
    state.anyFrameTaken = false;
    MTLCommandQueue* queue = OrvelGetMetalCommandQueue();
    MTLCommandBuffer* fence = queue != nullptr ? queue->CommandBuffer() : nullptr;
    if (fence == nullptr)
        return;
    // The queue completes its buffers in commit order, running each one's
    // handlers before the next: once an empty buffer committed now has
    // completed, so has every frame handed out before it.
    fence->Commit();
    fence->WaitUntilCompleted();
    MetalRelease(fence);
}

void SetMetalBackBuffers(const MetalRenderSurface* color, const MetalRenderSurface* depth)
{
    MetalFrameState& state = State();
    const MetalRenderSurface* given[2] = {color, depth};
    MetalRenderSurface* records[2] = {&state.backBufferColor, &state.backBufferDepth};
    for (int i = 0; i < 2; ++i)
    {
        // A null argument keeps the current record. The record itself is skipped as well, as it
        // already holds its own textures.
        if (given[i] == nullptr || given[i] == records[i])
            continue;
        MetalRenderSurface& record = *records[i];
        // The struct copy would overwrite the held pointers with ones not retained here. The old
        // pointers are saved and put back, so that the setter below can release them and retain
        // the new ones.
        MTLTexture* texture = record.metalTexture;
        MTLTexture* resolve = record.resolveTexture;
        MTLTexture* stencil = record.stencilTexture;
        record = *given[i];
        // The copy's texture pointers are not yet held: hold them now.
        record.metalTexture = texture;
        record.resolveTexture = resolve;
        record.stencilTexture = stencil;
        SetMetalSurfaceTexture(record.metalTexture, given[i]->metalTexture);
        SetMetalSurfaceTexture(record.resolveTexture, given[i]->resolveTexture);
        SetMetalSurfaceTexture(record.stencilTexture, given[i]->stencilTexture);
    }
}

void StartMetalFrame(const MetalRenderSurface* color, const MetalRenderSurface* depth, int32_t frameNumber)
{
    MetalFrameState& state = State();
    EnsureMetalCommandBuffer();
    SetMetalBackBuffers(color, depth);
    // Set after SetMetalBackBuffers, whose struct copy would overwrite the marks. The first pass
    // on the back buffers then skips loading the previous contents unless it clears them.
    state.backBufferColor.doNotLoad = true;
    state.backBufferDepth.doNotLoad = true;
    GfxDevice* device = GetBackendGfxDevice();
    if (device != nullptr)
    {
        RenderSurfaceHandle colors[1] = {&state.backBufferColor};
        device->SetRenderTargets(1, colors, &state.backBufferDepth, 0, 0);
    }
    if (GfxDeviceMetal* metal = GfxDeviceMetal::FromDevice(device))
        metal->BeginFrameNumber(frameNumber);
    else
    {
        // Without a Metal device the frame number is stored here directly; FinishMetalFrame makes
        // the same split for the completed number.
        state.frameTaken = false;
        state.currentFrame.store(frameNumber, std::memory_order_release);
    }
}

void FinishMetalFrame(int32_t frameNumber)
{
    if (GfxDeviceMetal* metal = GfxDeviceMetal::FromDevice(GetBackendGfxDevice()))
        metal->CompleteFrameNumber(frameNumber);
    else
        State().completedFrame.store(frameNumber, std::memory_order_release);
}

void ApplyMetalRenderTargets(const MetalRenderTargetSet& set)
{
    MetalFrameState& state = State();
    // Must come before the new set is stored: ending the pass reads the old colour target to
    // generate its mipmaps. It also sets targetsStale, which is why that flag is reset afterwards.
    EndMetalRenderPass();
    state.targets = set;
    state.targetsStale = false;
    state.passState = kMetalPassNotBegun;
    const MetalRenderSurface* color = set.colors[0];
    // The size at the chosen mip level: a 1024 wide surface at level 2 gives 1024 >> 2 = 256.
    // Without a first colour target both rectangles are empty.
    const int width = color != nullptr ? color->width >> set.mipLevel : 0;
    const int height = color != nullptr ? color->height >> set.mipLevel : 0;
    state.viewport = {0, 0, width, height};
    state.scissor = {0, 0, width, height};
}

void BeginMetalRenderPass(uint32_t flags, const ColorRGBA& color, int stencil, float depth)
{
    MetalFrameState& state = State();
    // Returning here leaves passState and the load and store marks untouched, so a later call can
    // still open the pass with them.
    if (state.commandBuffer == nullptr || GetMetalDescriptorClasses().renderPassDescriptor == nullptr)
        return;
    MetalRenderTargetSet& targets = state.targets;
    MTLRenderPassDescriptor pass;
    for (int i = 0; i < targets.colorCount && i < 4; ++i)
    {
        MetalRenderSurface* surface = targets.colors[i];
        // Gaps are allowed: a null entry, or a surface without a texture, leaves its attachment
        // slot unset while later ones keep their index.
        if (surface == nullptr || surface->metalTexture == nullptr)
            continue;
        MTLRenderPassColorAttachmentDescriptor& attachment = pass.colorAttachments[i];
        attachment.texture = surface->metalTexture;
        attachment.slice = static_cast<uint32_t>(targets.face);
        attachment.clearColor = {color.r, color.g, color.b, color.a};
        attachment.level = static_cast<uint32_t>(targets.mipLevel);
        // Each flag bit picks clear or load for its own attachment. With flags 5 (1 + 4), colour
        // and stencil are cleared while depth is loaded or, if marked, left undefined.
        attachment.loadAction = LoadActionFor((flags & 1u) != 0, *surface);
        if (surface->samples > 1)
        {
            // Resolved at the end of every pass, whatever the mark says.
            attachment.storeAction = MTLStoreActionMultisampleResolve;
            attachment.resolveTexture = surface->resolveTexture;
        }
        else
            attachment.storeAction = surface->doNotStore ? MTLStoreActionDontCare : MTLStoreActionStore;
        // The marks hold for one pass only. If a pass that did not load is ended and reopened on
        // the same targets, the second one loads what the first one stored. They are read above,
        // so the reset has to come last.
        surface->doNotLoad = false;
        surface->doNotStore = false;
    }
    if (MetalRenderSurface* surface = targets.depth)
    {
        // Multisampled depth and stencil are not kept after the pass: unlike colour they have no
        // resolve here, so any sample count above 1 gives DontCare.
        const uint32_t store =
            surface->doNotStore || surface->samples > 1 ? MTLStoreActionDontCare : MTLStoreActionStore;
        if (surface->metalTexture != nullptr)
        {
            pass.depthAttachment.texture = surface->metalTexture;
            pass.depthAttachment.slice = static_cast<uint32_t>(targets.face);
            pass.depthAttachment.clearDepth = depth;
            pass.depthAttachment.loadAction = LoadActionFor((flags & 2u) != 0, *surface);
            pass.depthAttachment.storeAction = store;
        }
        if (surface->stencilTexture != nullptr)
        {
            pass.stencilAttachment.texture = surface->stencilTexture;
            pass.stencilAttachment.slice = static_cast<uint32_t>(targets.face);
            pass.stencilAttachment.clearStencil = static_cast<uint32_t>(stencil);
            pass.stencilAttachment.loadAction = LoadActionFor((flags & 4u) != 0, *surface);
            pass.stencilAttachment.storeAction = store;
        }
        surface->doNotLoad = false;
        surface->doNotStore = false;
    }
    MetalRelease(state.encoder);
    state.encoder = state.commandBuffer->RenderCommandEncoder(pass);
    // passState is not moved to open, so EnsureMetalRenderPass tries again at the next call.
    if (state.encoder == nullptr)
        return;
    state.passState = kMetalPassOpen;
    // A new encoder starts with Metal's default viewport and scissor, so the remembered rectangles
    // are applied again. This is also where values set while no pass was open take effect.
    MTLViewport viewport;
    viewport.originX = state.viewport.x;
    viewport.originY = state.viewport.y;
    viewport.width = state.viewport.width;
    viewport.height = state.viewport.height;
    viewport.znear = 0.0;
    viewport.zfar = 1.0;
    state.encoder->SetViewport(viewport);
    MTLScissorRect scissor;
    // Clamped before the cast, since a negative value would wrap to a huge unsigned one: -5
    // becomes 0 rather than 2^64 - 5.
    scissor.x = static_cast<uint64_t>(std::max(state.scissor.x, 0));
    scissor.y = static_cast<uint64_t>(std::max(state.scissor.y, 0));
    scissor.width = static_cast<uint64_t>(std::max(state.scissor.width, 0));
    scissor.height = static_cast<uint64_t>(std::max(state.scissor.height, 0));
    state.encoder->SetScissorRect(scissor);
}

void EnsureMetalRenderPass()
{
    // Opens a pass both before the first one and after one has ended. Flags 0 means nothing is
    // cleared, so the colour, stencil and depth values passed are not used.
    if (State().passState != kMetalPassOpen)
        BeginMetalRenderPass(0, ColorRGBA(0, 0, 0, 0), 0, 1.0F);
}

void EndMetalRenderPass()
{
    MetalFrameState& state = State();
    // Calling this with no pass open does nothing; in particular it does not generate mipmaps a
    // second time.
    if (state.passState != kMetalPassOpen)
        return;
    if (state.encoder != nullptr)
    {
        // A command buffer allows one active encoder at a time, so the render encoder must end
        // before the blit encoder below is created.
        state.encoder->EndEncoding();
        MetalRelease(state.encoder);
        state.encoder = nullptr;
    }
    const MetalRenderSurface* color = state.targets.colors[0];
    const uint32_t mipBits = kMetalSurfaceHasMipMaps | kMetalSurfaceGenerateMipMaps;
    // Both bits are needed: the mask is 2 + 128 = 130, and a surface with only one of them set is
    // skipped. Only the first colour target is looked at.
    if (color != nullptr && color->metalTexture != nullptr && (color->flags & mipBits) == mipBits &&
        state.commandBuffer != nullptr)
    {
        if (MTLBlitCommandEncoder* blit = state.commandBuffer->BlitCommandEncoder())
        {
            blit->GenerateMipmapsForTexture(color->metalTexture);
            blit->EndEncoding();
            MetalRelease(blit);
        }
    }
    state.passState = kMetalPassEnded;
    // The targets stay for a pass a later draw reopens; the stale mark lets
    // the next SetRenderTargets apply even an equal set.
    state.targetsStale = true;
}

void FlushMetalFrameForReadback()
{
    MetalFrameState& state = State();
    // Cleared before the pass ends, so that the pass opened after the readback loads these
    // surfaces and stores them.
    for (MetalRenderSurface* surface : {state.targets.colors[0], state.targets.depth})
        if (surface != nullptr)
            surface->doNotLoad = surface->doNotStore = false;
    EndMetalRenderPass();
    if (MTLCommandBuffer* buffer = state.commandBuffer)
    {
        // A committed buffer accepts no more encoders, so the slot is emptied for
        // RestartMetalFrameAfterReadback to fill. frameTaken is not set, unlike in
        // TakeMetalCommandBuffer: the same frame goes on in a second buffer.
        state.commandBuffer = nullptr;
        buffer->Commit();
        buffer->WaitUntilCompleted();
        MetalRelease(buffer);
    }
}

void RestartMetalFrameAfterReadback()
{
    EnsureMetalCommandBuffer();
    // The flush may have left the state at ended, which would send the next clear to the shader;
    // from not begun it becomes a load action again.
    State().passState = kMetalPassNotBegun;
}

void ClearMetalTargets(uint32_t flags, const ColorRGBA& color, int stencil, float depth)
{
    // Only a pass not yet begun can take the clear as its load action. Once one is open or has
    // ended, as with a clear after some draws, the clear goes to the device's shader hook, if one
    // is set.
    if (State().passState == kMetalPassNotBegun)
    {
        BeginMetalRenderPass(flags, color, stencil, depth);
        return;
    }
    if (const MetalDeviceHooks::ClearWithShader clear = GetMetalDeviceHooks().clearWithShader)
        clear(flags, color);
}

void ApplyMetalViewport(const GfxIntRect& rect)
{
    MetalFrameState& state = State();
    // Remembered even with no pass open, because BeginMetalRenderPass applies the stored rectangle
    // to each encoder it creates.
    state.viewport = rect;
    if (state.passState == kMetalPassOpen && state.encoder != nullptr)
    {
        MTLViewport viewport;
        viewport.originX = rect.x;
        viewport.originY = rect.y;
        viewport.width = rect.width;
        viewport.height = rect.height;
        viewport.znear = 0.0;
        viewport.zfar = 1.0;
        state.encoder->SetViewport(viewport);
    }
}

void ApplyMetalScissor(const GfxIntRect& rect)
{
    MetalFrameState& state = State();
    state.scissor = rect;
    // With no encoder the rectangle is only stored, and the next pass picks it up.
    if (state.passState == kMetalPassOpen && state.encoder != nullptr)
    {
        MTLScissorRect scissor;
        scissor.x = static_cast<uint64_t>(std::max(rect.x, 0));
        scissor.y = static_cast<uint64_t>(std::max(rect.y, 0));
        scissor.width = static_cast<uint64_t>(std::max(rect.width, 0));
        scissor.height = static_cast<uint64_t>(std::max(rect.height, 0));
        state.encoder->SetScissorRect(scissor);
    }
}

void ResetMetalScissor()
{
    const MetalRenderSurface* color = State().targets.colors[0];
    ApplyMetalScissor({0, 0, color != nullptr ? color->width : 0, color != nullptr ? color->height : 0});
}

MetalRenderSurface* MakeMetalRenderSurface(RenderSurfaceHandle handle, bool isColor, TextureID texture,
                                           const DisplaySurfaceDescription& description, uint32_t flags)
{
    // A given record is refilled in place and keeps its textures and its load and store marks. A
    // new one belongs to the caller until FreeMetalRenderSurface deletes it.
    MetalRenderSurface* surface = handle != nullptr ? AsMetalSurface(handle) : new MetalRenderSurface();
    surface->texture = texture;
    surface->width = description.width;
    surface->height = description.height;
    // Out-of-range counts are pulled in: 0 becomes 1 and 8 becomes 4.
    surface->samples = std::clamp(description.samples, 1, 4);
    surface->backBuffer = description.backBuffer != 0;
    surface->colorSurface = isColor;
    // For example 66 (64 + 2) is stored as 64, so a surface without a texture never carries the
    // mipmap bits that EndMetalRenderPass tests.
    surface->flags = (flags & kMetalSurfaceWithoutTexture) != 0 ? kMetalSurfaceWithoutTexture : flags;
    return surface;
}

void FreeMetalRenderSurface(RenderSurfaceHandle handle)
{
    MetalRenderSurface* surface = AsMetalSurface(handle);
    if (surface == nullptr)
        return;
    MetalFrameState& state = State();
    // A surface that goes cannot stay a target.
    for (MetalRenderSurface*& color : state.targets.colors)
        if (color == surface)
            color = nullptr;
    if (state.targets.depth == surface)
        state.targets.depth = nullptr;
    // The record holds raw pointers, so its references are given back by hand before the delete.
    SetMetalSurfaceTexture(surface->metalTexture, nullptr);
    SetMetalSurfaceTexture(surface->resolveTexture, nullptr);
    SetMetalSurfaceTexture(surface->stencilTexture, nullptr);
    delete surface;
}
