#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AnimatorController, &ProduceObject<AnimatorController>, false)
