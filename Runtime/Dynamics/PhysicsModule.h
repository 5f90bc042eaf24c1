#pragma once

// Adds the 3D physics module to the module registry (its class step hands the
// registry the callbacks of its classes; it has no internal calls of its own)
// and installs its interface, IPhysics.
void RegisterPhysicsModule();
