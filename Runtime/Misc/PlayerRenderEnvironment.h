#pragma once

// Hands the cameras the player's settings, quality level, screen and
// clock, and makes them draw through the render loop.
void InstallPlayerRenderEnvironment();
