// The application delegate's rendering side: API selection, the display
// link and its frame, and the engine's graphics callbacks.
#include <dlfcn.h>
#include <algorithm>
#include <cstdio>
#include "Classes/Orvel/AppControllerNotifications.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/MotionSensors.h"
#include "Classes/Orvel/RenderPluginDelegate.h"
#include "Classes/Orvel/DisplayManager.h"
#include "Classes/Orvel/FixedFrameClock.h"
#include "Classes/Orvel/RecordedInput.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/MetalDevice.h"
#include "Classes/Orvel/MetalHelper.h"
#include "Classes/Orvel/ShellAssert.h"
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/OrvelViewController.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/ScreenWindow.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/ShellServices.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Utilities.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
// A plain pointer with no ownership. ApplicationDidFinishLaunching sets it before anything else
// reads it, and the destructor clears it. The free functions below reach the delegate through it
// and handle null.
OrvelAppController* s_Shared = nullptr;
FrameStepObserver s_FrameStepObserver = nullptr;
constexpr const char* kMetalBundlePath = "/System/Library/Frameworks/Metal.framework";
// Frame intervals are computed against this fixed figure, whatever the screen reports.
constexpr double kDisplayRefreshRate = 60.0;
// Holds a reference of its own, taken in UseMetalDeviceForSelection. While set, it takes
// precedence over the run-time lookup of the framework.
MTLDevice* s_DeviceForSelection = nullptr;

// Hands the observer the step's name together with the context current at that moment, so it can
// tell which context each step of a frame left behind.
void NoteFrameStep(const char* step)
{
    if (s_FrameStepObserver != nullptr)
        s_FrameStepObserver(step, EAGLContext::CurrentContext());
}

// Null when no delegate is shared or there is no main display, as well as when the display has no
// surface yet; callers that dereference the result must check it.
OrvelDisplaySurfaceBase* MainSurface()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    DisplayConnection* main = controller != nullptr ? controller->MainDisplay() : nullptr;
    return main != nullptr ? main->Surface() : nullptr;
}
} // namespace

OrvelAppController::OrvelAppController() = default;

// The order matters: what can still call into the delegate (sensors, display link, run-loop
// sources) is stopped before the screens, context, device and window those callbacks might use are
// let go.
OrvelAppController::~OrvelAppController()
{
    OrvelStopMotionSensors();
    ReleaseViewHierarchy();
    // Another delegate may have been shared since; its registration must survive this one's end.
    if (s_Shared == this)
        s_Shared = nullptr;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->Invalidate();
    if (m_WindowSource != 0)
        ScreenWindow::SetKeyEvents(false);
    RunLoop::Main().RemoveSource(m_WindowSource);
    RunLoop::Main().RemoveSource(m_URLSource);
    RunLoop::Main().RemoveSource(m_GameServiceSource);
    // The run is over and the engine down: the displays' screens leave the
    // platform's list without the disconnect that would reach the engine.
    std::vector<UIScreen*> screens = UIScreen::Screens();
    // The platform's list holds raw pointers to screens that m_VideoScreens owns. They are taken
    // out and the list stored back before the clear below, or it would keep pointers to destroyed
    // screens.
    for (const VideoScreen& entry : m_VideoScreens)
        screens.erase(std::remove(screens.begin(), screens.end(), entry.screen.get()), screens.end());
    UIScreen::SetScreens(screens);
    m_VideoScreens.clear();
    // The window's contexts go before the window.
    m_Context.reset();
    MetalRelease(m_MetalDevice);
    if (m_OpenedWindow)
        ScreenWindow::Close();
}

OrvelAppController* OrvelAppController::Shared()
{
    return s_Shared;
}

void OrvelAppController::SetShared(OrvelAppController* controller)
{
    s_Shared = controller;
}

