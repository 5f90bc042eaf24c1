#pragma once
#include "Runtime/BaseObject/Transform/Transform.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The canvas code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class RectTransform : public Transform
{
    ORVEL_OBJECT_CLASS(RectTransform, Transform, 224)
    ORVEL_OBJECT_TRANSFERS()
public:
    RectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
