#pragma once

namespace palvic
{
// Older data names fields of the runtime constants by their former names;
// recorded in the engine's rename table at the module's start, before any
// asset is read.
void RegisterControllerConstantRenames();
void RegisterAvatarConstantRenames();
void RegisterStateConstantRenames();
} // namespace palvic
