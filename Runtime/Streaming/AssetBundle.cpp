#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AssetBundle, &ProduceObject<AssetBundle>, false)
