#pragma once
// The placement settings that matter, kept while a scene is edited: a
// setting changed directly in the fields (or the object moved by hand, or
// the camera resized) is found by comparing with the snapshot, and the
// placement is applied again.
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/PlacementReference.h"

namespace OrvelEngine
{
class Camera;
class Transform;
} // namespace OrvelEngine

class ScreenPlacementSnapshot
{
public:
    virtual ~ScreenPlacementSnapshot() = default;

    virtual void Capture(ScreenPlacement* p);
    // Drops a reference object the alignments do not use, and one that
    // would close a cycle of placements (logged). Always true.
    virtual bool Check(ScreenPlacement* p);
    // True when something changed since the capture; a moved object is
    // placed again (or, tracking moves, its offset follows the move) here.
    virtual bool HasChanged(ScreenPlacement* p);

    OrvelEngine::Vector3 pos{};
    OrvelEngine::Vector3 screenOffset{};
    // The reference record's two alignments (a record of its own, with
    // the defaults and no owner, until the first capture).
    HorizontalReference horizontal = HorizontalReference::ScreenLeft;
    VerticalReference vertical = VerticalReference::ScreenTop;
    OrvelEngine::Transform* anchorObject = nullptr;
    OrvelEngine::Camera* viewCamera = nullptr;
    OrvelEngine::Vector2 screenSize{};
};
