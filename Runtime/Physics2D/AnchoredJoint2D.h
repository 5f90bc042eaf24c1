#pragma once
#include "Runtime/Physics2D/Joint2D.h"

// Abstract; no fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 2D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class AnchoredJoint2D : public Joint2D
{
    ORVEL_OBJECT_CLASS(AnchoredJoint2D, Joint2D, 229)
    ORVEL_OBJECT_TRANSFERS()
public:
    AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
