// The current domain's script object and its unhandled-exception event.
#include "Platform/ScriptRuntime/ScriptAppDomain.h"
#include <cxxabi.h>
#include <mutex>
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Durnex
{
namespace
{
// Joining and leaving the event replace its delegate: one at a time.
std::mutex s_HandlersMutex;

// Text for the log: the full class name, followed by the message if there is one. Class A.B with
// message "x" gives "A.B: x"; without a message it gives "A.B".
std::string Describe(System::Object* thrown)
{
    std::string text = ObjectClass(thrown)->fullName;
    // Script code may throw objects that are not exceptions, so the cast below is valid only after
    // this test.
    if (IsInstance(thrown, Defaults().exception))
    {
        System::String* message = static_cast<System::Exception*>(thrown)->_message.Get();
        if (message != nullptr)
            text += ": " + StringToUtf8(message);
    }
    return text;
}
} // namespace

void RegisterCorlibAppDomain(Image* corlib)
{
    using System::UnhandledExceptionEventArgs;
    ClassBuilder<System::EventArgs>(corlib, "System", "EventArgs").Serializable().Build();
    ClassBuilder<UnhandledExceptionEventArgs>(corlib, "System", "UnhandledExceptionEventArgs")
        .Parent<System::EventArgs>()
        .Serializable()
        .Field("m_ExceptionObject", &UnhandledExceptionEventArgs::m_ExceptionObject, {.flags = kFieldPrivate})
        .Field("m_IsTerminating", &UnhandledExceptionEventArgs::m_IsTerminating, {.flags = kFieldPrivate})
        .Constructor<&UnhandledExceptionEventArgs::ctor>()
        .Method<&UnhandledExceptionEventArgs::get_ExceptionObject>("get_ExceptionObject")
        .Method<&UnhandledExceptionEventArgs::get_IsTerminating>("get_IsTerminating")
        .Build();
    // The event's accessors stay C++ members: their delegate class can only
    // be made once the core library is open.
    ClassBuilder<System::AppDomain>(corlib, "System", "AppDomain")
        .Sealed()
        .Method<&System::AppDomain::get_CurrentDomain>("get_CurrentDomain")
        .Build();
}

void RaiseUnhandledException(System::Object* exception)
{
    // Outside a running runtime the exception is dropped without a log line.
    if (exception == nullptr || !IsStarted())
        return;
    Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
    Ref<System::UnhandledExceptionEventHandler> handlers;
    if (domain.Get() != nullptr)
    {
        // Held only while the delegate is fetched. The handlers run after it is released, so one
        // of them can join or leave the event without blocking on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(s_HandlersMutex);
        handlers = domain->UnhandledException.Handlers();
    }
    // Logs and returns when nobody subscribed. A null domain ends here too, since it leaves
    // `handlers` empty.
    ORVEL_GUARD(handlers.Get() != nullptr, "Unhandled script exception: " + Describe(exception));
    try
    {
        // The event arguments are made inside the try, so a script exception from creating them is
        // logged like one from a handler. False is passed for isTerminating because the runtime
        // goes on afterwards.
        handlers->Invoke(Ref<System::Object>(domain.Get()), New<System::UnhandledExceptionEventArgs>(Ref<System::Object>(exception), false));
    }
    catch (const DurnexExceptionWrapper& raised)
    {
        // Logged rather than raised as unhandled again, which would call the same failing handler
        // over and over.
        ErrorString("An unhandled-exception handler raised " + Describe(raised.Exception()));
    }
}

bool RunWithUnhandledExceptionCatcher(void (*body)(void* data), void* data)
{
    if (body == nullptr)
        return false;
    try
    {
        body(data);
        return true;
    }
    catch (const DurnexExceptionWrapper& raised)
    {
        // The exception ends here: after the handlers or the log have had it, control falls
        // through to the false result.
        RaiseUnhandledException(raised.Exception());
    }
    catch (abi::__forced_unwind&)
    {
        throw; // thread cancellation must keep unwinding
    }
    return false;
}
} // namespace Durnex

namespace System
{
// The mutex covers both the test and the creation, so two threads asking first at the same time
// get the same object. Null while the runtime is not started. Shutdown clears the pointer, so the
// next start makes a new object and subscriptions do not carry over.
Durnex::Ref<AppDomain> AppDomain::get_CurrentDomain()
{
    Durnex::RuntimeState& runtime = Durnex::Runtime();
    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    if (!runtime.started)
        return nullptr;
    if (runtime.domainObject == nullptr)
    {
        // Kept by a handle for the rest of this start of the runtime.
        Durnex::Ref<AppDomain> made = Durnex::New<AppDomain>();
        Durnex::NewHandle(made.Get());
        runtime.domainObject = made.Get();
    }
    return static_cast<AppDomain*>(runtime.domainObject);
}

// Takes the same lock as removal and raising, so two threads subscribing at once cannot overwrite
// each other's change.
void AppDomain::add_UnhandledException(Durnex::Ref<UnhandledExceptionEventHandler> handler)
{
    std::lock_guard<std::mutex> lock(Durnex::s_HandlersMutex);
    UnhandledException.Add(handler);
}

// A raise that has already fetched the delegate may still call the handler after this returns.
void AppDomain::remove_UnhandledException(Durnex::Ref<UnhandledExceptionEventHandler> handler)
{
    std::lock_guard<std::mutex> lock(Durnex::s_HandlersMutex);
    UnhandledException.Remove(handler);
}
} // namespace System
