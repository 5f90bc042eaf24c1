// The application delegate's screen and main run loop: the window where a
// display exists, and the sources the main run loop polls.
#include "Classes/OrvelAppController.h"
#include "Platform/EGL/ScreenWindow.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
constexpr const char* kWindowTitle = "Player";
}

bool OrvelAppController::OpenScreenWindow()
{
    if (ScreenWindow::IsOpen())
        return true;
    const UIScreen* main = UIScreen::MainScreen();
    m_OpenedWindow = ScreenWindow::OpenWhereDisplayExists(static_cast<int>(main->BoundsWidth()),
                                                          static_cast<int>(main->BoundsHeight()), kWindowTitle);
    return m_OpenedWindow;
}

void OrvelAppController::InstallRunLoopSources()
{
    RunLoop& loop = RunLoop::Main();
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
}

void OrvelAppController::HandleWindowEvent(const ScreenWindowEvent& event)
{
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
    case ScreenWindowEvent::FocusLost:
        if (ofApplication)
            application.ResignActive();
        else
            ApplicationWillResignActive();
        break;
    case ScreenWindowEvent::FocusGained:
        if (ofApplication)
            application.BecomeActive();
        else
            ApplicationDidBecomeActive();
        break;
    default:
        break;
    }
}
