#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(CanvasRenderer, &ProduceObject<CanvasRenderer>, false)
