/*
 * Builds and tears down the Metal textures and engine records of a display surface, and brackets
 * the engine's frame with a numbered command buffer. Whether targetColorRT exists steers most of
 * it: with it the engine draws off screen and PreparePresentMTL scales the result onto the
 * drawable, without it the engine draws or resolves straight into the drawable. The records wrap
 * the textures, so the target and depth buffers have to be created before CreateEngineSurfacesMTL.
 * Within a frame, PrepareMainFrameMTL comes first, then StartDisplayFrameMTL, PreparePresentMTL
 * and PresentMTL, and FinishMainFrameMTL commits last.
 */
#include "Classes/Orvel/MetalHelper.h"
#include <atomic>
#include "Classes/Orvel/CVTextureCache.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/RenderPluginDelegate.h"
#include "Classes/Orvel/ShellAssert.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
// Raised once per frame by PrepareMainFrameMTL and only read elsewhere.
std::atomic<uint32_t> s_FrameCounter{0};

// Gives up the reference a field holds and clears it.
template <typename T>
void Drop(T*& object)
{
    MetalRelease(object);
    object = nullptr;
}

DisplaySurfaceDescription TargetDescription(const OrvelDisplaySurfaceMTL* surface)
{
    return {static_cast<int32_t>(surface->targetWidth), static_cast<int32_t>(surface->targetHeight),
            surface->msaaSamples, 1};
}

DisplaySurfaceDescription SystemDescription(const OrvelDisplaySurfaceMTL* surface)
{
    return {static_cast<int32_t>(surface->systemWidth), static_cast<int32_t>(surface->systemHeight), 1, 1};
}

// A texture at the target size: multisample with more than one sample.
MTLTexture* NewTargetSizedTexture(OrvelDisplaySurfaceMTL* surface, uint32_t pixelFormat, bool multisample)
{
    if (surface->device == nullptr)
        return nullptr;
    MTLTextureDescriptor descriptor =
        MTLTextureDescriptor::Texture2D(pixelFormat, surface->targetWidth, surface->targetHeight, false);
    if (multisample)
    {
        descriptor.textureType = MTLTextureType2DMultisample;
        descriptor.sampleCount = static_cast<uint32_t>(surface->msaaSamples);
    }
    return surface->device->NewTexture(descriptor);
}

// The pair the engine renders with when both exist, else the screen's own.
void RenderOrSystemPair(OrvelDisplaySurfaceMTL* surface, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    // Colour and depth are chosen together, so a render colour buffer is never paired with the
    // screen's depth buffer or the reverse.
    if (surface->renderColorBuffer != nullptr && surface->renderDepthBuffer != nullptr)
    {
        color = surface->renderColorBuffer;
        depth = surface->renderDepthBuffer;
    }
    else
    {
        color = surface->systemColorBuffer;
        depth = surface->systemDepthBuffer;
    }
}
} // namespace

void InitRenderingMTL()
{
    // Every Metal device resolves multisample textures in its render pass.
    SetSurfaceMultisampleSupported(true);
}

uint32_t MetalFrameCounter()
{
    return s_FrameCounter.load();
}

void CreateSystemBufferMTL(OrvelDisplaySurfaceMTL* surface)
{
    Drop(surface->drawableTexture);
    if (CAMetalLayer* layer = surface->layer)
    {
        // Presentation is scheduled on the command buffer by PresentMTL, not tied to a Core
        // Animation transaction.
        layer->presentsWithTransaction = false;
        layer->drawsAsynchronously = true;
        layer->backgroundColor = {0.0, 0.0, 0.0, 1.0};
        layer->device = surface->device;
        layer->pixelFormat = MTLPixelFormatBGRA8Unorm;
        // Lets the drawable's texture be used for more than a render attachment, such as being
        // read or copied from.
        layer->framebufferOnly = false;
    }
    surface->colorFormat = MTLPixelFormatBGRA8Unorm;
}

void DestroySystemBufferMTL(OrvelDisplaySurfaceMTL* surface)
{
    Drop(surface->drawableTexture);
}

void CreateTargetBuffersMTL(OrvelDisplaySurfaceMTL* surface)
{
    DestroyTargetBuffersMTL(surface);
    // A 1280x720 target on a 1920x1080 screen gets an off-screen texture. With equal sizes and no
    // texture cache targetColorRT stays null, which the later steps take to mean that rendering
    // goes to the drawable.
    const bool otherSize = surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight;
    if (otherSize || surface->useTextureCache)
    {
        if (surface->useTextureCache)
        {
            surface->textureCache = CreateCVTextureCache();
            if (surface->textureCache != nullptr)
            {
                surface->cacheTexture =
                    CreateCacheTextureWithPixelBuffer(surface->textureCache, static_cast<int32_t>(surface->targetWidth),
                                                      static_cast<int32_t>(surface->targetHeight), &surface->pixelBuffer);
                surface->targetColorRT = GetMetalTextureFromCVTextureCache(surface->cacheTexture);
                // The field needs a reference of its own: DestroyTargetBuffersMTL releases
                // targetColorRT and the cache texture separately, and a plain texture made below
                // is owned the same way.
                MetalRetain(surface->targetColorRT);
            }
        }
        // A cache that could not be made falls back to a plain texture.
        if (surface->targetColorRT == nullptr)
            surface->targetColorRT = NewTargetSizedTexture(surface, MTLPixelFormatBGRA8Unorm, false);
        if (surface->targetColorRT != nullptr)
            surface->targetColorRT->SetLabel("targetColorRT");
    }
    // This texture is made whether or not there is an off-screen target; without one it resolves
    // into the drawable.
    if (surface->msaaSamples > 1)
    {
        surface->targetAAColorRT = NewTargetSizedTexture(surface, MTLPixelFormatBGRA8Unorm, true);
        if (surface->targetAAColorRT != nullptr)
            surface->targetAAColorRT->SetLabel("targetAAColorRT");
    }
}

