#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(RenderSettings, &ProduceObject<RenderSettings>, false)
