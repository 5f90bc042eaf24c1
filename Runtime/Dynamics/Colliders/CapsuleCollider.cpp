#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CapsuleCollider, &ProduceObject<CapsuleCollider>, false)
