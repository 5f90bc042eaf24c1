// The application delegate's screen and main run loop: the window where a
// display exists, and the sources the main run loop polls.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include "Classes/OrvelAppController.h"
#include "Classes/UI/KeyboardDelegate.h"
#include "Classes/UI/OrvelView.h"
#include "Platform/EGL/ScreenWindow.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
// The title of a window whose bundle names no product.
constexpr const char* kDefaultWindowTitle = "Player";
}

bool OrvelAppController::OpenScreenWindow()
{
    if (ScreenWindow::IsOpen())
        return true;
    const UIScreen* main = UIScreen::MainScreen();
    int width = static_cast<int>(main->BoundsWidth());
    int height = static_cast<int>(main->BoundsHeight());
    // A device's screen turns to a landscape the bundle asks for at launch:
    // the window opens in that shape.
    const int32_t request = EngineOrientationRequest();
    if (!UIScreen::MainScreenKeepsItsShape() && (request == 3 || request == 4) && width < height)
        std::swap(width, height);
    const char* product = EngineProductName();
    m_OpenedWindow = ScreenWindow::OpenWhereDisplayExists(
        width, height, product != nullptr && product[0] != '\0' ? product : kDefaultWindowTitle);
    if (m_OpenedWindow)
        SyncScreensWithDisplays(ScreenWindow::VideoDisplays());
    return m_OpenedWindow;
}

void OrvelAppController::SyncScreensWithDisplays(const std::vector<VideoDisplay>& displays)
{
    std::vector<bool> known(displays.size(), false);
    std::vector<VideoScreen> kept;
    for (VideoScreen& entry : m_VideoScreens)
    {
        size_t found = 1;
        while (found < displays.size() && (known[found] || !(displays[found] == entry.display)))
            ++found;
        if (found < displays.size())
        {
            known[found] = true;
            entry.screen->SetDisplayIndex(static_cast<int>(found));
            kept.push_back(std::move(entry));
            continue;
        }
        // Its display connection goes (window and surface) before the screen.
        UIScreen::Disconnect(entry.screen.get());
    }
    m_VideoScreens = std::move(kept);
    for (size_t index = 1; index < displays.size(); ++index)
    {
        const VideoDisplay& display = displays[index];
        if (known[index] || display.width <= 0 || display.height <= 0)
            continue;
        // Past the largest screen a display gets no window and its buffers
        // cannot be made: it would draw into nothing, so it is left out.
        if (static_cast<unsigned>(display.width) > UIScreen::kLargestPixelSide ||
            static_cast<unsigned>(display.height) > UIScreen::kLargestPixelSide)
        {
            ErrorString("Display " + std::to_string(index) + " (\"" + display.name + "\") of " +
                        std::to_string(display.width) + " x " + std::to_string(display.height) +
                        " points is larger than the largest screen of " + std::to_string(UIScreen::kLargestPixelSide) +
                        " pixels on a side; it is left out");
            continue;
        }
        auto screen = std::make_unique<UIScreen>(display.width, display.height, 1.0);
        screen->SetDisplayIndex(static_cast<int>(index));
        UIScreen* connecting = screen.get();
        m_VideoScreens.push_back({display, std::move(screen)});
        UIScreen::Connect(connecting);
    }
}

void OrvelAppController::InstallRunLoopSources()
{
    RunLoop& loop = RunLoop::Main();
    // The window's keys act as the engine's keys and buttons.
    ScreenWindow::SetKeyEvents(true);
    if (m_WindowSource == 0)
        m_WindowSource = loop.AddSource(
            [this] { return ScreenWindow::PumpEvents([this](const ScreenWindowEvent& event) { HandleWindowEvent(event); }); });
    if (m_URLSource == 0)
        m_URLSource = loop.AddSource([] {
            URLLoader& loader = URLLoader::Main();
            const size_t running = loader.RunningCount();
            if (running == 0)
                return 0;
            loader.Poll(0);
            return static_cast<int>(running - loader.RunningCount());
        });
    // The game-service kit answers on the main thread between frames. This
    // system shows none of its views, so nobody could close one: each closes
    // at the next turn, and the engine paused for it runs again.
    if (m_GameServiceSource == 0)
    {
        SocialKit::Get().SetViewsCloseAtPump(true);
        m_GameServiceSource = loop.AddSource([] { return SocialKit::Get().PumpCompletions(); });
    }
}

