#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Animation, &ProduceObject<Animation>, false)
