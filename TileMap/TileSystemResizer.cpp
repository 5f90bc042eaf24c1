#include "TileMap/TileSystemResizer.h"
#include <algorithm>
#include <climits>
#include <vector>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/BulkEditLevel.h"
#include "TileMap/Chunk.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/ProgressSwitch.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;
using Durnex::Ref;

const char* const TileSystemResizer::kProgressTitle = "Resizing tile system";
const char* const TileSystemResizer::kKeptPaintingOutsideText =
    "Brushes kept painting tiles outside the new area while it was erased; the last ones were erased without refreshing their "
    "neighbours.";
const char* const TileSystemResizer::kSetUpWhileResizingText =
    "The tile system was set up again while it was being resized: the chunks that set-up replaced are destroyed, and the "
    "other objects they carried are kept under the tile system.";

namespace
{
const char* const kErasingText = "Erasing the tiles outside the new area...";
const char* const kCollectingText = "Collecting the tiles that stay...";
const char* const kDetachingText = "Detaching tile objects...";
const char* const kStoringText = "Storing the tiles in their new chunks...";
const char* const kClosingText = "Finishing the tiles...";
// Walks of the erasing pass before what brushes keep painting outside the
// new area is erased without refreshing its neighbours.
constexpr int32_t kEraseRounds = 8;

bool Survives(int32_t row, int32_t column, int32_t rows, int32_t columns, int32_t rowOffset, int32_t columnOffset)
{
    // Wide: an offset near the int limit moves a cell past the new grid
    // instead of wrapping round into it.
    const int64_t newRow = int64_t{row} + rowOffset;
    const int64_t newColumn = int64_t{column} + columnOffset;
    return newRow >= 0 && newRow < rows && newColumn >= 0 && newColumn < columns;
}

// Calls visit(row, column) for the cells of the system that may hold a tile,
// row by row, until it returns false: the cells of its live chunks, or every
// cell when chunk sizes or counts read from data give its chunks no slots of
// their own. A grid far larger than its chunks is not walked cell by cell.
template<class Visit>
void ForEachCellThatMayHoldATile(TileSystem& system, Visit&& visit)
{
    if (system.VisitCellsOfLiveChunks(visit))
        return;
    for (int32_t row = 0; row < system.RowCount; ++row)
        for (int32_t column = 0; column < system.ColumnCount; ++column)
            if (!visit(row, column))
                return;
}

// Raises for a size the new grid cannot take, before anything is changed:
// once the chunks are gone a failure would leave the tiles without a home.
void CheckNewSize(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight)
{
    TileSystem::RaiseForNegativeGridSize(rows, columns, chunkWidth, chunkHeight);
    // What counting the chunks of a zero-sized chunk would raise.
    if (chunkWidth == 0 || chunkHeight == 0)
        Durnex::ThrowDivideByZeroException();
    const int64_t limit = TileSystem::kMaxArrayReferences;
    if (int64_t{rows} * columns > limit || int64_t{chunkWidth} * chunkHeight > limit)
        Durnex::ThrowOutOfMemoryException();
}

// The systems being resized, innermost last: a handler may resize another
// system, or the same one again, from a resize's progress display.
std::vector<const TileSystem*>& SystemsBeingResized()
{
    static thread_local std::vector<const TileSystem*> s_Systems;
    return s_Systems;
}

class ResizingMark
{
public:
    explicit ResizingMark(const TileSystem& system) { SystemsBeingResized().push_back(&system); }
    ResizingMark(const ResizingMark&) = delete;
    ResizingMark& operator=(const ResizingMark&) = delete;
    ~ResizingMark() { SystemsBeingResized().pop_back(); }
};

// Whether the system's chunk array holds the chunk in the slot of its first cell.
bool HoldsChunk(TileSystem& system, const Ref<Chunk>& chunk)
{
    if (system.Chunks.Get() == nullptr || system.ChunkWidth <= 0 || system.ChunkHeight <= 0 || chunk->FirstRow < 0 ||
        chunk->FirstRow >= system.RowCount || chunk->FirstColumn < 0 || chunk->FirstColumn >= system.ColumnCount)
        return false;
    const int32_t index = system.ChunkIndexOf(chunk->FirstRow, chunk->FirstColumn);
    return index >= 0 && index < system.Chunks->Length() && (*system.Chunks)[index].Get() == chunk.Get();
}

// A handler that set the system up again during the resize (Initialise,
// from a progress display or a brush) gave it a new chunk array: the chunk
// objects of the one replaced are left under the system, no array naming
// them. They go as the old chunks do.
void DestroyChunksLeftBehind(TileSystem& system, const Ref<Transform>& systemTransform)
{
    // From the last child: a chunk that goes leaves the earlier ones in
    // place, and what it carried comes after them.
    for (int32_t i = systemTransform->get_childCount() - 1; i >= 0; --i)
    {
        if (i >= systemTransform->get_childCount())
            continue;
        Ref<Chunk> chunk = systemTransform->GetChild(i)->GetComponent<Chunk>();
        if (!chunk || HoldsChunk(system, chunk))
            continue;
        system.DestroyChunkObjects(chunk);
    }
}
} // namespace

