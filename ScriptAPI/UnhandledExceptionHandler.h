#pragma once
#include "Platform/ScriptRuntime/ScriptException.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.UnhandledExceptionHandler: logs an exception that no script
// code caught, with its inner exceptions, then hands over to the engine,
// which stops the process when this happens on the main thread.
struct UnhandledExceptionHandler
{
    static const char* const kUnhandledTitle;
    static const char* const kInnerTitle;

    // `exceptionObject` is what was thrown; only a System.Exception is
    // logged, but the engine's handler runs for anything.
    static void OnUnhandledException(Ref<System::Object> sender, Ref<System::Object> exceptionObject);
    // One error entry for the exception and one per inner exception, outermost first.
    static void LogExceptionChain(Ref<System::String> title, Ref<System::Exception> exception);
    static void NativeUnhandledExceptionHandler();
};

void RegisterUnhandledExceptionHandlerClass(Durnex::Image* image);
} // namespace OrvelEngine
