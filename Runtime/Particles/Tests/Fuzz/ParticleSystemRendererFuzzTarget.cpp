// Fuzz entry point of a particle system renderer read as from a scene file:
// the input is the renderer's fields (the Renderer part, render and sort
// mode, scales, the four mesh references; the game object link is given by
// the scene, as for a clone), read beside a particle system with a
// renderer-less child system, woken, and taken through the frame the player
// runs: the systems' update, the renderer update, drawing alone and in a run,
// a visibility change and the deletion of a mesh it caches; then it is read
// and woken once more as a reload does, drawn again, and written back and
// read again into a second renderer. The mesh references of the file
// resolve to a triangle mesh, a strip mesh, a mesh with two sub-meshes and a
// lines mesh (file id 0, path ids 1 to 4) and to a mesh deleted during the
// input (path id 5). Hostile bytes must give logged
// errors only, and every drawn vertex must have been written.
//
// Compiled with ORVEL_FUZZ_SEED_WRITER defined (and linked as the target is,
// without libFuzzer) it is instead a program that writes the seed corpus
// into the folder it is given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FuzzObjectModel.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"

namespace
{
// Reading as a clone reads: the scene gives the game object.
constexpr TransferOptions kRendererReadOptions = kSerializeForFile | kSkipHierarchyLinks;
constexpr int32_t kDoomedMeshPathId = 5;

Mesh& NewMesh()
{
    Mesh& mesh = *static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh.ResetToDefaults();
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5F, 0.5F, 0.5F}};
    mesh.SetVertices(positions, 5);
    return mesh;
}

Mesh& NewTriangleMesh()
{
    Mesh& mesh = NewMesh();
    const uint32_t triangles[] = {0, 1, 2, 1, 3, 2, 2, 3, 4};
    mesh.SetTriangles(triangles, 9, 0);
    return mesh;
}

Mesh& NewStripMesh()
{
    Mesh& mesh = NewMesh();
    // A repeated index makes degenerate triangles.
    const uint16_t strip[] = {0, 1, 2, 3, 3, 4, 2};
    mesh.SetIndices(strip, 7, 0, kMeshTopologyTriangleStrip, 0);
    return mesh;
}

Mesh& NewTwoPartMesh()
{
    Mesh& mesh = NewMesh();
    mesh.SetSubMeshCount(2);
    const uint32_t first[] = {0, 1, 2};
    const uint32_t second[] = {1, 3, 2};
    mesh.SetTriangles(first, 3, 0);
    mesh.SetTriangles(second, 3, 1);
    return mesh;
}

Mesh& NewLinesMesh()
{
    Mesh& mesh = NewMesh();
    const uint16_t lines[] = {0, 1, 1, 3};
    mesh.SetIndices(lines, 4, 0, kMeshTopologyLines, 0);
    return mesh;
}

// The device's streaming buffer with every chunk filled with a mark: a
// drawn vertex still wholly marked is one nothing wrote, drawn from stale
// memory (a finding).
class MarkingDynamicVBO : public DynamicVBO
{
public:
    static constexpr uint8_t kUnwritten = 0xFF;

