/*
 * Keeps one connection per screen and carries each through its life: view, drawing surface,
 * presented frames, teardown. The manager follows screen connects and disconnects, and its frame
 * steps walk the connections that have a surface, branching to Metal or OpenGL ES by the API. A
 * connection needs its view before InitRendering, because the surface takes its layer from the
 * view; RecreateSurface then sizes the buffers and rebuilds those whose settings changed. One GPU
 * size limit, learned when a surface is made, is shared by all displays.
 */
#include "Classes/Orvel/DisplayManager.h"
#include <GLES2/gl2.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/MetalDevice.h"
#include "Classes/Orvel/MetalHelper.h"
#include "Platform/Metal/Metal.h"
#include "Classes/Orvel/ShellAssert.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/OrvelView.h"
#include "Platform/EGL/ScreenWindow.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/ShellServices.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
// Made by Initialize or by the first Instance call, and deleted by Destroy. The notification
// handlers reach the manager through this pointer, so they do nothing while it is null.
DisplayManager* s_Instance = nullptr;

// Compares a screen size with a recorded one exactly: 750.0 matches 750. A double holds each
// 32-bit value without rounding, so the conversion loses nothing.
bool SameSize(double a, uint32_t b)
{
    return a == static_cast<double>(b);
}

// The largest side of a Metal texture on the devices this runs on.
constexpr uint32_t kMetalMaxTextureSize = 16384;
// The largest side a rendering buffer of the API may have (0: not known yet).
int32_t s_RenderingSizeLimitAPI = apiNone;
// Valid only for the API recorded beside it. It stays 0 when the GL query gives no usable answer,
// and the next surface made then asks again.
uint32_t s_RenderingSizeLimit = 0;

uint32_t RenderingSizeLimit()
{
    // A limit learned under one API says nothing about another, so after a change of API it counts
    // as unknown until a surface of the new API is made.
    return s_RenderingSizeLimitAPI == OrvelSelectedRenderingAPI() ? s_RenderingSizeLimit : 0;
}

// Called for each new surface, but asks the GPU only while the limit for that surface's API is
// unknown. The surface's api and context must already be set.
void LearnRenderingSizeLimit(const OrvelDisplaySurfaceBase* surface)
{
    if (surface == nullptr || (s_RenderingSizeLimitAPI == surface->api && s_RenderingSizeLimit != 0))
        return;
    s_RenderingSizeLimitAPI = surface->api;
    // Cleared before the early return below, so a GL surface without a context leaves the limit
    // unknown rather than keeping another API's number.
    s_RenderingSizeLimit = 0;
    if (surface->api == apiMetal)
    {
        s_RenderingSizeLimit = kMetalMaxTextureSize;
        return;
    }
    if (static_cast<const OrvelDisplaySurfaceGLES*>(surface)->context == nullptr)
        return;
    // The target is a texture and the depth a renderbuffer: both must fit.
    EAGLContextScope scope(surface);
    // Start at zero so that a query that writes nothing is seen as failed by the check below.
    GLint texture = 0;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    // The smaller one counts: a texture limit of 4096 with a renderbuffer limit of 8192 gives
    // 4096.
    if (texture > 0 && renderbuffer > 0)
        s_RenderingSizeLimit = static_cast<uint32_t>(std::min(texture, renderbuffer));
}

// A wanted rendering side beyond what the GPU can make would leave the
// display without buffers (or bring the driver down): it gets the largest.
int32_t BoundedRenderingSide(int32_t wanted, const char* side)
{
    const uint32_t limit = RenderingSizeLimit();
    // Zero and negative sides pass unchanged, since they ask for the screen's size. The test for
    // them also has to come before the cast, which would turn -1 into a huge unsigned number. With
    // a limit of 16384, a wanted 20000 becomes 16384 and 1920 stays.
    if (limit == 0 || wanted <= 0 || static_cast<uint32_t>(wanted) <= limit)
        return wanted;
    std::fprintf(stderr, "Rendering %s %d is more than the largest buffer of %u pixels: %u is used\n", side, wanted,
                 limit, limit);
    return static_cast<int32_t>(limit);
}

// How a display is named in the shell's messages.
std::string DisplayName(const UIScreen* screen)
{
    if (screen == UIScreen::MainScreen())
        return "The main display";
    // A null screen or a negative index gets the general name, so messages can be written for
    // screens that have no number.
    return screen != nullptr && screen->DisplayIndex() >= 0 ? "Display " + std::to_string(screen->DisplayIndex())
                                                            : std::string("A secondary display");
}

