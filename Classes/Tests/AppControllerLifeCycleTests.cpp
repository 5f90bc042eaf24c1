// The application delegate's life cycle on the headless screen, driven as
// the application object drives it: the launch, the engine's graphics
// started from the first activation's run-loop turn, resignation and
// activation, and the announcements of opened URLs.
#include <gtest/gtest.h>
#include <any>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/KeyboardDelegate.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/OrvelViewController.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/EGL/ScreenWindow.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Misc/DisplayShell.h"
#include "Runtime/Misc/NotificationStore.h"
#include "Runtime/Misc/ScreenManager.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// What each engine frame saw of the present suppression.
std::vector<bool> s_FrameSuppressed;

// One process per case: the bundle folder is read once per process.
class AppControllerLifeCycleIsolatedTest : public HeadlessPlayerTest
{
protected:
    // Order matters here: the environment variable comes first, the base fixture next, and the
    // frame observer last. By then s_FrameSuppressed has been emptied, so it holds frames of the
    // current case and nothing older.
    void SetUp() override
    {
        // Before anything reads the bundle folder, which is read once.
        setenv("ORVEL_BUNDLE", m_Bundle.Path().c_str(), 1);
        HeadlessPlayerTest::SetUp();
        // Both orientations start at 1, so a test that later expects 3 or 4 sees a real change and
        // not a leftover value.
        SetDeviceOrientation(1);
        SetStatusBarOrientation(1);
        s_FrameSuppressed.clear();
        // The observer hears about several named steps and records the "run" step alone, which
        // gives one entry per engine frame. It captures nothing and asks the shared controller
        // instead, so a controller has to exist whenever a frame runs. A hidden frame followed by
        // a shown one leaves {true, false}.
        SetFrameStepObserver([](const char* step, EAGLContext*) {
            if (std::string(step) == "run")
                s_FrameSuppressed.push_back(OrvelAppController::Shared()->IsPresentSuppressed());
        });
    }
    void TearDown() override
    {
        // The observer goes first, so no frame run during the rest of the teardown can append to
        // the vector once its storage is released. The swap with a temporary frees that storage,
        // whereas clear() could keep the capacity allocated.
        SetFrameStepObserver(nullptr);
        // Given back while the engine's allocator that made it still runs.
        std::vector<bool>().swap(s_FrameSuppressed);
        // The application was handed a bare pointer to the controller that m_Controller owns, so
        // it is reset before the base fixture's teardown.
        UIApplication::Shared().Reset();
        HeadlessPlayerTest::TearDown();
        unsetenv("ORVEL_BUNDLE");
    }

    // The launch and the first activation, as the application delivers them.
    void LaunchThroughTheApplication(const ApplicationLaunchOptions& options = ApplicationLaunchOptions())
    {
        // The capture lasts until the helper returns, so it spans both the launch and the
        // activation.
        const TestSupport::LogCapture launching;
        EngineSetCommandLine(1, kProgramArguments);
        m_Launched = true;
        m_Controller = std::make_unique<OrvelAppController>();
        m_Controller->SetHeadless(true);
        // The factory has to be in place before the scheduled start creates a graphics device.
        // That start then yields the fake device which the tests inspect for its frame and present
        // counts.
        engine_test::FakeGfxDevice::InstallFactory();
        // Ownership stays with m_Controller; the application gets a plain pointer for delivering
        // events.
        UIApplication::Shared().SetDelegate(m_Controller.get());
        // The launch is called on the delegate directly, while the activation below goes through
        // the application. On return the engine's start is scheduled but has not run, which lets a
        // test resign, quit or inspect the splash in between.
        EXPECT_TRUE(m_Controller->ApplicationDidFinishLaunching(options));
        UIApplication::Shared().BecomeActive();
    }
    // The turn that runs the scheduled start of the engine's graphics.
    void RunTheScheduledStart()
    {
        // Starting is kept apart from launching, so each test decides what happens before this
        // single run-loop turn.
        const TestSupport::LogCapture starting;
        RunLoop::Main().RunOnce();
    }
};
} // namespace

