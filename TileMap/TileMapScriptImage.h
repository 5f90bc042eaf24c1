#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The tile runtime's script classes form the script image "TileMap.dll"
// (over the engine image "OrvelEngine.dll", whose DurnexBehaviour and
// ScriptableObject its components and assets extend).
constexpr const char* kTileMapImageName = "TileMap.dll";
void RegisterTileMapScriptImage(Durnex::Image* image);
// Lets go of every static the tile runtime made (scratch objects, shared
// builder, hooks, registry, events), as a restart of the runtime needs.
void ResetTileMapStatics();
