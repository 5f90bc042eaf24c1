#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Platform/EGL/ScreenWindow.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITouch.h"

class AppControllerNotifications;
class CADisplayLink;
class DisplayConnection;
class EAGLContext;
class FixedFrameClock;
class RecordedInput;
struct ShellSwitches;
class MTLDevice;
class OrvelView;
class UIScreen;
class UIView;
class UIWindow;
class OrvelViewControllerBase;
class RenderPluginDelegateProtocol;
struct OrvelFrameStats;
struct ScreenWindowEvent;

// The application delegate: its life cycle (launch, the engine's start in
// two steps, activation, resignation, termination), its view handling, its
// rendering side (API selection, the display link and the frame, the
// engine's graphics callbacks) and the state those read. One is shared at a
// time (the shared application's delegate).
class OrvelAppController : public UIApplicationDelegate
{
public:
    OrvelAppController();
    ~OrvelAppController() override;
    OrvelAppController(const OrvelAppController&) = delete;
    OrvelAppController& operator=(const OrvelAppController&) = delete;

    static OrvelAppController* Shared();
    static void SetShared(OrvelAppController* controller);

    // ---- Life cycle (each prints its "-> ..." line first) ----------------
    // Launch: launch notifications to the engine, the engine without
    // graphics, the screen (unless headless), the API, the main display and
    // its view, the view hierarchy. Returns true.
    bool ApplicationDidFinishLaunching(const ApplicationLaunchOptions& options) override;
    // Ready: resumes after a resignation, then focus. Before: schedules
    // StartOrvel once on the main run loop.
    void ApplicationDidBecomeActive() override;
    // Ready: focus off, pause, the playing movie stopped, one frame while
    // paused. Always: inactive.
    void ApplicationWillResignActive() override;
    void ApplicationDidEnterBackground() override;
    void ApplicationWillEnterForeground() override;
    void ApplicationDidReceiveMemoryWarning() override;
    // The engine's shutdown; no frame runs after it, and later life-cycle,
    // window events and starts (one an activation scheduled) reach no engine.
    void ApplicationWillTerminate() override;
    // The engine's graphics, the display list, the first scene, the game
    // shown, the display link, focus. Once only.
    void StartOrvel();
    // Posts "kOrvelOnOpenURL" with the keys whose values are given ("url",
    // "sourceApplication", "annotation"); returns true.
    bool OpenURL(const char* url, const char* sourceApplication, const void* annotation);
    // Portrait, upside down and both landscapes.
    int32_t SupportedInterfaceOrientationsForWindow() const { return 30; }
    bool IsPaused() const;
    void SetPaused(bool paused);
    bool IsStartScheduled() const { return m_StartScheduled; }

    // Switches the process entry reads: the window is never opened; after
    // this many presented frames the application terminates (0: never).
    void SetHeadless(bool headless) { m_Headless = headless; }
    void SetFrameLimit(uint64_t frames) { m_FrameLimit = frames; }
    // A screenshot filed before the last frame of the limit.
    void SetScreenshotPath(const std::string& path) { m_ScreenshotPath = path; }

    // ---- Replayed runs (OrvelAppControllerReplay.cpp) ---------------------
    // The player's "-fastframes", "-input" and "-dumpframes": read at launch
    // from the process entry's switches. A missing or malformed input file
    // and frames the run never shows are logged and left out.
    void ConfigureReplay(const ShellSwitches& switches);
    // Every frame moves the engine's clock by `frameSeconds` (installed
    // before the engine starts, so its clocks count from the fixed start).
    void UseFixedFrameTime(double frameSeconds);
    bool UsesFixedFrameTime() const { return m_FixedFrameClock != nullptr; }
    // Recorded input handed to the engine before each frame (null: none).
    void SetRecordedInput(std::unique_ptr<RecordedInput> input);
    // Shown frames read back and written as DumpFramePath(frame).
    void SetDumpFrames(const std::vector<uint64_t>& frames);
    // The fixed clock's step and the input of `frame` (the frame about to
    // run: the number of the shown frame it makes, 0 for the first, hidden
    // one), before the frame step.
    void PrepareFrameStep(uint64_t frame);

