#include "Runtime/Misc/InputManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(InputManager, &ProduceObject<InputManager>, false)
