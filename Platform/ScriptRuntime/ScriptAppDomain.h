#pragma once
#include "Platform/ScriptRuntime/ScriptDelegate.h"

// The running domain as script code sees it, with its unhandled-exception
// event: script code subscribes to hear of exceptions that no script code
// caught (a call whose caller takes no exception, the top of a thread's work).

namespace System
{
class EventArgs : public Object
{
};

class UnhandledExceptionEventArgs : public EventArgs
{
public:
    Durnex::Ref<Object> m_ExceptionObject;
    bool m_IsTerminating;

    void ctor(Durnex::Ref<Object> exceptionObject, bool isTerminating)
    {
        m_ExceptionObject = exceptionObject;
        m_IsTerminating = isTerminating;
    }
    // Whatever was thrown; not always a System.Exception.
    Durnex::Ref<Object> get_ExceptionObject() { return m_ExceptionObject; }
    bool get_IsTerminating() { return m_IsTerminating; }
};

using UnhandledExceptionEventHandler = Durnex::Delegate<void(Durnex::Ref<Object>, Durnex::Ref<UnhandledExceptionEventArgs>)>;

class AppDomain : public Object
{
public:
    Durnex::Event<void(Durnex::Ref<Object>, Durnex::Ref<UnhandledExceptionEventArgs>)> UnhandledException;

    // One object per start of the runtime.
    static Durnex::Ref<AppDomain> get_CurrentDomain();
    void add_UnhandledException(Durnex::Ref<UnhandledExceptionEventHandler> handler);
    void remove_UnhandledException(Durnex::Ref<UnhandledExceptionEventHandler> handler);
};
} // namespace System

namespace Durnex
{
// Hands an exception that no script code caught to the current domain's
// UnhandledException handlers, with the domain as sender, on the calling
// thread. The runtime does not end the process: that is for the handlers.
// Without handlers the exception is logged; an exception a handler raises
// is logged and goes no further. Null does nothing.
void RaiseUnhandledException(System::Object* exception);

// Runs script code at the top of a thread's work (or of any entry that no
// script caller surrounds): an exception escaping it is raised as
// unhandled. True when the code returned normally.
bool RunWithUnhandledExceptionCatcher(void (*body)(void* data), void* data);
} // namespace Durnex
