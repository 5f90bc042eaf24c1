#include "Runtime/Physics2D/PolygonColliderBase2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PolygonColliderBase2D, nullptr, true)
