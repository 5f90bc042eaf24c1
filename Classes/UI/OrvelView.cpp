/*
 * Connects the main view's size, orientation and touches with the engine and rebuilds the main
 * display's surface when needed. The chosen API decides which layer a view gets at construction.
 * Layout records the size and marks the surface stale; the per-frame check or DidRotate then
 * rebuilds it, and the rebuild clears the mark.
 */
#include "Classes/UI/OrvelView.h"
#include "Classes/Orvel/RenderPluginDelegate.h"
#include "Classes/Orvel/DisplayManager.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/OrvelAppController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
// Both flags are read when a view is constructed, so a later InitializeForAPI leaves existing
// views with the layers they have.
bool s_GLLayerClass = false;
bool s_MetalLayerClass = false;
} // namespace

float ScreenScale(const UIScreen* screen)
{
    return screen != nullptr ? static_cast<float>(screen->Scale()) : 1.0F;
}

OrvelRenderingView::OrvelRenderingView(float x, float y, float width, float height) : UIView(x, y, width, height)
{
    if (s_GLLayerClass)
    {
        m_Layer = std::make_unique<EAGLLayer>();
        m_Layer->boundsWidth = width;
        m_Layer->boundsHeight = height;
    }
    if (s_MetalLayerClass)
        m_MetalLayer = std::make_unique<CAMetalLayer>();
}

void OrvelRenderingView::InitializeForAPI(int api)
{
    s_GLLayerClass = api == 2 || api == 3;
    s_MetalLayerClass = api == 4;
}

bool OrvelRenderingView::HasMetalLayerClass()
{
    return s_MetalLayerClass;
}

bool OrvelRenderingView::HasGLLayerClass()
{
    return s_GLLayerClass;
}

void OrvelRenderingView::SetContentScaleFactor(float scale)
{
    UIView::SetContentScaleFactor(scale);
    if (m_Layer != nullptr)
        m_Layer->contentsScale = scale;
    // The Metal layer's drawables follow the view's pixel size until a
    // size is set for them.
    if (m_MetalLayer != nullptr)
    {
        // The cast drops fractions of a pixel: 100.5 points at scale 3 give 301.
        m_MetalLayer->drawableWidth = static_cast<uint32_t>(BoundsWidth() * scale);
        m_MetalLayer->drawableHeight = static_cast<uint32_t>(BoundsHeight() * scale);
    }
}

OrvelView::OrvelView(float x, float y, float width, float height, float scale) : OrvelRenderingView(x, y, width, height)
{
    // The scale must be set before the surface size, which is multiplied by it: 320 by 480 points
    // at scale 2 are reported as 640 by 960 pixels.
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(width, height);
    // The engine reads the drawables back (screenshots, blits).
    if (MetalLayer() != nullptr)
        MetalLayer()->framebufferOnly = false;
}

std::unique_ptr<OrvelView> OrvelView::FromMainScreen()
{
    const UIScreen* main = UIScreen::MainScreen();
    return std::make_unique<OrvelView>(0.0F, 0.0F, static_cast<float>(main->BoundsWidth()),
                                       static_cast<float>(main->BoundsHeight()), ScreenScale(main));
}

void OrvelView::OnUpdateSurfaceSize(float width, float height)
{
    // Kept in points, so LayoutSubviews can compare it with the bounds directly.
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    const float pixelWidth = width * ContentScaleFactor();
    const float pixelHeight = height * ContentScaleFactor();
    EngineSetSurfaceSizeAndOrientation(static_cast<uint32_t>(pixelWidth), static_cast<uint32_t>(pixelHeight),
                                       ContentOrientation());
    if (MetalLayer() != nullptr)
    {
        MetalLayer()->drawableWidth = static_cast<uint32_t>(pixelWidth);
        MetalLayer()->drawableHeight = static_cast<uint32_t>(pixelHeight);
    }
}

void OrvelView::LayoutSubviews()
{
    // Compared before OnUpdateSurfaceSize overwrites the stored size; afterwards the difference
    // would be gone. The mark is only ever set here, so a second layout at the same size does not
    // lose it.
    if (m_SurfaceWidth != BoundsWidth() || m_SurfaceHeight != BoundsHeight())
        m_RecreateView = true;
    OnUpdateSurfaceSize(BoundsWidth(), BoundsHeight());
}

