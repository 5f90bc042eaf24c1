#include "Runtime/Camera/LightProbes.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LightProbes, &ProduceObject<LightProbes>, false)