// Tries two sources in turn: a device supplied beforehand, then the system's framework. On failure
// it returns false with the reason in m_SelectionError, and SelectRenderingAPI moves on to OpenGL
// ES.
bool OrvelAppController::CreateMetalDeviceForSelection()
{
    m_Tried.push_back(apiMetal);
    if (s_DeviceForSelection != nullptr)
    {
        // The delegate takes a reference of its own, which its destructor releases; the one behind
        // s_DeviceForSelection stays separate.
        s_DeviceForSelection->Retain();
        m_MetalDevice = s_DeviceForSelection;
        return true;
    }
    // The framework is looked up at run time; a system without it has no Metal.
    void* bundle = dlopen(kMetalBundlePath, RTLD_LAZY | RTLD_LOCAL);
    if (bundle == nullptr)
    {
        m_SelectionError = std::string("Metal: ") + kMetalBundlePath + " could not be loaded";
        return false;
    }
    typedef void* (*CreateDevice)();
    auto create = reinterpret_cast<CreateDevice>(dlsym(RTLD_DEFAULT, "MTLCreateSystemDefaultDevice"));
    void* device = create != nullptr ? create() : nullptr;
    if (device != nullptr)
    {
        // Kept with its bundle; this system has no such framework to give one.
        m_MetalBundle = bundle;
        return true;
    }
    // Without a device nothing needs the framework, so the handle is given back here; on success
    // it stays open in m_MetalBundle.
    dlclose(bundle);
    m_SelectionError = "Metal: no system default device";
    return false;
}

bool OrvelAppController::CreateEAGLContextForSelection(int32_t api)
{
    // Recorded before the attempt, so m_Tried lists failures too, in the order they were made.
    m_Tried.push_back(api);
    std::string error;
    m_Context = EAGLContext::Create(api, nullptr, &error);
    // The API number doubles as the major version in the text: 2 reads "OpenGL ES 2.0: ...". Each
    // failure overwrites the one before, so the log shows the last reason.
    if (m_Context == nullptr)
        m_SelectionError = "OpenGL ES " + std::to_string(api) + ".0: " + error;
    return m_Context != nullptr;
}

// Takes the first API that works, in the order Metal, OpenGL ES 3, OpenGL ES 2. The first two also
// need system 8.0, so an older system goes straight to ES 2. The && chains keep a device or
// context from being created for an API that is not allowed. It must run once, before the main
// view is created, because the view class is set up for the chosen API at the end.
void OrvelAppController::SelectRenderingAPI()
{
    SHELL_ASSERT_MSG(!m_ApiSelected, "[OrvelAppController selectRenderingApi] called twice");
    m_ApiSelected = true;
    const bool ios8 = GetSystemVersionFlags().atLeast80;
    // An API without a device in this player is never tried.
    const auto allowed = [](int32_t api) { return EngineSupportsRenderingApi(api) != 0 && ShellHasDeviceForAPI(api); };
    if (ios8 && allowed(apiMetal) && CreateMetalDeviceForSelection())
        m_API = apiMetal;
    else if (ios8 && allowed(apiOpenGLES3) && CreateEAGLContextForSelection(apiOpenGLES3))
        m_API = apiOpenGLES3;
    else if (allowed(apiOpenGLES2) && CreateEAGLContextForSelection(apiOpenGLES2))
        m_API = apiOpenGLES2;
    else
    {
        // An empty m_SelectionError here means that no creation was even attempted, hence the
        // separate wording in the log.
        m_API = apiNone;
        // The graphics start-up then fails and ends the process; this line
        // says why.
        std::fprintf(stderr, "No rendering API could be created: %s\n",
                     m_SelectionError.empty() ? "the player settings allow none" : m_SelectionError.c_str());
    }
    OrvelRenderingView::InitializeForAPI(m_API);
}

int32_t OrvelAppController::RenderingAPI() const
{
    SHELL_ASSERT_MSG(m_ApiSelected, "[OrvelAppController renderingAPI] called before [OrvelAppController selectRenderingApi]");
    return m_API;
}

// Builds the view on the first call and returns the same one afterwards; the delegate keeps
// ownership. The layer takes the window's handle at that moment, so the window has to be opened
// earlier, as the launch does.
OrvelView* OrvelAppController::InitOrvelView()
{
    if (m_MainView == nullptr)
    {
        m_MainView = InitOrvelViewImpl();
        SHELL_ASSERT_MSG(m_MainView != nullptr, "initOrvelViewImpl must return a view");
        if (m_MainView->Layer() != nullptr)
            m_MainView->Layer()->window = ScreenWindow::Handle();
    }
    return m_MainView.get();
}