TEST_F(AppControllerLifeCycleIsolatedTest, TheGraphicsStartFromTheRunLoopAndTheFirstFrameIsNotShown)
{
    // Cleared beforehand, so the non-null check after the launch can pass only if the launch
    // installed the functions.
    SetDisplayShellFunctions(nullptr);
    LaunchThroughTheApplication();
    EXPECT_NE(GetDisplayShellFunctions(), nullptr) << "the display script calls reach the shell's displays";
    EXPECT_TRUE(m_Controller->IsStartScheduled());
    EXPECT_FALSE(m_Controller->IsEngineReady());
    EXPECT_EQ(GetActiveGfxDevice(), nullptr) << "the activation only schedules the start";
    // Asserted rather than expected, because the pointer is dereferenced two lines further down.
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    ASSERT_NE(m_Controller->Window(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->Superview(), m_Controller->Window()) << "the splash shows on the window";
    EXPECT_EQ(UIWindow::KeyWindow(), m_Controller->Window());
    EXPECT_EQ(WindowRootViewController(), SplashScreenController::Instance());
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr) << "the bundle names no indicator style";
    EXPECT_TRUE(KeyboardDelegate::Exists()) << "the launch made the shell's keyboard";

    // From here on the same objects are checked for the handover: splash and its controller gone,
    // the game's root controller on the window and its view as the last, frontmost subview.
    RunTheScheduledStart();
    EXPECT_TRUE(m_Controller->IsEngineReady());
    ASSERT_NE(engine_test::FakeGfxDevice::Active(), nullptr);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(WindowRootViewController(), m_Controller->RootViewController());
    ASSERT_FALSE(m_Controller->Window()->Subviews().empty());
    EXPECT_EQ(m_Controller->Window()->Subviews().back(), m_Controller->RootView()) << "the game's view is in front";
    EXPECT_EQ(OrvelGetRootView(), m_Controller->RootView());
    // The start runs two frames inside one run-loop turn. The first is suppressed, so the
    // controller counts one present while the device counts two: suppression is decided in the
    // shell and does not keep the frame from reaching the device.
    EXPECT_EQ(s_FrameSuppressed, (std::vector<bool>{true, false})) << "one frame unpresented, then one presented";
    EXPECT_EQ(m_Controller->Presents(), 1u);
    EXPECT_EQ(Device().m_Presents, 2) << "both frames ran to the device's present";
    ASSERT_NE(m_Controller->DisplayLink(), nullptr);
    EXPECT_EQ(MainBundleFolder(), m_Bundle.Path()) << "the launch read this test's bundle";

    // A later activation starts nothing again (a second start would stop
    // the process at its assertion).
    GfxDevice* device = GetActiveGfxDevice();
    // With the engine ready, a resignation and activation must take the resume path and not
    // schedule a start. The 0.1 seconds of run loop below give a wrongly scheduled start the time
    // to run and be noticed.
    UIApplication::Shared().ResignActive();
    UIApplication::Shared().BecomeActive();
    RunLoop::Main().RunFor(0.1);
    // The same pointer as before shows that the device was neither replaced nor destroyed.
    EXPECT_EQ(GetActiveGfxDevice(), device);
    EXPECT_TRUE(m_Controller->IsEngineReady());
}

TEST_F(AppControllerLifeCycleIsolatedTest, TheBundlesIndicatorStyleSpinsOnTheSplashUntilTheGameShows)
{
    // The style has to be in the bundle's information before the launch, which creates the
    // indicator along with the splash. It is stored as the string "2" and arrives at the indicator
    // as the number 2.
    MainBundleInfo()["Orvel_LoadingActivityIndicatorStyle"] = PropertyValue::String("2");
    LaunchThroughTheApplication();
    ActivityIndicator* indicator = ActivityIndicator::Instance();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->Style(), 2);
    EXPECT_EQ(indicator->Superview(), SplashScreen::Instance());
    EXPECT_TRUE(indicator->IsAnimating());
    // The indicator is a child of the splash and must be gone after the same turn that removes the
    // splash, hence the null instance below.
    RunTheScheduledStart();
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    // The entry was added to the shared bundle information, so it is taken out again once the
    // indicator has been checked.
    MainBundleInfo().erase("Orvel_LoadingActivityIndicatorStyle");
}

