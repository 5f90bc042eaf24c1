/*
 * Registers LightProbeGroup with the object system, with ProduceObject making its instances.
 */
#include "Runtime/Camera/LightProbeGroup.h"
#include "Runtime/BaseObject/Objects.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LightProbeGroup, &ProduceObject<LightProbeGroup>, false)
