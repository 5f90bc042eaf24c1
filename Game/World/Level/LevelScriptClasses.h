#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The level's movers, flow, trigger areas, relays and small components in
// the game's image.
void RegisterLevelScriptClasses(Durnex::Image* image);
void ResetLevelStatics();
