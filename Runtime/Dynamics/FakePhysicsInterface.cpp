#include "Runtime/Dynamics/FakePhysicsInterface.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Core/Utilities/StartupShutdown.h"

void FakePhysicsInterface::ApplyCapsuleHeight(CapsuleCollider& capsule, float height)
{
    m_CapsuleHeightCalls.push_back({capsule.GetInstanceID(), height});
    capsule.SetHeight(height);
}

void FakePhysicsInterface::ForgetCalls()
{
    m_CapsuleHeightCalls.clear();
}

namespace
{
// The recorded calls belong to one run of the engine.
void ForgetInstalledInterfaceCalls()
{
    FakePhysicsInterface::Instance().ForgetCalls();
}
RegisterStartupShutdown s_RegisterPhysicsCallsReset(nullptr, &ForgetInstalledInterfaceCalls, 0);
} // namespace

FakePhysicsInterface& FakePhysicsInterface::Instance()
{
    // Kept for the whole process: the slot may be read until exit.
    static auto* instance = new FakePhysicsInterface();
    return *instance;
}
