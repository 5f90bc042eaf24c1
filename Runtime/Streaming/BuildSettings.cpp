#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(BuildSettings, &ProduceObject<BuildSettings>, false)
