/*
 * Brings the script runtime up in a fixed order: internal calls, policy, command line and folders
 * come before the root domain starts, and the engine image is declared after it.
 */
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// Set once by the script API before the launch; read on the main thread.
EngineScriptImageRegistration s_EngineImageRegistration = nullptr;
} // namespace

bool StartScriptRuntime(const char* configurationFolder, const char* dataFolder, int32_t argumentCount,
                        const char* const* arguments)
{
    RegisterAllInternalCalls();
    SetScriptUnhandledExceptionPolicy(0);
    SetScriptCommandLineArguments(argumentCount, arguments);
    SetScriptConfigDirectory(configurationFolder);
    SetScriptDataDirectory(dataFolder);
    StartScriptingRuntime(kScriptRootDomainName);
    if (s_EngineImageRegistration != nullptr)
        DeclareScriptImage(kEngineScriptImageFileName, s_EngineImageRegistration);
    return true;
}

// Only stores the pointer: a function installed after StartScriptRuntime has run is not declared
// by that run.
void SetEngineScriptImageRegistration(EngineScriptImageRegistration registration)
{
    s_EngineImageRegistration = registration;
}

EngineScriptImageRegistration GetEngineScriptImageRegistration()
{
    return s_EngineImageRegistration;
}
