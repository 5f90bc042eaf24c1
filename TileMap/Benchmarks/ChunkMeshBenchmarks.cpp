/*
 * Times repeated builds of one full chunk mesh and sets the result against plain memory copies of
 * the same size. RunChunkBuild drives both benchmarks: Bench fills the chunk through the fixture's
 * engine, then installs the do-nothing engine for the timed builds. The fixture's engine must be
 * back in place before the scene is torn down. Both timed loops run kBuilds times, so their totals
 * can be divided directly.
 */
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TileMap/ChunkMeshBuilder.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

// Building the mesh of one chunk of 100 x 100 procedural cells (10,000
// quads, the most a chunk mesh holds), with the dynamic upload and with the
// compact one, against a memcpy of the 40001 vertices and UVs such a build
// hands over. The mesh services answer nothing (a null engine), so the time
// is the builder's own. "ratio" is build time / memcpy time;
// "dynamic_allocations" counts the script-heap blocks the dynamic builds
// allocated after the first (0: none).

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using TileMapTest::TileSceneFixture;

// Used by the build loop, the copy loop and the per-build averages, so a change here keeps all
// three in step.
const int kBuilds = 50;

// Mesh services that do nothing: one handle per kind, empty material lists.
class NullTileMapEngine final : public TileMapEngine
{
public:
    // The material array is allocated once here and handed out again on request, so this engine
    // adds no script-heap blocks while allocations are counted.
    NullTileMapEngine(ObjectRef handle) : m_Handle(handle), m_Materials(MaterialArray::New(1)) {}
    bool IsPlaying() override { return true; }
    bool IsEditor() override { return false; }
    ObjectRef NewMesh(Ref<System::String>) override { return m_Handle; }
    void MeshClear(ObjectRef, bool) override {}
    void MeshMarkDynamic(ObjectRef) override {}
    // Marking the pointer as used keeps the compiler from treating the array handed over as dead
    // work.
    void MeshSetVertices(ObjectRef, Ref<Durnex::Array<E::Vector3>> v) override { benchmark::DoNotOptimize(v.Get()); }
    void MeshSetNormals(ObjectRef, Ref<Durnex::Array<E::Vector3>>) override {}
    void MeshSetUVs(ObjectRef, Ref<Durnex::Array<E::Vector2>> uv) override { benchmark::DoNotOptimize(uv.Get()); }
    void MeshSetTriangles(ObjectRef, Ref<Durnex::Array<int32_t>>) override {}
    void MeshSetSubMeshCount(ObjectRef, int32_t) override {}
    void MeshSetSubMeshTriangles(ObjectRef, Ref<Durnex::Array<int32_t>> t, int32_t) override { benchmark::DoNotOptimize(t.Get()); }
    void MeshRecalculateNormals(ObjectRef) override {}
    void MeshRecalculateBounds(ObjectRef) override {}
    void MeshOptimize(ObjectRef) override {}
    ObjectRef GetMeshFilter(Ref<E::GameObject>) override { return m_Handle; }
    ObjectRef AddMeshFilter(Ref<E::GameObject>) override { return m_Handle; }
    void SetFilterMesh(ObjectRef, ObjectRef) override {}
    ObjectRef GetMeshRenderer(Ref<E::GameObject>) override { return m_Handle; }
    ObjectRef AddMeshRenderer(Ref<E::GameObject>) override { return m_Handle; }
    int32_t SortingLayerID(ObjectRef) override { return 0; }
    void SetSortingLayerID(ObjectRef, int32_t) override {}
    int32_t SortingOrder(ObjectRef) override { return 0; }
    void SetSortingOrder(ObjectRef, int32_t) override {}
    Ref<MaterialArray> SharedMaterials(ObjectRef) override { return m_Materials; }
    // Keeps the array it is given, so a later SharedMaterials call returns what was last set.
    void SetSharedMaterials(ObjectRef, Ref<MaterialArray> materials) override { m_Materials = materials; }

private:
    ObjectRef m_Handle;
    Ref<MaterialArray> m_Materials;
};

