#include "Runtime/Camera/Projector.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Projector, &ProduceObject<Projector>, false)
