#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The game's Game Center scripts form the script image "GameServices.dll"
// (over the engine image "OrvelEngine.dll", whose DurnexBehaviour they
// extend).
constexpr const char* kGameServicesImageName = "GameServices.dll";
void RegisterGameServicesScriptImage(Durnex::Image* image);

// Hands the game-service package the engine's message queue and pause
// entry point, and registers the engine side of the manager base's calls.
void InstallGameServicesHost();
// Gives back what the package holds (its shared manager, the kit's state),
// before the engine whose allocators made it shuts down.
void ReleaseGameServicesHost();
