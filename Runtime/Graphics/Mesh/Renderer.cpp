#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Renderer, nullptr, true)