void DestroyTargetBuffersMTL(OrvelDisplaySurfaceMTL* surface)
{
    Drop(surface->targetColorRT);
    Drop(surface->targetAAColorRT);
    // The cache goes last, after the texture and the pixel buffer that were created through it.
    ReleaseCacheTexture(surface->cacheTexture);
    ReleasePixelBuffer(surface->pixelBuffer);
    ReleaseCVTextureCache(surface->textureCache);
    surface->cacheTexture = nullptr;
    surface->pixelBuffer = nullptr;
    surface->textureCache = nullptr;
}

void CreateDepthBufferMTL(OrvelDisplaySurfaceMTL* surface)
{
    DestroyDepthBufferMTL(surface);
    // Depth and stencil are separate textures whatever the depth setting says.
    const bool multisample = surface->msaaSamples > 1;
    // The test matches the one for targetAAColorRT, because the colour, depth and stencil
    // attachments of one render pass must have the same sample count.
    surface->depthTexture = NewTargetSizedTexture(surface, MTLPixelFormatDepth32Float, multisample);
    surface->stencilTexture = NewTargetSizedTexture(surface, MTLPixelFormatStencil8, multisample);
}

void DestroyDepthBufferMTL(OrvelDisplaySurfaceMTL* surface)
{
    Drop(surface->depthTexture);
    Drop(surface->stencilTexture);
}

void CreateEngineSurfacesMTL(OrvelDisplaySurfaceMTL* surface)
{
    const DisplaySurfaceDescription target = TargetDescription(surface);
    const DisplaySurfaceDescription system = SystemDescription(surface);
    // Three cases: a multisample texture resolving into the off-screen one, the off-screen texture
    // alone, or an empty placeholder that StartDisplayFrameMTL fills with the drawable. In the
    // first case the resolve texture may still be null here, and StartDisplayFrameMTL then
    // supplies the drawable's texture.
    if (surface->targetAAColorRT != nullptr)
        surface->renderColorBuffer = EngineWrapColorTextureMTL(surface->renderColorBuffer, surface->targetAAColorRT,
                                                               surface->targetColorRT, &target);
    else if (surface->targetColorRT != nullptr)
        surface->renderColorBuffer =
            EngineWrapColorTextureMTL(surface->renderColorBuffer, surface->targetColorRT, nullptr, &target);
    else
        surface->renderColorBuffer = EngineCreateEmptySurfaceMTL(surface->renderColorBuffer, 1, &system);
    surface->renderDepthBuffer =
        EngineWrapDepthTextureMTL(surface->renderDepthBuffer, surface->depthTexture, surface->stencilTexture, &target);
    if (surface->targetColorRT != nullptr)
    {
        // Placeholders at the screen's size: the colour record is wrapped around the new drawable
        // each frame, while the depth record stays empty.
        surface->systemColorBuffer = EngineCreateEmptySurfaceMTL(surface->systemColorBuffer, 1, &system);
        surface->systemDepthBuffer = EngineCreateEmptySurfaceMTL(surface->systemDepthBuffer, 0, &system);
    }
    else
    {
        // Rendering goes straight to the drawable: the screen has no records of its own.
        EngineDestroySurfaceMTL(surface->systemColorBuffer);
        EngineDestroySurfaceMTL(surface->systemDepthBuffer);
        surface->systemColorBuffer = nullptr;
        surface->systemDepthBuffer = nullptr;
    }
}

void DestroyEngineSurfacesMTL(OrvelDisplaySurfaceMTL* surface)
{
    // The loop walks the addresses of the fields, so that each one is cleared in the surface
    // itself and not in a copy.
    for (RenderSurfaceBase** record : {&surface->renderColorBuffer, &surface->systemColorBuffer,
                                       &surface->renderDepthBuffer, &surface->systemDepthBuffer})
    {
        if (*record != nullptr)
            EngineDestroySurfaceMTL(*record);
        *record = nullptr;
    }
}

