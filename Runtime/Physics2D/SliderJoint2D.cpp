#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SliderJoint2D, &ProduceObject<SliderJoint2D>, false)
