// The sprite renderer on the recording device.
// 1. RenderBatch of 1,000 six-index sprites against 1,000 single Render
//    calls of the same sprites. Target: <= 0.3x.
// 2. Streaming the vertices and indices of 1,000 quads with a tint into a
//    chunk against a memcpy of the same output bytes. Target: <= 4x.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/GfxDevice/BatchCopy.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Benchmarks/GraphicsBenchmarkEngine.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"

namespace
{
// Measures the CPU cost of drawing sprites and of writing their geometry, with no real rendering
// involved. The two render benchmarks use one shared SpriteRun, reached through Run, and differ in
// whether the sprites go in as one batch or one at a time. The two streaming benchmarks each build
// their own StreamBuffers and fill the same chunk arrays, once by transforming and tinting and
// once by plain copying. QuadVertices supplies the corner data for both halves.
const int kSprites = 1000;

template<class T>
T& Create()
{
    // The object is reset before it is awakened, so AwakeAfterLoad sees default values and not
    // unset fields.
    auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    object->AwakeAfterLoad(kAwakeFromCode);
    return *object;
}

ChannelAssigns SpriteChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    return channels;
}

std::vector<SpriteVertex> QuadVertices()
{
    // Corners run bottom left, top left, top right, bottom right. The index pattern 0, 1, 2, 0, 2,
    // 3 used below relies on this order to form two triangles that cover the quad.
    return {{Vector3f(-0.5F, -0.5F, 0), Vector2f(0, 0)},
            {Vector3f(-0.5F, 0.5F, 0), Vector2f(0, 1)},
            {Vector3f(0.5F, 0.5F, 0), Vector2f(1, 1)},
            {Vector3f(0.5F, -0.5F, 0), Vector2f(1, 0)}};
}

// 1,000 tinted sprite renderers on a row, sharing one quad sprite.
struct SpriteRun
{
    // Entries feed RenderBatch and renderers feed the single calls. Both are filled in the same
    // order, so the two paths draw the same sprites in the same sequence.
    std::vector<BatchInstanceData> entries;
    std::vector<SpriteRenderer*> renderers;

    SpriteRun()
    {
        Sprite& sprite = Create<Sprite>();
        sprite.GetRenderData().vertices = QuadVertices();
        sprite.GetRenderData().indices = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < kSprites; ++i)
        {
            GameObject& gameObject = Create<GameObject>();
            Transform& transform = Create<Transform>();
            gameObject.AddComponentInternal(&transform);
            gameObject.Activate();
            transform.SetLocalPosition(Vector3f(float(i), 0.0F, 0.0F));
            SpriteRenderer& renderer = Create<SpriteRenderer>();
            gameObject.AddComponentInternal(&renderer);
            renderer.SetSprite(sprite.GetInstanceID());
            // Cycles green through seven values, so neighbouring sprites differ in tint: sprite 10
            // gets 3 / 7, about 0.43.
            renderer.SetColor(ColorRGBA(1.0F, float(i % 7) / 7.0F, 0.5F, 1.0F));
            // Brings the world matrix up to date with the position and sprite set above. The entry
            // below copies that matrix, so a later move would not reach it.
            renderer.RefreshTransformAndBounds();
            BatchInstanceData entry;
            entry.matrix = renderer.GetTransformInfo().worldMatrix;
            entry.renderer = &renderer;
            entry.transformType = renderer.GetTransformInfo().transformType;
            entries.push_back(entry);
            renderers.push_back(&renderer);
        }
    }
};

SpriteRun& Run()
{
    // The engine must be running before the static below is constructed, because its constructor
    // creates engine objects.
    StartGraphicsBenchmarkEngine();
    // Built on the first call and kept until the program ends, so the second benchmark reuses the
    // scene and neither pays for it inside its loop.
    static SpriteRun run;
    return run;
}

