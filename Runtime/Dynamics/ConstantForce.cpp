#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ConstantForce, &ProduceObject<ConstantForce>, false)
