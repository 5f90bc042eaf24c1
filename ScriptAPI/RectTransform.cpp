/*
 * Implements the transform of canvas elements and the screen and layout helpers around it. Layout
 * values live in the engine and are read and written through script calls; corners, sizing, edge
 * placement and mirroring are computed here from those values. Since a property moves as a whole
 * vector, code that changes one axis reads the vector, sets one item and writes it back. Screen
 * conversion goes from a screen point to a ray, to a hit on the rect's plane, to a local point.
 * The reapply event is one static handler chain shared by all rect transforms.
 */
#include "ScriptAPI/RectTransform.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/PlaneEquation.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace RectTransformCalls
{
// One signature serves both directions: a getter fills the vector behind the pointer, a setter
// passes its value through it.
typedef ScriptCall<void(System::Object*, Vector2*)> VectorProperty;
// There is no setter slot for the rect; scripts change it through the anchors, size delta, pivot
// and position.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, Rect*)> s_GetRect("OrvelEngine.RectTransform::INTERNAL_get_rect(OrvelEngine.Rect&)");
SCRIPT_CALL_SLOT VectorProperty s_GetAnchorMin("OrvelEngine.RectTransform::INTERNAL_get_anchorMin(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_SetAnchorMin("OrvelEngine.RectTransform::INTERNAL_set_anchorMin(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_GetAnchorMax("OrvelEngine.RectTransform::INTERNAL_get_anchorMax(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_SetAnchorMax("OrvelEngine.RectTransform::INTERNAL_set_anchorMax(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_GetAnchoredPosition("OrvelEngine.RectTransform::INTERNAL_get_anchoredPosition(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_SetAnchoredPosition("OrvelEngine.RectTransform::INTERNAL_set_anchoredPosition(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_GetSizeDelta("OrvelEngine.RectTransform::INTERNAL_get_sizeDelta(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_SetSizeDelta("OrvelEngine.RectTransform::INTERNAL_set_sizeDelta(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_GetPivot("OrvelEngine.RectTransform::INTERNAL_get_pivot(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT VectorProperty s_SetPivot("OrvelEngine.RectTransform::INTERNAL_set_pivot(OrvelEngine.Vector2&)");

SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, Vector2*, System::Object*)> s_ContainsScreenPoint(
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(OrvelEngine.RectTransform,"
    "OrvelEngine.Vector2&,OrvelEngine.Camera)");
SCRIPT_CALL_SLOT ScriptCall<void(Vector2*, System::Object*, System::Object*, Vector2*)> s_PixelAdjustPoint(
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(OrvelEngine.Vector2&,OrvelEngine.Transform,"
    "OrvelEngine.Canvas,OrvelEngine.Vector2&)");
// Returns the Rect itself, unlike s_PixelAdjustPoint, which writes its result through the last
// pointer.
SCRIPT_CALL_SLOT ScriptCall<Rect(System::Object*, System::Object*)> s_PixelAdjustRect(
    "OrvelEngine.RectTransformUtility::PixelAdjustRect(OrvelEngine.RectTransform,OrvelEngine.Canvas)");
} // namespace RectTransformCalls

namespace
{
// Converts a typed reference to the pointer type the script calls take. Null stays null, so an
// absent camera or canvas reaches the engine as null.
template<class T>
System::Object* RectTransformArgument(const Ref<T>& object)
{
    return static_cast<System::Object*>(object.Get());
}

// A live object whose class is exactly RectTransform (a derived class is not).
Ref<RectTransform> AsLiveRectTransform(const Ref<Transform>& transform)
{
    // The null test comes first because ObjectClass needs an object to look at. The exact class
    // match is what makes the static_cast below valid.
    if (transform.Get() == nullptr || Durnex::ObjectClass(transform.Get()) != Durnex::ClassOf<RectTransform>() ||
        !Object::op_Implicit(Ref<Object>(transform.Get())))
        return Ref<RectTransform>();
    return Ref<RectTransform>(static_cast<RectTransform*>(transform.Get()));
}

// Both corner methods ask this before their first write, so a null or short array is never partly
// filled.
bool HoldsFourCorners(const Ref<Durnex::Array<Vector3>>& corners)
{
    return corners.Get() != nullptr && corners->Length() >= 4;
}

Vector2 Swapped(Vector2 value) { return Vector2{value.y, value.x}; }

// The rect-transform children of `rect`, in child order.
template<class Visit>
void ForEachRectTransformChild(const Ref<RectTransform>& rect, Visit visit)
{
    // The count is read once, so a visitor must not add, remove or reorder the children of this
    // rect.
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // A child with a plain Transform is skipped together with everything below it, because
        // recursion happens only inside visit.
        Ref<RectTransform> child = AsLiveRectTransform(rect->GetChild(i));
        if (child.Get() != nullptr)
            visit(child);
    }
}
} // namespace

Ref<ReapplyDrivenPropertiesHandler> RectTransform::reapplyDrivenProperties;

// Nothing is cached in this or the accessors below: each use is a call into the engine, so callers
// that need a value several times keep it in a local.
Rect RectTransform::get_rect() { return CallValueGetter(RectTransformCalls::s_GetRect, static_cast<System::Object*>(this)); }
Vector2 RectTransform::get_anchorMin()
{
    return CallValueGetter(RectTransformCalls::s_GetAnchorMin, static_cast<System::Object*>(this));
}
void RectTransform::set_anchorMin(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetAnchorMin, static_cast<System::Object*>(this), value);
}
Vector2 RectTransform::get_anchorMax()
{
    return CallValueGetter(RectTransformCalls::s_GetAnchorMax, static_cast<System::Object*>(this));
}
void RectTransform::set_anchorMax(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetAnchorMax, static_cast<System::Object*>(this), value);
}
Vector2 RectTransform::get_anchoredPosition()
{
    return CallValueGetter(RectTransformCalls::s_GetAnchoredPosition, static_cast<System::Object*>(this));
}
void RectTransform::set_anchoredPosition(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetAnchoredPosition, static_cast<System::Object*>(this), value);
}
Vector2 RectTransform::get_sizeDelta()
{
    return CallValueGetter(RectTransformCalls::s_GetSizeDelta, static_cast<System::Object*>(this));
}
void RectTransform::set_sizeDelta(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetSizeDelta, static_cast<System::Object*>(this), value);
}
Vector2 RectTransform::get_pivot() { return CallValueGetter(RectTransformCalls::s_GetPivot, static_cast<System::Object*>(this)); }
void RectTransform::set_pivot(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetPivot, static_cast<System::Object*>(this), value);
}

void RectTransform::FillLocalCorners(Ref<Durnex::Array<Vector3>> corners)
{
    if (!HoldsFourCorners(corners))
    {
        Debug::WriteError(Ref<System::Object>(Durnex::NewString("FillLocalCorners needs an array of at least 4 elements").Get()));
        return;
    }
    // One read serves all four corners. A rect at (-50, -25) of size 100 by 50 gives (-50, -25),
    // (-50, 25), (50, 25), (50, -25).
    const Rect r = get_rect();
    (*corners)[0] = Vector3{r.x, r.y, 0.0F};
    (*corners)[1] = Vector3{r.x, r.y + r.height, 0.0F};
    (*corners)[2] = Vector3{r.x + r.width, r.y + r.height, 0.0F};
    (*corners)[3] = Vector3{r.x + r.width, r.y, 0.0F};
}

void RectTransform::FillWorldCorners(Ref<Durnex::Array<Vector3>> corners)
{
    // FillLocalCorners repeats this test, but without it here the error would name the wrong
    // method and the loop below would still run on the short array.
    if (!HoldsFourCorners(corners))
    {
        Debug::WriteError(Ref<System::Object>(Durnex::NewString("FillWorldCorners needs an array of at least 4 elements").Get()));
        return;
    }
    // The caller's array doubles as the work area: it holds local corners first, then each is
    // replaced by its world position.
    FillLocalCorners(corners);
    for (int32_t i = 0; i < 4; ++i)
        (*corners)[i] = TransformPoint((*corners)[i]);
}

Vector2 RectTransform::ParentRectSize()
{
    // A parent with a plain Transform counts as no parent rect, which gives size zero.
    Ref<RectTransform> parent = AsLiveRectTransform(get_parentTransform());
    if (parent.Get() == nullptr)
        return Vector2{0.0F, 0.0F};
    const Rect rect = parent->get_rect();
    return Vector2{rect.width, rect.height};
}

void RectTransform::SetSizeKeepingAnchors(int32_t axis, float size)
{
    // The whole vector is read so that the other axis keeps its value. A bad axis raises in
    // get_Item below, before anything is written.
    Vector2 delta = get_sizeDelta();
    const Vector2 parentSize = ParentRectSize();
    // The share of the parent's length that lies between the anchors; 0 when both anchors coincide
    // on this axis.
    const float anchorSpan = get_anchorMax().get_Item(axis) - get_anchorMin().get_Item(axis);
    // The rect's length is the anchored share of the parent plus the size delta, so the delta is
    // what remains. With a parent 800 wide, anchors at 0.25 and 0.75 and a size of 300, it is 300
    // - 800 * 0.5 = -100.
    delta.set_Item(axis, size - parentSize.get_Item(axis) * anchorSpan);
    set_sizeDelta(delta);
}

void RectTransform::PlaceAgainstParentEdge(int32_t edge, float inset, float size)
{
    // Top and bottom work on y. Any value outside 0 to 3 ends up on x at the near end, the same as
    // left.
    const int32_t axis = edge == 2 || edge == 3 ? 1 : 0;
    const bool farEnd = edge == 1 || edge == 2;
    // Both anchors go to this one value, so their span on the axis is 0 and the size delta set
    // below equals the length itself, whatever the parent's size.
    const float end = farEnd ? 1.0F : 0.0F;
    Vector2 value = get_anchorMin();
    value.set_Item(axis, end);
    set_anchorMin(value);
    value = get_anchorMax();
    value.set_Item(axis, end);
    set_anchorMax(value);
    value = get_sizeDelta();
    value.set_Item(axis, size);
    set_sizeDelta(value);
    const Vector2 pivot = get_pivot();
    value = get_anchoredPosition();
    // The anchored position places the pivot, so the distance from the edge to the pivot is added
    // to the inset. With inset 10, size 100 and pivot 0.25, the left edge gives 10 + 25 = 35 and
    // the right edge gives -10 - 75 = -85, negative because it points back into the parent.
    if (farEnd)
        value.set_Item(axis, -inset - (1.0F - pivot.get_Item(axis)) * size);
    else
        value.set_Item(axis, inset + pivot.get_Item(axis) * size);
    set_anchoredPosition(value);
}

// Plain read-modify-write: handlers join and leave on the main thread.
void RectTransform::add_reapplyDrivenProperties(Ref<ReapplyDrivenPropertiesHandler> handler)
{
    reapplyDrivenProperties = ReapplyDrivenPropertiesHandler::Combine(reapplyDrivenProperties, handler);
}

void RectTransform::remove_reapplyDrivenProperties(Ref<ReapplyDrivenPropertiesHandler> handler)
{
    // When the last handler leaves, the field becomes null again, which
    // SendReapplyDrivenProperties tests for.
    reapplyDrivenProperties = ReapplyDrivenPropertiesHandler::Remove(reapplyDrivenProperties, handler);
}

void RectTransform::SendReapplyDrivenProperties(Ref<RectTransform> driven)
{
    // The local reference keeps this chain for the whole send. A handler that joins or leaves
    // during it replaces the static field, and the change counts from the next send.
    Ref<ReapplyDrivenPropertiesHandler> handlers = reapplyDrivenProperties;
    if (handlers.Get() != nullptr)
        handlers->Invoke(driven);
}

// The parameters are unused, but both methods are registered below so that scripts calling them
// still find them.
void DrivenTransformTracker::Add(Ref<Object>, Ref<RectTransform>, int32_t) {}
void DrivenTransformTracker::Clear() {}

bool RectTransformUtility::RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera)
{
    // screenPoint is this method's own copy, so passing its address cannot expose the caller's
    // vector.
    return RectTransformCalls::s_ContainsScreenPoint(RectTransformArgument(rect), &screenPoint, RectTransformArgument(camera));
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas)
{
    // Zero-filled: a native side that writes nothing gives (0, 0).
    Vector2 result;
    std::memset(static_cast<void*>(&result), 0, sizeof(result));
    RectTransformCalls::s_PixelAdjustPoint(&point, RectTransformArgument(elementTransform), RectTransformArgument(canvas),
                                           &result);
    return result;
}

Rect RectTransformUtility::PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas)
{
    return RectTransformCalls::s_PixelAdjustRect(RectTransformArgument(rectTransform), RectTransformArgument(canvas));
}

Ray RectTransformUtility::RayThroughScreenPoint(Ref<Camera> camera, Vector2 screenPoint)
{
    // Engine inequality against null also treats a destroyed camera as absent, so it takes the
    // fallback below.
    if (Object::op_Inequality(Ref<Object>(camera.Get()), Ref<Object>()))
        return camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0F});
    // Screen x and y are taken directly as world x and y. The direction has length 1, so a plane
    // at z 0 facing the ray is met at distance 100.
    return Ray::Make(Vector3{screenPoint.x, screenPoint.y, -100.0F}, Vector3{0.0F, 0.0F, 1.0F});
}

