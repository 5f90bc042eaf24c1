#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The audio code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AudioManager : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(AudioManager, GlobalGameManager, 11)
    ORVEL_OBJECT_TRANSFERS()
public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
