#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Cubemap, &ProduceObject<Cubemap>, false)
