#include "Runtime/Misc/ShellEvents.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
// Main thread only.
bool s_Raised[kShellEventCount] = {};
bool s_RequestCompleted = false;
AsyncOperation* s_PendingOperation = nullptr;

ScriptMethodRef ScriptMethodFor(ShellEvent event)
{
    const ScriptingManager* scripting = ScriptingManagerInstance();
    if (scripting == nullptr)
        return ScriptMethodRef();
    const CommonScriptClasses& common = scripting->GetCommonClasses();
    switch (event)
    {
    case kShellEventDisplayListChanged: return common.fireDisplaysUpdated;
    case kShellEventBannerClicked: return common.fireBannerWasClicked;
    case kShellEventBannerLoaded: return common.fireBannerWasLoaded;
    case kShellEventInterstitialLoaded: return common.fireInterstitialWasLoaded;
    default: return ScriptMethodRef();
    }
}

void CallStaticScriptMethod(ScriptMethodRef method)
{
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.Call();
}

void ReleasePendingOperation()
{
    AsyncOperation* operation = s_PendingOperation;
    s_PendingOperation = nullptr;
    if (operation != nullptr)
        operation->RemoveReference();
}

RegisterStartupShutdown s_RegisterShellEventReset(nullptr, &ResetShellEvents, 0);
} // namespace

void RaiseShellEvent(ShellEvent event)
{
    if (event >= 0 && event < kShellEventCount)
        s_Raised[event] = true;
}

bool IsShellEventRaised(ShellEvent event)
{
    return event >= 0 && event < kShellEventCount && s_Raised[event];
}

void DeliverShellEvents()
{
    for (int event = kShellEventDisplayListChanged; event < kShellEventRequestCompleted; ++event)
    {
        if (!s_Raised[event])
            continue;
        CallStaticScriptMethod(ScriptMethodFor(static_cast<ShellEvent>(event)));
        // Cleared after the call, so the same event raised again while its
        // script method runs is folded into this delivery.
        s_Raised[event] = false;
    }
    if (s_Raised[kShellEventRequestCompleted])
    {
        CompletePendingRequest();
        s_Raised[kShellEventRequestCompleted] = false;
    }
}

void SetPendingRequest(AsyncOperation* operation)
{
    if (operation != nullptr)
        operation->AddReference();
    ReleasePendingOperation();
    s_PendingOperation = operation;
    s_RequestCompleted = false;
}

bool IsPendingRequestCompleted()
{
    return s_RequestCompleted;
}

void CompletePendingRequest()
{
    // Completed even without an operation: the flag records the delivery.
    s_RequestCompleted = true;
    // Forgotten before its callback runs: a callback that starts the next
    // request must not have that one released here.
    AsyncOperation* operation = s_PendingOperation;
    s_PendingOperation = nullptr;
    if (operation == nullptr)
        return;
    operation->InvokeCompletionCallback();
    operation->RemoveReference();
}

void ResetShellEvents()
{
    for (bool& raised : s_Raised)
        raised = false;
    s_RequestCompleted = false;
    ReleasePendingOperation();
}
