#include "Runtime/Misc/TimeManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(TimeManager, &ProduceObject<TimeManager>, false)
