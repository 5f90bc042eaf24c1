#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The camera, lighting and render loop code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class RenderSettings : public LevelGameManager
{
    ORVEL_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)
    ORVEL_OBJECT_TRANSFERS()
public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
