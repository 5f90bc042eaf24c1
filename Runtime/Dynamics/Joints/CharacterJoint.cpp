#include "Runtime/Dynamics/Joints/CharacterJoint.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CharacterJoint, &ProduceObject<CharacterJoint>, false)
