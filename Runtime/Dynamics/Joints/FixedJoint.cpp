#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(FixedJoint, &ProduceObject<FixedJoint>, false)
