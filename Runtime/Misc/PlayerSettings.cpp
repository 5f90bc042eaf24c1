#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(PlayerSettings, &ProduceObject<PlayerSettings>, false)