std::unique_ptr<OrvelView> OrvelAppController::InitOrvelViewImpl()
{
    return OrvelView::FromMainScreen();
}

DisplayConnection* OrvelAppController::MainDisplay() const
{
    return DisplayManager::Instance().MainDisplay();
}

void OrvelAppController::CreateDisplayLink()
{
    const int rate = EngineTargetFrameRate();
    // The division truncates: a target of 30 gives 2 refreshes per frame, and 25 gives 2.4, cut to
    // 2, so frames come at 30 a second. A target above 60 gives 0, which the assertion below
    // rejects.
    const int interval = static_cast<int>(kDisplayRefreshRate / rate);
    SHELL_ASSERT_MSG(interval >= 1, "animationFrameInterval >= 1");
    std::fprintf(stderr, "Frames: target rate %d, one every %d refreshes\n", rate, interval);
    m_DisplayLink = std::make_unique<CADisplayLink>([this](CADisplayLink&) { RepaintDisplayLink(); });
    m_DisplayLink->SetFrameInterval(interval);
    m_DisplayLink->SetPaced(!FramesRunBackToBack());
    m_DisplayLink->AddToRunLoop(RunLoop::Main());
}

// Both conditions count: with a window open, frames keep the display's pace even under the fixed
// clock.
bool OrvelAppController::FramesRunBackToBack() const
{
    return UsesFixedFrameTime() && !ScreenWindow::IsOpen();
}

// One tick makes one frame: the link is paused, the frame is queued on the main run loop, and the
// link resumes after it. The link resumes even when the frame was skipped, so ticks go on through
// inactivity and frames restart without further help.
void OrvelAppController::RepaintDisplayLink()
{
    m_DisplayLink->SetPaused(true);
    // Ticks never pile up: the next one comes after this frame ran.
    RunLoop::Main().DispatchAsync([this] {
        // A frame queued behind a quit or the termination (the loop's last
        // turn) does not run; back to back, the next frame is always queued
        // by then.
        if (!m_Inactive && !m_Terminated && !RunLoop::Main().IsStopped())
            Repaint();
        // This block runs in a later turn than the tick, so the link is checked again before use.
        if (m_DisplayLink != nullptr)
        {
            // While no frame runs, the link keeps the refresh's rhythm
            // rather than spin.
            m_DisplayLink->SetPaced(m_Inactive || !FramesRunBackToBack());
            m_DisplayLink->SetPaused(false);
        }
    });
}

// The orientation and the surface are brought up to date before the engine draws, so the frame
// meets the current layout. Both are also done while the engine is paused; only the frame step is
// left out.
void OrvelAppController::Repaint()
{
    // No frame runs once the engine is down.
    if (m_Terminated)
        return;
    CheckOrientationRequest();
    if (m_MainView != nullptr)
        m_MainView->RecreateGLESSurfaceIfNeeded();
    if (!EngineIsPaused())
    {
        // m_Presents counts presents already made, so the first frame is prepared as number 1. A
        // frame whose present is skipped does not advance the count, and the next one gets the
        // same number.
        PrepareFrameStep(m_Presents + 1);
        OrvelFrameStep();
    }
}

// Runs when the engine reports its graphics are up. The API's own rendering set-up comes first, as
// the surface work after it relies on it.
void OrvelAppController::CallbackGfxInited()
{
    if (m_API == apiMetal)
        InitRenderingMTL();
    else
        InitRenderingGLES();
    m_GfxReady = true;
    // Plug-ins learn of the main record before its buffers are built.
    RenderDelegateMainDisplayInited(MainSurface());
    if (m_MainView != nullptr)
        m_MainView->RecreateGLESSurface();
    if (OrvelDisplaySurfaceBase* surface = MainSurface())
        surface->allowScreenshot = 1;
}

void OrvelAppController::CallbackPresent(const OrvelFrameStats*)
{
    // A skipped present is not counted, so it does not use up the frame limit. On resignation
    // m_Inactive is set only after the extra paused frame, so a present made in that frame still
    // passes here.
    if (m_PresentSuppressed || m_Inactive)
        return;
    // Counted before NoteFramePresented compares it with the limit: with a limit of 3, the third
    // present asks for termination.
    ++m_Presents;
    DisplayManager::Instance().Present();
    NoteFramePresented();
}

