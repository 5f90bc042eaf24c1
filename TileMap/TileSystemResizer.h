#pragma once
// Changes a tile system's grid size, chunk size and origin while keeping
// its tiles: tiles outside the new area are erased first, the others move
// by the offsets into newly made chunks. With keepWorldPositions the system
// moves so that the kept tiles stay where they were in the world; without
// it the system stays and the tiles move with their new cells.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "TileMap/TileIndex.h"

class TileData;
class TileSystem;

class TileSystemResizer : public System::Object
{
public:
    float TotalSteps;
    float Progress;
    float StepSize;

    static const char* const kProgressTitle;
    // Warned when brushes kept painting outside the new area as its tiles were erased.
    static const char* const kKeptPaintingOutsideText;
    // Warned when a handler set the system up again while it was resized.
    static const char* const kSetUpWhileResizingText;

    static void Resize(Durnex::Ref<TileSystem> system, int32_t rows, int32_t columns, int32_t rowOffset, int32_t columnOffset,
                       int32_t chunkWidth, int32_t chunkHeight, bool keepWorldPositions);
    void Resize(Durnex::Ref<TileSystem> system, int32_t rows, int32_t columns, int32_t rowOffset, int32_t columnOffset,
                int32_t chunkWidth, int32_t chunkHeight, bool keepWorldPositions, bool eraseOutside);

    // The tiles of the grid, row by row (RowCount x ColumnCount, null where empty).
    static Durnex::Ref<Durnex::Array<Durnex::Ref<TileData>>> GetTileGrid(Durnex::Ref<TileSystem> system);
    // The smallest and largest row and column holding tiles; false without tiles.
    static bool GetTileBounds(Durnex::Ref<TileSystem> system, TileIndex& min, TileIndex& max);
    static bool WouldEraseTiles(Durnex::Ref<TileSystem> system, int32_t rows, int32_t columns, int32_t rowOffset, int32_t columnOffset);
    // Whether a resize of the system is under way (on this thread).
    static bool IsResizing(const TileSystem& system);

private:
    void Report(const char* message);
};
