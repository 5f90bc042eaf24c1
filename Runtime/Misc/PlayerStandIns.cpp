#include "Runtime/Misc/PlayerStandIns.h"
#include "Runtime/IMGUI/Stubs/FakeGUIEventQueue.h"
#include "Runtime/IMGUI/Stubs/FakeGUILayerHitTest.h"

void InstallPlayerStandIns()
{
    FakeGUIEventQueue::Install();
    FakeGUILayerHitTest::Install();
}
