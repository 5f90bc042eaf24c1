#pragma once
// Faults the kit can be told to make, for tests of the engine's behaviour
// without physics. Private to the kit; tests reach it through
// Platform/PhysicsKit/TestSupport/PhysicsKitTestHooks.h.

// Makes the next SDK creation or cooking start fail.
void SetPhysicsKitStartFailures(bool sdkFails, bool cookingFails);
// While set, every scene refuses to create materials (as when it has no index
// left), so the engine falls back to the default material.
void SetPhysicsKitMaterialRefusal(bool refuse);
