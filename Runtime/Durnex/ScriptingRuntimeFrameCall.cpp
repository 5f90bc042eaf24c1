// The per-frame call of a script component as the update passes make it from
// their dense arrays: the pass calls the runtime's invoker itself, so that at
// thousands of components per frame no wrapper sits in between. What the
// runtime needs for that sits here, at its door, with the same straight call
// for static methods that native code makes many times a frame.
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"

Durnex::Invoker DirectScriptInvoker(const Durnex::Method* method, ScriptingObjectPtr target)
{
    return Durnex::DirectInvoker(method, target);
}

bool CanCallStaticScriptMethodDirectly(ScriptMethodRef method)
{
    return Durnex::DirectStaticInvoker(method.method) != nullptr;
}

ScriptingObjectPtr CallScriptMethodDirectly(ScriptMethodRef method, void* target, void** arguments,
                                            ScriptingExceptionPtr* exception)
{
    return Durnex::InvokeDirect(method.method, target, arguments, exception);
}

void DurnexBehaviour::LogDirectCallFailure(void* target, const Durnex::Method* method)
{
    // The pass described this call after the first start, with the method
    // cached and the game object active; what it raised is logged against
    // the behaviour and the pass goes on. The call may have destroyed the
    // behaviour: its script instance still carries its instance id.
    System::Object* exception = Durnex::CaughtInvokeException(method);
    LogScriptException(exception, GetScriptObjectInstanceId(static_cast<ScriptingObjectPtr>(target)), nullptr);
}
