#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(GraphicsSettings, &ProduceObject<GraphicsSettings>, false)
