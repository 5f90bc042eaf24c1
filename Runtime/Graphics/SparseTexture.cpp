#include "Runtime/Graphics/SparseTexture.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SparseTexture, &ProduceObject<SparseTexture>, false)