void TileSystemResizer::Report(const char* message)
{
    EditorHooks::ReportProgress(Durnex::NewString(kProgressTitle), Durnex::NewString(message), Progress);
}

void TileSystemResizer::Resize(Ref<TileSystem> system, int32_t rows, int32_t columns, int32_t rowOffset, int32_t columnOffset,
                               int32_t chunkWidth, int32_t chunkHeight, bool keepWorldPositions)
{
    Durnex::New<TileSystemResizer>()->Resize(system, rows, columns, rowOffset, columnOffset, chunkWidth, chunkHeight,
                                             keepWorldPositions, true);
}

void TileSystemResizer::Resize(Ref<TileSystem> system, int32_t rows, int32_t columns, int32_t rowOffset, int32_t columnOffset,
                               int32_t chunkWidth, int32_t chunkHeight, bool keepWorldPositions, bool eraseOutside)
{
    // A size the grid cannot take is refused inside the switch too: the
    // display is cleared whatever ends the resize.
    RunWithProgressSwitch([&] {
        CheckNewSize(rows, columns, chunkWidth, chunkHeight);
        const ResizingMark resizing(*system);
        // A handler may set the system up again meanwhile, replacing its chunk array.
        const Ref<Durnex::Array<Ref<Chunk>>> chunksAtStart = system->Chunks;
        // Made first too: the surviving records' new places.
        Ref<Durnex::Array<Ref<TileData>>> grid = Durnex::Array<Ref<TileData>>::New(rows * columns);
        TotalSteps = static_cast<float>(rows + system->RowCount);
        Progress = 0.0F;
        StepSize = 1.0F / TotalSteps;

        if (eraseOutside)
        {
            Report(kErasingText);
            // A brush refreshed as its neighbours go may paint outside the
            // new area again: a script brush can store a tile in any cell, in
            // a chunk it makes ahead of the walk or in a cell already walked.
            // Such a tile would go with its chunk unerased, its object left
            // in the scene, so the pass is walked again while tiles remain
            // outside. Brushes still painting after kEraseRounds walks (two
            // tiles painting each other's cell) have what they left erased
            // without refreshing anything, with one warning.
            for (int32_t round = 0;; ++round)
            {
                if (round > 0 && !WouldEraseTiles(system, rows, columns, rowOffset, columnOffset))
                    break;
                if (round == kEraseRounds)
                {
                    Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(kKeptPaintingOutsideText).Get()), system);
                    ForEachCellThatMayHoldATile(*system, [&](int32_t row, int32_t column) {
                        if (Survives(row, column, rows, columns, rowOffset, columnOffset) ||
                            system->TryGetTile(row, column).Get() == nullptr)
                            return true;
                        // The chunk is kept: every old chunk goes below.
                        system->EraseTileInChunk(system->GetChunk(row, column), system->LocalIndexOf(row, column), false);
                        return true;
                    });
                    break;
                }
                BulkEditLevel bulk(*system);
                ForEachCellThatMayHoldATile(*system, [&](int32_t row, int32_t column) {
                    if (Survives(row, column, rows, columns, rowOffset, columnOffset) || system->TryGetTile(row, column).Get() == nullptr)
                        return true;
                    system->EraseTile(row, column);
                    system->RefreshSurroundingTiles(row, column, RefreshOptions::kNone);
                    return true;
                });
                bulk.End();
            }
        }

        // The surviving record objects at their new places.
        Report(kCollectingText);
        ForEachCellThatMayHoldATile(*system, [&](int32_t row, int32_t column) {
            if (!Survives(row, column, rows, columns, rowOffset, columnOffset))
                return true;
            Ref<TileData> tile = system->TryGetTile(row, column);
            if (tile.Get() != nullptr)
                (*grid)[(row + rowOffset) * columns + column + columnOffset] = tile;
            return true;
        });
        for (int32_t i = 0; i < rows; ++i)
        {
            Progress += StepSize;
            Report(kDetachingText);
            for (int32_t j = 0; j < columns; ++j)
            {
                const Ref<TileData>& tile = (*grid)[i * columns + j];
                if (tile.Get() != nullptr && tile->flags != 0 && tile->gameObject)
                    tile->gameObject->get_transform()->set_parentTransform(nullptr);
            }
        }

        Ref<Transform> systemTransform = system->get_Transform();
        if (system->Chunks.Get() != nullptr)
        {
            for (const Ref<Chunk>& chunk : *system->Chunks)
            {
                if (chunk)
                    system->DestroyChunkObjects(chunk);
            }
        }
        const bool setUpBefore = system->Chunks.Get() != chunksAtStart.Get();
        if (setUpBefore)
            DestroyChunksLeftBehind(*system, systemTransform);

        system->Initialise(rows, columns, chunkWidth, chunkHeight, system->CellSize);
        const Ref<Durnex::Array<Ref<Chunk>>> chunksMade = system->Chunks;
        const Vector3 localPosition = systemTransform->get_localPosition();
        systemTransform->set_position(system->WorldPositionOf(-rowOffset, -columnOffset, false));

        BulkEditLevel bulk(*system);
        for (int32_t i = 0; i < rows; ++i)
        {
            Progress += StepSize;
            Report(kStoringText);
            for (int32_t j = 0; j < columns; ++j)
            {
                Ref<TileData> tile = (*grid)[i * columns + j];
                if (tile.Get() == nullptr || tile->flags == 0)
                    continue;
                // A set-up made meanwhile may have left the system fewer
                // cells: a tile whose cell went is dropped with the others
                // the set-up dropped, its object kept under the system.
                if (i >= system->RowCount || j >= system->ColumnCount)
                {
                    if (tile->gameObject)
                        tile->gameObject->get_transform()->set_parentTransform(systemTransform);
                    continue;
                }
                if (tile->get_Procedural())
                    tile->set_Dirty(true);
                system->SetTileRecord(i, j, tile);
                Ref<Chunk> chunk = system->GetChunk(i, j);
                chunk->set_HasDirtyTiles(true);
                if (tile->gameObject)
                    tile->gameObject->get_transform()->set_parentTransform(chunk->get_transform());
            }
        }
        Report(kClosingText);
        bulk.End();
        // The chunks replaced by a set-up made while the tiles were stored
        // or finished (what they held is the set-up's to drop).
        const bool setUpAfter = system->Chunks.Get() != chunksMade.Get();
        if (setUpAfter)
            DestroyChunksLeftBehind(*system, systemTransform);
        if (setUpBefore || setUpAfter)
            Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(kSetUpWhileResizingText).Get()), system);
        if (!keepWorldPositions)
            systemTransform->set_localPosition(localPosition);
    });
}

