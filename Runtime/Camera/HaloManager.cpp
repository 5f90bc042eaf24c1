#include "Runtime/Camera/HaloManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(HaloManager, &ProduceObject<HaloManager>, false)
