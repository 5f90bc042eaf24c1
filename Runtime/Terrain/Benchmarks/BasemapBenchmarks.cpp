// The base map of a 512 x 512 terrain of 8 layers, blended in fixed point by
// the splat database, against a float bilinear blend of the same texels.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Side in texels of the base map and of the two alpha maps, and the row stride of the float blend,
// so the two benchmarks cover the same number of texels.
constexpr int kBasemapSize = 512;
// Four weights fit one RGBA alpha map, so 8 layers take the two maps written below. With the path
// ids starting at 10, layer 7 gets id 17, which stays clear of the alpha maps at 20 and 21.
constexpr int kBasemapLayers = 8;
// A power of two, so that a halved level is one too and the float blend can wrap its texel
// coordinates with a bit mask.
constexpr int kLayerTexture = 256;

// Appends the four bytes in the machine's own byte order and adds no padding, so the body stays
// aligned to 4 bytes as long as nothing but these helpers writes to it.
void PutBasemapInt(std::vector<uint8_t>& body, int32_t value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    body.insert(body.end(), raw, raw + 4);
}
void PutBasemapFloat(std::vector<uint8_t>& body, float value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    body.insert(body.end(), raw, raw + 4);
}

// A TerrainData of 8 layer textures (path ids 10..17) and 2 alpha maps (20, 21)
// over a 513 x 513 flat heightmap of 1000 x 1000 units, loaded from a file.
struct BasemapScene
{
    // Constructed before the constructor body runs, which needs its path for the base directory
    // and for the file it writes.
    TestSupport::TempDirectory folder{"terrain-basemap-bench"};
    PersistentManager* files = nullptr;
    TerrainData* terrain = nullptr;

    // Starts the engine classes, writes the textures and a hand-made terrain to a file, drops the
    // textures and loads the terrain back. The benchmarks thus work on data that came through the
    // normal read.
    BasemapScene()
    {
        RuntimeInitialize();
        RegisterBaseObjectClasses();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        TerrainData::RegisterClassCallbacks();
        // For the tree benchmarks: a tree prefab and a camera.
        MeshFilter::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        RegisterCameraClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        // Set before the load at the end, which names the file by its bare name while the write
        // uses the full path in the folder.
        SetBaseDirectory(folder.Path());
        files = CreatePathNamePersistentManager();

        SerializedFileWriter writer;
        std::vector<Texture2D*> made;
        // Makes one readable square texture with mipmaps and remembers it in `made`, since the
        // textures have to be destroyed by hand once the file is written.
        auto texture = [&made](int size, uint32_t seed) {
            Texture2D* t = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemTexture, kCreateObjectDefault));
            t->ResetToDefaults();
            t->InitTexture(size, size, RGBA32, kTexCreateMipMaps, 1);
            t->SetIsReadable(true);
            uint8_t* pixels = t->GetRawImageData();
            // A multiplicative hash gives noise that is the same on each run; the unsigned product
            // may wrap. With seed 0, byte 0 is 0, byte 1 is 158 (0x9E) and byte 2 is 60 (0x3C).
            for (int i = 0; i < size * size * 4; ++i)
                pixels[i] = uint8_t((uint32_t(i) * 2654435761u + seed) >> 24);
            // The loop filled the largest level alone; the smaller ones, which the blends read,
            // are derived from it here.
            t->RebuildMipMap();
            made.push_back(t);
            return t;
        };
        for (int l = 0; l < kBasemapLayers; ++l)
            writer.AddObject(10 + l, *texture(kLayerTexture, uint32_t(l) * 977u));
        for (int k = 0; k < 2; ++k)
            writer.AddObject(20 + k, *texture(kBasemapSize, uint32_t(k) * 31u));

        // The body is written field by field in the order the terrain reads it. Nothing marks the
        // fields, so one value added, dropped or swapped shifts the meaning of those after it.
        std::vector<uint8_t> body;
        PutBasemapInt(body, 0); // name
        PutBasemapInt(body, kBasemapLayers);
        for (int l = 0; l < kBasemapLayers; ++l)
        {
            // A reference is a pair of a file index, 0 for this same file, and a path id. The
            // first pair names the layer's texture; the pair of zeros after it refers to nothing.
            PutBasemapInt(body, 0);
            PutBasemapInt(body, 10 + l);
            PutBasemapInt(body, 0);
            PutBasemapInt(body, 0);
            // The tile size differs per layer: layer 0 repeats every 40 x 30 units, layer 7 every
            // 47 x 37. On 1000 units layer 0 therefore has 25 tiles across and 33.3 along.
            PutBasemapFloat(body, 40.0F + float(l));
            PutBasemapFloat(body, 30.0F + float(l));
            PutBasemapFloat(body, 0.0F);
            PutBasemapFloat(body, 0.0F);
        }
        // The count has to match the loop below and the two textures stored under ids 20 and 21.
        PutBasemapInt(body, 2);
        for (int k = 0; k < 2; ++k)
        {
            PutBasemapInt(body, 0);
            PutBasemapInt(body, 20 + k);
        }
        PutBasemapInt(body, kBasemapSize);
        PutBasemapInt(body, kBasemapSize);
        // Detail database: nothing but the defaults.
        for (int i = 0; i < 4; ++i)
            PutBasemapInt(body, i < 2 ? 0 : (i == 2 ? 0 : 8));
        PutBasemapInt(body, 0);
        for (int i = 0; i < 7; ++i)
            PutBasemapFloat(body, 0.0F);
        for (int i = 0; i < 3; ++i)
            PutBasemapInt(body, 0);
        // Heightmap: 513 x 513 zero samples and the 1365 patches of its five
        // levels, flat: no error, no height range.
        PutBasemapInt(body, 513 * 513);
        // Samples take two bytes: 513 * 513 * 2 = 526,338 bytes, which leaves a remainder of 2
        // when divided by 4.
        body.insert(body.end(), size_t(513) * 513 * 2, 0);
        // Two bytes are added here, so that the next count starts on a multiple of 4 again.
        while (body.size() % 4 != 0)
            body.push_back(0);
        // The sum 1 + 4 + 16 + 64 + 256 + 1024 = 1365: a quadtree of patches from a single one
        // down to 32 x 32.
        constexpr int kBasemapPatches = (4 * 4 * 4 * 4 * 4 * 4 - 1) / 3;
        PutBasemapInt(body, kBasemapPatches);
        body.insert(body.end(), size_t(kBasemapPatches) * 4, 0);
        // The count is in 4-byte values, two for a patch, hence 2730 here and 8 bytes a patch in
        // the next line.
        PutBasemapInt(body, 2 * kBasemapPatches);
        body.insert(body.end(), size_t(kBasemapPatches) * 8, 0);
        PutBasemapInt(body, 0);
        PutBasemapInt(body, 0);
        PutBasemapInt(body, 513);
        PutBasemapInt(body, 513);
        PutBasemapInt(body, 5);
        // 513 samples span 512 intervals, so a spacing of 1000 / 512 = 1.953125 units gives a side
        // of exactly 1000.
        PutBasemapFloat(body, 1000.0F / 512.0F);
        PutBasemapFloat(body, 600.0F);
        PutBasemapFloat(body, 1000.0F / 512.0F);
        // Path id 1 is the one the load below asks for.
        writer.AddObject(1, TerrainData::kClassID, body);
        writer.WriteFile(folder.File("basemap.assets"));
        // The writer was handed these textures by reference, so they go after the file is written.
        // The terrain's references are resolved from the file instead.
        for (Texture2D* t : made)
            DestroyObjectImmediate(t);
        terrain = dynamic_cast<TerrainData*>(files->LoadObject(files->InstanceIdFromPathAndPathId("basemap.assets", 1)));
    }
};

