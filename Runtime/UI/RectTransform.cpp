#include "Runtime/UI/RectTransform.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(RectTransform, &ProduceObject<RectTransform>, false)
