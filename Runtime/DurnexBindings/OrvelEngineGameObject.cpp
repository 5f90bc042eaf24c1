// Native bodies of OrvelEngine.GameObject: making game objects, their
// components, layer, tag and activity, finding them and messages.
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptComponentRulesBridge.h"
#include "Runtime/Durnex/ScriptMethodNameCache.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectQueries.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Passed to FindComponent, not to the exact-class search that the camera shortcut uses.
constexpr ClassID kRendererClassID = 25;

// Null until the player installs a builder through SetBuildPrimitiveFunction; CreatePrimitive
// tests it on each call.
BuildPrimitiveFunction s_BuildPrimitive = nullptr;

// The throwing conversion stands in for a null test, which is why its result is dereferenced at
// once. Bodies that also convert a name or a tag call this first, so that a bad receiver is
// reported before a bad argument.
GameObject& SelfGameObject(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<GameObject>(self);
}

// The reverse of the other bodies, which start from an engine object and get or create its script
// object: here the script object already exists, and a new engine object is made for it. The
// binding must come last, since it needs both; later calls on the same script object rely on it to
// find their receiver.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject& gameObject = CreateGameObjectFromScript(name);
    BindScriptObject(self, &gameObject);
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr typeObject)
{
    return AddComponentFromScript(&SelfGameObject(self), typeObject);
}

// The kind is not checked here: the installed builder judges it, and its null for an unknown kind
// goes on to GetOrCreateScriptObject.
ScriptingObjectPtr GameObject_CreatePrimitive(int32_t kind)
{
    return s_BuildPrimitive != nullptr ? GetOrCreateScriptObject(s_BuildPrimitive(kind)) : nullptr;
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr typeObject)
{
    return GetComponentByType(SelfGameObject(self), typeObject);
}

ScriptingObjectPtr GameObject_GetComponentByName(ScriptingObjectPtr self, ScriptingStringPtr typeName)
{
    GameObject& gameObject = SelfGameObject(self);
    // Kept as an EngineString, which carries its length, so that the test below sees the whole
    // name. As a bare C string, "Light" followed by a NUL and "x" would read as "Light" and find
    // that component.
    const EngineString name = ScriptStringToUtf8(typeName);
    if (LookupNameHoldsNul(name))
        return nullptr;
    return GetComponentByName(gameObject, name.c_str());
}

// The script chooses all four flags here, whereas the component's array call fixes them to true,
// false, true, false.
ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr typeObject,
                                                   bool useSearchTypeAsArrayType, bool recursive, bool includeInactive,
                                                   bool searchUpward)
{
    return GetComponentsAsArray(SelfGameObject(self), typeObject, useSearchTypeAsArrayType, recursive, includeInactive, searchUpward);
}

// Returns nothing: the results go into the list the script passed in. The type searched for and
// the list's element type are separate arguments.
void GameObject_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType,
                                             ScriptingObjectPtr listElementType, bool recursive, bool includeInactive,
                                             bool searchUpward, ScriptingObjectPtr list)
{
    GetComponentsIntoList(SelfGameObject(self), searchType, listElementType, recursive, includeInactive, searchUpward, list);
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(SelfGameObject(self).GetTransform());
}

ScriptingObjectPtr GameObject_get_camera(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(SelfGameObject(self).FindComponentExactClass(kCameraClassID));
}

ScriptingObjectPtr GameObject_get_renderer(ScriptingObjectPtr self)
{
    // FindComponent rather than FindComponentExactClass, as a renderer on a game object is
    // normally of a class derived from this one.
    return GetOrCreateScriptObject(SelfGameObject(self).FindComponent(kRendererClassID));
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(SelfGameObject(self).GetLayer());
}

void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    SelfGameObject(self).SetLayer(layer);
}

void GameObject_SetActive(ScriptingObjectPtr self, bool active)
{
    SelfGameObject(self).SetActive(active);
}

// The object's own flag, without regard to its parents: a child switched on under a parent that is
// switched off gives true here and false from get_activeInHierarchy.
bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return SelfGameObject(self).IsActive();
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return SelfGameObject(self).IsActiveInHierarchy();
}

// Static objects are not batched apart in this engine: only the receiver is checked.
void GameObject_set_isStatic(ScriptingObjectPtr self, bool)
{
    SelfGameObject(self);
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    const EngineString name = TagIdToName(SelfGameObject(self).GetTag());
    // An empty name means the stored tag id has no name in the tag table. The script gets an
    // exception for it rather than an empty string it might take for a tag.
    if (name.empty())
        ThrowOrvelException("GameObject has undefined tag!");
    return NewScriptString(name.c_str());
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    GameObject& gameObject = SelfGameObject(self);
    // The tag is converted before SetTag runs, so an undefined tag throws and leaves the old one
    // in place.
    gameObject.SetTag(TagNameToIdOrThrow(tag));
}

// A static call without a receiver. An undefined tag throws before the search starts, unlike Find,
// where a name that cannot exist answers null.
ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    return GetOrCreateScriptObject(FindGameObjectWithTag(TagNameToIdOrThrow(tag)));
}

