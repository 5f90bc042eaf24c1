#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(DistanceJoint2D, &ProduceObject<DistanceJoint2D>, false)
