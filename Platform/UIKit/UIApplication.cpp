/*
 * Runs an application's life cycle from launch to termination. UIApplicationMain makes a delegate
 * by its registered name, attaches it to the shared application and drives the main run loop.
 * State changes go through guarded methods that update the flags first, then tell the delegate,
 * then post the notification. Termination takes two steps: Terminate marks the intent and stops
 * the loop, and DeliverTermination announces it once the loop has returned. Signals join this path
 * through a flag that a run loop source polls.
 */
#include "Platform/UIKit/UIApplication.h"
#include <csignal>
#include <cstdio>
#include <map>
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
// Written from a signal handler, hence the volatile sig_atomic_t; it stays set until Reset clears
// it.
volatile std::sig_atomic_t s_TerminationRequested = 0;

std::map<std::string, ApplicationDelegateMaker>& DelegateClasses()
{
    // Built on first use, so a registration made during static initialisation finds the map ready
    // whatever the order of the files.
    static std::map<std::string, ApplicationDelegateMaker> s_Classes;
    return s_Classes;
}

extern "C" void OnTerminationSignal(int)
{
    s_TerminationRequested = 1;
}

// Signals only flag; the run loop turns them into the termination event.
class TerminationSignals
{
public:
    // Saves the handlers it replaces so that the destructor can put them back when the run ends.
    TerminationSignals()
    {
        struct sigaction action = {};
        action.sa_handler = &OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_PreviousInterrupt);
        sigaction(SIGTERM, &action, &m_PreviousTerminate);
    }
    ~TerminationSignals()
    {
        sigaction(SIGINT, &m_PreviousInterrupt, nullptr);
        sigaction(SIGTERM, &m_PreviousTerminate, nullptr);
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    struct sigaction m_PreviousInterrupt = {};
    struct sigaction m_PreviousTerminate = {};
};
} // namespace

const char* const kUIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kUIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kUIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kUIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kUIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kUIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

void RegisterApplicationDelegateClass(const std::string& name, ApplicationDelegateMaker maker)
{
    DelegateClasses()[name] = maker;
}

UIApplication& UIApplication::Shared()
{
    static UIApplication s_Application;
    return s_Application;
}

void UIApplication::BecomeActive()
{
    if (m_Active || m_Terminated)
        return;
    // The flag changes before the callbacks, so a nested BecomeActive from the delegate or an
    // observer returns at once.
    m_Active = true;
    if (m_Delegate != nullptr)
        m_Delegate->ApplicationDidBecomeActive();
    NotificationCenter::Default().Post(kUIApplicationDidBecomeActiveNotification, this);
}

void UIApplication::ResignActive()
{
    if (!m_Active || m_Terminated)
        return;
    m_Active = false;
    if (m_Delegate != nullptr)
        m_Delegate->ApplicationWillResignActive();
    NotificationCenter::Default().Post(kUIApplicationWillResignActiveNotification, this);
}

void UIApplication::EnterBackground()
{
    if (m_Background || m_Terminated)
        return;
    // Does nothing if the application is already inactive, so the resignation is heard at most
    // once on the way to the background.
    ResignActive();
    m_Background = true;
    if (m_Delegate != nullptr)
        m_Delegate->ApplicationDidEnterBackground();
    NotificationCenter::Default().Post(kUIApplicationDidEnterBackgroundNotification, this);
}

void UIApplication::EnterForeground()
{
    if (!m_Background || m_Terminated)
        return;
    m_Background = false;
    if (m_Delegate != nullptr)
        m_Delegate->ApplicationWillEnterForeground();
    NotificationCenter::Default().Post(kUIApplicationWillEnterForegroundNotification, this);
    BecomeActive();
}

void UIApplication::Terminate()
{
    if (m_Terminated)
        return;
    // Also ends a run whose loop has not started yet, since UIApplicationMain tests this flag
    // before each RunFor.
    m_Terminating = true;
    RunLoop::Main().Stop();
}

void UIApplication::DeliverTermination()
{
    if (m_Terminated)
        return;
    // Set before the callbacks: a delegate that calls Terminate or a state change from them gets
    // an early return, not a second round of events.
    m_Terminated = true;
    m_Terminating = false;
    m_Active = false;
    m_Background = false;
    if (m_Delegate != nullptr)
        m_Delegate->ApplicationWillTerminate();
    NotificationCenter::Default().Post(kUIApplicationWillTerminateNotification, this);
}

void UIApplication::RequestTermination()
{
    s_TerminationRequested = 1;
}

bool UIApplication::IsTerminationRequested()
{
    return s_TerminationRequested != 0;
}

void UIApplication::Reset()
{
    m_Delegate = nullptr;
    m_Active = false;
    m_Background = false;
    m_Terminating = false;
    m_Terminated = false;
    s_TerminationRequested = 0;
}

int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName,
                      const ApplicationLaunchOptions& options)
{
    (void)argc;
    (void)argv;
    (void)principalClassName;
    // The previous run's delegate (tests run several).
    static UIApplicationDelegate* s_KeptDelegate = nullptr;
    // The shared application no longer points at this delegate, because a completed run detaches
    // it before returning.
    delete s_KeptDelegate;
    s_KeptDelegate = nullptr;

    ApplicationDelegateMaker maker = nullptr;
    {
        // A null name is looked up as the empty string, as std::string cannot be built from null.
        const auto found = DelegateClasses().find(delegateClassName != nullptr ? delegateClassName : "");
        if (found != DelegateClasses().end())
            maker = found->second;
    }
    if (maker == nullptr)
    {
        std::fprintf(stderr, "UIApplicationMain: no application delegate class named \"%s\"\n",
                     delegateClassName != nullptr ? delegateClassName : "");
        return 1;
    }
    UIApplication& application = UIApplication::Shared();
    // Comes before the delegate is made and the handlers are installed, so a termination requested
    // during launch is kept; one left from an earlier run is dropped.
    application.Reset();
    s_KeptDelegate = maker().release();
    application.SetDelegate(s_KeptDelegate);

    const TerminationSignals signals;
    RunLoop& loop = RunLoop::Main();
    // Turns the flag into a Terminate call on the loop's own turn, outside the signal handler,
    // where locks and allocation are allowed.
    const int64_t terminationSource = loop.AddSource([&application] {
        if (!UIApplication::IsTerminationRequested())
            return 0;
        application.Terminate();
        return 1;
    });

    s_KeptDelegate->ApplicationDidFinishLaunching(options);
    NotificationCenter::Default().Post(kUIApplicationDidFinishLaunchingNotification, &application);
    // If the launch callback called Terminate, activation is still delivered, then the loop body
    // is skipped and termination follows.
    application.BecomeActive();
    // Until the application terminates, or someone else (a closed window)
    // stops the loop, which ends the application too.
    while (!application.IsTerminating() && !loop.IsStopped())
        loop.RunFor(3600.0);
    loop.RemoveSource(terminationSource);
    // The delegate must still be attached here to hear the termination; it is detached only
    // afterwards.
    application.DeliverTermination();
    application.SetDelegate(nullptr);
    return 0;
}
