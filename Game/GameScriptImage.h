#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The game's script classes form the script image "Game.dll" (over the
// engine image "OrvelEngine.dll", whose DurnexBehaviour its components
// extend).
constexpr const char* kGameImageName = "Game.dll";
void RegisterGameScriptImage(Durnex::Image* image);

// Forgets the game's static state (events, cached managers) when the
// script runtime it belongs to goes away.
void ResetGameStatics();
