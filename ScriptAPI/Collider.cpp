/*
 * Forwards the collider members to the engine through script-call slots, each naming its engine
 * entry point by the full script signature. The receiver goes in as an explicit first argument,
 * and object results come back as plain System::Object pointers that are cast to their wrapper
 * type here. A raycast runs from the instance method through the static one to its slot. The
 * describe function lists the members under their script names.
 */
#include "ScriptAPI/Collider.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace ColliderCalls
{
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetEnabled("OrvelEngine.Collider::set_enabled(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetAttachedRigidbody("OrvelEngine.Collider::get_attachedRigidbody()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetIsTrigger("OrvelEngine.Collider::get_isTrigger()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetIsTrigger("OrvelEngine.Collider::set_isTrigger(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetSharedMaterial("OrvelEngine.Collider::get_sharedMaterial()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_SetSharedMaterial(
    "OrvelEngine.Collider::set_sharedMaterial(OrvelEngine.PhysicMaterial)");
// Each & in the signature marks a by-reference parameter and is matched by a pointer in the C++
// type, so the string and the parameter list must change together.
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, Ray*, RaycastHit*, float)> s_InternalRaycast(
    "OrvelEngine.Collider::INTERNAL_CALL_Internal_Raycast(OrvelEngine.Collider,OrvelEngine.Ray&,OrvelEngine.RaycastHit&,"
    "System.Single)");
} // namespace ColliderCalls

void Collider::set_enabled(bool value) { ColliderCalls::s_SetEnabled(this, value); }

Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    // The cast is unchecked and relies on the engine call yielding a Rigidbody or null.
    return Ref<Rigidbody>(static_cast<Rigidbody*>(ColliderCalls::s_GetAttachedRigidbody(this)));
}

bool Collider::get_isTrigger() { return ColliderCalls::s_GetIsTrigger(this); }
void Collider::set_isTrigger(bool value) { ColliderCalls::s_SetIsTrigger(this, value); }

Ref<PhysicMaterial> Collider::get_sharedMaterial()
{
    return Ref<PhysicMaterial>(static_cast<PhysicMaterial*>(ColliderCalls::s_GetSharedMaterial(this)));
}

void Collider::set_sharedMaterial(Ref<PhysicMaterial> material) { ColliderCalls::s_SetSharedMaterial(this, material.Get()); }

bool Collider::Internal_Raycast(Ref<Collider> collider, Ray ray, RaycastHit& hit, float distance)
{
    // ray is this function's own copy, so its address is good only until the call returns; hit is
    // the caller's record, passed on by address.
    return ColliderCalls::s_InternalRaycast(collider.Get(), &ray, &hit, distance);
}

bool Collider::Raycast(Ray ray, RaycastHit& hit, float maxDistance)
{
    return Internal_Raycast(Ref<Collider>(this), ray, hit, maxDistance);
}

void DescribeColliderClass(Durnex::ClassBuilder<Collider>& builder)
{
    // The builder belongs to the caller: members are added here, but Build is not called.
    builder.Method<&Collider::set_enabled>("set_enabled")
        .Method<&Collider::get_attachedRigidbody>("get_attachedRigidbody")
        .Method<&Collider::get_isTrigger>("get_isTrigger")
        .Method<&Collider::set_isTrigger>("set_isTrigger")
        .Method<&Collider::get_sharedMaterial>("get_sharedMaterial")
        .Method<&Collider::set_sharedMaterial>("set_sharedMaterial")
        .Method<&Collider::Internal_Raycast>("Internal_Raycast")
        .Method<&Collider::Raycast>("Raycast");
}
} // namespace OrvelEngine
