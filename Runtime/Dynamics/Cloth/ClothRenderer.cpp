#include "Runtime/Dynamics/Cloth/ClothRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ClothRenderer, &ProduceObject<ClothRenderer>, false)
