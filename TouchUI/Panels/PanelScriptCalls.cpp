// The panels' steps of script calls.
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/Panels/PanelScriptCalls.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/Text/BitmapText.h"

using namespace OrvelEngine;

namespace
{
// A list entry reaches the control interface along two paths (its button's
// and its list entry's); the list entry's is the one it answers to.
IUIObject* AsControl(Component* component)
{
    // A dynamic_cast to a base that is reached along two paths is ambiguous and gives null, so
    // list entries fall through to the cast below. A component that is neither gives null there as
    // well.
    if (auto* control = dynamic_cast<IUIObject*>(component))
        return control;
    return dynamic_cast<IUIListObject*>(component);
}

template<class Visit>
void EachComponentBelow(GameObject* gameObject, Ref<System::Type> type, Visit visit)
{
    if (gameObject == nullptr || type.Get() == nullptr)
        return;
    // The true asks for inactive objects too; otherwise panels the manager has switched off would
    // be missed when it collects again.
    Ref<Durnex::Array<Ref<Component>>> found = gameObject->GetComponentsInSelfAndChildren(type, true);
    if (found.Get() == nullptr)
        return;
    for (int32_t i = 0; i < found->get_Length(); ++i)
        visit((*found)[i].Get());
}
} // namespace

// The manager component's object, reached through the manager's owner.
GameObject* UIManagerOwnerObject();

