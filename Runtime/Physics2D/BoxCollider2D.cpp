#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(BoxCollider2D, &ProduceObject<BoxCollider2D>, false)
