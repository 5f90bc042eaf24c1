#include <benchmark/benchmark.h>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

// 10,000 procedural paints (every cell of a 100 x 100 grid in four 50 x 50
// chunks) inside one bulk edit, against the same paints one by one. One by
// one, every paint rebuilds its chunk's mesh at once; in the bulk edit the
// records are stored and each chunk is rebuilt once when the edit ends. The
// recording engine takes the uploads. "ratio" is bulk time / one-by-one time.

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using TileMapTest::TileSceneFixture;

constexpr int32_t kSide = 100;

struct Bench : TileSceneFixture
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        Ref<Tileset> tileset = MakeTileset(8);
        Script([&] {
            brush = E::ScriptableObject::CreateInstance<TilesetBrush>();
            brush->set_Tileset(tileset);
            brush->ProceduralMode = 1;
        });
    }
    void End() { TearDown(); }
    // A new grid painted cell by cell; the paints in one bulk edit or not.
    double Paint(bool bulk)
    {
        Ref<TileSystem> system = MakeGrid(kSide, kSide, kSide / 2, kSide / 2);
        // The chunks and their meshes exist before the clock starts.
        Script([&] {
            for (int32_t row : {0, kSide / 2})
                for (int32_t column : {0, kSide / 2})
                    brush->Paint(system, row, column);
        });
        const double start = TestSupport::ThreadSeconds();
        Script([&] {
            if (bulk)
                system->BeginBulkEdit();
            for (int32_t row = 0; row < kSide; ++row)
                for (int32_t column = 0; column < kSide; ++column)
                    brush->Paint(system, row, column);
            if (bulk)
                system->EndBulkEdit();
        });
        const double seconds = TestSupport::ThreadSeconds() - start;
        Script([&] { benchmark::DoNotOptimize(system->CountTiles()); });
        return seconds;
    }

    Ref<TilesetBrush> brush;
};

void BM_BulkPaintAgainstOneByOne(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    double bulkSeconds = 0;
    double singleSeconds = 0;
    for (auto _ : state)
    {
        const double bulk = bench.Paint(true);
        singleSeconds += bench.Paint(false);
        state.SetIterationTime(bulk);
        bulkSeconds += bulk;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["bulk_ms"] = bulkSeconds / runs * 1e3;
    state.counters["one_by_one_ms"] = singleSeconds / runs * 1e3;
    state.counters["ratio"] = TestSupport::Ratio(bulkSeconds, singleSeconds);
    bench.End();
}
BENCHMARK(BM_BulkPaintAgainstOneByOne)->UseManualTime()->Iterations(1);
} // namespace
