#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PolygonCollider2D, &ProduceObject<PolygonCollider2D>, false)
