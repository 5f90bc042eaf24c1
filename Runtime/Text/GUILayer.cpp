#include "Runtime/Text/GUILayer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(GUILayer, &ProduceObject<GUILayer>, false)
