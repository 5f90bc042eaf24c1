/*
 * Forwards the 2D collider members to the engine through script-call slots, each named by its full
 * script signature. Setters pass their argument straight on, and getters return the slot's result,
 * cast to the wrapper type where it is an object. No state is kept on this side, so each read asks
 * the engine again.
 */
#include "ScriptAPI/Collider2D.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace Collider2DCalls
{
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetAttachedRigidbody("OrvelEngine.Collider2D::get_attachedRigidbody()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*)> s_GetIsTrigger("OrvelEngine.Collider2D::get_isTrigger()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetIsTrigger("OrvelEngine.Collider2D::set_isTrigger(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetSharedMaterial("OrvelEngine.Collider2D::get_sharedMaterial()");
// Objects cross as bare System::Object pointers; the string alone tells that the argument is a
// PhysicsMaterial2D and not the 3D PhysicMaterial.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_SetSharedMaterial(
    "OrvelEngine.Collider2D::set_sharedMaterial(OrvelEngine.PhysicsMaterial2D)");
} // namespace Collider2DCalls

Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    // static_cast makes no runtime check, so the slot's signature and this wrapper type have to
    // agree.
    return Ref<Rigidbody2D>(static_cast<Rigidbody2D*>(Collider2DCalls::s_GetAttachedRigidbody(this)));
}

bool Collider2D::get_isTrigger() { return Collider2DCalls::s_GetIsTrigger(this); }
void Collider2D::set_isTrigger(bool value) { Collider2DCalls::s_SetIsTrigger(this, value); }

Ref<PhysicsMaterial2D> Collider2D::get_sharedMaterial()
{
    return Ref<PhysicsMaterial2D>(static_cast<PhysicsMaterial2D*>(Collider2DCalls::s_GetSharedMaterial(this)));
}

// Get() unwraps the reference, so a null material reaches the engine as a null pointer.
void Collider2D::set_sharedMaterial(Ref<PhysicsMaterial2D> material) { Collider2DCalls::s_SetSharedMaterial(this, material.Get()); }

void DescribeCollider2DClass(Durnex::ClassBuilder<Collider2D>& builder)
{
    builder.Method<&Collider2D::get_attachedRigidbody>("get_attachedRigidbody")
        .Method<&Collider2D::get_isTrigger>("get_isTrigger")
        .Method<&Collider2D::set_isTrigger>("set_isTrigger")
        .Method<&Collider2D::get_sharedMaterial>("get_sharedMaterial")
        .Method<&Collider2D::set_sharedMaterial>("set_sharedMaterial");
}
} // namespace OrvelEngine
