#include "Platform/UIKit/UIApplication.h"
#include <csignal>
#include <cstdio>
#include <map>
#include "Platform/UIKit/RunLoop.h"

namespace
{
volatile std::sig_atomic_t s_TerminationRequested = 0;

std::map<std::string, ApplicationDelegateMaker>& DelegateClasses()
{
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
    m_Active = true;
    if (m_Delegate != nullptr)
        m_Delegate->ApplicationDidBecomeActive();
}

void UIApplication::ResignActive()
{
    if (!m_Active || m_Terminated)
        return;
    m_Active = false;
    if (m_Delegate != nullptr)
        m_Delegate->ApplicationWillResignActive();
}

void UIApplication::Terminate()
{
    if (m_Terminated)
        return;
    m_Terminated = true;
    m_Active = false;
    if (m_Delegate != nullptr)
        m_Delegate->ApplicationWillTerminate();
    RunLoop::Main().Stop();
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
    m_Terminated = false;
    s_TerminationRequested = 0;
}

int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName,
                      const ApplicationLaunchOptions& options)
{
    (void)argc;
    (void)argv;
    (void)principalClassName;
    const std::string name = delegateClassName != nullptr ? delegateClassName : "";
    const auto found = DelegateClasses().find(name);
    if (found == DelegateClasses().end() || found->second == nullptr)
    {
        std::fprintf(stderr, "UIApplicationMain: no application delegate class named \"%s\"\n", name.c_str());
        return 1;
    }
    UIApplication& application = UIApplication::Shared();
    application.Reset();
    std::unique_ptr<UIApplicationDelegate> delegate = found->second();
    application.SetDelegate(delegate.get());

    const TerminationSignals signals;
    RunLoop& loop = RunLoop::Main();
    const int64_t terminationSource = loop.AddSource([&application] {
        if (!UIApplication::IsTerminationRequested())
            return 0;
        application.Terminate();
        return 1;
    });

    delegate->ApplicationDidFinishLaunching(options);
    application.BecomeActive();
    while (!application.IsTerminated())
    {
        loop.RunFor(3600.0);
        // Stopped by someone else (a closed window): the application ends.
        if (loop.IsStopped() && !application.IsTerminated())
            application.Terminate();
    }
    loop.RemoveSource(terminationSource);
    delegate.reset();
    application.Reset();
    return 0;
}
