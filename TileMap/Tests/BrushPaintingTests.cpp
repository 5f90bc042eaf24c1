// Painting cells with brushes on the player's start-up: what a paint,
// refresh or cycle request stores, the tile objects it makes and where it
// puts them, bulk edits deferring the objects, and the painted events.
#include <cmath>
#include <string>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace BrushPaintingTests
{
namespace
{
using namespace TileMapTest;
using E::Vector3;

// The handlers are plain functions with no state of their own, so this function-local static is
// how they share one ordered list with the test bodies. It outlives each test, which is why SetUp
// has to empty it.
std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}
void OnBrushPainted(Ref<TileSystem>, Ref<TileData> tile)
{
    // The number logged is the tilesetIndex stored in the tile, so a brush whose TileNumber is 1
    // gives "brush 1".
    Events().push_back("brush " + std::to_string(tile->tilesetIndex));
}
void OnTilePainted(TilePaintedEventArgs args)
{
    Events().push_back("tile " + std::to_string(args.Index.row) + "," + std::to_string(args.Index.column));
}
// A chunk-created handler that destroys the new chunk at once.
void DestroyCreatedChunk(ChunkCreatedEventArgs args)
{
    // Logged before the destruction, so the list shows that the handler ran and for which cell.
    // The index is that of the requested cell, not of the chunk: painting (1, 0) logs "chunk 1,0"
    // although 2 x 2 chunks put that cell in the first chunk.
    Events().push_back("chunk " + std::to_string(args.Index.row) + "," + std::to_string(args.Index.column));
    // The immediate form matters: the chunk is already gone when the event returns to the code
    // that was about to store a tile in it.
    E::Object::DestroyImmediate(args.Chunk->get_ownerGameObject());
}

class BrushPaintingTest : public TileSceneFixture
{
protected:
    void SetUp() override
    {
        TileSceneFixture::SetUp();
        Events().clear();
    }

    // Builds a brush for one tile of the tileset. The flag becomes ProceduralMode 1 or 2; the
    // tests pass false when they expect each painted tile to have a game object of its own.
    Ref<TilesetBrush> MakeBrush(const Ref<Tileset>& tileset, int32_t number, bool procedural)
    {
        Ref<TilesetBrush> brush;
        Script([&] {
            brush = E::ScriptableObject::CreateInstance<TilesetBrush>();
            brush->set_Tileset(tileset);
            brush->TileNumber = number;
            brush->ProceduralMode = procedural ? 1 : 2;
        });
        return brush;
    }
    // Counts the direct children of the chunk that holds the cell. The chunk must already exist,
    // since the result of GetChunk is used unchecked. Objects waiting for destruction at the end
    // of the frame are still counted.
    static int32_t ObjectsUnder(const Ref<TileSystem>& system, int32_t row, int32_t column)
    {
        return system->GetChunk(row, column)->get_transform()->get_childCount();
    }
};

TEST_F(BrushPaintingTest, PaintingTheSameTileTwiceChangesNothingButATileWhoseObjectWasDeletedIsPaintedAgain)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<TilesetBrush> brush = MakeBrush(MakeTileset(2), 1, false);
    Script([&] {
        // The last two arguments are rotation 2 and variation 0; the second paint has to repeat
        // both to count as the same request.
        Ref<TileData> first = brush->Paint(system, 1, 0, 2, 0);
        ASSERT_NE(first.Get(), nullptr);
        ASSERT_TRUE(first->gameObject);
        EXPECT_TRUE(first->get_HasGameObject());
        EXPECT_EQ(first->get_Rotation(), 2);
        EXPECT_EQ(first->get_PaintedRotation(), 2);
        EXPECT_EQ(first->brush.Get(), static_cast<Brush*>(brush.Get()));
        EXPECT_EQ(ObjectsUnder(system, 1, 0), 1);
        // A null result means that nothing changed, as opposed to a failure, which would raise or
        // be logged.
        EXPECT_EQ(brush->Paint(system, 1, 0, 2, 0).Get(), nullptr) << "same brush, rotation and variation";
        EXPECT_EQ(ObjectsUnder(system, 1, 0), 1) << "no second object";

        // Only the object goes; the record keeps its brush, rotation and variation. Comparing
        // those alone would make the next paint a no-op, so the missing object has to be checked
        // as well.
        E::Object::DestroyImmediate(first->gameObject);
        EXPECT_TRUE(first->get_IsGameObjectMissing());
        Ref<TileData> again = brush->Paint(system, 1, 0, 2, 0);
        ASSERT_NE(again.Get(), nullptr) << "the user deleted the object";
        EXPECT_TRUE(again->gameObject);
        EXPECT_EQ(ObjectsUnder(system, 1, 0), 1);
    });
}

