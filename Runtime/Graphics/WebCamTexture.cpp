#include "Runtime/Graphics/WebCamTexture.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(WebCamTexture, &ProduceObject<WebCamTexture>, false)
