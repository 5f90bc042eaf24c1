#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NavMeshLayers, &ProduceObject<NavMeshLayers>, false)
