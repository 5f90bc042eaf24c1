#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(RenderTexture, &ProduceObject<RenderTexture>, false)
