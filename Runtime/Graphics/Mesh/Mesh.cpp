#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Mesh, &ProduceObject<Mesh>, false)
