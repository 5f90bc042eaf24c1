#include "Runtime/Graphics/Sprite.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Sprite, &ProduceObject<Sprite>, false)
