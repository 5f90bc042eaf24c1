#pragma once
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.PhysicsMaterial2D: the friction and bounciness asset a 2D
// collider shares; scripts hand it around by reference.
class PhysicsMaterial2D : public Object
{
};
} // namespace OrvelEngine
