#pragma once
#include "Runtime/Animation/Motion.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The animation code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AnimationClip : public Motion
{
    ORVEL_OBJECT_CLASS(AnimationClip, Motion, 74)
    ORVEL_OBJECT_TRANSFERS()
public:
    AnimationClip(MemoryLabel label, ObjectCreationMode mode) : Motion(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
