#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class PhysicsManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55)
    ORVEL_OBJECT_TRANSFERS()
public:
    PhysicsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
