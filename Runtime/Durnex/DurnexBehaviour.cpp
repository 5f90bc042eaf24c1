#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(DurnexBehaviour, &ProduceObject<DurnexBehaviour>, false)
