#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Rigidbody2D, &ProduceObject<Rigidbody2D>, false)
