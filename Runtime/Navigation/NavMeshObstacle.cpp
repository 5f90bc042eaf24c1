#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NavMeshObstacle, &ProduceObject<NavMeshObstacle>, false)