void StartDisplayFrameMTL(OrvelDisplaySurfaceMTL* surface)
{
    // Last frame's drawable is let go before the next is asked for, since a layer has only a few
    // and NextDrawable can wait until one is free.
    Drop(surface->drawable);
    if (surface->layer != nullptr)
        surface->drawable = surface->layer->NextDrawable();
    // Without a drawable the back buffer is not set here, and PresentMTL schedules nothing for
    // this display.
    if (surface->drawable == nullptr)
        return;
    Drop(surface->drawableTexture);
    surface->drawableTexture = surface->drawable->Texture();
    // Texture() is followed by a retain because Drop later releases drawableTexture independently
    // of the drawable.
    MetalRetain(surface->drawableTexture);
    const DisplaySurfaceDescription target = TargetDescription(surface);
    const DisplaySurfaceDescription system = SystemDescription(surface);
    if (surface->targetColorRT != nullptr)
    {
        surface->systemColorBuffer =
            EngineWrapColorTextureMTL(surface->systemColorBuffer, surface->drawableTexture, nullptr, &system);
    }
    else
    {
        // The multisample texture, where there is one, resolves into the drawable.
        MTLTexture* resolve = surface->targetAAColorRT != nullptr ? surface->drawableTexture : nullptr;
        MTLTexture* texture = surface->targetAAColorRT != nullptr ? surface->targetAAColorRT : surface->drawableTexture;
        // Wrapped again each frame because the drawable's texture changes, either as the render
        // texture or as the resolve texture.
        surface->renderColorBuffer = EngineWrapColorTextureMTL(surface->renderColorBuffer, texture, resolve, &target);
    }
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    RenderOrSystemPair(surface, color, depth);
    EngineSetBackbufferMTL(color, depth);
}

void PreparePresentMTL(OrvelDisplaySurfaceMTL* surface)
{
    if (surface->allowScreenshot && EngineIsScreenshotPending())
    {
        // Taken before the target is scaled: a screenshot has the rendering size.
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        RenderOrSystemPair(surface, color, depth);
        EngineSetDrawableTargetMTL(color, depth);
        EngineCaptureScreenshot();
    }
    if (surface->targetColorRT != nullptr)
    {
        SHELL_ASSERT_MSG(surface->systemColorBuffer != nullptr && surface->systemDepthBuffer != nullptr,
                         "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        // The back buffer moves from the render pair to the screen's pair first, so that the blit
        // lands on the drawable. Without an off-screen target the image is already there and this
        // step is skipped.
        EngineSetBackbufferMTL(surface->systemColorBuffer, surface->systemDepthBuffer);
        EngineSetDrawableTargetMTL(surface->systemColorBuffer, surface->systemDepthBuffer);
        EngineBlitToBackbufferMTL(surface->targetColorRT, surface->targetWidth, surface->targetHeight,
                                  surface->systemWidth, surface->systemHeight);
    }
    RenderDelegateFrameResolved();
}

void PresentMTL(OrvelDisplaySurfaceMTL* surface)
{
    if (surface->drawable == nullptr)
        return;
    // Must run before FinishMainFrameMTL, since a presentation can only be scheduled on a command
    // buffer that has not been committed.
    if (auto* buffer = static_cast<MTLCommandBuffer*>(GetCurrentCommandBufferMTL()))
        buffer->PresentDrawable(surface->drawable);
}

void EndDisplayFrameMTL(OrvelDisplaySurfaceMTL* surface)
{
    Drop(surface->drawableTexture);
    Drop(surface->drawable);
}

void PrepareMainFrameMTL(OrvelDisplaySurfaceMTL* mainSurface)
{
    // fetch_add returns the value before the addition, so 1 is added again: the first frame finds
    // 0 and is numbered 1, the same number MetalFrameCounter then reports.
    const uint32_t frame = s_FrameCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // With no main surface the frame still starts and takes a number, with null colour and depth.
    if (mainSurface != nullptr)
        RenderOrSystemPair(mainSurface, color, depth);
    EngineStartFrameMTL(color, depth, frame);
}

void FinishMainFrameMTL()
{
    auto* buffer = static_cast<MTLCommandBuffer*>(EngineTakeCommandBufferMTL());
    if (buffer == nullptr)
        return;
    // The number is read now, at commit; the handler runs later on the
    // platform's thread, when the counter may have moved on.
    const uint32_t frame = s_FrameCounter.load(std::memory_order_seq_cst);
    // The handler has to be added before Commit, and it captures the number by value so that it
    // reports this frame even if a newer one has started.
    buffer->AddCompletedHandler([frame](MTLCommandBuffer*) { EngineEndFrameMTL(frame); });
    buffer->Commit();
    // Gives up the reference taken from the engine; Metal keeps a committed buffer alive until it
    // has completed.
    MetalRelease(buffer);
}

void ReleaseDisplayObjectsMTL(OrvelDisplaySurfaceMTL* surface)
{
    Drop(surface->drawable);
    Drop(surface->drawableTexture);
    // The layer is detached from the device before the surface gives up its own device reference.
    // The layer pointer is only cleared, not released, because the surface holds no reference to
    // it.
    if (surface->layer != nullptr)
        surface->layer->device = nullptr;
    surface->layer = nullptr;
    Drop(surface->commandQueue);
    Drop(surface->device);
}