TEST_F(AppControllerLifeCycleIsolatedTest, AResignationBeforeTheEngineIsReadyPausesNothingAndHidesEveryFrame)
{
    LaunchThroughTheApplication();
    // The resignation falls between scheduling and starting. It marks the application inactive but
    // does not cancel the start, so the engine still becomes ready in the next turn.
    UIApplication::Shared().ResignActive();
    EXPECT_TRUE(m_Controller->IsInactive());
    RunTheScheduledStart();
    ASSERT_TRUE(m_Controller->IsEngineReady());
    EXPECT_EQ(EngineIsPaused(), 0) << "nothing was paused before the engine was ready";
    EXPECT_EQ(m_Controller->Presents(), 0u) << "nothing is shown while inactive";

    // The display link ticks, but runs no frame while inactive.
    const int frames = Device().m_BeginFrames;
    // Ticks and frames are counted separately: the link must go on ticking while the device's
    // count of begun frames stands still. Without the tick count, a stopped link would pass the
    // frame check as well.
    const uint64_t ticks = m_Controller->DisplayLink()->TickCount();
    // Waits for two more ticks in slices of 0.05 seconds, at most 50 of them or about 2.5 seconds.
    // The loop ends early once the ticks arrive, so a slow machine gets time without delaying a
    // fast one.
    for (int slice = 0; slice < 50 && m_Controller->DisplayLink()->TickCount() < ticks + 2; ++slice)
        RunLoop::Main().RunFor(0.05);
    // Tells the two ways out of the loop apart: it fails if the time ran out before the two ticks
    // came.
    EXPECT_GE(m_Controller->DisplayLink()->TickCount(), ticks + 2);
    EXPECT_EQ(Device().m_BeginFrames, frames);
    EXPECT_EQ(m_Controller->Presents(), 0u);

    // Activation: the engine was not paused, and frames are shown again.
    UIApplication::Shared().BecomeActive();
    EXPECT_FALSE(m_Controller->IsInactive());
    EXPECT_EQ(EngineIsPaused(), 0);
    // The first visible frame comes from a later tick and not from the activation itself, so the
    // loop polls for it, for up to about 5 seconds.
    for (int slice = 0; slice < 100 && m_Controller->Presents() == 0; ++slice)
        RunLoop::Main().RunFor(0.05);
    EXPECT_GT(m_Controller->Presents(), 0u);
}

TEST_F(AppControllerLifeCycleIsolatedTest, OnlyAnActivationAfterAResignationResumesTheEngine)
{
    LaunchThroughTheApplication();
    RunTheScheduledStart();
    ASSERT_TRUE(m_Controller->IsEngineReady());

    // Resignation: paused, and one more frame runs while paused, unshown.
    const int frames = Device().m_BeginFrames;
    // Both baselines are taken after the start has run its own frames. The test turns no run loop
    // before comparing them, so the differences come from the resignation and activation calls
    // themselves.
    const uint64_t presents = m_Controller->Presents();
    UIApplication::Shared().ResignActive();
    EXPECT_TRUE(m_Controller->IsPaused());
    // The extra frame runs synchronously inside the resignation: the count has already gone up by
    // one when ResignActive returns.
    EXPECT_EQ(Device().m_BeginFrames, frames + 1);
    EXPECT_TRUE(m_Controller->IsInactive());
    UIApplication::Shared().BecomeActive();
    EXPECT_FALSE(m_Controller->IsPaused()) << "resumed after the resignation";
    // The order inside the resignation matters: pause, run the frame, then become inactive.
    // Marking the application inactive first would keep this frame from being counted as a
    // present.
    EXPECT_EQ(m_Controller->Presents(), presents + 1) << "the paused frame ran before the application was inactive";

    // Paused by scripts, an activation that follows no resignation keeps it so.
    m_Controller->SetPaused(true);
    // Called on the delegate with no resignation since the last activation. The controller has to
    // remember whether a resignation came before; resuming on each activation would undo a pause
    // that scripts asked for.
    m_Controller->ApplicationDidBecomeActive();
    EXPECT_TRUE(m_Controller->IsPaused());
}

