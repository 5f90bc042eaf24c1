#pragma once
#include <cstdint>

// The player's graphics devices and the shell's side of them: the OpenGL ES
// 2.0 device's maker, and the platform calls the OpenGL ES devices make
// (context, main display, present) answered by the shell's own display code.
// Installed once by the process entry, before the launch.
void InstallShellGraphics();

// Whether the launch may select `api` (2, 3 or 4): the ones with a device in
// this player. Until InstallShellGraphics runs every API may be selected
// (a test then installs its own device makers).
bool ShellHasDeviceForAPI(int32_t api);
// Restores the state before InstallShellGraphics: no hooks, every API selectable.
void ResetShellGraphics();