Ref<Durnex::Array<Ref<TileData>>> TileSystemResizer::GetTileGrid(Ref<TileSystem> system)
{
    // Counts from data: their product can pass the int range. A negative one
    // still raises the overflow exception of a negative array length.
    const int64_t cells = int64_t{system->RowCount} * system->ColumnCount;
    if (cells > TileSystem::kMaxArrayReferences)
        Durnex::ThrowOutOfMemoryException();
    Ref<Durnex::Array<Ref<TileData>>> grid = Durnex::Array<Ref<TileData>>::New(static_cast<int32_t>(std::max<int64_t>(cells, -1)));
    for (int32_t row = 0; row < system->RowCount; ++row)
        for (int32_t column = 0; column < system->ColumnCount; ++column)
            (*grid)[row * system->ColumnCount + column] = system->GetTile(row, column);
    return grid;
}

bool TileSystemResizer::GetTileBounds(Ref<TileSystem> system, TileIndex& min, TileIndex& max)
{
    min = TileIndex{INT_MAX, INT_MAX};
    max = TileIndex{INT_MIN, INT_MIN};
    bool any = false;
    ForEachCellThatMayHoldATile(*system, [&](int32_t row, int32_t column) {
        if (system->TryGetTile(row, column).Get() == nullptr)
            return true;
        any = true;
        min = TileIndex{row < min.row ? row : min.row, column < min.column ? column : min.column};
        max = TileIndex{row > max.row ? row : max.row, column > max.column ? column : max.column};
        return true;
    });
    return any;
}

bool TileSystemResizer::IsResizing(const TileSystem& system)
{
    const std::vector<const TileSystem*>& systems = SystemsBeingResized();
    return std::find(systems.begin(), systems.end(), &system) != systems.end();
}

bool TileSystemResizer::WouldEraseTiles(Ref<TileSystem> system, int32_t rows, int32_t columns, int32_t rowOffset, int32_t columnOffset)
{
    if (system->Chunks.Get() == nullptr)
        return false;
    bool erases = false;
    ForEachCellThatMayHoldATile(*system, [&](int32_t row, int32_t column) {
        erases = !Survives(row, column, rows, columns, rowOffset, columnOffset) && system->TryGetTile(row, column).Get() != nullptr;
        return !erases;
    });
    return erases;
}
