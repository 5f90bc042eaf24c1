#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PhysicsMaterial2D, &ProduceObject<PhysicsMaterial2D>, false)