// Frees the platform buffers, then the engine's records, then the context or the Metal objects,
// and the record last. The base struct has no virtual destructor, so each branch must delete
// through the concrete type.
void DestroySurface(OrvelDisplaySurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (surface->api != apiMetal)
    {
        auto* gles = static_cast<OrvelDisplaySurfaceGLES*>(surface);
        // A record without a context has no GL objects: its steps would only
        // touch whichever context is current (the main display's).
        if (gles->context != nullptr)
        {
            DestroySystemBufferGLES(gles);
            DestroyTargetBuffersGLES(gles);
            DestroyDepthBufferGLES(gles);
        }
        DestroyEngineSurfacesGLES(gles);
        // The current context must not point at an object about to be deleted. Another display's
        // context stays current.
        if (EAGLContext::CurrentContext() == gles->context)
            EAGLContext::SetCurrentContext(nullptr);
        delete gles->context;
        delete gles;
        return;
    }
    auto* metal = static_cast<OrvelDisplaySurfaceMTL*>(surface);
    DestroySystemBufferMTL(metal);
    DestroyTargetBuffersMTL(metal);
    DestroyDepthBufferMTL(metal);
    DestroyEngineSurfacesMTL(metal);
    ReleaseDisplayObjectsMTL(metal);
    delete metal;
}
} // namespace

uint32_t BoundRenderingSize(uint32_t size)
{
    // The zero check matters: taking the minimum with an unknown limit of 0 would shrink each size
    // to nothing.
    const uint32_t limit = RenderingSizeLimit();
    return limit != 0 ? std::min(size, limit) : size;
}

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(screen)
{
    // A first size from the screen itself, used until a view exists; UpdateScreenSize then
    // replaces it with the view's bounds times the scale.
    m_ScreenWidth = screen != nullptr ? screen->PixelWidth() : 0.0;
    m_ScreenHeight = screen != nullptr ? screen->PixelHeight() : 0.0;
}

// An owned view is a member and so is destroyed after this body: its layer is still there while
// the surface that points at it is taken down.
DisplayConnection::~DisplayConnection()
{
    DestroySurface(m_Surface);
    m_Surface = nullptr;
    // The surface's contexts drew on the window: it goes after them.
    ScreenWindow::CloseOnDisplay(m_PlatformWindow);
    m_PlatformWindow = nullptr;
}

// Reads the record before casting it, so the surface must exist; callers in this code check
// Surface() first.
OrvelDisplaySurfaceGLES* DisplayConnection::SurfaceGLES() const
{
    SHELL_ASSERT_MSG(m_Surface->api != apiMetal, "_surface->api != apiMetal");
    return static_cast<OrvelDisplaySurfaceGLES*>(m_Surface);
}

OrvelDisplaySurfaceMTL* DisplayConnection::SurfaceMTL() const
{
    SHELL_ASSERT_MSG(m_Surface->api == apiMetal, "_surface->api == apiMetal");
    return static_cast<OrvelDisplaySurfaceMTL*>(m_Surface);
}

void DisplayConnection::UpdateScreenSize()
{
    // Without a view the size taken from the screen in the constructor stands.
    if (m_View == nullptr)
        return;
    const float scale = ScreenScale(m_Screen);
    // Bounds are in points and the result is in pixels: a view of 375 by 667 at scale 2 gives 750
    // by 1334. The layer below gets the bounds unscaled.
    m_ScreenWidth = m_View->BoundsWidth() * scale;
    m_ScreenHeight = m_View->BoundsHeight() * scale;
    // The GL layer's storage is made from its bounds: they follow the view's,
    // which a turned interface lays out anew.
    if (EAGLLayer* layer = m_View->Layer())
    {
        layer->boundsWidth = m_View->BoundsWidth();
        layer->boundsHeight = m_View->BoundsHeight();
    }
}

