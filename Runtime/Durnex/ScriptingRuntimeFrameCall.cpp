// The per-frame call of a script component as the update passes make it from
// their dense arrays. It sits at the runtime's door so that the call reaches
// the runtime's invoker without a wrapper in between: at thousands of
// components per frame every hop shows.
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"

void DurnexBehaviour::RunDirectCall(Behaviour& behaviour, void* instance, const void* method)
{
    // The pass described this call after the first start, with the method
    // cached and the game object active; what it raises is logged against
    // the behaviour and the pass goes on.
    System::Object* exception = nullptr;
    Durnex::Invoke(static_cast<const Durnex::Method*>(method), instance, nullptr, &exception);
    if (exception != nullptr)
        LogScriptException(exception, behaviour.GetInstanceID(), nullptr);
}
