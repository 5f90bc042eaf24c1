#pragma once
// The painting operations that act on many cells at once: shapes (point,
// line, thick line, circle, square, rectangle) rasterised into lists of
// cells, filtered against the painting options, thinned by a fill rate and
// painted or erased with one brush inside one bulk edit; and a
// four-connected flood fill. The lists are static scratch reused by every
// call: the operations are not re-entrant and run on the main thread.
//
// The tile runtime's static events: a tile has been painted, a tile is about
// to be erased, a chunk has been created. Handlers join and leave from any
// thread (compare-exchange publication); raising happens on the main thread
// and does nothing, allocating nothing, while no handler is registered.
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptHashSet.h"
#include "TileMap/TileEventArgs.h"


class Brush;
class BrushContext;

// Every painting option in one value. A null brush erases; variation 255
// picks at random per tile.
struct PaintArgs
{
    Durnex::Ref<::Brush> Brush;
    int32_t Variation;
    int32_t VariationShift;
    int32_t Rotation;
    int32_t FillRatePercent;
    bool RandomizeRotation;
    bool PaintEmptyCellsOnly;

    static PaintArgs get_Default() { return PaintArgs{nullptr, 0, 0, 0, 100, false, false}; }
    static PaintArgs GetDefaults() { return get_Default(); }
    static PaintArgs GetDefaults(Durnex::Ref<::Brush> brush)
    {
        PaintArgs args = get_Default();
        args.Brush = brush;
        return args;
    }
};

using TilePaintedEventHandler = Durnex::Delegate<void(TilePaintedEventArgs)>;
using WillEraseTileEventHandler = Durnex::Delegate<void(WillEraseTileEventArgs)>;
using ChunkCreatedEventHandler = Durnex::Delegate<void(ChunkCreatedEventArgs)>;

class PaintingUtility
{
public:
    static inline Durnex::Event<void(TilePaintedEventArgs)> TilePainted;
    static inline Durnex::Event<void(WillEraseTileEventArgs)> WillEraseTile;
    static inline Durnex::Event<void(ChunkCreatedEventArgs)> ChunkCreated;

    static void RaiseTilePainted(Durnex::Ref<BrushContext> context, Durnex::Ref<TileData> tile);
    static void RaiseWillEraseTile(Durnex::Ref<TileSystem> system, TileIndex index, Durnex::Ref<TileData> tile);
    static void RaiseChunkCreated(Durnex::Ref<TileSystem> system, Durnex::Ref<Chunk> chunk, TileIndex index);

    using CellList = System::Collections::Generic::List<TileIndex>;
    template<class T>
    using Ref = Durnex::Ref<T>;

    static constexpr int32_t kDefaultFloodFillLimit = 300;
    static const char* const kFloodFillBrokenTileText;

    // ---- Shapes (each clears its target first, except AddLine) ---------------------------
    // The cells of a Bresenham line, both ends included (column as x, row as y).
    static void AddLine(Ref<CellList> target, TileIndex from, TileIndex to);
    static void Line(Ref<CellList> target, TileIndex from, TileIndex to);
    // The line with every nozzle offset added, each cell once.
    static void ThickLine(Ref<CellList> target, TileIndex from, TileIndex to, Ref<CellList> offsets);
    // Cells may appear more than once.
    static void FillCircle(Ref<CellList> target, TileIndex center, int32_t radius);
    static void CircleOutline(Ref<CellList> target, TileIndex center, int32_t radius);
    // An even size reaches one cell further to the positive side.
    static void FillSquare(Ref<CellList> target, TileIndex center, int32_t size);
    static void SquareOutline(Ref<CellList> target, TileIndex center, int32_t size);
    // The cells of Line(from, to) that lie in the system's grid, in the
    // line's order. A long line is clipped to the grid before it is walked,
    // so that ends far apart cost no more than the grid's cells along it.
    static void GridCellsOfLine(Ref<CellList> target, Ref<TileSystem> system, TileIndex from, TileIndex to);
    // Puts the cell of the smaller column first; true when it swapped.
    static bool OrderByColumn(TileIndex& a, TileIndex& b);

    // ---- Painting (each returns after its bulk edit has ended) ---------------------------
    static void PaintPoint(Ref<TileSystem> system, TileIndex index, PaintArgs args);
    static void PaintLine(Ref<TileSystem> system, TileIndex from, TileIndex to, PaintArgs args);
    static void PaintLine(Ref<TileSystem> system, TileIndex from, TileIndex to, Ref<CellList> nozzle, PaintArgs args);
    static void PaintLineWithCircleNozzle(Ref<TileSystem> system, TileIndex from, TileIndex to, int32_t radius, PaintArgs args);
    static void PaintLineWithSquareNozzle(Ref<TileSystem> system, TileIndex from, TileIndex to, int32_t size, PaintArgs args);
    static void PaintCircle(Ref<TileSystem> system, TileIndex center, int32_t radius, PaintArgs args);
    static void PaintCircleOutline(Ref<TileSystem> system, TileIndex center, int32_t radius, PaintArgs args);
    static void PaintSquare(Ref<TileSystem> system, TileIndex center, int32_t size, PaintArgs args);
    static void PaintSquareOutline(Ref<TileSystem> system, TileIndex center, int32_t size, PaintArgs args);
    static void PaintRectangle(Ref<TileSystem> system, TileIndex from, TileIndex to, bool filled, PaintArgs args);
    // Four-connected from the start over cells like it (same brush and
    // painted rotation, or empty); at most limit + 1 tiles, 0 for no limit.
    static void FloodFill(Ref<TileSystem> system, TileIndex start, PaintArgs args);
    static int32_t get_FloodFillLimit();
    static void set_FloodFillLimit(int32_t value);

    // ---- Steps ------------------------------------------------------------------------
    // The cells in the grid that the options let through, thinned by the fill rate.
    static Ref<CellList> FilterCells(Ref<TileSystem> system, Ref<CellList> cells, PaintArgs args);
    // Keeps ceil(f^3 x count) cells at random (f the rate, at least 0.0025).
    static void ThinRandomly(Ref<CellList> list, int32_t percent);
    static void PaintCells(Ref<TileSystem> system, Ref<CellList> cells, PaintArgs args);
    static void ApplyVariations(Ref<TileSystem> system, Ref<CellList> cells, PaintArgs args);
    static int32_t ResolveVariation(PaintArgs args, int32_t orientationMask);
    static float EaseInCubic(float t, float b, float c, float d);

    static void ResetStatics();
};
