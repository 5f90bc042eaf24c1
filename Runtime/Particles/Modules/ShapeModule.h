#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleRandom.h"

class Mesh;
class Object;
class ParticleArrays;
struct ParticleSystemPlayState;
struct ParticleSystemSettings;

// Places new particles on or inside the emitter shape and gives them their
// direction: spheres, hemispheres, cones, a box, or a mesh's vertices, edges
// or triangles.
class ShapeModule : public ParticleSystemModule
{
public:
    static const char* TypeName() { return "ShapeModule"; }
    static constexpr bool kMayHoldReferences = true;

    enum Type : int32_t
    {
        kSphere = 0,
        kSphereShell = 1,
        kHemisphere = 2,
        kHemisphereShell = 3,
        kCone = 4,
        kBox = 5,
        kMesh = 6,
        kConeShell = 7,
        kConeVolume = 8,
        kConeVolumeShell = 9,
    };
    enum Placement : int32_t
    {
        kVertex = 0,
        kEdge = 1,
        kTriangle = 2,
    };

    ShapeModule();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();

    // After the system's load: leaves the previous mesh's users, resolves the
    // mesh and joins its users as `system` (so its change and delete messages
    // reach the system), builds its tables, reseeds.
    void AwakeFromLoad(Object& system, const ParticleSystemSettings& settings);
    void Reseed(const ParticleSystemSettings& settings);
    // The mesh was deleted: mesh emission stops at once.
    void OnMeshDeleted();
    // The tables of the resolved mesh (also when the mesh changed).
    void BuildMeshTables();
    // On the main thread before an update: forgets a mesh that is gone and
    // keeps the box of the one resolved, which is all the bounds read of it
    // (a frame job may run while a late script destroys or changes it).
    void CaptureMeshBounds();
    // Places particles [first, count) of the store.
    void Start(const ParticleSystemSettings& settings, const ParticleSystemPlayState& state, ParticleArrays& store, const Matrix4x4f& emissionMatrix, size_t first, float time);

    // The box that particles starting on the shape reach when they travel
    // between `nearTravel` and `farTravel` along their start directions (the
    // procedural bounds' share of the shape), as minimum and maximum corners.
    void ExtendBounds(Vector3f& outMinimum, Vector3f& outMaximum, const Vector3f& emitterScale, float nearTravel, float farTravel) const;

    const ParticleRandomGenerator& GetGenerator() const { return m_Random; }
    const Mesh* GetResolvedMesh() const { return m_ResolvedMesh; }
    size_t GetMeshTriangleCount() const { return m_Triangles.Size(); }
    float GetMeshTotalArea() const { return m_TotalArea; }

    int32_t type = kCone;
    float radius = 1.0F;
    float angle = 25.0F;
    float length = 5.0F;
    float boxX = 1.0F, boxY = 1.0F, boxZ = 1.0F;
    int32_t placementMode = kVertex;
    PPtr<Mesh> mesh;
    bool randomDirection = false;

private:
    struct MeshVertex
    {
        Vector3f position;
        Vector3f normal;
        PackedColorRGBA color;
    };
    struct MeshTriangle
    {
        float area;
        // The areas of this and every larger triangle before it, summed in
        // table order: a draw finds its triangle by a binary search.
        float areaSoFar;
        uint16_t indices[3];
    };

    // Offset and direction in shape space; false when nothing is placed.
    bool SampleShape(Vector3f& offset, Vector3f& direction, PackedColorRGBA& meshColor, bool& usesMeshColor);
    bool SampleMesh(Vector3f& offset, Vector3f& direction, PackedColorRGBA& color);

    // Forgets the resolved mesh when it is no longer alive.
    void ForgetDeadMesh();

    ParticleRandomGenerator m_Random;
    Mesh* m_ResolvedMesh = nullptr;
    // The system's place among the resolved mesh's message users.
    std::unique_ptr<ListNode<Object>> m_MeshUser;
    InstanceID m_ResolvedMeshId = 0;
    DynamicArray<MeshVertex> m_Vertices;
    DynamicArray<MeshTriangle> m_Triangles;
    float m_TotalArea = 0;
    Vector3f m_MeshBoundsMin = Vector3f(0, 0, 0);
    Vector3f m_MeshBoundsMax = Vector3f(0, 0, 0);
};
