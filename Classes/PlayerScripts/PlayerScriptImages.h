#pragma once
#include <cstdint>

// The player's script images beside the engine's "OrvelEngine.dll": the
// game's "Game.dll", the canvas UI's "ScriptUI.dll", the touch UI kit's
// "TouchUI.dll", the Game Center scripts' "GameServices.dll" and the probe
// image "GameProbe.dll". The
// launch starts the runtime through StartPlayerScriptRuntime, which declares
// them once the runtime runs; the script manager opens the ones the bundle's
// data lists, so a scene naming a game class finds it.
bool StartPlayerScriptRuntime(const char* managedFolder, const char* dataFolder, int32_t argumentCount,
                              const char* const* arguments);

// Makes StartPlayerScriptRuntime the launch's script start (before the
// process entry runs).
void InstallPlayerScriptImages();
