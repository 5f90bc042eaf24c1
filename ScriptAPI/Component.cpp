/*
 * Implements the base component's script members, mostly as thin calls into the engine through
 * slots named by script signature. Lookups of the transform, owner, camera and components by type
 * go directly to a slot and wrap the raw result in a typed reference. Lookups by type name and
 * through children are handed to the owning game object, which must exist. The shorter message
 * overloads fill in a null value and reuse the longer ones. Registration is split: the enum is
 * built here, while the component class is only described on the caller's builder.
 */
#include "ScriptAPI/Component.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/LivenessCalls.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
namespace ComponentCalls
{
// In all these slots the first C++ parameter is the receiver, which the signature string leaves
// out; the remaining ones follow the string's order.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_InternalGetTransform("OrvelEngine.Component::InternalGetTransform()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_InternalGetGameObject("OrvelEngine.Component::InternalGetGameObject()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetCamera("OrvelEngine.Component::get_camera()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, System::Object*)> s_GetComponent("OrvelEngine.Component::GetComponent(System.Type)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(System::Object*, System::Object*)> s_GetComponentsWithCorrectReturnType(
    "OrvelEngine.Component::GetComponentsWithCorrectReturnType(System.Type)");
// The two bool parameters sit side by side, so swapping them would still compile; they are
// recursive first, then includeInactive.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*, System::Object*, bool, bool, System::Object*)> s_GetComponentsForList(
    "OrvelEngine.Component::GetComponentsForListInternal(System.Type,System.Type,System.Boolean,System.Boolean,System.Object)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, System::String*)> s_CompareTag("OrvelEngine.Component::CompareTag(System.String)");
// The options enum is declared as int32_t here, which is why the callers cast it.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*, System::Object*, int32_t)> s_SendMessage(
    "OrvelEngine.Component::SendMessage(System.String,System.Object,OrvelEngine.SendMessageOptions)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*, System::Object*, int32_t)> s_BroadcastMessage(
    "OrvelEngine.Component::BroadcastMessage(System.String,System.Object,OrvelEngine.SendMessageOptions)");
} // namespace ComponentCalls

Ref<Transform> Component::get_transform()
{
    // WrapCallResult takes the slot's untyped pointer and gives it the type named in the template
    // argument.
    return WrapCallResult<Transform>(ComponentCalls::s_InternalGetTransform(this));
}

Ref<GameObject> Component::get_ownerGameObject()
{
    return WrapCallResult<GameObject>(ComponentCalls::s_InternalGetGameObject(this));
}

Ref<Component> Component::get_camera()
{
    // The result is typed as the base Component, so a caller has to cast it to reach anything
    // specific to cameras.
    return WrapCallResult<Component>(ComponentCalls::s_GetCamera(this));
}

// Shared by the lookups that go through the game object. A missing owner raises the script
// null-reference exception here, before a member is called on a null pointer.
Ref<GameObject> Component::OwnerOrThrow()
{
    Ref<GameObject> owner = get_ownerGameObject();
    if (owner.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    return owner;
}

Ref<Component> Component::GetComponent(Ref<System::Type> type)
{
    // Lookup by type has its own engine entry on the component, so it does not go through
    // OwnerOrThrow as the lookup by name does.
    return WrapCallResult<Component>(ComponentCalls::s_GetComponent(this, type.Get()));
}

Ref<Component> Component::GetComponent(Ref<System::String> typeName)
{
    // The game object does the search, so the result can be any matching component on the owner,
    // not just this one.
    return OwnerOrThrow()->GetComponent(typeName);
}

Ref<Component> Component::GetComponentInSelfOrChildren(Ref<System::Type> type)
{
    return OwnerOrThrow()->GetComponentInSelfOrChildren(type);
}

Ref<Durnex::Array<Ref<Component>>> Component::GetComponentsInSelfAndChildren(Ref<System::Type> type, bool includeInactive)
{
    // includeInactive is passed on unchanged, and the array comes back just as the game object
    // returns it.
    return OwnerOrThrow()->GetComponentsInSelfAndChildren(type, includeInactive);
}

void Component::GetComponents(Ref<System::Type> type, Ref<List<Component>> results)
{
    // Searches only this object (recursive is false) and counts inactive components too
    // (includeInactive is true). The element type is fixed to Component to match List<Component>,
    // whatever narrower type is searched for. Matches are delivered through results, since nothing
    // is returned.
    GetComponentsForListInternal(type.Get(), Durnex::TypeOf<Component>().Get(), false, true, results.Get());
}

bool Component::CompareTag(Ref<System::String> tag)
{
    return ComponentCalls::s_CompareTag(this, tag.Get());
}

void Component::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    // The value crosses as an untyped object, so an argument such as a number has to be boxed
    // before it gets here.
    ComponentCalls::s_SendMessage(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));
}