// The scene is built once, on the first call, and shared by the benchmarks of the whole program.
// Callers fetch it before their timed loop so that its construction is not measured.
BasemapScene& Scene()
{
    static BasemapScene scene;
    return scene;
}
} // namespace

// Outside the unnamed namespace because the detail and tree benchmarks declare and call it from
// their own source files.
TerrainData& TerrainBenchmarkData()
{
    return *Scene().terrain;
}

namespace
{

void BM_RecalculateBasemap(benchmark::State& state)
{
    SplatDatabase& splats = Scene().terrain->GetSplatDatabase();
    for (auto _ : state)
    {
        splats.RecalculateBasemap(false);
        // Reading a byte of the result keeps the compiler from treating the work as unused.
        benchmark::DoNotOptimize(splats.GetBasemap()->GetRawImageData()[0]);
    }
}
BENCHMARK(BM_RecalculateBasemap)->Unit(benchmark::kMillisecond);

// The same texels (each layer's level read by the blend, and the unpacked
// weights) blended with float bilinear filtering per layer.
void BM_FloatBilinearBlend(benchmark::State& state)
{
    SplatDatabase& splats = Scene().terrain->GetSplatDatabase();
    const Vector3f size = Scene().terrain->GetHeightmap().GetSize();
    // One layer prepared for the blend: its texels as floats, four to a texel, the side of the
    // chosen level, and how often the texture repeats over the terrain in x and z.
    struct Layer
    {
        std::vector<float> texels;
        int width;
        float tilesX, tilesZ;
    };
    std::vector<Layer> layers;
    for (int l = 0; l < kBasemapLayers; ++l)
    {
        const SplatPrototype& prototype = splats.GetSplatPrototypes()[size_t(l)];
        Texture2D* texture = prototype.texture.Get();
        Layer layer;
        layer.tilesX = size.x / prototype.tileSize.x;
        layer.tilesZ = size.z / prototype.tileSize.y;
        // Base map texels covered by one tile, at least 1 so that the division below is defined.
        // Layer 0: 512 / 25 gives 20 and 512 / 33.3 gives 15, so 300.
        const int per = std::max(int(kBasemapSize / layer.tilesX), 1) * std::max(int(kBasemapSize / layer.tilesZ), 1);
        // Half the log2 of the area ratio, since a level has a quarter of the texels of the one
        // before. Layer 0: 65536 / 300 = 218, log2 is 7.77, half is 3.88, so level 3 with a side
        // of 32.
        const int mip = std::clamp(int(std::log2(float(kLayerTexture * kLayerTexture / per)) * 0.5F), 0, texture->CountMipmaps() - 1);
        layer.width = std::max(kLayerTexture >> mip, 1);
        std::vector<uint8_t> pixels(size_t(layer.width) * size_t(layer.width) * 4);
        texture->GetPixels32(mip, pixels.data());
        // Converting to float here keeps the conversion out of the timed loop.
        layer.texels.assign(pixels.begin(), pixels.end());
        layers.push_back(std::move(layer));
    }
    // The weights come interleaved, one byte for each of the 8 layers of a texel, which is why a
    // texel's weights start at its index times 8.
    std::vector<uint8_t> weights;
    splats.GetSplatMaps(weights);
    std::vector<float> out(size_t(kBasemapSize) * kBasemapSize * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < kBasemapSize; ++y)
        {
            for (int x = 0; x < kBasemapSize; ++x)
            {
                const uint8_t* weight = weights.data() + (size_t(y) * kBasemapSize + size_t(x)) * kBasemapLayers;
                float rgb[3] = {0, 0, 0};
                for (int l = 0; l < kBasemapLayers; ++l)
                {
                    const Layer& layer = layers[size_t(l)];
                    // Samples at texel centres. For layer 0, x = 0 gives 0.5 / 512 * 25 * 32 =
                    // 0.78; x = 20 gives 32.03, which the mask below wraps to texel 0 of the next
                    // tile.
                    const float u = (float(x) + 0.5F) / kBasemapSize * layer.tilesX * float(layer.width);
                    const float v = (float(y) + 0.5F) / kBasemapSize * layer.tilesZ * float(layer.width);
                    const float fu = u - std::floor(u), fv = v - std::floor(v);
                    // Works because the width is a power of two. With a width of 32 the right
                    // neighbour of texel 31 is texel 0, so filtering runs on across the tile
                    // border.
                    const int mask = layer.width - 1;
                    const int x0 = int(u) & mask, y0 = int(v) & mask, x1 = (x0 + 1) & mask, y1 = (y0 + 1) & mask;
                    const float w = float(weight[l]) / 255.0F;
                    for (int c = 0; c < 3; ++c)
                    {
                        auto at = [&layer, c](int tx, int ty) { return layer.texels[(size_t(ty) * size_t(layer.width) + size_t(tx)) * 4 + size_t(c)]; };
                        // Two blends along x, one on each row, then one along z between them.
                        const float top = at(x0, y0) + fu * (at(x1, y0) - at(x0, y0));
                        const float bottom = at(x0, y1) + fu * (at(x1, y1) - at(x0, y1));
                        rgb[c] += w * (top + fv * (bottom - top));
                    }
                }
                float* texel = out.data() + (size_t(y) * kBasemapSize + size_t(x)) * 4;
                texel[0] = rgb[0];
                texel[1] = rgb[1];
                texel[2] = rgb[2];
                // The blend covers the three colour channels; the fourth is a constant.
                texel[3] = 0;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FloatBilinearBlend)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own flags out of the argument list, and has to come before the
    // benchmarks are run.
    benchmark::Initialize(&argc, argv);
    // An entry holds a label, the measured benchmark and the one it is compared with. The names
    // are plain text, so renaming a benchmark function means changing it here too, also for those
    // of the other source files.
    TestSupport::RatioReporter reporter({{"RecalculateBasemap 512 x 512, 8 layers (target <= 0.5)", "BM_RecalculateBasemap",
                                          "BM_FloatBilinearBlend"},
                                         {"BuildPatchMesh of a grass patch at the 50,000-vertex cap (target <= 8)",
                                          "BM_BuildGrassPatchMesh", "BM_WriteConstantPatchMesh"},
                                         {"Tree culling of 100,000 trees, partition walk vs per-tree loop (target <= 0.2)",
                                          "BM_TreePartitionWalk", "BM_PerTreeDistanceLoop"},
                                         {"Tree render, second frame of a camera vs its first (target <= 0.5)",
                                          "BM_TreeRenderSecondFrame", "BM_TreeRenderFirstFrame"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
