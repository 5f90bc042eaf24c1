#pragma once
#include "Runtime/BaseObject/GameManager.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The camera, lighting and render loop code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class GraphicsSettings : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, 30)
    ORVEL_OBJECT_TRANSFERS()
public:
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
