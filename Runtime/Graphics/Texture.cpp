#include "Runtime/Graphics/Texture.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Texture, nullptr, true)
