#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(OffMeshLink, &ProduceObject<OffMeshLink>, false)
