// The operations of a tile system that read, store, erase and refresh its
// tiles, singly and in bulk. A slot whose record has flags 0 is no tile;
// tiles erased or painted while bulk editing are only marked dirty and
// finished when the outermost bulk edit ends; chunk meshes are rebuilt only
// while no procedural editing is in progress.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/BulkEditLevel.h"
#include "TileMap/Chunk.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/ProgressSwitch.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;

const char* const TileSystem::kUnbalancedBulkEditText = "EndBulkEdit was called more often than BeginBulkEdit.";
const char* const TileSystem::kProcessDuringBulkEditText = "Marked tiles cannot be processed during a bulk edit.";
const char* const TileSystem::kRefreshProgressTitle = "Refreshing tiles";
const char* const TileSystem::kRefreshProgressMessage = "Refreshing the tiles of each chunk...";
const char* const TileSystem::kRefreshProgressDone = "Refreshed every tile.";

namespace
{
// The cells the deferred processing erased, reused by every call.
std::vector<TileIndex>& ErasedScratch()
{
    static std::vector<TileIndex> s_Erased;
    return s_Erased;
}

// The scratch list lent to one processing for its duration. A handler that
// edits the map while tiles are processed runs a processing of its own; it
// gets an empty list instead of clearing or moving the entries still walked.
struct LentErasedList
{
    std::vector<TileIndex> cells;
    LentErasedList()
    {
        cells.swap(ErasedScratch());
        cells.clear();
    }
    ~LentErasedList()
    {
        cells.clear();
        if (ErasedScratch().capacity() < cells.capacity())
            ErasedScratch().swap(cells);
    }
};

bool IsPresent(const Durnex::Ref<TileData>& tile)
{
    return tile.Get() != nullptr && tile->flags != 0;
}

void LogErrorFor(const char* text, Durnex::Ref<TileSystem> system)
{
    Debug::WriteErrorWithContext(Durnex::Ref<System::Object>(Durnex::NewString(text).Get()), system);
}

// A chunk-created handler may destroy the chunk it is told of; a tile stored
// there would be lost with it, so the store is refused instead.
bool ChunkSurvivedCreation(const Durnex::Ref<Chunk>& chunk, int32_t row, int32_t column, Durnex::Ref<TileSystem> system)
{
    if (chunk)
        return true;
    const std::string text = "The chunk of the tile at (" + std::to_string(row) + ", " + std::to_string(column) +
                             ") was destroyed while it was being created; the tile was not stored.";
    LogErrorFor(text.c_str(), system);
    return false;
}

// One level of procedural editing held by an operation. When an error (a
// handler's, say) escapes before the level was ended, the level is taken
// back without rebuilding: the chunks stay marked and are rebuilt when the
// next edit ends, instead of rebuilds being held back for good.
class ProceduralLevel
{
public:
    explicit ProceduralLevel(TileSystem& system) : m_System(system) {}
    ProceduralLevel(const ProceduralLevel&) = delete;
    ProceduralLevel& operator=(const ProceduralLevel&) = delete;
    ~ProceduralLevel()
    {
        if (!m_Ended && m_System.ProceduralEditDepth > 0)
            --m_System.ProceduralEditDepth;
    }
    void End()
    {
        m_Ended = true;
        m_System.EndProceduralEditing();
    }

private:
    TileSystem& m_System;
    bool m_Ended = false;
};

bool IsSolidTile(void*, const Durnex::Ref<TileData>& tile)
{
    return IsPresent(tile) && tile->get_Solid();
}
struct FlagMask
{
    uint32_t mask;
};
bool HasFlags(void* state, const Durnex::Ref<TileData>& tile)
{
    const uint32_t mask = static_cast<FlagMask*>(state)->mask;
    return IsPresent(tile) && (tile->flags & mask) == mask;
}
bool IsOfBrush(void* state, const Durnex::Ref<TileData>& tile)
{
    const Durnex::Ref<Brush>& brush = *static_cast<Durnex::Ref<Brush>*>(state);
    // A destroyed brush is no brush: it looks for empty cells as null does.
    if (!IsPresent(tile))
        return !brush;
    return tile->brush == brush;
}
} // namespace

