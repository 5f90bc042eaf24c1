#pragma once
#include "Runtime/BaseObject/ModuleInterfaces.h"

// What other modules reach of 3D physics: installed at the module's start and
// taken away at its end.
class PhysicsModuleInterface : public IPhysics
{
public:
    void ApplyCapsuleHeight(CapsuleCollider& capsule, float height) override;
    // The manager's gravity, the default one without a manager.
    Vector3f QueryGravity() override;
};

// The module's ray casts for other modules.
class PhysicsRaycast : public IRaycast
{
};