TEST_F(BrushPaintingTest, AChunkDestroyedByItsCreatedHandlerStoresNoTileAndTheFailureIsLogged)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<TilesetBrush> brush = MakeBrush(MakeTileset(2), 1, false);
    // The delegate is held in a variable because the same one has to be taken off again. The event
    // is static, so a handler left on it would also destroy the chunks of later tests.
    Ref<ChunkCreatedEventHandler> destroyer = ChunkCreatedEventHandler::Create<&DestroyCreatedChunk>();
    PaintingUtility::ChunkCreated.Add(destroyer);
    Ref<TileData> painted;
    Ref<TileData> stored;
    Script([&] {
        // Three ways of storing a tile are tried: a brush, SetTile and SetTileRecord. Cells (3, 3)
        // and (2, 2) share a chunk, yet both raise the event, because the chunk made for the first
        // was destroyed and has to be made again for the second.
        painted = brush->Paint(system, 1, 0);
        stored = system->SetTile(3, 3, Durnex::New<TileData>());
        system->SetTileRecord(2, 2, Durnex::New<TileData>());
    });
    PaintingUtility::ChunkCreated.Remove(destroyer);
    EXPECT_EQ(painted.Get(), nullptr);
    EXPECT_EQ(stored.Get(), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"chunk 1,0", "chunk 3,3", "chunk 2,2"})) << "nothing painted";
    std::vector<std::string> refused;
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
    {
        // Matching the kind and the instance id leaves only errors logged with this tile system as
        // their context, so unrelated entries cannot change the count.
        if (entry.kind == kLogKindError && entry.instanceId == system->get_instanceIdValue())
            refused.push_back(entry.message);
    }
    ASSERT_EQ(refused.size(), 3u) << "each refused store is logged";
    EXPECT_NE(refused[0].find("(1, 0)"), std::string::npos) << refused[0];
    Script([&] {
        EXPECT_EQ(system->CountTiles(), 0);
        EXPECT_EQ(system->GetTile(1, 0).Get(), nullptr);
        // With the handler gone the cell takes a tile in a chunk of its own.
        ASSERT_NE(brush->Paint(system, 1, 0).Get(), nullptr);
        EXPECT_TRUE(system->GetChunk(1, 0));
        EXPECT_EQ(ObjectsUnder(system, 1, 0), 1);
    });
}

TEST_F(BrushPaintingTest, ACellOutsideTheGridRaisesBeforeAnythingIsStored)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<TilesetBrush> brush = MakeBrush(MakeTileset(2), 1, true);
    // Rows run from 0 to 3, so 4 is the first one past the end, while -1 in the next call lies
    // just before the first column. Each call has only one bad index, so the parameter named in
    // the exception is unambiguous.
    EXPECT_EQ(RaisedParam([&] { brush->Paint(system, 4, 1); }), "row");
    EXPECT_EQ(RaisedParam([&] { brush->Paint(system, 0, -1); }), "column");
    Script([&] {
        EXPECT_EQ(system->CountTiles(), 0);
        // The array has its slots from the start, and a slot stays empty until its chunk is made.
        // Empty slots here show that the range check comes before chunk creation.
        for (const Ref<Chunk>& chunk : *system->Chunks)
            EXPECT_FALSE(chunk) << "no chunk was made";
    });
}

