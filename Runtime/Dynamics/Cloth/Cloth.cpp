#include "Runtime/Dynamics/Cloth/Cloth.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Cloth, nullptr, true)