// ---- Reading ------------------------------------------------------------------------

Durnex::Ref<TileData> TileSystem::GetTile(int32_t row, int32_t column)
{
    if (static_cast<uint32_t>(column) >= static_cast<uint32_t>(ColumnCount))
        Durnex::ThrowArgumentOutOfRangeException("column");
    if (static_cast<uint32_t>(row) >= static_cast<uint32_t>(RowCount))
        Durnex::ThrowArgumentOutOfRangeException("row");
    Ref<Chunk> chunk = (*Chunks)[ChunkIndexOf(row, column)];
    if (!chunk)
        return nullptr;
    Ref<TileData> tile = (*chunk->Tiles)[LocalIndexOf(row, column)];
    return IsPresent(tile) ? tile : nullptr;
}

Durnex::Ref<TileData> TileSystem::TryGetTile(int32_t row, int32_t column)
{
    if (!InBounds(row, column) || Chunks.Get() == nullptr)
        return nullptr;
    if (ChunkIndexOf(row, column) >= Chunks->Length())
        return nullptr;
    return GetTile(row, column);
}

bool TileSystem::IsTileSolid(int32_t row, int32_t column)
{
    Ref<TileData> tile = TryGetTile(row, column);
    return tile.Get() != nullptr && tile->get_Solid();
}

int32_t TileSystem::CountTiles()
{
    int32_t count = 0;
    if (Chunks.Get() == nullptr)
        return 0;
    for (const Ref<Chunk>& chunk : *Chunks)
    {
        if (chunk)
            count += chunk->CountTiles();
    }
    return count;
}

bool TileSystem::ChunksInRows(int32_t& chunkColumns, int32_t& chunkRows) const
{
    if (ChunkWidth <= 0 || ChunkHeight <= 0 || RowCount <= 0 || ColumnCount <= 0)
        return false;
    const int64_t across = (int64_t{ColumnCount} + ChunkWidth - 1) / ChunkWidth;
    const int64_t down = (int64_t{RowCount} + ChunkHeight - 1) / ChunkHeight;
    // Fewer chunk columns than the grid needs would share one chunk between
    // cells of a row of chunks and the next.
    if (ChunkColumns < across || (down - 1) * ChunkColumns + (across - 1) > INT32_MAX)
        return false;
    chunkColumns = static_cast<int32_t>(across);
    chunkRows = static_cast<int32_t>(down);
    return true;
}

bool TileSystem::VisitCellsOfLiveChunks(bool (*visit)(void* state, int32_t row, int32_t column), void* state)
{
    // No grid cells, or no chunk array or an empty one (as a file may hold
    // it, with sizes no set-up makes): no cell holds a tile.
    if (RowCount <= 0 || ColumnCount <= 0 || Chunks.Get() == nullptr || Chunks->Length() == 0)
        return true;
    int32_t across = 0;
    int32_t down = 0;
    if (!ChunksInRows(across, down))
        return false;
    std::vector<int32_t> live;
    for (int32_t chunkRow = 0; chunkRow < down; ++chunkRow)
    {
        const int64_t first = int64_t{chunkRow} * ChunkColumns;
        if (first >= Chunks->Length())
            break;
        // The chunks of this row of chunks as it starts (one a visit makes in
        // it is not walked); the cells are read as the walk reaches them, so
        // a tile a visit erases or paints is seen as it is then.
        live.clear();
        for (int32_t chunkColumn = 0; chunkColumn < across && first + chunkColumn < Chunks->Length(); ++chunkColumn)
            if ((*Chunks)[static_cast<int32_t>(first + chunkColumn)])
                live.push_back(chunkColumn);
        if (live.empty())
            continue;
        const int32_t rowBegin = chunkRow * ChunkHeight;
        const int32_t rowEnd = static_cast<int32_t>(std::min<int64_t>(int64_t{rowBegin} + ChunkHeight, RowCount));
        for (int32_t row = rowBegin; row < rowEnd; ++row)
        {
            for (const int32_t chunkColumn : live)
            {
                const int32_t columnBegin = chunkColumn * ChunkWidth;
                const int32_t columnEnd = static_cast<int32_t>(std::min<int64_t>(int64_t{columnBegin} + ChunkWidth, ColumnCount));
                for (int32_t column = columnBegin; column < columnEnd; ++column)
                    if (!visit(state, row, column))
                        return true;
            }
        }
    }
    return true;
}

