/*
 * Registers the halo layer class so that its objects can be produced.
 */
#include "Runtime/Camera/HaloLayer.h"
#include "Runtime/BaseObject/Objects.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(HaloLayer, &ProduceObject<HaloLayer>, false)
