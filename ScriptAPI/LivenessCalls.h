#pragma once
// The liveness reads of a component (enabled, active and enabled, owner game
// object, active in the hierarchy) in inline form, for code that asks them of
// many objects every frame. Each makes the same script call as the member it
// stands for (Behaviour::get_enabled and the others), without the member's own
// out-of-line step: the call's entry is loaded and called in place.
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace BehaviourCalls
{
extern ScriptCall<bool(System::Object*)> s_GetEnabled;
extern ScriptCall<bool(System::Object*)> s_GetIsActiveAndEnabled;
} // namespace BehaviourCalls
namespace ComponentCalls
{
extern ScriptCall<System::Object*(System::Object*)> s_InternalGetGameObject;
} // namespace ComponentCalls
namespace GameObjectCalls
{
extern ScriptCall<bool(System::Object*)> s_GetActiveInHierarchy;
} // namespace GameObjectCalls

namespace LivenessCalls
{
// Behaviour::get_enabled.
[[gnu::always_inline]] inline bool GetEnabled(Behaviour* self) { return BehaviourCalls::s_GetEnabled(self); }
// Behaviour::get_isActiveAndEnabled.
[[gnu::always_inline]] inline bool GetIsActiveAndEnabled(Behaviour* self)
{
    return BehaviourCalls::s_GetIsActiveAndEnabled(self);
}
// Component::get_ownerGameObject.
[[gnu::always_inline]] inline Ref<GameObject> GetOwnerGameObject(Component* self)
{
    return Ref<GameObject>(static_cast<GameObject*>(ComponentCalls::s_InternalGetGameObject(self)));
}
// GameObject::get_activeInHierarchy.
[[gnu::always_inline]] inline bool GetActiveInHierarchy(GameObject* self)
{
    return GameObjectCalls::s_GetActiveInHierarchy(self);
}
} // namespace LivenessCalls
} // namespace OrvelEngine
