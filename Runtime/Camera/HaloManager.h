#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The camera, lighting and render loop code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class HaloManager : public LevelGameManager
{
    ORVEL_OBJECT_CLASS(HaloManager, LevelGameManager, 127)
    ORVEL_OBJECT_TRANSFERS()
public:
    HaloManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