void Component::SendMessage(Ref<System::String> methodName, SendMessageOptions options)
{
    // Three arguments select the overload above, so this does not call itself; the engine receives
    // a null value.
    SendMessage(methodName, nullptr, options);
}

void Component::BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    ComponentCalls::s_BroadcastMessage(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));
}

void Component::BroadcastMessage(Ref<System::String> methodName, SendMessageOptions options)
{
    // Same forwarding as for SendMessage, which leaves the broadcast slot with a single caller.
    BroadcastMessage(methodName, nullptr, options);
}

// Takes and returns raw pointers; the array is untyped, so the caller has to know its element type
// from the type it passed in.
System::Array* Component::GetComponentsWithCorrectReturnType(System::Object* type)
{
    return ComponentCalls::s_GetComponentsWithCorrectReturnType(this, type);
}

void Component::GetComponentsForListInternal(System::Object* searchType, System::Object* listElementType, bool recursive,
                                             bool includeInactive, System::Object* results)
{
    // The receiver is put in front and the rest keeps its order, with results as a plain object
    // that is not checked here to be a list.
    ComponentCalls::s_GetComponentsForList(this, searchType, listElementType, recursive, includeInactive, results);
}

void RegisterComponentTypes(Durnex::Image* image)
{
    using namespace Durnex;
    // Enum values are registered by name and complete in themselves, so Build can be called at
    // once.
    ClassBuilder<SendMessageOptions>(image, "OrvelEngine", "SendMessageOptions")
        .Value("RequireReceiver", SendMessageOptions::RequireReceiver)
        .Value("DontRequireReceiver", SendMessageOptions::DontRequireReceiver)
        .Build();
}

void DescribeComponentClass(Durnex::ClassBuilder<Component>& builder)
{
    using namespace Durnex;
    using ByType = Ref<Component> (Component::*)(Ref<System::Type>);
    using ByName = Ref<Component> (Component::*)(Ref<System::String>);
    using SendWithValue = void (Component::*)(Ref<System::String>, Ref<System::Object>, SendMessageOptions);
    using SendWithoutValue = void (Component::*)(Ref<System::String>, SendMessageOptions);
    using InSelfAndChildren = Ref<Array<Ref<Component>>> (Component::*)(Ref<System::Type>, bool);
    using IntoList = void (Component::*)(Ref<System::Type>, Ref<List<Component>>);
    // Overloaded methods need a cast to one exact signature before their address can be a template
    // argument. Both overloads then share one script name and are told apart by their parameters:
    // GetComponent takes either a Type or a String. Build is left to the owner of the builder.
    builder.Method<&Component::get_transform>("get_transform")
        .Method<&Component::get_ownerGameObject>("get_ownerGameObject")
        .Method<&Component::get_camera>("get_camera")
        .Method<static_cast<ByType>(&Component::GetComponent)>("GetComponent")
        .Method<static_cast<ByName>(&Component::GetComponent)>("GetComponent")
        .Method<static_cast<ByType>(&Component::GetComponentInSelfOrChildren)>("GetComponentInSelfOrChildren")
        .Method<static_cast<InSelfAndChildren>(&Component::GetComponentsInSelfAndChildren)>("GetComponentsInSelfAndChildren")
        .Method<static_cast<IntoList>(&Component::GetComponents)>("GetComponents")
        .Method<&Component::CompareTag>("CompareTag")
        .Method<static_cast<SendWithValue>(&Component::SendMessage)>("SendMessage")
        .Method<static_cast<SendWithoutValue>(&Component::SendMessage)>("SendMessage")
        .Method<static_cast<SendWithValue>(&Component::BroadcastMessage)>("BroadcastMessage")
        .Method<static_cast<SendWithoutValue>(&Component::BroadcastMessage)>("BroadcastMessage");
}
} // namespace OrvelEngine
