// The application delegate's life cycle: the launch, the engine's start in
// two steps (without graphics at launch, the rest at the first
// activation), activation and resignation, termination, and the opened
// URLs it announces.
#include <any>
#include <cstdio>
#include <map>
#include <string>
#include "Classes/Orvel/AppControllerNotifications.h"
#include "Classes/Orvel/CameraCapture.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/DisplayManager.h"
#include "Classes/Orvel/FullScreenMovie.h"
#include "Classes/Orvel/MotionSensors.h"
#include "Classes/Orvel/ShellAssert.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/SplashScreen.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/DeviceOrientationNotifications.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/Screenshot.h"

const char* const kOrvelAppControllerClassName = "OrvelAppController";
const char* const kOrvelOnOpenURL = "kOrvelOnOpenURL";

void RegisterOrvelAppControllerClass()
{
    RegisterApplicationDelegateClass(kOrvelAppControllerClassName,
                                     []() -> std::unique_ptr<UIApplicationDelegate> { return std::make_unique<OrvelAppController>(); });
}

bool OrvelAppController::ApplicationDidFinishLaunching(const ApplicationLaunchOptions& options)
{
    std::puts("-> applicationDidFinishLaunching()");
    std::fflush(stdout);
    SetShared(this);
    m_Notifications = std::make_unique<AppControllerNotifications>(this);
    // Scripts see what the application was started for from their first frame.
    m_Notifications->QueueLaunchNotifications(options.notifications);
    if (!IsGeneratingDeviceOrientationNotifications())
        BeginGeneratingDeviceOrientationNotifications();
    const ShellSwitches& switches = GetShellSwitches();
    // The fixed clock is the engine's from its first reading.
    if (switches.fromProcessEntry && switches.fastFrames)
        UseFixedFrameTime(kFixedFrameSeconds);
    EngineStartWithoutGraphics(MainBundleFolder().c_str());
    // The game-service package answers through the engine's message queue
    // and pauses through the engine from its first call on.
    InstallGameServicesHost();
    // The display script calls reach the shell's displays from here on.
    InstallDisplayFunctions();
    // Webcam textures capture through the shell's cameras.
    InstallCameraCaptureServices();
    m_Headless = m_Headless || switches.headless;
    // The window comes first: the API's contexts are made on it.
    const bool windowOpened = !m_Headless && OpenScreenWindow();
    // The system log says which screen the run got and what paces its frames.
    std::fprintf(stderr, windowOpened ? "Screen: a window\n" : "Screen: headless\n");
    std::fprintf(stderr, FramesRunBackToBack() ? "Frames: back to back at the fixed frame time\n"
                                               : "Frames: paced by the display link\n");
    if (switches.fromProcessEntry)
    {
        m_FrameLimit = FrameLimitForRun(switches, windowOpened);
        m_ScreenshotPath = switches.screenshot;
        ConfigureReplay(switches);
    }
    SelectRenderingAPI();
    DisplayManager::Instance().MainDisplay()->CreateView(true, false);
    KeyboardDelegateInitialize();
    CreateViewHierarchy();
    InstallRunLoopSources();
    return true;
}

void OrvelAppController::StartOrvel()
{
    // A start that comes after the termination (one scheduled by an
    // activation the quit overtook) would run an engine that is already down.
    if (m_Terminated)
    {
        std::fprintf(stderr, "The application has terminated: the engine is not started\n");
        return;
    }
    SHELL_ASSERT_MSG(!m_EngineReady, "[OrvelAppController startOrvel:] called after Orvel has been initialized");
    EngineStartGraphics();
    DisplayManager::Instance().UpdateDisplayListInOrvel();
    UpdateOrientationFromInterface(SplashScreenControllerOrientation());
    EngineLoadFirstScene();
    ShowGameUI();
    CreateDisplayLink();
    EngineSetFocus(1);
}

void OrvelAppController::ApplicationDidBecomeActive()
{
    std::puts("-> applicationDidBecomeActive()");
    std::fflush(stdout);
    // Once terminated, the life-cycle events reach no engine.
    if (m_Terminated)
        return;
    if (m_EngineReady)
    {
        if (m_Inactive)
            EngineSetPaused(0);
        EngineSetFocus(1);
    }
    else if (!m_StartScheduled)
    {
        m_StartScheduled = true;
        RunLoop::Main().PerformAfterDelay(0.0, [this] { StartOrvel(); });
    }
    m_Inactive = false;
}

void OrvelAppController::ApplicationWillResignActive()
{
    std::puts("-> applicationWillResignActive()");
    std::fflush(stdout);
    if (m_Terminated)
        return;
    if (m_EngineReady)
    {
        EngineSetFocus(0);
        EngineSetPaused(1);
        // A movie ends with the activity; its end sets the player running.
        EngineStopFullScreenMovie();
        // Scripts see the pause in one more frame.
        OrvelFrameStepWhilePaused();
    }
    m_Inactive = true;
}

void OrvelAppController::ApplicationDidEnterBackground()
{
    std::puts("-> applicationDidEnterBackground()");
    std::fflush(stdout);
}

void OrvelAppController::ApplicationWillEnterForeground()
{
    std::puts("-> applicationWillEnterForeground()");
    std::fflush(stdout);
    if (!m_Terminated && m_EngineReady && m_MainView != nullptr)
        m_MainView->RecreateGLESSurfaceIfNeeded();
}

void OrvelAppController::ApplicationDidReceiveMemoryWarning()
{
    std::puts("WARNING -> applicationDidReceiveMemoryWarning()");
    std::fflush(stdout);
}

void OrvelAppController::ApplicationWillTerminate()
{
    std::puts("-> applicationWillTerminate()");
    std::fflush(stdout);
    if (m_Terminated)
        return;
    m_Terminated = true;
    ReportUnwrittenDumps();
    // No frame may run once the engine is down.
    if (m_DisplayLink != nullptr)
        m_DisplayLink->Invalidate();
    // The sensors' sample queue hands samples to the engine: it stops first
    // (the delegate itself outlives the run, so its destructor comes too late).
    OrvelStopMotionSensors();
    // The game-service package's state was made by the engine's allocators.
    ReleaseGameServicesHost();
    EngineShutdown();
}

bool OrvelAppController::OpenURL(const char* url, const char* sourceApplication, const void* annotation)
{
    std::map<std::string, std::any> info;
    if (url != nullptr)
        info["url"] = std::string(url);
    if (sourceApplication != nullptr)
        info["sourceApplication"] = std::string(sourceApplication);
    if (annotation != nullptr)
        info["annotation"] = annotation;
    NotificationCenter::Default().Post(kOrvelOnOpenURL, this, info);
    return true;
}

bool OrvelAppController::IsPaused() const
{
    return EngineIsPaused() != 0;
}

void OrvelAppController::SetPaused(bool paused)
{
    EngineSetPaused(paused ? 1 : 0);
}

void OrvelAppController::NoteFramePresented()
{
    FileScreenshotsForFrame(m_Presents + 1);
    if (m_FrameLimit == 0)
        return;
    if (m_Presents == m_FrameLimit)
    {
        // Delivered from the run loop, outside the frame that just ended.
        RunLoop::Main().DispatchAsync([] { UIApplication::Shared().Terminate(); });
    }
}
