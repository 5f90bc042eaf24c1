#pragma once

// Hands the cameras the player's settings, quality level, screen, the
// shell's displays and the clock, and makes them draw through the render
// loop.
void InstallPlayerRenderEnvironment();