// Unlike CreateDisplayLink, this accepts any rate: 0 or a negative one means every refresh, and
// 120, which truncates to 0, is raised to 1. A rate of 20 gives 3.
void OrvelAppController::CallbackFramerateChange(int32_t rate)
{
    int interval = 1;
    if (rate >= 1)
        interval = static_cast<int>(kDisplayRefreshRate / rate);
    if (interval < 1)
        interval = 1;
    // Before the link exists there is nothing to adjust; CreateDisplayLink reads the engine's
    // target rate itself when it runs.
    if (m_DisplayLink == nullptr)
        return;
    // The system log says when a script changes what paces the frames.
    if (m_DisplayLink->FrameInterval() != interval)
        std::fprintf(stderr, "Frames: target rate %d, one every %d refreshes\n", rate, interval);
    m_DisplayLink->SetFrameInterval(interval);
}

void SetFrameStepObserver(FrameStepObserver observer)
{
    s_FrameStepObserver = observer;
}

// The common body of normal and paused frames. Input is polled first so that the engine's frame
// sees it, and display preparation and teardown bracket the engine's run. The context scope lasts
// until the function returns, so the observer's "teardown" note is still taken inside it.
void OrvelRunFrameStep(bool whilePaused)
{
    EAGLContextScope scope(MainSurface());
    EnginePollInput();
    NoteFrameStep("poll");
    DisplayManager::Instance().PrepareFrameRendering();
    NoteFrameStep("prepare");
    if (whilePaused)
        EngineRunFrameWhilePaused();
    else
        EngineRunFrame();
    NoteFrameStep("run");
    DisplayManager::Instance().TeardownRendering();
    NoteFrameStep("teardown");
}

void OrvelFrameStep()
{
    OrvelRunFrameStep(false);
}

void OrvelFrameStepWhilePaused()
{
    OrvelRunFrameStep(true);
}

// ---- Shell services of the rendering side ---------------------------------------
void OrvelNotifyGfxInited()
{
    if (OrvelAppController* controller = OrvelAppController::Shared())
        controller->CallbackGfxInited();
}

void OrvelNotifyPresent(const OrvelFrameStats* stats)
{
    if (OrvelAppController* controller = OrvelAppController::Shared())
        controller->CallbackPresent(stats);
}

void OrvelNotifyFramerateChange(int32_t targetFrameRate)
{
    if (OrvelAppController* controller = OrvelAppController::Shared())
        controller->CallbackFramerateChange(targetFrameRate);
}

// Gives 0 without a delegate. With one, RenderingAPI asserts that the selection has already been
// made.
int32_t OrvelSelectedRenderingAPI()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    return controller != nullptr ? controller->RenderingAPI() : 0;
}

// The steps depend on each other: the screen size is refreshed, the target resolution is computed
// from it and asked of the engine, and then the main display's rendering is built. The caller
// receives the computed target; either pointer may be null.
void OrvelInitMainDisplayRendering(int32_t* width, int32_t* height)
{
    // The screen's size as the main view is laid out now: the interface may
    // have turned since the view was made.
    OrvelAppController* shell = OrvelAppController::Shared();
    if (shell != nullptr && shell->MainDisplay() != nullptr)
        shell->MainDisplay()->UpdateScreenSize();
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    OrvelTargetRenderingResolution(&targetWidth, &targetHeight);
    EngineAskRenderingResolution(static_cast<uint32_t>(targetWidth), static_cast<uint32_t>(targetHeight));
    OrvelAppController* controller = OrvelAppController::Shared();
    if (controller != nullptr && controller->MainDisplay() != nullptr)
        controller->MainDisplay()->InitRendering();
    if (width != nullptr)
        *width = targetWidth;
    if (height != nullptr)
        *height = targetHeight;
    // InitRendering may leave another context current, so the delegate's is made current again;
    // Metal has none to set.
    if (controller != nullptr && controller->RenderingAPI() != apiMetal)
        EAGLContext::SetCurrentContext(controller->Context());
}

void* OrvelGetMetalBundle()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    return controller != nullptr ? controller->MetalBundle() : nullptr;
}

