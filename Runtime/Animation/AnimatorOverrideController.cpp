#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AnimatorOverrideController, &ProduceObject<AnimatorOverrideController>, false)
