// Native bodies of OrvelEngine.Component: the owner game object, its
// transform, its components and messages to its scripts.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptMethodNameCache.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectQueries.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Two failures end here as exceptions: a script object without a live component, and a component
// without an owner. The callers get a reference and so need no null test of their own.
GameObject& OwnerOrThrow(ScriptingObjectPtr self)
{
    GameObject* owner = ScriptObjectToNativeOrThrow<Component>(self)->GetGameObjectPtr();
    if (owner == nullptr)
        ThrowOrvelException("The component is not attached to any game object!");
    return *owner;
}

ScriptingObjectPtr Component_InternalGetTransform(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(OwnerOrThrow(self).GetTransform());
}

ScriptingObjectPtr Component_get_camera(ScriptingObjectPtr self)
{
    // Asks for the exact class, where the renderer shortcut of game objects uses the wider
    // FindComponent.
    return GetOrCreateScriptObject(OwnerOrThrow(self).FindComponentExactClass(kCameraClassID));
}

ScriptingObjectPtr Component_InternalGetGameObject(ScriptingObjectPtr self)
{
    // Does not go through OwnerOrThrow: a component without an owner raises no "not attached"
    // exception here, and its null owner is handed on to GetOrCreateScriptObject.
    return GetOrCreateScriptObject(ScriptObjectToNativeOrThrow<Component>(self)->GetGameObjectPtr());
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr typeObject)
{
    return GetComponentByType(OwnerOrThrow(self), typeObject);
}

ScriptingArrayPtr Component_GetComponentsWithCorrectReturnType(ScriptingObjectPtr self, ScriptingObjectPtr typeObject)
{
    // The flags are, in order: search type as array type, recursive, include inactive, search
    // upward. So this looks at the owner alone, counts inactive ones in, and types the array by
    // the class searched for.
    return GetComponentsAsArray(OwnerOrThrow(self), typeObject, true, false, true, false);
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType,
                                            ScriptingObjectPtr listElementType, bool recursive, bool includeInactive,
                                            ScriptingObjectPtr list)
{
    // The fixed false is the upward search: this script call has no parameter for it, while the
    // game object's version of the call does.
    GetComponentsIntoList(OwnerOrThrow(self), searchType, listElementType, recursive, includeInactive, false, list);
}

bool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    // The receiver is resolved before the tag, so a destroyed component is reported even when the
    // tag is unknown as well. An undefined tag throws instead of comparing as false.
    GameObject& owner = OwnerOrThrow(self);
    return TagNameToIdOrThrow(tag) == owner.GetTag();
}

// The send-message options are not read: a message nobody receives passes.
void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    // A statement of its own, because C++ does not fix the order in which arguments are evaluated:
    // written inside the call below, the method name could be looked up before the receiver is
    // checked.
    GameObject& owner = OwnerOrThrow(self);
    SendScriptMessage(owner, ScriptMethodNameKey(methodName), value);
}

void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    GameObject& owner = OwnerOrThrow(self);
    BroadcastScriptMessage(owner, ScriptMethodNameKey(methodName), value);
}
} // namespace

void RegisterOrvelEngineComponentBindings()
{
    // The bodies have internal linkage, so these entries are the way scripts reach them. Name and
    // parameter list must both match the script's declaration; the compiler checks neither against
    // it.
    RegisterInternalCall("OrvelEngine.Component::InternalGetTransform", &Component_InternalGetTransform);
    RegisterInternalCall("OrvelEngine.Component::get_camera", &Component_get_camera);
    RegisterInternalCall("OrvelEngine.Component::InternalGetGameObject", &Component_InternalGetGameObject);
    RegisterInternalCall("OrvelEngine.Component::GetComponent", &Component_GetComponent);
    RegisterInternalCall("OrvelEngine.Component::GetComponentsWithCorrectReturnType",
                         &Component_GetComponentsWithCorrectReturnType);
    RegisterInternalCall("OrvelEngine.Component::GetComponentsForListInternal",
                         &Component_GetComponentsForListInternal);
    RegisterInternalCall("OrvelEngine.Component::CompareTag", &Component_CompareTag);
    RegisterInternalCall("OrvelEngine.Component::SendMessage", &Component_SendMessage);
    RegisterInternalCall("OrvelEngine.Component::BroadcastMessage", &Component_BroadcastMessage);
}
