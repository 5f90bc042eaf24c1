#include "ScriptAPI/GameObject.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/LivenessCalls.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
namespace GameObjectCalls
{
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_CreateGameObject(
    "OrvelEngine.GameObject::Internal_CreateGameObject(OrvelEngine.GameObject,System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, System::Object*)> s_AddComponentWithType(
    "OrvelEngine.GameObject::Internal_AddComponentWithType(System.Type)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(int32_t)> s_CreatePrimitive("OrvelEngine.GameObject::CreatePrimitive(OrvelEngine.PrimitiveType)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, System::Object*)> s_GetComponent("OrvelEngine.GameObject::GetComponent(System.Type)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, System::String*)> s_GetComponentByName(
    "OrvelEngine.GameObject::GetComponentByName(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(System::Object*, System::Object*, bool, bool, bool, bool)> s_GetComponentsInternal(
    "OrvelEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*, System::Object*, bool, bool, bool, System::Object*)> s_GetComponentsForList(
    "OrvelEngine.GameObject::GetComponentsForListInternal(System.Type,System.Type,System.Boolean,System.Boolean,System.Boolean,System.Object)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetTransform("OrvelEngine.GameObject::get_transform()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetCamera("OrvelEngine.GameObject::get_camera()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetRenderer("OrvelEngine.GameObject::get_renderer()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetLayer("OrvelEngine.GameObject::get_layer()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t)> s_SetLayer("OrvelEngine.GameObject::set_layer(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetActive("OrvelEngine.GameObject::SetActive(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetActiveSelf("OrvelEngine.GameObject::get_activeSelf()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetActiveInHierarchy("OrvelEngine.GameObject::get_activeInHierarchy()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetIsStatic("OrvelEngine.GameObject::set_isStatic(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<System::String*(System::Object*)> s_GetTag("OrvelEngine.GameObject::get_tag()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_SetTag("OrvelEngine.GameObject::set_tag(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::String*)> s_FindGameObjectWithTag("OrvelEngine.GameObject::FindGameObjectWithTag(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(System::String*)> s_FindGameObjectsWithTag("OrvelEngine.GameObject::FindGameObjectsWithTag(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::String*)> s_Find("OrvelEngine.GameObject::Find(System.String)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*, System::Object*, int32_t)> s_SendMessage(
    "OrvelEngine.GameObject::SendMessage(System.String,System.Object,OrvelEngine.SendMessageOptions)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*, System::Object*, int32_t)> s_BroadcastMessage(
    "OrvelEngine.GameObject::BroadcastMessage(System.String,System.Object,OrvelEngine.SendMessageOptions)");
} // namespace GameObjectCalls

void GameObject::Internal_CreateGameObject(Ref<GameObject> self, Ref<System::String> name)
{
    GameObjectCalls::s_CreateGameObject(self.Get(), name.Get());
}

void GameObject::ctor()
{
    Object::ctor();
    Internal_CreateGameObject(this, nullptr);
}

void GameObject::ctor(Ref<System::String> name)
{
    Object::ctor();
    Internal_CreateGameObject(this, name);
}

void GameObject::ctor(Ref<System::String> name, Ref<Durnex::Array<Ref<System::Type>>> components)
{
    Object::ctor();
    Internal_CreateGameObject(this, name);
    for (int32_t i = 0; i < components->Length(); ++i)
        GameObjectCalls::s_AddComponentWithType(this, (*components)[i].Get());
}

Ref<Component> GameObject::AddComponent(Ref<System::Type> type)
{
    return WrapCallResult<Component>(GameObjectCalls::s_AddComponentWithType(this, type.Get()));
}

Ref<GameObject> GameObject::CreatePrimitive(PrimitiveType type)
{
    return WrapCallResult<GameObject>(GameObjectCalls::s_CreatePrimitive(static_cast<int32_t>(type)));
}

Ref<Component> GameObject::GetComponent(Ref<System::Type> type)
{
    // Every typed lookup from script code comes through here.
    return WrapCallResult<Component>(GameObjectCalls::s_GetComponent.CallWithoutFrame(this, type.Get()));
}

Ref<Component> GameObject::GetComponent(Ref<System::String> typeName)
{
    return WrapCallResult<Component>(GameObjectCalls::s_GetComponentByName(this, typeName.Get()));
}

Ref<Component> GameObject::GetComponentInSelfOrChildren(Ref<System::Type> type)
{
    if (get_activeInHierarchy())
    {
        Ref<Component> own = GetComponent(type);
        if (Object::op_Inequality(own, nullptr))
            return own;
    }
    Ref<Transform> transform = get_transform();
    if (Object::op_Equality(transform, nullptr))
        return nullptr;
    Ref<TransformChildEnumerator> children = transform->GetChildEnumerator();
    while (children->MoveNext())
    {
        Ref<Transform> child = children->get_Current();
        Ref<Component> found = child->get_ownerGameObject()->GetComponentInSelfOrChildren(type);
        if (Object::op_Inequality(found, nullptr))
            return found;
    }
    return nullptr;
}

Ref<Durnex::Array<Ref<Component>>> GameObject::GetComponentsInSelfAndChildren(Ref<System::Type> type)
{
    return GetComponentsInSelfAndChildren(type, false);
}

Ref<Durnex::Array<Ref<Component>>> GameObject::GetComponentsInSelfAndChildren(Ref<System::Type> type, bool includeInactive)
{
    // Not typed by the search type: the engine makes an array of Component.
    PrepareArrayOf<Component>();
    return ArrayOf<Component>(GetComponentsInternal(type.Get(), false, true, includeInactive, false));
}

Ref<Transform> GameObject::get_transform() { return WrapCallResult<Transform>(GameObjectCalls::s_GetTransform(this)); }
Ref<Component> GameObject::get_camera() { return WrapCallResult<Component>(GameObjectCalls::s_GetCamera(this)); }
Ref<Component> GameObject::get_renderer() { return WrapCallResult<Component>(GameObjectCalls::s_GetRenderer(this)); }
int32_t GameObject::get_layer() { return GameObjectCalls::s_GetLayer(this); }
void GameObject::set_layer(int32_t layer) { GameObjectCalls::s_SetLayer(this, layer); }
void GameObject::SetActive(bool active) { GameObjectCalls::s_SetActive(this, active); }
bool GameObject::get_activeSelf() { return GameObjectCalls::s_GetActiveSelf(this); }
bool GameObject::get_activeInHierarchy() { return GameObjectCalls::s_GetActiveInHierarchy(this); }
void GameObject::set_isStatic(bool isStatic) { GameObjectCalls::s_SetIsStatic(this, isStatic); }
Ref<System::String> GameObject::get_tag() { return Ref<System::String>(GameObjectCalls::s_GetTag(this)); }
void GameObject::set_tag(Ref<System::String> tag) { GameObjectCalls::s_SetTag(this, tag.Get()); }

Ref<GameObject> GameObject::FindGameObjectWithTag(Ref<System::String> tag)
{
    return WrapCallResult<GameObject>(GameObjectCalls::s_FindGameObjectWithTag(tag.Get()));
}

Ref<Durnex::Array<Ref<GameObject>>> GameObject::FindGameObjectsWithTag(Ref<System::String> tag)
{
    PrepareArrayOf<GameObject>();
    return ArrayOf<GameObject>(GameObjectCalls::s_FindGameObjectsWithTag(tag.Get()));
}

Ref<GameObject> GameObject::Find(Ref<System::String> path)
{
    return WrapCallResult<GameObject>(GameObjectCalls::s_Find(path.Get()));
}

void GameObject::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    GameObjectCalls::s_SendMessage(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));
}

void GameObject::SendMessage(Ref<System::String> methodName, SendMessageOptions options)
{
    SendMessage(methodName, nullptr, options);
}

void GameObject::BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    GameObjectCalls::s_BroadcastMessage(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));
}

System::Array* GameObject::GetComponentsInternal(System::Object* type, bool useSearchTypeAsArrayType, bool recursive,
                                                 bool includeInactive, bool searchUpward)
{
    return GameObjectCalls::s_GetComponentsInternal(this, type, useSearchTypeAsArrayType, recursive, includeInactive, searchUpward);
}

void GameObject::GetComponentsForListInternal(System::Object* searchType, System::Object* listElementType, bool recursive,
                                              bool includeInactive, bool searchUpward, System::Object* results)
{
    GameObjectCalls::s_GetComponentsForList(this, searchType, listElementType, recursive, includeInactive, searchUpward, results);
}

void RegisterGameObjectTypes(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<PrimitiveType>(image, "OrvelEngine", "PrimitiveType")
        .Value("Sphere", PrimitiveType::Sphere)
        .Value("Capsule", PrimitiveType::Capsule)
        .Value("Cylinder", PrimitiveType::Cylinder)
        .Value("Cube", PrimitiveType::Cube)
        .Value("Plane", PrimitiveType::Plane)
        .Value("Quad", PrimitiveType::Quad)
        .Build();
}

void DescribeGameObjectClass(Durnex::ClassBuilder<GameObject>& builder)
{
    using namespace Durnex;
    using Unnamed = void (GameObject::*)();
    using Named = void (GameObject::*)(Ref<System::String>);
    using NamedWithComponents = void (GameObject::*)(Ref<System::String>, Ref<Array<Ref<System::Type>>>);
    using ByType = Ref<Component> (GameObject::*)(Ref<System::Type>);
    using ByName = Ref<Component> (GameObject::*)(Ref<System::String>);
    using AddByType = Ref<Component> (GameObject::*)(Ref<System::Type>);
    using InSelfAndChildren = Ref<Array<Ref<Component>>> (GameObject::*)(Ref<System::Type>);
    using InSelfAndChildrenWithFlag = Ref<Array<Ref<Component>>> (GameObject::*)(Ref<System::Type>, bool);
    using SendWithValue = void (GameObject::*)(Ref<System::String>, Ref<System::Object>, SendMessageOptions);
    using SendWithoutValue = void (GameObject::*)(Ref<System::String>, SendMessageOptions);
    const MemberOptions internal{.flags = kMethodPrivate};
    builder.Constructor<static_cast<Unnamed>(&GameObject::ctor)>()
        .Constructor<static_cast<Named>(&GameObject::ctor)>()
        .Constructor<static_cast<NamedWithComponents>(&GameObject::ctor)>()
        .Method<static_cast<AddByType>(&GameObject::AddComponent)>("AddComponent")
        .Method<&GameObject::CreatePrimitive>("CreatePrimitive")
        .Method<static_cast<ByType>(&GameObject::GetComponent)>("GetComponent")
        .Method<static_cast<ByName>(&GameObject::GetComponent)>("GetComponent")
        .Method<static_cast<ByType>(&GameObject::GetComponentInSelfOrChildren)>("GetComponentInSelfOrChildren")
        .Method<static_cast<InSelfAndChildren>(&GameObject::GetComponentsInSelfAndChildren)>("GetComponentsInSelfAndChildren")
        .Method<static_cast<InSelfAndChildrenWithFlag>(&GameObject::GetComponentsInSelfAndChildren)>(
            "GetComponentsInSelfAndChildren")
        .Method<&GameObject::get_transform>("get_transform")
        .Method<&GameObject::get_camera>("get_camera")
        .Method<&GameObject::get_renderer>("get_renderer")
        .Method<&GameObject::get_layer>("get_layer")
        .Method<&GameObject::set_layer>("set_layer")
        .Method<&GameObject::SetActive>("SetActive")
        .Method<&GameObject::get_activeSelf>("get_activeSelf")
        .Method<&GameObject::get_activeInHierarchy>("get_activeInHierarchy")
        .Method<&GameObject::set_isStatic>("set_isStatic")
        .Method<&GameObject::get_tag>("get_tag")
        .Method<&GameObject::set_tag>("set_tag")
        .Method<&GameObject::get_selfGameObject>("get_selfGameObject")
        .Method<&GameObject::FindGameObjectWithTag>("FindGameObjectWithTag")
        .Method<&GameObject::FindGameObjectsWithTag>("FindGameObjectsWithTag")
        .Method<&GameObject::Find>("Find")
        .Method<static_cast<SendWithValue>(&GameObject::SendMessage)>("SendMessage")
        .Method<static_cast<SendWithoutValue>(&GameObject::SendMessage)>("SendMessage")
        .Method<static_cast<SendWithValue>(&GameObject::BroadcastMessage)>("BroadcastMessage")
        .Method<&GameObject::Internal_CreateGameObject>("Internal_CreateGameObject", internal);
}
} // namespace OrvelEngine
