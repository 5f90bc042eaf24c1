// Bounds, erase checks, resizes, brush replacements and searches on grids far
// larger than the chunks they hold: only the cells of live chunks are walked,
// so each call answers at once however many cells the grid counts. Each
// check runs in a child process under an alarm: a walk of every cell fails
// in seconds instead of running for minutes.
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/TestSupport/BoundedChildProcess.h"
#include "TileMap/TestSupport/TileSceneFixture.h"
#include "TileMap/TileSystemResizer.h"

namespace SparseGridWalkTests
{
namespace
{
using namespace TileMapTest;

std::string CellText(int32_t row, int32_t column)
{
    return std::to_string(row) + "," + std::to_string(column);
}

class SparseGridWalkTest : public TileSceneFixture
{
protected:
    // A plain tile at the cell, its chunk made (no object, no chunk mesh):
    // solid or not, of the brush and with the extra flags asked for.
    Ref<TileData> PlaceTile(const Ref<TileSystem>& system, int32_t row, int32_t column, bool solid, const Ref<Brush>& brush,
                            uint32_t extraFlags = 0)
    {
        Ref<TileData> tile = PutTile(system, row, column, m_Tileset, 0);
        Script([&] {
            tile->flags = kPlainTileFlag | extraFlags;
            tile->set_Solid(solid);
            tile->brush = brush;
        });
        return tile;
    }
    static constexpr uint32_t kPlainTileFlag = 0x1;
    // The child's lines against the expected ones, and a clean end.
    static void ExpectChildAnswered(const ChildRun& run, const std::vector<std::string>& expected)
    {
        EXPECT_EQ(run.signal, 0) << (run.signal == SIGALRM ? "still running after " + std::to_string(kChildSeconds) + " s"
                                                           : "stopped by signal " + std::to_string(run.signal))
                                 << "; its last line: " << (run.lines.empty() ? std::string("(none)") : run.lines.back());
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.lines, expected);
    }

    void SetUp() override
    {
        TileSceneFixture::SetUp();
        m_Tileset = MakeTileset(2);
        Script([&] {
            for (Ref<Brush>& brush : m_Brushes)
            {
                Ref<TilesetBrush> made = E::ScriptableObject::CreateInstance<TilesetBrush>();
                made->set_Tileset(m_Tileset);
                brush = made;
            }
        });
    }

