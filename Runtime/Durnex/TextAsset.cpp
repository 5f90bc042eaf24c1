#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(TextAsset, &ProduceObject<TextAsset>, false)
