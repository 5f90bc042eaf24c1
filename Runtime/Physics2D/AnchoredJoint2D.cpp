#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AnchoredJoint2D, nullptr, true)
