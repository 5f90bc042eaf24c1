#pragma once

// The engine's fixed start-up and teardown sequences, run by the player.

// Before any data file is read: records the main thread, registers the
// player's classes, builds the message registry and the manager slots, makes
// the global services that need no graphics device, then runs the class
// initialisations. Always true.
bool InitializeEngine();

// Once the graphics device exists, before the global managers are loaded:
// prints the engine version, starts the job workers, sets up the shaders'
// global state, runs the class post-initialisations, builds the message
// handler tables, registers the built-in resources table and looks up the
// error shader, then runs the graphics-initialised callbacks. Its steps run
// once per engine run: later calls return at once. Always true.
bool InitializeEngineGraphics();

// At shutdown, when the player is asked to clean up: lets the device finish,
// destroys every object (DestroyEveryObject), then takes the services down
// in the reverse order of start-up. A later InitializeEngine starts afresh.
void ShutDownEngineServices();

// What the immediate-mode GUI asks of the player (screen size, the mouse
// hidden from the GUI, the input reset request, the user-authorization
// dialog), installed by InitializeEngine and taken away by
// ShutDownEngineServices.
void InstallPlayerGUIHooks();
