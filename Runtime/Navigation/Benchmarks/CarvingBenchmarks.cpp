// Rebuilding one tile under one box obstacle as the carver does (restore from
// the tile set, then carve the box out) against restoring that tile from the
// tile set alone. The ratio is the "ratio" counter (target 10 or less).
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Navigation/ObstacleCarver.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
void BM_CarveOneTileAgainstReloadingIt(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    NavMeshTileSetWriter::NavTileSetLayout layout;
    const auto soup = NavMeshTileSetWriter::NavGridSoup(layout, 2, 2, 8, [](float, float) { return 0.0F; });
    const std::vector<uint8_t> bytes = NavMeshTileSetWriter::WriteNavTileSet(layout, soup);
    dtNavMesh* mesh = createNavMesh();
    mesh->initFromTileSet(bytes.data(), static_cast<int>(bytes.size()));
    // A 1.5 x 2 x 1.5 box turned 30 degrees about y in the middle of tile 0.
    CarveShape shape{};
    shape.matrix.Get(0, 0) = 0.8660254F;
    shape.matrix.Get(2, 0) = -0.5F;
    shape.matrix.Get(0, 2) = 0.5F;
    shape.matrix.Get(2, 2) = 0.8660254F;
    shape.matrix.Get(0, 3) = 5.0F;
    shape.matrix.Get(2, 3) = 5.0F;
    shape.extents = Vector3f(0.75F, 1.0F, 0.75F);
    shape.bounds = CarveBoxBounds(shape.matrix, shape.extents);
    const CarveShape* shapes[1] = {&shape};
    const int repeats = 20;
    double carving = 0.0, reloading = 0.0;
    int carvedPolygons = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i)
        {
            mesh->reloadTileFromSet(bytes.data(), static_cast<int>(bytes.size()), 0);
            CarveTile(*mesh, 0, shapes, 1);
        }
        carving += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        carvedPolygons = mesh->tileAtIndex(0)->header->polygonCount;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i)
            mesh->reloadTileFromSet(bytes.data(), static_cast<int>(bytes.size()), 0);
        reloading += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    destroyNavMesh(mesh);
    state.counters["ratio"] = carving / reloading;
    state.counters["carved_polygons"] = carvedPolygons;
    state.counters["us_per_carve"] = 1e6 * carving / (repeats * static_cast<double>(state.iterations()));
    state.counters["us_per_reload"] = 1e6 * reloading / (repeats * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CarveOneTileAgainstReloadingIt)->Iterations(50)->Unit(benchmark::kMillisecond);
} // namespace
