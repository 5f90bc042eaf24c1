#include "TouchUI/Animation/ScreenPlacement.h"
#include <algorithm>
#include <vector>
#include "ScriptAPI/PlaneEquation.h"
#include "TouchUI/Animation/PlacementEngine.h"
#include "TouchUI/Animation/ScreenPlacementSnapshot.h"
#include "TouchUI/KitLiterals.h"

using OrvelEngine::Camera;
using OrvelEngine::Transform;
using OrvelEngine::Vector3;

void ScreenPlacement::ctor()
{
    SetDefaults();
    DurnexBehaviour::ctor();
}

void ScreenPlacement::SetDefaults()
{
    screenOffset = Vector3{0.0F, 0.0F, 1.0F};
    placeReferencesFirst = true;
    editSnapshot = new ScreenPlacementSnapshot();
}

void ScreenPlacement::Awake()
{
    if (awakeDone)
        return;
    PlacementEngine& engine = GetPlacementEngine();
    bool found = false;
    Camera* userCamera = engine.CameraUserCamera(*this, found);
    if (found)
        viewCamera = userCamera;
    if (!engine.IsLive(viewCamera))
        viewCamera = engine.MainCamera();

    // A record that belongs to another placement came with a copy of that
    // component: this one gets its own with the same alignments.
    if (placementRef == nullptr)
        placementRef = new PlacementReference(this);
    else if (placementRef->get_script() != this)
        placementRef = new PlacementReference(this, placementRef);
    awakeDone = true;
}

void ScreenPlacement::CacheScreenSize()
{
    PlacementEngine& engine = GetPlacementEngine();
    if (!engine.IsLive(viewCamera))
        return;
    screenWidth = engine.PixelWidth(viewCamera);
    screenHeight = engine.PixelHeight(viewCamera);
}

void ScreenPlacement::Start()
{
    if (startDone)
        return;
    startDone = true;
    CacheScreenSize();
    ApplyPlacementWithDependents();
}

ScreenPlacement* ScreenPlacement::ReferencePlacement()
{
    PlacementEngine& engine = GetPlacementEngine();
    if (!engine.IsLive(anchorObject))
        return nullptr;
    ScreenPlacement* reference = engine.PlacementOn(anchorObject);
    return engine.IsLive(reference) ? reference : nullptr;
}

void ScreenPlacement::ApplyPlacementWithDependents()
{
    // The chain this placement is relative to, nearest first; a cycle (which
    // only the authoring tools refuse) ends it at the first placement met
    // again, so each one is placed once.
    std::vector<ScreenPlacement*> chain;
    for (ScreenPlacement* p = this; p != nullptr && std::find(chain.begin(), chain.end(), p) == chain.end(); p = p->ReferencePlacement())
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        ScreenPlacement* p = *it;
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
    PlacementEngine& engine = GetPlacementEngine();
    return ScreenToWorld(engine, engine.TransformOf(*this), screen);
}

Vector3 ScreenPlacement::ScreenToWorld(PlacementEngine& engine, Transform* own, Vector3 screen)
{
    Start();
    if (!engine.IsLive(viewCamera))
    {
        engine.LogError(std::string(KitLiterals::kPlacementNoCameraBefore) + engine.NameOf(own) + KitLiterals::kPlacementNoCameraAfter);
        return engine.Position(own);
    }
    const HorizontalReference horizontal = placementRef != nullptr ? placementRef->horizontal : HorizontalReference::ScreenLeft;
    const VerticalReference vertical = placementRef != nullptr ? placementRef->vertical : VerticalReference::ScreenTop;
    // The object's own screen point and the reference's are only asked for
    // when an axis needs them: most placements cost one camera transform.
    const bool useReference = horizontal == HorizontalReference::Object || vertical == VerticalReference::Object;
    const bool referenceLive = useReference && engine.IsLive(anchorObject);
    const Vector3 reference = referenceLive ? engine.WorldToScreenPoint(viewCamera, engine.Position(anchorObject)) : Vector3{};
    const bool keepsCurrent = horizontal == HorizontalReference::NoChange || vertical == VerticalReference::NoChange ||
                              (useReference && !referenceLive);
    const Vector3 current = keepsCurrent ? engine.WorldToScreenPoint(viewCamera, engine.Position(own)) : Vector3{};

    float x = screen.x;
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
    return engine.ScreenToWorldPoint(viewCamera, Vector3{x, y, screen.z});
}

