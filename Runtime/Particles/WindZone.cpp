#include "Runtime/Particles/WindZone.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(WindZone, &ProduceObject<WindZone>, false)
