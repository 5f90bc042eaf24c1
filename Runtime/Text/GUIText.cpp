#include "Runtime/Text/GUIText.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(GUIText, &ProduceObject<GUIText>, false)