Vector3 ScreenPlacement::ScreenToLocalPosition(Vector3 screen)
{
    PlacementEngine& engine = GetPlacementEngine();
    return engine.InverseTransformPoint(engine.TransformOf(*this), ScreenToWorldPosition(screen));
}

Vector3 ScreenPlacement::ScreenToLocalPositionFromCurrent(Vector3 screen)
{
    PlacementEngine& engine = GetPlacementEngine();
    return ScreenToLocalPosition(screen) + engine.LocalPosition(engine.TransformOf(*this));
}

void ScreenPlacement::ApplyPlacement()
{
    if (!awakeDone)
        return;
    PlacementEngine& engine = GetPlacementEngine();
    Transform* own = engine.TransformOf(*this);
    if (keepDepth && engine.IsLive(viewCamera))
    {
        const OrvelEngine::PlaneEquation cameraPlane =
            OrvelEngine::PlaneEquation::Make(engine.CameraForward(viewCamera), engine.CameraPosition(viewCamera));
        const Vector3 current = engine.Position(own);
        screenOffset.z = cameraPlane.SignedDistanceTo(current);
        const Vector3 w = ScreenToWorld(engine, own, screenOffset);
        engine.SetPosition(own, Vector3{w.x, w.y, current.z});
    }
    else
    {
        engine.SetPosition(own, ScreenToWorld(engine, own, screenOffset));
    }
    engine.SendPlacedMessage(*this);
}

void ScreenPlacement::SetScreenPosition(int32_t x, int32_t y, float z)
{
    SetScreenPosition(static_cast<float>(x), static_cast<float>(y), z);
}

void ScreenPlacement::SetScreenPosition(float x, float y, float z)
{
    screenOffset = Vector3{x, y, z};
    ApplyPlacement();
}

void ScreenPlacement::AttachCamera(Camera* c)
{
    PlacementEngine& engine = GetPlacementEngine();
    if (!engine.IsLive(c) || !engine.IsEnabled(*this))
        return;
    viewCamera = c;
    screenWidth = engine.PixelWidth(c);
    screenHeight = engine.PixelHeight(c);
    if (placeReferencesFirst || (engine.IsEditor() && !engine.IsPlaying()))
        ApplyPlacementWithDependents();
    else
        ApplyPlacement();
}

void ScreenPlacement::PlaceAtWorldPosition(Vector3 world)
{
    PlacementEngine& engine = GetPlacementEngine();
    if (!engine.IsLive(viewCamera))
        return;
    // The camera's size is read live here; placing uses the cached one.
    const Vector3 s = engine.WorldToScreenPoint(viewCamera, world);
    const float width = engine.PixelWidth(viewCamera);
    const float height = engine.PixelHeight(viewCamera);
    const bool referenceLive = engine.IsLive(anchorObject);
    const Vector3 reference = referenceLive ? engine.WorldToScreenPoint(viewCamera, engine.Position(anchorObject)) : Vector3{};
    const HorizontalReference horizontal = placementRef != nullptr ? placementRef->horizontal : HorizontalReference::ScreenLeft;
    const VerticalReference vertical = placementRef != nullptr ? placementRef->vertical : VerticalReference::ScreenTop;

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

Vector3 ScreenPlacement::GetScreenPoint()
{
    PlacementEngine& engine = GetPlacementEngine();
    Transform* own = engine.TransformOf(*this);
    if (!engine.IsLive(viewCamera))
    {
        engine.LogError(std::string(KitLiterals::kPlacementNoCameraBefore) + engine.NameOf(own) + KitLiterals::kPlacementNoCameraAfter);
        return Vector3{};
    }
    return engine.WorldToScreenPoint(viewCamera, engine.Position(own));
}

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
    if (GetPlacementEngine().IsPlaying())
        return;
    if (editSnapshot == nullptr)
    {
        editSnapshot = new ScreenPlacementSnapshot();
        editSnapshot->Capture(this);
    }
    editSnapshot->Check(this);
    if (editSnapshot->HasChanged(this))
    {
        AttachCamera(viewCamera);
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

void ScreenPlacement::ReleaseHeapParts()
{
    // A record copied from another placement is that one's to let go.
    if (placementRef != nullptr && placementRef->get_script() == this)
        delete placementRef;
    placementRef = nullptr;
    delete editSnapshot;
    editSnapshot = nullptr;
}