// Returns the connection itself, also when a view already exists; in that case both arguments are
// ignored.
DisplayConnection* DisplayConnection::CreateView(bool useRenderingView, bool showRightAway)
{
    if (m_View != nullptr)
        return this;
    const float width = static_cast<float>(m_Screen->BoundsWidth());
    const float height = static_cast<float>(m_Screen->BoundsHeight());
    if (m_Screen == UIScreen::MainScreen())
    {
        OrvelAppController* controller = OrvelAppController::Shared();
        // The application controller supplies this view and the connection only points at it.
        // m_OwnedView stays empty, so the connection's end does not delete the main view.
        m_View = controller != nullptr ? controller->InitOrvelView() : nullptr;
        SHELL_ASSERT_MSG(m_View != nullptr, "You MUST use OrvelView subclass as orvel view");
    }
    else
    {
        // A plain view draws nothing here: every secondary view renders.
        m_OwnedView = std::make_unique<OrvelRenderingView>(0.0F, 0.0F, width, height);
        m_View = m_OwnedView.get();
        // Headless there is no window to open, and the view's layer gets a null window. A failed
        // open ends the same way, with a message, and the display goes on without a window.
        if (ScreenWindow::IsOpen())
        {
            std::string error;
            const std::string title = "Player (display " + std::to_string(m_Screen->DisplayIndex()) + ")";
            m_PlatformWindow = ScreenWindow::OpenOnDisplay(m_Screen->DisplayIndex(), static_cast<int>(width),
                                                           static_cast<int>(height), title.c_str(), &error);
            if (m_PlatformWindow == nullptr)
                std::fprintf(stderr, "No window for display %d: %s; it draws off screen\n", m_Screen->DisplayIndex(),
                             error.c_str());
        }
        if (m_View->Layer() != nullptr)
            m_View->Layer()->window = m_PlatformWindow;
    }
    m_View->SetContentScaleFactor(ScreenScale(m_Screen));
    // Needs m_View set. From here the pixel size and the layer's bounds come from the view.
    UpdateScreenSize();
    if (showRightAway)
        m_WindowVisible = true;
    (void)useRenderingView;
    return this;
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    // Only records the state that WindowVisible reports; the platform window is not touched here.
    m_WindowVisible = show;
}

// Makes the surface record and its context or command queue, but no buffers; those come from
// RecreateSurface. Repeated calls do nothing. The layer is read from the view once, here, so
// CreateView has to come first.
void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    const int32_t api = OrvelSelectedRenderingAPI();
    if (api == apiMetal)
    {
        auto* surface = new OrvelDisplaySurfaceMTL();
        surface->layer = m_View != nullptr ? m_View->MetalLayer() : nullptr;
        surface->device = OrvelGetMetalDevice();
        // The record holds a reference of its own to the device, which other displays use too.
        MetalRetain(surface->device);
        // Without a device the queue stays null, and the record is still made.
        surface->commandQueue = surface->device != nullptr ? surface->device->NewCommandQueue() : nullptr;
        m_Surface = surface;
    }
    else
    {
        auto* surface = new OrvelDisplaySurfaceGLES();
        surface->layer = m_View != nullptr ? m_View->Layer() : nullptr;
        OrvelAppController* controller = OrvelAppController::Shared();
        std::string error;
        surface->context = CreateDisplayContextGLES(controller != nullptr ? controller->Context() : nullptr, &error);
        // The record stays, with its screen's size but no buffers: the
        // engine finds no render buffers for the display and draws its
        // cameras on the main one.
        if (surface->context == nullptr)
            std::fprintf(stderr, "%s got no OpenGL ES context (%s): nothing is drawn on it\n",
                         DisplayName(m_Screen).c_str(), error.empty() ? "no reason given" : error.c_str());
        m_Surface = surface;
    }
    // Set before the limit is learned, and needed later by each step that casts the record: the
    // api value is what tells which concrete type it is.
    m_Surface->api = api;
    LearnRenderingSizeLimit(m_Surface);
}

