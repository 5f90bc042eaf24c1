#pragma once
#include <cstdint>
// The 2D physics module: one world for the whole run, its static ground
// body, and the manager that steps the world in every fixed step and writes
// the bodies' poses back into their transforms.

class b2World;
class b2Body;
class Physics2DManager;

// Adds the 2D physics module to the module registry: its class step hands the
// registry the callbacks of its classes; it has no internal calls of its own.
void RegisterPhysics2DModule();

namespace Physics2DModule
{
// Called through the class callbacks of Physics2DSettings: the manager, the
// world (gravity (0, -9.81) until the settings apply theirs) and the ground
// body, and the manager installed as the core's 2D physics interface and in
// the player loop's 2D fixed-step and interpolation slots.
void Initialize();
// Destroys the ground body, the world and the manager; clears the interface
// and the player loop's slots.
void Cleanup();
// After a scene's objects were destroyed: a world holding nothing but an
// empty ground body is made anew with the settings' gravity.
void ResetWorldIfEmpty();

// Null before Initialize and after Cleanup.
b2World* GetWorld();
b2Body* GetGroundBody();
// Grows with every world made: what was built in an older world is gone with it.
uint32_t GetWorldSerial();
Physics2DManager* GetManager();
} // namespace Physics2DModule
