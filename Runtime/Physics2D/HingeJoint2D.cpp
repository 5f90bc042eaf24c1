#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(HingeJoint2D, &ProduceObject<HingeJoint2D>, false)
