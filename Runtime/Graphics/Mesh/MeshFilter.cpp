#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MeshFilter, &ProduceObject<MeshFilter>, false)
