#pragma once
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Coroutine.h"

namespace OrvelEngine
{
// OrvelEngine.DurnexBehaviour: the base of game scripts. It adds delayed
// calls of its own methods by name and the starting and stopping of
// coroutines; all the work is the engine's.
class DurnexBehaviour : public Behaviour
{
public:
    // Derived script classes run it first; the engine does nothing.
    void ctor();

    // Calls the parameterless method of that name after `time` seconds.
    void Invoke(Ref<System::String> methodName, float time);
    // The same, then every `repeatRate` seconds; a rate not above 0.00001
    // (other than 0) raises OrvelException.
    void InvokeRepeating(Ref<System::String> methodName, float time, float repeatRate);
    // Cancels this behaviour's pending invokes of that name.
    void CancelInvoke(Ref<System::String> methodName);

    // Starts a coroutine from an enumerator; its handle, or null when it
    // ended in its first step or could not start.
    Ref<Coroutine> StartCoroutine(Ref<System::Object> routine);
    // Starts the coroutine method of that name with one argument (null for
    // the one-argument form).
    Ref<Coroutine> StartCoroutine(Ref<System::String> methodName, Ref<System::Object> value);
    Ref<Coroutine> StartCoroutine(Ref<System::String> methodName);
    // Stops the coroutine started by name; a null or unknown name does nothing.
    void StopCoroutine(Ref<System::String> methodName);
    // Stops the coroutine running that enumerator.
    void StopCoroutine(Ref<System::Object> routine);
    // Stops the coroutine of a handle returned by StartCoroutine; a null
    // handle raises the null-reference exception.
    void StopCoroutine(Ref<Coroutine> coroutine);
    void StopCoroutine_Auto(Ref<Coroutine> coroutine);
    void StopAllCoroutines();
};

// After Behaviour is built.
void RegisterDurnexBehaviourClass(Durnex::Image* image);
} // namespace OrvelEngine
