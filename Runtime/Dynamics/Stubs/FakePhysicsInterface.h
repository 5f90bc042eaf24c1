#pragma once
#include "Runtime/BaseObject/ModuleInterfaces.h"

// Stand-in for the 3D physics module's interface until the physics code
// lands: it applies what it can to the components, without any physics scene.
class FakePhysicsInterface : public IPhysics
{
public:
    void ApplyCapsuleHeight(CapsuleCollider& capsule, float height) override;

    // Puts the process's stand-in in the IPhysics slot.
    static void Install();
    static FakePhysicsInterface& Instance();
};
