#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AnimationClip, &ProduceObject<AnimationClip>, false)