// ---- Storing ------------------------------------------------------------------------

Durnex::Ref<TileData> TileSystem::SetTile(int32_t row, int32_t column, Ref<TileData> source)
{
    // Raised before the cell's tile is erased, so that it is not lost.
    if (source.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    Ref<Chunk> chunk = GetOrCreateChunk(row, column);
    if (!ChunkSurvivedCreation(chunk, row, column, Ref<TileSystem>(this)))
        return nullptr;
    const int32_t slot = LocalIndexOf(row, column);
    Ref<TileData> record = (*chunk->Tiles)[slot];
    if (record.Get() != nullptr)
        EraseTileInChunk(chunk, slot, false);
    else
    {
        record = Durnex::New<TileData>();
        (*chunk->Tiles)[slot] = record;
    }
    record->SetFrom(source);
    return record;
}

void TileSystem::SetTileRecord(int32_t row, int32_t column, Ref<TileData> record)
{
    Ref<Chunk> chunk = GetOrCreateChunk(row, column);
    if (!ChunkSurvivedCreation(chunk, row, column, Ref<TileSystem>(this)))
        return;
    const int32_t slot = LocalIndexOf(row, column);
    if ((*chunk->Tiles)[slot].Get() != nullptr)
        EraseTileInChunk(chunk, slot, false);
    (*chunk->Tiles)[slot] = record;
}

// ---- Erasing ------------------------------------------------------------------------

bool TileSystem::EraseTileInChunk(Ref<Chunk> chunk, int32_t slot, bool removeChunk)
{
    Ref<TileData> record = (*chunk->Tiles)[slot];
    if (record.Get() == nullptr)
        return false;
    if (record->flags != 0 && !record->get_Dirty())
        PaintingUtility::RaiseWillEraseTile(Ref<TileSystem>(this), chunk->TileIndexFromLocalIndex(slot), record);
    if (record->gameObject)
        Brush::DestroyTileObject(record, Ref<TileSystem>(this));
    chunk->set_ProceduralDirty(chunk->get_ProceduralDirty() || record->get_Procedural());
    if (BulkEditDepth > 0)
    {
        // Finished when the bulk edit ends; the record keeps its other fields.
        record->set_Dirty(true);
        record->brush = nullptr;
        chunk->set_HasDirtyTiles(true);
        return true;
    }
    record->Clear();
    if (removeChunk && EditorHooks::ShouldDestroyEmptyChunks(Ref<TileSystem>(this)) && IsRemovableChunk(chunk))
        EditorHooks::DestroyObject(chunk->get_ownerGameObject());
    return true;
}

bool TileSystem::EraseTile(int32_t row, int32_t column)
{
    Ref<Chunk> chunk = GetChunk(row, column);
    if (!chunk || GetTile(row, column).Get() == nullptr)
        return false;
    const int32_t slot = LocalIndexOf(row, column);
    const bool wasProcedural = (*chunk->Tiles)[slot]->get_Procedural();
    EraseTileInChunk(chunk, slot, true);
    if (wasProcedural)
        UpdateProceduralMeshes(false);
    return true;
}

void TileSystem::EraseAllTiles()
{
    FullRefreshRequested = false;
    if (Chunks.Get() == nullptr)
        return;
    BulkEditLevel bulk(*this);
    for (int32_t i = 0; i < Chunks->Length(); ++i)
    {
        Ref<Chunk> chunk = (*Chunks)[i];
        if (!chunk)
            continue;
        for (int32_t slot = 0; slot < chunk->Tiles->Length(); ++slot)
            EraseTileInChunk(chunk, slot, false);
        if (EditorHooks::ShouldDestroyEmptyChunks(Ref<TileSystem>(this)))
            EditorHooks::DestroyObject(chunk->get_ownerGameObject());
    }
    bulk.End();
}

// ---- Bulk editing -------------------------------------------------------------------

void TileSystem::BeginBulkEdit()
{
    if (BulkEditDepth == 0)
        ++ProceduralEditDepth;
    ++BulkEditDepth;
}

int32_t TileSystem::EndBulkEdit()
{
    const int32_t before = BulkEditDepth--;
    if (before <= 0)
    {
        LogErrorFor(kUnbalancedBulkEditText, Ref<TileSystem>(this));
        BulkEditDepth = 0;
        return 0;
    }
    if (before != 1)
        return 0;
    // Cleared also when a handler's error escapes the processing.
    struct EndingFlag
    {
        TileSystem& system;
        ~EndingFlag() { system.IsEndingBulkEdit = false; }
    } ending{*this};
    IsEndingBulkEdit = true;
    // The level the first BeginBulkEdit took.
    ProceduralLevel level(*this);
    const int32_t count = ProcessMarkedTiles(3, true);
    level.End();
    return count;
}

int32_t TileSystem::ProcessMarkedTiles(int32_t mode, bool onlyMarkedChunks)
{
    if (BulkEditDepth > 0)
    {
        LogErrorFor(kProcessDuringBulkEditText, Ref<TileSystem>(this));
        return 0;
    }
    if (Chunks.Get() == nullptr)
        return 0;
    LentErasedList lent;
    std::vector<TileIndex>& erased = lent.cells;
    ++ProceduralEditDepth;
    ProceduralLevel level(*this);
    int32_t count = 0;
    Ref<TileSystem> self(this);
    // A brush or handler run by a refresh or an erase may set the system up
    // again: the chunks walked then belong to no grid, and their cells name
    // other tiles of the new one (or none). The walk stops there, and the
    // erased cells, which were the old grid's, are dropped.
    const Ref<Durnex::Array<Ref<Chunk>>> walked = Chunks;
    bool replaced = false;
    for (int32_t i = 0; !replaced && i < walked->Length(); ++i)
    {
        Ref<Chunk> chunk = (*walked)[i];
        if (!chunk || chunk->Tiles.Get() == nullptr)
            continue;
        if (onlyMarkedChunks && !chunk->get_HasDirtyTiles())
            continue;
        int32_t row = chunk->FirstRow;
        int32_t column = chunk->FirstColumn;
        for (int32_t slot = 0; slot < chunk->Tiles->Length(); ++slot)
        {
            Ref<TileData> tile = (*chunk->Tiles)[slot];
            if (IsPresent(tile))
            {
                const bool broken = tile->get_IsGameObjectMissing();
                const bool dirty = tile->get_Dirty();
                auto eraseAndRecord = [&] {
                    EraseTileInChunk(chunk, slot, true);
                    erased.push_back(TileIndex{row, column});
                };
                switch (mode)
                {
                    case 0:
                        if (broken || dirty)
                            ++count;
                        break;
                    case 1:
                        if (broken || dirty)
                        {
                            eraseAndRecord();
                            ++count;
                        }
                        break;
                    case 2:
                        if (broken || dirty)
                        {
                            if (!tile->brush)
                                eraseAndRecord();
                            else if (dirty)
                            {
                                RefreshSurroundingTiles(row, column, RefreshOptions::kPreserveFlags | RefreshOptions::kPreserveManualOffset);
                                RefreshTile(row, column, RefreshOptions::kForce);
                            }
                            ++count;
                        }
                        break;
                    case 3:
                        if (dirty)
                        {
                            if (!tile->brush)
                                eraseAndRecord();
                            else
                            {
                                RefreshTile(row, column, RefreshOptions::kForce);
                                RefreshSurroundingTiles(row, column, RefreshOptions::kPreserveFlags | RefreshOptions::kPreserveManualOffset);
                            }
                            ++count;
                        }
                        break;
                    default:
                        break;
                }
                if (Chunks.Get() != walked.Get())
                {
                    replaced = true;
                    break;
                }
            }
            if (++column == chunk->FirstColumn + ChunkWidth)
            {
                column = chunk->FirstColumn;
                ++row;
            }
        }
        if (!replaced)
            chunk->set_HasDirtyTiles(false);
    }
    for (size_t e = 0; !replaced && e < erased.size(); ++e)
    {
        RefreshSurroundingTiles(erased[e].row, erased[e].column,
                                RefreshOptions::kPreserveFlags | RefreshOptions::kPreserveManualOffset);
        replaced = Chunks.Get() != walked.Get();
    }
    erased.clear();
    level.End();
    return count;
}

void TileSystem::EndProceduralEditing()
{
    if (ProceduralEditDepth-- <= 1)
    {
        ProceduralEditDepth = 0;
        UpdateProceduralMeshes(false);
    }
}

void TileSystem::UpdateProceduralMeshes(bool force)
{
    if (Chunks.Get() == nullptr)
        return;
    if (ProceduralEditDepth != 0)
    {
        // Rebuilt when the editing ends.
        if (!force)
            return;
        for (const Ref<Chunk>& chunk : *Chunks)
        {
            if (chunk && chunk->get_ProceduralMesh())
                chunk->set_ProceduralDirty(true);
        }
        return;
    }
    for (int32_t i = 0; i < Chunks->Length(); ++i)
    {
        Ref<Chunk> chunk = (*Chunks)[i];
        if (!chunk || (!force && !chunk->get_ProceduralDirty()))
            continue;
        Ref<ProceduralMesh> mesh = chunk->get_ProceduralMesh();
        if (mesh)
            mesh->Build(mesh->SaveMesh);
        else
            chunk->set_ProceduralDirty(false);
    }
}

// ---- Refreshing ---------------------------------------------------------------------

void TileSystem::RefreshTile(int32_t row, int32_t column, int32_t options)
{
    Ref<TileData> tile = GetTile(row, column);
    if (tile.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    if (tile->brush)
        tile->brush->Refresh(Ref<TileSystem>(this), row, column, options);
}

void TileSystem::RefreshSurroundingTiles(int32_t row, int32_t column, int32_t options)
{
    BeginProceduralEditing();
    ProceduralLevel level(*this);
    // Stepped by offsets: a cell at the int limit has no neighbour past it,
    // and a bound of row + 1 there would wrap round and never end the loop.
    for (int32_t dr = -1; dr <= 1; ++dr)
    {
        for (int32_t dc = -1; dc <= 1; ++dc)
        {
            const int64_t r64 = int64_t{row} + dr;
            const int64_t c64 = int64_t{column} + dc;
            if ((dr == 0 && dc == 0) || r64 < 0 || r64 >= RowCount || c64 < 0 || c64 >= ColumnCount)
                continue;
            const int32_t r = static_cast<int32_t>(r64);
            const int32_t c = static_cast<int32_t>(c64);
            Ref<TileData> tile = TryGetTile(r, c);
            if (tile.Get() != nullptr && tile->brush && !tile->get_Dirty())
                tile->brush->Refresh(Ref<TileSystem>(this), r, c, options);
        }
    }
    level.End();
}

void TileSystem::RefreshAllTiles(int32_t options)
{
    if ((options & RefreshOptions::kForce) != 0)
        FullRefreshRequested = false;
    if (Chunks.Get() == nullptr)
        return;
    RunWithProgressSwitch([&] {
        Ref<System::String> title = Durnex::NewString(kRefreshProgressTitle);
        Ref<System::String> message = Durnex::NewString(kRefreshProgressMessage);
        const float total = static_cast<float>(RowCount) * static_cast<float>(ColumnCount);
        int32_t walked = 0;
        Ref<TileSystem> self(this);
        ++ProceduralEditDepth;
        ProceduralLevel level(*this);
        // A brush, handler or progress hook run meanwhile may set the system
        // up again: the walk stops once the chunks walked are no longer the
        // system's (their cells name other tiles of the new grid, or none).
        const Ref<Durnex::Array<Ref<Chunk>>> walkedChunks = Chunks;
        bool replaced = false;
        for (int32_t i = 0; !replaced && i < walkedChunks->Length(); ++i)
        {
            Ref<Chunk> chunk = (*walkedChunks)[i];
            if (!chunk)
                continue;
            bool procedural = false;
            int32_t row = chunk->FirstRow;
            int32_t column = chunk->FirstColumn;
            for (int32_t slot = 0; slot < chunk->Tiles->Length(); ++slot)
            {
                Ref<TileData> tile = (*chunk->Tiles)[slot];
                if (tile.Get() != nullptr && tile->brush && tile->flags != 0)
                {
                    procedural = procedural || tile->get_Procedural();
                    tile->brush->Refresh(self, row, column, options);
                    procedural = procedural || tile->get_Procedural();
                }
                ++walked;
                if (Durnex::Remainder(walked, ColumnCount) == 0)
                    EditorHooks::ReportProgress(title, message, static_cast<float>(walked) / total);
                // The progress display is a hook too.
                if (Chunks.Get() != walkedChunks.Get())
                {
                    replaced = true;
                    break;
                }
                if (++column == chunk->FirstColumn + ChunkWidth)
                {
                    column = chunk->FirstColumn;
                    ++row;
                }
            }
            if (!replaced && (options & (RefreshOptions::kForce | RefreshOptions::kUpdateProcedural)) != 0 && procedural)
                chunk->set_ProceduralDirty(true);
        }
        EditorHooks::ReportProgress(title, Durnex::NewString(kRefreshProgressDone), 1.0F);
        level.End();
    });
}

int32_t TileSystem::ReplaceBrush(Ref<Brush> brush, Ref<Brush> replacement)
{
    // A destroyed brush counts as null: it would otherwise match every tile
    // left without a brush.
    if (!brush || brush == replacement)
        return 0;
    BulkEditLevel bulk(*this);
    int32_t count = 0;
    Ref<TileSystem> self(this);
    auto replace = [&](int32_t row, int32_t column) {
        Ref<TileData> tile = TryGetTile(row, column);
        if (tile.Get() == nullptr || !(tile->brush == brush))
            return true;
        if (replacement.Get() == nullptr)
            EraseTile(row, column);
        else
            replacement->Paint(self, row, column, tile->variationIndex);
        ++count;
        return true;
    };
    // Row by row as a walk of every cell goes, but over the cells of live
    // chunks only: a grid far larger than its chunks took minutes.
    if (!VisitCellsOfLiveChunks(replace))
    {
        for (int32_t row = 0; row < RowCount; ++row)
            for (int32_t column = 0; column < ColumnCount; ++column)
                replace(row, column);
    }
    bulk.End();
    return count;
}

// ---- Searching ----------------------------------------------------------------------

bool TileSystem::FindTileInDirection(int32_t direction, TileIndex from, TileTest test, void* state, TileInfo& found)
{
    // A test of the caller's own is given every cell walked, in order.
    return SearchInDirection(direction, from, test, state, false, found);
}

bool TileSystem::SearchInDirection(int32_t direction, TileIndex from, TileTest test, void* state, bool emptyCellsAlike, TileInfo& found)
{
    found = TileInfo::get_Empty();
    auto check = [&](int32_t row, int32_t column) {
        Ref<TileData> tile = TryGetTile(row, column);
        if (!test(state, tile))
            return false;
        found = TileInfo{row, column, tile};
        return true;
    };
    // A start beyond the grid walks in from its edge: the cells outside are
    // no answer (not even the empty cell a null brush looks for), and a start
    // far out would otherwise walk them by the billion.
    auto before = [](int32_t start, int32_t count) {
        return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(int64_t{start} - 1, int64_t{count} - 1), -1));
    };
    auto after = [](int32_t start) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + 1, 0, INT32_MAX));
    };
    // Cells past the chunk array hold no record (all of them, once stripping
    // dropped it): the first one walked answers for the rest, so a grid far
    // larger than its chunks is not walked cell by cell.
    // With a test that answers every empty cell alike, the cells of a chunk
    // that is missing are tested as one: the first of them walked answers
    // for the rest of the chunk's span along the line (`span` cells wide,
    // missing(i) telling whether the i-th cell's chunk is).
    int32_t across = 0;
    int32_t down = 0;
    const bool skipMissing = emptyCellsAlike && ChunksInRows(across, down);
    auto missingChunk = [&](int32_t row, int32_t column) {
        const int32_t index = column / ChunkWidth + row / ChunkHeight * ChunkColumns;
        return index >= Chunks->Length() || !(*Chunks)[index];
    };
    auto walkDown = [&](int32_t first, int32_t count, int32_t stored, int32_t span, auto&& missing, auto&& at) {
        const int32_t end = std::min(count, stored);
        for (int32_t i = first; i < end;)
        {
            if (at(i))
                return true;
            if (skipMissing && missing(i))
                i = static_cast<int32_t>(std::min<int64_t>((int64_t{i} / span + 1) * span, end));
            else
                ++i;
        }
        const int32_t empty = std::max(first, end);
        return empty < count && at(empty);
    };
    auto walkUp = [&](int32_t first, int32_t stored, int32_t span, auto&& missing, auto&& at) {
        if (first >= stored)
        {
            if (at(first))
                return true;
            first = stored - 1;
        }
        for (int32_t i = first; i >= 0;)
        {
            if (at(i))
                return true;
            if (skipMissing && missing(i))
                i = i / span * span - 1;
            else
                --i;
        }
        return false;
    };
    auto cellInColumn = [&](int32_t row) { return check(row, from.column); };
    auto cellInRow = [&](int32_t column) { return check(from.row, column); };
    auto missingInColumn = [&](int32_t row) { return missingChunk(row, from.column); };
    auto missingInRow = [&](int32_t column) { return missingChunk(from.row, column); };
    switch (direction)
    {
        case 0:
            if (static_cast<uint32_t>(from.column) >= static_cast<uint32_t>(ColumnCount))
                return false;
            return walkUp(before(from.row, RowCount), StoredRowsInColumn(from.column), ChunkHeight, missingInColumn, cellInColumn);
        case 2:
            if (static_cast<uint32_t>(from.column) >= static_cast<uint32_t>(ColumnCount))
                return false;
            return walkDown(after(from.row), RowCount, StoredRowsInColumn(from.column), ChunkHeight, missingInColumn, cellInColumn);
        case 3:
            if (static_cast<uint32_t>(from.row) >= static_cast<uint32_t>(RowCount))
                return false;
            return walkUp(before(from.column, ColumnCount), StoredColumnsInRow(from.row), ChunkWidth, missingInRow, cellInRow);
        default:
            // Right, for 1 and any direction not known.
            if (static_cast<uint32_t>(from.row) >= static_cast<uint32_t>(RowCount))
                return false;
            return walkDown(after(from.column), ColumnCount, StoredColumnsInRow(from.row), ChunkWidth, missingInRow, cellInRow);
    }
}

