#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MeshCollider, &ProduceObject<MeshCollider>, false)
