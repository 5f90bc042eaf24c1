#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(RuntimeAnimatorController, nullptr, true)
