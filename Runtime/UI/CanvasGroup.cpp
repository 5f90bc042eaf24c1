#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CanvasGroup, &ProduceObject<CanvasGroup>, false)
