#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Joint2D, nullptr, true)
