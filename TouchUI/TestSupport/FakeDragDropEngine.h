/*
 * Becomes the current drag engine when constructed and puts the earlier one back when destroyed,
 * so code under test reaches these overrides while the object lives. Engine handles are cast back
 * to test records: a transform leads through its part to the animated object that owns it, and a
 * camera handle is the test camera itself. World positions are not stored but summed on demand
 * from local ones along the parent map. PointerAt() builds its ray with the same
 * ScreenPointToRay() that the code under test calls, so both agree on where a screen point lies.
 */
#pragma once
// The dragged control's engine for tests, over the objects of the
// recording animation engine (so a return animation and a drag move the
// same positions). A parent only translates: world = parent world + local.
// Cameras look down +z from their position; a screen point (x, y) casts
// from (x, y) plus the camera's position, straight ahead. Messages sent are
// logged with their event kind.
#include <map>
#include <string>
#include <vector>
#include "TouchUI/Input/DragDropEngine.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"

namespace kit_test
{
struct FakeDragCamera
{
    OrvelEngine::Vector3 position{0.0F, 0.0F, -100.0F};
    // Only the type of the pointer changes, and Cam() casts it back, so a camera handle given to
    // this engine must have come from here.
    OrvelEngine::Camera* AsCamera() { return reinterpret_cast<OrvelEngine::Camera*>(this); }
};

struct SentDragMessage
{
    OrvelEngine::GameObject* receiver;
    DragDropEvent kind;
    bool operator==(const SentDragMessage& o) const { return receiver == o.receiver && kind == o.kind; }
};

class FakeDragDropEngine : public DragDropEngine
{
public:
    // Engines nest: each one restores the engine it found, so they must be destroyed in the
    // reverse order of their construction.
    FakeDragDropEngine() { m_Previous = SetDragDropEngine(this); }
    ~FakeDragDropEngine() override { SetDragDropEngine(m_Previous); }
    FakeDragDropEngine(const FakeDragDropEngine&) = delete;
    FakeDragDropEngine& operator=(const FakeDragDropEngine&) = delete;

    void SetParent(FakeAnimatedObject& child, FakeAnimatedObject* parent) { m_Parents[&child] = parent; }

    OrvelEngine::Vector3 Position(OrvelEngine::Transform* t) override { return World(Of(t)); }
    void SetPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override
    {
        FakeAnimatedObject* parent = ParentOf(Of(t));
        // Only local positions are stored, so the parent's world position is taken off first. With
        // the parent at (10, 0, 0), setting (12, 5, 0) stores (2, 5, 0), and Position() adds it up
        // to (12, 5, 0) again.
        Of(t)->position = parent != nullptr ? OrvelEngine::Vector3::op_Subtraction(v, World(parent)) : v;
    }
    OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* t) override { return Of(t)->position; }
    void SetLocalPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { Of(t)->position = v; }
    OrvelEngine::Transform* Parent(OrvelEngine::Transform* t) override
    {
        FakeAnimatedObject* parent = ParentOf(Of(t));
        return parent != nullptr ? reinterpret_cast<OrvelEngine::Transform*>(&parent->transform) : nullptr;
    }
    OrvelEngine::Vector3 InverseTransformPoint(OrvelEngine::Transform* t, OrvelEngine::Vector3 p) override
    {
        return OrvelEngine::Vector3::op_Subtraction(p, World(Of(t)));
    }

    OrvelEngine::Vector3 CameraForward(OrvelEngine::Camera*) override { return {0.0F, 0.0F, 1.0F}; }
    OrvelEngine::Vector3 WorldToScreenPoint(OrvelEngine::Camera* c, OrvelEngine::Vector3 p) override
    {
        const OrvelEngine::Vector3 at = Cam(c)->position;
        // z is the depth in front of the camera: from (0, 0, -100), the point (3, 4, 0) gives (3,
        // 4, 100).
        return {p.x - at.x, p.y - at.y, p.z - at.z};
    }
    OrvelEngine::Ray ScreenPointToRay(OrvelEngine::Camera* c, OrvelEngine::Vector3 s) override
    {
        const OrvelEngine::Vector3 at = Cam(c)->position;
        // s.z is ignored and the ray starts at the camera's own z, so x and y from
        // WorldToScreenPoint() give a ray through the original point.
        return OrvelEngine::Ray::Make({at.x + s.x, at.y + s.y, at.z}, {0.0F, 0.0F, 1.0F});
    }
    void SendDragDropMessage(OrvelEngine::GameObject* g, const KitoDragDropParams& params) override
    {
        messages.push_back({g, params.eventKind});
    }

    // A pointer of this camera at screen point (x, y).
    POINTER_INFO PointerAt(FakeDragCamera& camera, float x, float y)
    {
        POINTER_INFO ptr{};
        ptr.camera = camera.AsCamera();
        ptr.pointerType = kPointerTouch;
        ptr.eventKind = InputEvent::Drag;
        ptr.ray = ScreenPointToRay(camera.AsCamera(), {x, y, 0.0F});
        // From the default camera at z = -100 this reaches z = 900.
        ptr.rayLength = 1000.0F;
        return ptr;
    }

    std::vector<SentDragMessage> messages;

private:
    static FakeAnimatedObject* Of(OrvelEngine::Transform* t) { return reinterpret_cast<FakePart*>(t)->owner; }
    static FakeDragCamera* Cam(OrvelEngine::Camera* c) { return reinterpret_cast<FakeDragCamera*>(c); }
    FakeAnimatedObject* ParentOf(FakeAnimatedObject* o)
    {
        auto found = m_Parents.find(o);
        return found != m_Parents.end() ? found->second : nullptr;
    }
    OrvelEngine::Vector3 World(FakeAnimatedObject* o)
    {
        FakeAnimatedObject* parent = ParentOf(o);
        // Climbs until an object has no parent, so the links must not form a loop. Locals (1, 0,
        // 0), (10, 0, 0) and (100, 0, 0) up the chain give (111, 0, 0).
        return parent != nullptr ? OrvelEngine::Vector3::op_Addition(o->position, World(parent)) : o->position;
    }

    DragDropEngine* m_Previous = nullptr;
    std::map<FakeAnimatedObject*, FakeAnimatedObject*> m_Parents;
};
} // namespace kit_test
