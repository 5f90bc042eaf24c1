#pragma once
// What the UI manager and the virtual screen ask of the engine beyond one
// script call of the script API's classes: a camera's object and transform,
// the control on a hit collider (found by the control interface's cached
// Type), the object, transform and name of a hit, and every hit of a ray
// copied into the manager's own array.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Lists/IUIListObject.h"

namespace KitInput
{
inline OrvelEngine::Component* AsComponent(const void* component)
{
    return reinterpret_cast<OrvelEngine::Component*>(const_cast<void*>(component));
}

inline OrvelEngine::Transform* TransformOf(OrvelEngine::Camera* camera) { return AsComponent(camera)->get_transform().Get(); }
inline bool ActiveInHierarchy(OrvelEngine::Camera* camera)
{
    return AsComponent(camera)->get_ownerGameObject()->get_activeInHierarchy();
}

inline OrvelEngine::Transform* HitTransform(const OrvelEngine::RaycastHit& hit)
{
    return hit.m_Collider.Get() != nullptr ? AsComponent(hit.m_Collider.Get())->get_transform().Get() : nullptr;
}
inline OrvelEngine::GameObject* HitGameObject(const OrvelEngine::RaycastHit& hit)
{
    return hit.m_Collider.Get() != nullptr ? AsComponent(hit.m_Collider.Get())->get_ownerGameObject().Get() : nullptr;
}

inline std::string NameOf(OrvelEngine::GameObject* gameObject)
{
    return gameObject != nullptr ? KitScriptApi::Utf8(gameObject->get_name()) : std::string();
}

// The control interface of a script object, null when its class has none.
// Kit controls are script classes that implement the C++ interface too; a
// list entry reaches it along two paths, and the list's is the one it
// answers to. The cross-cast compares type names base by base, so its
// answer is kept per class as the pointer offset it gives (a class's
// interface always sits at one offset from its object).
inline IUIObject* ControlOf(System::Object* found)
{
    if (found == nullptr)
        return nullptr;
    struct KeptCast
    {
        const std::type_info* type;
        std::ptrdiff_t offset;
        bool isControl;
    };
    constexpr size_t kKept = 8;
    static KeptCast s_Kept[kKept] = {};
    static size_t s_Next = 0;
    const std::type_info* type = &typeid(*found);
    char* object = reinterpret_cast<char*>(found);
    for (const KeptCast& kept : s_Kept)
        if (kept.type == type)
            return kept.isControl ? reinterpret_cast<IUIObject*>(object + kept.offset) : nullptr;
    IUIObject* control = dynamic_cast<IUIObject*>(found);
    if (control == nullptr)
        control = dynamic_cast<IUIListObject*>(found);
    s_Kept[s_Next++ % kKept] = KeptCast{type, control != nullptr ? reinterpret_cast<char*>(control) - object : 0, control != nullptr};
    return control;
}

// The control on the collider's object, found by the control interface's
// Type; null when it carries none.
inline IUIObject* ControlOnCollider(OrvelEngine::Collider* collider)
{
    if (collider == nullptr)
        return nullptr;
    Durnex::Ref<OrvelEngine::GameObject> gameObject = AsComponent(collider)->get_ownerGameObject();
    Durnex::Ref<OrvelEngine::Component> component =
        gameObject.Get() != nullptr ? gameObject->GetComponent(KitScriptApi::s_ControlInterface.Get()) : Durnex::Ref<OrvelEngine::Component>();
    return ControlOf(reinterpret_cast<System::Object*>(component.Get()));
}

// Every hit, up to `capacity` of them written; answers how many were written.
inline int32_t RaycastAll(const OrvelEngine::Ray& ray, float maxDistance, int32_t layerMask, OrvelEngine::RaycastHit* hits,
                          int32_t capacity)
{
    Durnex::Ref<Durnex::Array<OrvelEngine::RaycastHit>> found = OrvelEngine::Physics::RaycastAll(ray, maxDistance, layerMask);
    const int32_t count = found.Get() != nullptr ? std::min(found->get_Length(), capacity) : 0;
    for (int32_t i = 0; i < count; ++i)
        hits[i] = (*found)[i];
    return count;
}
} // namespace KitInput
