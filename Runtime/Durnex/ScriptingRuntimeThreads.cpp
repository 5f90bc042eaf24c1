// Native threads other than the main thread attach before they touch script
// objects and detach before they end.
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

ScriptThread AttachThreadToScriptRuntime(ScriptDomain domain)
{
    ORVEL_GUARD(domain != nullptr, "A thread cannot attach to the script runtime without its domain", nullptr);
    return Durnex::AttachThread(domain);
}

void DetachThreadFromScriptRuntime(ScriptThread thread)
{
    if (thread != nullptr)
        Durnex::DetachThread(thread);
}

ScriptThread CurrentScriptThread()
{
    return Durnex::CurrentThread();
}
