#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CADisplayLink;
class DisplayConnection;
class EAGLContext;
class OrvelView;
struct OrvelFrameStats;
struct ScreenWindowEvent;

// The application delegate: here its rendering side (API selection, the
// display link and the frame, the engine's graphics callbacks) and the
// state that side reads. One is shared at a time (the shared
// application's delegate).
class OrvelAppController
{
public:
    OrvelAppController();
    ~OrvelAppController();
    OrvelAppController(const OrvelAppController&) = delete;
    OrvelAppController& operator=(const OrvelAppController&) = delete;

    static OrvelAppController* Shared();
    static void SetShared(OrvelAppController* controller);

    // Metal, then OpenGL ES 3.0 (each on 8.0 or later), then 2.0, as the
    // engine allows; the first that can be made is the API. Once only.
    void SelectRenderingAPI();
    int32_t RenderingAPI() const;
    // The APIs tried, in order (4 counts when Metal's bundle was opened).
    const std::vector<int32_t>& TriedRenderingAPIs() const { return m_Tried; }
    EAGLContext* Context() const { return m_Context.get(); }

    // The screen: a window of the main screen's point size where a display
    // exists (before SelectRenderingAPI, whose contexts then live on it),
    // headless otherwise. True: window mode.
    bool OpenScreenWindow();
    // The main run loop's sources: the window's events and the web
    // connections' transfers.
    void InstallRunLoopSources();
    // Quit and close end the run loop; focus follows the window.
    void HandleWindowEvent(const ScreenWindowEvent& event);
    bool IsQuitRequested() const { return m_QuitRequested; }

    // The main view, made from the main screen (the main display's view).
    // In window mode its layer shows on the window.
    OrvelView* InitOrvelView();
    OrvelView* MainView() const { return m_MainView.get(); }
    DisplayConnection* MainDisplay() const;

    // The frame loop.
    void CreateDisplayLink();
    CADisplayLink* DisplayLink() const { return m_DisplayLink.get(); }
    void RepaintDisplayLink();
    void Repaint();
    // One frame whose present is suppressed, then the engine counts as ready.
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

private:
    bool CreateMetalDeviceForSelection();
    bool CreateEAGLContextForSelection(int32_t api);

    bool m_ApiSelected = false;
    int32_t m_API = 0;
    std::vector<int32_t> m_Tried;
    std::string m_SelectionError;
    std::unique_ptr<EAGLContext> m_Context;
    std::unique_ptr<OrvelView> m_MainView;
    std::unique_ptr<CADisplayLink> m_DisplayLink;
    bool m_Inactive = false;
    bool m_GfxReady = false;
    bool m_EngineReady = false;
    bool m_PresentSuppressed = false;
    uint64_t m_Presents = 0;
    bool m_OpenedWindow = false;
    bool m_QuitRequested = false;
    int64_t m_WindowSource = 0;
    int64_t m_URLSource = 0;
};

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
