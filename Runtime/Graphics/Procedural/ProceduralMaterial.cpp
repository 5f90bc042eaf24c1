#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ProceduralMaterial, &ProduceObject<ProceduralMaterial>, false)
