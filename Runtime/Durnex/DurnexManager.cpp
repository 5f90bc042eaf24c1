#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(DurnexManager, &ProduceObject<DurnexManager>, false)
