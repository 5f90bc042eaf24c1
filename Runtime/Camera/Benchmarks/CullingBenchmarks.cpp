// The frustum kernel against a plain pass over the same boxes, and the
// culling scene's add and swap-remove against a vector's push and pop.
#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// Shared by all four benchmarks here, so that both sides of each ratio handle the same number of
// elements.
constexpr int kBoxCount = 100000;

// The least a renderer needs to be put into nodes: no materials, layer 0, and both dirty flags
// cleared at construction.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(0) { m_TransformDirty = m_BoundsDirty = 0; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

// Bounds and nodes are parallel arrays: index i in one belongs to index i in the other. Every node
// points at the renderer member of this same object, so a copied or moved Boxes would leave its
// nodes pointing at the old one.
struct Boxes
{
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    BenchRenderer renderer;

    Boxes()
    {
        // The fixed seed gives the same boxes on each run of a given build, which keeps timings
        // comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-100.0F, 100.0F);
        std::uniform_real_distribution<float> size(0.1F, 3.0F);
        for (int i = 0; i < kBoxCount; ++i)
        {
            bounds.emplace_back(Vector3f(position(random), position(random), position(random)),
                                Vector3f(size(random), size(random), size(random)));
            SceneNode node;
            node.renderer = &renderer;
            // Spreads the boxes evenly over layers 0 to 31; box 33 lands on layer 1.
            node.layer = static_cast<uint32_t>(i % 32);
            nodes.push_back(node);
        }
    }
};

Boxes& TheBoxes()
{
    // Built on first use, which happens inside a benchmark body before its timed loop. That puts
    // it after RuntimeInitialize and outside the measurement, and later benchmarks reuse it.
    static Boxes s_Boxes;
    return s_Boxes;
}

void BM_CullNodesFrustum(benchmark::State& state)
{
    Boxes& boxes = TheBoxes();
    CullingParameters parameters;
    Matrix4x4f projection, view;
    projection.MakePerspective(60.0F, 1.5F, 0.3F, 150.0F);
    // The view has no translation, so the camera sits at the origin amid boxes placed from -100 to
    // 100 on each axis, and the kernel has boxes to reject as well as to keep.
    view.MakeScale(Vector3f(1, 1, -1));
    ComputeClipPlanes(projection * view, parameters.cullingPlanes);
    parameters.cullingPlaneCount = kClipPlaneCount;
    parameters.layerCullType = kLayerCullNone;
    parameters.renderers[kDynamicRenderers] = RendererList{boxes.bounds.data(), boxes.nodes.data(), kBoxCount};
    CameraCullOutput output;
    // Sized for the case that every box is visible, and allocated once outside the timed loop so
    // that the allocation is not measured.
    output.AllocateIndexList(kDynamicRenderers, kBoxCount);
    for (auto _ : state)
    {
        CullNodesFrustum(parameters, output.visibleIndices);
        benchmark::DoNotOptimize(output.visibleIndices[kDynamicRenderers].count);
    }
    // Reported beside the time, since a changed visible count means that two timings did not
    // measure the same work.
    state.counters["visible"] = output.visibleIndices[kDynamicRenderers].count;
}
// Registers the function under its own name before main runs; the table in main refers to it by
// that string.
BENCHMARK(BM_CullNodesFrustum);

