// Native bodies of OrvelEngine.Debug: script log entries and exceptions go
// into the engine log; debug lines are not drawn in the player.
#include <string>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Script levels: 0 log, 1 warning, anything else an error.
int LogModeForScriptLevel(int32_t level)
{
    switch (level)
    {
        case 0: return 0x4400;
        case 1: return 0x4200;
        default: return 0x4100;
    }
}

// Everything that hears a log line (the console, log handlers, the script
// log callback) reads it as a C string, so a NUL held in the script text
// would cut the line short there. Each NUL is written as the two characters
// "\0" instead; backslashes stay as they are, so a line without NULs reads
// exactly as the script wrote it. A lone surrogate half has no UTF-8 form
// and would leave the script log handler an empty line: it is written as
// U+FFFD, as stored preference values are.
std::string ScriptLogLineText(ScriptingStringPtr message)
{
    const EngineString converted = ScriptStringToUtf8(message);
    return LogLineText(std::string_view(converted.c_str(), converted.size()));
}

void Debug_Internal_Log(int32_t level, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const std::string text = ScriptLogLineText(message);
    const InstanceID contextId = context != nullptr ? GetScriptObjectInstanceId(context) : 0;
    LogMessage(text.c_str(), 0, "OrvelEngineDebug", 56, LogModeForScriptLevel(level), contextId, 0);
}

void Debug_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    const InstanceID contextId = context != nullptr ? GetScriptObjectInstanceId(context) : 0;
    LogScriptException(exception, contextId, "");
}

void Debug_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*, const ColorRGBA*, float, bool)
{
}
} // namespace

void RegisterOrvelEngineDebugBindings()
{
    RegisterInternalCall("OrvelEngine.Debug::Internal_Log", &Debug_Internal_Log);
    RegisterInternalCall("OrvelEngine.Debug::Internal_LogException", &Debug_Internal_LogException);
    RegisterInternalCall("OrvelEngine.Debug::INTERNAL_CALL_DrawLine", &Debug_INTERNAL_CALL_DrawLine);
}
