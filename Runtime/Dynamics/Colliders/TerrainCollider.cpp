#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(TerrainCollider, &ProduceObject<TerrainCollider>, false)
