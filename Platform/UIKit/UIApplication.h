#pragma once
#include <memory>
#include <string>
#include "Platform/UIKit/ApplicationNotifications.h"

// The application's life-cycle notifications, posted to the default
// notification centre with the application as object, after the delegate
// heard the same news.
extern const char* const kUIApplicationDidFinishLaunchingNotification;
extern const char* const kUIApplicationDidBecomeActiveNotification;
extern const char* const kUIApplicationWillResignActiveNotification;
extern const char* const kUIApplicationDidEnterBackgroundNotification;
extern const char* const kUIApplicationWillEnterForegroundNotification;
extern const char* const kUIApplicationWillTerminateNotification;

// The application object and its delegate: the platform's life-cycle events
// (launch, activation, resignation, termination) reach the delegate on the
// main thread, from the main run loop. There is one application per process.

struct ApplicationLaunchOptions
{
    // A notification the application was started for.
    NotificationLaunchOptions notifications;
};

class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool ApplicationDidFinishLaunching(const ApplicationLaunchOptions& options) = 0;
    virtual void ApplicationDidBecomeActive() {}
    virtual void ApplicationWillResignActive() {}
    virtual void ApplicationDidEnterBackground() {}
    virtual void ApplicationWillEnterForeground() {}
    virtual void ApplicationDidReceiveMemoryWarning() {}
    virtual void ApplicationWillTerminate() {}
};

// Delegate classes are made by name, as the process entry names them.
typedef std::unique_ptr<UIApplicationDelegate> (*ApplicationDelegateMaker)();
void RegisterApplicationDelegateClass(const std::string& name, ApplicationDelegateMaker maker);

class UIApplication
{
public:
    static UIApplication& Shared();

    UIApplicationDelegate* Delegate() const { return m_Delegate; }
    // Tests drive a delegate of their own; null detaches it.
    void SetDelegate(UIApplicationDelegate* delegate) { m_Delegate = delegate; }

    bool IsActive() const { return m_Active; }
    bool IsInBackground() const { return m_Background; }
    bool IsTerminated() const { return m_Terminated; }
    // Each delivers its event to the delegate when the state changes.
    void BecomeActive();
    void ResignActive();
    // Out of sight: an active application resigns first, then enters the
    // background. Back in sight: it enters the foreground, then becomes
    // active.
    void EnterBackground();
    void EnterForeground();
    // Ends the application: the main run loop stops, and once it has
    // returned the delegate hears ApplicationWillTerminate, once.
    void Terminate();
    bool IsTerminating() const { return m_Terminating; }
    // The termination itself (UIApplicationMain calls it after the loop).
    void DeliverTermination();

    // Safe inside a signal handler: only flags the request; the main run
    // loop delivers the termination on its next turn.
    static void RequestTermination();
    static bool IsTerminationRequested();

    // Back to no delegate, inactive and not terminated.
    void Reset();

private:
    UIApplicationDelegate* m_Delegate = nullptr;
    bool m_Active = false;
    bool m_Background = false;
    bool m_Terminating = false;
    bool m_Terminated = false;
};

// Makes the delegate of the named class, delivers the launch with the given
// options and the first activation, then runs the main run loop until the
// application terminates (SIGINT and SIGTERM request it). Returns 0, or 1
// when no delegate class has the name (the reason goes to standard error).
// As on a device, the delegate is never destroyed: after its termination
// the process only ends, so nothing it holds is released behind the
// engine's shutdown. (A later call, in tests, releases the previous one.)
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName,
                      const ApplicationLaunchOptions& options = ApplicationLaunchOptions());