int32_t OrvelIsSystemAtLeast81()
{
    return GetSystemVersionFlags().atLeast81 ? 1 : 0;
}

MTLDevice* OrvelGetMetalDevice()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    return controller != nullptr ? controller->MetalDevice() : nullptr;
}

MTLCommandQueue* OrvelGetMetalCommandQueue()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    // The surface's API is checked before it is read as a Metal surface, since SurfaceMTL's fields
    // mean nothing for another API.
    if (main == nullptr || main->Surface() == nullptr || main->Surface()->api != apiMetal)
        return nullptr;
    return main->SurfaceMTL()->commandQueue;
}

// Takes effect only if called before SelectRenderingAPI, which reads the device once.
void UseMetalDeviceForSelection(MTLDevice* device)
{
    // Retaining before releasing keeps the device alive when the same one is passed again.
    MetalRetain(device);
    MetalRelease(s_DeviceForSelection);
    s_DeviceForSelection = device;
}

bool HasMetalDeviceForSelection()
{
    return s_DeviceForSelection != nullptr;
}

UIView* OrvelGetMainView()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    return controller != nullptr ? controller->MainView() : nullptr;
}

// Answers 1 while there is no delegate or no main view.
int32_t OrvelCurrentOrientation()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    return controller != nullptr && controller->MainView() != nullptr ? controller->MainView()->ContentOrientation() : 1;
}

// Settings 3 and 4 scale the screen by a factor that depends on the device generation, 5 to 7 are
// fixed sizes, and others keep the full screen. For setting 3 on generation 8, a 2048 by 1536
// screen gives 1228.8 by 921.6, cut to 1228 by 921.
void OrvelTargetRenderingResolution(int32_t* width, int32_t* height)
{
    OrvelAppController* controller = OrvelAppController::Shared();
    DisplayConnection* main = controller != nullptr ? controller->MainDisplay() : nullptr;
    const double screenWidth = main != nullptr ? main->ScreenWidth() : UIScreen::MainScreen()->PixelWidth();
    const double screenHeight = main != nullptr ? main->ScreenHeight() : UIScreen::MainScreen()->PixelHeight();
    const int generation = GetDeviceGenerationCode();
    double factor = 1.0;
    int32_t w = 0;
    int32_t h = 0;
    switch (EngineTargetResolutionSetting())
    {
    case 3:
        factor = generation == 8 ? 0.6F : generation == 7 ? 0.5F : 0.75F;
        break;
    case 4:
        factor = generation == 8 ? 0.8F : generation == 7 ? 0.75F : 1.0F;
        break;
    case 5: w = 320, h = 480; break;
    case 6: w = 640, h = 960; break;
    case 7: w = 768, h = 1024; break;
    default: break;
    }
    // A zero width means no fixed size was chosen, so the scaled screen size applies.
    if (w == 0)
    {
        w = static_cast<int32_t>(screenWidth * factor);
        h = static_cast<int32_t>(screenHeight * factor);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

// Builds the main display's rendering, then makes its context current in place of the delegate's,
// which OrvelInitMainDisplayRendering set last. The cameras' window rectangle takes the same
// target size, so both agree. False tells the caller that one of the two contexts is missing.
bool PrepareMainDisplayGLES()
{
    OrvelAppController* controller = OrvelAppController::Shared();
    EAGLContext* selected = controller != nullptr ? controller->Context() : nullptr;
    int32_t width = 0;
    int32_t height = 0;
    OrvelInitMainDisplayRendering(&width, &height);
    EAGLContext* main = OrvelMainDisplayContextGLES();
    if (main == nullptr)
        main = OrvelMainDisplayContextGLES();
    EAGLContext::SetCurrentContext(main);
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->SetWindowRect(0.0F, 0.0F, static_cast<float>(width), static_cast<float>(height));
    // The device draws in the main display's context: without one (the
    // platform refused it, as logged) it has none to start in.
    return selected != nullptr && main != nullptr;
}

void MakeMainDisplayContextCurrent()
{
    EAGLContext::SetCurrentContext(OrvelMainDisplayContextGLES());
}

void ClearCurrentContext()
{
    EAGLContext::SetCurrentContext(nullptr);
}