// Brings the surface to the wanted settings. It first compares them with the record, then stores
// them, then rebuilds only the parts affected. It can be called without a surface, since
// InitRendering makes one when needed.
void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& wanted)
{
    RenderingSurfaceParams params = wanted;
    params.renderWidth = BoundedRenderingSide(params.renderWidth, "width");
    params.renderHeight = BoundedRenderingSide(params.renderHeight, "height");
    InitRendering();
    UpdateScreenSize();
    OrvelDisplaySurfaceBase* surface = m_Surface;
    const bool multisampleSupported = GetGlesSurfaceCaps().multisample;
    // All the comparisons must be made before the fields are overwritten below, or nothing would
    // ever look changed.
    const bool systemSizeChanged = !SameSize(m_ScreenWidth, surface->systemWidth) || !SameSize(m_ScreenHeight, surface->systemHeight);
    const bool msaaChanged = multisampleSupported && surface->msaaSamples != params.msaaSamples;
    // The last two cases catch a return to the screen's size: with a 2048 by 1536 screen and a
    // 1024 by 768 target, a request of 0 by 0 differs because 1024 is not 2048.
    const bool targetSizeChanged =
        (params.renderWidth > 0 && static_cast<uint32_t>(params.renderWidth) != surface->targetWidth) ||
        (params.renderHeight > 0 && static_cast<uint32_t>(params.renderHeight) != surface->targetHeight) ||
        (params.renderWidth <= 0 && surface->targetWidth != surface->systemWidth) ||
        (params.renderHeight <= 0 && surface->targetHeight != surface->systemHeight);
    const bool cacheChanged = (surface->useTextureCache != 0) != params.useTextureCache;
    const bool depthChanged = (surface->use24BitDepth != 0) != params.use24BitDepth;

    surface->use32BitColor = params.use32BitColor;
    surface->use24BitDepth = params.use24BitDepth;
    surface->useTextureCache = params.useTextureCache;
    surface->systemWidth = static_cast<uint32_t>(m_ScreenWidth);
    surface->systemHeight = static_cast<uint32_t>(m_ScreenHeight);
    surface->targetWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : surface->systemWidth;
    surface->targetHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : surface->systemHeight;
    // Without multisample support the count is held at 0 and msaaChanged stays false, so asking
    // for 4 samples does not cause a rebuild each time.
    surface->msaaSamples = multisampleSupported ? params.msaaSamples : 0;

    // Colour and depth buffers are drawn into together, so both depend on sample count and size.
    // The texture cache concerns only the target, and the depth format only the depth buffer.
    const bool rebuildTarget = msaaChanged || cacheChanged || systemSizeChanged || targetSizeChanged;
    const bool rebuildDepth = msaaChanged || depthChanged || systemSizeChanged || targetSizeChanged;
    if (surface->api == apiMetal)
    {
        auto* metal = static_cast<OrvelDisplaySurfaceMTL*>(surface);
        // Outside a frame there is no drawable texture: the system part is
        // rebuilt every time.
        const bool rebuildSystem = systemSizeChanged || metal->drawableTexture == nullptr;
        if (rebuildSystem)
            CreateSystemBufferMTL(metal);
        if (rebuildTarget)
            CreateTargetBuffersMTL(metal);
        if (rebuildDepth)
            CreateDepthBufferMTL(metal);
        // Comes last because the engine's records describe the platform buffers made above.
        if (rebuildTarget || rebuildSystem)
            CreateEngineSurfacesMTL(metal);
        return;
    }
    auto* gles = static_cast<OrvelDisplaySurfaceGLES*>(surface);
    // The sizes and settings are already stored at this point, so the display still reports them
    // although it has no buffers.
    if (gles->context == nullptr)
        return;
    const bool rebuildSystem = systemSizeChanged || gles->systemFramebuffer == 0;
    if (rebuildSystem)
        CreateSystemBufferGLES(gles);
    if (rebuildTarget)
        CreateTargetBuffersGLES(gles);
    // A system part built while no depth buffer exists also asks for one, even if no depth setting
    // changed.
    if (rebuildDepth || (rebuildSystem && gles->depthRenderbuffer == 0))
        CreateDepthBufferGLES(gles);
    if (rebuildTarget || rebuildSystem)
        CreateEngineSurfacesGLES(gles);
}

