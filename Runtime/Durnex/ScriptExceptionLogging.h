#pragma once
#include <cstdint>
#include <string>
#include "Runtime/Durnex/ScriptingRuntime.h"

// Script exceptions and script stack traces in the engine log. The script
// side's StackTraceUtility (a common script class) formats the texts; when
// it is missing, exceptions are still logged, without message or traces.
//
// Script code is compiled to native code here: a trace lists the script
// methods the runtime entered, not source files and lines.

struct ScriptExceptionDescription
{
    std::string message;
    // The trace after the script side's post-processing.
    std::string stackTrace;
    // The trace as the script side produced it.
    std::string rawStackTrace;
    int32_t errorNumber = 0;
    std::string file;
    int32_t line = -1;
};

// Logs a caught script exception as one entry of kind exception, tied to the
// context object (0 for none); a non-empty prefix goes before the message.
// Null does nothing.
void LogScriptException(ScriptingExceptionPtr exception, InstanceID contextInstanceId, const char* prefix);

// Message and traces of an exception, as the script side formats them.
void ExtractExceptionDescription(ScriptingExceptionPtr exception, ScriptExceptionDescription& description);

// Lets the script side clean up a trace; `trace` is left as it was when that
// is not possible.
void PostprocessStackTrace(const std::string& rawTrace, std::string& trace);

// The log's pre-processing hook (SetLogPreprocessHook): attaches the current
// script stack trace to lines logged on the main thread.
void ExtractStackTraceForLog(const std::string& message, std::string& trace, std::string& rawTrace, int errorNumber,
                             std::string& file, int& line, int mode, int contextInstanceId);

// Where script exception entries are written: WriteLogEntry unless another
// writer with its signature is set (null restores it). Tools that keep
// entries per object plug in here.
typedef void (*ScriptExceptionEntryWriter)(const char* message, const char* stackTrace, const char* rawStackTrace,
                                           int errorNumber, const char* file, int line, int mode, int instanceId,
                                           int identifier);
void SetScriptExceptionEntryWriter(ScriptExceptionEntryWriter writer);
