#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

bool StartScriptRuntime(const char* configurationFolder, const char* dataFolder, int32_t argumentCount,
                        const char* const* arguments)
{
    RegisterAllInternalCalls();
    SetScriptUnhandledExceptionPolicy(0);
    SetScriptCommandLineArguments(argumentCount, arguments);
    SetScriptConfigDirectory(configurationFolder);
    SetScriptDataDirectory(dataFolder);
    StartScriptingRuntime(kScriptRootDomainName);
    return true;
}
