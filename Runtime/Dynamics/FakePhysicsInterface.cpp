#include "Runtime/Dynamics/FakePhysicsInterface.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"

void FakePhysicsInterface::ApplyCapsuleHeight(CapsuleCollider& capsule, float height)
{
    m_CapsuleHeightCalls.push_back({capsule.GetInstanceID(), height});
    capsule.SetHeight(height);
}

FakePhysicsInterface& FakePhysicsInterface::Instance()
{
    // Kept for the whole process: the slot may be read until exit.
    static auto* instance = new FakePhysicsInterface();
    return *instance;
}
