#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The asset loading and streaming code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class BuildSettings : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)
    ORVEL_OBJECT_TRANSFERS()
public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