    bool GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, int, void** outVertices, void** outIndices) override
    {
        m_Stride = static_cast<size_t>(GetDefaultVertexStride(mask));
        m_MaxVertices = maxVertices;
        m_Vertices.assign(m_Stride * maxVertices, kUnwritten);
        m_Indices.assign(maxIndices, 0);
        *outVertices = m_Vertices.data();
        if (outIndices != nullptr)
            *outIndices = maxIndices != 0 ? m_Indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(uint32_t vertices, uint32_t) override { m_Released = std::min(vertices, m_MaxVertices); }
    void DrawChunk(const ChannelAssigns&) override
    {
        for (size_t v = 0; v < m_Released; ++v)
        {
            const uint8_t* vertex = m_Vertices.data() + v * m_Stride;
            if (m_Stride != 0 && std::all_of(vertex, vertex + m_Stride, [](uint8_t byte) { return byte == kUnwritten; }))
            {
                std::fprintf(stderr, "Vertex %zu of a drawn chunk was never written\n", v);
                std::abort();
            }
        }
    }

private:
    size_t m_Stride = 0;
    uint32_t m_MaxVertices = 0;
    size_t m_Released = 0;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

class MarkingGfxDevice : public NullGfxDevice
{
public:
    DynamicVBO& GetDynamicVBO() override { return m_Buffer; }

private:
    MarkingDynamicVBO m_Buffer;
};

struct FuzzWorld
{
    MarkingGfxDevice device;
    ChannelAssigns channels;
    std::vector<std::pair<int32_t, PersistentReference>> lastingMeshes;
    // Held for the leak checks, which do not see through the id table.
    std::vector<Object*> lastingObjects;
};

float FuzzFrameDelta()
{
    return 0.1F;
}

FuzzWorld& StartEngine()
{
    FuzzSupport::StartObjectModel({&RegisterCameraClasses, &MeshRenderer::RegisterClassCallbacks,
                                   &RenderTexture::RegisterClassCallbacks, &Mesh::RegisterClassCallbacks,
                                   &ParticleSystem::RegisterClassCallbacks,
                                   &ParticleSystemRenderer::RegisterClassCallbacks, &WindZone::RegisterClassCallbacks});
    RenderEnvironment environment;
    environment.frameDeltaTime = &FuzzFrameDelta;
    SetRenderEnvironment(environment);
    // Never destroyed: its objects live to the end, where the leak check looks.
    FuzzWorld& world = *new FuzzWorld;
    SetActiveGfxDevice(&world.device);
    int32_t pathId = 1;
    for (Mesh* mesh : {&NewTriangleMesh(), &NewStripMesh(), &NewTwoPartMesh(), &NewLinesMesh()})
    {
        world.lastingMeshes.push_back({mesh->GetInstanceID(), PersistentReference{0, pathId++}});
        world.lastingObjects.push_back(mesh);
    }

    GameObject& cameraObject = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
    cameraObject.GetTransform()->SetLocalPosition(Vector3f(0, 0, -10));
    Camera& camera = *static_cast<Camera*>(cameraObject.FindComponent(Camera::kClassID));
    world.lastingObjects.push_back(&cameraObject);
    // Made once for renderers of a static batch without its root; it lives
    // to the end as well.
    if (Transform* fallback = Renderer::GetFallbackTransform())
    {
        world.lastingObjects.push_back(fallback);
        world.lastingObjects.push_back(fallback->GetGameObjectPtr());
    }
    GetCameraRegistry().SetCurrentCamera(&camera);
    world.device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    return world;
}

// An inactive game object with a particle system holding a burst of `count` particles.
GameObject& NewSystemObject(const char* name, int count)
{
    GameObject& gameObject = *static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject.ResetToDefaults();
    gameObject.SetName(name);
    auto* transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetToDefaults();
    gameObject.AddComponentInternal(transform);
    auto* system = static_cast<ParticleSystem*>(CreateObjectOfClass(ParticleSystem::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    system->ResetToDefaults();
    ParticleSystemSettings& settings = system->GetSettings();
    settings.playOnAwake = false;
    settings.randomSeed = 12345;
    settings.moveWithTransform = count % 2 == 0;
    InitialModule& initial = system->GetInitialModule();
    initial.startLifetime.SetScalar(5.0F);
    initial.startSpeed.SetScalar(1.0F);
    initial.maxNumParticles = 1000;
    EmissionModule& emission = system->GetEmissionModule();
    emission.rate.SetScalar(10.0F);
    emission.burstCount = 1;
    emission.burstTimes[0] = 0.0F;
    emission.burstCounts[0] = static_cast<uint16_t>(count);
    gameObject.AddComponentInternal(system);
    return gameObject;
}

ParticleSystemRenderer* NewRenderer()
{
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        CreateObjectOfClass(ParticleSystemRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (renderer != nullptr)
        renderer->ResetToDefaults();
    return renderer;
}

void ReadRenderer(ParticleSystemRenderer& renderer, const std::vector<uint8_t>& bytes)
{
    ReadBytes(bytes, kRendererReadOptions, [&](BinaryReadTransfer& transfer) { renderer.ReadObjectData(transfer); });
    renderer.CheckConsistency();
}

void Play(GameObject& gameObject)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(gameObject.FindComponent(ParticleSystem::kClassID));
    system.Play();
    system.Simulate(false, 0.02F);
}

// One frame as the player loop runs it, then drawing.
void RunFrameAndDraw(FuzzWorld& world, ParticleSystemRenderer& renderer, ParticleSystemRenderer& neighbour)
{
    ParticleSystem::StartFrameUpdates();
    ParticleSystem::FinishFrameUpdates();
    UpdateAllRenderers();
    renderer.Render(0, world.channels);
    if (ParticleSystemRenderer::MayJoinRun(renderer) && ParticleSystemRenderer::MayJoinRun(neighbour))
    {
        Renderer* run[] = {&renderer, &neighbour};
        ParticleSystemRenderer::RenderMultiple(run, 2, world.channels);
    }
    renderer.GetWorldAABB();
}

void RunInput(FuzzWorld& world, const std::vector<uint8_t>& bytes)
{
    Mesh& doomed = NewTriangleMesh();
    std::vector<std::pair<int32_t, PersistentReference>> table = world.lastingMeshes;
    table.push_back({doomed.GetInstanceID(), PersistentReference{0, kDoomedMeshPathId}});
    TableReferenceMapper mapper(table);

    GameObject& root = NewSystemObject("Root", 20);
    GameObject& child = NewSystemObject("Child", 7);
    GameObject& neighbourObject = NewSystemObject("Neighbour", 4);
    ParticleSystemRenderer* renderer = NewRenderer();
    ParticleSystemRenderer* neighbour = NewRenderer();
    if (renderer == nullptr || neighbour == nullptr)
        std::abort();
    ReadRenderer(*renderer, bytes);
    root.AddComponentInternal(renderer);
    neighbourObject.AddComponentInternal(neighbour);
    child.GetTransform()->SetParent(root.GetTransform());
    for (GameObject* gameObject : {&root, &child, &neighbourObject})
        gameObject->Activate();
    renderer->AwakeAfterLoad(kAwakeLoadedFromFile);
    neighbour->AwakeAfterLoad(kAwakeLoadedFromFile);
    for (GameObject* gameObject : {&root, &child, &neighbourObject})
        Play(*gameObject);

    RunFrameAndDraw(world, *renderer, *neighbour);
    renderer->BecameInvisible();
    renderer->BecameVisible();
    DestroyObjectImmediate(&doomed);
    RunFrameAndDraw(world, *renderer, *neighbour);
    // Read again as a reload reads it, and woken again.
    ReadRenderer(*renderer, bytes);
    renderer->AwakeAfterLoad(kAwakeLoadedFromFile);
    RunFrameAndDraw(world, *renderer, *neighbour);

    const std::vector<uint8_t> written =
        WriteBytes(kRendererReadOptions, [&](BinaryWriteTransfer& transfer) { renderer->WriteObjectData(transfer); });
    DeleteGameObjectWithComponents(neighbourObject);
    DeleteGameObjectWithComponents(child);
    DeleteGameObjectWithComponents(root);
    if (ParticleSystemRenderer* again = NewRenderer())
    {
        ReadRenderer(*again, written);
        again->AwakeAfterLoad(kAwakeLoadedFromFile);
        DestroyObjectImmediate(again);
    }
}
} // namespace

#ifndef ORVEL_FUZZ_SEED_WRITER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorld& world = StartEngine();
    if (size > (1u << 16))
        return 0;
    RunInput(world, std::vector<uint8_t>(data, data + size));
    return 0;
}
#else
// Seeds: renderers as the engine writes them, one per render mode, with the
// sort modes and mesh slots the cache treats differently.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    FuzzWorld& world = StartEngine();
    Mesh& doomed = NewTriangleMesh();
    std::vector<std::pair<int32_t, PersistentReference>> table = world.lastingMeshes;
    table.push_back({doomed.GetInstanceID(), PersistentReference{0, kDoomedMeshPathId}});
    TableReferenceMapper mapper(table);
    struct Seed
    {
        const char* name;
        int renderMode;
        int sortMode;
        std::vector<int32_t> meshPathIds;
    };
    const Seed seeds[] = {
        {"billboard-unsorted", kParticleRenderBillboard, kParticleSortNone, {}},
        {"stretched-by-distance", kParticleRenderStretched, kParticleSortByDistance, {}},
        {"horizontal-youngest-first", kParticleRenderHorizontalBillboard, kParticleSortYoungestFirst, {}},
        {"vertical-oldest-first", kParticleRenderVerticalBillboard, kParticleSortOldestFirst, {}},
        {"mesh-every-kind", kParticleRenderMesh, kParticleSortByDistance, {1, 2, 3, 4}},
        {"mesh-gap-then-strip", kParticleRenderMesh, kParticleSortNone, {0, 2, 0, 1}},
        {"mesh-deleted-first", kParticleRenderMesh, kParticleSortOldestFirst, {kDoomedMeshPathId, 1, kDoomedMeshPathId, 2}},
        // Drew a chunk of vertices nothing wrote, alone and in a run.
        {"unknown-render-mode", 77, kParticleSortByDistance, {1}},
    };
    for (const Seed& seed : seeds)
    {
        ParticleSystemRenderer* renderer = NewRenderer();
        renderer->SetRenderMode(seed.renderMode);
        renderer->SetSortMode(seed.sortMode);
        renderer->SetVelocityScale(0.5F);
        renderer->SetCameraVelocityScale(0.25F);
        renderer->SetNormalDirection(0.5F);
        renderer->SetMaxParticleSize(0.75F);
        for (size_t slot = 0; slot < seed.meshPathIds.size(); ++slot)
        {
            InstanceID id = 0;
            for (const auto& entry : table)
                id = entry.second.m_PathID == seed.meshPathIds[slot] ? entry.first : id;
            renderer->SetMeshReference(static_cast<int>(slot), PPtr<Mesh>(id));
        }
        const std::vector<uint8_t> bytes =
            WriteBytes(kRendererReadOptions, [&](BinaryWriteTransfer& transfer) { renderer->WriteObjectData(transfer); });
        DestroyObjectImmediate(renderer);
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return 1;
        std::fclose(file);
    }
    return 0;
}
#endif
