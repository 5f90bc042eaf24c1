#pragma once

// Adds the seven modules compiled into the player: navigation, animation,
// 3D physics, terrain, 2D physics, audio, canvas; then installs the
// stand-ins for the subsystems not built yet.
void RegisterAllModules();

// Binds the player's own script calls: the engine's bound script classes
// (math first), time, input, the authorization request, notifications and
// the built-in resources.
void RegisterPlayerInternalCalls();

// Hands the module registry the two steps above. Runs with the engine's
// start-up callbacks, so the registry knows the player's modules before
// anything runs its steps.
void InstallPlayerModuleSteps();