// Shows the finished frame first and only then applies a requested resolution, so the buffers are
// not replaced while their picture is still waiting to be shown.
void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    if (m_Surface->api != apiMetal)
    {
        // Without a context there is nothing to resolve or show.
        if (SurfaceGLES()->context != nullptr)
        {
            PreparePresentGLES(SurfaceGLES());
            PresentGLES(SurfaceGLES());
        }
    }
    else
    {
        PreparePresentMTL(SurfaceMTL());
        PresentMTL(SurfaceMTL());
    }
    if (m_NeedRecreateSurface)
    {
        // Starts from the surface's present settings, so that a resolution request changes the
        // size and leaves samples and colour and depth formats as they were.
        RenderingSurfaceParams params;
        params.msaaSamples = m_Surface->msaaSamples;
        params.renderWidth = static_cast<int32_t>(m_RequestedWidth);
        params.renderHeight = static_cast<int32_t>(m_RequestedHeight);
        params.use32BitColor = m_Surface->use32BitColor != 0;
        params.use24BitDepth = m_Surface->use24BitDepth != 0;
        params.useTextureCache = m_Surface->textureCache != nullptr;
        RecreateSurface(params);
        m_NeedRecreateSurface = false;
        // Keeps the size really used, not the one asked for: a request of 0 becomes the screen's
        // width, and one above the limit becomes the limit.
        m_RequestedWidth = m_Surface->targetWidth;
        m_RequestedHeight = m_Surface->targetHeight;
    }
}

// Nothing is rebuilt here. Several requests before the next present collapse into the last one,
// and a side of 0 or less means the screen's size.
void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

void DisplayManager::Initialize()
{
    // Fires also when an earlier Instance call has already made the manager, so Initialize must
    // come before any use.
    SHELL_ASSERT_MSG(s_Instance == nullptr, "[DisplayManager Initialize] called after creating handler");
    s_Instance = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new DisplayManager();
    return *s_Instance;
}

void DisplayManager::Destroy()
{
    // The pointer is cleared only after the destructor has run; a later Initialize or Instance
    // then makes a new manager.
    delete s_Instance;
    s_Instance = nullptr;
}

DisplayManager::DisplayManager()
{
    // The handler goes through s_Instance, which is still null while this constructor runs, so a
    // notification posted that early is ignored. The token is kept for the destructor to
    // unsubscribe with.
    m_ConnectToken = NotificationCenter::Default().AddObserver(kUIScreenDidConnectNotification, [](const PostedNotification& posted) {
        if (s_Instance != nullptr)
            s_Instance->ScreenDidConnect(static_cast<UIScreen*>(const_cast<void*>(posted.object)));
    });
    m_DisconnectToken = NotificationCenter::Default().AddObserver(kUIScreenDidDisconnectNotification, [](const PostedNotification& posted) {
        if (s_Instance != nullptr)
            s_Instance->ScreenDidDisconnect(static_cast<UIScreen*>(const_cast<void*>(posted.object)));
    });
    for (UIScreen* screen : UIScreen::Screens())
        RegisterScreen(screen);
    // When the platform lists no screens, the main one is registered anyway, so that there is a
    // connection to serve as the main display.
    if (m_Connections.empty())
        RegisterScreen(UIScreen::MainScreen());
    // Looked up after registration. Until this is set, RegisterScreen's guard for the main screen
    // does not apply, which lets the main screen in the first time.
    m_MainDisplay = Display(UIScreen::MainScreen());
}

DisplayManager::~DisplayManager()
{
    // Unsubscribed before any connection goes, so no screen notification can reach a manager that
    // is half taken down.
    NotificationCenter::Default().RemoveObserver(m_ConnectToken);
    NotificationCenter::Default().RemoveObserver(m_DisconnectToken);
    // Secondary displays first: their contexts share with the main one's.
    for (UIScreen* screen : std::vector<UIScreen*>(m_Order.rbegin(), m_Order.rend()))
        m_Connections.erase(screen);
}

void DisplayManager::RegisterScreen(UIScreen* screen)
{
    if (screen == nullptr)
        return;
    // The main display keeps its connection for the whole process: its view
    // is the main view and the engine renders into its record.
    if (m_MainDisplay != nullptr && screen == m_MainDisplay->Screen())
        return;
    auto found = m_Connections.find(screen);
    if (found == m_Connections.end())
    {
        // The order list and the map change together: DisplayCount reads the list, and lookups
        // read the map.
        m_Order.push_back(screen);
        m_Connections[screen] = std::make_unique<DisplayConnection>(screen);
        return;
    }
    // A screen reported again gets a new connection; cameras that render
    // into the old one's buffers are given back to the back buffer first.
    if (const OrvelDisplaySurfaceBase* surface = found->second->Surface())
        EngineScreenDidDisconnect(surface->renderColorBuffer, surface->renderDepthBuffer);
    // The assignment destroys the old connection with its surface and window. The screen keeps its
    // place in the order, and the new connection starts without a view or surface.
    found->second = std::make_unique<DisplayConnection>(screen);
}

