#include "Runtime/Text/GUIElement.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(GUIElement, nullptr, true)