ScriptingArrayPtr GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag)
{
    // Converted before anything is allocated, so an undefined tag ends the call here.
    const uint32_t tagId = TagNameToIdOrThrow(tag);
    // A vector of the call's own: one kept across calls would outlive the
    // engine's allocators when the engine shuts down.
    std::vector<GameObject*> found;
    FindGameObjectsWithTag(tagId, found);
    const ScriptingManager* manager = ScriptingManagerInstance();
    // The array needs an element class even when nothing was found, so it is looked up by class ID
    // and not taken from the first object.
    ScriptClass gameObjectClass = manager != nullptr ? manager->GetClassForClassId(GameObject::kClassID) : nullptr;
    // Made at its final size, since script arrays do not grow: three objects found give length 3,
    // filled at indexes 0 to 2 in the order of the search. With none found the loop does not run
    // and the length is 0.
    ScriptingArrayPtr array = NewScriptArray(gameObjectClass, static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        SetScriptArrayRef(array, static_cast<int32_t>(i), GetOrCreateScriptObject(found[i]));
    return array;
}

// The send-message options are not read: a message nobody receives passes.
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    // Resolved ahead of the send, so that the receiver's check comes before the method name lookup
    // whatever order the compiler evaluates arguments in.
    GameObject& gameObject = SelfGameObject(self);
    SendScriptMessage(gameObject, ScriptMethodNameKey(methodName), value);
}

void GameObject_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    // Same order as in SendMessage; only the delivery differs, through BroadcastScriptMessage.
    GameObject& gameObject = SelfGameObject(self);
    BroadcastScriptMessage(gameObject, ScriptMethodNameKey(methodName), value);
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr path)
{
    const EngineString text = ScriptStringToUtf8(path);
    // Tested on the whole path, before c_str() drops the length: otherwise a path with a NUL
    // inside would find the object named by its first part.
    if (LookupNameHoldsNul(text))
        return nullptr;
    Transform* found = FindTransformFromRoot(text.c_str());
    // The search yields a transform, while the script wants its game object. The null test is
    // needed here because the result is dereferenced to get there; bodies that pass a search
    // result straight on have no such step.
    return found != nullptr ? GetOrCreateScriptObject(found->GetGameObjectPtr()) : nullptr;
}
} // namespace

// Replaces any builder set before; passing null removes it, and CreatePrimitive then answers null
// again. It may run before or after the registration below, because the pointer is read at call
// time.
void SetBuildPrimitiveFunction(BuildPrimitiveFunction function)
{
    s_BuildPrimitive = function;
}

void RegisterOrvelEngineGameObjectBindings()
{
    // Each name is the script class, "::" and the method. A body added above stays out of scripts'
    // reach until it has an entry here, and a renamed script method needs its text changed with
    // it.
    RegisterInternalCall("OrvelEngine.GameObject::Internal_CreateGameObject", &GameObject_Internal_CreateGameObject);
    RegisterInternalCall("OrvelEngine.GameObject::Internal_AddComponentWithType",
                         &GameObject_Internal_AddComponentWithType);
    RegisterInternalCall("OrvelEngine.GameObject::CreatePrimitive", &GameObject_CreatePrimitive);
    RegisterInternalCall("OrvelEngine.GameObject::GetComponent", &GameObject_GetComponent);
    RegisterInternalCall("OrvelEngine.GameObject::GetComponentByName", &GameObject_GetComponentByName);
    RegisterInternalCall("OrvelEngine.GameObject::GetComponentsInternal", &GameObject_GetComponentsInternal);
    RegisterInternalCall("OrvelEngine.GameObject::GetComponentsForListInternal",
                         &GameObject_GetComponentsForListInternal);
    RegisterInternalCall("OrvelEngine.GameObject::get_transform", &GameObject_get_transform);
    RegisterInternalCall("OrvelEngine.GameObject::get_camera", &GameObject_get_camera);
    RegisterInternalCall("OrvelEngine.GameObject::get_renderer", &GameObject_get_renderer);
    RegisterInternalCall("OrvelEngine.GameObject::set_layer", &GameObject_set_layer);
    RegisterInternalCall("OrvelEngine.GameObject::get_layer", &GameObject_get_layer);
    RegisterInternalCall("OrvelEngine.GameObject::SetActive", &GameObject_SetActive);
    RegisterInternalCall("OrvelEngine.GameObject::get_activeSelf", &GameObject_get_activeSelf);
    RegisterInternalCall("OrvelEngine.GameObject::get_activeInHierarchy", &GameObject_get_activeInHierarchy);
    RegisterInternalCall("OrvelEngine.GameObject::set_isStatic", &GameObject_set_isStatic);
    RegisterInternalCall("OrvelEngine.GameObject::get_tag", &GameObject_get_tag);
    RegisterInternalCall("OrvelEngine.GameObject::set_tag", &GameObject_set_tag);
    RegisterInternalCall("OrvelEngine.GameObject::FindGameObjectWithTag", &GameObject_FindGameObjectWithTag);
    RegisterInternalCall("OrvelEngine.GameObject::FindGameObjectsWithTag", &GameObject_FindGameObjectsWithTag);
    RegisterInternalCall("OrvelEngine.GameObject::SendMessage", &GameObject_SendMessage);
    RegisterInternalCall("OrvelEngine.GameObject::BroadcastMessage", &GameObject_BroadcastMessage);
    RegisterInternalCall("OrvelEngine.GameObject::Find", &GameObject_Find);
}