namespace PanelScriptCalls
{
GameObject* UIManagerObject()
{
    return UIManagerOwnerObject();
}

Transform* TransformOf(GameObject* gameObject)
{
    // Null in gives null out, here and in the neighbouring helpers, so calls can be chained
    // without a test at each link.
    return gameObject != nullptr ? gameObject->get_transform().Get() : nullptr;
}
Transform* Parent(Transform* transform)
{
    // Null at the top of the hierarchy is what ends the upward walk in
    // PanelManager::AcceptContainer.
    return transform != nullptr ? transform->get_parentTransform().Get() : nullptr;
}
void SetParent(Transform* child, Transform* parent)
{
    if (child != nullptr)
        child->set_parentTransform(Ref<Transform>(parent));
}
GameObject* ObjectOf(Transform* transform)
{
    return transform != nullptr ? transform->get_ownerGameObject().Get() : nullptr;
}
int32_t InstanceId(GameObject* gameObject) { return gameObject != nullptr ? gameObject->get_instanceIdValue() : 0; }
int32_t TransformInstanceId(Transform* transform) { return transform != nullptr ? transform->get_instanceIdValue() : 0; }
void SetLayerRecursively(GameObject* gameObject, int32_t layer)
{
    if (gameObject == nullptr)
        return;
    // The object is moved before its children, and each child repeats the same steps for its own
    // subtree.
    gameObject->set_layer(layer);
    Transform* transform = gameObject->get_transform().Get();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerRecursively(transform->GetChild(i)->get_ownerGameObject().Get(), layer);
}
bool IsLive(const void* engineObject)
{
    // A non-null pointer may still name a destroyed object, which the engine's own conversion to
    // bool reports as false. The cast adjusts nothing, so the pointer must be the address of the
    // engine object itself; an interface pointer taken from a component with several bases could
    // point elsewhere inside it.
    return engineObject != nullptr &&
           Object::op_Implicit(Ref<Object>(reinterpret_cast<Object*>(const_cast<void*>(engineObject))));
}

std::vector<IUIObject*> ControlsBelow(GameObject* gameObject)
{
    std::vector<IUIObject*> controls;
    EachComponentBelow(gameObject, Durnex::TypeOf<Component>(), [&](Component* c) {
        if (IUIObject* control = AsControl(c))
            controls.push_back(control);
    });
    return controls;
}
std::vector<UIPanelBase*> PanelsBelow(GameObject* gameObject)
{
    std::vector<UIPanelBase*> panels;
    // Every component is visited and the cast does the choosing, so classes derived from
    // UIPanelBase are found as well.
    EachComponentBelow(gameObject, Durnex::TypeOf<Component>(), [&](Component* c) {
        if (auto* panel = dynamic_cast<UIPanelBase*>(c))
            panels.push_back(panel);
    });
    return panels;
}
std::vector<GameObject*> AnimatedObjectsBelow(GameObject* gameObject)
{
    // Gathered once and then read in separate passes, which groups the result: all sprites, then
    // all texts, then renderers. An object is listed once for each match, so one with both a
    // sprite and a text appears at least twice.
    std::vector<Component*> all;
    EachComponentBelow(gameObject, Durnex::TypeOf<Component>(), [&](Component* c) { all.push_back(c); });
    std::vector<GameObject*> objects;
    for (Component* c : all)
        if (dynamic_cast<SpriteRoot*>(c) != nullptr)
            objects.push_back(c->get_ownerGameObject().Get());
    for (Component* c : all)
        if (dynamic_cast<BitmapText*>(c) != nullptr)
            objects.push_back(c->get_ownerGameObject().Get());
    // Renderers too: the colour fades tint their own material.
    EachComponentBelow(gameObject, Durnex::TypeOf<Renderer>(),
                       [&](Component* c) { objects.push_back(c->get_ownerGameObject().Get()); });
    return objects;
}
IUIObject* ControlOn(GameObject* gameObject)
{
    Ref<Component> found = gameObject->GetComponent(KitScriptApi::s_ControlInterface.Get());
    return AsControl(found.Get());
}
UIPanelBase* PanelOn(GameObject* gameObject)
{
    // The object must not be null; AddChild, RemoveChild and HasContainerOn test it before
    // calling.
    UIPanelBase* panel = nullptr;
    Ref<Durnex::Array<Ref<Component>>> found = gameObject->GetComponentsInSelfAndChildren(Durnex::TypeOf<Component>(), true);
    // The search also returns components of child objects, so the owner is compared to keep a
    // child's panel from being taken for this object's. The first match ends the loop.
    for (int32_t i = 0; found.Get() != nullptr && i < found->get_Length() && panel == nullptr; ++i)
        if ((*found)[i]->get_ownerGameObject().Get() == gameObject)
            panel = dynamic_cast<UIPanelBase*>((*found)[i].Get());
    return panel;
}
bool HasContainerOn(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return false;
    Ref<Component> found = gameObject->GetComponent(KitScriptApi::s_ContainerInterface.Get());
    // A panel counts as a container even when the interface lookup does not return it.
    return found.Get() != nullptr || PanelOn(gameObject) != nullptr;
}
Collider* ColliderOn(GameObject* gameObject)
{
    Ref<Component> found = gameObject->GetComponent(Durnex::TypeOf<Collider>());
    // The lookup asked for this type, so the unchecked cast holds, and null stays null.
    return static_cast<Collider*>(found.Get());
}
bool ColliderRaycast(Collider* collider, const Ray& ray, float maxDistance)
{
    // The call needs somewhere to put the hit details; only the yes or no is passed on.
    RaycastHit hit{};
    return collider != nullptr && collider->Raycast(ray, hit, maxDistance);
}

std::string ObjectName(GameObject* gameObject)
{
    return gameObject != nullptr ? Durnex::StringToUtf8(gameObject->get_name()) : std::string();
}
bool ActiveInHierarchy(GameObject* gameObject) { return gameObject != nullptr && gameObject->get_activeInHierarchy(); }
void LogWarning(const std::string& text)
{
    Debug::WriteWarning(Ref<System::Object>(Durnex::NewString(text.c_str()).Get()));
}
void StartPanelManagerRoutine(PanelManager& manager)
{
    manager.StartCoroutine(Durnex::NewString(KitLiterals::kPanelManagerStartupRoutine));
}
PanelManager* CreatePanelManager(const std::string& name, Vector3 position)
{
    Ref<GameObject> gameObject = Durnex::New<GameObject>(Durnex::NewString(name.c_str()));
    // Placed before the component is added, so the manager never exists at another position.
    gameObject->get_transform()->set_position(position);
    return gameObject->AddComponent<PanelManager>().Get();
}

// The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
[[noreturn]] void RaiseNullReference(const char* what) { Durnex::ThrowNullReferenceException("%s", what); }
// The index is not part of the raised error, so the 0 and -1 from the two steps look the same to
// whoever catches it.
[[noreturn]] void RaiseIndexOutOfRange(int32_t) { Durnex::ThrowIndexOutOfRangeException(); }
[[noreturn]] void RaiseInvalidCast(const char* what)
{
    Durnex::ThrowException(nullptr, "System", "InvalidCastException", "%s", what);
}
} // namespace PanelScriptCalls
