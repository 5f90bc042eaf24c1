/*
 * Detects edits to a placement by comparing its present state with the values last captured. The
 * placement's CaptureSnapshot drives it in a fixed order: Check tidies the reference object,
 * HasChanged compares, and Capture records the new state once the change has been applied.
 * HasChanged is more than a test, since it moves the object or rewrites its offset when the
 * position differs.
 */
#include "TouchUI/Animation/ScreenPlacementSnapshot.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"

using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

namespace
{
// The kit's "moved" test: a squared distance of 9.9999994e-11 or more.
bool Moved(Vector3 a, Vector3 b)
{
    // Comparing squares avoids a root; the limit corresponds to a distance of about 0.00001.
    const Vector3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    return d.x * d.x + d.y * d.y + d.z * d.z >= 9.9999994e-11F;
}
} // namespace

void ScreenPlacementSnapshot::Capture(ScreenPlacement* p)
{
    pos = p->get_transform()->get_position();
    screenOffset = p->screenOffset;
    // Without a record the alignments captured earlier stay, and HasChanged reports a change until
    // there is one.
    if (const PlacementReference* record = p->placementRef.Get())
    {
        horizontal = record->horizontal;
        vertical = record->vertical;
    }
    anchorObject = p->anchorObject.Get();
    viewCamera = p->viewCamera.Get();
    if (KitScriptApi::IsLive(viewCamera))
        screenSize = Vector2{viewCamera->get_pixelWidth(), viewCamera->get_pixelHeight()};
}

bool ScreenPlacementSnapshot::Check(ScreenPlacement* p)
{
    const PlacementReference* alignment = p->placementRef.Get();
    // A reference that no axis uses is dropped first, so it cannot fail the cycle test below.
    if (alignment == nullptr || (alignment->horizontal != HorizontalReference::Object && alignment->vertical != VerticalReference::Object))
        p->anchorObject = nullptr;
    if (p->anchorObject.Get() != nullptr && !ScreenPlacement::IsReferenceChainValid(p))
    {
        KitScriptApi::LogError(std::string(KitLiterals::kPlacementCycleBefore) + ScreenPlacement::NameOf(p->get_transform().Get()) +
                               KitLiterals::kPlacementCycleMiddle + ScreenPlacement::NameOf(p->anchorObject.Get()) +
                               KitLiterals::kPlacementCycleAfter);
        p->anchorObject = nullptr;
    }
    return true;
}

bool ScreenPlacementSnapshot::HasChanged(ScreenPlacement* p)
{
    const Vector3 current = p->get_transform()->get_position();
    if (Moved(current, pos))
    {
        // Tracking turns the new position into an offset; otherwise the stored offset pulls the
        // object back.
        if (p->trackTransformMoves)
            p->PlaceAtWorldPosition(current);
        else
            p->ApplyPlacement();
        return true;
    }
    if (Moved(p->screenOffset, screenOffset))
        return true;
    // Sizes are compared only while both cameras are live, because reading them goes through the
    // camera.
    if (KitScriptApi::IsLive(viewCamera) && KitScriptApi::IsLive(p->viewCamera.Get()) &&
        (p->viewCamera->get_pixelWidth() != screenSize.x || p->viewCamera->get_pixelHeight() != screenSize.y))
        return true;
    const PlacementReference* record = p->placementRef.Get();
    return record == nullptr || record->horizontal != horizontal || record->vertical != vertical ||
           p->viewCamera.Get() != viewCamera || p->anchorObject.Get() != anchorObject;
}
