#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(TerrainData, &ProduceObject<TerrainData>, false)
