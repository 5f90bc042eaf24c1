#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LightmapSettings, &ProduceObject<LightmapSettings>, false)
