#pragma once
#include <cstdint>
#include <set>
#include <string>
#include "Platform/UIKit/ShellServices.h"

// Stand-in for the application shell in engine tests and tools, which do
// not link the shell (Classes/): defines the shell
// services the engine calls, answers them from what tests set, and counts
// the calls of each. Counting allocates nothing, so it can watch every frame.
class FakeShell
{
public:
    enum Service
    {
        kGetMainView,
        kPollGameControllers,
        kNotifyGfxInited,
        kNotifyPresent,
        kNotifyFramerateChange,
        kInitMainDisplayRendering,
        kSelectedRenderingAPI,
        kStartMotionSensors,
        kPollGyroAndMotion,
        kIsDisplayAvailable,
        kGetMetalDevice,
        kGetMetalCommandQueue,
        kStartFrameRendering,
        kIsSystemAtLeast81,
        kServiceCount,
    };

    // What a test wants to see of each present (called inside
    // OrvelNotifyPresent with the engine's record).
    typedef void (*PresentObserver)(const OrvelFrameStats* stats, void* userData);
    // What the shell's graphics-ready callback does (the real shell creates
    // its surfaces through the engine's entry points here).
    typedef void (*GfxInitedHandler)(void* userData);

    static FakeShell& Instance();

    void SetMainView(UIView* view) { m_MainView = view; }
    UIView* MainView() const { return m_MainView; }

    void SetSelectedRenderingAPI(int32_t api) { m_SelectedAPI = api; }
    int32_t SelectedRenderingAPI() const { return m_SelectedAPI; }
    // The size the main display's surfaces get.
    void SetMainDisplaySize(int32_t width, int32_t height)
    {
        m_DisplayWidth = width;
        m_DisplayHeight = height;
    }
    int32_t MainDisplayWidth() const { return m_DisplayWidth; }
    int32_t MainDisplayHeight() const { return m_DisplayHeight; }
    void SetPresentObserver(PresentObserver observer, void* userData)
    {
        m_PresentObserver = observer;
        m_PresentUserData = userData;
    }
    void SetGfxInitedHandler(GfxInitedHandler handler, void* userData)
    {
        m_GfxInitedHandler = handler;
        m_GfxInitedUserData = userData;
    }
    void ObservePresent(const OrvelFrameStats* stats) const
    {
        if (m_PresentObserver != nullptr)
            m_PresentObserver(stats, m_PresentUserData);
    }
    void HandleGfxInited() const
    {
        if (m_GfxInitedHandler != nullptr)
            m_GfxInitedHandler(m_GfxInitedUserData);
    }
    void StoreFramerate(int32_t rate) { m_LastFramerate = rate; }
    int32_t LastFramerate() const { return m_LastFramerate; }

    // Screens of the platform's list answer available unless marked here.
    void SetDisplayUnavailable(UIScreen* screen, bool unavailable)
    {
        if (unavailable)
            m_UnavailableDisplays.insert(screen);
        else
            m_UnavailableDisplays.erase(screen);
    }
    bool IsDisplayUnavailable(UIScreen* screen) const { return m_UnavailableDisplays.count(screen) != 0; }

    // What the Metal services answer (the test keeps the objects alive).
    void SetMetalDevice(MTLDevice* device) { m_MetalDevice = device; }
    MTLDevice* MetalDevice() const { return m_MetalDevice; }
    void SetMetalCommandQueue(MTLCommandQueue* queue) { m_MetalQueue = queue; }
    MTLCommandQueue* MetalCommandQueue() const { return m_MetalQueue; }
    // What the system-version service answers (at least 8.1 after Reset).
    void SetSystemAtLeast81(bool atLeast) { m_AtLeast81 = atLeast; }
    bool SystemAtLeast81() const { return m_AtLeast81; }

    void Record(Service service) { ++m_Calls[service]; }
    int CountCalls(Service service) const { return m_Calls[service]; }
    // By the service's function name; 0 for a name the stand-in lacks.
    int CountCalls(const std::string& name) const;
    void ClearCalls()
    {
        for (int& count : m_Calls)
            count = 0;
    }

    // Back to no main view, OpenGL ES 2.0 on a 320 x 480 display, no
    // observers and no calls.
    void Reset()
    {
        m_MainView = nullptr;
        m_SelectedAPI = 2;
        m_DisplayWidth = 320;
        m_DisplayHeight = 480;
        m_PresentObserver = nullptr;
        m_PresentUserData = nullptr;
        m_GfxInitedHandler = nullptr;
        m_GfxInitedUserData = nullptr;
        m_LastFramerate = 0;
        m_UnavailableDisplays.clear();
        m_MetalDevice = nullptr;
        m_MetalQueue = nullptr;
        m_AtLeast81 = true;
        ClearCalls();
    }

private:
    UIView* m_MainView = nullptr;
    int32_t m_SelectedAPI = 2;
    int32_t m_DisplayWidth = 320;
    int32_t m_DisplayHeight = 480;
    PresentObserver m_PresentObserver = nullptr;
    void* m_PresentUserData = nullptr;
    GfxInitedHandler m_GfxInitedHandler = nullptr;
    void* m_GfxInitedUserData = nullptr;
    int32_t m_LastFramerate = 0;
    std::set<UIScreen*> m_UnavailableDisplays;
    MTLDevice* m_MetalDevice = nullptr;
    MTLCommandQueue* m_MetalQueue = nullptr;
    bool m_AtLeast81 = true;
    int m_Calls[kServiceCount] = {};
};
