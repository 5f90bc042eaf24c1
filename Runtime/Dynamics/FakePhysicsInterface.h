#pragma once
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/ModuleInterfaces.h"

// Stand-in for the 3D physics module's interface until the physics code
// lands: it applies what it can to the components without any physics
// scene, and records each call so callers can be checked.
class FakePhysicsInterface : public IPhysics
{
public:
    struct CapsuleHeightCall
    {
        InstanceID capsule;
        float height;
    };

    void ApplyCapsuleHeight(CapsuleCollider& capsule, float height) override;

    const std::vector<CapsuleHeightCall>& GetCapsuleHeightCalls() const { return m_CapsuleHeightCalls; }
    // The engine's shutdown forgets the calls of its run.
    void ForgetCalls();

    // The one the 3D physics module installs.
    static FakePhysicsInterface& Instance();

private:
    std::vector<CapsuleHeightCall> m_CapsuleHeightCalls;
};
