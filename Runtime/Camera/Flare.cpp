#include "Runtime/Camera/Flare.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Flare, &ProduceObject<Flare>, false)
