#include "Runtime/Dynamics/Colliders/CharacterController.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CharacterController, &ProduceObject<CharacterController>, false)
