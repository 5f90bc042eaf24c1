// The mesh of one grass patch at the 50,000-vertex cap, built by the detail
// database, against writing 50,000 vertices of constants into the arrays of
// the same kind of mesh (created, sized, filled, indexed, bounded, deleted
// the same way).
#include <benchmark/benchmark.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/TerrainData.h"

TerrainData& TerrainBenchmarkData();

namespace
{
// The same six channels that BuildPatchMesh gives a billboard mesh, so that both sides fill
// vertices of the same layout.
constexpr uint32_t kGrassChannels = (1U << kShaderChannelVertex) | (1U << kShaderChannelNormal) | (1U << kShaderChannelColor) |
                                    (1U << kShaderChannelTexCoord0) | (1U << kShaderChannelTexCoord1) |
                                    (1U << kShaderChannelTangent);

// One patch of 8 x 8 cells, 255 grass quads a cell: 16,320 quads, cut at 12,500.
DetailDatabase& GrassDetails()
{
    // Runs once and changes the detail database of the shared terrain in place. Both the layout
    // and the prototypes have to be set before the first mesh is built.
    static DetailDatabase* details = [] {
        DetailDatabase& database = TerrainBenchmarkData().GetDetailDatabase();
        Texture2D* grass = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemTexture, kCreateObjectDefault));
        grass->ResetToDefaults();
        grass->InitTexture(16, 16, RGBA32, kTexCreateMipMaps, 1);
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(grass);
        prototype.renderMode = kDetailBillboardWaving;
        database.GetDetailPrototypes().assign(1, prototype);
        // Replaces the patch list with one empty patch of 8 x 8 cells, so it must come before the
        // patch is filled below.
        database.SetPatchLayout(1, 8);
        DetailPatch& patch = database.GetPatches()[0];
        patch.layerIndices = {0};
        patch.numberOfObjects.assign(64, 255);
        // Builds the quad and the atlas from the prototype. Without it the database has no
        // geometry for the layer and BuildPatchMesh returns null.
        database.RefreshPrototypes();
        return &database;
    }();
    return *details;
}

void BM_BuildGrassPatchMesh(benchmark::State& state)
{
    DetailDatabase& details = GrassDetails();
    const Vector3f size = TerrainBenchmarkData().GetHeightmap().GetSize();
    for (auto _ : state)
    {
        // The call hands over a new mesh, so it is destroyed in the same iteration. That cost is
        // timed, as it is in the constant benchmark.
        Mesh* mesh = details.BuildPatchMesh(0, 0, kDetailBillboardWaving, size, 1.0F);
        benchmark::DoNotOptimize(mesh->GetVertexCount());
        DestroyObjectImmediate(mesh);
    }
}
BENCHMARK(BM_BuildGrassPatchMesh)->Unit(benchmark::kMicrosecond);

void BM_WriteConstantPatchMesh(benchmark::State& state)
{
    // The engine the measured side runs in, started here too: this runs alone under a filter.
    TerrainBenchmarkData();
    constexpr uint32_t kVertices = 50000;
    // 50,000 vertices make 12,500 quads of 6 indices, 75,000 in all.
    std::vector<uint16_t> indices(kVertices / 4 * 6);
    // Gives 0, 1, 2, 2, 3, 0 for the first quad, the order of the grass quad, and adds 4 per quad:
    // i = 9 gives 4 + 2 = 6. The largest index is 49,999 and fits 16 bits.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t((i / 6) * 4 + (i % 6 < 3 ? i % 6 : (i % 6) - 1) % 4);
    for (auto _ : state)
    {
        // From here to the resize the steps match those of BuildPatchMesh. A change to one side
        // needs the same change on the other, or the ratio compares different work.
        Mesh* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemGeometry, kCreateObjectDefault));
        mesh->ResetToDefaults();
        mesh->AwakeAfterLoad(AwakeMode(4));
        mesh->SetHideFlags(13);
        mesh->Clear(false);
        mesh->ResizeVertices(kVertices, kGrassChannels);
        VertexData& data = mesh->GetVertexDataForWriting();
        // Fetched after the resize, which gives the mesh its channels and storage.
        StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
        StridedPointer<Vector3f> normals = data.ChannelPointer<Vector3f>(kShaderChannelNormal);
        StridedPointer<PackedColorRGBA> colours = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
        StridedPointer<Vector2f> uvs = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0);
        StridedPointer<Vector2f> uvs2 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord1);
        StridedPointer<Vector4f> tangents = data.ChannelPointer<Vector4f>(kShaderChannelTangent);
        // Writes straight into the mesh, while BuildPatchMesh fills scratch arrays and then copies
        // them; that copy counts towards the measured side.
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            positions[v] = Vector3f(1, 2, 3);
            normals[v] = Vector3f(0, 1, 0);
            colours[v] = PackedColorRGBA(200, 200, 200, 255);
            uvs[v] = Vector2f(0.5F, 0.5F);
            uvs2[v] = Vector2f(0.25F, 0.25F);
            tangents[v] = Vector4f(-0.5F, 1, 0, 0);
        }
        mesh->SetIndices(indices.data(), indices.size(), 0, kPrimitiveTriangles, kSetIndices16Bit);
        mesh->MarkChannelsChanged(kGrassChannels, true);
        mesh->RecalculateBounds();
        benchmark::DoNotOptimize(mesh->GetVertexCount());
        DestroyObjectImmediate(mesh);
    }
}
BENCHMARK(BM_WriteConstantPatchMesh)->Unit(benchmark::kMicrosecond);
} // namespace
