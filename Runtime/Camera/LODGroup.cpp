#include "Runtime/Camera/LODGroup.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LODGroup, &ProduceObject<LODGroup>, false)
