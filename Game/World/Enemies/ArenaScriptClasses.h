#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The arena enemies (the pattern boss and its hit points, the hopping
// shooter and the bomber flyer) as classes of "Game.dll".
void RegisterArenaScriptClasses(Durnex::Image* image);
// Their static events, dropped when the runtime they belong to goes away.
void ResetArenaStatics();
