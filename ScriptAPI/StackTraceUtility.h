#pragma once
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptStackFrames.h"
#include "Platform/ScriptRuntime/ScriptStackTrace.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.StackTraceUtility: the texts of script stack traces and of
// script exceptions that the scripting bridge attaches to log lines. The
// project folder is cut off the front of file names; frames of the logging
// class itself show no source place.
struct StackTraceUtility
{
    static Ref<System::String> s_ProjectFolder;

    static void cctor();
    static void SetProjectFolder(Ref<System::String> folder);
    // The caller's stack: the frames below this call.
    static Ref<System::String> ExtractStackTrace();
    // A class-library stack trace, innermost frame first, one line each.
    static Ref<System::String> FormatTrace(Ref<System::Diagnostics::StackTrace> trace);
    static std::string FormatFrame(const Durnex::ScriptStackFrame& frame);
    static bool IsSystemFrameLine(Ref<System::Object> line);
    static Ref<System::String> ExceptionText(Ref<System::Object> exception);
    // The innermost exception's head as message; the chain's traces, the
    // innermost first, then the current stack.
    static void ExtractStringFromExceptionInternal(Ref<System::Object> exception, Ref<System::String>& message,
                                                   Ref<System::String>& stackTrace);
    static Ref<System::String> PostprocessStacktrace(Ref<System::String> trace, bool stripEngineFrames);
};

void RegisterStackTraceUtilityClass(Durnex::Image* image);
} // namespace OrvelEngine
