#include "Runtime/Particles/LineRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LineRenderer, &ProduceObject<LineRenderer>, false)
