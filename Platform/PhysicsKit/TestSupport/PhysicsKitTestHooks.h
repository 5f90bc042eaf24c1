#pragma once
// Test controls of the physics kit, outside its public surface: failures of
// the SDK's and cooking's start, and scenes that refuse new materials.
#include "Platform/PhysicsKit/KitFaultControls.h"
