#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SpringJoint2D, &ProduceObject<SpringJoint2D>, false)
