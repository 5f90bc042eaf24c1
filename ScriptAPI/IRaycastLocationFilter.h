#pragma once
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
class Camera;

// OrvelEngine.IRaycastLocationFilter: a component that may turn down a
// pointer hit at a screen point seen from a camera (null for a screen-space
// overlay). Raycasters ask every such component of a hit object.
class IRaycastLocationFilter
{
public:
    virtual ~IRaycastLocationFilter() = default;
    virtual bool AcceptsHitAt(Vector2 screenPoint, Durnex::Ref<Camera> camera) = 0;
};
} // namespace OrvelEngine
