#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(BoxCollider, &ProduceObject<BoxCollider>, false)
