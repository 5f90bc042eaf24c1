/*
 * Placement code reaches cameras, transforms and liveness through one installed engine, and this
 * one answers from plain records whose addresses double as engine pointers. Tests create cameras,
 * objects and placements through the engine, which owns them until it is destroyed. A shared set
 * of live addresses decides what counts as existing, apart from the memory itself, so a killed
 * record can still be read. Position writes, placed messages, camera conversions and errors are
 * kept for tests to check.
 */
#pragma once
// Screen placement's engine for tests: perspective cameras looking down +z
// (a pinhole with `focal` pixels per unit at depth 1, screen origin at the
// bottom left), objects as records with a world position and a parent
// position, placements constructed as the runtime does (zero-filled, then
// the script constructor's defaults). Kill makes an object, camera or
// placement compare equal to null.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>
#include "TouchUI/Animation/PlacementEngine.h"
#include "TouchUI/Animation/ScreenPlacement.h"

namespace kit_test
{
struct PlacementCamera
{
    float pixelWidth = 1024.0F, pixelHeight = 768.0F;
    // Ten units behind the origin, so an object at z = 0 has depth 10.
    OrvelEngine::Vector3 position{0.0F, 0.0F, -10.0F};
    float focal = 600.0F;

    // The returned z is the depth in front of the camera. With the defaults, (1, 0, 0) has depth
    // 10 and lands at x = 512 + 1 * 600 / 10 = 572, y = 384. The point's z must differ from the
    // camera's, since the depth is the divisor.
    OrvelEngine::Vector3 WorldToScreen(OrvelEngine::Vector3 w) const
    {
        const float x = w.x - position.x, y = w.y - position.y, z = w.z - position.z;
        return {0.5F * pixelWidth + x * focal / z, 0.5F * pixelHeight + y * focal / z, z};
    }
    // Inverse of WorldToScreen, with s.z read as depth and not as a world z. (572, 384, 10) gives
    // x = 60 * 10 / 600 = 1, y = 0 and z = -10 + 10 = 0.
    OrvelEngine::Vector3 ScreenToWorld(OrvelEngine::Vector3 s) const
    {
        return {position.x + (s.x - 0.5F * pixelWidth) * s.z / focal, position.y + (s.y - 0.5F * pixelHeight) * s.z / focal, position.z + s.z};
    }
    // The result is only a handle to pass through the engine interface and cast back in Cam. It
    // has the record's own address, so IsLive and Kill accept either form.
    OrvelEngine::Camera* AsCamera() { return reinterpret_cast<OrvelEngine::Camera*>(this); }
};

struct PlacementObject
{
    std::string name;
    OrvelEngine::Vector3 position{};
    // Used only by LocalPosition. Changing it does not move the object, because `position` is
    // already in world space.
    OrvelEngine::Vector3 parentPosition{};
    ScreenPlacement* placement = nullptr;
    bool enabled = true;
    bool hasCameraUser = false;
    // Handed out by CameraUserCamera whatever hasCameraUser says, so a test can script a camera
    // user that has no camera.
    OrvelEngine::Camera* cameraUserCamera = nullptr;
    int placedMessages = 0;
    // Counts SetPosition calls, including ones that write an unchanged position. The starting
    // position from NewObject is not counted.
    int positionWrites = 0;
    OrvelEngine::Transform* AsTransform() { return reinterpret_cast<OrvelEngine::Transform*>(this); }
};

class RecordingPlacementEngine : public PlacementEngine
{
public:
    RecordingPlacementEngine() { m_Previous = SetPlacementEngine(this); }
    ~RecordingPlacementEngine() override
    {
        // The previous engine is back in place before the placements are finalized. The records
        // are members and are destroyed after this body, so they still exist while the releases
        // run.
        SetPlacementEngine(m_Previous);
        for (auto& release : m_Releases)
            release();
    }

    // The new camera is live but not the main one; a test assigns mainCamera itself. Each record
    // has its own allocation, so the returned pointer stays valid as the list grows.
    PlacementCamera* NewCamera()
    {
        m_Cameras.push_back(std::make_unique<PlacementCamera>());
        m_Live.insert(m_Cameras.back().get());
        return m_Cameras.back().get();
    }
    PlacementObject* NewObject(const std::string& name, OrvelEngine::Vector3 position = {})
    {
        m_Objects.push_back(std::make_unique<PlacementObject>());
        PlacementObject* object = m_Objects.back().get();
        object->name = name;
        object->position = position;
        m_Live.insert(object);
        return object;
    }
    // A placement on a new object of that name; not yet awake.
    ScreenPlacement* NewPlacement(const std::string& name, OrvelEngine::Vector3 position = {})
    {
        void* memory = ::operator new(sizeof(ScreenPlacement));
        std::memset(memory, 0, sizeof(ScreenPlacement));
        ScreenPlacement* placement = ::new (memory) ScreenPlacement();
        placement->SetDefaults();
        // The memory came from ::operator new, so teardown is spelled out: finalize, run the
        // destructor, then free the raw memory.
        m_Releases.push_back([placement] {
            placement->Finalize();
            placement->~ScreenPlacement();
            ::operator delete(placement);
        });
        PlacementObject* object = NewObject(name, position);
        object->placement = placement;
        m_ObjectOf[placement] = object;
        // The placement and its object are registered as live separately, so killing one leaves
        // the other alive.
        m_Live.insert(placement);
        return placement;
    }
    // at() throws for a placement that NewPlacement did not make.
    PlacementObject& ObjectOf(ScreenPlacement* placement) { return *m_ObjectOf.at(placement); }
    static PlacementObject* Of(OrvelEngine::Transform* transform) { return reinterpret_cast<PlacementObject*>(transform); }
    // Removes the address from the live set only. The record keeps its memory, so the address
    // cannot be reused by a later object and come back to life.
    void Kill(const void* object) { m_Live.erase(object); }

