// The tile system component: its serialized fields and defaults, the grid
// arithmetic, the cell geometry, and chunk creation and lookup, on the
// player's start-up with real game objects.
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "TileMap/ColliderSettings.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace TileSystemTests
{
namespace
{
using namespace TileMapTest;
using E::Vector3;

// Adds nothing to the shared fixture; a type of its own gives these tests their own suite name.
class TileSystemTest : public TileSceneFixture
{
};

// The list that RecordCreatedChunk fills and the chunk creation test reads. The handler is made
// from a plain function pointer, which can carry no state, so the two meet in this static. It
// outlives a single test, so the test that uses it clears it before and after.
std::vector<ChunkCreatedEventArgs>& CreatedChunks()
{
    static std::vector<ChunkCreatedEventArgs> s_Created;
    return s_Created;
}
void RecordCreatedChunk(ChunkCreatedEventArgs args)
{
    CreatedChunks().push_back(args);
}

// Compares each axis on its own with an absolute tolerance of 1e-5, which suits the small
// coordinates used here. A mismatch is recorded and the test goes on.
void ExpectNear(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5F);
    EXPECT_NEAR(actual.y, expected.y, 1e-5F);
    EXPECT_NEAR(actual.z, expected.z, 1e-5F);
}

// Checks the declared fields in three ways: their count against kFieldCount, their names in order
// from a walk over the class, and their offsets. The defaults are then read from a system that was
// not initialised. A field that is added, moved or renamed has to change in this list too.
TEST_F(TileSystemTest, TheFortySixFieldsAreDeclaredInOrderWithTheirDefaults)
{
    const std::vector<std::string> expected = {
        "DataVersion", "IsEditable", "IsBuilt", "EditorToggle", "CellSize", "TilesFacing", "RowCount", "ColumnCount",
        "CachedTransform", "StrippingPreset", "StrippingOptions", "ApplyRuntimeStripping", "UpdateProceduralAtStart",
        "CombineMethod", "CombineChunkWidth", "CombineChunkHeight", "BuildFlagA", "BuildFlagB", "BuildThreshold",
        "GenerateSecondUVs", "SecondUVsHardAngle", "SecondUVsPackMargin", "SecondUVsAngleError", "SecondUVsAreaError",
        "PregenerateProcedural", "ColliderSettings", "FullRefreshRequested", "EditorObjectA", "EditorObjectB", "ListOrder",
        "ChunkColumns", "ChunkRows", "ChunkWidth", "ChunkHeight", "Chunks", "DestroyEmptyChunks", "RotationScalesDirty",
        "RotationScales", "BulkEditDepth", "SortingLayerId", "SortingOrder", "ProceduralNormals", "ProceduralDynamicMeshes",
        "ProceduralEditDepth", "ActiveTileIndex", "IsEndingBulkEdit"};
    ASSERT_EQ(expected.size(), static_cast<size_t>(TileSystem::kFieldCount));
    Durnex::Class* klass = Durnex::ClassOf<TileSystem>();
    std::vector<std::string> declared;
    // The cursor carries the position of the walk from one ClassFields call to the next; the walk
    // ends when the call returns null.
    int32_t cursor = 0;
    while (Durnex::Field* field = Durnex::ClassFields(klass, &cursor))
    {
        // Inherited and static fields are passed over, since the expected list holds the instance
        // fields the class declares itself.
        if (Durnex::FieldParent(field) == klass && (Durnex::FieldFlags(field) & Durnex::kFieldStatic) == 0)
            declared.push_back(Durnex::FieldName(field));
    }
    EXPECT_EQ(declared, expected);
    // Starts at -1 so that even an offset of 0 counts as larger for the first field. From then on
    // each field must lie strictly beyond the one before it.
    int32_t previousOffset = -1;
    for (const std::string& name : expected)
    {
        const int32_t offset = Durnex::FieldOffset(Durnex::FindField(klass, name.c_str()));
        EXPECT_GT(offset, previousOffset) << name << " is laid out in declaration order";
        previousOffset = offset;
    }

    // Initialise has not run on this system, so it reports 100 rows and columns while its chunk
    // array is still null: the counts alone do not mean that a grid exists.
    Ref<TileSystem> system = MakeTileSystem();
    ASSERT_TRUE(system);
    EXPECT_EQ(system->DataVersion.Get(), nullptr);
    EXPECT_FALSE(system->IsEditable);
    ExpectNear(system->CellSize, Vector3{1, 1, 1});
    EXPECT_EQ(system->RowCount, 100);
    EXPECT_EQ(system->ColumnCount, 100);
    EXPECT_TRUE(system->UpdateProceduralAtStart);
    EXPECT_EQ(system->CombineMethod, 1);
    EXPECT_EQ(system->CombineChunkWidth, 30);
    EXPECT_EQ(system->CombineChunkHeight, 30);
    EXPECT_TRUE(system->BuildFlagA);
    EXPECT_FALSE(system->BuildFlagB);
    EXPECT_FLOAT_EQ(system->BuildThreshold, 0.001F);
    EXPECT_FLOAT_EQ(system->SecondUVsHardAngle, 88.0F);
    EXPECT_FLOAT_EQ(system->SecondUVsPackMargin, 0.00390625F);
    EXPECT_FLOAT_EQ(system->SecondUVsAngleError, 0.08F);
    EXPECT_FLOAT_EQ(system->SecondUVsAreaError, 0.15F);
    // Reads the raw field, and must do so before the getter below runs, as that call fills it in.
    EXPECT_EQ(system->m_ColliderSettings.Get(), nullptr) << "made on first read";
    EXPECT_TRUE(system->DestroyEmptyChunks);
    EXPECT_TRUE(system->RotationScalesDirty);
    ASSERT_NE(system->RotationScales.Get(), nullptr);
    EXPECT_EQ(system->RotationScales->Length(), 4);
    EXPECT_TRUE(system->ProceduralDynamicMeshes);
    EXPECT_EQ(system->ActiveTileIndex, TileIndex::Make(0, 0));
    EXPECT_EQ(system->Chunks.Get(), nullptr);

    // Two reads must give the same object, so that a setting changed through one reference is seen
    // by the next reader.
    Ref<ColliderSettings> settings = system->get_ColliderSettings();
    EXPECT_EQ(system->get_ColliderSettings().Get(), settings.Get());
    EXPECT_FLOAT_EQ(settings->Tolerance, 0.01F);
    EXPECT_EQ(settings->Separation, 3);
    EXPECT_EQ(settings->ColliderType, 1);
}

TEST_F(TileSystemTest, InitialiseRoundsChunkCountsUpAndLocatesCellsInChunks)
{
    // The arguments are rows, columns, chunk width and chunk height. Ten columns in chunks 3 wide
    // need 4 chunks, ten rows in chunks 4 high need 3, which makes 12 array slots.
    Ref<TileSystem> system = MakeGrid(10, 10, 3, 4);
    EXPECT_EQ(system->ChunkColumns, 4);
    EXPECT_EQ(system->ChunkRows, 3);
    ASSERT_NE(system->Chunks.Get(), nullptr);
    EXPECT_EQ(system->Chunks->Length(), 12);
    EXPECT_TRUE(system->IsEditable);
    EXPECT_STREQ(Durnex::StringToUtf8(system->DataVersion).c_str(), TileSystem::kDataVersionText);
    // Chunks are numbered row by row: 5 / 4 is chunk row 1 and 7 / 3 is chunk column 2, so the
    // index is 1 * 4 + 2 = 6. Inside the chunk the remainders 5 % 4 = 1 and 7 % 3 = 1 give 1 * 3 +
    // 1 = 4.
    EXPECT_EQ(system->ChunkIndexOf(5, 7), 6);
    EXPECT_EQ(system->LocalIndexOf(5, 7), 4);
    // The last cell falls in the last slot, 2 * 4 + 3 = 11. With counts rounded down there would
    // be no slot for it.
    EXPECT_EQ(system->ChunkIndexOf(9, 9), 11);
    EXPECT_TRUE(system->InBounds(9, 9));
    EXPECT_FALSE(system->InBounds(-1, 0));
    EXPECT_FALSE(system->InBounds(0, 10));
}

// A chunk wider or higher than the grid is one chunk, also when the size is
// so large that adding it to the count passes the int limit.
TEST_F(TileSystemTest, ChunksLargerThanTheGridCountOneChunkUpToTheIntLimit)
{
    struct Case
    {
        int32_t chunkWidth, chunkHeight;
    };
    // The grid has 3 rows and 5 columns. Adding 5 to a width of INT32_MAX - 2 already lands 3 past
    // the int limit, so a round-up that adds before it divides would wrap. The last case has a
    // width exactly equal to the column count.
    for (const Case& c : {Case{16, 16}, Case{INT32_MAX, INT32_MAX}, Case{INT32_MAX - 2, 7}, Case{5, INT32_MAX}})
    {
        Ref<TileSystem> system = MakeGrid(3, 5, c.chunkWidth, c.chunkHeight);
        EXPECT_EQ(system->ChunkColumns, 1) << c.chunkWidth << " x " << c.chunkHeight;
        EXPECT_EQ(system->ChunkRows, 1) << c.chunkWidth << " x " << c.chunkHeight;
        ASSERT_NE(system->Chunks.Get(), nullptr);
        EXPECT_EQ(system->Chunks->Length(), 1);
        // The last cell of the grid, so the whole grid falls into chunk 0.
        EXPECT_EQ(system->ChunkIndexOf(2, 4), 0);
    }
}

TEST_F(TileSystemTest, OutOfRangeCellsNameTheRowFirstForChunksAndTheColumnFirstForTileGetters)
{
    Ref<TileSystem> system = MakeGrid(10, 10, 3, 4);
    struct Case
    {
        int32_t row, column;
        const char* param;
    };
    // The case (-1, 10) is out of range on both axes and fixes the order of the tests: the row is
    // looked at first. 10 is the first index past a ten-cell axis. GetChunk and GetOrCreateChunk
    // must name the same parameter as ChunkIndexOf.
    const Case cases[] = {{-1, 3, "row"}, {10, 3, "row"}, {-1, 10, "row"}, {3, 10, "column"}, {3, -1, "column"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(RaisedName([&] { system->ChunkIndexOf(c.row, c.column); }), "ArgumentOutOfRangeException") << c.row << "," << c.column;
        EXPECT_EQ(RaisedParam([&] { system->ChunkIndexOf(c.row, c.column); }), c.param) << c.row << "," << c.column;
        EXPECT_EQ(RaisedParam([&] { system->GetChunk(c.row, c.column); }), c.param);
        EXPECT_EQ(RaisedParam([&] { system->GetOrCreateChunk(c.row, c.column); }), c.param);
    }
}

TEST_F(TileSystemTest, ChunkSizesOfZeroFromDataRaiseDivideByZeroInsteadOfCrashing)
{
    Ref<TileSystem> system = MakeGrid(10, 10, 3, 4);
    // Written straight to the field, because Initialise refuses a size of zero. An integer
    // division by zero is undefined in C++, so the script exception has to be raised before the
    // division is reached.
    system->ChunkWidth = 0;
    EXPECT_EQ(RaisedName([&] { system->ChunkIndexOf(1, 1); }), "DivideByZeroException");
    EXPECT_EQ(RaisedName([&] { system->LocalIndexOf(1, 1); }), "DivideByZeroException");
    // The width is put back so that the errors that follow can come from the zero height alone.
    system->ChunkWidth = 3;
    system->ChunkHeight = 0;
    EXPECT_EQ(RaisedName([&] { system->ChunkIndexOf(1, 1); }), "DivideByZeroException");
    EXPECT_EQ(RaisedName([&] { system->GetOrCreateChunk(1, 1); }), "DivideByZeroException");
    EXPECT_EQ(RaisedName([&] { MakeTileSystem()->Initialise(4, 4, 0, 2, Vector3{1, 1, 1}); }), "DivideByZeroException");
}

// A grid set-up the chunk array cannot take, or with negative counts, raises
// before anything changes: the system keeps its grid and its chunks.
TEST_F(TileSystemTest, ASetUpOfNegativeOrUnholdableSizesRaisesAndLeavesTheGridAsItWas)
{
    struct Case
    {
        int32_t rows, columns, chunkWidth, chunkHeight;
        const char* raised;
        const char* param; // for the range errors
    };
    // 65536 x 65536 single-cell chunks are 2^32, which wraps to 0 in 32 bits and would pass for an
    // empty array. INT32_MAX cells in chunks of 2 round up to 2^30 chunks per axis, 2^60 in all.
    const Case cases[] = {
        {-1, 4, 2, 2, "ArgumentOutOfRangeException", "rows"},
        {4, -3, 2, 2, "ArgumentOutOfRangeException", "columns"},
        {4, 4, -2, 2, "ArgumentOutOfRangeException", "chunkWidth"},
        {4, 4, 2, -1, "ArgumentOutOfRangeException", "chunkHeight"},
        {4, 4, 0, 2, "DivideByZeroException", nullptr},
        {65536, 65536, 1, 1, "OutOfMemoryException", nullptr}, // more chunks than an int counts
        {INT32_MAX, INT32_MAX, 2, 2, "OutOfMemoryException", nullptr},
    };
    for (const Case& c : cases)
    {
        // A new grid for each case, so that a case that did change its grid cannot affect the next
        // one.
        Ref<TileSystem> system = MakeGrid(10, 10, 3, 4);
        Ref<Chunk> chunk;
        // Cell (5, 7) lies in slot 6. Finding this same object there after the failed set-up shows
        // that the array was neither replaced nor emptied.
        Script([&] { chunk = system->GetOrCreateChunk(5, 7); });
        auto setUp = [&] { system->Initialise(c.rows, c.columns, c.chunkWidth, c.chunkHeight, Vector3{1, 1, 1}); };
        const std::string label = std::to_string(c.rows) + " x " + std::to_string(c.columns) + " in " + std::to_string(c.chunkWidth) +
                                  " x " + std::to_string(c.chunkHeight);
        EXPECT_EQ(RaisedName(setUp), c.raised) << label;
        // The set-up runs a second time to read the parameter name, and fails in the same way
        // because the first attempt changed nothing.
        if (c.param != nullptr)
        {
            EXPECT_EQ(RaisedParam(setUp), c.param) << label;
        }
        EXPECT_EQ(system->RowCount, 10) << label;
        EXPECT_EQ(system->ColumnCount, 10) << label;
        EXPECT_EQ(system->ChunkWidth, 3) << label;
        EXPECT_EQ(system->ChunkHeight, 4) << label;
        EXPECT_EQ(system->ChunkColumns, 4) << label;
        // Ends the test on a wrong length, because slot 6 is read next.
        ASSERT_EQ(system->Chunks->Length(), 12) << label;
        EXPECT_EQ((*system->Chunks)[6].Get(), chunk.Get()) << label;
    }
}

TEST_F(TileSystemTest, AResetErasesEveryTileAndSetsUpTheGridAnewButRefusesBadSizesBeforeErasing)
{
    struct Case
    {
        int32_t rows, columns, chunkWidth, chunkHeight;
        const char* raised; // empty for a reset that succeeds
    };
    const Case cases[] = {
        {6, 8, 4, 4, ""},
        {-1, 8, 4, 4, "ArgumentOutOfRangeException"},
        {6, 8, 0, 4, "DivideByZeroException"},
        {65536, 65536, 1, 1, "OutOfMemoryException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns << " in " << c.chunkWidth << " x " << c.chunkHeight);
        Ref<TileSystem> system = MakeGrid(10, 10, 3, 4);
        // The test keeps its own reference to the record, so after the reset it can see that the
        // record itself was cleared and not merely dropped from the grid.
        Ref<TileData> tile = PutTile(system, 5, 7, MakeTileset(2), 1);
        // RaisedName gives an empty string when nothing is raised, which is how the successful
        // case matches.
        EXPECT_EQ(RaisedName([&] { system->Reset(c.rows, c.columns, c.chunkWidth, c.chunkHeight, Vector3{2, 2, 1}); }), c.raised);
        // A refused reset must leave the tile in place: the sizes are tested first, since a tile
        // erased before the error would be lost although the old grid stays.
        if (*c.raised != '\0')
        {
            EXPECT_EQ(system->RowCount, 10);
            EXPECT_NE(tile->flags, 0u) << "the tile is kept";
            Script([&] { EXPECT_EQ(system->GetTile(5, 7).Get(), tile.Get()); });
            continue;
        }
        EXPECT_EQ(tile->flags, 0u) << "erased";
        EXPECT_EQ(system->RowCount, 6);
        EXPECT_EQ(system->ColumnCount, 8);
        // Eight columns in chunks of 4 give 2, and six rows round up to 2, in place of the earlier
        // 4 by 3 chunks.
        EXPECT_EQ(system->ChunkColumns, 2);
        EXPECT_EQ(system->ChunkRows, 2);
        ExpectNear(system->CellSize, Vector3{2, 2, 1});
        Script([&] { EXPECT_EQ(system->CountTiles(), 0); });
    }
}

// A chunk whose cells no array holds (a size read from data) raises when it
// would be made, and no chunk object is left without its tiles.
TEST_F(TileSystemTest, AChunkOfMoreCellsThanAnArrayHoldsRaisesBeforeItsObjectIsMade)
{
    // The set-up itself succeeds, since one chunk covers the 3 x 5 grid. It is the tile array of
    // that chunk that would need INT32_MAX squared cells.
    Ref<TileSystem> system = MakeGrid(3, 5, INT32_MAX, INT32_MAX);
    EXPECT_EQ(RaisedName([&] { system->GetOrCreateChunk(2, 4); }), "OutOfMemoryException");
    // The slot stays null, so a later lookup does not meet a chunk without tiles.
    EXPECT_EQ((*system->Chunks)[0].Get(), nullptr);
    // Starts at -1, so a count that was not read cannot pass for the expected 0.
    int32_t children = -1;
    Script([&] { children = system->get_Transform()->get_childCount(); });
    EXPECT_EQ(children, 0);
}

TEST_F(TileSystemTest, CellPositionsRunDownwardsFromTheTopLeftCorner)
{
    Ref<TileSystem> system = MakeGrid(10, 10, 3, 4);
    system->set_CellSize(Vector3{1, 2, 1});
    // Cells are 1 wide and 2 high. The top left corner of cell (2, 3) is at x = 3 * 1 and y = -(2
    // * 2), since y falls as the row number rises. Passing true asks for the middle, half a cell
    // further on: 3 + 0.5 and -4 - 1.
    ExpectNear(system->LocalPositionOf(2, 3, true), Vector3{3.5F, -5.0F, 0.0F});
    ExpectNear(system->LocalPositionOf(2, 3, false), Vector3{3.0F, -4.0F, 0.0F});
    Script([&] { system->get_Transform()->set_position(Vector3{10, 20, 0}); });  // moves the cells with it
    Vector3 world{};
    Script([&] { world = system->WorldPositionOf(TileIndex::Make(2, 3), true); });
    // The local middle (3.5, -5) plus the system's position (10, 20).
    ExpectNear(world, Vector3{13.5F, 15.0F, 0.0F});
}

TEST_F(TileSystemTest, IndexRectanglesOrderTheirCornersSquareThemTowardsTheSecondAndClampToTheGrid)
{
    Ref<TileSystem> system = MakeGrid(10, 8, 4, 4);
    struct Case
    {
        TileIndex a, b;
        bool square;
        TileIndex min, max;               // unclamped
        TileIndex clampedMin, clampedMax; // in the 10 x 8 grid
    };
    // From (5, 5) to (3, 0) the distances are -2 rows and -5 columns. Squaring takes the larger,
    // 5, for the rows too and keeps their direction, so the second corner becomes (0, 0); the
    // corners are then put in order. In the last case the row distance, INT32_MAX + 10, does not
    // fit an int itself.
    const Case cases[] = {
        {{5, 6}, {2, 1}, false, {2, 1}, {5, 6}, {2, 1}, {5, 6}},
        // Squared: the larger extent (3 rows) also across, in b's direction.
        {{2, 2}, {5, 3}, true, {2, 2}, {5, 5}, {2, 2}, {5, 5}},
        {{5, 5}, {3, 0}, true, {0, 0}, {5, 5}, {0, 0}, {5, 5}},
        {{4, 4}, {1, 6}, true, {1, 4}, {4, 7}, {1, 4}, {4, 7}},
        // A distance of 0 extends towards larger indices.
        {{3, 3}, {3, 1}, true, {3, 1}, {5, 3}, {3, 1}, {5, 3}},
        {{1, 1}, {1, 1}, true, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
        // Corners outside the grid.
        {{-2, 3}, {12, 9}, false, {-2, 3}, {12, 9}, {0, 3}, {9, 7}},
        {{8, 6}, {9, 4}, true, {8, 4}, {10, 6}, {8, 4}, {9, 6}},
        // Far apart: the squared corner saturates instead of wrapping.
        {{-10, 0}, {INT32_MAX, 5}, true, {-10, 0}, {INT32_MAX, INT32_MAX}, {0, 0}, {9, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "(" << c.a.row << ", " << c.a.column << ") to (" << c.b.row << ", " << c.b.column
                                          << ")" << (c.square ? " squared" : ""));
        TileIndex min{};
        TileIndex max{};
        TileGeometry::IndexRectangle(c.a, c.b, c.square, min, max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        // Writes over min and max, so the unclamped corners have to be checked before this call.
        // The grid ends at (9, 7).
        TileGeometry::ClampedIndexRectangle(*system, c.a, c.b, c.square, min, max);
        EXPECT_EQ(min, c.clampedMin);
        EXPECT_EQ(max, c.clampedMax);
    }
}

TEST_F(TileSystemTest, RaysAndWorldPointsFindTheClosestCellClampedToTheGrid)
{
    Ref<TileSystem> system = MakeGrid(10, 10, 3, 4);
    TileIndex hit{}, above{}, beyond{}, away{}, fromWorld{};
    Script([&] {
        // The rays start at z = -5 and meet the grid's plane at z = 0. With unit cells x = 2.5 is
        // column 2, and y = -3.5 is row 3, counted downwards.
        hit = system->ClosestTileIndexFromRay(E::Ray::Make(Vector3{2.5F, -3.5F, -5.0F}, Vector3{0, 0, 1}));
        above = system->ClosestTileIndexFromRay(E::Ray::Make(Vector3{2.5F, 4.0F, -5.0F}, Vector3{0, 0, 1}));
        beyond = system->ClosestTileIndexFromRay(E::Ray::Make(Vector3{40.0F, -1.5F, -5.0F}, Vector3{0, 0, 1}));
        // A miss gives (0, 0) and not the invalid index, so the result alone does not tell it from
        // a hit on the first cell.
        away = system->ClosestTileIndexFromRay(E::Ray::Make(Vector3{2.5F, -3.5F, -5.0F}, Vector3{0, 0, -1}));
        // The fraction is cut off, not rounded: 8.9 down is row 8 and 6.2 across is column 6. The
        // point's z of 3 does not change the cell.
        fromWorld = system->ClosestTileIndexFromWorld(Vector3{6.2F, -8.9F, 3.0F});
    });
    EXPECT_EQ(hit, TileIndex::Make(3, 2));
    EXPECT_EQ(above, TileIndex::Make(0, 2)) << "above row 0 clamps to row 0";
    EXPECT_EQ(beyond, TileIndex::Make(1, 9)) << "beyond the last column clamps";
    EXPECT_EQ(away, TileIndex::Make(0, 0)) << "a ray away from the plane misses";
    EXPECT_EQ(fromWorld, TileIndex::Make(8, 6));
}

TEST_F(TileSystemTest, HitsBeyondWhatAnIntHoldsClampToTheNearGridEdge)
{
    // Grazing rays meet the plane some 1e12 cells out; a zero cell size
    // divides to infinity. Both stay on the side of the grid they lie on.
    struct Case
    {
        const char* what;
        Vector3 cellSize;
        Vector3 origin;
        Vector3 direction;
        TileIndex expected;
    };
    // The grazing rays start 1 unit before the plane and gain 1e-12 per unit, so they travel about
    // 1e12 units, while an int ends near 2.1e9. Converting such a float to int is undefined in
    // C++, so the clamp has to come before the conversion. In the last case 0 / 0 is not a number,
    // and the expected cell is (0, 0).
    const Case cases[] = {
        {"far to the right", Vector3{1, 1, 1}, Vector3{2.5F, -3.5F, -1.0F}, Vector3{1, 0, 1e-12F}, TileIndex::Make(3, 9)},
        {"far below", Vector3{1, 1, 1}, Vector3{2.5F, -3.5F, -1.0F}, Vector3{0, -1, 1e-12F}, TileIndex::Make(9, 2)},
        {"far to the left", Vector3{1, 1, 1}, Vector3{2.5F, -3.5F, -1.0F}, Vector3{-1, 0, 1e-12F}, TileIndex::Make(3, 0)},
        {"zero cell size", Vector3{0, 0, 1}, Vector3{2.5F, -3.5F, -5.0F}, Vector3{0, 0, 1}, TileIndex::Make(9, 9)},
        {"zero cell size at the origin", Vector3{0, 0, 1}, Vector3{0, 0, -5.0F}, Vector3{0, 0, 1}, TileIndex::Make(0, 0)},
    };
    for (const Case& c : cases)
    {
        Ref<TileSystem> system = MakeGrid(10, 10, 3, 4);
        system->set_CellSize(c.cellSize);
        // Starts as (-1, -1), which none of the cases expects, so a result that was not written
        // shows up.
        TileIndex hit = TileIndex::get_invalid();
        Script([&] { hit = system->ClosestTileIndexFromRay(E::Ray::Make(c.origin, c.direction)); });
        EXPECT_EQ(hit, c.expected) << c.what << ": got (" << hit.row << ", " << hit.column << ")";
    }
}

TEST_F(TileSystemTest, RotationsOfUpwardTilesStartFromTheBaseRotationAndScalesFollowTheCell)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    E::Matrix4x4 upward{};
    E::Matrix4x4 sideways{};
    Script([&] {
        upward = TileSystem::GetRotationMatrix(1, 0);
        sideways = TileSystem::GetRotationMatrix(0, 0);
    });
    EXPECT_TRUE(sideways.get_isIdentity());
    EXPECT_FALSE(upward.get_isIdentity()) << "facing 1, rotation 0 is the upward base rotation";
    // The base rotation turns the tile's up axis (0, 1, 0) onto the z axis.
    EXPECT_NEAR(std::abs(upward.get_Item(2, 1)), 1.0F, 1e-5F);

    system->set_CellSize(Vector3{2, 3, 5});
    // The scales are cached. After a change of cell size they are marked out of date, and reading
    // a scale brings them up to date and clears the mark, so the flag is checked on both sides of
    // the two reads.
    EXPECT_TRUE(system->RotationScalesDirty);
    Vector3 quarter{};
    Vector3 straight{};
    Script([&] {
        straight = system->GetRotationScale(0);
        quarter = system->GetRotationScale(1);
    });
    EXPECT_FALSE(system->RotationScalesDirty);
    ExpectNear(straight, Vector3{2, 3, 5});
    ExpectNear(quarter, Vector3{3, 2, 5}); // a quarter turn swaps the cell's axes
}

TEST_F(TileSystemTest, GetOrCreateChunkMakesAChildObjectAtTheChunksFirstCellAndReportsTheRequestedCell)
{
    // With 5 x 5 chunks, cell (7, 8) lies in chunk row 7 / 5 = 1 and chunk column 8 / 5 = 1. That
    // chunk starts at cell (5, 5), holds 25 cells and sits in slot 1 * 4 + 1 = 5.
    Ref<TileSystem> system = MakeGrid(20, 20, 5, 5);
    std::vector<ChunkCreatedEventArgs>& created = CreatedChunks();
    created.clear();
    Ref<ChunkCreatedEventHandler> handler = ChunkCreatedEventHandler::Create<&RecordCreatedChunk>();
    // The event belongs to PaintingUtility and not to one system. The handler must be added before
    // the chunk is made, and removed at the end, or chunks made by later tests would still be
    // recorded.
    PaintingUtility::ChunkCreated.Add(handler);

    Ref<Chunk> chunk;
    Script([&] { chunk = system->GetOrCreateChunk(7, 8); });
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->FirstRow, 5);
    EXPECT_EQ(chunk->FirstColumn, 5);
    EXPECT_EQ(chunk->Tiles->Length(), 25);
    EXPECT_EQ((*system->Chunks)[system->ChunkIndexOf(7, 8)].Get(), chunk.Get());
    EXPECT_EQ(Durnex::StringToUtf8(chunk->get_ownerGameObject()->get_name()), "chunk_1_1");
    EXPECT_EQ(chunk->get_transform()->get_parentTransform().Get(), system->get_transform().Get());
    EXPECT_EQ(chunk->get_TileSystem().Get(), system.Get());
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Index, TileIndex::Make(7, 8)) << "the requested cell, not the first cell";
    EXPECT_EQ(created[0].Chunk.Get(), chunk.Get());
    EXPECT_EQ(created[0].TileSystem.Get(), system.Get());

    Ref<Chunk> again;
    // (9, 9) is the last cell of the same chunk, which spans rows and columns 5 to 9.
    Script([&] { again = system->GetOrCreateChunk(9, 9); });
    EXPECT_EQ(again.Get(), chunk.Get());
    EXPECT_EQ(created.size(), 1u) << "an existing chunk raises nothing";
    PaintingUtility::ChunkCreated.Remove(handler);
    created.clear();
}

TEST_F(TileSystemTest, GetChunkAtUsesOneIndexWithoutATestPerAxis)
{
    Ref<TileSystem> system = MakeGrid(10, 10, 5, 5);
    Ref<Chunk> second;
    // The grid has 2 x 2 chunks. Cell (5, 0) lies in chunk row 1, column 0, which is slot 1 * 2 +
    // 0 = 2; the pair (0, 2) below gives 0 * 2 + 2, the same slot.
    Script([&] { second = system->GetOrCreateChunk(5, 0); });
    EXPECT_EQ(system->GetChunkAt(1, 0).Get(), second.Get());
    EXPECT_EQ(system->GetChunkAt(0, 2).Get(), second.Get()) << "column 2 of row 0 runs into row 1";
    // The index is tested against the array as a whole: (-1, 1) gives -1 and (2, 0) gives 4, one
    // past the last slot. Both return null and raise nothing.
    EXPECT_EQ(system->GetChunkAt(-1, 1).Get(), nullptr);
    EXPECT_EQ(system->GetChunkAt(2, 0).Get(), nullptr);
}

TEST_F(TileSystemTest, ChunksCountTheirTilesAndFindTheCellOfATileObject)
{
    Ref<TileSystem> system = MakeGrid(10, 10, 4, 4);
    Ref<Tileset> tileset = MakeTileset(4);
    // The chunk starts at cell (4, 4), so (6, 5) is its slot 2 * 4 + 1 = 9. The blank record put
    // in slot 0 below therefore does not replace this tile.
    Ref<TileData> placed = PutTile(system, 6, 5, tileset, 2);
    Ref<Chunk> chunk = system->GetChunk(6, 5);
    EXPECT_EQ(chunk->CountTiles(), 1);
    EXPECT_FALSE(chunk->get_IsEmpty());
    Ref<TileData> blank = Durnex::New<TileData>();
    (*chunk->Tiles)[0] = blank;
    EXPECT_EQ(chunk->CountTiles(), 1) << "a record with flags 0 is no tile";

    // All start as (0, 0), which differs from both the cell and the invalid index expected below.
    TileIndex found{}, foreign{}, loose{};
    Script([&] {
        // Builds a chain of chunk, tile object and part. The search starts at the part, climbs to
        // the object directly below the chunk and looks for the record that refers to it, so the
        // record's gameObject must be set before the call.
        Ref<E::GameObject> tileObject = Durnex::New<E::GameObject>(S("tile"));
        tileObject->get_transform()->set_parentTransform(chunk->get_transform());
        Ref<E::GameObject> part = Durnex::New<E::GameObject>(S("part"));
        part->get_transform()->set_parentTransform(tileObject->get_transform());
        placed->gameObject = tileObject;
        found = chunk->TileIndexFromTransform(part->get_transform());
        // Two objects outside the chunk: the child has a parent but its chain does not lead to the
        // chunk, and the outsider has no parent to climb to.
        Ref<E::GameObject> outsider = Durnex::New<E::GameObject>(S("outsider"));
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S("child"));
        child->get_transform()->set_parentTransform(outsider->get_transform());
        foreign = chunk->TileIndexFromTransform(child->get_transform());
        loose = chunk->TileIndexFromTransform(outsider->get_transform());
    });
    EXPECT_EQ(found, TileIndex::Make(6, 5));
    EXPECT_EQ(foreign, TileIndex::get_invalid()) << "the climb reaches the root";
    EXPECT_EQ(loose, TileIndex::get_invalid()) << "no parent";

    Vector3 centre{};
    Script([&] { centre = chunk->GetCentre(true); });
    // The chunk covers rows and columns 4 to 7 in unit cells, so its middle lies 4 + 2 = 6 across
    // and 6 down.
    ExpectNear(centre, Vector3{6, -6, 0});
    EXPECT_FALSE(TileSystem::IsRemovableChunk(chunk)) << "it has a tile and a child";
}

TEST_F(TileSystemTest, FindTileSystemClimbsToTheNearestAncestorWithOne)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<TileSystem> found;
    Ref<TileSystem> none;
    Script([&] {
        Ref<Chunk> chunk = system->GetOrCreateChunk(0, 0);
        // The chunk's object is a child of the system's object, so the answer lies one level up.
        found = TileSystem::FindTileSystem(chunk->get_transform());
        none = TileSystem::FindTileSystem(Durnex::New<E::GameObject>(S("alone"))->get_transform());
    });
    EXPECT_EQ(found.Get(), system.Get());
    EXPECT_EQ(none.Get(), nullptr);
    // A null start gives null and raises nothing.
    EXPECT_EQ(TileSystem::FindTileSystem(nullptr).Get(), nullptr);
}
} // namespace
} // namespace TileSystemTests
