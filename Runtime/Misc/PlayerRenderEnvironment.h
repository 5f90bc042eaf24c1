#pragma once

// Hands the cameras the player's settings, quality level and screen.
void InstallPlayerRenderEnvironment();
