#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Texture2D, &ProduceObject<Texture2D>, false)
