#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Texture3D, &ProduceObject<Texture3D>, false)
