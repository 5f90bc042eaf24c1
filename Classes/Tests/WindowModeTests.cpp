// The player on a window: SDL2's "offscreen" video driver gives a real
// window framebuffer over EGL without a display, so the launch, the frames
// presented onto the window, the main run loop's window events (the
// window's life cycle pausing and resuming the game among them) and web
// transfers run here as they would on a desktop.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/EGL/ScreenWindow.h"
#include "Platform/Foundation/TestSupport/LocalHttpServer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URLConnection.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/UIKit/OnScreenKeyboard.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Misc/KeyboardShell.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TouchTable.h"
#include "Runtime/Streaming/BuildSettings.h"

using shell_test::HeadlessPlayerTest;

namespace
{
class WindowModeTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        HeadlessPlayerTest::SetUp();
    }
    void TearDown() override
    {
        HeadlessPlayerTest::TearDown();
        EXPECT_FALSE(ScreenWindow::IsOpen()) << "the controller closes the window it opened";
        ScreenWindow::Close();
        unsetenv("SDL_VIDEODRIVER");
    }

    void LaunchOnWindow()
    {
        Launch([this] {
            ASSERT_TRUE(m_Controller->OpenScreenWindow());
            m_Controller->InstallRunLoopSources();
        });
    }

    static uint64_t WindowPresents() { return MainSurface().context->WindowPresentCount(); }

    // The window framebuffer's pixel at its centre.
    static std::vector<int> WindowCentre()
    {
        int width = 0;
        int height = 0;
        ScreenWindow::DrawableSize(&width, &height);
        return WindowPixel(width / 2, height / 2);
    }
    // A pixel of the window framebuffer, from its bottom left.
    static std::vector<int> WindowPixel(int x, int y)
    {
        EAGLContextScope scope(MainSurface().context);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        uint8_t pixel[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2]};
    }

    // Runs the main loop until the window has shown `count` frames; false
    // after 10 s (sanitizer builds make llvmpipe's first frames slow).
    static bool RunUntilWindowPresents(uint64_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (WindowPresents() < count && std::chrono::steady_clock::now() < deadline)
            RunLoop::Main().RunFor(0.02);
        return WindowPresents() >= count;
    }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    // A press or release of the left mouse button on the window, at (x, y) in its points.
    static void PushButton(Uint32 type, int x, int y, uint8_t clicks = 1)
    {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(ScreenWindow::Handle()));
        event.button.button = SDL_BUTTON_LEFT;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }
    // The window's queued events, handed to the controller as its run loop does.
    void PumpIntoController()
    {
        ScreenWindow::PumpEvents([this](const ScreenWindowEvent& event) { m_Controller->HandleWindowEvent(event); });
    }
    static SDL_Event WindowEvent(uint8_t kind)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(ScreenWindow::Handle()));
        event.window.event = kind;
        return event;
    }
};

const std::vector<int> kClear = {engine_test::FakeGfxDevice::kClearColor[0], engine_test::FakeGfxDevice::kClearColor[1],
                                 engine_test::FakeGfxDevice::kClearColor[2]};
} // namespace

TEST_F(WindowModeTest, APresentShowsTheFrameOnAWindowOfTheScreensPointSize)
{
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("640x960@2"));
    LaunchOnWindow();
    int pointWidth = 0;
    int pointHeight = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(ScreenWindow::Handle()), &pointWidth, &pointHeight);
    EXPECT_EQ(pointWidth, 320);
    EXPECT_EQ(pointHeight, 480);
    ASSERT_TRUE(m_Controller->Context()->OnWindow()) << "SDL made the selected API's context";
    ASSERT_TRUE(MainSurface().context->OnWindow());
    EXPECT_EQ(MainSurface().systemWidth, 640u);
    EXPECT_EQ(MainSurface().systemHeight, 960u);
    EXPECT_EQ(WindowPresents(), 1u) << "of the launch's two frames only the second is shown";
    EXPECT_EQ(WindowCentre(), kClear) << "the cleared renderbuffer, scaled onto the window";

    OrvelFrameStep();
    EXPECT_EQ(WindowPresents(), 2u);

    m_Controller->SetPresentSuppressed(true);
    OrvelFrameStep();
    m_Controller->SetPresentSuppressed(false);
    EXPECT_EQ(WindowPresents(), 2u);
}

