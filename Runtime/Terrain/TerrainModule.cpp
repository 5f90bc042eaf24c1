/*
 * Hands the module registry two functions, one registering the class callbacks of TerrainData and
 * Tree, the other the terrain's script calls.
 */
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainScriptCalls.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/BaseObject/Managers.h"

namespace
{
void RegisterTerrainClasses()
{
    TerrainData::RegisterClassCallbacks();
    Tree::RegisterClassCallbacks();
}
} // namespace

void RegisterTerrainModule()
{
    ModuleRegistry::AddModule(&RegisterTerrainClasses, &RegisterTerrainInternalCalls);
}