TEST_F(BrushPaintingTest, CyclingWrapsRotationsToTheirRangeAndKeepsTheRecord)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<TilesetBrush> brush = MakeBrush(MakeTileset(2), 1, true);
    Script([&] {
        Ref<TileData> tile = brush->Paint(system, 2, 2, 1, 0);
        ASSERT_NE(tile.Get(), nullptr);
        // The argument is the wanted rotation, not a step from the current one: -1 wraps to 3,
        // whereas stepping back from rotation 1 would give 0. The same record comes back, changed
        // in place.
        EXPECT_EQ(brush->CycleTile(system, 2, 2, -1, 0).Get(), tile.Get());
        EXPECT_EQ(tile->get_Rotation(), 3);
        EXPECT_EQ(tile->get_PaintedRotation(), 3);
        EXPECT_EQ(brush->CycleTile(system, 2, 2, 4, 0).Get(), tile.Get());
        EXPECT_EQ(tile->get_Rotation(), 0);
        EXPECT_EQ(tile->get_PaintedRotation(), 0);
        // The tile already has rotation 0 and variation 0 after the wrap from 4, so this request
        // leaves it as it is.
        EXPECT_EQ(brush->CycleTile(system, 2, 2, 0, 0).Get(), nullptr) << "no change";
        EXPECT_EQ(brush->CycleTile(system, 0, 0, 1, 0).Get(), nullptr) << "an empty cell";
    });
}

TEST_F(BrushPaintingTest, VariationsWrapOncePastTheEndThenToTheFirst)
{
    struct Case
    {
        int32_t variation, count, wrapped;
    };
    // The count is added or subtracted once only, and a result still out of range becomes 0. So 4
    // of 3 gives 1, but 7 of 3 gives 4, which is still too large, and ends at 0 where a modulo
    // would give 1. Likewise -5 becomes -2 and then 0.
    const Case cases[] = {{0, 3, 0}, {2, 3, 2}, {4, 3, 1}, {5, 3, 2}, {7, 3, 0}, {-1, 3, 2}, {-3, 3, 0}, {-5, 3, 0}, {1, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Brush::WrapVariationIndex(c.variation, c.count), c.wrapped) << c.variation << " of " << c.count;
}

TEST_F(BrushPaintingTest, ATileObjectOfScaleOneEndsOneFloatStepAboveOnEachAxis)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<EmptyBrush> brush;
    Script([&] {
        brush = E::ScriptableObject::CreateInstance<EmptyBrush>();
        // This makes the brush give the tile a game object, whose transform the test then
        // examines.
        brush->AlwaysAddContainer = true;
        Ref<TileData> tile = brush->Paint(system, 1, 2);
        ASSERT_NE(tile.Get(), nullptr);
        ASSERT_TRUE(tile->gameObject);
        Ref<E::Transform> transform = tile->gameObject->get_transform();
        EXPECT_EQ(transform->get_parentTransform().Get(), system->GetChunk(1, 2)->get_transform().Get());
        const Vector3 scale = transform->get_localScale();
        // This is the smallest float greater than 1, so the scale is compared exactly; a tolerance
        // would also accept a plain 1.
        const float above = std::nextafter(1.0F, 2.0F);
        EXPECT_EQ(scale.x, above);
        EXPECT_EQ(scale.y, above);
        EXPECT_EQ(scale.z, above);
        const Vector3 centre = system->LocalPositionOf(1, 2, true);
        EXPECT_NEAR(transform->get_localPosition().x, centre.x, 1e-6F);
        EXPECT_NEAR(transform->get_localPosition().y, centre.y, 1e-6F);
    });
    // A positive step increases the magnitude whatever the sign, so -2 moves towards -3. NaN stays
    // NaN.
    EXPECT_FLOAT_EQ(TileGeometry::FloatStep(-2.0F, 1), std::nextafter(-2.0F, -3.0F)) << "farther from zero";
    EXPECT_TRUE(std::isnan(TileGeometry::FloatStep(std::nanf(""), 1)));
}

