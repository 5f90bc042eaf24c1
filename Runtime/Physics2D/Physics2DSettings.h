#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 2D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class Physics2DSettings : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, 19)
    ORVEL_OBJECT_TRANSFERS()
public:
    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