bool RectTransformUtility::ScreenToWorldPointInRect(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera,
                                                    Vector3& worldPoint)
{
    // Set before anything can fail, so the caller has a defined value on a false return too.
    worldPoint = Vector3{0.0F, 0.0F, 0.0F};
    const Ray ray = RayThroughScreenPoint(camera, screenPoint);
    if (rect.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    // The plane goes through the rect transform's position, facing its local -z, and has no edges:
    // a point outside the rectangle still counts as a hit. Use RectangleContainsScreenPoint to
    // test the bounds.
    const PlaneEquation plane = PlaneEquation::Make(rect->get_rotation() * Vector3{0.0F, 0.0F, -1.0F}, rect->get_position());
    float distance = 0.0F;
    if (!plane.IntersectRay(ray, distance))
        return false;
    // Without a camera, screen point (200, 150) on an unrotated rect at z 0 gives world point
    // (200, 150, 0).
    worldPoint = ray.PointAtDistance(distance);
    return true;
}

bool RectTransformUtility::ScreenToLocalPointInRect(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera,
                                                    Vector2& localPoint)
{
    localPoint = Vector2{0.0F, 0.0F};
    Vector3 worldPoint;
    // This call sets worldPoint before using it and raises on a null rect, so neither needs a
    // check here.
    if (!ScreenToWorldPointInRect(rect, screenPoint, camera, worldPoint))
        return false;
    // The result is relative to the rect transform's position, not to a corner: with no rotation
    // or scale and the rect at (100, 50), world point (200, 150) becomes (100, 100). The hit lies
    // in the rect's own plane, so dropping z loses nothing but rounding.
    const Vector3 local = rect->InverseTransformPoint(worldPoint);
    localPoint = Vector2{local.x, local.y};
    return true;
}

void RectTransformUtility::MirrorLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive)
{
    // Engine equality makes this a silent return for a destroyed rect as well as a null one.
    if (Object::op_Equality(Ref<Object>(rect.Get()), Ref<Object>()))
        return;
    // Children are laid out relative to this rect, so they mirror inside it even when the rect
    // itself keeps its positioning.
    if (recursive)
        ForEachRectTransformChild(rect, [axis](const Ref<RectTransform>& child) { MirrorLayoutOnAxis(child, axis, false, true); });
    Vector2 pivot = rect->get_pivot();
    // A pivot of 0.2 becomes 0.8, while a centred pivot of 0.5 stays as it is.
    pivot.set_Item(axis, 1.0F - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    // The position is an offset from the anchors, so mirroring only turns its sign: 30 becomes
    // -30.
    position.set_Item(axis, -position.get_Item(axis));
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // Saved because anchorMin is overwritten before the new maximum is worked out from it.
    const float oldMin = anchorMin.get_Item(axis);
    // Each new anchor comes from the opposite old one, which keeps the minimum below the maximum:
    // 0.1 and 0.4 become 0.6 and 0.9. Mirroring each in place would give 0.9 and 0.6.
    anchorMin.set_Item(axis, 1.0F - anchorMax.get_Item(axis));
    rect->set_anchorMin(anchorMin);
    anchorMax.set_Item(axis, 1.0F - oldMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::SwapLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    if (Object::op_Equality(Ref<Object>(rect.Get()), Ref<Object>()))
        return;
    // Children exchange their position and anchors too, whatever this rect's keepPositioning says.
    if (recursive)
        ForEachRectTransformChild(rect, [](const Ref<RectTransform>& child) { SwapLayoutAxes(child, false, true); });
    // Each line reads and writes one property, so their order does not affect the result. A size
    // delta of (200, 50) becomes (50, 200).
    rect->set_pivot(Swapped(rect->get_pivot()));
    rect->set_sizeDelta(Swapped(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(Swapped(rect->get_anchoredPosition()));
    // Unlike mirroring, minimum and maximum do not trade places: each vector only exchanges its
    // own x and y, so a minimum that was not above the maximum on either axis stays so.
    rect->set_anchorMin(Swapped(rect->get_anchorMin()));
    rect->set_anchorMax(Swapped(rect->get_anchorMax()));
}

void RegisterRectTransformClass(Durnex::Image* image)
{
    using namespace Durnex;
    // SendReapplyDrivenProperties is private to scripts, yet its registered name must stay as it
    // is because the engine calls it by that name.
    ClassBuilder<RectTransform>(image, "OrvelEngine", "RectTransform")
        .Parent<Transform>()
        .StaticField("reapplyDrivenProperties", &RectTransform::reapplyDrivenProperties, {.flags = kFieldPrivate})
        .Method<&RectTransform::get_rect>("get_rect")
        .Method<&RectTransform::get_anchorMin>("get_anchorMin")
        .Method<&RectTransform::set_anchorMin>("set_anchorMin")
        .Method<&RectTransform::get_anchorMax>("get_anchorMax")
        .Method<&RectTransform::set_anchorMax>("set_anchorMax")
        .Method<&RectTransform::get_anchoredPosition>("get_anchoredPosition")
        .Method<&RectTransform::set_anchoredPosition>("set_anchoredPosition")
        .Method<&RectTransform::get_sizeDelta>("get_sizeDelta")
        .Method<&RectTransform::set_sizeDelta>("set_sizeDelta")
        .Method<&RectTransform::get_pivot>("get_pivot")
        .Method<&RectTransform::set_pivot>("set_pivot")
        .Method<&RectTransform::FillLocalCorners>("FillLocalCorners")
        .Method<&RectTransform::FillWorldCorners>("FillWorldCorners")
        .Method<&RectTransform::PlaceAgainstParentEdge>("PlaceAgainstParentEdge")
        .Method<&RectTransform::SetSizeKeepingAnchors>("SetSizeKeepingAnchors")
        .Method<&RectTransform::ParentRectSize>("ParentRectSize", {.flags = kMethodPrivate})
        .Method<&RectTransform::add_reapplyDrivenProperties>("add_reapplyDrivenProperties")
        .Method<&RectTransform::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties")
        .Method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties", {.flags = kMethodPrivate})
        .Build();
    // The result is dropped; the call is made so that the delegate's class is set up along with
    // the type that uses it.
    ClassOf<ReapplyDrivenPropertiesHandler>();
    ClassBuilder<DrivenTransformTracker>(image, "OrvelEngine", "DrivenTransformTracker")
        .Method<&DrivenTransformTracker::Add>("Add")
        .Method<&DrivenTransformTracker::Clear>("Clear")
        .Build();
}

void RegisterRectTransformUtilityClass(Durnex::Image* image)
{
    using namespace Durnex;
    // These methods are all static and the class registers no fields, so scripts call them without
    // an instance.
    ClassBuilder<RectTransformUtility>(image, "OrvelEngine", "RectTransformUtility")
        .Method<&RectTransformUtility::RectangleContainsScreenPoint>("RectangleContainsScreenPoint")
        .Method<&RectTransformUtility::PixelAdjustPoint>("PixelAdjustPoint")
        .Method<&RectTransformUtility::PixelAdjustRect>("PixelAdjustRect")
        .Method<&RectTransformUtility::RayThroughScreenPoint>("RayThroughScreenPoint")
        .Method<&RectTransformUtility::ScreenToWorldPointInRect>("ScreenToWorldPointInRect")
        .Method<&RectTransformUtility::ScreenToLocalPointInRect>("ScreenToLocalPointInRect")
        .Method<&RectTransformUtility::MirrorLayoutOnAxis>("MirrorLayoutOnAxis")
        .Method<&RectTransformUtility::SwapLayoutAxes>("SwapLayoutAxes")
        .Build();
}
} // namespace OrvelEngine
