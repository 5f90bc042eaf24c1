// A run of 200 small mesh renderers sharing one material pass, drawn by
// RenderMultiple on the ES 2.0 device: combined into one dynamic batch, and
// one by one with batching switched off.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"
#include "Runtime/Graphics/Benchmarks/GraphicsBenchmarkEngine.h"

namespace
{
// Compares the frame time and draw-call count of the same renderers with dynamic batching on and
// off. Both benchmarks go through RenderRun, which differs only in the flag it is given. It opens
// the device, builds the scene, draws once untimed and then times repeated RenderMultiple calls.
// RendererRun owns the scene objects and destroys them when the inner block ends, while the device
// is still open.
const int kRenderers = 200;
const uint32_t kVerticesPerMesh = 8;

template<class T>
T& Create()
{
    auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    object->AwakeAfterLoad(kAwakeFromCode);
    return *object;
}

// 200 game objects on a grid, each with its own small fan mesh.
struct RendererRun
{
    std::vector<Object*> objects;
    std::vector<BatchInstanceData> entries;

    RendererRun()
    {
        for (int r = 0; r < kRenderers; ++r)
        {
            Mesh& mesh = Create<Mesh>();
            std::vector<Vector3f> vertices;
            // Places the vertices one radian apart on a circle of radius 0.02, so a mesh stays
            // small beside the grid spacing.
            for (uint32_t v = 0; v < kVerticesPerMesh; ++v)
                vertices.emplace_back(std::cos(float(v)) * 0.02F, std::sin(float(v)) * 0.02F, 0.0F);
            mesh.SetVertices(vertices.data(), vertices.size());
            std::vector<uint32_t> indices;
            // Fans out from vertex 0: v runs from 1 to 6, which gives 6 triangles and 18 indices
            // for 8 vertices.
            for (uint32_t v = 1; v + 1 < kVerticesPerMesh; ++v)
                indices.insert(indices.end(), {0, v, v + 1});
            mesh.SetTriangles(indices.data(), indices.size(), 0);
            GameObject& gameObject = Create<GameObject>();
            Transform& transform = Create<Transform>();
            gameObject.AddComponentInternal(&transform);
            gameObject.Activate();
            // Keeps the grid inside the -1 to 1 clip range, as the view and projection are
            // identity. Renderer 45 sits in column 5, row 2, at x = -0.45, y = -0.54.
            transform.SetLocalPosition(Vector3f(-0.9F + 0.09F * float(r % 20), -0.9F + 0.18F * float(r / 20), 0.0F));
            MeshFilter& filter = Create<MeshFilter>();
            gameObject.AddComponentInternal(&filter);
            filter.SetSharedMesh(mesh.GetInstanceID());
            MeshRenderer& renderer = Create<MeshRenderer>();
            gameObject.AddComponentInternal(&renderer);
            // Has to come after the position and mesh are set and before the entry copies the
            // world matrix, or the copy would hold stale values.
            renderer.RefreshTransformAndBounds();
            BatchInstanceData entry;
            entry.matrix = renderer.GetTransformInfo().worldMatrix;
            entry.renderer = &renderer;
            entry.transformType = renderer.GetTransformInfo().transformType;
            entries.push_back(entry);
            // The game object goes in ahead of its mesh, so it is destroyed first and its filter
            // does not outlive the mesh it refers to.
            objects.push_back(&gameObject);
            objects.push_back(&mesh);
        }
    }
    ~RendererRun()
    {
        for (Object* object : objects)
            DestroyObjectImmediate(object);
    }
};

void RenderRun(benchmark::State& state, bool batched)
{
    StartGraphicsBenchmarkEngine();
    GLES20BenchmarkDevice fixture;
    if (!fixture.Open(state))
        return;
    {
        RendererRun run;
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        // This switch is static and outlives the benchmark, which is why it is turned back on at
        // the end.
        MeshRenderer::SetDynamicBatchingEnabled(batched);
        GfxDevice& device = *fixture.device;
        device.SetViewMatrix(Matrix4x4f::Identity());
        device.SetProjectionMatrix(Matrix4x4f::Identity());
        // Uploads happen before timing.
        MeshRenderer::RenderMultiple(run.entries.data(), run.entries.size(), channels);
        GetGL().Finish();
        // Sampled after the warm-up draw, so that draw is left out of the average.
        const int before = device.GetStats().drawCalls;
        int64_t frames = 0;
        for (auto _ : state)
        {
            MeshRenderer::RenderMultiple(run.entries.data(), run.entries.size(), channels);
            // Waits for the GL work to complete, so an iteration includes the drawing and not just
            // the issuing of commands.
            GetGL().Finish();
            ++frames;
        }
        // Averages draws over the timed frames: 10,000 calls in 50 frames would report 200. The
        // test avoids dividing by zero when no frame ran.
        state.counters["drawCalls"] = frames > 0 ? double(device.GetStats().drawCalls - before) / double(frames) : 0.0;
        MeshRenderer::SetDynamicBatchingEnabled(true);
    }
}

void BM_RenderMultipleBatched(benchmark::State& state)
{
    RenderRun(state, true);
}
BENCHMARK(BM_RenderMultipleBatched)->Unit(benchmark::kMicrosecond);

void BM_RenderMultipleOneByOne(benchmark::State& state)
{
    RenderRun(state, false);
}
BENCHMARK(BM_RenderMultipleOneByOne)->Unit(benchmark::kMicrosecond);
} // namespace
