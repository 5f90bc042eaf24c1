#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.Debug: script log entries at three levels, exceptions, and
// debug lines. A message's text is its ToString.
struct Debug
{
    // The text logged for a null message by WriteLog and WriteError.
    static const char* const kNullMessageText;

    static void WriteLog(Ref<System::Object> message);
    static void WriteError(Ref<System::Object> message);
    // The remaining forms raise the null-reference exception for a null message.
    static void WriteErrorWithContext(Ref<System::Object> message, Ref<Object> context);
    static void WriteWarning(Ref<System::Object> message);
    static void WriteWarningWithContext(Ref<System::Object> message, Ref<Object> context);
    static void WriteException(Ref<System::Exception> exception);
    static void WriteExceptionWithContext(Ref<System::Exception> exception, Ref<Object> context);
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    static void DrawLineFromDirection(Vector3 start, Vector3 direction, Color color);
    static void DrawLineFromDirectionFull(Vector3 start, Vector3 direction, Color color, float duration, bool depthTest);
};

// OrvelEngine.Gizmos: accepted, and not drawn in the player.
struct Gizmos
{
    static void DrawLine(Vector3 from, Vector3 to);
    static void DrawWireCube(Vector3 center, Vector3 size);
    static void set_color(Color color);
};

void RegisterDebugClasses(Durnex::Image* image);
} // namespace OrvelEngine
