#include "Runtime/Misc/PlayerStandIns.h"
#include "Runtime/IMGUI/Stubs/FakeGUILayerHitTest.h"

void InstallPlayerStandIns()
{
    FakeGUILayerHitTest::Install();
}
