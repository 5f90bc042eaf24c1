#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Rigidbody, &ProduceObject<Rigidbody>, false)
