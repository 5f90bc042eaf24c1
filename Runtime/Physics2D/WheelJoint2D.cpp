#include "Runtime/Physics2D/WheelJoint2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(WheelJoint2D, &ProduceObject<WheelJoint2D>, false)