void BM_SpriteRenderBatch(benchmark::State& state)
{
    SpriteRun& run = Run();
    ScopedRecordingGfxDevice device;
    const ChannelAssigns channels = SpriteChannels();
    for (auto _ : state)
    {
        SpriteRenderer::RenderBatch(run.entries.data(), run.entries.size(), channels);
        // Empties the recording so that it doesn't grow with the iteration count. The
        // single-render loop does the same, which puts this cost on both sides of the ratio.
        device->m_Calls.clear();
    }
}
BENCHMARK(BM_SpriteRenderBatch);

void BM_SpriteSingleRenders(benchmark::State& state)
{
    SpriteRun& run = Run();
    ScopedRecordingGfxDevice device;
    const ChannelAssigns channels = SpriteChannels();
    for (auto _ : state)
    {
        // Makes 1,000 separate calls per iteration, the same number of sprites that one
        // RenderBatch call handles.
        for (SpriteRenderer* renderer : run.renderers)
            renderer->Render(0, channels);
        device->m_Calls.clear();
    }
}
BENCHMARK(BM_SpriteSingleRenders);

// 1,000 quads' worth of source geometry and a chunk to stream it into.
struct StreamBuffers
{
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint8_t> chunkVertices;
    std::vector<uint16_t> chunkIndices;
    std::vector<uint8_t> source;

    StreamBuffers()
    {
        const std::vector<SpriteVertex> quad = QuadVertices();
        for (int i = 0; i < kSprites; ++i)
            vertices.insert(vertices.end(), quad.begin(), quad.end());
        // Repeats the six-index pattern with a base of four vertices per quad. The last quad
        // starts at 999 * 4 = 3996 and reaches 3999, well within 16 bits, so the modulo only
        // matters for far larger counts.
        for (int i = 0; i < kSprites; ++i)
            for (uint16_t index : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<uint16_t>(index + (i * 4) % 65536));
        // The stride comes from channel mask 0x0D, and the streaming call passes the same mask.
        // Changing one without the other would leave the chunk with the wrong size for what is
        // written.
        chunkVertices.resize(vertices.size() * TintedSpriteVertexStride(0x0D));
        chunkIndices.resize(indices.size());
        // Sized for the vertex bytes followed by the index bytes, so the memcpy benchmark moves
        // exactly as much as the streaming one writes.
        source.resize(chunkVertices.size() + chunkIndices.size() * sizeof(uint16_t), 7);
    }
};

void BM_TintedSpriteStreaming(benchmark::State& state)
{
    StreamBuffers buffers;
    Matrix4x4f matrix = Matrix4x4f::Identity();
    // Puts a translation of 3 along x in the last column, so the matrix is not a plain identity.
    matrix.Get(0, 3) = 3.0F;
    for (auto _ : state)
    {
        // Writes from the start of the chunk on each iteration, so the buffers are reused and
        // nothing is allocated in the loop.
        CopyBatchVerticesAndIndices(buffers.chunkVertices.data(), buffers.chunkIndices.data(), 0x0D, matrix,
                                    reinterpret_cast<const uint8_t*>(buffers.vertices.data()),
                                    static_cast<uint32_t>(buffers.vertices.size()), buffers.indices.data(),
                                    static_cast<uint32_t>(buffers.indices.size()), 0xFF00FFFFu, 0);
        benchmark::DoNotOptimize(buffers.chunkVertices.data());
        benchmark::DoNotOptimize(buffers.chunkIndices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TintedSpriteStreaming);

void BM_SpriteStreamingMemcpy(benchmark::State& state)
{
    StreamBuffers buffers;
    for (auto _ : state)
    {
        std::memcpy(buffers.chunkVertices.data(), buffers.source.data(), buffers.chunkVertices.size());
        // The index bytes begin where the vertex bytes end. Their count is multiplied by the
        // element size because size() counts 16-bit indices.
        std::memcpy(buffers.chunkIndices.data(), buffers.source.data() + buffers.chunkVertices.size(),
                    buffers.chunkIndices.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(buffers.chunkVertices.data());
        benchmark::DoNotOptimize(buffers.chunkIndices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpriteStreamingMemcpy);
} // namespace