TEST_F(BrushPaintingTest, ARefreshPreservingTheManualOffsetKeepsAMovedObjectWhereTheUserPutIt)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<TilesetBrush> brush = MakeBrush(MakeTileset(2), 1, false);
    const Vector3 nudge{0.25F, -0.125F, 0.5F};
    Script([&] {
        Ref<TileData> tile = brush->Paint(system, 3, 1);
        ASSERT_NE(tile.Get(), nullptr);
        // Holding the old object lets the test tell a replacement from the same object moved.
        Ref<E::GameObject> before = tile->gameObject;
        Ref<E::Transform> moved = before->get_transform();
        moved->set_localPosition(Vector3::op_Addition(moved->get_localPosition(), nudge));

        // Force is needed because brush, rotation and variation are unchanged, and an unforced
        // refresh returns null. The object is replaced while the tile record stays the same one.
        EXPECT_EQ(brush->Refresh(system, 3, 1, RefreshOptions::kForce | RefreshOptions::kPreserveManualOffset).Get(), tile.Get());
        ASSERT_TRUE(tile->gameObject);
        EXPECT_NE(tile->gameObject.Get(), before.Get()) << "a new object";
        const Vector3 centre = system->LocalPositionOf(3, 1, true);
        Vector3 local = tile->gameObject->get_transform()->get_localPosition();
        EXPECT_NEAR(local.x, centre.x + nudge.x, 1e-5F);
        EXPECT_NEAR(local.y, centre.y + nudge.y, 1e-5F);
        EXPECT_NEAR(local.z, centre.z + nudge.z, 1e-5F);

        brush->Refresh(system, 3, 1, RefreshOptions::kForce);
        local = tile->gameObject->get_transform()->get_localPosition();
        EXPECT_NEAR(local.x, centre.x, 1e-5F) << "without the option the object goes back to its cell";
        EXPECT_EQ(brush->Refresh(system, 3, 1, 0).Get(), nullptr) << "unchanged and not forced";
        EXPECT_EQ(brush->Refresh(system, 0, 0, RefreshOptions::kForce).Get(), nullptr) << "an empty cell";
    });
    // The replaced objects go at the end of the frame.
    RunDelayedCalls();
    // Two forced refreshes each replaced an object, and the old ones remain children of the chunk
    // until the delayed calls run. Counting earlier would include them.
    EXPECT_EQ(ObjectsUnder(system, 3, 1), 1);
}

TEST_F(BrushPaintingTest, InsideABulkEditRecordsAreStoredAndTheirObjectsMadeAtItsEnd)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<TilesetBrush> brush = MakeBrush(MakeTileset(2), 1, false);
    Ref<BrushTilePaintedHandler> onBrush = BrushTilePaintedHandler::Create<&OnBrushPainted>();
    Ref<TilePaintedEventHandler> onTile = TilePaintedEventHandler::Create<&OnTilePainted>();
    Brush::BrushTilePainted += onBrush;
    PaintingUtility::TilePainted += onTile;
    Script([&] {
        // From here until EndBulkEdit a paint stores its record and marks it dirty, but makes no
        // object and raises no painted event.
        system->BeginBulkEdit();
        for (int32_t column = 0; column < 3; ++column)
        {
            Ref<TileData> tile = brush->Paint(system, 0, column);
            ASSERT_NE(tile.Get(), nullptr);
            EXPECT_TRUE(tile->get_Dirty());
            EXPECT_FALSE(tile->gameObject) << "no object while bulk editing";
        }
        EXPECT_EQ(system->CountTiles(), 3);
        EXPECT_TRUE(Events().empty());
        // The return value is the number of tiles brought up to date. Columns 0 to 2 span two
        // chunks, so the work is not limited to one chunk.
        EXPECT_EQ(system->EndBulkEdit(), 3);
        for (int32_t column = 0; column < 3; ++column)
        {
            Ref<TileData> tile = system->GetTile(0, column);
            EXPECT_FALSE(tile->get_Dirty());
            EXPECT_TRUE(tile->gameObject) << column;
        }
    });
    // Each tile: the brush's event, then the tile system's.
    ASSERT_GE(Events().size(), 6u);
    EXPECT_EQ(Events()[0], "brush 1");
    EXPECT_EQ(Events()[1], "tile 0,0");
    EXPECT_EQ(Events()[2], "brush 1");
    EXPECT_EQ(Events()[3], "tile 0,1");
    Brush::BrushTilePainted -= onBrush;
    PaintingUtility::TilePainted -= onTile;
}
} // namespace
} // namespace BrushPaintingTests
