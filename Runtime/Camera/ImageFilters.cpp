/*
 * Runs a camera's image filters in two chains, one after the opaque objects and one at the end,
 * handing the picture from texture to texture. Prepare takes two intermediates of the camera's
 * size from the pool. DoImageFilters then calls Run for a chain: each filter reads the source and
 * writes a spare texture or, if it is the last, the chain's destination. The after-opaque run has
 * to come first, because the final run may read its result and then gives the intermediates back.
 * A static context holds the textures of the running filter for code that asks from inside it.
 */
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/ImageFilterErrorReset.h"
#include <algorithm>
#include <optional>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"

namespace
{
const char kCannotUseFiltersMessage[] =
    "can't use image filters (npot-RT are not supported or RT are disabled completely)";

// Once per process, not per camera: the device will not change its mind.
bool s_CannotUseFiltersLogged = false;

// What code inside a filter may ask; saved around every chain.
struct FilterContext
{
    bool inside = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
FilterContext s_Context;

bool CanUseFilters()
{
    return RenderTexturesSupported() && GetGraphicsCaps().npotRenderTextures > 0;
}

// Answers -1 for a missing behaviour or game object, which sorts such a filter before those of
// real components.
int ComponentIndex(const Behaviour* behaviour)
{
    const GameObject* gameObject = behaviour != nullptr ? behaviour->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->IndexOfComponent(behaviour) : -1;
}

void ReleaseToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
        pool->Release(texture);
}

int ColorFormatFor(const GfxDevice& device, bool hdr)
{
    return hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat();
}

// Marks the destination's old contents as not needed: its depth unless it
// is the back buffer's, its colour unless it is the back buffer's or the
// source's.
void DiscardDestination(GfxDevice& device, RenderTexture* source, RenderTexture* destination, bool chainEnd)
{
    RenderSurfaceHandle color = device.GetBackBufferColorSurface();
    RenderSurfaceHandle depth = device.GetBackBufferDepthSurface();
    if (destination != nullptr)
    {
        RenderTexture::EnsureCreated(destination);
        color = destination->GetColorSurface();
        depth = destination->GetDepthSurface();
        // At the end of a chain with equal sizes the source's depth is given up instead, and the
        // destination's own depth keeps its contents.
        if (chainEnd && source != nullptr && destination->GetWidth() == source->GetWidth() &&
            destination->GetHeight() == source->GetHeight())
            depth = source->GetDepthSurface();
    }
    if (depth != nullptr && depth != device.GetBackBufferDepthSurface())
        device.DiscardContents(depth);
    // A destination that shares its colour surface with the source still holds the picture the
    // filter is about to read.
    const RenderSurfaceHandle sourceColor = source != nullptr ? source->GetColorSurface() : nullptr;
    if (color != nullptr && color != device.GetBackBufferColorSurface() && color != sourceColor)
        device.DiscardContents(color);
}
} // namespace

ImageFilters::~ImageFilters()
{
    ReleaseIntermediates();
}

void ImageFilters::Add(const ImageFilter& filter)
{
    std::vector<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaque : m_Final;
    // Filters run in the order of their components. With components 1 and 4 in the list, component
    // 2 goes between them; one with an equal index goes behind those already there.
    const int index = ComponentIndex(filter.behaviour);
    auto position = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (ComponentIndex(it->behaviour) <= index)
            position = it + 1;
    }
    list.insert(position, filter);
}

void ImageFilters::Remove(const ImageFilter& filter)
{
    for (std::vector<ImageFilter>* list : {&m_AfterOpaque, &m_Final})
    {
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&filter](const ImageFilter& entry) {
                                       // The flags are not compared, so a caller may pass a filter
                                       // with only the behaviour and function set. Both lists are
                                       // searched, and a filter added twice loses both entries.
                                       return entry.behaviour == filter.behaviour &&
                                              entry.renderFunction == filter.renderFunction;
                                   }),
                    list->end());
    }
}

