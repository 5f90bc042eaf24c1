// The painting utility on the player's start-up: shapes rasterised into
// cells, the filter and fill rate, painting many cells inside one bulk
// edit (also when a brush raises), and the flood fill with its limit.
#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <utility>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace PaintingUtilityTests
{
namespace
{
using namespace TileMapTest;
using Cells = std::vector<std::pair<int32_t, int32_t>>;

// A brush that raises on its third prepared tile.
class FailingBrush : public EmptyBrush
{
public:
    // Counts the calls to PrepareTileData over the brush's life. Only the value 3 raises, so once
    // the count is past it the brush paints normally; a test uses this by setting the field to 10.
    int32_t Prepared;
    void PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation) override
    {
        if (++Prepared == 3)
            Durnex::ThrowInvalidOperationException("the brush failed");
        EmptyBrush::PrepareTileData(context, tile, variation);
    }
};

class PaintingUtilityTest : public TileSceneFixture
{
protected:
    void SetUp() override
    {
        TileSceneFixture::SetUp();
        // The class is built only when ClassOf does not find it, so a registration that outlives
        // one test is not repeated by the next.
        if (Durnex::ClassOf<FailingBrush>() == nullptr)
            Durnex::ClassBuilder<FailingBrush>(Durnex::FindOpenImage(kTileMapImageName), "Tests", "FailingBrush")
                .Parent<EmptyBrush>()
                .Field("Prepared", &FailingBrush::Prepared)
                .Build();
        // Brushes without tile objects: painting many cells stays cheap.
        Script([&] {
            m_Brush = E::ScriptableObject::CreateInstance<EmptyBrush>();
            m_Other = E::ScriptableObject::CreateInstance<EmptyBrush>();
        });
    }
    static Ref<PaintingUtility::CellList> NewList()
    {
        return Durnex::New<PaintingUtility::CellList>();
    }
    // Keeps the order and any repeats of the list, so comparing its result checks both; Distinct
    // drops them for shapes that may visit a cell more than once.
    static Cells ToCells(const Ref<PaintingUtility::CellList>& list)
    {
        Cells cells;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            cells.emplace_back(list->get_Item(i).row, list->get_Item(i).column);
        return cells;
    }
    static std::set<std::pair<int32_t, int32_t>> Distinct(const Cells& cells) { return {cells.begin(), cells.end()}; }
    // Walks the grid row by row, so the result is sorted by row, then column, and expected cells
    // must be listed that way. It visits RowCount x ColumnCount cells, which suits small grids;
    // the tests with huge or altered counts avoid it or put the counts back first.
    static Cells Painted(const Ref<TileSystem>& system)
    {
        Cells cells;
        for (int32_t r = 0; r < system->RowCount; ++r)
            for (int32_t c = 0; c < system->ColumnCount; ++c)
                if (system->TryGetTile(r, c).Get() != nullptr)
                    cells.emplace_back(r, c);
        return cells;
    }
    // Default arguments for painting with a brush; a null brush stands for erasing.
    PaintArgs Args(const Ref<Brush>& brush) const { return PaintArgs::GetDefaults(brush); }

    Ref<EmptyBrush> m_Brush;
    Ref<EmptyBrush> m_Other;
};

TEST_F(PaintingUtilityTest, ShapesRasteriseIntoTheirCells)
{
    Script([&] {
        Ref<PaintingUtility::CellList> list = NewList();
        // FillCircle replaces the content of the list, unlike AddLine further down. A radius of 1
        // is the centre alone, so a radius of n reaches n - 1 cells out: 4 reaches 3, to (0, 3)
        // and (-3, 0).
        PaintingUtility::FillCircle(list, TileIndex{5, 5}, 1);
        EXPECT_EQ(Distinct(ToCells(list)), (std::set<std::pair<int32_t, int32_t>>{{5, 5}}));
        PaintingUtility::FillCircle(list, TileIndex{5, 5}, 2);
        EXPECT_EQ(Distinct(ToCells(list)), (std::set<std::pair<int32_t, int32_t>>{{5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}}));
        EXPECT_GT(list->get_Count(), 5) << "cells may come more than once";
        PaintingUtility::FillCircle(list, TileIndex{0, 0}, 4);
        // The bound is 9 + 3 = 12. It admits (3, 1) with 10 and (2, 2) with 8 but not (3, 2) with
        // 13, so the circle may bulge slightly past the exact radius and no further.
        for (const auto& [r, c] : ToCells(list))
            EXPECT_LE(r * r + c * c, 3 * 3 + 3) << r << "," << c;
        EXPECT_TRUE(Distinct(ToCells(list)).count({0, 3}) && Distinct(ToCells(list)).count({-3, 0}));

        // An even size has no middle cell. The square starts (size - 1) / 2 cells before the
        // centre: size 2 runs from 5 to 6, size 3 from 4 to 6.
        PaintingUtility::FillSquare(list, TileIndex{5, 5}, 2);
        EXPECT_EQ(ToCells(list), (Cells{{5, 5}, {5, 6}, {6, 5}, {6, 6}}));
        PaintingUtility::FillSquare(list, TileIndex{5, 5}, 3);
        EXPECT_EQ(list->get_Count(), 9);
        EXPECT_EQ(ToCells(list).front(), std::make_pair(4, 4));
        PaintingUtility::SquareOutline(list, TileIndex{5, 5}, 3);
        EXPECT_EQ(Distinct(ToCells(list)).size(), 8u);
        EXPECT_EQ(Distinct(ToCells(list)).count({5, 5}), 0u);

        PaintingUtility::Line(list, TileIndex{0, 0}, TileIndex{2, 4});
        EXPECT_EQ(ToCells(list), (Cells{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}));
        // A line whose ends are the same cell still gives that one cell, so the five cells of the
        // line above become six.
        PaintingUtility::AddLine(list, TileIndex{3, 0}, TileIndex{3, 0});
        EXPECT_EQ(list->get_Count(), 6) << "AddLine keeps what the list held";

        Ref<PaintingUtility::CellList> offsets = NewList();
        offsets->Add(TileIndex{0, 0});
        offsets->Add(TileIndex{1, 0});
        // The offsets are laid around each cell of the line in turn: both for (0, 0), then both
        // for (0, 1).
        PaintingUtility::ThickLine(list, TileIndex{0, 0}, TileIndex{0, 2}, offsets);
        EXPECT_EQ(ToCells(list), (Cells{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));

        TileIndex a{1, 5};
        TileIndex b{3, 2};
        // Swaps the two cells when the first has the larger column and tells whether it did; the
        // second call finds them in order and returns false.
        EXPECT_TRUE(PaintingUtility::OrderByColumn(a, b));
        EXPECT_EQ(a, (TileIndex{3, 2}));
        EXPECT_FALSE(PaintingUtility::OrderByColumn(a, b));
    });
}

// A square outline whose rows reach the int limit keeps both of its sides:
// its rows count on from the top edge as its other cells do, past the limit.
TEST_F(PaintingUtilityTest, ASquareOutlineAtTheIntLimitKeepsItsSides)
{
    // With the centre row at INT32_MAX - 1, size 6 starts at row INT32_MAX - 3 and size 7 at
    // INT32_MAX - 4, so both run two rows past the limit and go on from INT32_MIN. A loop that
    // compared its row with the bottom row would end at once, as the bottom is then a negative
    // number, and the sides would be lost.
    for (int32_t size : {6, 7})
    {
        Script([&] {
            Ref<PaintingUtility::CellList> list = NewList();
            PaintingUtility::SquareOutline(list, TileIndex{INT32_MAX - 1, 0}, size);
            // An outline has 4 x (size - 1) different cells, 20 and 24 here. Row INT32_MAX is
            // neither the top nor the bottom edge, so finding its left cell shows that the side is
            // there.
            EXPECT_EQ(Distinct(ToCells(list)).size(), static_cast<size_t>(4 * (size - 1))) << "size " << size;
            EXPECT_EQ(Distinct(ToCells(list)).count({INT32_MAX, -((size - 1) / 2)}), 1u) << "size " << size;
        });
    }
}

TEST_F(PaintingUtilityTest, TheFillRateKeepsACubicShareOfTheCells)
{
    struct Case
    {
        int32_t percent;
        int32_t cells;
        int32_t kept;
    };
    // The share is the cube of the rate: 50% keeps 0.5^3 = 0.125, which is 8 of 64 cells, and 1.25
    // of 10 cells is rounded up to 2. At least one cell stays, also for a rate of 0 or below.
    for (const Case& c : {Case{100, 64, 64}, Case{50, 64, 8}, Case{50, 10, 2}, Case{0, 64, 1}, Case{0, 1, 1}, Case{-20, 30, 1}})
    {
        Script([&] {
            Ref<PaintingUtility::CellList> list = NewList();
            for (int32_t i = 0; i < c.cells; ++i)
                list->Add(TileIndex{i, 0});
            PaintingUtility::ThinRandomly(list, c.percent);
            EXPECT_EQ(list->get_Count(), c.kept) << c.percent << "% of " << c.cells;
            EXPECT_EQ(Distinct(ToCells(list)).size(), static_cast<size_t>(c.kept)) << "no cell twice";
        });
    }
    // Through the real painting path.
    Ref<TileSystem> system = MakeGrid(8, 8, 4, 4);
    Script([&] {
        PaintArgs args = Args(m_Brush);
        args.FillRatePercent = 50;
        // Size 8 around (3, 3) starts at row and column 0 and covers the 64 cells of the grid, so
        // the 8 painted tiles are the same cubic share.
        PaintingUtility::PaintSquare(system, TileIndex{3, 3}, 8, args);
    });
    EXPECT_EQ(Painted(system).size(), 8u);
}

TEST_F(PaintingUtilityTest, TheFilterSkipsCellsOutsideTheGridAndTakenCellsWhenAsked)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Script([&] {
        m_Other->Paint(system, 0, 0, 0);
        m_Other->Paint(system, 0, 1, 0);
        // A tile whose brush is gone counts as free.
        Ref<TileData> broken = system->GetTile(0, 1);
        broken->brush = nullptr;
        Ref<PaintingUtility::CellList> cells = NewList();
        for (TileIndex cell : {TileIndex{-1, 0}, TileIndex{0, 0}, TileIndex{0, 1}, TileIndex{0, 2}, TileIndex{0, 4}})
            cells->Add(cell);
        PaintArgs args = Args(m_Brush);
        args.PaintEmptyCellsOnly = true;
        // (-1, 0) and (0, 4) lie outside the 4 x 4 grid and drop out in each run. Painting empty
        // cells also drops (0, 0), while the broken tile at (0, 1) stays as a cell to paint over.
        EXPECT_EQ(ToCells(PaintingUtility::FilterCells(system, cells, args)), (Cells{{0, 1}, {0, 2}}));
        args.PaintEmptyCellsOnly = false;
        EXPECT_EQ(ToCells(PaintingUtility::FilterCells(system, cells, args)), (Cells{{0, 0}, {0, 1}, {0, 2}}));
        // Without a brush the test is turned round: only cells that hold a tile are of use, so the
        // broken tile is kept for erasing and the empty (0, 2) is dropped.
        EXPECT_EQ(ToCells(PaintingUtility::FilterCells(system, cells, Args(nullptr))), (Cells{{0, 0}, {0, 1}})) << "erasing keeps tiles";
    });
}

TEST_F(PaintingUtilityTest, LinesPaintWithTheirNozzleAndASingleOffsetPaintsThePlainLine)
{
    struct Case
    {
        std::vector<TileIndex> nozzle;
        Cells expected;
    };
    // An empty nozzle paints nothing. A nozzle with one offset paints the plain line, so {1, 1}
    // does not move it; two offsets are applied, here adding row 1. The expected cells are in the
    // row order of Painted.
    const Case cases[] = {
        {{}, {}},
        {{TileIndex{1, 1}}, {{0, 0}, {0, 1}, {0, 2}}},
        {{TileIndex{0, 0}, TileIndex{1, 0}}, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
    };
    for (const Case& c : cases)
    {
        Ref<TileSystem> system = MakeGrid(4, 4, 4, 4);
        Script([&] {
            Ref<PaintingUtility::CellList> nozzle = NewList();
            for (TileIndex offset : c.nozzle)
                nozzle->Add(offset);
            // From right to left: painted from the end of the smaller column.
            PaintingUtility::PaintLine(system, TileIndex{0, 2}, TileIndex{0, 0}, nozzle, Args(m_Brush));
        });
        Cells painted = Painted(system);
        EXPECT_EQ(painted, c.expected) << c.nozzle.size() << " offsets";
    }
    Ref<TileSystem> system = MakeGrid(5, 5, 5, 5);
    Script([&] { PaintingUtility::PaintLineWithSquareNozzle(system, TileIndex{2, 0}, TileIndex{2, 4}, 3, Args(m_Brush)); });
    EXPECT_EQ(Painted(system).size(), 15u) << "rows 1-3 across";
    // The corners come in reversed order and one lies at row -3. The rectangle takes columns 3 and
    // 4 of the grid, where six tiles are, so 15 - 6 = 9 remain.
    Script([&] { PaintingUtility::PaintRectangle(system, TileIndex{4, 4}, TileIndex{-3, 3}, false, Args(nullptr)); });
    EXPECT_EQ(Painted(system).size(), 9u) << "columns 3 and 4 of rows 1-3 erased: the corners were clamped";
}

TEST_F(PaintingUtilityTest, AFloodFillPaintsTheLimitPlusOneAndLeavesOtherCellsAlone)
{
    Ref<TileSystem> system = MakeGrid(40, 25, 8, 8); // 1,000 empty, matching cells
    // The grid has far more matching cells than the limit, so the count shows where the fill
    // stops: after the limit of 300 and one more tile.
    Script([&] { PaintingUtility::FloodFill(system, TileIndex{20, 12}, Args(m_Brush)); });
    EXPECT_EQ(Painted(system).size(), 301u);
    for (const auto& [r, c] : Painted(system))
        EXPECT_EQ(system->GetTile(r, c)->brush.Get(), static_cast<Brush*>(m_Brush.Get()));

    Ref<TileSystem> walled = MakeGrid(5, 5, 5, 5);
    Script([&] {
        // A limit of 0 does not stop the fill after one tile: the ten cells left of the wall are
        // filled. The limit belongs to the utility and not to a grid or to the arguments, so one
        // setting serves the later fills too.
        PaintingUtility::set_FloodFillLimit(0);
        // A wall of the other brush down column 2.
        for (int32_t r = 0; r < 5; ++r)
            m_Other->Paint(walled, r, 2, 0);
        PaintingUtility::FloodFill(walled, TileIndex{0, 0}, Args(m_Brush));
    });
    EXPECT_EQ(Painted(walled).size(), 15u) << "columns 0 and 1 filled, the wall kept";
    EXPECT_EQ(walled->GetTile(4, 4).Get(), nullptr);

    Script([&] {
        // Brush A over A at the same rotation, and nothing over empty: no change.
        PaintingUtility::FloodFill(walled, TileIndex{0, 2}, Args(m_Other));
        // This fill and the one before it ask for what their start cell already holds, so the wall
        // survives until the third call removes its five tiles and leaves the ten of columns 0 and
        // 1.
        PaintingUtility::FloodFill(walled, TileIndex{4, 4}, Args(nullptr));
        // Erasing the wall.
        PaintingUtility::FloodFill(walled, TileIndex{0, 2}, Args(nullptr));
    });
    EXPECT_EQ(Painted(walled).size(), 10u);
    EXPECT_EQ(PaintingUtility::get_FloodFillLimit(), 0);
    Script([] { PaintingUtility::set_FloodFillLimit(-4); });
    EXPECT_EQ(PaintingUtility::get_FloodFillLimit(), 0);
}

TEST_F(PaintingUtilityTest, AFloodFillFromABrokenTileWarnsAndChangesNothing)
{
    Ref<TileSystem> system = MakeGrid(3, 3, 3, 3);
    Script([&] {
        m_Other->Paint(system, 1, 1, 0);
        system->GetTile(1, 1)->brush = nullptr;
    });
    m_Log->Clear();
    Script([&] { PaintingUtility::FloodFill(system, TileIndex{1, 1}, Args(m_Brush)); });
    EXPECT_EQ(m_Log->CountMessage(PaintingUtility::kFloodFillBrokenTileText), 1u);
    EXPECT_EQ(Painted(system).size(), 1u);
}

// A start outside the grid, near or far, is an empty cell: painting it
// raises the range error of the cell, the bulk edit is closed and nothing
// is painted.
TEST_F(PaintingUtilityTest, AFloodFillFromOutsideTheGridRaisesTheRangeErrorAndPaintsNothing)
{
    Ref<TileSystem> system = MakeGrid(3, 3, 3, 3);
    // The first two starts lie one cell outside, the other two far out at either end of the rows.
    // The depth is checked after each, because a bulk edit left open by one fill would still be
    // open for the next on the same grid.
    for (TileIndex start : {TileIndex{-1, 0}, TileIndex{0, 3}, TileIndex{1 << 28, 0}, TileIndex{-(1 << 28), 2}})
    {
        EXPECT_EQ(RaisedName([&] { PaintingUtility::FloodFill(system, start, Args(m_Brush)); }), "ArgumentOutOfRangeException");
        EXPECT_EQ(system->BulkEditDepth, 0);
    }
    EXPECT_TRUE(Painted(system).empty());
}

// Counts read from a damaged file that reach past the chunks (here also
// with a product no int holds): a cell past them would be painted into the
// slot of another cell, and the fill raises the index error there instead.
TEST_F(PaintingUtilityTest, AFloodFillOverCountsWhoseProductWrapsRaisesTheIndexErrorAndPaintsNothing)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    // The chunks still cover 4 x 4 cells; only the counts change. The product is 2^32 + 65536, of
    // which 32 bits keep 65536.
    system->RowCount = 65536;
    system->ColumnCount = 65537; // 65536 x 65537 wraps to 65536 cells
    // The first start is past the wrapped size; the second inside it, with
    // its neighbour below past it: only the start is painted.
    const std::pair<TileIndex, Cells> cases[] = {{TileIndex{30000, 5}, Cells{}}, {TileIndex{0, 3}, Cells{{0, 3}}}};
    // As a cell index, (30000, 5) is 30000 x 65537 + 5, far past 65536, so the first fill raises
    // at its start. (0, 3) is index 3, and the cell below it, (1, 3), is 65540 and just past, so
    // the start is painted before the fill raises.
    for (const auto& [start, painted] : cases)
    {
        auto fill = [&] { PaintingUtility::FloodFill(system, start, Args(m_Brush)); };
        EXPECT_EQ(RaisedName(fill), "IndexOutOfRangeException");
        EXPECT_EQ(system->BulkEditDepth, 0);
        // The true counts are put back because Painted walks RowCount x ColumnCount cells, which
        // would be over four billion; they are changed again for the next case.
        system->RowCount = 4;
        system->ColumnCount = 4;
        EXPECT_EQ(Painted(system), painted);
        system->RowCount = 65536;
        system->ColumnCount = 65537;
    }
}

// A grid of 2^20 x 2^20 cells in chunks of 1024 x 1024: only its chunk
// table is made up front, and a table of its cells would need a terabyte.
// A fill of a few tiles holds only the cells it looks at.
TEST_F(PaintingUtilityTest, AFewTilesFloodFilledOnAGridOfATrillionCellsPaintJustThoseTiles)
{
    constexpr int32_t kSide = 1 << 20;
    constexpr int32_t kLast = kSide - 1;
    struct HugeFill
    {
        const char* name;
        Cells walls; // of the other brush
        TileIndex start;
        size_t painted;
        Cells expected; // some cells the fill must paint
    };
    // The pocket is two by two cells with two walls on each side, and the cells diagonal to its
    // corners are left open: the fill moves between cells that share an edge, so it cannot leave
    // there. In the far corner four walls are enough, since the grid's edges close the other two
    // sides.
    const HugeFill fills[] = {
        {"a walled pocket in the middle",
         {{499999, 600000}, {499999, 600001}, {500000, 599999}, {500000, 600002}, {500001, 599999},
          {500001, 600002}, {500002, 600000}, {500002, 600001}},
         TileIndex{500000, 600000},
         4,
         {{500000, 600000}, {500000, 600001}, {500001, 600000}, {500001, 600001}}},
        {"the far corner walled by the grid's edges",
         {{kLast - 2, kLast - 1}, {kLast - 2, kLast}, {kLast - 1, kLast - 2}, {kLast, kLast - 2}},
         TileIndex{kLast, kLast},
         4,
         {{kLast - 1, kLast - 1}, {kLast - 1, kLast}, {kLast, kLast - 1}, {kLast, kLast}}},
        {"an open fill stopped by the limit", {}, TileIndex{300000, 300000}, 301, {{300000, 300000}}},
    };
    // The limit is not tied to one grid or test, so the default is set here; the third case counts
    // on it for its 301 tiles.
    Script([] { PaintingUtility::set_FloodFillLimit(PaintingUtility::kDefaultFloodFillLimit); });
    for (const HugeFill& fill : fills)
    {
        SCOPED_TRACE(fill.name);
        Ref<TileSystem> system = MakeGrid(kSide, kSide, 1024, 1024);
        Script([&] {
            for (const auto& [r, c] : fill.walls)
                m_Other->Paint(system, r, c, 0);
        });
        EXPECT_EQ(RaisedName([&] { PaintingUtility::FloodFill(system, fill.start, Args(m_Brush)); }), "");
        EXPECT_EQ(system->BulkEditDepth, 0);
        Script([&] {
            // CountTiles takes the place of Painted, which would visit each of the 2^40 cells. The
            // walls are tiles too, so they are part of the total: 8 + 4 = 12 in the first case.
            EXPECT_EQ(static_cast<size_t>(system->CountTiles()), fill.walls.size() + fill.painted);
            for (const auto& [r, c] : fill.expected)
            {
                Ref<TileData> tile = system->TryGetTile(r, c);
                ASSERT_NE(tile.Get(), nullptr) << r << "," << c;
                EXPECT_EQ(tile->brush.Get(), static_cast<Brush*>(m_Brush.Get())) << r << "," << c;
            }
        });
        Script([&] { E::Object::DestroyImmediate(system->get_ownerGameObject()); });
    }
}

TEST_F(PaintingUtilityTest, APaintThatRaisesStillEndsTheBulkEdit)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 4, 4);
    Ref<FailingBrush> failing;
    Script([&] { failing = E::ScriptableObject::CreateInstance<FailingBrush>(); });
    // Nine cells lie in the square, but the brush raises while preparing the third, so two tiles
    // are left. By the time the exception reaches the caller the bulk edit is closed, as the depth
    // of 0 shows.
    EXPECT_EQ(RaisedName([&] { PaintingUtility::PaintSquare(system, TileIndex{1, 1}, 3, Args(failing)); }), "InvalidOperationException");
    EXPECT_FALSE(system->get_IsBulkEditing());
    EXPECT_EQ(system->BulkEditDepth, 0);
    EXPECT_EQ(Painted(system).size(), 2u) << "the tiles before the failure stay";
    // Sets the count past 3 so that the brush no longer raises. The fill that follows proves that
    // the grid can still be edited after the failed paint.
    failing->Prepared = 10;
    EXPECT_EQ(RaisedName([&] { PaintingUtility::FloodFill(system, TileIndex{3, 3}, Args(failing)); }), "");
    EXPECT_EQ(system->BulkEditDepth, 0);
}

