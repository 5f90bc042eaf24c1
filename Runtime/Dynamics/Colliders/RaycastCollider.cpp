#include "Runtime/Dynamics/Colliders/RaycastCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(RaycastCollider, &ProduceObject<RaycastCollider>, false)
