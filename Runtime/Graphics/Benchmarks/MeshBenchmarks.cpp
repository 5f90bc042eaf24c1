// A sprite mesh rewritten and uploaded each frame against copying its
// channel bytes, and the mesh's bounds against a plain min/max scan.
// Targets: 400-quad rewrite and upload / memcpy <= 4; RecalculateBounds of
// 65,000 vertices / plain scan <= 1.2.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Benchmarks/GraphicsBenchmarkEngine.h"

namespace
{
// Measures two mesh operations next to the least work each could take, and holds the program's
// entry point. NewMesh starts the engine before it creates a mesh, so a benchmark can call it
// first, and the caller has to delete the result. The sprite pair shares the geometry of
// SpriteData, and the bounds pair shares the points of Scattered, so each ratio compares equal
// amounts of data. main passes the benchmark names to pair up, including names registered in the
// other benchmark files.
Mesh& NewMesh()
{
    StartGraphicsBenchmarkEngine();
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetToDefaults();
    return *mesh;
}

constexpr int kQuads = 400;
constexpr int kSpriteVertices = kQuads * 4;

// Holds the mesh input as one array per channel, in the form the mesh setters take. Corners aren't
// shared between quads, so 400 quads give 1,600 vertices and 2,400 indices.
struct SpriteData
{
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA> colors;
    std::vector<uint32_t> indices;

    SpriteData()
    {
        for (int q = 0; q < kQuads; ++q)
        {
            // Lays the quads out in rows of 20 unit cells: quad 45 starts at x = 45 % 20 = 5, y =
            // 45 / 20 = 2.
            const float x = float(q % 20), y = float(q / 20);
            const Vector3f corners[4] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
            const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int c = 0; c < 4; ++c)
            {
                positions.push_back(corners[c]);
                uv.push_back(uvs[c]);
                colors.emplace_back(0.25F * float(c), 1.0F, 0.5F, 1.0F);
            }
            const uint32_t v = static_cast<uint32_t>(q * 4);
            // Two triangles share the diagonal from corner 0 to corner 2. Quad 3 starts at vertex
            // 12 and gives 12, 13, 14 and 12, 14, 15.
            for (uint32_t i : {v, v + 1, v + 2, v, v + 2, v + 3})
                indices.push_back(i);
        }
    }
};

void BM_SpriteMeshRewriteAndUpload(benchmark::State& state)
{
    SpriteData sprite;
    Mesh& mesh = NewMesh();
    mesh.MarkDynamic();
    mesh.SetVertices(sprite.positions.data(), kSpriteVertices);
    mesh.SetUv(0, sprite.uv.data(), kSpriteVertices);
    mesh.SetColors(sprite.colors.data(), kSpriteVertices);
    // Triangles are set once and stay out of the loop, so only vertex channels are rewritten per
    // iteration.
    mesh.SetTriangles(sprite.indices.data(), sprite.indices.size(), 0);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // Asking for the buffer once before timing keeps first-use work out of the measurement. The
    // mask names the same three channels that the loop rewrites.
    mesh.GetSharedVBO(channels);
    for (auto _ : state)
    {
        mesh.SetVertices(sprite.positions.data(), kSpriteVertices);
        mesh.SetUv(0, sprite.uv.data(), kSpriteVertices);
        mesh.SetColors(sprite.colors.data(), kSpriteVertices);
        VBO* vbo = mesh.GetSharedVBO(channels);
        // Keeps the compiler from dropping the result, while ClobberMemory makes it treat pending
        // writes as observed.
        benchmark::DoNotOptimize(vbo);
        benchmark::ClobberMemory();
    }
    mesh.ReleaseResourcesBeforeDelete();
    DeleteObject(&mesh);
}
BENCHMARK(BM_SpriteMeshRewriteAndUpload);

// The bytes of the three channels copied once, as an upload at least must.
void BM_SpriteMeshMemcpyBaseline(benchmark::State& state)
{
    SpriteData sprite;
    // Colours count as four bytes per vertex here, 6,400 in all, rather than as the ColorRGBA
    // values that the mesh is given. The value 0x80 is only filler.
    std::vector<uint8_t> packedColors(kSpriteVertices * 4, 0x80);
    const size_t positionBytes = kSpriteVertices * sizeof(Vector3f);
    const size_t uvBytes = kSpriteVertices * sizeof(Vector2f);
    // One block holds positions, then UVs, then colours. The offsets in the copies below follow
    // this order, so a change to one size must reach both.
    std::vector<uint8_t> destination(positionBytes + uvBytes + packedColors.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), sprite.positions.data(), positionBytes);
        std::memcpy(destination.data() + positionBytes, sprite.uv.data(), uvBytes);
        std::memcpy(destination.data() + positionBytes + uvBytes, packedColors.data(), packedColors.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpriteMeshMemcpyBaseline);

