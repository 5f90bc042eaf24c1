#pragma once
// Private to the terrain module: for its tests only.

// Lets the next load of splat shaders that finds none log its error again.
void ResetSplatShadersErrorForTests();
