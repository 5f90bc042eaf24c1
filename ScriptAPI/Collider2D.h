#pragma once
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/PhysicsMaterial2D.h"
#include "ScriptAPI/Rigidbody2D.h"

namespace OrvelEngine
{
// OrvelEngine.Collider2D: the base of the 2D colliders. Every member is a
// script call on the engine collider; a null or destroyed receiver raises
// the null-reference exception.
class Collider2D : public Behaviour
{
public:
    // Null when the collider sits on the world's ground body.
    Ref<Rigidbody2D> get_attachedRigidbody();
    bool get_isTrigger();
    void set_isTrigger(bool value);
    Ref<PhysicsMaterial2D> get_sharedMaterial();
    // Existing shapes keep their friction and bounciness until rebuilt.
    void set_sharedMaterial(Ref<PhysicsMaterial2D> material);
};

void DescribeCollider2DClass(Durnex::ClassBuilder<Collider2D>& builder);
} // namespace OrvelEngine
