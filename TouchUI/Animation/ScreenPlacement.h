#pragma once
// Keeps its object at a position given in screen pixels of a camera,
// measured from a screen edge, the screen centre or another placed object's
// screen position; the depth is the distance in front of the camera. The
// camera's pixel size is cached at Start and AttachCamera, so placing costs
// two or three camera transforms and no allocation.
//
// A script component: zero-filled on creation, `ctor` sets the defaults.
// The snapshot lives on the C++ heap and is let go in OnDestroy or, failing
// that, Finalize.
#include <cstdint>
#include <string>
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/PlacementReference.h"

namespace OrvelEngine
{
class Camera;
class Transform;
} // namespace OrvelEngine

class ScreenPlacementSnapshot;

class ScreenPlacement : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in declaration order (see SetDefaults). The camera, the
    // reference record and the reference object are stored with the scene.
    Durnex::Ref<OrvelEngine::Camera> viewCamera;
    // x, y in pixels from the reference `placementRef` chooses; z the
    // distance in front of the camera.
    OrvelEngine::Vector3 screenOffset;
    // Take the depth from the object's distance to the camera plane and
    // keep the object's world z.
    bool keepDepth;
    Durnex::Ref<PlacementReference> placementRef;
    Durnex::Ref<OrvelEngine::Transform> anchorObject;
    // Re-placing after a camera change or a drag positions the chain of
    // placements this one is relative to first.
    bool placeReferencesFirst;
    // In the authoring tools a hand move rewrites screenOffset instead of
    // snapping the object back.
    bool trackTransformMoves;
    float screenWidth;
    float screenHeight;
    ScreenPlacementSnapshot* editSnapshot;
    bool awakeDone;
    bool startDone;

    void ctor();
    void SetDefaults();

    // The first two overridable operations, in slot order.
    virtual void Awake();
    virtual void AttachCamera(OrvelEngine::Camera* c);

    void Start();
    void ApplyPlacementWithDependents();
    void ApplyPlacement();
    void SetScreenPosition(int32_t x, int32_t y, float z);
    void SetScreenPosition(float x, float y, float z);
    OrvelEngine::Camera* get_ViewCamera() const { return viewCamera.Get(); }
    // Re-apply the current camera.
    void AttachCamera() { AttachCamera(viewCamera.Get()); }
    void RefreshCamera() { AttachCamera(viewCamera.Get()); }
    // Takes a camera through the overridable AttachCamera (also the text
    // mesh's name for it; see TouchUI/KitAliases.h).
    void SetCamera(OrvelEngine::Camera* c) { AttachCamera(c); }

    // Sets screenOffset so that the placement puts the object at `world`.
    void PlaceAtWorldPosition(OrvelEngine::Vector3 world);
    OrvelEngine::Vector3 GetScreenPoint();
    OrvelEngine::Vector3 ScreenToWorldPosition(OrvelEngine::Vector3 screen);
    // That world point in the object's own local frame.
    OrvelEngine::Vector3 ScreenToLocalPosition(OrvelEngine::Vector3 screen);
    // The same plus the object's current local position.
    OrvelEngine::Vector3 ScreenToLocalPositionFromCurrent(OrvelEngine::Vector3 screen);

    // False when following the reference objects' placements from `p`
    // meets a placement twice.
    static bool IsReferenceChainValid(ScreenPlacement* p);

    // Authoring tools only (nothing while playing): compares with the
    // snapshot and applies what changed. Both settings notifications call it.
    void CaptureSnapshot();
    void OnValidate() { CaptureSnapshot(); }
    void OnDrawGizmos() { CaptureSnapshot(); }

    void OnDestroy();
    void Finalize() override;

    // The placement the reference object carries, when both are live.
    ScreenPlacement* ReferencePlacement();
    // A transform's object's name for messages; empty for none.
    static std::string NameOf(OrvelEngine::Transform* transform);

private:
    OrvelEngine::Vector3 ScreenToWorld(OrvelEngine::Transform* own, OrvelEngine::Vector3 screen);
    void CacheScreenSize();
    void ReleaseHeapParts();
};
