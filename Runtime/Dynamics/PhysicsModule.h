#pragma once

// Adds the 3D physics module to the module registry. Its classes come with
// their start-up: the physics manager's starts the physics kit, installs the
// module's interfaces (IPhysics, IRaycast) and its fixed step; its clean-up
// undoes all of it.
void RegisterPhysicsModule();
