// Culling 100,000 trees on the benchmark terrain (1000 x 1000 m) for a camera
// at a corner looking across it, with tree distance 500, billboard distance
// 50 and cross-fade 5: the tree renderer's partition walk against a loop
// that classifies every tree by its own distance and frustum test into the
// same three lists; and a whole tree render in a second frame of the same
// camera (leaf billboard meshes kept) against the first (meshes built).
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeBspNode.h"
#include "Runtime/Terrain/TreeRenderer.h"

TerrainData& TerrainBenchmarkData();

namespace
{
constexpr int kForestTrees = 100000;
constexpr float kBillboardDistance = 50.0F;
constexpr float kTreeDistance = 500.0F;
constexpr float kCrossFade = 5.0F;

struct Forest
{
    // Declared before the renderer, so it is constructed first and outlives it when the forest is
    // destroyed.
    ScopedRecordingGfxDevice device;
    std::unique_ptr<TreeRenderer> renderer;
    Camera* camera = nullptr;
    Plane planes[kClipPlaneCount];
    // Used both to place the camera and as the point the two culling benchmarks measure from.
    Vector3f cameraPosition = Vector3f(2, 2, 2);

    Forest()
    {
        // The first call brings up the engine and registers the classes of the objects created
        // below.
        TerrainData& data = TerrainBenchmarkData();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        // The capabilities are set by hand, so the render takes the same path whatever machine it
        // runs on.
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 2048;
        caps.npotRenderTextures = 2;
        for (int format : {kRTFormatRGBA8, kRTFormatDepth})
            caps.supportsRenderTextureFormat[format] = true;
        Teolin::PropertySheet::InitGlobals();
        SetRenderEnvironment(RenderEnvironment());
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));

        Shader* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        shader->ResetToDefaults();
        shader->SetScriptText("Shader \"Nature/Tree\" { Properties { _Color (\"C\", Color) = (1,1,1,1) } SubShader { Pass { } } }");
        Mesh* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemGeometry, kCreateObjectDefault));
        mesh->ResetToDefaults();
        // A quad 2 units wide and 8 high, standing on the ground at the tree's position.
        const Vector3f corners[4] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 8, 0), Vector3f(-1, 8, 0)};
        const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(corners, 4);
        mesh->SetTriangles(quad, 6, 0);
        mesh->RecalculateBounds();
        GameObject& prefab = CreateGameObjectWithComponents("Tree", {"MeshFilter", "MeshRenderer"});
        static_cast<MeshFilter*>(prefab.FindComponent(MeshFilter::kClassID))->SetSharedMesh(mesh->GetInstanceID());
        static_cast<MeshRenderer*>(prefab.FindComponent(MeshRenderer::kClassID))
            ->SetMaterial(Material::CreateWithShader(shader, 0)->GetInstanceID(), 0);

        TreeDatabase& trees = data.GetTreeDatabase();
        // Replaces the prototypes of the shared terrain with a single one, so the trees below can
        // leave their prototype index at its default.
        trees.GetTreePrototypes().assign(1, TreePrototype());
        trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&prefab);
        // Has to follow the prefab's assignment, as the per-prototype data is derived from it; the
        // per-tree loop reads entry 0 of that data.
        trees.RebuildPrototypeData();
        // A jittered grid over the whole terrain.
        std::vector<TreeInstance>& instances = trees.GetInstances();
        instances.clear();
        // A fixed seed gives the same forest in each run, so times and counters can be compared.
        uint32_t seed = 12345;
        // A linear congruential generator that wraps at 32 bits. The top 24 bits divided by 2^24
        // give a value from 0 up to but not including 1, and 24 bits fit a float exactly.
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1 << 24);
        };
        for (int i = 0; i < kForestTrees; ++i)
        {
            TreeInstance tree;
            // Positions are fractions of the terrain's side. With 316 columns the last tree,
            // 99,999, falls in row 316 and column 143, hence 317 rows. The random part moves a
            // tree within its own grid cell.
            tree.position = Vector3f((float(i % 316) + next()) / 316.0F, 0.0F, (float(i / 316) + next()) / 317.0F);
            tree.widthScale = tree.heightScale = 1.0F;
            tree.color = tree.lightmapColor = PackedColorRGBA(255, 255, 255, 255);
            instances.push_back(tree);
        }
        // Created when the instance list is complete, as the renderer works from the database it
        // is given here.
        renderer = std::make_unique<TreeRenderer>(trees, Vector3f(0, 0, 0), -1);

        // At the corner, looking diagonally across the terrain.
        GameObject& cameraObject = CreateGameObjectWithComponents("Camera", {"Camera"});
        cameraObject.GetTransform()->SetPosition(cameraPosition);
        // The angle is pi / 4 in radians, a turn of 45 degrees about the vertical axis.
        cameraObject.GetTransform()->SetRotation(QuaternionFromEuler(Vector3f(0, 0.7853982F, 0)));
        camera = static_cast<Camera*>(cameraObject.FindComponent(Camera::kClassID));
        camera->SetFar(2000.0F);
        // Taken after position, rotation and far distance are set. The culling benchmarks reuse
        // these planes, so moving the camera later would need them computed again.
        ComputeClipPlanes(camera->GetWorldToClipMatrix(), planes);
        // One whole render happens here, outside the timed loops.
        Frame();
    }
    void Frame()
    {
        // Empties the camera's list first, so that nothing an earlier iteration left there adds to
        // the next one.
        camera->GetIntermediateRenderers().Clear(0);
        GetCameraRegistry().SetCurrentCamera(camera);
        renderer->Render(*camera, {}, 50, 0, kBillboardDistance, kTreeDistance, kCrossFade);
    }
};