    bool IsLive(const void* engineObject) override { return engineObject != nullptr && m_Live.count(engineObject) != 0; }
    bool IsPlaying() override { return playing; }
    bool IsEditor() override { return editor; }
    void LogError(const std::string& text) override { errors.push_back(text); }

    OrvelEngine::Transform* TransformOf(ScreenPlacement& placement) override { return ObjectOf(&placement).AsTransform(); }
    bool IsEnabled(ScreenPlacement& placement) override { return ObjectOf(&placement).enabled; }
    OrvelEngine::Camera* CameraUserCamera(ScreenPlacement& placement, bool& found) override
    {
        found = ObjectOf(&placement).hasCameraUser;
        return ObjectOf(&placement).cameraUserCamera;
    }
    void SendPlacedMessage(ScreenPlacement& placement) override { ++ObjectOf(&placement).placedMessages; }

    std::string NameOf(OrvelEngine::Transform* transform) override { return Of(transform)->name; }
    OrvelEngine::Vector3 Position(OrvelEngine::Transform* transform) override { return Of(transform)->position; }
    void SetPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 position) override
    {
        Of(transform)->position = position;
        ++Of(transform)->positionWrites;
    }
    OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* transform) override
    {
        // Plain subtraction, with no parent rotation or scale: world (5, 2, 0) under a parent at
        // (3, 0, 0) gives (2, 2, 0).
        return Of(transform)->position - Of(transform)->parentPosition;
    }
    OrvelEngine::Vector3 InverseTransformPoint(OrvelEngine::Transform* transform, OrvelEngine::Vector3 point) override
    {
        // Treats the object as unrotated and unscaled, so only its position is taken off.
        return point - Of(transform)->position;
    }
    ScreenPlacement* PlacementOn(OrvelEngine::Transform* transform) override { return Of(transform)->placement; }

    // The null test comes first because AsCamera is a member function and must not be called
    // through a null pointer.
    OrvelEngine::Camera* MainCamera() override { return mainCamera != nullptr ? mainCamera->AsCamera() : nullptr; }
    float PixelWidth(OrvelEngine::Camera* camera) override { return Cam(camera).pixelWidth; }
    float PixelHeight(OrvelEngine::Camera* camera) override { return Cam(camera).pixelHeight; }
    OrvelEngine::Vector3 CameraPosition(OrvelEngine::Camera* camera) override { return Cam(camera).position; }
    // Fixed at +z, in line with WorldToScreen and ScreenToWorld, which measure depth along z.
    OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera*) override { return {0.0F, 0.0F, 1.0F}; }
    OrvelEngine::Vector3 WorldToScreenPoint(OrvelEngine::Camera* camera, OrvelEngine::Vector3 world) override
    {
        // Both directions share this counter, so a round trip through the screen adds two.
        ++cameraTransforms;
        return Cam(camera).WorldToScreen(world);
    }
    OrvelEngine::Vector3 ScreenToWorldPoint(OrvelEngine::Camera* camera, OrvelEngine::Vector3 screen) override
    {
        ++cameraTransforms;
        return Cam(camera).ScreenToWorld(screen);
    }

    bool playing = true;
    bool editor = false;
    PlacementCamera* mainCamera = nullptr;
    std::vector<std::string> errors;
    int cameraTransforms = 0;

private:
    static PlacementCamera& Cam(OrvelEngine::Camera* camera) { return *reinterpret_cast<PlacementCamera*>(camera); }

    std::vector<std::unique_ptr<PlacementCamera>> m_Cameras;
    std::vector<std::unique_ptr<PlacementObject>> m_Objects;
    std::unordered_map<ScreenPlacement*, PlacementObject*> m_ObjectOf;
    // Addresses of cameras, objects and placements together; IsLive answers from this set alone.
    std::unordered_set<const void*> m_Live;
    std::vector<std::function<void()>> m_Releases;
    PlacementEngine* m_Previous = nullptr;
};
} // namespace kit_test
