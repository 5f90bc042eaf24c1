// Native body of OrvelEngine.UnhandledExceptionHandler: the script side has
// logged the exception chain already. On the main thread the process stops
// at once, with no clean-up and nothing more logged; a worker thread's
// exception only ends that thread, as the script runtime decides.
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
[[noreturn]] void TrapImmediately()
{
    __builtin_trap();
}

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    if (CurrentThreadIsMainThread())
        TrapImmediately();
}
} // namespace

void RegisterOrvelEngineUnhandledExceptionHandlerBindings()
{
    RegisterInternalCall("OrvelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                         &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
}