int32_t TileSystem::StoredRowsInColumn(int32_t column) const
{
    // No chunk array, or one a file left empty, stores nothing whatever the sizes.
    if (Chunks.Get() == nullptr || Chunks->Length() == 0)
        return 0;
    // Sizes read from data that the chunk arithmetic cannot order: no bound.
    if (ChunkWidth <= 0 || ChunkHeight <= 0 || ChunkColumns < 0)
        return RowCount;
    const int64_t slotsLeft = int64_t{Chunks->Length()} - column / ChunkWidth;
    if (slotsLeft <= 0)
        return 0;
    if (ChunkColumns == 0)
        return RowCount;
    const int64_t chunkRows = (slotsLeft - 1) / ChunkColumns + 1;
    return static_cast<int32_t>(std::min<int64_t>(chunkRows * ChunkHeight, RowCount));
}

int32_t TileSystem::StoredColumnsInRow(int32_t row) const
{
    if (Chunks.Get() == nullptr || Chunks->Length() == 0)
        return 0;
    if (ChunkWidth <= 0 || ChunkHeight <= 0 || ChunkColumns < 0)
        return ColumnCount;
    const int64_t slotsLeft = int64_t{Chunks->Length()} - int64_t{row / ChunkHeight} * ChunkColumns;
    if (slotsLeft <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(slotsLeft * ChunkWidth, ColumnCount));
}

