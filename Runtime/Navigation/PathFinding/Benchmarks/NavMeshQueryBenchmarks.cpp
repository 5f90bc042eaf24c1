// findNearestPoly on the writer's 64-tile mesh (8 x 8 tiles of 4 x 4
// squares, the argument; 8 x 8 squares as a second size), through the cell
// lookup and each tile's bounding-volume tree, against a scan of every
// polygon for the same probes, each candidate measured alike on both sides.
// The ratio is the "ratio" counter (target 0.05 or less).
//
// Path queries between random points of the same mesh (begin, step to the
// end, finish) against a plain A* over the same polygon graph and costs with
// the standard priority queue and hash map (target 1 or less).
#include <benchmark/benchmark.h>
#include <array>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Navigation/PathFinding/TestSupport/NavBruteForce.h"
#include "Runtime/Navigation/PathFinding/TestSupport/NavPlainAStar.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
const int kNavBenchProbes = 256;

struct NavBenchScene
{
    explicit NavBenchScene(int squares)
    {
        TestSupport::SetUpMemoryManager();
        NavMeshTileSetWriter::NavTileSetLayout layout;
        layout.maxTiles = 64;
        layout.maxPolygons = squares * squares;
        const auto soup = NavMeshTileSetWriter::NavGridSoup(layout, 8, 8, squares, [](float x, float z) {
            return 0.4F * std::sin(x * 0.21F) + 0.3F * std::cos(z * 0.17F);
        });
        bytes = NavMeshTileSetWriter::WriteNavTileSet(layout, soup);
        mesh = createNavMesh();
        mesh->initFromTileSet(bytes.data(), static_cast<int>(bytes.size()));
        query = createNavMeshQuery(mesh, 2048);
        filter.layerMask = 0xFFFFFFFFu;
        std::mt19937 random(64);
        std::uniform_real_distribution<float> across(0.0F, 80.0F), up(-1.0F, 1.0F);
        for (int i = 0; i < kNavBenchProbes; ++i)
            probes.push_back({across(random), up(random), across(random)});
    }
    ~NavBenchScene()
    {
        destroyNavMeshQuery(query);
        destroyNavMesh(mesh);
    }

    std::vector<uint8_t> bytes;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter = {};
    std::vector<std::array<float, 3>> probes;
};

const float kNavBenchExtents[3] = {1.5F, 2.0F, 1.5F};

void BM_FindNearestPolyTreesAgainstScan(benchmark::State& state)
{
    static NavBenchScene small(4), large(8);
    NavBenchScene& scene = state.range(0) == 4 ? small : large;
    uint32_t checksum = 0;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, TestSupport::ThreadSeconds,
        [&] {
            for (const auto& probe : scene.probes)
            {
                dtPolyId ref = 0;
                float point[3];
                scene.query->findNearestPoly(probe.data(), kNavBenchExtents, scene.filter, &ref, point);
                checksum += ref;
            }
        },
        [&] {
            for (const auto& probe : scene.probes)
                checksum -= NavTestSupport::NavBruteForceNearest(*scene.query, probe.data(), kNavBenchExtents,
                                                                 scene.filter).ref;
        });
    // Both sides found the same polygons.
    if (checksum != 0)
        state.SkipWithError("the trees and the scan found different polygons");
    TestSupport::ReportAgainstBaseline(state, times, kNavBenchProbes, 1e9, "tree_ns", "scan_ns");
}
BENCHMARK(BM_FindNearestPolyTreesAgainstScan)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

const int kNavBenchPathQueries = 1000;

struct NavBenchPathQuery
{
    dtPolyId start, end;
    float a[3], b[3];
};

void BM_PathSearchAgainstPlainAStar(benchmark::State& state)
{
    static NavBenchScene scene(4);
    static std::vector<NavBenchPathQuery> queries;
    if (queries.empty())
    {
        std::mt19937 random(1000);
        std::uniform_real_distribution<float> across(0.5F, 79.5F);
        while (queries.size() < static_cast<size_t>(kNavBenchPathQueries))
        {
            NavBenchPathQuery q;
            const float pa[3] = {across(random), 0, across(random)}, pb[3] = {across(random), 0, across(random)};
            scene.query->findNearestPoly(pa, kNavBenchExtents, scene.filter, &q.start, q.a);
            scene.query->findNearestPoly(pb, kNavBenchExtents, scene.filter, &q.end, q.b);
            if (q.start != 0 && q.end != 0)
                queries.push_back(q);
        }
    }
    size_t lengths = 0;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, TestSupport::ThreadSeconds,
        [&] {
            dtPolyId path[256];
            for (const NavBenchPathQuery& q : queries)
            {
                dtResult r = scene.query->beginPathSearch(q.start, q.end, q.a, q.b, scene.filter);
                while ((r & kDtInProgress) != 0)
                    r = scene.query->stepPathSearch(1 << 20, nullptr);
                int count = 0;
                scene.query->finishPathSearch(path, &count, 256);
                lengths += static_cast<size_t>(count);
            }
        },
        [&] {
            for (const NavBenchPathQuery& q : queries)
                lengths -= NavTestSupport::NavPlainAStar(*scene.query, q.start, q.end, q.a, q.b, scene.filter)
                               .path.size();
        });
    // Both sides found paths of the same lengths.
    if (lengths != 0)
        state.SkipWithError("the search and the plain A* found paths of different lengths");
    TestSupport::ReportAgainstBaseline(state, times, kNavBenchPathQueries, 1e6, "search_us", "astar_us");
}
BENCHMARK(BM_PathSearchAgainstPlainAStar)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