TEST_F(PaintingUtilityTest, VariationsResolveByShiftAndRandomPick)
{
    Script([&] {
        PaintArgs args = Args(m_Brush);
        args.Variation = 1;
        args.VariationShift = 0;
        EXPECT_EQ(PaintingUtility::ResolveVariation(args, 0), 1);
        args.VariationShift = -3;
        // 1 - 3 = -2 is wrapped into the range of the brush's variations, and with one variation
        // the result can only be 0. With no brush there is nothing to choose from, and 0 is
        // returned as well.
        EXPECT_EQ(PaintingUtility::ResolveVariation(args, 0), 0) << "wrapped by one variation";
        EXPECT_EQ(PaintingUtility::ResolveVariation(Args(nullptr), 0), 0);
        args.Variation = 255;
        EXPECT_EQ(PaintingUtility::ResolveVariation(args, 0), 0) << "the brush's pick";
        // Halfway along, the curve has reached 0.5^3 = 0.125 of the change, the same share that a
        // fill rate of 50% keeps.
        EXPECT_FLOAT_EQ(PaintingUtility::EaseInCubic(0.5F, 0.0F, 1.0F, 1.0F), 0.125F);
    });
}

// Shapes whose box far outgrows the grid look only at the grid's cells: radii
// and sizes up to the int limit, and centres at it, end at once, and a shape
// just past the raster's budget paints the same cells of the grid as its raster.
TEST_F(PaintingUtilityTest, ShapesFarLargerThanTheGridPaintOnlyTheirCellsOfTheGrid)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct HugeCase
    {
        const char* name;
        std::function<void(const Ref<TileSystem>&, PaintArgs)> paint;
        size_t painted;
    };
    using P = PaintingUtility;
    // The counts follow from where each shape meets the 100 x 100 grid. The largest circle covers
    // all 10000 cells, but its outline passes far outside. The largest square outline starts (kMax
    // - 1) / 2 rows above its centre row kMax / 2, which is exactly row 0, so its top edge paints
    // 100 cells.
    const HugeCase hugeCases[] = {
        {"circle of the largest radius", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintCircle(s, TileIndex{50, 50}, kMax, a); }, 10000},
        {"circle outline of the largest radius",
         [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintCircleOutline(s, TileIndex{50, 50}, kMax, a); }, 0},
        {"circle at the int limit", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintCircle(s, TileIndex{kMax, kMin}, 3, a); }, 0},
        {"square of the largest size", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintSquare(s, TileIndex{0, 99}, kMax, a); }, 10000},
        {"square outline of the largest size",
         [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintSquareOutline(s, TileIndex{kMax / 2, 0}, kMax, a); }, 100},
        {"square at the int limit", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintSquare(s, TileIndex{kMin, kMax}, 4, a); }, 0},
    };
    for (const HugeCase& c : hugeCases)
    {
        Ref<TileSystem> system = MakeGrid(100, 100, 10, 10);
        Script([&] { c.paint(system, Args(m_Brush)); });
        EXPECT_EQ(Painted(system).size(), c.painted) << c.name;
    }
    enum class Shape
    {
        Circle,
        CircleOutline,
        Square,
        SquareOutline
    };
    struct Case
    {
        Shape shape;
        TileIndex center;
        int32_t size;
    };
    // Boxes just past the raster's budget, each reaching into the 10 x 10 grid.
    const Case cases[] = {
        {Shape::Circle, TileIndex{1105, 4}, 1100},   {Shape::Circle, TileIndex{3, -1093}, 1100},
        {Shape::CircleOutline, TileIndex{1105, 4}, 1100}, {Shape::CircleOutline, TileIndex{-1090, -100}, 1100},
        {Shape::Square, TileIndex{1052, 1052}, 2100}, {Shape::SquareOutline, TileIndex{1052, 1052}, 2100},
        {Shape::SquareOutline, TileIndex{-1044, 7}, 2100},
    };
    // Each shape is made twice: as a full raster in a bare list, which is then cut to the grid by
    // hand, and by the Paint call. Both must give the same cells. The shapes reach in by a few
    // rows or columns: a radius of 1100 reaches 1099 cells, so the circle centred on row 1105
    // starts at row 6.
    for (const Case& c : cases)
    {
        Ref<TileSystem> system = MakeGrid(10, 10, 5, 5);
        std::set<std::pair<int32_t, int32_t>> expected;
        Script([&] {
            Ref<PaintingUtility::CellList> raster = NewList();
            switch (c.shape)
            {
            case Shape::Circle:
                PaintingUtility::FillCircle(raster, c.center, c.size);
                PaintingUtility::PaintCircle(system, c.center, c.size, Args(m_Brush));
                break;
            case Shape::CircleOutline:
                PaintingUtility::CircleOutline(raster, c.center, c.size);
                PaintingUtility::PaintCircleOutline(system, c.center, c.size, Args(m_Brush));
                break;
            case Shape::Square:
                PaintingUtility::FillSquare(raster, c.center, c.size);
                PaintingUtility::PaintSquare(system, c.center, c.size, Args(m_Brush));
                break;
            case Shape::SquareOutline:
                PaintingUtility::SquareOutline(raster, c.center, c.size);
                PaintingUtility::PaintSquareOutline(system, c.center, c.size, Args(m_Brush));
                break;
            }
            for (const auto& [row, column] : ToCells(raster))
            {
                if (row >= 0 && row < 10 && column >= 0 && column < 10)
                    expected.emplace(row, column);
            }
        });
        const Cells painted = Painted(system);
        // Guards the comparison: if a shape missed the grid, two empty sets would be equal and
        // prove nothing.
        EXPECT_FALSE(expected.empty()) << static_cast<int>(c.shape) << " at " << c.center.row << "," << c.center.column;
        EXPECT_EQ(Distinct(painted), expected) << static_cast<int>(c.shape) << " at " << c.center.row << "," << c.center.column;
    }
}
// Lines whose ends lie far apart paint, at once, the cells of the grid their
// walk would have painted; lines just past the clipping threshold paint
// exactly the grid's part of their walk, also with a nozzle.
TEST_F(PaintingUtilityTest, LinesWithFarEndsPaintOnlyTheCellsTheirWalkGivesInTheGrid)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    using P = PaintingUtility;
    auto row = [](int32_t r) {
        Cells cells;
        for (int32_t c = 0; c < 10; ++c)
            cells.emplace_back(r, c);
        return cells;
    };
    struct FarCase
    {
        const char* name;
        std::function<void(const Ref<TileSystem>&, PaintArgs)> paint;
        Cells painted;
    };
    // Each line is so long that walking it cell by cell would take over two billion steps. The
    // diagonal has equal row and column distances, from -2^30 to 2^30 - 1, and so passes through
    // (0, 0) and on along equal rows and columns.
    const FarCase farCases[] = {
        {"across the int range", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintLine(s, TileIndex{5, kMin}, TileIndex{5, kMax}, a); },
         row(5)},
        // 2^32 - 1 columns, one row: the step to row 1 comes at column 0.
        {"one row over the int range", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintLine(s, TileIndex{1, kMax}, TileIndex{0, kMin}, a); },
         row(1)},
        {"diagonal", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintLine(s, TileIndex{kMin / 2, kMin / 2}, TileIndex{kMax / 2, kMax / 2}, a); },
         Cells{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}},
        {"down a column", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintLine(s, TileIndex{kMax, 9}, TileIndex{kMin, 9}, a); },
         Cells{{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}, {8, 9}, {9, 9}}},
        {"past the grid", [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintLine(s, TileIndex{-1, kMin}, TileIndex{-1, kMax}, a); }, Cells{}},
        {"with a square nozzle",
         [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintLineWithSquareNozzle(s, TileIndex{kMin, 5}, TileIndex{kMax, 5}, 3, a); },
         [] {
             Cells cells;
             for (int32_t r = 0; r < 10; ++r)
                 for (int32_t c = 4; c <= 6; ++c)
                     cells.emplace_back(r, c);
             return cells;
         }()},
    };
    for (const FarCase& c : farCases)
    {
        Ref<TileSystem> system = MakeGrid(10, 10, 5, 5);
        Script([&] { c.paint(system, Args(m_Brush)); });
        EXPECT_EQ(Painted(system), c.painted) << c.name;
    }
    struct Case
    {
        TileIndex from;
        TileIndex to;
        int32_t nozzle; // square nozzle size; 1 is the plain line
    };
    // Walks just past the threshold, each crossing the 10 x 10 grid.
    const Case cases[] = {
        {TileIndex{-20000, -70000}, TileIndex{20000, 70000}, 1},  {TileIndex{70001, 3}, TileIndex{-3, 8}, 1},
        {TileIndex{-5, 66000}, TileIndex{5, -7}, 1},               {TileIndex{33000, -66000}, TileIndex{-33000, 66000}, 1},
        {TileIndex{-20000, -70000}, TileIndex{20000, 70000}, 4}, {TileIndex{66000, 12}, TileIndex{-66000, -3}, 3},
    };
    for (const Case& c : cases)
    {
        Ref<TileSystem> system = MakeGrid(10, 10, 5, 5);
        std::vector<std::pair<int32_t, int32_t>> expected;
        Script([&] {
            Ref<PaintingUtility::CellList> walk = NewList();
            Ref<PaintingUtility::CellList> nozzle = NewList();
            // A square of size 1 at (0, 0) gives the single offset (0, 0), so ThickLine yields the
            // plain line and one path serves both kinds of case.
            PaintingUtility::FillSquare(nozzle, TileIndex{0, 0}, c.nozzle);
            TileIndex from = c.from;
            TileIndex to = c.to;
            // The paint call starts a line at the end with the smaller column, so the expected
            // walk has to start there too; the starting end can decide which cells a slanted line
            // steps through.
            PaintingUtility::OrderByColumn(from, to);
            PaintingUtility::ThickLine(walk, from, to, nozzle);
            for (const auto& [r, col] : ToCells(walk))
            {
                if (r >= 0 && r < 10 && col >= 0 && col < 10)
                    expected.emplace_back(r, col);
            }
            PaintingUtility::PaintLineWithSquareNozzle(system, c.from, c.to, c.nozzle, Args(m_Brush));
        });
        // The walk runs along the line while Painted goes row by row, hence the sort. Repeats are
        // not removed, so the comparison also requires ThickLine to give each cell of the grid
        // once, although neighbouring nozzle positions overlap.
        std::sort(expected.begin(), expected.end());
        EXPECT_FALSE(expected.empty()) << c.from.row << "," << c.from.column;
        EXPECT_EQ(Painted(system), expected) << c.from.row << "," << c.from.column << " nozzle " << c.nozzle;
    }
}