TEST_F(WindowModeTest, AResizedWindowShowsTheFrameWholeBetweenBarsAndMapsTheMouseIntoIt)
{
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
    LaunchOnWindow();
    SDL_Window* window = static_cast<SDL_Window*>(ScreenWindow::Handle());
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u) << "the window can be resized";
    // Half as wide as the screen (SDL's off-screen windows keep the surface
    // they were made with, so the test turns the window smaller): the
    // 160 x 120 frame shows as 80 x 60 in the middle, black bars of 30
    // above and below it.
    SDL_SetWindowSize(window, 80, 120);
    PumpIntoController();
    int width = 0;
    int height = 0;
    ScreenWindow::DrawableSize(&width, &height);
    ASSERT_EQ(width, 80);
    ASSERT_EQ(height, 120);
    OrvelFrameStep();
    const std::vector<int> black = {0, 0, 0};
    EXPECT_EQ(WindowPixel(40, 10), black) << "the bottom bar";
    EXPECT_EQ(WindowPixel(40, 110), black) << "the top bar";
    EXPECT_EQ(WindowPixel(40, 35), kClear) << "the frame's bottom edge";
    EXPECT_EQ(WindowPixel(40, 85), kClear) << "the frame's top edge";
    EXPECT_EQ(WindowPixel(2, 60), kClear) << "the frame fills the width";

    // A click in the window's middle is a touch at the view's middle; one
    // on a bar at the view's edge.
    for (const auto& [windowY, viewY] : std::vector<std::pair<int, float>>{{60, 60.0F}, {45, 30.0F}, {10, 0.0F}})
    {
        SCOPED_TRACE(windowY);
        PushButton(SDL_MOUSEBUTTONDOWN, 40, windowY);
        PushButton(SDL_MOUSEBUTTONUP, 40, windowY);
        PumpIntoController();
        m_Controller->Repaint();
        TouchInfo touch{};
        ASSERT_TRUE(GetTouchAt(0, touch));
        EXPECT_EQ(touch.rawPosition.x, 80.0F);
        EXPECT_EQ(touch.rawPosition.y, viewY);
        m_Controller->Repaint();
        m_Controller->Repaint();
    }
}

namespace
{
// A bundle whose player settings name the product and ask for landscape.
class NamedLandscapeBundleTest : public WindowModeTest
{
protected:
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description = WindowModeTest::DescribeBundle();
        description.prepareGlobalManager = [](Object& manager) {
            if (manager.GetClassID() != PlayerSettings::kClassID)
                return;
            auto& settings = static_cast<PlayerSettings&>(manager);
            settings.SetProductName("Orvel Bench");
            settings.SetDefaultScreenOrientation(PlayerSettings::kLandscapeLeft);
        };
        return description;
    }
};
} // namespace

TEST_F(NamedLandscapeBundleTest, TheWindowTakesTheProductsNameAndTheShapeOfTheOrientationAskedFor)
{
    LaunchOnWindow();
    SDL_Window* window = static_cast<SDL_Window*>(ScreenWindow::Handle());
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Orvel Bench");
    // The default 640 x 1136 screen at scale 2, turned to landscape.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 568);
    EXPECT_EQ(height, 320);
    EXPECT_EQ(MainSurface().systemWidth, 1136u);
    EXPECT_EQ(MainSurface().systemHeight, 640u);
}

TEST_F(WindowModeTest, AWindowOfABundleWithoutAProductNameIsThePlayers)
{
    LaunchOnWindow();
    EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(ScreenWindow::Handle())), "Player");
}

