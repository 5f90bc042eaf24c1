#pragma once
#include "ScriptAPI/Component.h"

namespace OrvelEngine
{
// OrvelEngine.Rigidbody2D: the 2D rigid body a collider reports as attached.
// Scripts reach its body through the component members it inherits.
class Rigidbody2D : public Component
{
};
} // namespace OrvelEngine
