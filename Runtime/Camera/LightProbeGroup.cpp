#include "Runtime/Camera/LightProbeGroup.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LightProbeGroup, &ProduceObject<LightProbeGroup>, false)