TEST_F(WindowModeTest, TheRunLoopRunsFramesOntoTheWindowAndFollowsItsEvents)
{
    // A small screen keeps llvmpipe's frames well inside a refresh.
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
    LaunchOnWindow();
    EXPECT_TRUE(RunUntilWindowPresents(3)) << "the display link's frames reach the window";
    EXPECT_EQ(WindowCentre(), kClear);

    // A minimized window makes the application inactive: ticks run no frame.
    Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    RunLoop::Main().RunFor(0.2);
    EXPECT_TRUE(m_Controller->IsInactive());
    const int frames = Device().m_BeginFrames;
    const uint64_t presents = WindowPresents();
    RunLoop::Main().RunFor(0.15);
    EXPECT_EQ(Device().m_BeginFrames, frames);
    EXPECT_EQ(WindowPresents(), presents);
    Push(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(RunUntilWindowPresents(presents + 1));
    EXPECT_FALSE(m_Controller->IsInactive());

    // A quit ends the run at once.
    EXPECT_FALSE(m_Controller->IsQuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    const auto start = std::chrono::steady_clock::now();
    RunLoop::Main().RunFor(5.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(m_Controller->IsQuitRequested());
}

TEST_F(WindowModeTest, WithoutADisplayTheScreenRunsHeadless)
{
    unsetenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland != nullptr ? wayland : "";
    unsetenv("WAYLAND_DISPLAY");
    Launch([this] { EXPECT_FALSE(m_Controller->OpenScreenWindow()); });
    if (!savedDisplay.empty())
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (!savedWayland.empty())
        setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    EXPECT_FALSE(ScreenWindow::IsOpen());
    EXPECT_FALSE(MainSurface().context->OnWindow());
    const uint64_t presents = MainSurface().context->PresentCount();
    OrvelFrameStep();
    EXPECT_EQ(MainSurface().context->PresentCount(), presents + 1) << "a flush and a count";
    EXPECT_EQ(WindowPresents(), 0u);
}

TEST_F(WindowModeTest, TheScreensFollowSDLsDisplaysAndASecondScreenDrawsOnAWindowOfItsOwn)
{
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
    LaunchOnWindow();
    const std::vector<VideoDisplay> sdl = ScreenWindow::VideoDisplays();
    ASSERT_EQ(sdl.size(), 1u) << "the offscreen driver's one display";
    EXPECT_EQ(UIScreen::Screens(), std::vector<UIScreen*>{UIScreen::MainScreen()}) << "the main screen stands for it";

    // The list as SDL would give it with a second display plugged in.
    VideoDisplay second{"Second", sdl[0].width, 0, 400, 300};
    m_Controller->SyncScreensWithDisplays({sdl[0], second});
    ASSERT_EQ(UIScreen::Screens().size(), 2u);
    UIScreen* screen = UIScreen::Screens()[1];
    EXPECT_EQ(screen->DisplayIndex(), 1);
    EXPECT_EQ(screen->PixelWidth(), 400.0);
    EXPECT_EQ(screen->PixelHeight(), 300.0);
    EXPECT_EQ(OrvelCountDisplays(), 2) << "the display manager heard of it";
    DisplayConnection* connection = DisplayManager::Instance().Display(screen);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->PlatformWindow(), nullptr) << "no window before the engine asks";

    int32_t width = 0;
    int32_t height = 0;
    OrvelDisplaySurfaceSize(screen, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    ASSERT_NE(connection->PlatformWindow(), nullptr);
    EXPECT_EQ(ScreenWindow::DisplayWindowCount(), 1);
    ASSERT_NE(connection->View()->Layer(), nullptr);
    EXPECT_EQ(connection->View()->Layer()->window, connection->PlatformWindow());
    OrvelFrameStep();
    EXPECT_EQ(connection->SurfaceGLES()->context->WindowPresentCount(), 1u) << "presented onto its window";

    // Another display comes before it in SDL's order: it keeps its screen.
    m_Controller->SyncScreensWithDisplays({sdl[0], VideoDisplay{"Third", 0, 0, 200, 100}, second});
    ASSERT_EQ(UIScreen::Screens().size(), 3u);
    EXPECT_EQ(UIScreen::Screens()[1], screen);
    EXPECT_EQ(screen->DisplayIndex(), 2);
    EXPECT_EQ(OrvelCountDisplays(), 3);

    // A display event has the list read from SDL again: the made-up
    // displays go, their windows with them.
    SDL_Event event{};
    event.type = SDL_DISPLAYEVENT;
    event.display.event = SDL_DISPLAYEVENT_DISCONNECTED;
    event.display.display = 1;
    Push(event);
    RunLoop::Main().RunFor(0.1);
    EXPECT_EQ(UIScreen::Screens(), std::vector<UIScreen*>{UIScreen::MainScreen()});
    EXPECT_EQ(OrvelCountDisplays(), 1);
    EXPECT_EQ(ScreenWindow::DisplayWindowCount(), 0);
    OrvelFrameStep();
}

// SDL opens no window past the largest screen and no buffer that large can
// be made: such a display is no screen, and the engine never hears of it.
TEST_F(WindowModeTest, ADisplayPastTheLargestScreenIsLeftOutWithAnError)
{
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
    LaunchOnWindow();
    const std::vector<VideoDisplay> sdl = ScreenWindow::VideoDisplays();
    ASSERT_EQ(sdl.size(), 1u);
    const VideoDisplay usable{"Usable", sdl[0].width, 0, 400, 300};
    const int kLargest = static_cast<int>(UIScreen::kLargestPixelSide);
    const int kIntMax = std::numeric_limits<int>::max();
    const VideoDisplay tooLarge[] = {{"Wide", 0, 0, kLargest + 1, 300}, {"Tall", 0, 0, 400, kLargest + 1},
                                     {"Huge", 0, 0, 65536, 65536}, {"Endless", 0, 0, kIntMax, kIntMax}};
    for (const VideoDisplay& display : tooLarge)
    {
        TestSupport::LogCapture capture;
        m_Controller->SyncScreensWithDisplays({sdl[0], display, usable});
        const std::string expected = "Display 1 (\"" + display.name + "\") of " + std::to_string(display.width) +
                                     " x " + std::to_string(display.height) +
                                     " points is larger than the largest screen of 16384 pixels on a side; it is "
                                     "left out";
        EXPECT_TRUE(capture.HasError(expected)) << display.name;
        ASSERT_EQ(UIScreen::Screens().size(), 2u) << display.name;
        EXPECT_EQ(UIScreen::Screens()[1]->PixelWidth(), 400.0) << display.name << ": the usable one is the screen";
        EXPECT_EQ(UIScreen::Screens()[1]->DisplayIndex(), 2) << display.name;
        EXPECT_EQ(OrvelCountDisplays(), 2) << display.name;
        m_Controller->SyncScreensWithDisplays({sdl[0]});
    }
    // The largest screen itself is taken.
    m_Controller->SyncScreensWithDisplays({sdl[0], VideoDisplay{"Largest", 0, 0, kLargest, kLargest}});
    ASSERT_EQ(UIScreen::Screens().size(), 2u);
    EXPECT_EQ(UIScreen::Screens()[1]->PixelWidth(), static_cast<double>(kLargest));
    m_Controller->SyncScreensWithDisplays({sdl[0]});
    EXPECT_EQ(OrvelCountDisplays(), 1);
}

// The delegate outlives the run: its displays' screens leave the list quietly.
TEST(DisplayScreens, TheControllersScreensLeaveTheListWithItWithoutADisconnect)
{
    UIScreen::ResetScreens();
    int disconnects = 0;
    const int64_t observer = NotificationCenter::Default().AddObserver(
        kUIScreenDidDisconnectNotification, [&disconnects](const PostedNotification&) { ++disconnects; });
    {
        OrvelAppController controller;
        controller.SyncScreensWithDisplays({VideoDisplay{"First", 0, 0, 800, 600}, VideoDisplay{"Second", 800, 0, 400, 300}});
        ASSERT_EQ(UIScreen::Screens().size(), 2u);
    }
    EXPECT_EQ(UIScreen::Screens(), std::vector<UIScreen*>{UIScreen::MainScreen()});
    EXPECT_EQ(disconnects, 0) << "the engine is down by then";
    NotificationCenter::Default().RemoveObserver(observer);
    UIScreen::ResetScreens();
}

namespace
{
// Ends the main run loop when its transfer ends.
struct StoppingClient final : URLConnectionClient
{
    std::string body;
    bool finished = false;
    void ConnectionDidReceiveResponse(URLConnection&, const URLResponse&) override {}
    void ConnectionDidReceiveData(URLConnection& connection) override
    {
        body.assign(reinterpret_cast<const char*>(connection.Data()), connection.DataLength());
    }
    void ConnectionDidSendBodyData(URLConnection&, uint64_t, uint64_t) override {}
    void ConnectionDidFinishLoading(URLConnection&) override
    {
        finished = true;
        RunLoop::Main().Stop();
    }
    void ConnectionDidFail(URLConnection&, const std::string&) override { RunLoop::Main().Stop(); }
    std::optional<URLCredential> ConnectionDidReceiveChallenge(URLConnection&, const URLAuthenticationChallenge&) override
    {
        return std::nullopt;
    }
};
} // namespace

TEST(MainRunLoopSources, WebTransfersProgressOnTheMainRunLoop)
{
    RunLoop::Main().Reset();
    TestSupport::LocalHttpServer server([](const TestSupport::HttpRequest&) {
        return TestSupport::HttpResponse::Text(200, "OK", "from the loop");
    });
    OrvelAppController controller;
    controller.InstallRunLoopSources();
    StoppingClient client;
    URLRequest request;
    request.url = server.Url("/loop");
    std::unique_ptr<URLConnection> connection = URLConnection::Start(request, &client);
    RunLoop::Main().RunFor(10.0);
    EXPECT_TRUE(client.finished);
    EXPECT_EQ(client.body, "from the loop");
    EXPECT_EQ(URLLoader::Main().RunningCount(), 0u);
    RunLoop::Main().Reset();
}

TEST_F(WindowModeTest, ClicksAndDragsOnTheWindowAreTouchesOnTheMainView)
{
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
    LaunchOnWindow();
    const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(ScreenWindow::Handle()));
    const auto button = [](Uint32 type, int x, int y) { PushButton(type, x, y, 2); };
    const auto pump = [this] { PumpIntoController(); };
    const auto onlyTouch = [] {
        TouchInfo touch{};
        EXPECT_EQ(GetTouchCount(), 1u);
        EXPECT_TRUE(GetTouchAt(0, touch));
        return touch;
    };

    // A click between two frames: began in the first, ended in the next.
    button(SDL_MOUSEBUTTONDOWN, 40, 30);
    button(SDL_MOUSEBUTTONUP, 40, 30);
    pump();
    m_Controller->Repaint();
    EXPECT_EQ(onlyTouch().touchId, 0);
    EXPECT_EQ(onlyTouch().touchPhase, kTouchBegan);
    EXPECT_EQ(onlyTouch().tapCount, 2) << "the platform's click count";
    EXPECT_EQ(onlyTouch().rawPosition.x, 40.0F);
    m_Controller->Repaint();
    EXPECT_EQ(onlyTouch().touchId, 0);
    EXPECT_EQ(onlyTouch().touchPhase, kTouchEnded);

    // A drag: a motion with the button held moves the touch; one without
    // a button is no touch at all.
    button(SDL_MOUSEBUTTONDOWN, 10, 10);
    pump();
    m_Controller->Repaint();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window;
    motion.motion.state = SDL_BUTTON_LMASK;
    motion.motion.x = 50;
    motion.motion.y = 10;
    Push(motion);
    pump();
    m_Controller->Repaint();
    EXPECT_EQ(onlyTouch().touchPhase, kTouchMoved);
    EXPECT_EQ(onlyTouch().rawPosition.x, 50.0F);
    button(SDL_MOUSEBUTTONUP, 50, 10);
    pump();
    m_Controller->Repaint();
    EXPECT_EQ(onlyTouch().touchPhase, kTouchEnded);
    m_Controller->Repaint();
    motion.motion.state = 0;
    Push(motion);
    pump();
    m_Controller->Repaint();
    EXPECT_EQ(GetTouchCount(), 0u);
}

// A finger the platform reports at a position that is no number is at no
// place on the window: no NaN may reach the engine's touches.
TEST_F(WindowModeTest, AFingerAtAPositionThatIsNoNumberLeavesTheTouchesWhereTheyWere)
{
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
    LaunchOnWindow();
    constexpr float kNoNumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinite = std::numeric_limits<float>::infinity();
    const auto finger = [this](Uint32 type, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = 7;
        event.tfinger.x = x;
        event.tfinger.y = y;
        Push(event);
        PumpIntoController();
        m_Controller->Repaint();
    };
    const auto onlyTouch = [] {
        TouchInfo touch{};
        EXPECT_EQ(GetTouchCount(), 1u);
        EXPECT_TRUE(GetTouchAt(0, touch));
        return touch;
    };
    const TestSupport::LogCapture log;

    finger(SDL_FINGERDOWN, kNoNumber, 0.5F);
    EXPECT_EQ(GetTouchCount(), 0u) << "a press at no place is left out";

    finger(SDL_FINGERDOWN, 0.25F, 0.25F);
    EXPECT_EQ(onlyTouch().touchPhase, kTouchBegan);
    const Vector2f pressed = onlyTouch().rawPosition;
    EXPECT_EQ(pressed.x, 40.0F);
    EXPECT_EQ(pressed.y, 30.0F);
    const struct
    {
        const char* what;
        Uint32 type;
        float x;
        float y;
        int32_t phase;
    } kReports[] = {
        {"a drag to no place keeps the touch where it was", SDL_FINGERMOTION, kNoNumber, kNoNumber, kTouchStationary},
        {"a drag to an infinite place too", SDL_FINGERMOTION, 0.5F, -kInfinite, kTouchStationary},
        {"a release at no place ends the touch where it last was", SDL_FINGERUP, kInfinite, kNoNumber, kTouchEnded},
    };
    for (const auto& report : kReports)
    {
        SCOPED_TRACE(report.what);
        finger(report.type, report.x, report.y);
        const TouchInfo touch = onlyTouch();
        EXPECT_EQ(touch.touchPhase, report.phase);
        EXPECT_EQ(touch.rawPosition.x, pressed.x);
        EXPECT_EQ(touch.rawPosition.y, pressed.y);
        EXPECT_TRUE(std::isfinite(touch.screenPosition.x) && std::isfinite(touch.screenPosition.y));
        EXPECT_EQ(touch.moveDelta.x, 0.0F);
        EXPECT_EQ(touch.moveDelta.y, 0.0F);
    }
    m_Controller->Repaint();
    EXPECT_EQ(GetTouchCount(), 0u);

    size_t refused = 0;
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        if (entry.message.find("at a position that is not a number") != std::string::npos)
            ++refused;
    EXPECT_EQ(refused, 4u) << "each such report is logged";
}

TEST_F(WindowModeTest, TheWindowsKeysAreTheEnginesKeysAndButtons)
{
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
    LaunchOnWindow();
    InputManager* input = InputManager::Get();
    ASSERT_NE(input, nullptr);
    const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(ScreenWindow::Handle()));
    const auto key = [window](Uint32 type, SDL_Keycode code) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = window;
        event.key.keysym.sym = code;
        Push(event);
    };
    const auto pump = [this] {
        ScreenWindow::PumpEvents([this](const ScreenWindowEvent& event) { m_Controller->HandleWindowEvent(event); });
    };
    const int32_t space = KeyCodeFromName("space");
    const int32_t left = KeyCodeFromName("left");
    ASSERT_NE(space, 0);
    key(SDL_KEYDOWN, SDLK_SPACE);
    key(SDL_KEYDOWN, SDLK_LEFT);
    pump();
    m_Controller->Repaint();
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_TRUE(input->GetKey(left));
    key(SDL_KEYUP, SDLK_SPACE);
    pump();
    m_Controller->Repaint();
    EXPECT_FALSE(input->GetKey(space));
    EXPECT_TRUE(input->GetKey(left)) << "still held";
    key(SDL_KEYUP, SDLK_LEFT);
    pump();
}