// The benchmarks share one forest, so they see the same trees and camera, and also what an earlier
// benchmark left in the renderer.
Forest& TheForest()
{
    static Forest forest;
    return forest;
}

void BM_TreePartitionWalk(benchmark::State& state)
{
    Forest& forest = TheForest();
    for (auto _ : state)
    {
        // Culling alone: no meshes are built or drawn in this loop.
        forest.renderer->CullTrees(forest.cameraPosition, forest.planes);
        benchmark::DoNotOptimize(forest.renderer->GetVisibleLeaves().data());
    }
    // Read after the loop, outside the timing. The counts describe the last walk and can be set
    // beside those of the per-tree loop.
    state.counters["mesh trees"] = double(forest.renderer->GetMeshTrees().size());
    state.counters["near billboards"] = double(forest.renderer->GetNearBillboards().size());
    state.counters["leaves"] = double(forest.renderer->GetVisibleLeaves().size());
}
BENCHMARK(BM_TreePartitionWalk)->Unit(benchmark::kMicrosecond);

// Every tree by itself: its horizontal distance, then mesh, billboard in
// view or nothing, into lists of the same kinds.
void BM_PerTreeDistanceLoop(benchmark::State& state)
{
    Forest& forest = TheForest();
    std::vector<TreeInstance>& instances = TerrainBenchmarkData().GetTreeDatabase().GetInstances();
    const TreePrototypeData& prototype = TerrainBenchmarkData().GetTreeDatabase().GetPrototypeData()[0];
    const Vector3f size = TerrainBenchmarkData().GetHeightmap().GetSize();
    // Squared limits save a square root per tree: 500 gives 250,000, and 50 + 5 gives 3,025.
    const float sqrTree = kTreeDistance * kTreeDistance;
    const float sqrBillboard = (kBillboardDistance + kCrossFade) * (kBillboardDistance + kCrossFade);
    // Kept outside the loop, so that clearing keeps their capacity and later iterations do not
    // allocate.
    std::vector<int32_t> meshes, billboards;
    const Vector3f p = forest.cameraPosition;
    for (auto _ : state)
    {
        meshes.clear();
        billboards.clear();
        for (size_t i = 0; i < instances.size(); ++i)
        {
            TreeInstance& tree = instances[i];
            const Vector3f world = TreeBspNode::WorldPosition(tree, Vector3f(0, 0, 0), size);
            const float dx = world.x - p.x, dz = world.z - p.z;
            // Height is left out: a tree's distance is measured on the ground plane.
            const float e2 = dx * dx + dz * dz;
            // Stored in the instance before the range test, so trees beyond the tree distance get
            // theirs as well.
            tree.cameraDistanceSqr = e2;
            if (e2 >= sqrTree)
                continue;
            if (e2 < sqrBillboard)
            {
                // Near trees are taken without a frustum test, so those behind the camera are
                // counted too.
                meshes.push_back(int32_t(i));
                continue;
            }
            // The width scale applies to x and z, the height scale to y. The prototype's box is
            // scaled first and then moved to the tree's position.
            const Vector3f s(tree.widthScale, tree.heightScale, tree.widthScale);
            if (AABBInsideFrustum(AABB(world + Scale(s, prototype.bounds.GetCenter()), Scale(s, prototype.bounds.GetExtent())), forest.planes))
                billboards.push_back(int32_t(i));
        }
        benchmark::DoNotOptimize(billboards.data());
    }
    state.counters["mesh trees"] = double(meshes.size());
    state.counters["billboards"] = double(billboards.size());
}
BENCHMARK(BM_PerTreeDistanceLoop)->Unit(benchmark::kMicrosecond);

// A whole render, every time the first of its camera: the leaf meshes are
// built and ordered anew.
void BM_TreeRenderFirstFrame(benchmark::State& state)
{
    Forest& forest = TheForest();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Dropped with the timer stopped: the loop measures building the meshes, not releasing
        // them.
        forest.renderer->ReleaseBillboardMeshes();
        state.ResumeTiming();
        forest.Frame();
    }
}
BENCHMARK(BM_TreeRenderFirstFrame)->Unit(benchmark::kMicrosecond);

// The same render again: the leaf meshes and their order are kept.
void BM_TreeRenderSecondFrame(benchmark::State& state)
{
    Forest& forest = TheForest();
    // Makes sure the leaf meshes exist before the first timed frame, even when the first-frame
    // benchmark has just released them.
    forest.Frame();
    for (auto _ : state)
    {
        // Nothing happens between the two calls. They put the same timer overhead into this loop
        // as the first-frame loop has.
        state.PauseTiming();
        state.ResumeTiming();
        forest.Frame();
    }
}
BENCHMARK(BM_TreeRenderSecondFrame)->Unit(benchmark::kMicrosecond);
} // namespace