// Borrows the test fixture for its scene, but no test runner drives it: Begin and End call SetUp
// and TearDown themselves and must enclose every TimeBuilds call.
struct Bench : TileSceneFixture
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        // The chunk size equals the grid size, so chunk (0, 0) holds every cell.
        system = MakeGrid(100, 100, 100, 100);
        tileset = MakeTileset(8);
        Script([&] {
            Ref<Chunk> chunk = system->GetOrCreateChunk(0, 0);
            for (int32_t i = 0; i < chunk->Tiles->Length(); ++i)
            {
                // Each cell gets its own tile, written straight into the array without a brush.
                // Index and rotation cycle with the cell number: cell 70 gets tileset index 70 %
                // 64 = 6 and rotation 70 & 3 = 2.
                Ref<TileData> tile = Durnex::New<TileData>();
                tile->flags = TileFlags::kProcedural;
                tile->tileset = tileset;
                tile->tilesetIndex = i % 64;
                tile->set_Rotation(i & 3);
                (*chunk->Tiles)[i] = tile;
            }
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(TileMapTest::S(Chunk::kProceduralMeshObjectName));
            holder->get_transform()->set_parentTransform(chunk->get_transform());
            mesh = holder->AddComponent<ProceduralMesh>();
        });
        // Installed only after the scene is built, so the set-up still runs on the fixture's
        // engine, which also supplies the handle.
        null.emplace(Engine().MakeHandle());
        TileMapEngine::Install(&*null);
    }
    void End()
    {
        // Install was given the address of the object inside the optional, so the fixture's engine
        // has to replace it before reset destroys it.
        TileMapEngine::Install(&Engine());
        null.reset();
        TearDown();
    }
    double TimeBuilds(bool compact, int64_t* allocations)
    {
        // Set before the warm-up, so that the untimed build takes the same upload path as the
        // timed ones.
        mesh->CompactUpload = compact;
        Script([&] { mesh->Build(false); }); // warm-up: pools and pooled arrays
        // Read after the warm-up, so first-time allocations are left out. The second reading comes
        // after the clock has stopped.
        const int64_t before = Durnex::Gc::AllocationCount();
        const double start = TestSupport::ThreadSeconds();
        Script([&] {
            for (int i = 0; i < kBuilds; ++i)
                mesh->Build(false);
        });
        const double seconds = TestSupport::ThreadSeconds() - start;
        if (allocations != nullptr)
            *allocations += Durnex::Gc::AllocationCount() - before;
        return seconds;
    }

    Ref<TileSystem> system;
    Ref<Tileset> tileset;
    Ref<ProceduralMesh> mesh;
    // Optional because its constructor needs a handle, which is only made in Begin once the scene
    // is set up.
    std::optional<NullTileMapEngine> null;
};

double TimeMemcpy()
{
    // All four buffers are allocated before the clock starts, so only the copying is timed.
    std::vector<E::Vector3> vertices(ChunkMeshBuilder::kPoolSize, E::Vector3{1, 2, 3});
    std::vector<E::Vector2> uvs(ChunkMeshBuilder::kPoolSize, E::Vector2{0.5F, 0.25F});
    std::vector<E::Vector3> vertexCopy(vertices.size());
    std::vector<E::Vector2> uvCopy(uvs.size());
    const double start = TestSupport::ThreadSeconds();
    for (int i = 0; i < kBuilds; ++i)
    {
        std::memcpy(vertexCopy.data(), vertices.data(), sizeof(E::Vector3) * vertices.size());
        std::memcpy(uvCopy.data(), uvs.data(), sizeof(E::Vector2) * uvs.size());
        // Forces the compiler to assume the copied memory is read, so it cannot drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    return TestSupport::ThreadSeconds() - start;
}

void RunChunkBuild(benchmark::State& state, bool compact)
{
    Bench bench;
    bench.Begin();
    double buildSeconds = 0;
    double copySeconds = 0;
    int64_t allocations = 0;
    for (auto _ : state)
    {
        const double built = bench.TimeBuilds(compact, compact ? nullptr : &allocations);
        copySeconds += TimeMemcpy();
        // Only the builds count as the benchmark's time; the warm-up and the memcpy pass are left
        // out.
        state.SetIterationTime(built);
        buildSeconds += built;
    }
    // Three iterations of 50 builds give a divisor of 150, so 0.3 s in total would be reported as
    // 2000 us per build.
    const double builds = static_cast<double>(state.iterations()) * kBuilds;
    state.counters["build_us"] = buildSeconds / builds * 1e6;
    state.counters["memcpy_us"] = copySeconds / builds * 1e6;
    state.counters["ratio"] = TestSupport::Ratio(buildSeconds, copySeconds);
    if (!compact)
        state.counters["dynamic_allocations"] = static_cast<double>(allocations);
    bench.End();
}

void BM_ChunkBuildDynamicAgainstMemcpy(benchmark::State& state)
{
    RunChunkBuild(state, false);
}
void BM_ChunkBuildCompactAgainstMemcpy(benchmark::State& state)
{
    RunChunkBuild(state, true);
}
// Manual time makes the benchmark report the value passed to SetIterationTime instead of the whole
// loop body.
BENCHMARK(BM_ChunkBuildDynamicAgainstMemcpy)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ChunkBuildCompactAgainstMemcpy)->UseManualTime()->Iterations(3);
} // namespace
