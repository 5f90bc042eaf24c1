#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ProceduralTexture, &ProduceObject<ProceduralTexture>, false)