TEST_F(WindowModeTest, TheWindowsTypingEditsTheOpenKeyboardAndEndsIt)
{
    ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
    LaunchOnWindow();
    KeyboardDelegateInitialize(); // as the application's launch does
    const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(ScreenWindow::Handle()));
    const auto type = [window](const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = window;
        SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
        Push(event);
    };
    const auto press = [window](SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = window;
        event.key.keysym.sym = key;
        Push(event);
    };
    const auto text = [] {
        std::string copied;
        OrvelKeyboardCopyText(copied);
        return copied;
    };
    // The main run loop's turns: the open's focus, then the window's events.
    const auto turn = [] {
        RunLoop::Main().RunOnce();
        RunLoop::Main().RunOnce();
    };
    const TestSupport::LogCapture log;

    // Hidden keyboard: the window takes no text.
    EXPECT_FALSE(SDL_IsTextInputActive());
    type("lost");
    turn();
    EXPECT_FALSE(OrvelKeyboardShown());

    // A secure field: typing and backspace (a whole UTF-8 character) edit
    // it; Return is Done and turns the window's text input off.
    OrvelOpenKeyboard(0, false, false, true, false, "pass", "");
    turn();
    ASSERT_TRUE(OnScreenKeyboard::Shared().IsEditing());
    EXPECT_TRUE(SDL_IsTextInputActive());
    type("w\xC3\xB6");
    press(SDLK_BACKSPACE);
    type("rd1");
    press(SDLK_a); // a key, no text: the platform sends text for it
    turn();
    EXPECT_EQ(text(), "passwrd1");
    EXPECT_FALSE(OrvelKeyboardFinished());
    press(SDLK_RETURN);
    turn();
    EXPECT_TRUE(OrvelKeyboardFinished());
    EXPECT_FALSE(OrvelKeyboardCancelled());
    EXPECT_EQ(text(), "passwrd1");
    EXPECT_FALSE(SDL_IsTextInputActive());
    type("late");
    turn();
    EXPECT_EQ(text(), "passwrd1") << "typing after Done changes nothing";

    // A multi-line view: Return breaks the line; Escape cancels and answers
    // the opening text.
    OrvelOpenKeyboard(0, false, true, false, false, "first", "");
    turn();
    ASSERT_TRUE(SDL_IsTextInputActive());
    press(SDLK_RETURN);
    type("second");
    turn();
    EXPECT_EQ(text(), "first\nsecond");
    EXPECT_FALSE(OrvelKeyboardFinished());
    press(SDLK_ESCAPE);
    turn();
    EXPECT_TRUE(OrvelKeyboardFinished());
    EXPECT_TRUE(OrvelKeyboardCancelled());
    EXPECT_EQ(text(), "first");
    EXPECT_FALSE(SDL_IsTextInputActive());

    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("wrd"), std::string::npos) << message;
}

