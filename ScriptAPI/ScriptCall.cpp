#include "ScriptAPI/ScriptCall.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

const void* FindScriptCallEntry(const char* lookupName)
{
    return ResolveInternalCallEntry(lookupName);
}

void RaiseMissingScriptCall(const char* lookupName)
{
    ThrowScriptException("System", "MissingMethodException", "No native implementation is registered for the script call %s",
                         lookupName != nullptr ? lookupName : "(unnamed)");
}
