#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(QualitySettings, &ProduceObject<QualitySettings>, false)
