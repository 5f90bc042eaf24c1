/*
 * Turns a pixel offset measured from a screen edge, the screen centre or a reference object into a
 * world position, and moves the object there. Awake picks the camera and secures a reference
 * record of the component's own, Start caches the camera's pixel size and places the object, and
 * later changes go through ApplyPlacement. The sums are in ScreenToWorld; PlaceAtWorldPosition
 * runs them backwards to recover an offset from a world point. Reference objects have to be placed
 * before the placements that depend on them, because an Object alignment reads the reference's
 * present position.
 */
#include "TouchUI/Animation/ScreenPlacement.h"
#include <algorithm>
#include <vector>
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/ScreenPlacementSnapshot.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using KitScriptApi::IsLive;
using OrvelEngine::Camera;
using OrvelEngine::Transform;
using OrvelEngine::Vector3;

namespace
{
// The placed message is sent for every placement: its name is made once.
KitScriptApi::CachedScriptString s_PlacedMessage;

// The camera's local +z axis in world space. ApplyPlacement uses it as the normal of the plane
// that depth is measured from.
Vector3 PlacementCameraForward(Camera* camera)
{
    return camera->get_transform()->get_localToWorldMatrix().TransformVectorLinear(Vector3{0.0F, 0.0F, 1.0F});
}

void LogNoPlacementCamera(Transform* own)
{
    KitScriptApi::LogError(std::string(KitLiterals::kPlacementNoCameraBefore) + ScreenPlacement::NameOf(own) +
                           KitLiterals::kPlacementNoCameraAfter);
}
} // namespace

std::string ScreenPlacement::NameOf(Transform* transform)
{
    return transform != nullptr ? Durnex::StringToUtf8(transform->get_name()) : std::string();
}

void ScreenPlacement::ctor()
{
    SetDefaults();
    DurnexBehaviour::ctor();
}

// Relies on the zero fill for the fields it does not name, so keepDepth and trackTransformMoves
// begin false and both alignments wait for the record Awake makes. The offset's z of 1 puts a new
// object one unit in front of the camera rather than at the camera itself.
void ScreenPlacement::SetDefaults()
{
    screenOffset = Vector3{0.0F, 0.0F, 1.0F};
    placeReferencesFirst = true;
    editSnapshot = new ScreenPlacementSnapshot();
}

void ScreenPlacement::Awake()
{
    // A second run would choose the camera again and so undo a later AttachCamera.
    if (awakeDone)
        return;
    // The camera user on the same object brings its render camera.
    Durnex::Ref<SpriteRoot> user = GetComponent<SpriteRoot>();
    // The sprite root's camera replaces the stored one even when it is null; the next test then
    // falls back to the main camera.
    if (user.Get() != nullptr)
        viewCamera = user->viewCamera;
    if (!IsLive(viewCamera.Get()))
        viewCamera = Camera::get_main().Get();

    // A record that belongs to another placement came with a copy of that
    // component: this one gets its own with the same alignments.
    if (placementRef.Get() == nullptr)
        placementRef = PlacementReference::Make(this);
    else if (placementRef->get_script() != this)
        placementRef = PlacementReference::Make(this, placementRef.Get());
    // ApplyPlacement refuses to move anything until this is set, so it comes after the camera and
    // the record are in place.
    awakeDone = true;
}

void ScreenPlacement::CacheScreenSize()
{
    // Without a live camera the sizes keep their last values, which are zero before the first
    // successful read.
    if (!IsLive(viewCamera.Get()))
        return;
    screenWidth = viewCamera->get_pixelWidth();
    screenHeight = viewCamera->get_pixelHeight();
}

void ScreenPlacement::Start()
{
    if (startDone)
        return;
    // Set before placing, because ScreenToWorld calls Start again on the way down; with the flag
    // still false the two would call each other without end.
    startDone = true;
    CacheScreenSize();
    ApplyPlacementWithDependents();
}

// Follows anchorObject whatever the alignments say, so a reference that neither axis uses still
// counts as part of the chain.
ScreenPlacement* ScreenPlacement::ReferencePlacement()
{
    if (!IsLive(anchorObject.Get()))
        return nullptr;
    ScreenPlacement* reference = anchorObject->GetComponent<ScreenPlacement>().Get();
    return IsLive(reference) ? reference : nullptr;
}

void ScreenPlacement::ApplyPlacementWithDependents()
{
    // The chain this placement is relative to, nearest first; a cycle (which
    // only the authoring tools refuse) ends it at the first placement met
    // again, so each one is placed once.
    std::vector<ScreenPlacement*> chain;
    for (ScreenPlacement* p = this; p != nullptr && std::find(chain.begin(), chain.end(), p) == chain.end(); p = p->ReferencePlacement())
        chain.push_back(p);
    // Farthest reference first. If A is relative to B and B to C, the chain is A, B, C and the
    // placing order C, B, A, so A reads B's position after B has moved.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        ScreenPlacement* p = *it;
        // A reference whose Start has not run yet has no cached size, and a ScreenRight offset of
        // -50 would land at pixel -50 instead of 750 on an 800 wide screen. Marking it started
        // makes its own Start a no-op later.
        if (!p->startDone)
        {
            p->startDone = true;
            p->CacheScreenSize();
        }
        p->ApplyPlacement();
    }
}

