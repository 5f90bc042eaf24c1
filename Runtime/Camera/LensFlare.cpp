#include "Runtime/Camera/LensFlare.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LensFlare, &ProduceObject<LensFlare>, false)
