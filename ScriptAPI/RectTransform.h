#pragma once
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/GuiWindowCallback.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
class Camera;
class Canvas;
class RectTransform;

namespace Detail
{
struct ReapplyDrivenPropertiesHandlerName : EngineDelegateNamespace
{
    static constexpr const char* kName = "ReapplyDrivenPropertiesHandler";
};
} // namespace Detail

// OrvelEngine.ReapplyDrivenPropertiesHandler: told that a rect transform was
// loaded or deactivated, so that whatever drives its values sets them again.
using ReapplyDrivenPropertiesHandler =
    Durnex::Delegate<void(Ref<RectTransform>), Detail::ReapplyDrivenPropertiesHandlerName>;

// OrvelEngine.RectTransform: the transform of canvas elements, placed in its
// parent's rectangle by two anchors, a pivot, an anchored position and a
// size delta. The five values and the rect are script calls; a null or
// destroyed receiver raises the null-reference exception. Corners, edges,
// sizes and the reapply event are script code over them.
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

    // The rect's corners in the rect transform's own space (z 0): minimum
    // corner first, then clockwise. An array shorter than 4 logs an error
    // and is left alone; elements past the fourth are never touched.
    void FillLocalCorners(Ref<Durnex::Array<Vector3>> corners);
    // The same corners in world space.
    void FillWorldCorners(Ref<Durnex::Array<Vector3>> corners);
    // Anchors the rect to one edge of its parent (0 left, 1 right, 2 top,
    // 3 bottom), `inset` in from it and `size` across on that edge's axis.
    void PlaceAgainstParentEdge(int32_t edge, float inset, float size);
    // Makes the rect `size` long on the axis (0 x, 1 y) under the current
    // anchors and parent; another axis raises the index exception.
    void SetSizeKeepingAnchors(int32_t axis, float size);
    // The parent's rect size; (0, 0) when the parent is no live rect transform.
    Vector2 ParentRectSize();

    static void add_reapplyDrivenProperties(Ref<ReapplyDrivenPropertiesHandler> handler);
    static void remove_reapplyDrivenProperties(Ref<ReapplyDrivenPropertiesHandler> handler);
    // Called by the engine by name after a rect transform loads and when it
    // is deactivated; a handler's exception passes out to the engine.
    static void SendReapplyDrivenProperties(Ref<RectTransform> driven);

    static Ref<ReapplyDrivenPropertiesHandler> reapplyDrivenProperties; // null when empty
};

// OrvelEngine.DrivenTransformTracker: where layout code records which rect
// transform values it drives. The player keeps no such record: both members
// do nothing.
struct DrivenTransformTracker
{
    void Add(Ref<Object> driver, Ref<RectTransform> rectTransform, int32_t drivenProperties);
    void Clear();
};

// OrvelEngine.RectTransformUtility: screen tests, pixel snapping, screen
// conversions and layout mirroring. The object arguments of the three script
// calls may be null.
class RectTransformUtility
{
public:
    // True without a rect transform; without a camera the screen point is
    // tested against the rectangle's world x and y.
    static bool RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera);
    // Unchanged unless the canvas snaps to pixels in screen space.
    static Vector2 PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas);
    static Rect PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas);

    // The camera's ray through the point; without a live camera the ray from
    // (x, y, -100) towards +z.
    static Ray RayThroughScreenPoint(Ref<Camera> camera, Vector2 screenPoint);
    // Where that ray meets the rect's plane; false (and the origin) when it
    // does not. A null rect transform raises the null-reference exception.
    static bool ScreenToWorldPointInRect(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera,
                                         Vector3& worldPoint);
    // The same point in the rect transform's own x and y; (0, 0) when missed.
    static bool ScreenToLocalPointInRect(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera,
                                         Vector2& localPoint);
    // Mirrors the layout on the axis (pivot, and unless `keepPositioning` the
    // anchored position and anchors); with `recursive` the rect-transform
    // children first, always without keeping their positioning.
    static void MirrorLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    // Exchanges x and y of the pivot and size (and unless `keepPositioning`
    // of the anchored position and anchors); children as above.
    static void SwapLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive);
};

// RectTransform, after Transform.
void RegisterRectTransformClass(Durnex::Image* image);
// RectTransformUtility, after the camera and canvas classes its calls take.
void RegisterRectTransformUtilityClass(Durnex::Image* image);
} // namespace OrvelEngine
