#include "Runtime/Dynamics/Stubs/FakePhysicsInterface.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"

void FakePhysicsInterface::ApplyCapsuleHeight(CapsuleCollider& capsule, float height)
{
    capsule.SetHeight(height);
}

void FakePhysicsInterface::Install()
{
    IPhysics::Set(&Instance());
}

FakePhysicsInterface& FakePhysicsInterface::Instance()
{
    // Kept for the whole process: the slot may be read until exit.
    static auto* instance = new FakePhysicsInterface();
    return *instance;
}
