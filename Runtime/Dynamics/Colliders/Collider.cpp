#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Collider, nullptr, true)