constexpr int kBoundsVertices = 65000;

// Produces the same points on every call because the seed restarts at a constant. Both bounds
// benchmarks therefore scan equal data.
std::vector<Vector3f> Scattered()
{
    std::vector<Vector3f> positions(kBoundsVertices);
    uint32_t seed = 12345;
    for (Vector3f& p : positions)
    {
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the seed fit a float exactly. Dividing by 2^24 gives a value from
            // 0 to just under 1, which is scaled to the range from -100 to just under 100. The
            // unsigned multiplication above wraps by definition.
            return float(seed >> 8) / float(1u << 24) * 200.0F - 100.0F;
        };
        p = Vector3f(next(), next(), next());
    }
    return positions;
}

void BM_RecalculateBounds(benchmark::State& state)
{
    const std::vector<Vector3f> positions = Scattered();
    Mesh& mesh = NewMesh();
    // Set once outside the loop, so the timing covers the bounds calculation and not the copying
    // of 65,000 vertices.
    mesh.SetVertices(positions.data(), positions.size());
    for (auto _ : state)
    {
        mesh.RecalculateBounds();
        benchmark::DoNotOptimize(mesh.GetBounds());
        benchmark::ClobberMemory();
    }
    DeleteObject(&mesh);
}
BENCHMARK(BM_RecalculateBounds);

void BM_MinMaxScanBaseline(benchmark::State& state)
{
    const std::vector<Vector3f> positions = Scattered();
    for (auto _ : state)
    {
        // Starting from the first point avoids sentinel values but requires a non-empty array.
        // That point is then compared with itself once, which changes nothing.
        Vector3f lo = positions[0], hi = positions[0];
        for (const Vector3f& p : positions)
        {
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_MinMaxScanBaseline);
} // namespace

int main(int argc, char** argv)
{
    // Each entry is a label, the benchmark on top of the ratio and the one below it. Names have to
    // match the registered ones, including the "/real_time" suffix that UseRealTime adds, so
    // renaming a benchmark means editing its entry too. Most targets are upper limits, but the
    // thread comparison puts the slower case on top and wants at least 2.5.
    return TestSupport::RunBenchmarksWithRatios(argc, argv, {
        {"400-quad sprite mesh rewritten and uploaded / memcpy of its channel bytes (target <= 4)", "BM_SpriteMeshRewriteAndUpload", "BM_SpriteMeshMemcpyBaseline"},
        {"RecalculateBounds of 65,000 vertices / plain min/max scan (target <= 1.2)", "BM_RecalculateBounds", "BM_MinMaxScanBaseline"},
        {"1024x1024 RGBA32, 11 levels, through UploadTexture2D / raw glTexImage2D loop (target <= 1.1)", "BM_UploadTexture2D", "BM_RawTexImageLoop"},
        {"1,000 sprites through DynamicBatchSprite / one hand-written draw (target <= 1.2)", "BM_SpritesThroughDynamicBatch", "BM_SpritesHandWritten"},
        {"1024x1024 RGBA PNG through DecodePNGIntoTexture / libpng's simplified API (target <= 1.3)", "BM_DecodePNGIntoTexture", "BM_LibpngSimplifiedDecode"},
        {"temporary render texture acquired and released (a pool hit) / std::map find and erase of an int (target <= 5)", "BM_TempRenderTexturePoolHit", "BM_MapFindAndErase"},
        {"DeformSkinnedMesh, 10,000 vertices, 4 bones, normals and tangents / memcpy of the output (target <= 6)", "BM_DeformSkinnedMesh", "BM_SkinOutputMemcpy"},
        {"DeformSkinnedMesh, 10,000 vertices, 4 bones, normals and tangents / plain scalar matrix loop (target <= 0.7)", "BM_DeformSkinnedMesh", "BM_PlainScalarSkinLoop"},
        {"frame skinning pass of 48 renderers, one thread / four threads (target >= 2.5)", "BM_FrameSkinningPassOneThread/real_time", "BM_FrameSkinningPassFourThreads/real_time"},
        {"RenderBatch of 1,000 six-index sprites / 1,000 single Render calls, recording device (target <= 0.3)", "BM_SpriteRenderBatch", "BM_SpriteSingleRenders"},
        {"tinted sprite vertex and index streaming of 1,000 quads / memcpy of the same bytes (target <= 4)", "BM_TintedSpriteStreaming", "BM_SpriteStreamingMemcpy"},
        {"Update integrating 41 finished 256x256 procedural results / 41 direct UploadTexture2D calls (target <= 1.2)", "BM_ProceduralUpdateIntegrating41Results", "BM_Direct41Uploads"},
    });
}
