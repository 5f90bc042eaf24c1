#pragma once
#include "ScriptAPI/PhysicsAssets.h"
#include "ScriptAPI/Ray.h"

namespace OrvelEngine
{
struct RaycastHit;

// OrvelEngine.Collider: the base of the 3D colliders. Every member is a
// script call on the engine collider; a null or destroyed receiver raises
// the null-reference exception.
class Collider : public Component
{
public:
    void set_enabled(bool value);
    // Null when no rigid body carries the collider.
    Ref<Rigidbody> get_attachedRigidbody();
    bool get_isTrigger();
    void set_isTrigger(bool value);
    Ref<PhysicMaterial> get_sharedMaterial();
    void set_sharedMaterial(Ref<PhysicMaterial> material);

    // The ray against this collider's own shape only; the hit names the
    // collider. False without a hit (the record's collider is then null).
    static bool Internal_Raycast(Ref<Collider> collider, Ray ray, RaycastHit& hit, float distance);
    bool Raycast(Ray ray, RaycastHit& hit, float maxDistance);
};

void DescribeColliderClass(Durnex::ClassBuilder<Collider>& builder);
} // namespace OrvelEngine