void OrvelAppController::HandleWindowEvent(const ScreenWindowEvent& event)
{
    // After the termination the engine is down: nothing reaches it.
    if (m_Terminated)
        return;
    UIApplication& application = UIApplication::Shared();
    const bool ofApplication = application.Delegate() == this;
    switch (event.kind)
    {
    case ScreenWindowEvent::Quit:
    case ScreenWindowEvent::Close:
        m_QuitRequested = true;
        // The application terminates from the run loop; a controller the
        // application does not run only ends the loop.
        if (ofApplication)
            application.Terminate();
        else
            RunLoop::Main().Stop();
        break;
    case ScreenWindowEvent::Hidden:
    case ScreenWindowEvent::Minimized:
        // Out of sight the game pauses as it would in the background.
        if (ofApplication)
            application.EnterBackground();
        else if (!m_InBackground)
        {
            if (!m_Inactive)
                ApplicationWillResignActive();
            m_InBackground = true;
            ApplicationDidEnterBackground();
        }
        break;
    case ScreenWindowEvent::Shown:
    case ScreenWindowEvent::Restored:
        if (ofApplication)
            application.EnterForeground();
        else if (m_InBackground)
        {
            m_InBackground = false;
            ApplicationWillEnterForeground();
            ApplicationDidBecomeActive();
        }
        break;
    case ScreenWindowEvent::FocusLost:
    case ScreenWindowEvent::FocusGained:
        // A window behind another stays in sight and keeps playing: only
        // the scripts hear that the keyboard went elsewhere.
        if (m_EngineReady && !m_Inactive)
            EngineSetFocus(event.kind == ScreenWindowEvent::FocusGained ? 1 : 0);
        break;
    case ScreenWindowEvent::PointerDown:
    case ScreenWindowEvent::PointerMoved:
    case ScreenWindowEvent::PointerUp:
        DeliverPointerAsTouch(event);
        break;
    case ScreenWindowEvent::TextTyped:
    case ScreenWindowEvent::BackspacePressed:
    case ScreenWindowEvent::ReturnPressed:
    case ScreenWindowEvent::EscapePressed:
        KeyboardDelegate::HandleWindowTyping(event);
        break;
    case ScreenWindowEvent::DisplayConnected:
    case ScreenWindowEvent::DisplayDisconnected:
        // SDL's list is read whole: its indices move when a display goes.
        SyncScreensWithDisplays(ScreenWindow::VideoDisplays());
        break;
    case ScreenWindowEvent::KeyPressed:
    case ScreenWindowEvent::KeyReleased:
        // Keys the engine has no name for are left out.
        if (const int32_t code = EngineKeyCodeFromName(event.key.c_str()))
            EngineSetJoystickButton(code, event.kind == ScreenWindowEvent::KeyPressed ? 1 : 0);
        break;
    default:
        break;
    }
}

void OrvelAppController::DeliverPointerAsTouch(const ScreenWindowEvent& event)
{
    constexpr size_t kEndedTouchesKept = 256;
    if (m_MainView == nullptr)
        return;
    // The window shows the main view whole inside bars: a pointer counts in
    // the view's points from the picture's corner (on a bar, at its edge).
    int windowWidth = 0;
    int windowHeight = 0;
    ScreenWindow::PointSize(&windowWidth, &windowHeight);
    const float viewWidth = m_MainView->BoundsWidth();
    const float viewHeight = m_MainView->BoundsHeight();
    const FittedRect picture =
        FitInside(static_cast<float>(windowWidth), static_cast<float>(windowHeight), viewWidth, viewHeight);
    ViewPoint location{event.x, event.y};
    if (picture.width > 0.0F && picture.height > 0.0F)
        location = {std::clamp((event.x - picture.x) * viewWidth / picture.width, 0.0F, viewWidth),
                    std::clamp((event.y - picture.y) * viewHeight / picture.height, 0.0F, viewHeight)};
    auto found = m_PointerTouches.find(event.pointer);
    // A position that is no number is no place on the window: a press there
    // is left out, a drag keeps the touch where it was and a release ends it
    // where it last was.
    if (!std::isfinite(event.x) || !std::isfinite(event.y))
    {
        const bool ends = event.kind == ScreenWindowEvent::PointerUp && found != m_PointerTouches.end();
        const char* what = event.kind == ScreenWindowEvent::PointerDown ? "press"
                           : event.kind == ScreenWindowEvent::PointerUp ? "release"
                                                                        : "move";
        ErrorString(std::string("The window reported a pointer ") + what + " at a position that is not a number; " +
                    (ends ? "the touch ends where it last was" : "it is left out"));
        if (!ends)
            return;
        location = found->second->LocationInView(nullptr);
    }
    UITouch* touch = nullptr;
    if (event.kind == ScreenWindowEvent::PointerDown)
    {
        // A press while the platform still thinks the pointer is down
        // replaces the old touch, which ends.
        if (found != m_PointerTouches.end())
            m_EndedTouches.push_back(std::move(found->second));
        auto created = std::make_unique<UITouch>(m_MainView.get(), location, kUITouchPhaseBegan, event.timestamp);
        created->SetTapCount(event.clicks);
        touch = created.get();
        m_PointerTouches[event.pointer] = std::move(created);
    }
    else
    {
        if (found == m_PointerTouches.end())
            return;
        touch = found->second.get();
        touch->MoveTo(location, event.kind == ScreenWindowEvent::PointerUp ? kUITouchPhaseEnded : kUITouchPhaseMoved,
                      event.timestamp);
        if (event.kind == ScreenWindowEvent::PointerUp)
            touch->SetTapCount(event.clicks);
    }
    const UITouchSet changed{touch};
    UIEvent all;
    for (const auto& entry : m_PointerTouches)
        all.allTouches.push_back(entry.second.get());
    switch (event.kind)
    {
    case ScreenWindowEvent::PointerDown: m_MainView->TouchesBegan(changed, all); break;
    case ScreenWindowEvent::PointerMoved: m_MainView->TouchesMoved(changed, all); break;
    default: m_MainView->TouchesEnded(changed, all); break;
    }
    if (event.kind == ScreenWindowEvent::PointerUp)
    {
        m_EndedTouches.push_back(std::move(found->second));
        m_PointerTouches.erase(found);
        if (m_EndedTouches.size() > kEndedTouchesKept)
            m_EndedTouches.pop_front();
    }
}
