#include "Runtime/Camera/Halo.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Halo, &ProduceObject<Halo>, false)
