// Collector handles, full collections, owned data and the reachability pass.
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

ScriptingObjectPtr ObjectHandleTarget(ScriptObjectHandle handle)
{
    return handle != 0 ? Durnex::HandleTarget(handle) : nullptr;
}

void CollectScriptGarbage()
{
    // Without a script runtime (tools, tests of the scene code) there is no
    // script heap to collect.
    if (!Durnex::IsStarted())
        return;
    Durnex::CollectGarbage();
}

int32_t RunQueuedScriptFinalizers()
{
    if (!Durnex::IsStarted() || !Durnex::IsMainScriptThread())
        return 0;
    return Durnex::RunPendingFinalizers();
}

void* AllocateScriptOwnedData(size_t size)
{
    return Durnex::IsStarted() ? Durnex::AllocateOwnedData(size) : nullptr;
}

bool IsScriptOwnedData(const void* memory)
{
    // Asked by finalizers the runtime's shutdown runs too.
    return Durnex::IsOwnedData(memory);
}

void RegisterScriptFinalizer(ScriptingObjectPtr object)
{
    if (object != nullptr && Durnex::IsStarted())
        Durnex::RegisterFinalizer(object);
}

ScriptReachabilityPass* BeginScriptReachability(ScriptClass filterClass, int32_t batchCapacity, ScriptReachabilityReport report,
                                                void* userData, ScriptWorldCallback onStop, ScriptWorldCallback onRestart)
{
    return Durnex::BeginReachability(filterClass, batchCapacity, report, userData, onStop, onRestart);
}

void ScriptReachabilityFromRoot(ScriptReachabilityPass* pass, ScriptingObjectPtr root)
{
    if (pass != nullptr && root != nullptr)
        Durnex::ReachabilityFromRoot(pass, root);
}

void ScriptReachabilityFromStatics(ScriptReachabilityPass* pass)
{
    if (pass != nullptr)
        Durnex::ReachabilityFromStatics(pass);
}

void EndScriptReachability(ScriptReachabilityPass* pass)
{
    if (pass != nullptr)
        Durnex::EndReachability(pass);
}