namespace
{
// What the scene's objects heard of the life cycle, kept without the
// engine's allocators (the records outlive its run): 'P' or 'F' for
// "OnApplicationPause" and "OnApplicationFocus", with the flag, per object.
struct LifeCycleHeard
{
    char message;
    bool flag;
    bool operator==(const LifeCycleHeard&) const = default;
};
struct LifeCycleRecord
{
    static constexpr size_t kCapacity = 64;
    LifeCycleHeard heard[kCapacity];
    size_t count = 0;
    std::vector<LifeCycleHeard> Take()
    {
        std::vector<LifeCycleHeard> taken(heard, heard + count);
        count = 0;
        return taken;
    }
};
LifeCycleRecord s_LifeCycleHeard;

template<char kMessage>
void HearLifeCycle(Object*, int, MessageData& data)
{
    if (s_LifeCycleHeard.count < LifeCycleRecord::kCapacity)
        s_LifeCycleHeard.heard[s_LifeCycleHeard.count++] = {kMessage, data.GetBool()};
}

std::ostream& operator<<(std::ostream& out, const LifeCycleHeard& heard)
{
    return out << heard.message << (heard.flag ? "1" : "0");
}

// The player's own path: the controller as the application's delegate.
class WindowLifeCycleTest : public WindowModeTest
{
protected:
    // Data new enough for the scripts to hear the focus.
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description = WindowModeTest::DescribeBundle();
        description.prepareGlobalManager = [](Object& manager) {
            if (manager.GetClassID() == BuildSettings::kClassID)
                static_cast<BuildSettings&>(manager).SetVersion("4.6.0f1");
        };
        return description;
    }
    void SetUp() override
    {
        WindowModeTest::SetUp();
        UIApplication::Shared().Reset();
        s_LifeCycleHeard.count = 0;
        ASSERT_TRUE(UIScreen::ConfigureMainScreen("160x120@1"));
        Launch([this] {
            // The scene's one object ("Camera") hears through its transform.
            RegisterMessageHandler(Transform::kClassID, kOnApplicationPause, &HearLifeCycle<'P'>,
                                   MessageIdentifier::kBoolParameter);
            RegisterMessageHandler(Transform::kClassID, kOnApplicationFocus, &HearLifeCycle<'F'>,
                                   MessageIdentifier::kBoolParameter);
            ASSERT_TRUE(m_Controller->OpenScreenWindow());
            m_Controller->InstallRunLoopSources();
        });
        UIApplication::Shared().SetDelegate(m_Controller.get());
        UIApplication::Shared().BecomeActive();
        RunLoop::Main().RunFor(0.05);
        s_LifeCycleHeard.Take();
    }
    void TearDown() override
    {
        UIApplication::Shared().Reset();
        WindowModeTest::TearDown();
    }
    // Pushes the window event into SDL's queue and lets the main run loop
    // take it.
    void Deliver(uint8_t kind)
    {
        Push(WindowEvent(kind));
        RunLoop::Main().RunFor(0.05);
    }
    static bool AudioPaused()
    {
        AudioManager* audio = GetAudioManagerIfPresent();
        return audio != nullptr && audio->IsPaused();
    }
};