DisplayConnection* DisplayManager::Display(UIScreen* screen) const
{
    auto found = m_Connections.find(screen);
    // Null for a screen that was never registered or has gone; callers test for it.
    return found != m_Connections.end() ? found->second.get() : nullptr;
}

void DisplayManager::UpdateDisplayListInOrvel()
{
    EngineRefreshDisplayList(this);
}

// Walks m_Order because the map is sorted by pointer value, which has no meaning for drawing
// order. The list holds plain pointers, valid only until a connection is replaced or erased.
DisplayManager::DisplayList DisplayManager::DisplaysWithSurface() const
{
    DisplayList displays;
    for (UIScreen* screen : m_Order)
    {
        DisplayConnection* connection = Display(screen);
        if (connection != nullptr && connection->Surface() != nullptr)
            displays.push_back(connection);
    }
    return displays;
}

void DisplayManager::PrepareFrameRendering()
{
    const bool hasMain = m_MainDisplay != nullptr && m_MainDisplay->Surface() != nullptr;
    // Metal's step runs even without a main surface and is then given null, while the OpenGL ES
    // step is skipped.
    if (OrvelSelectedRenderingAPI() == apiMetal)
        PrepareMainFrameMTL(hasMain ? m_MainDisplay->SurfaceMTL() : nullptr);
    else if (hasMain)
        PrepareMainFrameGLES(m_MainDisplay->SurfaceGLES());
}

void DisplayManager::StartFrameRendering()
{
    // OpenGL ES displays start their frames with nothing to do.
    for (DisplayConnection* connection : DisplaysWithSurface())
        if (connection->Surface()->api == apiMetal)
            StartDisplayFrameMTL(connection->SurfaceMTL());
}

void DisplayManager::Present()
{
    // Goes over a list made beforehand. Each connection may rebuild its buffers during its own
    // present, but its surface record stays the same object.
    for (DisplayConnection* connection : DisplaysWithSurface())
    {
        connection->Present();
        // Scaling a secondary display's target onto its screen made that
        // screen the device's back buffer: the main display's render pair
        // is again, so nothing after the present draws on a secondary screen
        // (or on one that goes before the next frame).
        const OrvelDisplaySurfaceBase* surface = connection->Surface();
        if (connection != m_MainDisplay && surface->api != apiMetal &&
            static_cast<const OrvelDisplaySurfaceGLES*>(surface)->targetTexture != 0 && m_MainDisplay != nullptr &&
            m_MainDisplay->Surface() != nullptr)
            PrepareMainFrameGLES(m_MainDisplay->SurfaceGLES());
    }
}

void DisplayManager::TeardownRendering()
{
    // OpenGL ES displays end their frames with nothing to do.
    for (DisplayConnection* connection : DisplaysWithSurface())
        if (connection->Surface()->api == apiMetal)
            EndDisplayFrameMTL(connection->SurfaceMTL());
    // Runs once, after the Metal displays have ended their own frames.
    if (OrvelSelectedRenderingAPI() == apiMetal)
        FinishMainFrameMTL();
}

void DisplayManager::ScreenDidConnect(UIScreen* screen)
{
    // A known secondary screen is replaced here and a new one is added; the engine's list is
    // refreshed afterwards so that it sees the result.
    RegisterScreen(screen);
    UpdateDisplayListInOrvel();
}

void DisplayManager::ScreenDidDisconnect(UIScreen* screen)
{
    DisplayConnection* connection = Display(screen);
    // m_MainDisplay is a plain pointer into the map, so erasing this connection would leave it
    // pointing at freed memory.
    if (connection != nullptr && connection == m_MainDisplay)
    {
        std::fprintf(stderr, "A disconnect of the main screen is ignored: its display stays\n");
        return;
    }
    // The engine has to let go of the render buffers while they still exist; the erase below
    // destroys them with the connection.
    if (connection != nullptr && connection->Surface() != nullptr)
        EngineScreenDidDisconnect(connection->Surface()->renderColorBuffer, connection->Surface()->renderDepthBuffer);
    if (connection != nullptr)
    {
        m_Connections.erase(screen);
        m_Order.erase(std::remove(m_Order.begin(), m_Order.end(), screen), m_Order.end());
    }
    // Also runs for a screen that was not registered; the list is then refreshed with the same
    // connections.
    UpdateDisplayListInOrvel();
}
