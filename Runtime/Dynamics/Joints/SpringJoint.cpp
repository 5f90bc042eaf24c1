#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SpringJoint, &ProduceObject<SpringJoint>, false)
