#include "Runtime/Misc/PlayerStandIns.h"
#include "Runtime/Dynamics/Stubs/FakePhysicsInterface.h"
#include "Runtime/IMGUI/Stubs/FakeGUIEventQueue.h"
#include "Runtime/Shaders/Stubs/FakeDefaultMaterial.h"

void InstallPlayerStandIns()
{
    FakePhysicsInterface::Install();
    FakeDefaultMaterial::Install();
    FakeGUIEventQueue::Install();
}
