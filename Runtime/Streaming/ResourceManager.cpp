#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ResourceManager, &ProduceObject<ResourceManager>, false)
