/*
 * Captures what a renderer writes into the streaming buffer so that a test can read the vertices
 * back as plain structs. A draw asks the active device for its buffer, which hands out memory in
 * GetChunk, trims it in ReleaseChunk and files a copy in DrawChunk; Vertices then decodes that
 * copy. SetUp puts the device, the camera and the delayed call manager into global slots and
 * TearDown takes them out again, so two such tests cannot overlap in one process. Objects made
 * through MakeWith are also entered in the inherited list m_Made.
 */
#pragma once
// Lines, trails and legacy particles in a scene: the classes started as the
// player starts them, a camera at the origin (the default orientation), and
// a device whose streaming buffer keeps every drawn chunk.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/LineRenderer.h"
#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace legacy_test
{
// A streaming buffer that keeps every drawn chunk and can refuse chunks.
class ChunkKeepingVBO : public DynamicVBO
{
public:
    struct Chunk
    {
        uint32_t mask = 0;
        uint32_t vertices = 0;
        int topology = -1;
        std::vector<uint8_t> bytes;
    };

    // The request is counted before the refusal check, so a test can tell a renderer that asked
    // and was refused from one that did not ask. A refusal leaves the out pointers and the pending
    // chunk as they were.
    bool GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, int topology, void** outVertices, void** outIndices) override
    {
        ++requests;
        if (refuse)
            return false;
        m_Pending = Chunk{mask, maxVertices, topology, {}};
        // The 0xCD fill makes a vertex that was reserved but not written stand out from real
        // zeros. The next GetChunk refills this block, so the pointer given out is good only until
        // then.
        m_Memory.assign(static_cast<size_t>(GetDefaultVertexStride(mask)) * maxVertices, 0xCD);
        *outVertices = m_Memory.data();
        // A caller that wants no indices may pass null; one that passes a pointer gets null back,
        // as no index memory is kept.
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t vertices, uint32_t) override
    {
        m_Pending.vertices = vertices;
        // Keeps only the vertices really written: of a chunk requested for 100 vertices and
        // released with 4, the first 4 strides remain. The count must not exceed the requested
        // maximum, or the range runs past m_Memory.
        m_Pending.bytes.assign(m_Memory.begin(), m_Memory.begin() + static_cast<std::ptrdiff_t>(GetDefaultVertexStride(m_Pending.mask) * vertices));
    }
    // Stores a copy, so a later GetChunk leaves earlier draws unchanged. A chunk that is released
    // but not drawn does not reach the list.
    void DrawChunk(const ChannelAssigns&) override { drawn.push_back(m_Pending); }

    template<class Vertex>
    std::vector<Vertex> Vertices(size_t chunk) const
    {
        // The division drops a tail shorter than one Vertex. The index must be below drawn.size(),
        // and Vertex must be trivially copyable, because its bytes are copied straight in.
        std::vector<Vertex> out(drawn[chunk].bytes.size() / sizeof(Vertex));
        std::memcpy(out.data(), drawn[chunk].bytes.data(), out.size() * sizeof(Vertex));
        return out;
    }

    std::vector<Chunk> drawn;
    int requests = 0;
    bool refuse = false;

private:
    Chunk m_Pending;
    std::vector<uint8_t> m_Memory;
};

class ChunkKeepingDevice : public RecordingGfxDevice
{
public:
    DynamicVBO& GetDynamicVBO() override { return vbo; }
    ChunkKeepingVBO vbo;
};

