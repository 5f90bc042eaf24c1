#pragma once
#include "Runtime/Core/Math.h"

class Canvas;
class RectTransform;
class Transform;

// Snapping to the pixels of a pixel-perfect canvas, as the script side asks
// for it. Both return their input unchanged when the canvas or the element is
// missing, the canvas draws in world space, the root's scale factor is 0 or
// the canvas has no rect transform; degenerate matrices give (0, 0) points.

// The point in the element's space, snapped in the canvas's space.
Vector2f CanvasPixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
// The rect transform's rectangle rebuilt from its four snapped edge
// midpoints; (0, 0, 0, 0) without a rect transform.
Rectf CanvasPixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
