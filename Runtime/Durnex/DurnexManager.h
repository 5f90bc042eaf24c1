#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The scripting bridge fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class DurnexManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(DurnexManager, GlobalGameManager, 116)
    ORVEL_OBJECT_TRANSFERS()
public:
    DurnexManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
