#include "Runtime/Camera/HaloLayer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(HaloLayer, &ProduceObject<HaloLayer>, false)
