#pragma once
#include "ScriptAPI/Transform.h"

namespace OrvelEngine
{
// OrvelEngine.RectTransform: the transform of canvas elements; its own
// calls come with the canvas classes.
class RectTransform : public Transform
{
};

void RegisterRectTransformClass(Durnex::Image* image);
} // namespace OrvelEngine