    // ---- View handling ------------------------------------------------------
    // Around the main view: the splash screen and activity indicator shown.
    // The hierarchy itself comes from `CreateViewHierarchyImpl`, which must
    // assign the root view and the root view controller.
    void CreateViewHierarchy();
    UIView* RootView() const { return m_RootView; }
    // The application's window (made by CreateViewHierarchy when none was
    // given), key and visible from then on.
    UIWindow* Window() const { return m_Window.get(); }
    void SetWindow(std::unique_ptr<UIWindow> window);
    // The splash screen and indicator gone, the root controller released.
    void ReleaseViewHierarchy();
    // At the start of every repaint: a fixed request other than the content
    // orientation orients everything; 5 switches to automatic rotation once.
    void CheckOrientationRequest();
    void OrientOrvel(int32_t orientation);
    // The automatic-rotation controller before 8.0 or for request 5, else
    // the controller fixed to the requested orientation.
    std::unique_ptr<OrvelViewControllerBase> CreateRootViewController();
    std::unique_ptr<OrvelViewControllerBase> CreateAutorotatingOrvelViewController();
    // Null before 8.0; an id outside 1-4 is an assertion failure.
    std::unique_ptr<OrvelViewControllerBase> CreateOrvelViewControllerForOrientation(int32_t orientation);
    // The new controller takes the root view and becomes the window's root.
    void TransitionToViewController(std::unique_ptr<OrvelViewControllerBase> controller);
    OrvelViewControllerBase* RootViewController() const { return m_RootViewController.get(); }
    // 0 while the root controller rotates automatically, else its
    // fixed orientation.
    int32_t RootControllerOrientation() const;
    int RootControllerReplacements() const { return m_RootReplacements; }
    // Orients everything to the controller's interface orientation (the
    // render delegate hears it first).
    void UpdateOrientationFromController(const OrvelViewControllerBase* controller);

    // ---- Rendering ----------------------------------------------------------
    // Metal, then OpenGL ES 3.0 (each on 8.0 or later), then 2.0, as the
    // engine allows; the first that can be made is the API. Once only.
    void SelectRenderingAPI();
    int32_t RenderingAPI() const;
    // The APIs tried, in order (4 counts when Metal's bundle was opened).
    const std::vector<int32_t>& TriedRenderingAPIs() const { return m_Tried; }
    EAGLContext* Context() const { return m_Context.get(); }
    // The Metal framework bundle and device of the selection (null unless
    // Metal was selected).
    void* MetalBundle() const { return m_MetalBundle; }
    MTLDevice* MetalDevice() const { return m_MetalDevice; }

    // The screen: a window of the main screen's point size where a display
    // exists (before SelectRenderingAPI, whose contexts then live on it),
    // headless otherwise. True: window mode.
    bool OpenScreenWindow();
    // The main run loop's sources: the window's events and the web
    // connections' transfers.
    void InstallRunLoopSources();
    // Quit and close end the run loop; a hidden or minimized window puts
    // the application in the background (resigned, so paused) and its
    // return brings it back to the foreground and active; the keyboard
    // focus reaches the scripts; pointers become touches on the main view.
    void HandleWindowEvent(const ScreenWindowEvent& event);
    // The platform's screen list follows SDL's video displays (in window
    // mode, from the window's opening and at every display event): the main
    // screen stands for the first display, every further one has a screen
    // of its bounds (scale 1) that connects when the display appears and
    // disconnects when it goes. A display is known again by its name and
    // bounds, whatever its index became.
    void SyncScreensWithDisplays(const std::vector<VideoDisplay>& displays);
    bool IsQuitRequested() const { return m_QuitRequested; }

    // The main view, made by `InitOrvelViewImpl` (the main display's view).
    // In window mode its layer shows on the window.
    OrvelView* InitOrvelView();
    OrvelView* MainView() const { return m_MainView.get(); }
    DisplayConnection* MainDisplay() const;

    // Native rendering plug-ins' hook (none by default; not owned).
    RenderPluginDelegateProtocol* RenderDelegate() const { return m_RenderDelegate; }
    void SetRenderDelegate(RenderPluginDelegateProtocol* delegate) { m_RenderDelegate = delegate; }

    // The frame loop. Frames wait for the display's refresh, except in a
    // fixed-frame run without a window: nothing shows its frames and its
    // clock does not follow the wall clock, so they run back to back (the
    // run loop's blocks, sources and due timers still get their turn
    // between them).
    void CreateDisplayLink();
    bool FramesRunBackToBack() const;
    CADisplayLink* DisplayLink() const { return m_DisplayLink.get(); }
    void RepaintDisplayLink();
    void Repaint();
    // The splash gone, the engine oriented and ready: one frame whose
    // present is suppressed, then a presented one (neither while paused).
    void ShowGameUI();

    // The engine's callbacks.
    void CallbackGfxInited();
    void CallbackPresent(const OrvelFrameStats* stats);
    void CallbackFramerateChange(int32_t rate);

