#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PhysicsManager, &ProduceObject<PhysicsManager>, false)
