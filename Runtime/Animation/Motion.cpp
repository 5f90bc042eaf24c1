#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Motion, nullptr, true)
