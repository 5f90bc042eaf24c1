#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(TrailRenderer, &ProduceObject<TrailRenderer>, false)
