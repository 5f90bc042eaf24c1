#include <benchmark/benchmark.h>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/ColliderCombiner.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

// Two costs of the tile runtime against a plain pass over the same cells:
//
// - combining the tile colliders of a 200 x 200 grid of static tiles, each
//   with its 3D box collider (the real component), against a scan calling
//   GetTile on every cell. The colliders merge into one box and are
//   destroyed at the end of the frame, as while playing. "ratio" is combine
//   time / scan time. The main physics scene takes every collider as it is
//   painted, each following its Transform to its cell, so a new box meets
//   only the boxes of the neighbouring cells; "paint_ms" is that untimed
//   set-up. It still grows faster than the grid: with no step run, Bullet
//   neither balances its tree of the new boxes nor moves them to its tree
//   of resting ones, and each row painted leaves that tree deeper.
// - a flood fill of 10,000 empty cells (no limit) against painting the same
//   cells as one list (PaintCells), both with a brush that makes no tile
//   objects, both in one bulk edit. "ratio" is flood fill time / paint time.

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using TileMapTest::TileSceneFixture;

struct Bench : TileSceneFixture
{
    void TestBody() override {}
    void Begin()
    {
        SetUp();
        Engine().playing = true;
        Script([&] {
            colliderBrush = E::ScriptableObject::CreateInstance<EmptyBrush>();
            colliderBrush->AddCollider = true;
            colliderBrush->ColliderKind = 1;
            colliderBrush->Static = true;
            plainBrush = E::ScriptableObject::CreateInstance<EmptyBrush>();
        });
    }
    void End()
    {
        TearDown();
    }

    // Combine, scan and painting times over a fresh grid of collider tiles.
    void CombineAgainstScan(int32_t side, double& combineSeconds, double& scanSeconds, double& paintSeconds)
    {
        Ref<TileSystem> system = MakeGrid(side, side, 50, 50);
        double start = TestSupport::ThreadSeconds();
        // One by one: the end of a bulk edit would make every object twice.
        Script([&] {
            for (int32_t row = 0; row < side; ++row)
                for (int32_t column = 0; column < side; ++column)
                    colliderBrush->Paint(system, row, column, 0);
        });
        paintSeconds = TestSupport::ThreadSeconds() - start;
        start = TestSupport::ThreadSeconds();
        int32_t found = 0;
        Script([&] {
            for (int32_t row = 0; row < side; ++row)
                for (int32_t column = 0; column < side; ++column)
                    found += system->GetTile(row, column).Get() != nullptr ? 1 : 0;
        });
        scanSeconds = TestSupport::ThreadSeconds() - start;
        benchmark::DoNotOptimize(found);
        start = TestSupport::ThreadSeconds();
        Script([&] { ColliderCombiner::Combine(system); });
        combineSeconds = TestSupport::ThreadSeconds() - start;
        RunDelayedCalls();
        Script([&] { E::Object::DestroyImmediate(system->get_ownerGameObject()); });
    }

    // Flood fill time and PaintCells time over fresh empty grids.
    void FloodAgainstPaint(int32_t side, double& floodSeconds, double& paintSeconds)
    {
        Ref<TileSystem> flooded = MakeGrid(side, side, 50, 50);
        Ref<TileSystem> painted = MakeGrid(side, side, 50, 50);
        Ref<PaintingUtility::CellList> cells;
        Script([&] {
            PaintingUtility::set_FloodFillLimit(0);
            cells = Durnex::New<PaintingUtility::CellList>();
            for (int32_t row = 0; row < side; ++row)
                for (int32_t column = 0; column < side; ++column)
                    cells->Add(TileIndex{row, column});
        });
        double start = TestSupport::ThreadSeconds();
        Script([&] { PaintingUtility::FloodFill(flooded, TileIndex{side / 2, side / 2}, PaintArgs::GetDefaults(plainBrush)); });
        floodSeconds = TestSupport::ThreadSeconds() - start;
        start = TestSupport::ThreadSeconds();
        Script([&] { PaintingUtility::PaintCells(painted, cells, PaintArgs::GetDefaults(plainBrush)); });
        paintSeconds = TestSupport::ThreadSeconds() - start;
        Script([&] {
            benchmark::DoNotOptimize(flooded->CountTiles() + painted->CountTiles());
            E::Object::DestroyImmediate(flooded->get_ownerGameObject());
            E::Object::DestroyImmediate(painted->get_ownerGameObject());
        });
    }

    Ref<EmptyBrush> colliderBrush;
    Ref<EmptyBrush> plainBrush;
};

void BM_CombineCollidersAgainstGetTileScan(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    double combineSeconds = 0;
    double scanSeconds = 0;
    double paintSeconds = 0;
    for (auto _ : state)
    {
        double combine = 0;
        double scan = 0;
        double paint = 0;
        bench.CombineAgainstScan(static_cast<int32_t>(state.range(0)), combine, scan, paint);
        state.SetIterationTime(combine);
        combineSeconds += combine;
        scanSeconds += scan;
        paintSeconds += paint;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["combine_ms"] = combineSeconds / runs * 1e3;
    state.counters["scan_ms"] = scanSeconds / runs * 1e3;
    state.counters["paint_ms"] = paintSeconds / runs * 1e3;
    state.counters["ratio"] = TestSupport::Ratio(combineSeconds, scanSeconds);
    bench.End();
}
// The grid's side.
BENCHMARK(BM_CombineCollidersAgainstGetTileScan)->UseManualTime()->Iterations(1)->Arg(60)->Arg(200);

void BM_FloodFillAgainstPaintCells(benchmark::State& state)
{
    Bench bench;
    bench.Begin();
    double floodSeconds = 0;
    double paintSeconds = 0;
    for (auto _ : state)
    {
        double flood = 0;
        double paint = 0;
        bench.FloodAgainstPaint(100, flood, paint);
        state.SetIterationTime(flood);
        floodSeconds += flood;
        paintSeconds += paint;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["flood_ms"] = floodSeconds / runs * 1e3;
    state.counters["paint_ms"] = paintSeconds / runs * 1e3;
    state.counters["ratio"] = TestSupport::Ratio(floodSeconds, paintSeconds);
    bench.End();
}
BENCHMARK(BM_FloodFillAgainstPaintCells)->UseManualTime()->Iterations(3);
} // namespace