bool TileSystem::FindTileInDirection(int32_t direction, TileIndex from, TileInfo& found)
{
    return SearchInDirection(direction, from, &IsSolidTile, nullptr, true, found);
}

bool TileSystem::FindTileWithFlagsInDirection(int32_t direction, TileIndex from, uint32_t flagMask, TileInfo& found)
{
    FlagMask mask{flagMask};
    return SearchInDirection(direction, from, &HasFlags, &mask, true, found);
}

bool TileSystem::FindTileOfBrushInDirection(int32_t direction, TileIndex from, Ref<Brush> brush, TileInfo& found)
{
    return SearchInDirection(direction, from, &IsOfBrush, &brush, true, found);
}

bool TileSystem::FindTileAlongLine(TileIndex from, TileIndex to, TileTest test, void* state, TileInfo& found)
{
    found = TileInfo::get_Empty();
    // Rasterised from the end with the smaller column, so that a line and
    // its reverse cover the same cells. The cells of the line outside the
    // grid are no answer, not even the empty cell a null brush looks for
    // (the searches in a direction test none of them either), and an end
    // far out would otherwise have the whole line listed first, which
    // raised out of memory for ends an int apart.
    Ref<PaintingUtility::CellList> cells = Durnex::New<PaintingUtility::CellList>();
    const bool reversed = to.column < from.column;
    PaintingUtility::GridCellsOfLine(cells, Ref<TileSystem>(this), reversed ? to : from, reversed ? from : to);
    const int32_t count = cells->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        const TileIndex cell = cells->get_Item(reversed ? count - 1 - i : i);
        // The line passes each cell once: its start is the only cell like it.
        if (cell == from)
            continue;
        Ref<TileData> tile = TryGetTile(cell);
        if (test(state, tile))
        {
            found = TileInfo{cell.row, cell.column, tile};
            return true;
        }
    }
    return false;
}

bool TileSystem::FindTileAlongLine(TileIndex from, TileIndex to, TileInfo& found)
{
    return FindTileAlongLine(from, to, &IsSolidTile, nullptr, found);
}

bool TileSystem::FindTileWithFlagsAlongLine(TileIndex from, TileIndex to, uint32_t flagMask, TileInfo& found)
{
    FlagMask mask{flagMask};
    return FindTileAlongLine(from, to, &HasFlags, &mask, found);
}

bool TileSystem::FindTileOfBrushAlongLine(TileIndex from, TileIndex to, Ref<Brush> brush, TileInfo& found)
{
    return FindTileAlongLine(from, to, &IsOfBrush, &brush, found);
}