void ImageFilters::Prepare(bool needsTarget, bool hdr, int antiAliasing)
{
    if (!HasAny() && !needsTarget)
        return;
    if (!CanUseFilters())
    {
        if (!s_CannotUseFiltersLogged)
        {
            s_CannotUseFiltersLogged = true;
            ErrorString(kCannotUseFiltersMessage);
        }
        return;
    }
    GfxDevice* device = GetActiveGfxDevice();
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    if (device == nullptr || pool == nullptr)
        return;
    // Left over from a render that never reached its final run.
    ReleaseIntermediates();

    const GfxIntRect pixels = RoundRectToPixels(m_Camera.GetPixelRect());
    const bool linear = ProjectColorSpace() == 1;
    const auto readWriteFor = [linear](bool isHDR) {
        // sRGB conversion is asked for only in a linear project and for a format that is not HDR.
        return !isHDR && linear ? kTempRTReadWriteSRGB : kTempRTReadWriteLinear;
    };
    m_FirstIntermediate = pool->Acquire(pixels.width, pixels.height, kRTDepth24, ColorFormatFor(*device, hdr), 0,
                                        readWriteFor(hdr), antiAliasing);
    // The second intermediate takes the result of the after-opaque chain. If a filter there turns
    // HDR into LDR, this texture needs the LDR format, while the first keeps the one the camera
    // started with.
    for (const ImageFilter& filter : m_AfterOpaque)
    {
        if (filter.transformsToLDR)
            hdr = false;
    }
    m_SecondIntermediate = pool->Acquire(pixels.width, pixels.height, kRTDepthNone, ColorFormatFor(*device, hdr), 0,
                                         readWriteFor(hdr), antiAliasing);
    Texture::SetTexelSizeFlip(m_FirstIntermediate, true);
    Texture::SetTexelSizeFlip(m_SecondIntermediate, true);
}

void ImageFilters::ReleaseIntermediates()
{
    // The pointer must not outlive the hold on a texture that goes back to the pool.
    if (m_FinalTarget != nullptr && m_FinalTarget == m_SecondIntermediate)
        m_FinalTarget = nullptr;
    ReleaseToPool(m_FirstIntermediate);
    ReleaseToPool(m_SecondIntermediate);
    m_FirstIntermediate = nullptr;
    m_SecondIntermediate = nullptr;
}

void ImageFilters::Run(RenderTexture* finalTarget, bool needsTarget, bool afterOpaque, bool direct, bool hdr)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || !CanUseFilters())
        return;
    m_FinalTarget = GetCurrentRenderTexture();

    RenderTexture* source = nullptr;
    RenderTexture* destination = finalTarget;
    if (afterOpaque)
    {
        source = m_FirstIntermediate;
        // The result goes to the second intermediate when something will read it later: final
        // filters that do not work directly, or a camera that needs a target. Otherwise the chain
        // writes straight to the final target.
        if (!((m_Final.empty() || direct) && !needsTarget))
            destination = m_SecondIntermediate;
    }
    else
    {
        // True exactly when the after-opaque run had filters and wrote to the second intermediate;
        // the two conditions must change together, or the final chain would read a texture without
        // the picture.
        const bool fromSecond = !m_AfterOpaque.empty() && (!m_Final.empty() || needsTarget) && (!direct || needsTarget);
        source = fromSecond ? m_SecondIntermediate : m_FirstIntermediate;
    }

    // A filter may itself render a camera with filters; the outer chain's context is put back at
    // the end.
    const FilterContext saved = s_Context;
    // Copied: a filter may add or remove filters of this camera.
    const std::vector<ImageFilter> chain = afterOpaque ? m_AfterOpaque : m_Final;
    // Lists only the textures acquired by this run. The release below ignores others, so an
    // intermediate serving as spare is not given back through it.
    std::vector<RenderTexture*> spares;
    const auto releaseSpare = [&spares](RenderTexture* texture) {
        auto found = std::find(spares.begin(), spares.end(), texture);
        if (found == spares.end())
            return;
        spares.erase(found);
        ReleaseToPool(texture);
    };
    const GfxIntRect pixels = RoundRectToPixels(m_Camera.GetPixelRect());
    // A filter may destroy the camera's target texture; the filters after it
    // then write to the screen, never to the freed texture.
    std::optional<ObjectLifeCheck> finalTargetLife;
    if (finalTarget != nullptr)
        finalTargetLife.emplace(*finalTarget);
    const auto forgetDestroyedTarget = [&]() {
        if (finalTarget == nullptr || finalTargetLife->IsAlive())
            return;
        if (destination == finalTarget)
            destination = nullptr;
        if (m_FinalTarget == finalTarget)
            m_FinalTarget = nullptr;
        finalTarget = nullptr;
    };
    RenderTexture* spare = nullptr;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        // Asked before each filter, as the one before may have destroyed the target.
        forgetDestroyedTarget();
        const ImageFilter& filter = chain[i];
        const bool last = i + 1 == chain.size();
        const bool sourceWasHDR = hdr;
        RenderTexture* target = destination;
        if (!last)
        {
            // The spare at hand has the HDR format, so it is dropped and one in the LDR format is
            // acquired for this filter's output.
            if (filter.transformsToLDR && hdr)
            {
                releaseSpare(spare);
                spare = nullptr;
                hdr = false;
            }
            if (spare == nullptr)
            {
                TempRenderTexturePool* pool = TempRenderTexturePool::Get();
                spare = pool != nullptr ? pool->Acquire(pixels.width, pixels.height, kRTDepthNone,
                                                        ColorFormatFor(*device, hdr), 0, kTempRTReadWriteDefault, 1)
                                        : nullptr;
                if (spare != nullptr)
                    spares.push_back(spare);
            }
            target = spare;
        }
        else if (filter.transformsToLDR)
        {
            hdr = false;
        }

        s_Context = FilterContext{true, source, target};
        DiscardDestination(*device, source, target, last);
        if (filter.renderFunction != nullptr)
        {
            // The chain, its camera and the filters still to run must outlive
            // the call: a filter may only destroy things at the end of the frame.
            const bool wasForbidden = IsDestroyImmediateForbidden();
            SetDestroyImmediateForbidden(true);
            filter.renderFunction(filter.behaviour, source, target);
            // Restores the earlier value and not simply false, so a chain run inside another
            // filter does not lift the outer chain's ban.
            SetDestroyImmediateForbidden(wasForbidden);
        }
        s_Context.inside = false;

        if (filter.transformsToLDR && sourceWasHDR && source != nullptr)
        {
            // The HDR image is not read again.
            if (source == m_FirstIntermediate || source == m_SecondIntermediate)
            {
                (source == m_FirstIntermediate ? m_FirstIntermediate : m_SecondIntermediate) = nullptr;
                // The member was cleared first, so ReleaseIntermediates cannot give the same
                // texture back twice.
                ReleaseToPool(source);
            }
            else
            {
                releaseSpare(source);
            }
            // Leaves no spare for the next filter, which then acquires one in the LDR format.
            source = nullptr;
        }
        if (source != nullptr)
            Texture::SetTexelSizeFlip(source, true);
        // The texture just read becomes the next target. With three filters and no change of
        // format, the first reads A and writes S, the second reads S and writes A, and the third
        // reads A and writes the destination: one extra texture is enough.
        spare = source;
        source = target;
    }

    forgetDestroyedTarget();
    // No filter has moved the picture, but the camera drew into an intermediate, so it still has
    // to be copied to the destination.
    if (chain.empty() && !afterOpaque && needsTarget && source != nullptr)
        BlitWithMaterial(source, destination);
    for (RenderTexture* texture : spares)
    {
        if (texture != m_FirstIntermediate && texture != m_SecondIntermediate)
            ReleaseToPool(texture);
    }
    // After the opaque run the intermediates must stay, since the final run reads one of them.
    if (!afterOpaque)
        ReleaseIntermediates();
    device->SetLinearToSRGBWrite(false);
    s_Context = saved;
}

