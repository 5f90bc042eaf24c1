#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PhysicMaterial, &ProduceObject<PhysicMaterial>, false)