TEST_F(AppControllerLifeCycleIsolatedTest, AQuitBeforeTheScheduledStartStartsNoEngine)
{
    LaunchThroughTheApplication();
    // The case proves nothing unless a start is still pending when the quit arrives, so this is
    // asserted first.
    ASSERT_TRUE(m_Controller->IsStartScheduled());
    {
        const TestSupport::LogCapture terminating;
        // Termination takes two calls, the request and its delivery. The start scheduled earlier
        // remains in the run loop and has to find out for itself that the application has ended.
        UIApplication::Shared().Terminate();
        UIApplication::Shared().DeliverTermination();
    }
    // Capturing begins after the termination, so the text searched below comes from the scheduled
    // start and not from the shutdown.
    testing::internal::CaptureStderr();
    RunTheScheduledStart();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(m_Controller->IsEngineReady());
    EXPECT_EQ(GetActiveGfxDevice(), nullptr) << "the engine that shut down is not started again";
    EXPECT_TRUE(s_FrameSuppressed.empty()) << "no frame ran";
    EXPECT_NE(said.find("The application has terminated: the engine is not started"), std::string::npos) << said;
}

TEST_F(AppControllerLifeCycleIsolatedTest, ARunEndedBeforeItsLastFrameSaysItsScreenshotWasNotWritten)
{
    // These switches describe a headless run of 50 frames that saves a screenshot after the last.
    // They are set before the launch, and the test quits long before frame 50.
    ShellSwitches switches;
    switches.fromProcessEntry = true;
    switches.headless = true;
    switches.frames = 50;
    switches.screenshot = m_Bundle.File("last.png");
    SetShellSwitches(switches);
    LaunchThroughTheApplication();
    RunTheScheduledStart();
    ASSERT_TRUE(m_Controller->IsEngineReady());
    // Read before the termination, because the expected message names this number. With one frame
    // presented it reads "the run ended after frame 1, before its last frame".
    const uint64_t shown = m_Controller->Presents();
    // Had all 50 frames been presented, the run would have reached its last frame and the message
    // would not apply.
    ASSERT_LT(shown, 50u);
    testing::internal::CaptureStderr();
    {
        const TestSupport::LogCapture terminating;
        UIApplication::Shared().Terminate();
        UIApplication::Shared().DeliverTermination();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The defaults go back in after the termination has finished with the switches, while the
    // local copy still supplies the path for the check below.
    SetShellSwitches(ShellSwitches());
    EXPECT_NE(said.find("-screenshot \"" + switches.screenshot + "\": the run ended after frame " + std::to_string(shown) +
                        ", before its last frame; it was not written\n"),
              std::string::npos)
        << said;
}

TEST_F(AppControllerLifeCycleIsolatedTest, EventsAfterTheTerminationReachNoEngine)
{
    LaunchThroughTheApplication();
    RunTheScheduledStart();
    ASSERT_TRUE(m_Controller->IsEngineReady());
    {
        const TestSupport::LogCapture terminating;
        UIApplication::Shared().Terminate();
        UIApplication::Shared().DeliverTermination();
    }
    // Both values are taken after the shutdown, so frames run on the way down do not count. The
    // device is compared with whatever it was at this point, null or not, and must simply stay the
    // same.
    const size_t frames = s_FrameSuppressed.size();
    const GfxDevice* device = GetActiveGfxDevice();
    // Delivered straight to the delegate, as to one the application does
    // not run, each in turn after the engine's shutdown.
    const auto windowEvent = [this](ScreenWindowEvent::Kind kind) {
        // One event is filled in for pointer and key kinds alike, so the cases below differ in
        // nothing but the kind.
        ScreenWindowEvent event;
        event.kind = kind;
        event.pointer = 1;
        event.x = 10.0F;
        event.y = 10.0F;
        event.key = "space";
        m_Controller->HandleWindowEvent(event);
    };
    // The cases run in order on one controller, so each event meets the state the earlier ones
    // left: "activate", for example, follows "resign". The lambdas hold windowEvent by reference,
    // which works because it is declared before the table and outlives it.
    const struct
    {
        const char* name;
        std::function<void()> deliver;
    } events[] = {
        {"resign", [this] { m_Controller->ApplicationWillResignActive(); }},
        {"activate", [this] { m_Controller->ApplicationDidBecomeActive(); }},
        {"foreground", [this] { m_Controller->ApplicationWillEnterForeground(); }},
        {"memory warning", [this] { m_Controller->ApplicationDidReceiveMemoryWarning(); }},
        {"repaint", [this] { m_Controller->Repaint(); }},
        {"hidden", [&windowEvent] { windowEvent(ScreenWindowEvent::Hidden); }},
        {"shown", [&windowEvent] { windowEvent(ScreenWindowEvent::Shown); }},
        {"focus", [&windowEvent] { windowEvent(ScreenWindowEvent::FocusGained); }},
        {"pointer", [&windowEvent] { windowEvent(ScreenWindowEvent::PointerDown); }},
        {"key", [&windowEvent] { windowEvent(ScreenWindowEvent::KeyPressed); }},
        {"start", [this] { m_Controller->StartOrvel(); }},
    };
    for (const auto& event : events)
    {
        // Adds the event's name to a failure message, since the checks in the loop are the same
        // for all cases.
        SCOPED_TRACE(event.name);
        const TestSupport::LogCapture delivering;
        // Whatever the handlers print is captured and dropped; the test judges them by frames and
        // device alone.
        testing::internal::CaptureStderr();
        event.deliver();
        // A handler might schedule work instead of doing it at once, as the first activation does
        // with the start. One turn lets such work run before the checks.
        RunLoop::Main().RunOnce();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(s_FrameSuppressed.size(), frames) << "no frame runs once the engine is down";
        EXPECT_EQ(GetActiveGfxDevice(), device) << "no graphics start again";
    }
}

TEST_F(AppControllerLifeCycleIsolatedTest, ALaunchNotificationIsQueuedBeforeTheFirstFrame)
{
    ApplicationLaunchOptions options;
    LocalNotification notification;
    notification.alertBody = "launched for this";
    options.notifications.localNotification = notification;
    // The scheduled start is deliberately not run, so the notification can only have been queued
    // by the launch and activation.
    LaunchThroughTheApplication(options);
    // Asserted because the next line dereferences entry 0, which an empty store would not have.
    ASSERT_EQ(GetNotificationStore().LocalNotificationCount(), 1u);
    EXPECT_EQ(GetNotificationStore().LocalNotificationAt(0)->alertBody, "launched for this");
    EXPECT_TRUE(s_FrameSuppressed.empty()) << "queued before any frame";
}

TEST_F(AppControllerLifeCycleIsolatedTest, OpenedURLsAreAnnouncedWithTheKeysThatHaveValues)
{
    // A controller that was never launched is enough, since announcing a URL needs no engine.
    OrvelAppController controller;
    std::vector<std::pair<const void*, std::map<std::string, std::any>>> posts;
    // The observer writes into the local vector by reference, so it is removed by its token before
    // the vector goes out of scope. The any_cast throws if the posted information is not exactly a
    // map of strings to std::any, so the type is checked too.
    const int64_t token = NotificationCenter::Default().AddObserver(kOrvelOnOpenURL, [&posts](const PostedNotification& posted) {
        posts.emplace_back(posted.object, std::any_cast<std::map<std::string, std::any>>(posted.userInfo));
    });
    int annotation = 7;
    // Three calls cover the combinations: a source without annotation, both, and neither. A null
    // argument must leave its key out altogether instead of posting an empty value.
    EXPECT_TRUE(controller.OpenURL("game://level/3", "com.example.launcher", nullptr));
    EXPECT_TRUE(controller.OpenURL("game://level/4", "com.example.launcher", &annotation));
    EXPECT_TRUE(controller.OpenURL("game://level/5", nullptr, nullptr));
    NotificationCenter::Default().RemoveObserver(token);

    ASSERT_EQ(posts.size(), 3u);
    // std::map iterates in key order, so the expected lists are alphabetical whatever order the
    // controller filled them in.
    const auto keys = [](const std::map<std::string, std::any>& info) {
        std::vector<std::string> names;
        for (const auto& entry : info)
            names.push_back(entry.first);
        return names;
    };
    EXPECT_EQ(posts[0].first, &controller);
    EXPECT_EQ(keys(posts[0].second), (std::vector<std::string>{"sourceApplication", "url"}));
    EXPECT_EQ(std::any_cast<std::string>(posts[0].second.at("url")), "game://level/3");
    EXPECT_EQ(keys(posts[1].second), (std::vector<std::string>{"annotation", "sourceApplication", "url"}));
    // The annotation travels as an untyped pointer: the address is compared, and the value 7 is
    // never read. any_cast needs the exact stored type, so a stored int* would throw here.
    EXPECT_EQ(std::any_cast<const void*>(posts[1].second.at("annotation")), &annotation);
    EXPECT_EQ(keys(posts[2].second), (std::vector<std::string>{"url"}));
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(), 30);
}

