#pragma once
#include "Runtime/Dynamics/Joints/Joint.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The 3D physics code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class SpringJoint : public Joint
{
    ORVEL_OBJECT_CLASS(SpringJoint, Joint, 145)
    ORVEL_OBJECT_TRANSFERS()
public:
    SpringJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
};