void OrvelView::RecreateGLESSurfaceIfNeeded()
{
    uint32_t width = 0, height = 0, surfaceWidth = 0, surfaceHeight = 0;
    EngineRenderingResolution(&width, &height);
    // The rebuild makes no more than that: it is what the surface will have.
    width = BoundRenderingSize(width);
    height = BoundRenderingSize(height);
    EngineGetSurfaceSize(&surfaceWidth, &surfaceHeight);
    const int32_t samples = EngineAntiAliasingSamples(0);
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    const OrvelDisplaySurfaceBase* surface = main != nullptr ? main->Surface() : nullptr;
    // The surface is kept only if every setting matches and no layout marked it; a missing surface
    // falls through to the rebuild. The width and height compared are the bounded ones, since an
    // oversized request would otherwise differ on each check and rebuild every time. Sample counts
    // matter only where multisampling is supported.
    if (surface != nullptr && surface->use32BitColor == EngineWants32BitColor() &&
        surface->use24BitDepth == EngineWants24BitDepth() && surface->targetWidth == width &&
        surface->targetHeight == height && surface->systemWidth == surfaceWidth && surface->systemHeight == surfaceHeight &&
        (!GetGlesSurfaceCaps().multisample || surface->msaaSamples == samples) && !m_RecreateView)
        return;
    RecreateGLESSurface();
}

// Rebuilds without checking for a need. Before graphics are ready, or without a main display, it
// only clears the mark.
void OrvelView::RecreateGLESSurface()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (controller != nullptr && controller->IsGfxReady() && main != nullptr)
    {
        uint32_t width = 0, height = 0;
        EngineRenderingResolution(&width, &height);
        RenderingSurfaceParams params;
        params.msaaSamples = EngineAntiAliasingSamples(0);
        params.renderWidth = static_cast<int32_t>(width);
        params.renderHeight = static_cast<int32_t>(height);
        params.use32BitColor = EngineWants32BitColor() != 0;
        params.use24BitDepth = EngineWants24BitDepth() != 0;
        params.useTextureCache = false;
        // Passed by pointer ahead of the rebuild, so changes the delegate makes to the parameters
        // take effect in it.
        RenderDelegateBeforeSurfaceRecreate(&params);
        main->RecreateSurface(params);
        // The delegate hears of the rebuild once the engine renders into it.
        EngineSetRenderSurfacesAfterRecreate(main->Surface()->renderColorBuffer, main->Surface()->renderDepthBuffer);
        RenderDelegateAfterSurfaceRecreate();
        // Until the engine is ready the buffers are replaced but no frame is run.
        if (controller->IsEngineReady())
        {
            // The rebuilt buffers are drawn once before anything is shown.
            controller->SetPresentSuppressed(true);
            if (!EngineIsPaused())
                OrvelFrameStep();
            controller->SetPresentSuppressed(false);
        }
    }
    m_RecreateView = false;
}

const char* const kOrvelViewWillRotate = "kOrvelViewWillRotate";
const char* const kOrvelViewDidRotate = "kOrvelViewDidRotate";

// The orientation is stored first, so the delegate and the observers already read the new value
// from ContentOrientation().
void OrvelView::WillRotateTo(int orientation)
{
    SetContentOrientation(orientation);
    RenderDelegateOrientationChange(orientation);
    NotificationCenter::Default().Post(kOrvelViewWillRotate, this);
}

void OrvelView::DidRotate()
{
    // Set by a layout that changed the size. A half turn keeps 320 by 480 as it is, so nothing is
    // rebuilt or drawn here and only the notification goes out.
    if (m_RecreateView)
    {
        RecreateGLESSurface();
        OrvelAppController* controller = OrvelAppController::Shared();
        // The rebuild has already drawn one frame with presenting suppressed; this second one can
        // be shown.
        if (controller != nullptr && controller->IsEngineReady() && !EngineIsPaused())
            OrvelFrameStep();
    }
    NotificationCenter::Default().Post(kOrvelViewDidRotate, this);
}

// The four touch handlers differ only in the engine call they make. They pass the addresses of the
// caller's objects, and the view keeps neither.
void OrvelView::TouchesBegan(const UITouchSet& touches, const UIEvent& event)
{
    EngineTouchesBegan(&touches, &event);
}

void OrvelView::TouchesMoved(const UITouchSet& touches, const UIEvent& event)
{
    EngineTouchesMoved(&touches, &event);
}

void OrvelView::TouchesEnded(const UITouchSet& touches, const UIEvent& event)
{
    EngineTouchesEnded(&touches, &event);
}

void OrvelView::TouchesCancelled(const UITouchSet& touches, const UIEvent& event)
{
    EngineTouchesCancelled(&touches, &event);
}
