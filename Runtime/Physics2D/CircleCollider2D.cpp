#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CircleCollider2D, &ProduceObject<CircleCollider2D>, false)
