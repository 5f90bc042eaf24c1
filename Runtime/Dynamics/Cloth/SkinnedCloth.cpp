#include "Runtime/Dynamics/Cloth/SkinnedCloth.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SkinnedCloth, &ProduceObject<SkinnedCloth>, false)
