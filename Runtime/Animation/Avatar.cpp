#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Avatar, &ProduceObject<Avatar>, false)
