#pragma once

// Adds the animation module to the module registry: its class step hands the
// registry the callbacks of its classes, its call step binds the script calls
// of clip animation.
void RegisterAnimationModule();
