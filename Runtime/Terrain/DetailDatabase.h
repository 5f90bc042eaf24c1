#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Terrain/TerrainRecords.h"

class Mesh;
class TerrainData;
class TreeDatabase;

// The render modes of a detail prototype.
enum DetailMode : int32_t
{
    kDetailBillboardWaving = 0,
    kDetailVertexlit = 1,
    kDetailWaving = 2,
};

// The template geometry of one detail prototype, rebuilt by every refresh:
// a mesh prototype's own arrays or the grass quad; empty for a prototype
// that failed its checks. uvs lie inside the detail atlas after the refresh.
struct DetailPrototypeGeometry
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<PackedColorRGBA> colors;
    std::vector<uint16_t> triangles;
};

// The grass and detail-mesh layers of a terrain: patches of per-cell counts,
// the prototypes, the waving-grass settings and the textures of the
// preloaded atlas. Its record also carries the tree database's two lists.
// At run time it builds each prototype's template geometry and the shared
// texture atlas, and one mesh per patch and render mode, the same on every
// build for the same data.
class DetailDatabase
{
public:
    // The most vertices one patch mesh holds.
    static constexpr int kMaxPatchVertices = 50000;
    // The most indices one patch mesh holds: far above what meshes of up to
    // kMaxPatchVertices need, it only stops a prototype with many indices over
    // few vertices from asking for more than an int counts.
    static constexpr int kMaxPatchIndices = 1 << 24;

    DetailDatabase(TerrainData& owner, TreeDatabase& trees);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    const std::vector<DetailPatch>& GetPatches() const { return m_Patches; }
    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    std::vector<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    const std::vector<DetailPrototypeGeometry>& GetPrototypeGeometry() const { return m_Geometry; }
    const std::vector<Vector3f>& GetRandomRotations() const { return m_RandomRotations; }
    const std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }
    std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }
    int32_t GetPatchCount() const { return m_PatchCount; }
    int32_t GetPatchSamples() const { return m_PatchSamples; }
    // Sets the grid: count × count patches of samples × samples cells, all empty.
    void SetPatchLayout(int32_t patchCount, int32_t patchSamples);
    const ColorRGBA& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    // The atlas of the prototype textures; null before the first refresh or preload.
    Texture2D* GetAtlas() const { return m_UnregisteredAtlas != nullptr ? m_UnregisteredAtlas : m_Atlas.Get(); }
    // Whether the atlas was packed after the read and waits for its registration and upload.
    bool IsAtlasUnregistered() const { return m_UnregisteredAtlas != nullptr; }

    // Marks the prototype geometry and the atlas as out of date.
    void SetDirty() { m_IsPrototypesDirty = true; }
    bool IsDirty() const { return m_IsPrototypesDirty; }
    void RefreshPrototypesIfDirty();
    // Rebuilds every prototype's geometry, then registers or packs the atlas.
    void RefreshPrototypes();
    // Packs the preload textures into an atlas that is not yet registered nor
    // uploaded (safe on the loading thread); does nothing unless there is one
    // resolvable texture per prototype.
    void SetupPreloadedAtlas();

    // Whether the patches fill the m_PatchCount × m_PatchCount grid exactly
    // and have samples. Read data whose patches do not is reported and draws
    // no details.
    bool HasPatchGrid() const;
    bool IsPatchEmpty(int x, int y) const;
    bool IsPatchDirty(int x, int y) const;
    // The vertex and index counts of a patch mesh, each layer capped so that
    // the mesh stays within kMaxPatchVertices and kMaxPatchIndices.
    void CountPatchGeometry(const DetailPatch& patch, int mode, float density, int& vertexCount, int& indexCount) const;
    // The mesh of one patch and render mode (hide flags 13, owned by the
    // caller), or null when it holds no instance.
    Mesh* BuildPatchMesh(int x, int y, int mode, const Vector3f& terrainSize, float density);

    static const char* TypeName() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ReportPatchGridAfterRead() const;
    // Waving grass values read that are not finite are logged and taken as 0.5.
    void RepairWavingGrassAfterRead();
    // Fills the template of prototype i; false (logged) when it cannot draw.
    bool BuildPrototypeGeometry(const DetailPrototype& prototype, DetailPrototypeGeometry& geometry, Texture2D*& texture) const;
    void RefreshAtlas(Texture2D* const* textures, size_t count);

    TerrainData& m_Owner;
    TreeDatabase& m_Trees;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    std::vector<DetailPrototypeGeometry> m_Geometry;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    ColorRGBA m_WavingGrassTint = ColorRGBA(0.7F, 0.6F, 0.5F, 0.0F);
    float m_WavingGrassStrength = 0.5F;
    float m_WavingGrassAmount = 0.5F;
    float m_WavingGrassSpeed = 0.5F;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    PPtr<Texture2D> m_Atlas;
    // The atlas SetupPreloadedAtlas made, until a refresh gives it its instance id.
    Texture2D* m_UnregisteredAtlas = nullptr;
    std::vector<Rectf> m_AtlasRects;
    bool m_IsPrototypesDirty = true;
};
