#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SceneSettings, &ProduceObject<SceneSettings>, false)
