#pragma once
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
class Camera;
class Canvas;

// OrvelEngine.RectTransform: the transform of canvas elements, placed in its
// parent's rectangle by two anchors, a pivot, an anchored position and a
// size delta. Every member is a script call; a null or destroyed receiver
// raises the null-reference exception.
class RectTransform : public Transform
{
public:
    // In the rect transform's own space.
    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
};

// OrvelEngine.RectTransformUtility: screen tests and pixel snapping. Every
// object argument may be null.
class RectTransformUtility
{
public:
    // True without a rect transform; without a camera the screen point is
    // tested against the rectangle's world x and y.
    static bool RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera);
    // Unchanged unless the canvas snaps to pixels in screen space.
    static Vector2 PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas);
    static Rect PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas);
};

// RectTransform, after Transform.
void RegisterRectTransformClass(Durnex::Image* image);
// RectTransformUtility, after the camera and canvas classes its calls take.
void RegisterRectTransformUtilityClass(Durnex::Image* image);
} // namespace OrvelEngine
