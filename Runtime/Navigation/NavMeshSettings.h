#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The navigation code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class NavMeshSettings : public LevelGameManager
{
    ORVEL_OBJECT_CLASS(NavMeshSettings, LevelGameManager, 196)
    ORVEL_OBJECT_TRANSFERS()
public:
    NavMeshSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