using AppControllerLifeCycleDeathTest = AppControllerLifeCycleIsolatedTest;

TEST_F(AppControllerLifeCycleDeathTest, ASecondStartFailsItsAssertion)
{
    // In this style the child process runs the test binary anew up to the death statement, instead
    // of continuing from a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The launch and first start sit inside the statement, so they happen in the child and the
    // parent never launches. The pattern is a regular expression matched against the child's
    // stderr, hence the escaped brackets.
    EXPECT_DEATH(
        {
            LaunchThroughTheApplication();
            RunTheScheduledStart();
            m_Controller->StartOrvel();
        },
        "\\[OrvelAppController startOrvel:\\] called after Orvel has been initialized");
}

TEST_F(AppControllerLifeCycleIsolatedTest, EachRepaintFollowsTheOrientationRequest)
{
    LaunchThroughTheApplication();
    RunTheScheduledStart();
    ASSERT_EQ(m_Controller->MainView()->ContentOrientation(), 1);
    // Later checks are relative to this count, because the start may already have replaced the
    // root controller.
    const int replacements = m_Controller->RootControllerReplacements();

    // The request the view already shows changes nothing.
    ScreenManager::Get()->RequestOrientation(kScreenOrientationPortrait);
    m_Controller->Repaint();
    EXPECT_EQ(m_Controller->RootControllerReplacements(), replacements);

    // A different fixed one orients everything once.
    // An open keyboard goes away for the rotation and comes back after it.
    ScreenManager::Get()->RequestOrientation(kScreenOrientationLandscapeLeft);
    std::vector<bool> textInput;
    // The recorder holds the local vector by reference, so it is taken out again below before the
    // vector goes away.
    OnScreenKeyboard::Shared().SetTextInputSwitch([&textInput](bool on) { textInput.push_back(on); });
    KeyboardDelegate::Request request;
    KeyboardDelegate::Instance().Show(request);
    // Showing the keyboard takes effect in a run-loop turn; without it the switch would not have
    // been called yet.
    RunLoop::Main().RunOnce();
    ASSERT_EQ(textInput, std::vector<bool>({true}));
    // The first repaint does the rotation and the second must find nothing to do. Both the single
    // replacement and the keyboard's {true, false, true} (shown, hidden for the rotation, shown
    // again) would grow if the second repeated the work.
    m_Controller->Repaint();
    m_Controller->Repaint();
    EXPECT_EQ(m_Controller->MainView()->ContentOrientation(), 3);
    EXPECT_EQ(m_Controller->RootControllerOrientation(), 3);
    EXPECT_EQ(StatusBarOrientation(), 3);
    ASSERT_NE(m_Controller->RootViewController(), nullptr);
    EXPECT_EQ(WindowRootViewController(), m_Controller->RootViewController());
    EXPECT_EQ(m_Controller->RootViewController()->Class().Name(), "OrvelLandscapeLeftOnlyViewController");
    EXPECT_EQ(m_Controller->RootViewController()->InterfaceOrientation(), 3);
    EXPECT_EQ(textInput, std::vector<bool>({true, false, true}));
    EXPECT_FALSE(KeyboardDelegate::Instance().IsRotating());
    OnScreenKeyboard::Shared().SetTextInputSwitch(nullptr);
    EXPECT_EQ(m_Controller->RootControllerReplacements(), replacements + 1);

    // Automatic rotation: the root controller is replaced on the first
    // frame that asks for it, not on the next, and turns to the device.
    SetDeviceOrientation(4);
    ScreenManager::Get()->EnableAutorotation(15, true);
    // Turning the device and enabling rotation is not enough: the controller made for orientation
    // 3 stays until automatic rotation is requested and a frame picks that up.
    EXPECT_EQ(m_Controller->RootViewController()->InterfaceOrientation(), 3) << "a fixed controller stays";
    ScreenManager::Get()->RequestOrientation(kAutoRotationRequest);
    m_Controller->Repaint();
    m_Controller->Repaint();
    // An orientation of 0 marks the automatically rotating controller, in contrast to the 3 of the
    // fixed one before. The replacement count is now two above the baseline, one for each change
    // of request, despite four repaints since.
    EXPECT_EQ(m_Controller->RootControllerOrientation(), 0);
    EXPECT_EQ(m_Controller->RootControllerReplacements(), replacements + 2);
    EXPECT_EQ(m_Controller->RootViewController()->Class().Name(), "OrvelDefaultViewController");
    EXPECT_EQ(AutorotatingControllerOrientation(), 4);
    EXPECT_EQ(m_Controller->MainView()->ContentOrientation(), 4);
    EXPECT_EQ(StatusBarOrientation(), 4);
}

