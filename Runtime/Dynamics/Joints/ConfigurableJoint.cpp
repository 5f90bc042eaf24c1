#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ConfigurableJoint, &ProduceObject<ConfigurableJoint>, false)
