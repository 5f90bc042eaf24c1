#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(NavMeshSettings, &ProduceObject<NavMeshSettings>, false)
