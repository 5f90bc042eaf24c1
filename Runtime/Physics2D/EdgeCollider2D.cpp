#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(EdgeCollider2D, &ProduceObject<EdgeCollider2D>, false)
