#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Animator, &ProduceObject<Animator>, false)
