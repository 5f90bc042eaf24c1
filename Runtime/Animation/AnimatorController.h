#pragma once
#include "Runtime/Animation/RuntimeAnimatorController.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The animation code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AnimatorController : public RuntimeAnimatorController
{
    ORVEL_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, 91)
    ORVEL_OBJECT_TRANSFERS()
public:
    AnimatorController(MemoryLabel label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
