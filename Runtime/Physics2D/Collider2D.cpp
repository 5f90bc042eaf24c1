#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Collider2D, nullptr, true)
