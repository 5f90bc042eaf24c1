#include "Runtime/UI/Canvas.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Canvas, &ProduceObject<Canvas>, false)
