#pragma once

// Adds the 3D physics module to the module registry (its class step hands the
// registry the callbacks of its classes; it has no internal calls of its own).
// Its interface, IPhysics, comes with the physics code; until then the slot
// stays empty unless the player installs a stand-in.
void RegisterPhysicsModule();
