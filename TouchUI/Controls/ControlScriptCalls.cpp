// The controls' script-call steps through the script API's classes.
#include "TouchUI/Controls/ControlScriptCalls.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Input/IControlContainer.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Text/BitmapText.h"

using namespace OrvelEngine;

namespace
{
// The static_cast from void applies no base offset, so callers must pass the address of the script
// object itself, as ShapeOf does with its collider.
template<class T>
bool IsA(const void* object)
{
    return Durnex::IsInstance(static_cast<const System::Object*>(object), Durnex::ClassOf<T>());
}

// Where the kit's log lines go: through the engine's log.
void Log(const std::string& text, bool warning)
{
    // The text becomes a new script string on each call, handed to the engine's log as a plain
    // System::Object. The flag chooses between two levels: true writes a warning, false an error.
    Ref<System::String> message = Durnex::NewString(text.c_str());
    if (warning)
        Debug::WriteWarning(Ref<System::Object>(message.Get()));
    else
        Debug::WriteError(Ref<System::Object>(message.Get()));
}
} // namespace

namespace ControlScriptCalls
{
// A destroyed engine object can still have a non-null address, so a pointer test alone is not
// enough and the engine's own conversion to bool decides. The pointer is reinterpreted as Object
// without any offset, so it must be the engine object's own address, not that of a second base
// such as an interface.
bool IsLive(const void* engineObject)
{
    return engineObject != nullptr &&
           Object::op_Implicit(Ref<Object>(reinterpret_cast<Object*>(const_cast<void*>(engineObject))));
}
void LogWarning(const std::string& text) { Log(text, true); }
void LogError(const std::string& text) { Log(text, false); }

std::string ObjectName(Component& component) { return Durnex::StringToUtf8(component.get_name()); }
bool ActiveInHierarchy(Component& component)
{
    // A component without an object counts as inactive, because the owner is tested before its
    // flag is read.
    GameObject* owner = GameObjectOf(component);
    return owner != nullptr && owner->get_activeInHierarchy();
}
Transform* Parent(Transform* transform)
{
    // Null in gives null out, which lets the climb in IsNearestContainer use null as its end.
    return transform != nullptr ? transform->get_parentTransform().Get() : nullptr;
}
bool HasContainerOn(Transform* transform)
{
    GameObject* owner = transform != nullptr ? transform->get_ownerGameObject().Get() : nullptr;
    if (owner == nullptr)
        return false;
    // A hit by the interface's script type answers at once and avoids building the component array
    // below.
    if (owner->GetComponent(KitScriptApi::s_ContainerInterface.Get()).Get() != nullptr)
        return true;
    // Containers written in C++ without the interface's script name.
    Ref<Durnex::Array<Ref<Component>>> found = owner->GetComponentsInSelfAndChildren(Durnex::TypeOf<Component>(), true);
    // The search returns the children's components too, so the owner comparison drops them: a
    // container on a child must not count for this transform. A null array ends the loop before
    // its length is read.
    for (int32_t i = 0; found.Get() != nullptr && i < found->get_Length(); ++i)
        if ((*found)[i]->get_ownerGameObject().Get() == owner && dynamic_cast<IControlContainer*>((*found)[i].Get()) != nullptr)
            return true;
    return false;
}

Collider* FindCollider(Component& component)
{
    GameObject* owner = GameObjectOf(component);
    // Null stands both for a missing object and for an object without a collider; ShapeOf takes
    // that null and answers None.
    return owner != nullptr ? owner->GetComponent<Collider>().Get() : nullptr;
}
// The first matching test decides. The box and sphere helpers cast without checking, so this
// answer is what tells a caller which of them fits a collider.
ColliderShape ShapeOf(Collider* collider)
{
    if (collider == nullptr)
        return ColliderShape::None;
    if (IsA<BoxCollider>(collider))
        return ColliderShape::Box;
    if (IsA<SphereCollider>(collider))
        return ColliderShape::Sphere;
    if (IsA<CapsuleCollider>(collider))
        return ColliderShape::Capsule;
    if (IsA<MeshCollider>(collider))
        return ColliderShape::Mesh;
    return ColliderShape::Other;
}
Collider* AddCollider(Component& component, ColliderShape shape)
{
    GameObject* owner = GameObjectOf(component);
    if (owner == nullptr)
        return nullptr;
    switch (shape)
    {
    case ColliderShape::Box: return owner->AddComponent<BoxCollider>().Get();
    case ColliderShape::Sphere: return owner->AddComponent<SphereCollider>().Get();
    case ColliderShape::Capsule: return owner->AddComponent<CapsuleCollider>().Get();
    case ColliderShape::Mesh: return owner->AddComponent<MeshCollider>().Get();
    // None and Other name no class that could be added, so they answer null, just as a missing
    // object does.
    default: return nullptr;
    }
}
// The casts are unchecked: the collider must be a non-null SphereCollider, which ShapeOf answering
// Sphere establishes.
void SetSphere(Collider* sphere, Vector3 center, float radius)
{
    static_cast<SphereCollider*>(sphere)->set_center(center);
    static_cast<SphereCollider*>(sphere)->set_radius(radius);
}
void CopyShape(Collider* from, Collider* to)
{
    // Only the source is examined; the target is cast to the same class unchecked. A non-null
    // result of AddCollider, called with the source's kind, meets that condition. The trigger flag
    // is not part of the shape and stays as the target had it.
    switch (ShapeOf(from))
    {
    case ColliderShape::Box:
        SetBoxCenter(to, BoxCenter(from));
        SetBoxSize(to, BoxSize(from));
        break;
    case ColliderShape::Sphere:
        SetSphere(to, static_cast<SphereCollider*>(from)->get_center(), static_cast<SphereCollider*>(from)->get_radius());
        break;
    case ColliderShape::Capsule:
    {
        auto* a = static_cast<CapsuleCollider*>(from);
        auto* b = static_cast<CapsuleCollider*>(to);
        b->set_center(a->get_center());
        b->set_radius(a->get_radius());
        b->set_height(a->get_height());
        b->set_direction(a->get_direction());
        break;
    }
    case ColliderShape::Mesh:
    {
        auto* a = static_cast<MeshCollider*>(from);
        auto* b = static_cast<MeshCollider*>(to);
        // The collision options are in place before the mesh is assigned, and both colliders then
        // refer to the same shared mesh.
        b->set_smoothSphereCollisions(a->get_smoothSphereCollisions());
        b->set_convex(a->get_convex());
        b->set_sharedMesh(a->get_sharedMesh());
        break;
    }
    // A null source or one of an unknown kind leaves the target unchanged.
    default: break;
    }
}

// SetControlText calls this on first use and afterwards sets the font, anchor and alignment and
// calls Init, so the text answered here is not ready to show anything yet.
BitmapText* CreateTextObject(Component& control, const char* name, Material* material)
{
    Ref<GameObject> holder = Durnex::New<GameObject>(Durnex::NewString(name));
    GameObject* owner = GameObjectOf(control);
    if (holder.Get() == nullptr || owner == nullptr)
        return nullptr;
    holder->set_layer(owner->get_layer());
    Transform* transform = holder->get_transform().Get();
    transform->set_parentTransform(control.get_transform());
    // The local pose is written after parenting, so zero and identity are relative to the control;
    // moved above the parent call, they would describe the pose without that parent.
    transform->set_localPosition(Vector3{0.0F, 0.0F, 0.0F});
    transform->set_localRotation(Quaternion::get_identityRotation());
    Ref<MeshRenderer> renderer = holder->AddComponent<MeshRenderer>();
    if (renderer.Get() != nullptr)
        renderer->set_sharedMaterial(Ref<Material>(material));
    return holder->AddComponent<BitmapText>().Get();
}
BitmapText* CloneTextObject(BitmapText& source, Component& control)
{
    Transform* original = source.get_transform().Get();
    Ref<GameObject> clone = Durnex::As<GameObject>(Object::InstantiateCopy(Ref<Object>(source.get_ownerGameObject().Get())));
    if (clone.Get() == nullptr)
        return nullptr;
    Transform* transform = clone->get_transform().Get();
    transform->set_parentTransform(control.get_transform());
    // The values are relative to the original's own parent and are applied relative to the
    // control. An original at local (0, 2, 0) puts the clone at (0, 2, 0) under the control,
    // wherever the two controls stand.
    transform->set_localPosition(original->get_localPosition());
    transform->set_localScale(original->get_localScale());
    transform->set_localRotation(original->get_localRotation());
    return clone->GetComponent<BitmapText>().Get();
}

DurnexBehaviour* CreateControlObject(const std::string& name, Vector3 position, const Quaternion* rotation,
                                     const char* className)
{
    Ref<GameObject> holder = Durnex::New<GameObject>(Durnex::NewString(name.c_str()));
    if (holder.Get() == nullptr)
        return nullptr;
    Transform* transform = holder->get_transform().Get();
    transform->set_position(position);
    // Without a rotation the new object keeps the one it was created with.
    if (rotation != nullptr)
        transform->set_rotation(*rotation);
    // The class is found by name at run time, so the cast checks that the added component really
    // is a behaviour and gives null otherwise.
    return dynamic_cast<DurnexBehaviour*>(holder->AddComponent(KitScriptApi::KitType(className)).Get());
}

// The source is used without a null test; PlayAndInvoke and ShowStateForPointer check it with Live
// first.
void PlayOneShot(AudioSource* source) { source->PlayOneShot(source->get_clip()); }
void Invoke(DurnexBehaviour& target, const std::string& method, float delay)
{
    target.Invoke(Durnex::NewString(method.c_str()), delay);
}
} // namespace ControlScriptCalls
