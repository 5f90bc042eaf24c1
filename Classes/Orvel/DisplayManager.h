#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "Classes/Orvel/DisplaySurface.h"
#include "Runtime/Core/Containers.h"

class UIScreen;
class UIView;
class OrvelRenderingView;
struct UIWindowRecord;

// A rendering size no larger than the GPU's largest buffer side (once a
// display has rendering set up; unchanged before).
uint32_t BoundRenderingSize(uint32_t size);

// One physical screen: its window, the view drawn on it and its drawing
// surface (made by InitRendering, rebuilt by RecreateSurface).
class DisplayConnection
{
public:
    explicit DisplayConnection(UIScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    UIScreen* Screen() const { return m_Screen; }
    OrvelRenderingView* View() const { return m_View; }
    bool WindowVisible() const { return m_WindowVisible; }
    // A secondary screen's own SDL window in window mode (null headless and
    // for the main screen, whose window is the application's).
    void* PlatformWindow() const { return m_PlatformWindow; }
    // The screen buffer size in pixels.
    double ScreenWidth() const { return m_ScreenWidth; }
    double ScreenHeight() const { return m_ScreenHeight; }
    OrvelDisplaySurfaceBase* Surface() const { return m_Surface; }
    // Typed: the record must be of that API.
    OrvelDisplaySurfaceGLES* SurfaceGLES() const;
    OrvelDisplaySurfaceMTL* SurfaceMTL() const;

    void UpdateScreenSize();
    // The main screen's view is the application's main view; any other
    // screen gets a rendering view of its bounds, shown on a window of its
    // own on the screen's display in window mode and drawn off screen
    // headless. Nothing when a view exists.
    DisplayConnection* CreateView(bool useRenderingView, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Resolve and present; then a resolution asked for this display applies.
    void Present();
    void RequestRenderingResolution(double width, double height);
    bool NeedsRecreateSurface() const { return m_NeedRecreateSurface; }

private:
    UIScreen* m_Screen;
    OrvelRenderingView* m_View = nullptr;
    std::unique_ptr<OrvelRenderingView> m_OwnedView;
    bool m_WindowVisible = false;
    void* m_PlatformWindow = nullptr;
    double m_ScreenWidth = 0;
    double m_ScreenHeight = 0;
    OrvelDisplaySurfaceBase* m_Surface = nullptr;
    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1;
    double m_RequestedHeight = -1;
};

// One connection per screen the platform reports; the main screen's is
// fixed at creation. Follows screen connects and disconnects.
class DisplayManager
{
public:
    static void Initialize();
    static DisplayManager& Instance();
    // Drops the shared instance (tests and shutdown).
    static void Destroy();

    DisplayConnection* MainDisplay() const { return m_MainDisplay; }
    void RegisterScreen(UIScreen* screen);
    int DisplayCount() const { return static_cast<int>(m_Order.size()); }
    DisplayConnection* Display(UIScreen* screen) const;
    bool DisplayAvailable(UIScreen* screen) const { return Display(screen) != nullptr; }
    void UpdateDisplayListInOrvel();
    // Connections with a surface, in registration order.
    // A frame's list: on the thread's temporary stack, not the heap.
    typedef std::vector<DisplayConnection*, LabelledAllocator<DisplayConnection*, kMemTempAlloc>> DisplayList;
    DisplayList DisplaysWithSurface() const;

    void PrepareFrameRendering();
    void StartFrameRendering();
    void Present();
    void TeardownRendering();

    void ScreenDidConnect(UIScreen* screen);
    void ScreenDidDisconnect(UIScreen* screen);

private:
    DisplayManager();
    ~DisplayManager();

    std::map<UIScreen*, std::unique_ptr<DisplayConnection>> m_Connections;
    std::vector<UIScreen*> m_Order;
    DisplayConnection* m_MainDisplay = nullptr;
    int64_t m_ConnectToken = 0;
    int64_t m_DisconnectToken = 0;
};