struct LifeCycleStep
{
    const char* what;
    uint8_t event;
    std::vector<LifeCycleHeard> heard;
    bool paused;
    bool background;
};
} // namespace

TEST_F(WindowLifeCycleTest, HidingOrMinimizingTheWindowPausesTheGameAndItsReturnResumesIt)
{
    ASSERT_NE(GetAudioManagerIfPresent(), nullptr) << "the player runs an audio manager";
    ASSERT_FALSE(AudioPaused());
    const std::vector<LifeCycleStep> steps = {
        {"focus lost: the window still shows", SDL_WINDOWEVENT_FOCUS_LOST, {{'F', false}}, false, false},
        {"focus back", SDL_WINDOWEVENT_FOCUS_GAINED, {{'F', true}}, false, false},
        {"minimized: resigned, then in the background", SDL_WINDOWEVENT_MINIMIZED, {{'F', false}, {'P', true}}, true, true},
        {"hidden while minimized: already away", SDL_WINDOWEVENT_HIDDEN, {}, true, true},
        {"focus while away: the paused game hears nothing", SDL_WINDOWEVENT_FOCUS_GAINED, {}, true, true},
        {"restored: foreground, then active", SDL_WINDOWEVENT_RESTORED, {{'P', false}, {'F', true}}, false, false},
        {"shown while in sight: nothing", SDL_WINDOWEVENT_SHOWN, {}, false, false},
        {"hidden", SDL_WINDOWEVENT_HIDDEN, {{'F', false}, {'P', true}}, true, true},
        {"shown", SDL_WINDOWEVENT_SHOWN, {{'P', false}, {'F', true}}, false, false},
    };
    for (const LifeCycleStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        Deliver(step.event);
        EXPECT_EQ(s_LifeCycleHeard.Take(), step.heard);
        EXPECT_EQ(EngineIsPaused() != 0, step.paused);
        EXPECT_EQ(AudioPaused(), step.paused);
        EXPECT_EQ(m_Controller->IsInactive(), step.paused);
        EXPECT_EQ(UIApplication::Shared().IsInBackground(), step.background);
        EXPECT_EQ(UIApplication::Shared().IsActive(), !step.background);
    }
}

TEST_F(WindowLifeCycleTest, WhileMinimizedNoFrameRunsAndTheRestoredWindowShowsFramesAgain)
{
    ASSERT_TRUE(RunUntilWindowPresents(3));
    Deliver(SDL_WINDOWEVENT_MINIMIZED);
    const int frames = Device().m_BeginFrames;
    const uint64_t presents = WindowPresents();
    RunLoop::Main().RunFor(0.15);
    EXPECT_EQ(Device().m_BeginFrames, frames);
    EXPECT_EQ(WindowPresents(), presents);
    Deliver(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(RunUntilWindowPresents(presents + 1));
}

TEST_F(WindowLifeCycleTest, ClosingTheWindowTerminatesTheApplicationFromTheRunLoop)
{
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    const auto start = std::chrono::steady_clock::now();
    RunLoop::Main().RunFor(5.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the loop stopped at once";
    EXPECT_TRUE(m_Controller->IsQuitRequested());
    EXPECT_TRUE(UIApplication::Shared().IsTerminating());
    EXPECT_FALSE(UIApplication::Shared().IsTerminated()) << "the termination itself comes after the loop";
}
