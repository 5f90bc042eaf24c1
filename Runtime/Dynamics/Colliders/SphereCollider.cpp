#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SphereCollider, &ProduceObject<SphereCollider>, false)
