#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Physics2DSettings, &ProduceObject<Physics2DSettings>, false)
