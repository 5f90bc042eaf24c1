#pragma once
#include "Runtime/BaseObject/ModuleInterfaces.h"

// Stand-in for the 3D physics module's interface until the physics code
// lands: it applies what it can to the components, without any physics scene.
class FakePhysicsInterface : public IPhysics
{
public:
    void ApplyCapsuleHeight(CapsuleCollider& capsule, float height) override;
    // The vector last set (the physics manager's default until then).
    Vector3f QueryGravity() override { return m_Gravity; }
    void SetGravity(const Vector3f& gravity) { m_Gravity = gravity; }

    // Puts the process's stand-in in the IPhysics slot.
    static void Install();
    static FakePhysicsInterface& Instance();

private:
    Vector3f m_Gravity = Vector3f(0, -9.81F, 0);
};
