#include "Runtime/Misc/PlayerStandIns.h"
#include "Runtime/IMGUI/Stubs/FakeGUIEventQueue.h"

void InstallPlayerStandIns()
{
    FakeGUIEventQueue::Install();
}
