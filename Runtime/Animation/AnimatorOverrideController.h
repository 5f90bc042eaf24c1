#pragma once
#include "Runtime/Animation/RuntimeAnimatorController.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The animation code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AnimatorOverrideController : public RuntimeAnimatorController
{
    ORVEL_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController, 221)
    ORVEL_OBJECT_TRANSFERS()
public:
    AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
