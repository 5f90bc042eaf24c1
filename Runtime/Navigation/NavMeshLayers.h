#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The navigation code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class NavMeshLayers : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(NavMeshLayers, GlobalGameManager, 126)
    ORVEL_OBJECT_TRANSFERS()
public:
    NavMeshLayers(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
