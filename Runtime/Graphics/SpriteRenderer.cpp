#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SpriteRenderer, &ProduceObject<SpriteRenderer>, false)
