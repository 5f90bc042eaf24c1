/*
 * Turns a pointer position into UIRaycastHit entries, from 3D colliders, 2D colliders or the
 * graphics of one canvas. The two physics raycasters share PointerRay, which picks the camera and
 * gives the ray and its reach; they then cast on the layers that both the camera and hitLayerMask
 * allow. The graphic raycaster gathers the graphics under the point, sorted by depth, and drops
 * those turned away or behind a blocking collider. The caller's list is only appended to, never
 * cleared, so several raycasters can fill one list in turn. Registration at the end exposes the
 * classes to scripts.
 */
#include "ScriptUI/Events/Raycasters.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/Graphics/CanvasGraphicTable.h"

namespace ScriptUI
{
namespace
{
// The answer of get_castDepth when no camera is found, so that callers get a number and need no
// camera test of their own.
constexpr int32_t kNoCameraDepth = 16777215;
// Compared with the canvas's render mode. In mode 0 the graphic raycaster uses no camera, in mode
// 1 it accepts only the canvas's own camera, and in other modes it falls back to the main camera.
constexpr int32_t kOverlayMode = 0;
constexpr int32_t kCameraMode = 1;

// Fills the fields that hits of all three raycasters share; callers add positions and sorting
// values afterwards. Fields left unset, such as the sorting values of a 3D hit, keep their initial
// state.
UIRaycastHit MadeHit(Ref<E::GameObject> object, Ref<UIRaycasterBase> raycaster, float distance, Ref<UIRaycastHitList> results,
                     E::Vector2 screenPoint)
{
    UIRaycastHit hit{};
    hit.m_HitObject = object;
    hit.raycaster = raycaster;
    hit.distance = distance;
    // The index is the length of the list before this hit is added: with three entries already in
    // it, from this or another raycaster, the new hit gets 3. Each hit must therefore be added
    // before the next one is made, or two would share an index.
    hit.hitIndex = static_cast<float>(results->get_Count());
    hit.screenPoint = screenPoint;
    return hit;
}
} // namespace

void PhysicsRaycaster::ctor()
{
    // All bits set, so ANDing with the camera's culling mask leaves that mask unchanged until a
    // script narrows it.
    hitLayerMask = -1;
    UIRaycasterBase::ctor();
}

// Prefers the camera on this component's own object. The lookup is repeated for as long as the
// cached reference counts as none.
Ref<E::Camera> PhysicsRaycaster::get_castCamera()
{
    if (IsNone(cachedCamera))
        cachedCamera = GetComponent<E::Camera>();
    // The main camera is returned without being cached, so a later change of main camera, or a
    // camera added to this object, takes effect on the next call.
    return !IsNone(cachedCamera) ? cachedCamera : E::Camera::get_main();
}

int32_t PhysicsRaycaster::get_castDepth()
{
    Ref<E::Camera> camera = get_castCamera();
    // Tested before the depth is read, since there may be neither an own camera nor a main one.
    if (IsNone(camera))
        return kNoCameraDepth;
    // Toward zero as script code converts, saturating: a depth read from a
    // file may be NaN or past an int.
    return E::Mathf::RoundDownToInt(std::trunc(camera->get_depth()));
}

// A layer is hit only if the camera draws it and hitLayerMask has it: a culling mask of 6 with a
// hitLayerMask of 3 leaves 2. Without a camera the result is -1, whatever hitLayerMask holds.
int32_t PhysicsRaycaster::get_effectiveLayerMask()
{
    Ref<E::Camera> camera = get_castCamera();
    return IsNone(camera) ? -1 : (camera->get_cullingMask() & hitLayerMask);
}

// Both outputs are written only on success; on false they stay as the caller set them and must not
// be used for a cast.
bool PhysicsRaycaster::PointerRay(Ref<PointerEventInfo> record, E::Ray& ray, float& distance)
{
    Ref<E::Camera> camera = get_castCamera();
    if (IsNone(camera))
        return false;
    // A camera without pixels (a minimised window) shows nothing to point at.
    if (!(camera->get_pixelWidth() > 0.0F) || !(camera->get_pixelHeight() > 0.0F))
        return false;
    ray = camera->ScreenPointToRay(E::Vector3{record->pointerPosition.x, record->pointerPosition.y, 0.0F});
    // The reach is the depth between the clip planes: near 0.5 and far 100 give 99.5. The graphic
    // raycaster computes the same length for its blocking casts.
    distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
    return true;
}

// Adds one entry per collider along the ray, nearest first. Nothing is added when there is no
// usable ray or the cast returns no array.
void PhysicsRaycaster::CollectHits(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results)
{
    E::Ray ray{};
    float distance = 0.0F;
    if (!PointerRay(record, ray, distance))
        return;
    Ref<Durnex::Array<E::RaycastHit>> hits = E::Physics::RaycastAll(ray, distance, get_effectiveLayerMask());
    if (hits.Get() == nullptr)
        return;
    E::RaycastHit* begin = hits->Data();
    E::RaycastHit* end = begin + hits->Length();
    // The sort has to come before the loop because MadeHit numbers hits in the order they are
    // added. Being stable, it keeps equal distances in the cast's order: 5, 2, 2 becomes 2, 2, 5
    // with the first 2 still ahead.
    if (hits->Length() > 1)
        std::stable_sort(begin, end, [](const E::RaycastHit& a, const E::RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    for (E::RaycastHit* hit = begin; hit != end; ++hit)
    {
        UIRaycastHit made = MadeHit(hit->get_hitCollider()->get_ownerGameObject(), Ref<UIRaycasterBase>(this),
                                    hit->get_hitDistance(), results, record->pointerPosition);
        made.worldPosition = hit->get_hitPoint();
        made.worldNormal = hit->get_hitNormal();
        results->Add(made);
    }
}

// Takes the ray as the 3D version does, but leaves the hits in the order the cast returned them
// and gives each the sorting values of its sprite.
void Physics2DRaycaster::CollectHits(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results)
{
    E::Ray ray{};
    float distance = 0.0F;
    if (!PointerRay(record, ray, distance))
        return;
    // Only x and y of the ray's origin and direction are passed on; the z parts are dropped, as
    // the 2D cast works in the plane.
    Ref<Durnex::Array<E::RaycastHit2D>> hits =
        E::Physics2D::RaycastAll(E::Vector2{ray.m_Origin.x, ray.m_Origin.y}, E::Vector2{ray.m_Direction.x, ray.m_Direction.y}, distance,
                                 get_effectiveLayerMask());
    if (hits.Get() == nullptr)
        return;
    // The camera needs no test here: PointerRay has just succeeded, which it does only with a
    // camera. The position is read once for all hits.
    const E::Vector3 cameraPosition = get_castCamera()->get_transform()->get_position();
    for (int32_t i = 0; i < hits->Length(); ++i)
    {
        const E::RaycastHit2D& hit = (*hits)[i];
        Ref<E::GameObject> owner = hit.get_hitCollider()->get_ownerGameObject();
        // The sprite is looked up on the collider's own object and may be missing; the sorting
        // layer and order are then 0.
        Ref<E::SpriteRenderer> sprite = owner->GetComponent<E::SpriteRenderer>();
        // Camera to the hit's transform, as sprites are sorted, not to the hit point.
        Ref<E::Transform> hitTransform = hit.get_hitTransform();
        // A camera at z -10 and a transform straight ahead at z 2 give 12, wherever on the
        // collider the pointer lies. A hit without a transform counts as distance 0.
        const float toTransform =
            IsNone(hitTransform) ? 0.0F : E::Vector3::DistanceBetween(cameraPosition, hitTransform->get_position());
        UIRaycastHit made = MadeHit(owner, Ref<UIRaycasterBase>(this), toTransform, results, record->pointerPosition);
        made.sortLayer = IsNone(sprite) ? 0 : sprite->get_sortingLayerID();
        made.sortOrder = IsNone(sprite) ? 0 : sprite->get_sortingOrder();
        // 2D points and normals have no depth, so z is filled with 0.
        made.worldPosition = E::Vector3{hit.m_Point.x, hit.m_Point.y, 0.0F};
        made.worldNormal = E::Vector3{hit.m_Normal.x, hit.m_Normal.y, 0.0F};
        results->Add(made);
    }
}

// Scratch list shared by all graphic raycasters and made on first use. Each gathering clears it,
// so its content holds only until the next one and is copied out before the method returns.
Ref<GraphicList> GraphicRaycaster::s_SortedGraphics;

void GraphicRaycaster::ctor()
{
    ignoreReversedGraphics = true;
    blockingMask = -1;
    // CollectHits clears this list without testing it for null, so it has to exist before the
    // first cast. Each raycaster has its own.
    m_RaycastResults = Durnex::New<GraphicList>();
    UIRaycasterBase::ctor();
}

// Finds the canvas on the same object and keeps it; while none is found, each call looks again.
// Callers have to test the result.
Ref<E::Canvas> GraphicRaycaster::GetCanvas()
{
    if (IsNone(m_Canvas))
        m_Canvas = GetComponent<E::Canvas>();
    return m_Canvas;
}

// Null tells the other methods to treat the pointer position as plain screen coordinates. That is
// the case without a canvas, in overlay mode, and in mode 1 when the canvas has no camera
// assigned.
Ref<E::Camera> GraphicRaycaster::get_castCamera()
{
    Ref<E::Canvas> canvas = GetCanvas();
    if (IsNone(canvas))
        return nullptr;
    const int32_t mode = canvas->get_renderMode();
    if (mode == kOverlayMode)
        return nullptr;
    Ref<E::Camera> world = canvas->get_worldCamera();
    if (mode == kCameraMode && IsNone(world))
        return nullptr;
    // Mode 1 with no camera has already returned, so the main camera stands in only for the
    // remaining modes.
    return !IsNone(world) ? world : E::Camera::get_main();
}

// Only overlay canvases report their sorting order. Others give the smallest int, so no overlay
// canvas can rank below them when the larger value wins.
int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Ref<E::Canvas> canvas = GetCanvas();
    return !IsNone(canvas) && canvas->get_renderMode() == kOverlayMode ? canvas->get_sortingOrder() : INT32_MIN;
}

// Follows the same rule as get_sortOrderPriority, with the canvas's render order as the value.
int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Ref<E::Canvas> canvas = GetCanvas();
    return !IsNone(canvas) && canvas->get_renderMode() == kOverlayMode ? canvas->get_renderOrder() : INT32_MIN;
}

// Appends to output the graphics of the canvas that contain the point, without clearing output
// first. Facing and blocking are left to CollectHits. A null camera is handed on to the rectangle
// and hit tests as it is.
void GraphicRaycaster::CollectGraphicsUnderPoint(Ref<E::Canvas> canvas, Ref<E::Camera> camera, E::Vector2 screenPoint,
                                                 Ref<GraphicList> output)
{
    Ref<GraphicSet> graphics = CanvasGraphicTable::GraphicsOf(canvas);
    if (s_SortedGraphics.Get() == nullptr)
        s_SortedGraphics = Durnex::New<GraphicList>();
    s_SortedGraphics->Clear();
    for (int32_t i = 0; i < graphics->get_Count(); ++i)
    {
        Ref<UIGraphic> graphic = graphics->get_Item(i);
        // A graphic with depth -1 is left out before any geometry is tested.
        if (graphic->GetDepth() == -1)
            continue;
        if (!E::RectTransformUtility::RectangleContainsScreenPoint(graphic->GetRectTransform(), screenPoint, camera))
            continue;
        // Asked only once the point is known to lie in the rectangle, so a graphic can narrow its
        // hit area but not extend it beyond its rectangle.
        if (!graphic->HitTest(screenPoint, camera))
            continue;
        s_SortedGraphics->Add(graphic);
    }
    // Front-most (deepest drawn) first; an insertion sort keeps equal depths in list order.
    const int32_t count = s_SortedGraphics->get_Count();
    // Depths 3, 7, 7, 5 become 7, 7, 5, 3. The comparison is strict, so the second 7 stops behind
    // the first instead of passing it.
    for (int32_t i = 1; i < count; ++i)
    {
        Ref<UIGraphic> moving = s_SortedGraphics->get_Item(i);
        const int32_t depth = moving->GetDepth();
        int32_t j = i - 1;
        while (j >= 0 && s_SortedGraphics->get_Item(j)->GetDepth() < depth)
        {
            // Overwriting slot j + 1 loses nothing: it held either the graphic kept in moving or
            // one already copied a slot to the right.
            s_SortedGraphics->set_Item(j + 1, s_SortedGraphics->get_Item(j));
            --j;
        }
        s_SortedGraphics->set_Item(j + 1, moving);
    }
    for (int32_t i = 0; i < count; ++i)
        output->Add(s_SortedGraphics->get_Item(i));
}

// Works in stages: reject points outside the view, find how far away the nearest reported blocker
// is, gather the graphics, then filter them one by one. The order from CollectGraphicsUnderPoint
// is kept, so hits are numbered front-most first.
void GraphicRaycaster::CollectHits(Ref<PointerEventInfo> record, Ref<UIRaycastHitList> results)
{
    Ref<E::Canvas> canvas = GetCanvas();
    if (IsNone(canvas))
        return;
    const E::Vector2 p = record->pointerPosition;
    Ref<E::Camera> camera = get_castCamera();
    E::Vector2 viewport{};
    // Without a camera the position is scaled by the screen size: x 960 on a screen 1920 wide
    // gives 0.5. Both edges, 0 and 1, count as inside.
    if (IsNone(camera))
        viewport = E::Vector2{p.x / static_cast<float>(E::Screen::get_width()), p.y / static_cast<float>(E::Screen::get_height())};
    else
    {
        const E::Vector3 v = camera->ScreenToViewportPoint(E::Vector3{p.x, p.y, 0.0F});
        viewport = E::Vector2{v.x, v.y};
    }
    // Written to fail on NaN too: a screen or camera without pixels on an
    // axis (a minimised window) has no point inside it.
    if (!(viewport.x >= 0.0F && viewport.x <= 1.0F && viewport.y >= 0.0F && viewport.y <= 1.0F))
        return;
    // Stands for no blocker, so that each finite graphic distance below it passes the later
    // comparison.
    float hitDistance = FLT_MAX;
    E::Ray ray{};
    // Without a camera the ray stays zeroed; the code that reads it below runs only when there is
    // a camera.
    if (!IsNone(camera))
        ray = camera->ScreenPointToRay(E::Vector3{p.x, p.y, 0.0F});
    const int32_t mode = canvas->get_renderMode();
    const int32_t blocking = static_cast<int32_t>(blockingObjects);
    // Blocking casts from the event camera; a camera-space canvas without
    // one has nothing to cast from, and its graphics stay unblocked.
    if (mode != kOverlayMode && blocking != 0 && !IsNone(camera))
    {
        const float distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
        // The kinds are bits: BlockingAll is 3, that is 1 plus 2, so it passes this test and the
        // 2D one as well.
        if ((blocking & static_cast<int32_t>(BlockingObjectKinds::Blocking3D)) != 0)
        {
            E::RaycastHit hit{};
            if (E::Physics::Raycast(ray, hit, distance, blockingMask))
                hitDistance = hit.get_hitDistance();
        }
        if ((blocking & static_cast<int32_t>(BlockingObjectKinds::Blocking2D)) != 0)
        {
            E::RaycastHit2D hit = E::Physics2D::Raycast(E::Vector2{ray.m_Origin.x, ray.m_Origin.y},
                                                        E::Vector2{ray.m_Direction.x, ray.m_Direction.y}, distance, blockingMask);
            // The hit's own distance: the 2D physics cuts a cast too long for
            // it to a shorter one, and the fraction is then along that one.
            if (!IsNone(hit.get_hitCollider()))
                hitDistance = hit.m_Distance;
        }
    }
    // The list is reused from call to call, and gathering only appends, so old graphics have to be
    // cleared first.
    m_RaycastResults->Clear();
    CollectGraphicsUnderPoint(canvas, camera, p, m_RaycastResults);
    const E::Vector3 forward{0.0F, 0.0F, 1.0F};
    for (int32_t i = 0; i < m_RaycastResults->get_Count(); ++i)
    {
        Ref<UIGraphic> graphic = m_RaycastResults->get_Item(i);
        Ref<E::GameObject> object = graphic->get_ownerGameObject();
        Ref<E::Transform> place = graphic->get_transform();
        if (ignoreReversedGraphics)
        {
            // Turns the z axis by the graphic's rotation and compares it with the view direction,
            // which without a camera is the unrotated z axis. A graphic turned half round gives a
            // dot product of -1 and is dropped; one seen exactly edge-on gives 0 and is dropped
            // too.
            const E::Vector3 graphicForward = place->get_rotation() * forward;
            const E::Vector3 viewForward = IsNone(camera) ? forward : camera->get_transform()->get_rotation() * forward;
            if (E::Vector3::DotProduct(viewForward, graphicForward) <= 0.0F)
                continue;
        }
        // Graphics tested without a camera keep distance 0, and as no blocking cast runs for them
        // they pass the comparison below.
        float distance = 0.0F;
        if (!IsNone(camera) && mode != kOverlayMode)
        {
            const E::Vector3 f = place->get_forwardAxis();
            const E::Vector3 q = place->get_position();
            // Distance along the ray to the graphic's plane. With the plane at z 10 facing along
            // z, and a ray from z 0 along z, it is 10 / 1 = 10. A negative value means the plane
            // lies behind the ray's origin.
            distance = E::Vector3::DotProduct(f, E::Vector3{q.x - ray.m_Origin.x, q.y - ray.m_Origin.y, q.z - ray.m_Origin.z}) /
                       E::Vector3::DotProduct(f, ray.m_Direction);
            if (distance < 0.0F)
                continue;
        }
        // A graphic exactly as far away as the blocker is dropped. Written this way round, the
        // test also drops the NaN or infinity that arises when the ray runs parallel to the
        // graphic's plane.
        if (!(distance < hitDistance))
            continue;
        // Made only after all filters, so dropped graphics leave no gaps in the hit indices.
        UIRaycastHit made = MadeHit(object, Ref<UIRaycasterBase>(this), distance, results, p);
        made.drawDepth = graphic->GetDepth();
        // Sorting layer and order come from the canvas and are the same for all its graphics; only
        // drawDepth tells them apart.
        made.sortLayer = canvas->get_cachedSortingLayerValue();
        made.sortOrder = canvas->get_sortingOrder();
        made.worldPosition = E::Vector3{0.0F, 0.0F, 0.0F};
        made.worldNormal = E::Vector3{0.0F, 0.0F, 0.0F};
        results->Add(made);
    }
}

// Registers base classes before derived ones and the enum before the class whose field uses it;
// keep that order when adding types.
void RegisterRaycasterClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // For fields that are looked up or rebuilt at run time: private to scripts and left out of
    // saved data.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    // The camera and priority getters are overrides in C++, so they are registered as virtual to
    // scripts too.
    const MemberOptions kVirtual{.flags = kMethodPublic | kMethodVirtual};
    const auto formerly = [](const char* name) { return Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString(name)); };
    Ref<E::NeedsComponentAttribute> needsCamera = New<E::NeedsComponentAttribute>(TypeOf<E::Camera>());
    ClassBuilder<PhysicsRaycaster>(image, kScriptUINamespace, "PhysicsRaycaster")
        .Parent<UIRaycasterBase>()
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Event/Physics Raycaster")))
        .Attribute(AttributeSpec{ClassOf<E::NeedsComponentAttribute>(), needsCamera.Get()})
        .Field("cachedCamera", &PhysicsRaycaster::cachedCamera, {.flags = kRunTime})
        .Field("hitLayerMask", &PhysicsRaycaster::hitLayerMask, {.flags = kFieldPublic})
        .Constructor<&PhysicsRaycaster::ctor>()
        .Method<&PhysicsRaycaster::get_castCamera>("get_castCamera", kVirtual)
        .Method<&PhysicsRaycaster::get_castDepth>("get_castDepth")
        .Method<&PhysicsRaycaster::get_effectiveLayerMask>("get_effectiveLayerMask")
        .Method<&PhysicsRaycaster::get_hitLayerMask>("get_hitLayerMask")
        .Method<&PhysicsRaycaster::set_hitLayerMask>("set_hitLayerMask")
        .Build();
    // Declares no fields of its own; the camera cache and layer mask come from the parent class
    // built just before.
    ClassBuilder<Physics2DRaycaster>(image, kScriptUINamespace, "Physics2DRaycaster")
        .Parent<PhysicsRaycaster>()
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Event/Physics 2D Raycaster")))
        .Constructor<&Physics2DRaycaster::ctor>()
        .Build();
    ClassBuilder<BlockingObjectKinds>(image, kScriptUINamespace, "BlockingObjectKinds")
        .Value("NoBlocking", BlockingObjectKinds::NoBlocking)
        .Value("Blocking2D", BlockingObjectKinds::Blocking2D)
        .Value("Blocking3D", BlockingObjectKinds::Blocking3D)
        .Value("BlockingAll", BlockingObjectKinds::BlockingAll)
        .Build();
    Ref<E::NeedsComponentAttribute> needsCanvas = New<E::NeedsComponentAttribute>(TypeOf<E::Canvas>());
    ClassBuilder<GraphicRaycaster>(image, kScriptUINamespace, "GraphicRaycaster")
        .Parent<UIRaycasterBase>()
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Event/Graphic Raycaster")))
        .Attribute(AttributeSpec{ClassOf<E::NeedsComponentAttribute>(), needsCanvas.Get()})
        .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics,
               {.flags = kFieldPublic, .attributes = {formerly("ignoreReversedGraphics")}})
        .Field("blockingObjects", &GraphicRaycaster::blockingObjects,
               {.flags = kFieldPublic, .attributes = {formerly("blockingObjects")}})
        .Field("blockingMask", &GraphicRaycaster::blockingMask, {.flags = kFieldPublic})
        .Field("m_Canvas", &GraphicRaycaster::m_Canvas, {.flags = kRunTime})
        .Field("m_RaycastResults", &GraphicRaycaster::m_RaycastResults, {.flags = kRunTime})
        .StaticField("s_SortedGraphics", &GraphicRaycaster::s_SortedGraphics, {.flags = kFieldPrivate})
        .Constructor<&GraphicRaycaster::ctor>()
        .Method<&GraphicRaycaster::get_castCamera>("get_castCamera", kVirtual)
        .Method<&GraphicRaycaster::get_sortOrderPriority>("get_sortOrderPriority", kVirtual)
        .Method<&GraphicRaycaster::get_renderOrderPriority>("get_renderOrderPriority", kVirtual)
        .Method<&GraphicRaycaster::get_ignoreReversedGraphics>("get_ignoreReversedGraphics")
        .Method<&GraphicRaycaster::set_ignoreReversedGraphics>("set_ignoreReversedGraphics")
        .Method<&GraphicRaycaster::get_blockingObjects>("get_blockingObjects")
        .Method<&GraphicRaycaster::set_blockingObjects>("set_blockingObjects")
        .Method<&GraphicRaycaster::CollectGraphicsUnderPoint>("CollectGraphicsUnderPoint")
        .Build();
}
} // namespace ScriptUI
