#pragma once
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

// How native script calls turn a script object into the engine object of
// class T it stands for. A null reference or a script object without an
// instance id gives none. A set native pointer is taken as it is (the
// binding clears it when the engine object goes). Otherwise the object
// under the instance id, loaded from its file when needed, counts when its
// class is T or derives from it.
//
// ScriptObjectToNative's path for a script object whose pointer is not set.
template<class T>
[[gnu::noinline]] T* ScriptObjectToNativeByInstanceId(ScriptingObjectPtr scriptObject)
{
    const InstanceID instanceId = GetScriptObjectInstanceId(scriptObject);
    if (instanceId == 0)
        return nullptr;
    Object* object = ObjectFromInstanceId(instanceId);
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), T::kClassID))
        return nullptr;
    return static_cast<T*>(object);
}

// Inline: a script call converts its receiver every time, and nearly
// always finds the pointer set.
template<class T>
inline T* ScriptObjectToNative(ScriptingObjectPtr scriptObject)
{
    if (scriptObject == nullptr)
        return nullptr;
    // The binding sets the pointer together with a non-zero id, so a set
    // pointer answers alone.
    if (void* cached = GetScriptObjectNativePtr(scriptObject))
        return static_cast<T*>(static_cast<Object*>(cached));
    return ScriptObjectToNativeByInstanceId<T>(scriptObject);
}

// The same; none raises the script null-reference exception with an empty
// message. For script calls only.
template<class T>
T* ScriptObjectToNativeOrThrow(ScriptingObjectPtr scriptObject)
{
    T* object = ScriptObjectToNative<T>(scriptObject);
    if (object == nullptr)
        ThrowNullReferenceForObject(scriptObject);
    return object;
}
