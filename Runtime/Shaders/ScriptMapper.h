#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The shader and material code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class ScriptMapper : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)
    ORVEL_OBJECT_TRANSFERS()
public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