    Ref<Tileset> m_Tileset;
    Ref<Brush> m_Brushes[2];
};

// 46341 x 46341 cells (more than an int counts) in 64 x 64 chunks, with a
// tile near each corner: four live chunks of 525625.
TEST_F(SparseGridWalkTest, BoundsEraseChecksAndAResizeOfAHugeSparseGridWalkOnlyItsLiveChunks)
{
    constexpr int32_t kSide = 46341;
    Ref<TileSystem> system = MakeGrid(kSide, kSide, 64, 64);
    PlaceTile(system, 1, 2, false, nullptr);
    PlaceTile(system, 3, kSide - 2, false, nullptr);
    PlaceTile(system, kSide - 3, 4, false, nullptr);
    Ref<TileData> kept = PlaceTile(system, kSide - 4, kSide - 5, true, nullptr);

    struct EraseCase
    {
        int32_t rows, columns, rowOffset, columnOffset;
        bool erases;
    };
    const EraseCase eraseCases[] = {
        {kSide, kSide, 0, 0, false},
        {kSide - 2, kSide - 1, 0, 0, false},  // every tile still inside
        {kSide - 3, kSide, 0, 0, true},       // the row of the tile near the bottom left is cut
        {kSide, kSide - 2, 0, 0, true},       // the column of the tile near the top right is cut
        {kSide, kSide, -1, -2, false},        // the top left tile moves to (0, 0)
        {kSide, kSide, -2, 0, true},
        {kSide, kSide, 0, 1, false},
        {kSide, kSide, 0, 2, true},
        {kSide, kSide, INT32_MAX, 0, true},   // past every new row, not wrapped back in
        {kSide, kSide, 0, INT32_MAX, true},
    };

    std::vector<std::string> expected = {"bounds 1,2 " + CellText(kSide - 3, kSide - 2)};
    for (const EraseCase& c : eraseCases)
        expected.push_back(std::string("would erase ") + (c.erases ? "yes" : "no"));
    expected.push_back("resized 8 x 9, 1 tile, the kept record at 3,4");

    const ChildRun run = RunInBoundedChild([&](const auto& say) {
        say(TileMapTest::AnswerOrRaised([&] {
            TileIndex min{};
            TileIndex max{};
            if (!TileSystemResizer::GetTileBounds(system, min, max))
                return std::string("bounds none");
            return "bounds " + CellText(min.row, min.column) + " " + CellText(max.row, max.column);
        }));
        for (const EraseCase& c : eraseCases)
            say(TileMapTest::AnswerOrRaised([&] {
                return std::string("would erase ") +
                       (TileSystemResizer::WouldEraseTiles(system, c.rows, c.columns, c.rowOffset, c.columnOffset) ? "yes" : "no");
            }));
        // Down to 8 x 9 around the tile near the bottom right.
        say(TileMapTest::AnswerOrRaised([&] {
            TileSystemResizer::Resize(system, 8, 9, -(kSide - 7), -(kSide - 9), 4, 4, false);
            const Ref<TileData> at = system->TryGetTile(3, 4);
            return "resized " + std::to_string(system->RowCount) + " x " + std::to_string(system->ColumnCount) + ", " +
                   std::to_string(system->CountTiles()) + " tile, the kept record at " +
                   (at.Get() == kept.Get() ? std::string("3,4") : std::string("no cell"));
        }));
    });
    ExpectChildAnswered(run, expected);
}

// The cells whose tiles are about to be erased, in the order they go.
std::vector<TileIndex>& SparseErasedCells()
{
    static std::vector<TileIndex> s_Cells;
    return s_Cells;
}
void RecordSparseErase(WillEraseTileEventArgs args)
{
    SparseErasedCells().push_back(args.Index);
}

// The same grid with tiles of two brushes near its corners: replacing one
// brush by the other, then erasing the other's tiles, visits the live chunks
// only, and in the order a walk of every cell (row by row) gives.
TEST_F(SparseGridWalkTest, ReplacingABrushOnAHugeSparseGridWalksOnlyItsLiveChunksInRowOrder)
{
    constexpr int32_t kSide = 46341;
    Ref<TileSystem> system = MakeGrid(kSide, kSide, 64, 64);
    PlaceTile(system, kSide - 3, 4, false, m_Brushes[0]);
    PlaceTile(system, 3, kSide - 2, false, m_Brushes[0]);
    PlaceTile(system, 1, 2, false, m_Brushes[1]);
    PlaceTile(system, kSide - 3, kSide - 5, false, m_Brushes[1]);

    const std::vector<std::string> expected = {
        "replaced 2 of brush 0, 4 tiles of brush 1",
        "erased 4: 1,2 " + CellText(3, kSide - 2) + " " + CellText(kSide - 3, 4) + " " + CellText(kSide - 3, kSide - 5),
        "tiles left 0"};
    const ChildRun run = RunInBoundedChild([&](const auto& say) {
        say(TileMapTest::AnswerOrRaised([&] {
            const int32_t replaced = system->ReplaceBrush(m_Brushes[0], m_Brushes[1]);
            int32_t ofSecond = 0;
            const TileIndex painted[] = {{1, 2}, {3, kSide - 2}, {kSide - 3, 4}, {kSide - 3, kSide - 5}};
            for (const TileIndex cell : painted)
            {
                const Ref<TileData> tile = system->TryGetTile(cell);
                ofSecond += tile.Get() != nullptr && tile->brush.Get() == m_Brushes[1].Get() ? 1 : 0;
            }
            return "replaced " + std::to_string(replaced) + " of brush 0, " + std::to_string(ofSecond) + " tiles of brush 1";
        }));
        say(TileMapTest::AnswerOrRaised([&] {
            Ref<WillEraseTileEventHandler> onErase = WillEraseTileEventHandler::Create<&RecordSparseErase>();
            SparseErasedCells().clear();
            PaintingUtility::WillEraseTile += onErase;
            const int32_t erased = system->ReplaceBrush(m_Brushes[1], nullptr);
            PaintingUtility::WillEraseTile -= onErase;
            std::string text = "erased " + std::to_string(erased) + ":";
            for (const TileIndex cell : SparseErasedCells())
                text += " " + CellText(cell.row, cell.column);
            return text;
        }));
        say(TileMapTest::AnswerOrRaised([&] { return "tiles left " + std::to_string(system->CountTiles()); }));
    });
    ExpectChildAnswered(run, expected);
}

// Rows and columns of two billion cells in chunks of a few thousand: the
// searches of solid tiles, of flags and of brushes pass over the missing
// chunks along the line and find the same cells a walk of each cell finds.
TEST_F(SparseGridWalkTest, SearchesAlongARowOrColumnOfTwoBillionCellsPassOverTheMissingChunks)
{
    constexpr int32_t kLong = INT32_MAX;
    constexpr uint32_t kUserFlag = 0x4;
    // 4 rows across, chunks 4096 wide and 2 high; and its transpose.
    Ref<TileSystem> wide = MakeGrid(4, kLong, 4096, 2);
    Ref<TileSystem> tall = MakeGrid(kLong, 4, 2, 4096);
    for (const Ref<TileSystem>& system : {wide, tall})
    {
        const bool isWide = system.Get() == wide.Get();
        auto cell = [&](int32_t along, int32_t across) { return isWide ? TileIndex{across, along} : TileIndex{along, across}; };
        const TileIndex nearStart = cell(7, 1);
        const TileIndex nearEnd = cell(kLong - 3, 1);
        PlaceTile(system, nearStart.row, nearStart.column, true, m_Brushes[0]);
        PlaceTile(system, nearEnd.row, nearEnd.column, true, m_Brushes[1], kUserFlag);
        PlaceTile(system, cell(3, 2).row, cell(3, 2).column, false, m_Brushes[0]);
    }

    struct SearchCase
    {
        const char* kind; // "solid", "flags", "brush 0", "brush 1", "empty"
        int32_t along, across;
        bool forwards;
        const char* answer; // the cell along the line, or "none"
    };
    const std::string end = std::to_string(kLong - 3);
    const std::string beforeEnd = std::to_string(kLong - 4);
    const SearchCase cases[] = {
        {"solid", 7, 1, true, end.c_str()},
        {"solid", kLong - 3, 1, false, "7"},
        {"solid", kLong, 1, false, end.c_str()}, // from beyond the grid, in from its edge
        {"flags", 0, 1, true, end.c_str()},
        {"flags", kLong - 3, 1, false, "none"},
        {"brush 1", 0, 1, true, end.c_str()},
        {"brush 0", kLong - 1, 1, false, "7"},
        {"brush 0", 0, 2, true, "3"},
        {"solid", 3, 2, true, "none"},
        {"solid", kLong - 1, 0, false, "none"},
        {"empty", 6, 1, true, "8"},
        {"empty", kLong - 2, 1, false, beforeEnd.c_str()},
        {"empty", 0, 0, true, "1"},
    };

    std::vector<std::string> expected;
    for (const char* grid : {"wide", "tall"})
        for (const SearchCase& c : cases)
            expected.push_back(std::string(grid) + " " + c.kind + " from " + std::to_string(c.along) + ": " + c.answer);

    const ChildRun run = RunInBoundedChild([&](const auto& say) {
        for (const Ref<TileSystem>& system : {wide, tall})
        {
            const bool isWide = system.Get() == wide.Get();
            for (const SearchCase& c : cases)
            {
                const TileIndex from = isWide ? TileIndex{c.across, c.along} : TileIndex{c.along, c.across};
                // Right or left along a row; down or up along a column.
                const int32_t direction = isWide ? (c.forwards ? 1 : 3) : (c.forwards ? 2 : 0);
                const std::string kind = c.kind;
                say(std::string(isWide ? "wide " : "tall ") + c.kind + " from " + std::to_string(c.along) + ": " + TileMapTest::AnswerOrRaised([&] {
                        TileInfo found{};
                        bool any = false;
                        if (kind == "solid")
                            any = system->FindTileInDirection(direction, from, found);
                        else if (kind == "flags")
                            any = system->FindTileWithFlagsInDirection(direction, from, kUserFlag, found);
                        else if (kind == "empty")
                            any = system->FindTileOfBrushInDirection(direction, from, Ref<Brush>(), found);
                        else
                            any = system->FindTileOfBrushInDirection(direction, from, m_Brushes[kind == "brush 1" ? 1 : 0], found);
                        if (!any)
                            return std::string(found.row == -1 && found.column == -1 ? "none" : "none, but a cell filled in");
                        const int32_t along = isWide ? found.column : found.row;
                        const int32_t across = isWide ? found.row : found.column;
                        if (across != c.across)
                            return "off the line at " + CellText(found.row, found.column);
                        if ((found.tile.Get() == nullptr) != (kind == "empty") ||
                            (found.tile.Get() != nullptr && found.tile.Get() != system->TryGetTile(found.row, found.column).Get()))
                            return "the wrong record at " + std::to_string(along);
                        return std::to_string(along);
                    }));
            }
        }
    });
    ExpectChildAnswered(run, expected);
}
} // namespace
} // namespace SparseGridWalkTests
