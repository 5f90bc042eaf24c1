#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MeshRenderer, &ProduceObject<MeshRenderer>, false)
