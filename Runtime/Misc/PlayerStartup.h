#pragma once
#include <string>

// The player's two start-up phases (before and after the graphics device
// exists), the first scene, and the player's shutdown. Each start-up phase
// prints its failure and returns false; the shell's entry points turn a
// failure into the process's exit.

// Checks "mainData", creates the PersistentManager over the data folder,
// maps the default resources, starts the engine (InitializeEngine) and
// preloads the settings managers (PlayerSettings, InputManager,
// BuildSettings, GraphicsSettings, QualitySettings).
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath);
// The engine's graphics start-up, the hardware statistics report, then
// every other global manager.
bool PlayerInitEngineGraphics();
// The level managers, then the first scene read synchronously, then clean
// clocks. The first scene hears no "OnLevelWasLoaded".
void LoadFirstScene();
// "mainData" with "sharedassets0.assets", waited for on the main thread.
void LoadFirstLevel();
// Takes the player down: the scripts may cancel a quit that is not forced
// (false, state back to running); otherwise the loading thread, the
// preferences, the input stores, with `unload` the engine's objects and
// services, the PersistentManager and the hardware report go.
bool ShutdownPlayer(bool unload, bool force);
