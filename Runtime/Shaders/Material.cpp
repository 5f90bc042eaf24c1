#include "Runtime/Shaders/Material.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Material, &ProduceObject<Material>, false)
