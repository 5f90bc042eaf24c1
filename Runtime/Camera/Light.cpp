#include "Runtime/Camera/Light.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Light, &ProduceObject<Light>, false)