Vector3 ScreenPlacement::ScreenToWorldPosition(Vector3 screen)
{
    return ScreenToWorld(get_transform().Get(), screen);
}

Vector3 ScreenPlacement::ScreenToWorld(Transform* own, Vector3 screen)
{
    // A caller may ask before the first Start, when the sizes are still zero. That first call also
    // places the object as a side effect; once started, it returns at once.
    Start();
    if (!IsLive(viewCamera.Get()))
    {
        LogNoPlacementCamera(own);
        // Giving back the present position means that ApplyPlacement leaves the object where it
        // is.
        return own->get_position();
    }
    const HorizontalReference horizontal = placementRef != nullptr ? placementRef->horizontal : HorizontalReference::ScreenLeft;
    const VerticalReference vertical = placementRef != nullptr ? placementRef->vertical : VerticalReference::ScreenTop;
    // The object's own screen point and the reference's are only asked for
    // when an axis needs them: most placements cost one camera transform.
    const bool useReference = horizontal == HorizontalReference::Object || vertical == VerticalReference::Object;
    const bool referenceLive = useReference && IsLive(anchorObject.Get());
    const Vector3 reference = referenceLive ? viewCamera->WorldToScreenPoint(anchorObject->get_position()) : Vector3{};
    // An axis set to Object without a live reference is treated like NoChange: it holds its
    // current pixel.
    const bool keepsCurrent = horizontal == HorizontalReference::NoChange || vertical == VerticalReference::NoChange ||
                              (useReference && !referenceLive);
    const Vector3 current = keepsCurrent ? viewCamera->WorldToScreenPoint(own->get_position()) : Vector3{};

    float x = screen.x;
    // On a screen 800 wide, a ScreenRight x of -50 gives pixel 750 and a ScreenCenter x of 10
    // gives 410.
    switch (horizontal)
    {
    case HorizontalReference::NoChange: x = current.x; break;
    case HorizontalReference::ScreenLeft: x = screen.x; break;
    case HorizontalReference::ScreenRight: x = screen.x + screenWidth; break;
    case HorizontalReference::ScreenCenter: x = screen.x + 0.5F * screenWidth; break;
    case HorizontalReference::Object: x = referenceLive ? screen.x + reference.x : current.x; break;
    }
    float y = screen.y;
    switch (vertical)
    {
    case VerticalReference::NoChange: y = current.y; break;
    case VerticalReference::ScreenTop: y = screen.y + screenHeight; break;
    case VerticalReference::ScreenBottom: y = screen.y; break;
    case VerticalReference::ScreenCenter: y = screen.y + 0.5F * screenHeight; break;
    case VerticalReference::Object: y = referenceLive ? screen.y + reference.y : current.y; break;
    }
    // The depth is the caller's z under all alignments, so NoChange holds the pixel and not
    // necessarily the world coordinate.
    return viewCamera->ScreenToWorldPoint(Vector3{x, y, screen.z});
}

Vector3 ScreenPlacement::ScreenToLocalPosition(Vector3 screen)
{
    return get_transform()->InverseTransformPoint(ScreenToWorldPosition(screen));
}

Vector3 ScreenPlacement::ScreenToLocalPositionFromCurrent(Vector3 screen)
{
    return ScreenToLocalPosition(screen) + get_transform()->get_localPosition();
}

// Moves this object only. Callers that need the references up to date use
// ApplyPlacementWithDependents.
void ScreenPlacement::ApplyPlacement()
{
    if (!awakeDone)
        return;
    Transform* own = get_transform().Get();
    if (keepDepth && IsLive(viewCamera.Get()))
    {
        const OrvelEngine::PlaneEquation cameraPlane =
            OrvelEngine::PlaneEquation::Make(PlacementCameraForward(viewCamera.Get()), viewCamera->get_transform()->get_position());
        const Vector3 current = own->get_position();
        // The measured depth overwrites whatever z the offset held. With the camera at z -10
        // looking along +z and the object at z 5, it becomes 15.
        screenOffset.z = cameraPlane.SignedDistanceTo(current);
        const Vector3 w = ScreenToWorld(own, screenOffset);
        // The world z is put back exactly, since a tilted camera or rounding can return a slightly
        // different one.
        own->set_position(Vector3{w.x, w.y, current.z});
    }
    else
    {
        own->set_position(ScreenToWorld(own, screenOffset));
    }
    // Tells the object's components it was placed; none needs to listen.
    SendMessage(s_PlacedMessage.Get(KitLiterals::kPlacementAppliedMessage), OrvelEngine::SendMessageOptions::DontRequireReceiver);
}

void ScreenPlacement::SetScreenPosition(int32_t x, int32_t y, float z)
{
    SetScreenPosition(static_cast<float>(x), static_cast<float>(y), z);
}