bool IsInsideImageFilter()
{
    return s_Context.inside;
}

RenderTexture* GetImageFilterSource()
{
    return s_Context.source;
}

RenderTexture* GetImageFilterDestination()
{
    return s_Context.destination;
}

void ResetImageFilterErrorForTests()
{
    s_CannotUseFiltersLogged = false;
    ResetBlitCopyErrorForTests();
}

void DoImageFilters(Camera& camera, RenderTexture* targetTexture, bool afterOpaque)
{
    ImageFilters& filters = camera.GetImageFilters();
    const bool needsTarget = camera.NeedsImageFilterTarget();
    // When the camera draws directly to the back buffer, no intermediate holds the picture yet; it
    // is copied into the one that Run will take as source.
    const bool direct = filters.HasAny() && camera.RendersDirectlyToBackBuffer(needsTarget);
    if (direct)
    {
        RenderTexture* grab = nullptr;
        if (afterOpaque)
        {
            if (!filters.GetAfterOpaque().empty())
                grab = filters.GetFirstIntermediate();
        }
        else
        {
            // Must pick the same texture as Run does when direct is set, where its last condition
            // comes down to needsTarget. Otherwise the copy would fill one texture and the chain
            // would read the other.
            const bool fromSecond = !filters.GetAfterOpaque().empty() && (!filters.GetFinal().empty() || needsTarget) &&
                                    needsTarget;
            grab = fromSecond ? filters.GetSecondIntermediate() : filters.GetFirstIntermediate();
        }
        if (grab != nullptr)
        {
            const GfxIntRect rect = RoundRectToPixels(camera.GetPixelRect(true));
            // This rectangle is asked for differently from the one that sized the texture, so the
            // copy is cut to what the texture can hold.
            grab->GrabFromCurrentTarget(rect.x, rect.y, std::min(rect.width, grab->GetWidth()),
                                        std::min(rect.height, grab->GetHeight()));
            Texture::SetTexelSizeFlip(grab, false);
        }
    }
    filters.Run(targetTexture, needsTarget, afterOpaque, direct, camera.IsHDRActive());
    if (afterOpaque && !direct)
    {
        // The camera goes on drawing where the final run will look: in the second intermediate if
        // the after-opaque chain wrote there, else in the first.
        const bool continueInSecond =
            !filters.GetAfterOpaque().empty() && (!filters.GetFinal().empty() || needsTarget);
        camera.SetCurrentTargetTexture(continueInSecond ? filters.GetSecondIntermediate() : filters.GetFirstIntermediate());
    }
}
