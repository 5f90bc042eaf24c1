#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(DurnexScript, &ProduceObject<DurnexScript>, false)
