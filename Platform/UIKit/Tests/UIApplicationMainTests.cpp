// The application object: the delegate made by name, launch and activation
// delivered first, then the main run loop until termination, which signals
// only request.
#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <vector>
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
std::vector<std::string> s_Events;
// Set while a delegate method runs: the signal must not reach the delegate
// inside its handler, which runs during raise().
bool s_InsideRaise = false;

class RecordingDelegate : public UIApplicationDelegate
{
public:
    bool ApplicationDidFinishLaunching(const ApplicationLaunchOptions& options) override
    {
        s_Events.push_back(options.notifications.localNotification ? "launch with notification" : "launch");
        return true;
    }
    void ApplicationDidBecomeActive() override { s_Events.push_back("active"); }
    void ApplicationWillResignActive() override { s_Events.push_back("resign"); }
    void ApplicationDidEnterBackground() override { s_Events.push_back("background"); }
    void ApplicationWillEnterForeground() override { s_Events.push_back("foreground"); }
    void ApplicationWillTerminate() override
    {
        s_Events.push_back(s_InsideRaise ? "terminate inside the signal" : "terminate");
    }
};

// Terminates itself with a signal once the loop runs.
class SignallingDelegate : public RecordingDelegate
{
public:
    explicit SignallingDelegate(int signal) : m_Signal(signal) {}
    void ApplicationDidBecomeActive() override
    {
        RecordingDelegate::ApplicationDidBecomeActive();
        const int signal = m_Signal;
        RunLoop::Main().PerformAfterDelay(0.01, [signal] {
            s_InsideRaise = true;
            std::raise(signal);
            s_InsideRaise = false;
            s_Events.push_back("raised");
        });
    }

private:
    int m_Signal;
};

class UIApplicationMainTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        s_Events.clear();
        RunLoop::Main().Reset();
        UIApplication::Shared().Reset();
    }
    void TearDown() override
    {
        RunLoop::Main().Reset();
        UIApplication::Shared().Reset();
    }
};

char s_Program[] = "player";
char* s_Arguments[] = {s_Program, nullptr};
} // namespace

TEST_P(UIApplicationMainTest, ASignalTerminatesFromTheRunLoopAndMainReturns)
{
    static int s_Signal = 0;
    s_Signal = GetParam();
    // What the process had before: a shell starts a background job with
    // SIGINT ignored, not at its default.
    struct sigaction before = {};
    sigaction(GetParam(), nullptr, &before);
    RegisterApplicationDelegateClass("SignallingDelegate",
                                     []() -> std::unique_ptr<UIApplicationDelegate> { return std::make_unique<SignallingDelegate>(s_Signal); });
    EXPECT_EQ(UIApplicationMain(1, s_Arguments, nullptr, "SignallingDelegate"), 0);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"launch", "active", "raised", "terminate"}));
    EXPECT_EQ(UIApplication::Shared().Delegate(), nullptr) << "the application lets go of its delegate";
    // The process's own handlers are back: a later signal is not swallowed.
    struct sigaction current = {};
    sigaction(GetParam(), nullptr, &current);
    EXPECT_EQ(current.sa_handler, before.sa_handler);
}

INSTANTIATE_TEST_SUITE_P(InterruptAndTerminate, UIApplicationMainTest, ::testing::Values(SIGINT, SIGTERM));

TEST(UIApplicationMain, TheLaunchOptionsReachTheDelegateAndAStoppedLoopEndsTheApplication)
{
    s_Events.clear();
    RunLoop::Main().Reset();
    RegisterApplicationDelegateClass("RecordingDelegate",
                                     []() -> std::unique_ptr<UIApplicationDelegate> { return std::make_unique<RecordingDelegate>(); });
    ApplicationLaunchOptions options;
    options.notifications.localNotification = LocalNotification();
    // A closed window ends the loop from outside the application.
    RunLoop::Main().PerformAfterDelay(0.01, [] {
        UIApplication::Shared().ResignActive();
        RunLoop::Main().Stop();
    });
    EXPECT_EQ(UIApplicationMain(1, s_Arguments, nullptr, "RecordingDelegate", options), 0);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"launch with notification", "active", "resign", "terminate"}));
    RunLoop::Main().Reset();
}

TEST(UIApplicationMain, AnUnknownDelegateClassEndsWithStatusOne)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(UIApplicationMain(1, s_Arguments, nullptr, "NoSuchDelegate"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no application delegate class named \"NoSuchDelegate\""), std::string::npos);
}

TEST(UIApplication, LeavingSightResignsThenEntersTheBackgroundAndTheReturnMirrorsIt)
{
    s_Events.clear();
    UIApplication& application = UIApplication::Shared();
    application.Reset();
    RecordingDelegate delegate;
    application.SetDelegate(&delegate);
    application.BecomeActive();
    application.EnterBackground();
    application.EnterBackground();
    EXPECT_TRUE(application.IsInBackground());
    EXPECT_FALSE(application.IsActive());
    application.EnterForeground();
    application.EnterForeground();
    EXPECT_FALSE(application.IsInBackground());
    EXPECT_TRUE(application.IsActive());
    // Already inactive: the background needs no second resignation.
    application.ResignActive();
    application.EnterBackground();
    application.EnterForeground();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"active", "resign", "background", "foreground", "active", "resign",
                                                  "background", "foreground", "active"}));
    application.Reset();
    EXPECT_FALSE(application.IsInBackground());
}
