#pragma once
#include "Runtime/Physics2D/AnchoredJoint2D.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 2D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class DistanceJoint2D : public AnchoredJoint2D
{
    ORVEL_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D, 232)
    ORVEL_OBJECT_TRANSFERS()
public:
    DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
