#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SkinnedMeshRenderer, &ProduceObject<SkinnedMeshRenderer>, false)
