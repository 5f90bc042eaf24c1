#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/PhysicMaterial.h"

class Collider;
class PhysicsKitHeightField;
class TerrainData;
class TerrainRenderer;
class VBO;

// The height field of a terrain: 16-bit samples (32766 is the full height
// m_Scale.y), the terrain scale, and a pyramid of square patches of 16 x 16
// cells with a geometric error and a height range each. Level 0 holds the
// finest patches; level m_Levels one patch over the whole terrain.
class Heightmap
{
public:
    explicit Heightmap(TerrainData& owner) : m_Owner(owner) {}
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;
    virtual ~Heightmap();
    // Kept for data that asks the heightmap to refresh its patch buffers: the
    // patch meshes are rebuilt from the samples when drawn, so nothing is to do.
    virtual void ReloadPatchBuffers() {}

    // The full sample value: a sample of kMaxSample is m_Scale.y high.
    static constexpr float kMaxSample = 32766.0F;
    static constexpr int kPatchCells = 16;
    static constexpr int kPatchSamples = kPatchCells + 1;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    const std::vector<int16_t>& GetHeights() const { return m_Heights; }
    const std::vector<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const std::vector<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }
    const PPtr<PhysicMaterial>& GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }

    // The sample at (x, z), each clamped to the grid, in world height units;
    // 0 for a heightmap without samples.
    float GetHeight(int x, int z) const;
    // (m_Scale.x × (m_Width − 1), m_Scale.y, m_Scale.z × (m_Height − 1)).
    Vector3f GetSize() const;
    // Height at the normalised position (u along x, v along z), over the
    // triangle of the cell that holds it.
    float GetInterpolatedHeight(float u, float v) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    Vector3f ComputeNormal(int x, int z) const;
    // The same, with samples beyond an edge read from the terrain over it
    // (the renderer's neighbours); without a renderer the edge is clamped.
    Vector3f ComputeNormalWithNeighbours(int x, int z, const TerrainRenderer* renderer) const;

    // Whether the arrays agree with the sizes: 16 × 2^m_Levels + 1 samples a
    // side and one error and two heights per patch. Data that does not is
    // refused (logged at load) and has no patches.
    bool HasPatches() const { return m_HasPatches; }
    int PatchIndex(int x, int y, int level) const;
    float GetPatchError(int x, int y, int level) const;
    AABB GetPatchBounds(int x, int y, int level) const;
    // Recomputes every patch whose error is +infinity; `recomputed` gets their indices.
    void RecomputeInvalidPatches(std::vector<int>& recomputed);
    float ComputeMaxError(int x, int y, int level) const;

    // A patch's vertices: 17 x 17, number 17i + j with i along x and j
    // along z, into strided outputs (byte strides) in terrain space.
    void FillPatchVertices(int x, int y, int level, float* positions, float* normals, float* uvs, size_t stride,
                           const TerrainRenderer* renderer) const;
    // Uploads a patch's vertices (position, normal and one texture
    // coordinate read as both channels, 32 bytes a vertex); `drawRange` gets
    // the vertex count.
    void UpdatePatchMesh(VBO& buffer, uint32_t* drawRange, int x, int y, int level, const TerrainRenderer* renderer) const;
    // Uploads the shared strip of the edge mask; `drawRange` gets the index count and topology.
    static void UpdatePatchIndices(VBO& buffer, uint32_t* drawRange, uint32_t edgeMask);

    // The physics height field, made on first use; null without a physics module.
    PhysicsKitHeightField* GetHeightField();
    // Makes the height field, or reloads the existing one in place, from the samples.
    void UpdatePhysics();
    // The physics material index of the default physic material; 0 without one.
    uint32_t GetMaterialIndex() const;
    void ReleaseHeightField();
    // The colliders over the height field: each is recreated after the
    // height field is made or reloaded, and released before the heightmap goes.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    const std::vector<Collider*>& GetColliders() const { return m_Colliders; }

    static const char* TypeName() { return "Heightmap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Checks the arrays against the sizes; logs and drops the patches on a mismatch.
    void ValidateAfterLoad();

private:
    // The cell under a normalised position (truncated toward zero) and the fractions within it.
    struct Cell
    {
        int ix, iz;
        float fx, fz;
    };
    Cell LocateCell(float u, float v) const;
    template<class SampleFunction>
    Vector3f NormalFromSamples(int x, int z, SampleFunction h) const;
    // The 17 × 17 world heights of a patch, entry (i, j) at i × 17 + j.
    void GetPatchHeights(int x, int y, int level, float* out) const;
    void ComputePatchMinMax(int x, int y, int level);
    float SampleUnits(int16_t sample) const { return m_Scale.y / kMaxSample * static_cast<float>(sample); }

    TerrainData& m_Owner;
    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    Vector3f m_Scale = Vector3f(1.0F, 1.0F, 1.0F);
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    bool m_HasPatches = false;
    PhysicsKitHeightField* m_HeightField = nullptr;
    std::vector<Collider*> m_Colliders;
};
