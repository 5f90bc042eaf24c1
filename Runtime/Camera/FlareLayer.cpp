#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(FlareLayer, &ProduceObject<FlareLayer>, false)