// Shapes made into a bare list, with no grid to clip to, whose cells no list
// holds raise the out-of-memory exception at once and leave the list as it
// was; so does a line whose nozzle no list holds, painting nothing.
TEST_F(PaintingUtilityTest, ShapesNoListCanHoldRaiseAtOnceAndLeaveTheListAsItWas)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    using P = PaintingUtility;
    using List = Ref<PaintingUtility::CellList>;
    struct Case
    {
        const char* name;
        std::function<void(const List&)> make;
    };
    // Each case asks for more cells than an int32_t can count: a line across the int range alone
    // has 2^32 cells, and the square outline 4 x (kMax - 1).
    const Case cases[] = {
        {"filled circle", [](const List& l) { P::FillCircle(l, TileIndex{0, 0}, kMax); }},
        {"circle outline", [](const List& l) { P::CircleOutline(l, TileIndex{0, 0}, kMax); }},
        {"filled square", [](const List& l) { P::FillSquare(l, TileIndex{0, 0}, kMax); }},
        {"square outline", [](const List& l) { P::SquareOutline(l, TileIndex{0, 0}, kMax); }},
        {"line", [](const List& l) { P::Line(l, TileIndex{0, kMin}, TileIndex{0, kMax}); }},
        {"added line", [](const List& l) { P::AddLine(l, TileIndex{kMax, 0}, TileIndex{kMin, 0}); }},
        {"thick line", [](const List& l) {
             List offsets = NewList();
             offsets->Add(TileIndex{0, 0});
             offsets->Add(TileIndex{1, 0});
             P::ThickLine(l, TileIndex{kMin, kMin}, TileIndex{kMax, kMax}, offsets);
         }},
    };
    for (const Case& c : cases)
    {
        List list;
        Script([&] {
            list = NewList();
            // This entry tells whether the list was touched. A shape that replaces the content
            // would have cleared it and one that adds would have appended to it, so finding just
            // (7, 8) shows that the size is checked before the list changes.
            list->Add(TileIndex{7, 8});
        });
        EXPECT_EQ(RaisedName([&] { c.make(list); }), "OutOfMemoryException") << c.name;
        EXPECT_EQ(ToCells(list), (Cells{{7, 8}})) << c.name;
    }
    // The line itself is short; it is the nozzle of size kMax that no list holds, and it is
    // refused before a cell is painted.
    const std::function<void(const Ref<TileSystem>&, PaintArgs)> nozzleLines[] = {
        [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintLineWithCircleNozzle(s, TileIndex{0, 0}, TileIndex{5, 5}, kMax, a); },
        [](const Ref<TileSystem>& s, PaintArgs a) { P::PaintLineWithSquareNozzle(s, TileIndex{0, 0}, TileIndex{5, 5}, kMax, a); },
    };
    for (const auto& paint : nozzleLines)
    {
        Ref<TileSystem> system = MakeGrid(10, 10, 5, 5);
        EXPECT_EQ(RaisedName([&] { paint(system, Args(m_Brush)); }), "OutOfMemoryException");
        EXPECT_TRUE(Painted(system).empty());
    }
}
} // namespace
} // namespace PaintingUtilityTests