// The yardstick for the frustum kernel: it reads the same bounds array once per iteration with
// almost no arithmetic.
void BM_SumBoxCentres(benchmark::State& state)
{
    Boxes& boxes = TheBoxes();
    for (auto _ : state)
    {
        Vector3f sum(0, 0, 0);
        for (const AABB& box : boxes.bounds)
            sum += box.GetCenter();
        // Without this use of the sum the compiler could drop the whole loop.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SumBoxCentres);

std::vector<int32_t> RemovalOrder()
{
    // Each step removes a random live handle of the shrinking scene.
    std::mt19937 random(11);
    std::vector<int32_t> order;
    // The handle is drawn below the count still alive, as a swap-remove keeps the live handles
    // packed from 0. With 3 left, a draw of 7 gives 7 % 3 = 1; the last step always gives 0.
    // Stopping at 1 also avoids a modulo by zero.
    for (int remaining = kBoxCount; remaining > 0; --remaining)
        order.push_back(static_cast<int32_t>(random() % static_cast<uint32_t>(remaining)));
    return order;
}

void BM_CullingSceneAddAndRemove(benchmark::State& state)
{
    Boxes& boxes = TheBoxes();
    // Prepared before the timed loop, so the random numbers cost nothing in the measurement.
    const std::vector<int32_t> order = RemovalOrder();
    for (auto _ : state)
    {
        // A fresh scene each iteration, so growing its storage and destroying it are timed too.
        // The same renderer is added every time; the removals go by handle and do not need
        // distinct ones.
        CullingScene scene;
        for (int i = 0; i < kBoxCount; ++i)
            scene.AddRenderer(&boxes.renderer);
        for (int32_t handle : order)
            scene.RemoveRenderer(handle);
        benchmark::DoNotOptimize(scene.GetNodeCount());
    }
}
BENCHMARK(BM_CullingSceneAddAndRemove);

void BM_VectorPushAndPop(benchmark::State& state)
{
    Boxes& boxes = TheBoxes();
    for (auto _ : state)
    {
        // The vectors start empty without a reserve, so their growth is timed, as it is for the
        // scene.
        std::vector<SceneNode> nodes;
        std::vector<AABB> bounds;
        std::vector<uint8_t> visibility;
        for (int i = 0; i < kBoxCount; ++i)
        {
            nodes.push_back(boxes.nodes[static_cast<size_t>(i)]);
            bounds.push_back(boxes.bounds[static_cast<size_t>(i)]);
            visibility.push_back(0);
        }
        // The three vectors grow and shrink together, so testing one is enough. Popping from the
        // end moves no element, which makes this the cheap side of the comparison.
        while (!nodes.empty())
        {
            nodes.pop_back();
            bounds.pop_back();
            visibility.pop_back();
        }
        benchmark::DoNotOptimize(nodes.data());
    }
}
BENCHMARK(BM_VectorPushAndPop);
} // namespace

int main(int argc, char** argv)
{
    // Comes before any benchmark body, because those create engine objects.
    RuntimeInitialize();
    // Each row holds a label, the measured benchmark and the one it is divided by: 6 ms against 2
    // ms is a ratio of 3. The targets stand in the label text and are not passed as numbers. Names
    // are matched as strings, so renaming a benchmark means changing its row too, and one
    // benchmark may serve several rows, as BM_RankLightsForObject does.
    return TestSupport::RunBenchmarksWithRatios(
        argc, argv,
        {
            {"CullNodesFrustum / summing the centres (target <= 4)", "BM_CullNodesFrustum", "BM_SumBoxCentres"},
            {"culling scene add + random removal / vector push + pop (target <= 3)", "BM_CullingSceneAddAndRemove",
             "BM_VectorPushAndPop"},
            {"sorting forward pass entries of 20k objects x 2 / std::sort of 40k uint64 (target <= 5)",
             "BM_SortForwardPassEntries", "BM_SortUint64"},
            {"AppendIndicesWithOffset of 1M indices / memcpy (target <= 2)", "BM_AppendIndicesWithOffset", "BM_MemcpyIndices"},
            {"TransformBatchVertices of 200k positions / a plain 4x4 loop (target <= 1.2)", "BM_TransformBatchVertices",
             "BM_PlainMatrixLoop"},
            {"CullCameraLights + CollectRendererLightIndices, 256 lights x 10k renderers / 10k x 256 sphere-box tests "
             "(target <= 2)",
             "BM_CullAndCollectLights", "BM_SphereBoxTests"},
            {"InterpolateSH of 10k moving renderers from their remembered cells / from cell 0 (target <= 0.2)",
             "BM_InterpolateSHFromRememberedCells", "BM_InterpolateSHFromCellZero"},
            {"BuildForwardLightBlock / RankLightsForObject alone, 8 lights x 10k objects, 4 pixel lights (target <= 2)",
             "BM_BuildForwardLightBlock", "BM_RankLightsForObject"},
            {"the same with 2 pixel lights, 2 lights into the harmonics (target <= 2)",
             "BM_BuildForwardLightBlockTwoPixelLights", "BM_RankLightsForObject"},
            {"CullShadowCasters + GatherShadowCasters, directional light over 100k nodes / CullNodesFrustum on the "
             "camera planes (target <= 2.5)",
             "BM_CullAndGatherShadowCasters", "BM_CullNodesOnCameraPlanes"},
            {"RenderNodesWithReplacementShader of 10k nodes x 3 slots / std::sort of 30k floats (target <= 4)",
             "BM_RenderNodesWithReplacementShader", "BM_SortFloatKeys"},
            {"SelectLODs over 50k groups / their squared distances to the camera (target <= 2)", "BM_SelectLODs",
             "BM_SquaredDistances"},
            {"CullNodesWithOcclusion of two rooms, 10k nodes, door closed / CullNodesFrustum of the same (target <= 1.5)",
             "BM_CullTwoRoomsWithOcclusion", "BM_CullTwoRoomsFrustum"},
            {"writing the vertices of 3120 halos / memcpy of 21 x 3120 x 24 bytes (target <= 5)", "BM_WriteHaloVertices",
             "BM_MemcpyHaloBytes"},
            {"the deferred base pass over 5k objects, sort included / the forward opaque walk of them (target <= 1.5)",
             "BM_DeferredBasePassWalk", "BM_ForwardOpaqueWalk"},
        });
}
