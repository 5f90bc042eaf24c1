#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Joint, nullptr, true)
