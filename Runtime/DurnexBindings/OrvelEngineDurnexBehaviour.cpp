// Native bodies of OrvelEngine.DurnexBehaviour: delayed calls by method name
// and the starting and stopping of coroutines. Checks run in a fixed order:
// argument null tests first (even for a destroyed receiver), then the
// receiver, then the class test.
#include <cstdlib>
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/Coroutine.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptInvoke.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
constexpr const char* kStartOnlyFromBehaviour = "Coroutines can only be started from a DurnexBehaviour";
constexpr const char* kStopOnlyOnBehaviour = "Coroutines can only be stopped on a DurnexBehaviour";

// A live object whose class derives from DurnexBehaviour.
bool PassesBehaviourClassTest(const Object* object)
{
    return object != nullptr && object->GetInstanceID() != 0 && IsClassDerivedFrom(object->GetClassID(), DurnexBehaviour::kClassID);
}

// The receiver's engine object. A bound native pointer is taken as it is,
// without assuming its class: the callers test it before treating it as a
// behaviour.
Object* ReceiverObjectOrThrow(ScriptingObjectPtr self)
{
    if (self != nullptr)
        if (void* cached = GetScriptObjectNativePtr(self))
            return static_cast<Object*>(cached);
    return ScriptObjectToNativeOrThrow<DurnexBehaviour>(self);
}

// For the calls without a class test: a receiver bound to another kind of
// engine object has no behaviour, like a missing one.
DurnexBehaviour* ReceiverOrThrow(ScriptingObjectPtr self)
{
    Object* object = ReceiverObjectOrThrow(self);
    if (!IsClassDerivedFrom(object->GetClassID(), DurnexBehaviour::kClassID))
        ThrowNullReferenceForObject(self);
    return static_cast<DurnexBehaviour*>(object);
}

DurnexBehaviour* ReceiverPassingClassTest(ScriptingObjectPtr self, const char* refusal)
{
    Object* object = ReceiverObjectOrThrow(self);
    if (!PassesBehaviourClassTest(object))
        ThrowArgumentException("%s", refusal);
    return static_cast<DurnexBehaviour*>(object);
}

void DurnexBehaviour_ctor(ScriptingObjectPtr)
{
}

void DurnexBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time)
{
    ScheduleInvoke(ReceiverOrThrow(self), methodName, time, 0.0F);
}

void DurnexBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    ScheduleInvoke(ReceiverOrThrow(self), methodName, time, repeatRate);
}

void DurnexBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    CancelInvoke(ReceiverOrThrow(self), methodName);
}

ScriptingObjectPtr DurnexBehaviour_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        ThrowNullReferenceException("(null)");
    DurnexBehaviour* behaviour = ReceiverPassingClassTest(self, kStartOnlyFromBehaviour);
    return behaviour->StartCoroutineAuto(enumerator);
}

ScriptingObjectPtr DurnexBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value)
{
    if (methodName == nullptr)
        ThrowNullReferenceException("(null)");
    DurnexBehaviour* behaviour = ReceiverPassingClassTest(self, kStartOnlyFromBehaviour);
    const ScopedScriptStringUtf8 name(methodName);
    // No method name holds a NUL: such a name starts nothing, as a missing
    // method does, instead of the method its text before the NUL names.
    if (LookupNameHoldsNul(name.View()))
    {
        ErrorStringObject("Coroutine '" + ScriptTextWithNulsShown(name.View()) + "' couldn't be started!",
                          behaviour->GetInstanceID());
        return nullptr;
    }
    return behaviour->StartCoroutineByName(name.CString(), value);
}

// No null test of the name and no class test: a null name is the empty
// name, which matches no coroutine.
void DurnexBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    DurnexBehaviour* behaviour = ReceiverOrThrow(self);
    const ScopedScriptStringUtf8 name(methodName);
    if (LookupNameHoldsNul(name.View()))
        return; // names no coroutine
    behaviour->StopCoroutineByName(name.CString());
}

void DurnexBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        ThrowNullReferenceException("(null)");
    DurnexBehaviour* behaviour = ReceiverPassingClassTest(self, kStopOnlyOnBehaviour);
    behaviour->StopCoroutineByEnumerator(enumerator);
}

void DurnexBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr coroutine)
{
    Coroutine* record = CoroutineFromHandle(coroutine);
    if (record == nullptr)
        ThrowNullReferenceException("(null)");
    DurnexBehaviour* behaviour = ReceiverPassingClassTest(self, kStopOnlyOnBehaviour);
    behaviour->StopCoroutineByRecord(record);
}

void DurnexBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    ReceiverOrThrow(self)->StopAllCoroutines();
}
} // namespace

void RegisterOrvelEngineDurnexBehaviourBindings()
{
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::.ctor", &DurnexBehaviour_ctor);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::Invoke", &DurnexBehaviour_Invoke);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::InvokeRepeating", &DurnexBehaviour_InvokeRepeating);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::CancelInvoke", &DurnexBehaviour_CancelInvoke);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::StartCoroutine_Auto", &DurnexBehaviour_StartCoroutine_Auto);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::StartCoroutine", &DurnexBehaviour_StartCoroutine);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::StopCoroutine", &DurnexBehaviour_StopCoroutine);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::StopCoroutineViaEnumerator_Auto",
                         &DurnexBehaviour_StopCoroutineViaEnumerator_Auto);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::StopCoroutine_Auto", &DurnexBehaviour_StopCoroutine_Auto);
    RegisterInternalCall("OrvelEngine.DurnexBehaviour::StopAllCoroutines", &DurnexBehaviour_StopAllCoroutines);
}
