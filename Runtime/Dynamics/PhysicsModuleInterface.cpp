#include "Runtime/Dynamics/PhysicsModuleInterface.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"

void PhysicsModuleInterface::ApplyCapsuleHeight(CapsuleCollider& capsule, float height)
{
    capsule.SetHeight(height);
}

Vector3f PhysicsModuleInterface::QueryGravity()
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0F, -9.81F, 0.0F);
}
