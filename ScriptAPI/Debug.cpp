/*
 * Turns script logging and debug drawing into engine calls. Log methods first make the message
 * text, then pass it with a level and an optional context object, while exceptions go over as
 * objects through a call of their own. Drawing methods pass their vectors and colors by address.
 * The methods keep no state between calls.
 */
#include "ScriptAPI/Debug.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
// The string names the script method and its parameter types; the C++ signature has to match it in
// order and size, as the arguments are passed on by this type.
SCRIPT_CALL_SLOT ScriptCall<void(int32_t, System::String*, System::Object*)> s_InternalLog(
    "OrvelEngine.Debug::Internal_Log(System.Int32,System.String,OrvelEngine.Object)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_InternalLogException(
    "OrvelEngine.Debug::Internal_LogException(System.Exception,OrvelEngine.Object)");
SCRIPT_CALL_SLOT ScriptCall<void(Vector3*, Vector3*, Color*, float, bool)> s_DebugDrawLine(
    "OrvelEngine.Debug::INTERNAL_CALL_DrawLine(OrvelEngine.Vector3&,OrvelEngine.Vector3&,OrvelEngine.Color&,System.Single,System."
    "Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(Vector3*, Vector3*)> s_GizmosDrawLine("OrvelEngine.Gizmos::INTERNAL_CALL_DrawLine(OrvelEngine.Vector3&,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<void(Vector3*, Vector3*)> s_GizmosDrawWireCube(
    "OrvelEngine.Gizmos::INTERNAL_CALL_DrawWireCube(OrvelEngine.Vector3&,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<void(Color*)> s_GizmosSetColor("OrvelEngine.Gizmos::INTERNAL_set_color(OrvelEngine.Color&)");

// These numbers are the first argument of Internal_Log, so they must agree with what the engine
// expects.
constexpr int32_t kLevelLog = 0;
constexpr int32_t kLevelWarning = 1;
constexpr int32_t kLevelError = 2;

// The text is computed before anything is logged, so a throwing ToString logs nothing.
Ref<System::String> TextOf(const Ref<System::Object>& message)
{
    // Tested by hand so that a null message raises a script exception before the virtual ToString
    // call.
    if (message.Get() == nullptr)
        Durnex::ThrowNullReferenceException("message");
    return message->ToString();
}

Ref<System::String> TextOrNullText(const Ref<System::Object>& message)
{
    // The lenient counterpart of TextOf: a null message becomes a new string with the fixed text,
    // and a log entry is still written.
    return message.Get() != nullptr ? message->ToString() : Durnex::NewString(Debug::kNullMessageText);
}
} // namespace

const char* const Debug::kNullMessageText = "Null";

// A null context means that the entry belongs to no object.
void Debug::WriteLog(Ref<System::Object> message) { s_InternalLog(kLevelLog, TextOrNullText(message).Get(), nullptr); }
void Debug::WriteError(Ref<System::Object> message) { s_InternalLog(kLevelError, TextOrNullText(message).Get(), nullptr); }
void Debug::WriteErrorWithContext(Ref<System::Object> message, Ref<Object> context)
{
    // Here only the message must be non-null; a null context is passed on as it is, giving the
    // same call as the form without one.
    s_InternalLog(kLevelError, TextOf(message).Get(), context.Get());
}
void Debug::WriteWarning(Ref<System::Object> message) { s_InternalLog(kLevelWarning, TextOf(message).Get(), nullptr); }
void Debug::WriteWarningWithContext(Ref<System::Object> message, Ref<Object> context)
{
    s_InternalLog(kLevelWarning, TextOf(message).Get(), context.Get());
}
// No text is made on this side and null is not tested: the engine receives the exception reference
// as given.
void Debug::WriteException(Ref<System::Exception> exception) { s_InternalLogException(exception.Get(), nullptr); }
void Debug::WriteExceptionWithContext(Ref<System::Exception> exception, Ref<Object> context)
{
    s_InternalLogException(exception.Get(), context.Get());
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    // The parameters are by-value copies, so their addresses hold for the length of the call and
    // the caller's values can't be changed through them.
    s_DebugDrawLine(&start, &end, &color, duration, depthTest);
}
void Debug::DrawLineFromDirection(Vector3 start, Vector3 direction, Color color)
{
    // The direction is an offset, not an end point: start (1, 0, 0) with direction (0, 2, 0) draws
    // to (1, 2, 0). Duration 0 and depth testing on are the defaults of this short form.
    DrawLine(start, start + direction, color, 0.0F, true);
}
void Debug::DrawLineFromDirectionFull(Vector3 start, Vector3 direction, Color color, float duration, bool depthTest)
{
    DrawLine(start, start + direction, color, duration, depthTest);
}

void Gizmos::DrawLine(Vector3 from, Vector3 to) { s_GizmosDrawLine(&from, &to); }
void Gizmos::DrawWireCube(Vector3 center, Vector3 size) { s_GizmosDrawWireCube(&center, &size); }
void Gizmos::set_color(Color color) { s_GizmosSetColor(&color); }

void RegisterDebugClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // StaticClass stands in as the type because Debug has no instances. The two direction methods
    // have different C++ names but are registered under one script name, where their parameter
    // lists tell them apart.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Debug")
        .Method<&Debug::WriteLog>("WriteLog")
        .Method<&Debug::WriteError>("WriteError")
        .Method<&Debug::WriteErrorWithContext>("WriteErrorWithContext")
        .Method<&Debug::WriteWarning>("WriteWarning")
        .Method<&Debug::WriteWarningWithContext>("WriteWarningWithContext")
        .Method<&Debug::WriteException>("WriteException")
        .Method<&Debug::WriteExceptionWithContext>("WriteExceptionWithContext")
        .Method<&Debug::DrawLine>("DrawLine")
        .Method<&Debug::DrawLineFromDirection>("DrawLineFromDirection")
        .Method<&Debug::DrawLineFromDirectionFull>("DrawLineFromDirection")
        .Build();
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Gizmos")
        .Method<&Gizmos::DrawLine>("DrawLine")
        .Method<&Gizmos::DrawWireCube>("DrawWireCube")
        .Method<&Gizmos::set_color>("set_color")
        .Build();
}
} // namespace OrvelEngine
