#pragma once
// What the UI manager and the virtual screen ask of the engine beyond one
// script call of the script API's classes: a camera's object and transform,
// the control on a hit collider (found by the control interface's cached
// Type), the object, transform and name of a hit, and every hit of a ray
// copied into the manager's own array.
#include <algorithm>
#include <cstdint>
#include <string>
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Transform.h"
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

// The control on the collider's object, found by the control interface's
// Type; null when it carries none.
inline IUIObject* ControlOnCollider(OrvelEngine::Collider* collider)
{
    if (collider == nullptr)
        return nullptr;
    Durnex::Ref<OrvelEngine::GameObject> gameObject = AsComponent(collider)->get_ownerGameObject();
    Durnex::Ref<OrvelEngine::Component> component =
        gameObject.Get() != nullptr ? gameObject->GetComponent(KitScriptApi::s_ControlInterface.Get()) : Durnex::Ref<OrvelEngine::Component>();
    System::Object* found = reinterpret_cast<System::Object*>(component.Get());
    // Kit controls are script classes that implement the C++ interface too.
    if (IUIObject* control = dynamic_cast<IUIObject*>(found))
        return control;
    // A list entry reaches the interface along two paths; the list's is the one it answers to.
    return dynamic_cast<IUIListObject*>(found);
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
