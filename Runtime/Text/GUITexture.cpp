#include "Runtime/Text/GUITexture.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(GUITexture, &ProduceObject<GUITexture>, false)
