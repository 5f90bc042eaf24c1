#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(OcclusionArea, &ProduceObject<OcclusionArea>, false)
