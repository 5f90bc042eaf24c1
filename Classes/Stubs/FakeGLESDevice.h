#pragma once

// Stands in for the OpenGL ES devices in the player until they draw
// scenes onto the shell's display surfaces: a null device whose every frame
// clears the shell's back buffer to kFakeGLESClearColor, presents through
// the engine's present path and reads screenshots back from the bound
// framebuffer. Installed as the maker of both OpenGL ES renderers.
#include <cstdint>

constexpr uint8_t kFakeGLESClearColor[4] = {51, 102, 153, 255};

void InstallFakeGLESDevice();