// Before Awake the offset is only stored, and Start applies it. References are not placed again
// here.
void ScreenPlacement::SetScreenPosition(float x, float y, float z)
{
    screenOffset = Vector3{x, y, z};
    ApplyPlacement();
}

void ScreenPlacement::AttachCamera(Camera* c)
{
    // A dead camera or a disabled component leaves the previous camera and sizes in force.
    if (!IsLive(c) || !get_enabled())
        return;
    viewCamera = c;
    // Read again even for the camera already in use, which is how RefreshCamera picks up a resized
    // screen.
    screenWidth = c->get_pixelWidth();
    screenHeight = c->get_pixelHeight();
    // While a scene is edited the references are placed first whatever the flag says.
    if (placeReferencesFirst || (KitScriptApi::IsEditor() && !KitScriptApi::IsPlaying()))
        ApplyPlacementWithDependents();
    else
        ApplyPlacement();
}

void ScreenPlacement::PlaceAtWorldPosition(Vector3 world)
{
    if (!IsLive(viewCamera.Get()))
        return;
    // The camera's size is read live here; placing uses the cached one.
    const Vector3 s = viewCamera->WorldToScreenPoint(world);
    const float width = viewCamera->get_pixelWidth();
    const float height = viewCamera->get_pixelHeight();
    const bool referenceLive = IsLive(anchorObject.Get());
    const Vector3 reference = referenceLive ? viewCamera->WorldToScreenPoint(anchorObject->get_position()) : Vector3{};
    const HorizontalReference horizontal = placementRef != nullptr ? placementRef->horizontal : HorizontalReference::ScreenLeft;
    const VerticalReference vertical = placementRef != nullptr ? placementRef->vertical : VerticalReference::ScreenTop;

    // Undoes the sums in ScreenToWorld: at pixel 750 on an 800 wide screen, ScreenRight stores
    // -50, which placing turns back into 750. NoChange, or Object without a live reference, leaves
    // the old offset on that axis.
    switch (horizontal)
    {
    case HorizontalReference::ScreenLeft: screenOffset.x = s.x; break;
    case HorizontalReference::ScreenRight: screenOffset.x = s.x - width; break;
    case HorizontalReference::ScreenCenter: screenOffset.x = s.x - 0.5F * width; break;
    case HorizontalReference::Object:
        if (referenceLive)
            screenOffset.x = s.x - reference.x;
        break;
    default: break;
    }
    switch (vertical)
    {
    case VerticalReference::ScreenTop: screenOffset.y = s.y - height; break;
    case VerticalReference::ScreenBottom: screenOffset.y = s.y; break;
    case VerticalReference::ScreenCenter: screenOffset.y = s.y - 0.5F * height; break;
    case VerticalReference::Object:
        if (referenceLive)
            screenOffset.y = s.y - reference.y;
        break;
    default: break;
    }
    screenOffset.z = s.z;
    if (placeReferencesFirst)
        ApplyPlacementWithDependents();
    else
        ApplyPlacement();
}

// Absolute pixels from the bottom left, not the offset from the chosen reference. Without a camera
// the answer is zero, the same as a point in the corner.
Vector3 ScreenPlacement::GetScreenPoint()
{
    Transform* own = get_transform().Get();
    if (!IsLive(viewCamera.Get()))
    {
        LogNoPlacementCamera(own);
        return Vector3{};
    }
    return viewCamera->WorldToScreenPoint(own->get_position());
}

// A null placement, or a chain that simply ends, is valid.
bool ScreenPlacement::IsReferenceChainValid(ScreenPlacement* p)
{
    std::vector<ScreenPlacement*> visited;
    for (ScreenPlacement* current = p; current != nullptr; current = current->ReferencePlacement())
    {
        if (std::find(visited.begin(), visited.end(), current) != visited.end())
            return false;
        visited.push_back(current);
    }
    return true;
}

void ScreenPlacement::CaptureSnapshot()
{
    if (KitScriptApi::IsPlaying())
        return;
    // After ReleaseHeapParts there is no snapshot; a new one is filled at once so that the
    // comparison below starts from the present settings.
    if (editSnapshot == nullptr)
    {
        editSnapshot = new ScreenPlacementSnapshot();
        editSnapshot->Capture(this);
    }
    // Runs before the comparison because it may clear the reference object, which HasChanged then
    // reports as a change.
    editSnapshot->Check(this);
    if (editSnapshot->HasChanged(this))
    {
        AttachCamera(viewCamera.Get());
        // Captured after placing, so the move just made is not taken for a hand move next time.
        editSnapshot->Capture(this);
    }
}

void ScreenPlacement::OnDestroy()
{
    ReleaseHeapParts();
}

void ScreenPlacement::Finalize()
{
    ReleaseHeapParts();
}

// OnDestroy and Finalize may both get here; with the pointer cleared, the second delete acts on
// null and does nothing.
void ScreenPlacement::ReleaseHeapParts()
{
    delete editSnapshot;
    editSnapshot = nullptr;
}
