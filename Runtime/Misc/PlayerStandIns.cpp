#include "Runtime/Misc/PlayerStandIns.h"
#include "Runtime/IMGUI/Stubs/FakeGUIEventQueue.h"
#include "Runtime/IMGUI/Stubs/FakeGUILayerHitTest.h"
#include "Runtime/Shaders/Stubs/FakeDefaultMaterial.h"

void InstallPlayerStandIns()
{
    FakeDefaultMaterial::Install();
    FakeGUIEventQueue::Install();
    FakeGUILayerHitTest::Install();
}
