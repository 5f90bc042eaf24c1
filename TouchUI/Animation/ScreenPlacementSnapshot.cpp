#include "TouchUI/Animation/ScreenPlacementSnapshot.h"
#include "TouchUI/Animation/PlacementEngine.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/KitLiterals.h"

using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

namespace
{
// The kit's "moved" test: a squared distance of 9.9999994e-11 or more.
bool Moved(Vector3 a, Vector3 b)
{
    const Vector3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    return d.x * d.x + d.y * d.y + d.z * d.z >= 9.9999994e-11F;
}
} // namespace

void ScreenPlacementSnapshot::Capture(ScreenPlacement* p)
{
    PlacementEngine& engine = GetPlacementEngine();
    pos = engine.Position(engine.TransformOf(*p));
    screenOffset = p->screenOffset;
    placementRef.Copy(p->placementRef);
    anchorObject = p->anchorObject;
    viewCamera = p->viewCamera;
    if (engine.IsLive(viewCamera))
        screenSize = Vector2{engine.PixelWidth(viewCamera), engine.PixelHeight(viewCamera)};
}

bool ScreenPlacementSnapshot::Check(ScreenPlacement* p)
{
    const PlacementReference* alignment = p->placementRef;
    if (alignment == nullptr || (alignment->horizontal != HorizontalReference::Object && alignment->vertical != VerticalReference::Object))
        p->anchorObject = nullptr;
    if (p->anchorObject != nullptr && !ScreenPlacement::IsReferenceChainValid(p))
    {
        PlacementEngine& engine = GetPlacementEngine();
        engine.LogError(std::string(KitLiterals::kPlacementCycleBefore) + engine.NameOf(engine.TransformOf(*p)) +
                        KitLiterals::kPlacementCycleMiddle + engine.NameOf(p->anchorObject) + KitLiterals::kPlacementCycleAfter);
        p->anchorObject = nullptr;
    }
    return true;
}

bool ScreenPlacementSnapshot::HasChanged(ScreenPlacement* p)
{
    PlacementEngine& engine = GetPlacementEngine();
    const Vector3 current = engine.Position(engine.TransformOf(*p));
    if (Moved(current, pos))
    {
        if (p->trackTransformMoves)
            p->PlaceAtWorldPosition(current);
        else
            p->ApplyPlacement();
        return true;
    }
    if (Moved(p->screenOffset, screenOffset))
        return true;
    if (engine.IsLive(viewCamera) && engine.IsLive(p->viewCamera) &&
        (engine.PixelWidth(p->viewCamera) != screenSize.x || engine.PixelHeight(p->viewCamera) != screenSize.y))
        return true;
    return p->placementRef == nullptr || !placementRef.Equals(p->placementRef) || p->viewCamera != viewCamera ||
           p->anchorObject != anchorObject;
}