TEST_F(AppControllerLifeCycleIsolatedTest, BeforeSystem80EveryRootControllerRotatesAutomatically)
{
    // Set before the launch, so the controllers made during the start are already chosen by the
    // older system's rule.
    InitSystemVersionFlags("7.1");
    LaunchThroughTheApplication();
    RunTheScheduledStart();
    // Two fixed requests and the automatic one must all end at the default controller with
    // orientation 0, where the newer rule picks a landscape-only class for the first of them.
    for (const int request : {kScreenOrientationLandscapeLeft, kScreenOrientationPortraitUpsideDown, kAutoRotationRequest})
    {
        ScreenManager::Get()->RequestOrientation(request);
        m_Controller->Repaint();
        ASSERT_NE(m_Controller->RootViewController(), nullptr);
        EXPECT_EQ(m_Controller->RootViewController()->Class().Name(), "OrvelDefaultViewController") << request;
        EXPECT_EQ(m_Controller->RootControllerOrientation(), 0);
    }
    // No controller for a fixed orientation is made under this version: the call returns null for
    // 3, a value that is otherwise valid.
    EXPECT_EQ(m_Controller->CreateOrvelViewControllerForOrientation(3), nullptr);
    // The default controller allows what a fixed request names.
    ScreenManager::Get()->RequestOrientation(kScreenOrientationLandscapeRight);
    m_Controller->Repaint();
    EXPECT_EQ(m_Controller->RootViewController()->InterfaceOrientation(), 4);
    EXPECT_EQ(m_Controller->MainView()->ContentOrientation(), 4);
    // The version flags were overridden for this case, so they are set again from the shell's own
    // version.
    InitSystemVersionFlags(ShellSystemVersion());
}

TEST_F(AppControllerLifeCycleIsolatedTest, AnUnknownFixedOrientationStopsTheShell)
{
    LaunchThroughTheApplication();
    // 7 is no orientation the shell has a controller for, and such a value ends the process
    // instead of returning null. The call runs in a child process, so the controller here is left
    // as it was for the teardown.
    EXPECT_DEATH(m_Controller->CreateOrvelViewControllerForOrientation(7), "bad ScreenOrientation provided");
}
