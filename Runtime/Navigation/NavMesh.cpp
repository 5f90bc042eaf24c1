#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NavMesh, &ProduceObject<NavMesh>, false)
