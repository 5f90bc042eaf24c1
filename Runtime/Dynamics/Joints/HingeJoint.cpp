#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(HingeJoint, &ProduceObject<HingeJoint>, false)
