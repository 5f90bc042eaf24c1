#pragma once
#include "Platform/ScriptRuntime/ScriptAppDomain.h"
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

    // Joins the current domain's unhandled-exception event; the engine calls
    // it by name once its script assemblies are loaded.
    static void RegisterUECatcher();
    // The event's handler. Only a System.Exception is logged, but the
    // engine's handler runs for whatever was thrown; null arguments raise.
    static void OnUnhandledException(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> arguments);
    // One error entry for the exception and one per inner exception, outermost first.
    static void LogExceptionChain(Ref<System::String> title, Ref<System::Exception> exception);
    static void NativeUnhandledExceptionHandler();
};

void RegisterUnhandledExceptionHandlerClass(Durnex::Image* image);
} // namespace OrvelEngine
