#pragma once
// The engine services screen placement calls, each one script call of the
// engine's script API (ScriptApiPlacementEngine): cameras and their screen
// transforms, transforms, the placement's own object, and the log. Tests
// install their own where cameras have no script bodies yet.
#include <string>
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
class Camera;
class Transform;
} // namespace OrvelEngine

class ScreenPlacement;

class PlacementEngine
{
public:
    virtual ~PlacementEngine() = default;

    // Engine object equality with null: false for null and destroyed objects.
    virtual bool IsLive(const void* engineObject) = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsEditor() = 0;
    virtual void LogError(const std::string& text) = 0;

    // The placement's own object.
    virtual OrvelEngine::Transform* TransformOf(ScreenPlacement& placement) = 0;
    virtual bool IsEnabled(ScreenPlacement& placement) = 0;
    // The render camera of the camera-user component on the same object;
    // `found` false when the object has none.
    virtual OrvelEngine::Camera* CameraUserCamera(ScreenPlacement& placement, bool& found) = 0;
    // Tells the object's components that it was placed (no receiver needed).
    virtual void SendPlacedMessage(ScreenPlacement& placement) = 0;

    // Transforms.
    virtual std::string NameOf(OrvelEngine::Transform* transform) = 0;
    virtual OrvelEngine::Vector3 Position(OrvelEngine::Transform* transform) = 0;
    virtual void SetPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 position) = 0;
    virtual OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* transform) = 0;
    virtual OrvelEngine::Vector3 InverseTransformPoint(OrvelEngine::Transform* transform, OrvelEngine::Vector3 point) = 0;
    // The screen placement on the transform's object, or null.
    virtual ScreenPlacement* PlacementOn(OrvelEngine::Transform* transform) = 0;

    // Cameras.
    virtual OrvelEngine::Camera* MainCamera() = 0;
    virtual float PixelWidth(OrvelEngine::Camera* camera) = 0;
    virtual float PixelHeight(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Vector3 CameraPosition(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera* camera) = 0;
    virtual OrvelEngine::Vector3 WorldToScreenPoint(OrvelEngine::Camera* camera, OrvelEngine::Vector3 world) = 0;
    virtual OrvelEngine::Vector3 ScreenToWorldPoint(OrvelEngine::Camera* camera, OrvelEngine::Vector3 screen) = 0;
};

// The engine placements use: the script API's unless one was installed.
PlacementEngine& GetPlacementEngine();
// Installs an engine (null puts the script API's back); answers the previous one.
PlacementEngine* SetPlacementEngine(PlacementEngine* engine);