// Keeps the game object every "OnParticleCollision" it receives names, then
// runs what the test set for the first message (once).
class CollisionListener : public Component
{
    ORVEL_OBJECT_CLASS(CollisionListener, Component, 210)
public:
    CollisionListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<CollisionListener>(&ProduceObject<CollisionListener>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(
            kClassID, kOnParticleCollision,
            [](Object* receiver, int, MessageData& data) {
                auto* self = static_cast<CollisionListener*>(receiver);
                GameObject* other = data.GetPointer<GameObject>();
                // A null object is kept too, so the size of this list is the number of messages
                // received.
                self->others.push_back(other);
                if (self->log != nullptr)
                    self->log->push_back(self->GetGameObject().GetName() + std::string(" <- ") + (other != nullptr ? other->GetName() : "null"));
                // The action is moved out and onHit emptied before it runs. An action that causes
                // another collision message therefore does not start itself again, and it may set
                // a new onHit for the next one.
                if (std::function<void()> action = std::exchange(self->onHit, nullptr))
                    action();
            },
            GameObject::kClassID);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    std::vector<GameObject*> others;
    std::function<void()> onHit;
    // Shared by several listeners: "receiver <- other" per message.
    std::vector<std::string>* log = nullptr;
};

// A drawn position against the expected one, component by component.
inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4F) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4F) << what;
}

inline void RegisterLegacyClassCallbacks()
{
    MeshFilter::RegisterClassCallbacks();
    LineRenderer::RegisterClassCallbacks();
    TrailRenderer::RegisterClassCallbacks();
    ParticleEmitter::RegisterClassCallbacks();
    EllipsoidParticleEmitter::RegisterClassCallbacks();
    MeshParticleEmitter::RegisterClassCallbacks();
    ParticleAnimator::RegisterClassCallbacks();
    ParticleRenderer::RegisterClassCallbacks();
    WorldParticleCollider::RegisterClassCallbacks();
    CollisionListener::RegisterClassCallbacks();
}

class LegacySceneTest : public particle_test::ParticleSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        ParticleSceneTest::RegisterExtraClassCallbacks();
        RegisterLegacyClassCallbacks();
        DelayedCallManager::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        // Every level load restarts the generators; each test starts as after one.
        GetGlobalCallbacks()[kLevelLoadedCallbacks].Invoke();
        // Destruction goes through the delayed calls.
        m_DelayedCalls = &Make<DelayedCallManager>();
        SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        // Saved before it is replaced, because TearDown has to give it back: m_Device is a member
        // and dies with the fixture.
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        GameObject& cameraObject = MakeGameObject("Camera", true);
        m_Made.push_back(&cameraObject);
        m_Camera = &AddComponent<Camera>(cameraObject);
        GetCameraRegistry().SetCurrentCamera(m_Camera);
        // Draw calls the renderer directly and no camera renders, so the view matrix is handed to
        // the device here.
        m_Device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
    }
    void TearDown() override
    {
        GetCameraRegistry().SetCurrentCamera(nullptr);
        IRaycast::Set(nullptr);
        // The slot is cleared before the manager is destroyed, so nobody can look up a dead
        // manager. The recording device is replaced last, after the base teardown, so objects
        // released there still meet the device they drew with.
        SetManagerInContext(kDelayedCallManagerSlot, nullptr);
        DestroyObjectImmediate(m_DelayedCalls);
        ParticleSceneTest::TearDown();
        SetActiveGfxDevice(m_Previous);
    }

    // A game object with the components, activated after they are added.
    template<class... Components>
    GameObject& MakeWith(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeGameObject(name, false);
        // The object is still inactive here, so its first activation already sees the final
        // position and the full set of components.
        TransformOf(gameObject).SetLocalPosition(position);
        (gameObject.AddComponentInternal(&Make<Components>()), ...);
        gameObject.Activate();
        m_Made.push_back(&gameObject);
        return gameObject;
    }

    template<class T>
    static T& Get(GameObject& gameObject)
    {
        T* component = static_cast<T*>(gameObject.FindComponent(T::kClassID));
        EXPECT_NE(component, nullptr);
        return *component;
    }

    // One frame of the legacy pass and the renderer update, as the player loop runs them.
    static void LegacyFrame(float delta)
    {
        // Set before both updates, so that they work with the same frame length.
        particle_test::FrameDelta() = delta;
        UpdateLegacyParticleEmitters();
        UpdateAllRenderers();
    }

    static void Draw(Renderer& renderer)
    {
        // Empty assignments are enough, since the keeping buffer ignores them in DrawChunk.
        ChannelAssigns channels;
        renderer.Render(0, channels);
    }

    ChunkKeepingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    Camera* m_Camera = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
};
} // namespace legacy_test
