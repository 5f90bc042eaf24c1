#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(OcclusionPortal, &ProduceObject<OcclusionPortal>, false)