    // Set between resign-active and become-active.
    void SetInactive(bool inactive) { m_Inactive = inactive; }
    bool IsInactive() const { return m_Inactive; }
    bool IsGfxReady() const { return m_GfxReady; }
    bool IsEngineReady() const { return m_EngineReady; }
    void SetPresentSuppressed(bool suppressed) { m_PresentSuppressed = suppressed; }
    bool IsPresentSuppressed() const { return m_PresentSuppressed; }
    uint64_t Presents() const { return m_Presents; }

protected:
    // Override points for applications that build their own views: the main
    // view (a view made from the main screen), and the hierarchy around it
    // (the main view as root view, `CreateRootViewController` as root
    // controller).
    virtual std::unique_ptr<OrvelView> InitOrvelViewImpl();
    virtual void CreateViewHierarchyImpl();
    void SetRootView(UIView* view) { m_RootView = view; }
    void SetRootViewController(std::unique_ptr<OrvelViewControllerBase> controller);

private:
    bool CreateMetalDeviceForSelection();
    void UpdateOrientationFromInterface(int32_t interfaceOrientation);
    void OnForcedOrientation(int32_t orientation);
    void NoteFramePresented();
    // Files the screenshot that the shown frame `frame` (the next to be
    // presented) must write, if any.
    void FileScreenshotsForFrame(uint64_t frame);
    // At termination: the dump frames and the screenshot's last frame the
    // run did not reach.
    void ReportUnwrittenDumps();
    void DeliverPointerAsTouch(const ScreenWindowEvent& event);
    bool CreateEAGLContextForSelection(int32_t api);

    bool m_ApiSelected = false;
    int32_t m_API = 0;
    std::vector<int32_t> m_Tried;
    std::string m_SelectionError;
    std::unique_ptr<EAGLContext> m_Context;
    std::unique_ptr<UIWindow> m_Window;
    void* m_MetalBundle = nullptr;
    MTLDevice* m_MetalDevice = nullptr;
    std::unique_ptr<OrvelView> m_MainView;
    UIView* m_RootView = nullptr; // not owned
    RenderPluginDelegateProtocol* m_RenderDelegate = nullptr;
    std::unique_ptr<CADisplayLink> m_DisplayLink;
    bool m_Inactive = false;
    // Out of sight, for a controller the application does not run (the
    // application keeps its own).
    bool m_InBackground = false;
    bool m_GfxReady = false;
    bool m_EngineReady = false;
    bool m_PresentSuppressed = false;
    uint64_t m_Presents = 0;
    bool m_OpenedWindow = false;
    bool m_QuitRequested = false;
    int64_t m_WindowSource = 0;
    int64_t m_URLSource = 0;
    int64_t m_GameServiceSource = 0;
    bool m_StartScheduled = false;
    bool m_Terminated = false;
    bool m_Headless = false;
    uint64_t m_FrameLimit = 0;
    std::string m_ScreenshotPath;
    std::unique_ptr<FixedFrameClock> m_FixedFrameClock;
    std::unique_ptr<RecordedInput> m_RecordedInput;
    std::vector<uint64_t> m_DumpFrames; // ascending, no repeats
    std::unique_ptr<OrvelViewControllerBase> m_RootViewController;
    bool m_Autorotating = false;
    int m_RootReplacements = 0;
    std::unique_ptr<AppControllerNotifications> m_Notifications;
    // The window's pointers that are down, as the touches they are; ended
    // touches stay alive a while since the touch table compares addresses.
    std::map<int64_t, std::unique_ptr<UITouch>> m_PointerTouches;
    std::deque<std::unique_ptr<UITouch>> m_EndedTouches;
    // The screens of SDL's displays after the first, with the display each is.
    struct VideoScreen
    {
        VideoDisplay display;
        std::unique_ptr<UIScreen> screen;
    };
    std::vector<VideoScreen> m_VideoScreens;
};

// The application delegate's class name as the process entry gives it to
// UIApplicationMain; registered by RegisterOrvelAppControllerClass.
extern const char* const kOrvelAppControllerClassName;
void RegisterOrvelAppControllerClass();
extern const char* const kOrvelOnOpenURL;

// The shared application delegate's root view; null without one.
UIView* OrvelGetRootView();

// The frame step: input, the main display's preparation, the engine's
// frame, the displays' teardown, in the main display's context.
void OrvelRunFrameStep(bool whilePaused);
void OrvelFrameStep();
void OrvelFrameStepWhilePaused();

// Where the frame step reports its steps ("poll", "prepare", "run",
// "teardown") with the context current at each; null: nowhere.
typedef void (*FrameStepObserver)(const char* step, EAGLContext* current);
void SetFrameStepObserver(FrameStepObserver observer);

// The rendering size "targetResolution" asks for on this device.
void OrvelTargetRenderingResolution(int32_t* width, int32_t* height);
// The OpenGL ES devices' platform calls: the main display prepared and its
// context current, the window rectangle stored; false without a context.
bool PrepareMainDisplayGLES();
void MakeMainDisplayContextCurrent();
void ClearCurrentContext();
