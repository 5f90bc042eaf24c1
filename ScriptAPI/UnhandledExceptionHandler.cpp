/*
 * Connects the script domain's unhandled-exception event to the error log and then to the engine.
 * RegisterUECatcher subscribes OnUnhandledException; when the event fires, that handler sends a
 * System.Exception through LogExceptionChain and afterwards calls the engine through the
 * s_NativeHandler slot. Logging has to come first, because the engine's handler may stop the
 * process.
 */
#include "ScriptAPI/UnhandledExceptionHandler.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<void()> s_NativeHandler("OrvelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()");
} // namespace

const char* const UnhandledExceptionHandler::kUnhandledTitle = "Unhandled Exception: ";
const char* const UnhandledExceptionHandler::kInnerTitle = "Inner Exception: ";

void UnhandledExceptionHandler::RegisterUECatcher()
{
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(
        System::UnhandledExceptionEventHandler::Create<&UnhandledExceptionHandler::OnUnhandledException>());
}

void UnhandledExceptionHandler::OnUnhandledException(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> arguments)
{
    (void)sender;
    if (arguments.Get() == nullptr)
        Durnex::ThrowNullReferenceException("arguments");
    System::Object* thrown = arguments->get_ExceptionObject().Get();
    // The event hands over a plain object, so its class is tested before the static_cast, which
    // checks nothing itself. A null or an object of another class skips the log but still reaches
    // the call below.
    if (thrown != nullptr && Durnex::ClassDerivesFrom(Durnex::ObjectClass(thrown), Durnex::ClassOf<System::Exception>()))
        LogExceptionChain(Durnex::NewString(kUnhandledTitle), Ref<System::Exception>(static_cast<System::Exception*>(thrown)));
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::LogExceptionChain(Ref<System::String> title, Ref<System::Exception> exception)
{
    if (exception.Get() == nullptr)
        Durnex::ThrowNullReferenceException("exception");
    // For an exception A whose inner exception is B, the first pass writes A under the caller's
    // title and the second writes B under kInnerTitle; B has no inner exception, so the loop ends
    // there.
    for (;;)
    {
        const Ref<System::String> text = exception->ToString();
        Debug::WriteError(Ref<System::Object>(System::String::Concat(title.Get(), text.Get()).Get()));
        exception = exception->get_InnerException();
        if (exception.Get() == nullptr)
            return;
        title = Durnex::NewString(kInnerTitle);
    }
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler() { s_NativeHandler(); }

void RegisterUnhandledExceptionHandlerClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<StaticClass>(image, "OrvelEngine", "UnhandledExceptionHandler")
        .Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher")
        .Method<&UnhandledExceptionHandler::OnUnhandledException>("OnUnhandledException")
        .Method<&UnhandledExceptionHandler::LogExceptionChain>("LogExceptionChain")
        .Method<&UnhandledExceptionHandler::NativeUnhandledExceptionHandler>("NativeUnhandledExceptionHandler")
        .Build();
}
} // namespace OrvelEngine
