/*
 * Rounds points and rectangles to whole pixels of a canvas that does not draw in world space. Both
 * entry points let CanvasPixelSnap::Prepare gather the matrices, scale and ancestor rounding, and
 * hand back their input when it refuses. Snap then takes a point into the canvas's space, rounds
 * it there and brings it back to the element's space.
 */
#include "Runtime/UI/CanvasPixelAdjust.h"
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"

namespace
{
// The divisor of a projective point this close to 0 gives the origin.
const float kCanvasPixelMinimumW = 0.0000001F;

Vector3f CanvasProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= kCanvasPixelMinimumW)
        return Vector3f(0.0F, 0.0F, 0.0F);
    return m.MultiplyPoint3(p) / w;
}

// What the two operations share: the element-to-canvas matrix and its
// inverse, the canvas rectangle, the scale and the ancestors' rounding.
struct CanvasPixelSnap
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Rectf canvasRect;
    float scale = 0.0F;
    Vector3f offset;

    // Snap may be called only after this returned true: it divides by the scale, which is checked
    // here against 0.
    bool Prepare(Transform* element, Canvas* canvas)
    {
        if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == Canvas::kRenderModeWorldSpace)
            return false;
        scale = canvas->GetScaleFactor();
        Transform* canvasTransform = canvas->GetTransformPtr();
        if (scale == 0.0F || canvasTransform == nullptr || canvasTransform->GetClassID() != RectTransform::kClassID)
            return false;
        toCanvas = canvasTransform->GetWorldToLocalMatrix() * element->GetLocalToWorldMatrix();
        if (!toCanvas.InvertGeneral(fromCanvas))
            fromCanvas = Matrix4x4f::Identity();
        canvasRect = static_cast<RectTransform*>(canvasTransform)->GetRect();
        offset = Vector3f(0.0F, 0.0F, 0.0F);
        for (Transform* ancestor = element->GetParent(); ancestor != nullptr && ancestor != canvasTransform;
             ancestor = ancestor->GetParent())
        {
            // Adds how far each ancestor below the canvas lies from a whole pixel. Position 10.3
            // at scale 2 is 20.6 pixels and rounds to 21, so it adds 0.4, or 0.2 once divided by
            // the scale. With 0.4999 an exact half goes down: 2.5 becomes 2.
            const Vector3f& p = ancestor->GetLocalPosition();
            offset.x += std::floor(p.x * scale + 0.4999F) - p.x * scale;
            offset.y += std::floor(p.y * scale + 0.4999F) - p.y * scale;
        }
        offset = Vector3f(offset.x / scale, offset.y / scale, 0.0F);
        return true;
    }

    Vector2f Snap(const Vector2f& point) const
    {
        Vector3f r = CanvasProjectPoint(toCanvas, Vector3f(point.x, point.y, 0.0F) + offset);
        // With canvasRect.x -400, scale 2 and r.x 10.3, floor(20.6 + 400 + 0.5) is 421, and (-400
        // + 421) / 2 gives 10.5.
        r.x = (canvasRect.x + std::floor(scale * r.x - canvasRect.x + 0.5F)) / scale;
        r.y = (canvasRect.y + std::floor(scale * r.y - canvasRect.y + 0.5F)) / scale;
        const Vector3f back = CanvasProjectPoint(fromCanvas, r);
        return Vector2f(back.x, back.y);
    }
};
} // namespace

Vector2f CanvasPixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    CanvasPixelSnap snap;
    if (!snap.Prepare(element, canvas))
        return point;
    return snap.Snap(point);
}

Rectf CanvasPixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf(0.0F, 0.0F, 0.0F, 0.0F);
    const Rectf rect = rectTransform->GetRect();
    CanvasPixelSnap snap;
    if (!snap.Prepare(rectTransform, canvas))
        return rect;
    // Each midpoint gives only the coordinate of its own edge. Width and height are differences of
    // snapped edges and are not rounded themselves.
    const Vector2f left = snap.Snap(Vector2f(rect.x, rect.y + rect.height * 0.5F));
    const Vector2f bottom = snap.Snap(Vector2f(rect.x + rect.width * 0.5F, rect.y));
    const Vector2f right = snap.Snap(Vector2f(rect.x + rect.width, rect.y + rect.height * 0.5F));
    const Vector2f top = snap.Snap(Vector2f(rect.x + rect.width * 0.5F, rect.y + rect.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
