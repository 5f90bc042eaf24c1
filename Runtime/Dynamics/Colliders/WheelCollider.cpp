#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(WheelCollider, &ProduceObject<WheelCollider>, false)
