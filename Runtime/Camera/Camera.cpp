#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Camera, &ProduceObject<Camera>, false)
