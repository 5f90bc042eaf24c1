// One crowd update of 500 agents on a generated 8 x 8 tile mesh, run by the
// engine's job scheduler with 4 workers against the job count forced to 1
// (no workers: every phase on the calling thread), the same crowd and frames
// on both sides. The ratio is the "ratio" counter (target 0.4 or less on 4
// or more cores).
//
// The cell-hash neighbour query of every member against a scan of all
// members for the same motion boxes (target 0.1 or less).
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Navigation/PathFinding/TestSupport/CrowdWorld.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
struct CrowdBenchScene
{
    explicit CrowdBenchScene(int members)
    {
        TestSupport::SetUpMemoryManager();
        NavMeshTileSetWriter::NavTileSetLayout layout;
        const auto soup = NavMeshTileSetWriter::NavGridSoup(layout, 8, 8, 4, [](float x, float z) {
            return 0.3F * std::sin(x * 0.21F) + 0.2F * std::cos(z * 0.17F);
        });
        bytes = NavMeshTileSetWriter::WriteNavTileSet(layout, soup);
        mesh = createNavMesh();
        mesh->initFromTileSet(bytes.data(), static_cast<int>(bytes.size()));
        SetUpCrowdLikeTheManager(crowd, mesh);
        CrowdMemberParams params;
        params.radius = 0.4F;
        // Agents spread over the mesh, each sent to a random point.
        std::mt19937 random(500);
        std::uniform_real_distribution<float> across(2.0F, 78.0F);
        dtQueryFilter filter;
        for (float& cost : filter.layerCosts)
            cost = 1.0F;
        filter.layerMask = ~0u;
        const float extents[3] = {2, 2, 2};
        for (int i = 0; i < members; ++i)
        {
            int handle = -1;
            if (!crowd.AddMember(&handle, Vector3f(across(random), 0, across(random)), params))
                continue;
            const Vector3f to(across(random), 0, across(random));
            dtPolyId ref = 0;
            Vector3f nearest;
            crowd.GetQuery()->findNearestPoly(to.GetPtr(), extents, filter, &ref, nearest.GetPtr());
            if (ref != 0)
                crowd.RequestTarget(handle, ref, nearest);
        }
        // Every route planned (the queue's 100 iterations a frame run on the
        // main thread alone) and the members under way before anything is
        // measured.
        for (int frame = 0; frame < 120 || (crowd.RequestCount() > 0 && frame < 5000); ++frame)
            crowd.Update(nullptr, 1.0F / 30.0F);
        movingMembers = 0;
        for (int i = 0; i < crowd.MemberCapacity(); ++i)
            movingMembers += crowd.GetMember(i).inUse && crowd.GetMember(i).state == kCrowdMoving ? 1 : 0;
    }
    ~CrowdBenchScene() { destroyNavMesh(mesh); }

    std::vector<uint8_t> bytes;
    dtNavMesh* mesh = nullptr;
    CrowdSimulation crowd;
    // Members still moving when the measurement starts.
    int movingMembers = 0;
};

double SecondsOfUpdates(CrowdBenchScene& scene, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        scene.crowd.Update(nullptr, 1.0F / 30.0F);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Alternating runs of the same scene with 4 workers and with none; the
// scene keeps moving, so each side sees the same mix of frames.
void BM_CrowdUpdateFourWorkersAgainstOneJob(benchmark::State& state)
{
    CrowdBenchScene scene(500);
    double parallel = 0.0, serial = 0.0;
    int jobs = 0;
    for (auto _ : state)
    {
        StopJobScheduler();
        StartJobSchedulerWithWorkers(4);
        parallel += SecondsOfUpdates(scene, 4);
        jobs = scene.crowd.LastJobCount();
        StopJobScheduler();
        StartJobSchedulerWithWorkers(0);
        serial += SecondsOfUpdates(scene, 4);
    }
    StopJobScheduler();
    state.counters["jobs"] = jobs;
    state.counters["members"] = scene.crowd.ActiveMemberCount();
    state.counters["moving_at_start"] = scene.movingMembers;
    state.counters["ratio"] = parallel / serial;
    state.counters["us_per_update_4w"] = 1e6 * parallel / (4.0 * static_cast<double>(state.iterations()));
    state.counters["us_per_update_1j"] = 1e6 * serial / (4.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CrowdUpdateFourWorkersAgainstOneJob)->Iterations(25)->Unit(benchmark::kMillisecond);

// Every member's neighbour candidates: the cell hash's query of its motion
// box, against testing every other member's motion box for overlap.
void BM_CellHashNeighboursAgainstAllPairs(benchmark::State& state)
{
    StartJobSchedulerWithWorkers(0);
    CrowdBenchScene scene(500);
    CrowdSimulation& crowd = scene.crowd;
    crowd.CollectActive();
    crowd.FillCellHash();
    const int n = crowd.ActiveMemberCount();
    std::vector<float> boxes(static_cast<size_t>(n) * 4);
    for (int a = 0; a < n; ++a)
    {
        const CrowdMember& m = crowd.GetMember(crowd.ActiveMembers()[a]);
        MotionBounds(m.position, m.velocity, m.params.radius, &boxes[static_cast<size_t>(a) * 4]);
    }
    double hashed = 0.0, scanned = 0.0;
    size_t foundHash = 0, foundScan = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        uint16_t ids[64];
        for (int a = 0; a < n; ++a)
            foundHash += static_cast<size_t>(crowd.CellHash().Query(&boxes[static_cast<size_t>(a) * 4], ids, 64, 0));
        hashed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int a = 0; a < n; ++a)
        {
            const float* box = &boxes[static_cast<size_t>(a) * 4];
            for (int b = 0; b < n; ++b)
            {
                const float* other = &boxes[static_cast<size_t>(b) * 4];
                foundScan += box[0] <= other[2] && other[0] <= box[2] && box[1] <= other[3] && other[1] <= box[3];
            }
        }
        scanned += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(foundHash);
        benchmark::DoNotOptimize(foundScan);
    }
    StopJobScheduler();
    state.counters["ratio"] = hashed / scanned;
    state.counters["hash_candidates"] = static_cast<double>(foundHash) / static_cast<double>(state.iterations());
    state.counters["scan_overlaps"] = static_cast<double>(foundScan) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CellHashNeighboursAgainstAllPairs)->Iterations(200)->Unit(benchmark::kMicrosecond);
} // namespace
