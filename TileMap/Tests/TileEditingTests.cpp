// The tile system's editing operations on the player's start-up: reading
// and storing records, erasing singly and in bulk (records marked and
// finished when the outermost bulk edit ends), batched chunk mesh rebuilds,
// refreshing every tile with progress, and the searches.
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/TestSupport/TileSceneFixture.h"
#include "TileMap/TileSystemResizer.h"

namespace TileEditingTests
{
namespace
{
using namespace TileMapTest;

// Hooks that keep every progress fraction the runtime reports.
class ProgressHooks : public EditorHooks
{
public:
    int32_t hides;
    bool failOnHide;
    void ShowProgress(Ref<System::String>, Ref<System::String>, float fraction) override
    {
        Fractions().push_back(fraction);
        // Set once: the first display sets that system up as one cell.
        if (TileSystem* system = SetUpTarget())
        {
            SetUpTarget() = nullptr;
            system->Initialise(1, 1, 1, 1, system->CellSize);
        }
    }
    void HideProgress() override
    {
        ++hides;
        if (failOnHide)
            Durnex::ThrowNotSupportedException("a hook that fails to hide the progress");
    }
    static std::vector<float>& Fractions()
    {
        static std::vector<float> s_Fractions;
        return s_Fractions;
    }
    // The caller keeps the system alive while it is set.
    static TileSystem*& SetUpTarget()
    {
        static TileSystem* s_Target = nullptr;
        return s_Target;
    }
};

void ThrowingHandler(TilePaintedEventArgs)
{
    Durnex::ThrowInvalidOperationException("a handler that fails");
}

void ThrowingEraseHandler(WillEraseTileEventArgs)
{
    Durnex::ThrowInvalidOperationException("an erase handler that fails");
}

void ThrowingChunkHandler(ChunkCreatedEventArgs)
{
    Durnex::ThrowInvalidOperationException("a chunk handler that fails");
}

// On the first paint it hears, erases two tiles in a bulk edit of its own.
bool s_NestedEditDone;
void ErasingHandler(TilePaintedEventArgs args)
{
    if (s_NestedEditDone)
        return;
    s_NestedEditDone = true;
    args.TileSystem->BeginBulkEdit();
    args.TileSystem->EraseTile(1, 5);
    args.TileSystem->EraseTile(1, 6);
    args.TileSystem->EndBulkEdit();
}

class TileEditingTest : public TileSceneFixture
{
protected:
    void SetUp() override
    {
        TileSceneFixture::SetUp();
        if (Durnex::ClassOf<ProgressHooks>() == nullptr)
            Durnex::ClassBuilder<ProgressHooks>(Durnex::FindOpenImage(kTileMapImageName), "Tests", "ProgressHooks")
                .Parent<EditorHooks>()
                .Build();
        ProgressHooks::Fractions().clear();
        ProgressHooks::SetUpTarget() = nullptr;
    }

    // A tileset brush of tile `number`: procedural or with tile objects.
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
    // The editing errors logged so far with the tile system as context (the
    // bench has no delayed-call manager: its notes are not counted).
    std::vector<std::string> TileErrors(const Ref<TileSystem>& system)
    {
        std::vector<std::string> errors;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
        {
            if (entry.kind == kLogKindError && entry.instanceId == system->get_instanceIdValue() &&
                (entry.message == TileSystem::kProcessDuringBulkEditText || entry.message == TileSystem::kUnbalancedBulkEditText))
                errors.push_back(entry.message);
        }
        return errors;
    }
    // A 4 x 4 grid of 2 x 2 chunks with procedural tiles in two opposite
    // corners, and the brush that painted them.
    struct PaintedCorners
    {
        Ref<TileSystem> system;
        Ref<Tileset> tileset;
        Ref<TilesetBrush> brush;
    };
    PaintedCorners MakePaintedCorners()
    {
        PaintedCorners made{MakeGrid(4, 4, 2, 2), MakeTileset(2), {}};
        made.brush = MakeBrush(made.tileset, 1, true);
        Script([&] {
            made.brush->Paint(made.system, 0, 0);
            made.brush->Paint(made.system, 3, 3);
        });
        return made;
    }
    // How often the chunk's mesh was uploaded (each upload clears it first).
    int Uploads(const Ref<TileSystem>& system, int32_t row, int32_t column)
    {
        Ref<ProceduralMesh> mesh = system->GetChunk(row, column)->get_ProceduralMesh();
        return mesh && mesh->Mesh ? Engine().MeshOf(mesh->Mesh).clears : 0;
    }
};

TEST_F(TileEditingTest, ARecordWithFlagsZeroIsNoTileAnywhere)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TileData> tile = PutTile(system, 1, 1, tileset, 0);
    Script([&] {
        tile->set_Solid(true);
        EXPECT_EQ(system->GetTile(1, 1).Get(), tile.Get());
        EXPECT_TRUE(system->IsTileSolid(1, 1));
        EXPECT_EQ(system->CountTiles(), 1);
        tile->flags = 0;
        EXPECT_EQ(system->GetTile(1, 1).Get(), nullptr);
        EXPECT_EQ(system->TryGetTile(1, 1).Get(), nullptr);
        EXPECT_FALSE(system->IsTileSolid(1, 1));
        EXPECT_EQ(system->CountTiles(), 0);
        EXPECT_TRUE(system->GetChunk(1, 1)->get_IsEmpty());
        EXPECT_FALSE(system->EraseTile(1, 1)) << "an empty cell has nothing to erase";
        EXPECT_EQ(system->TryGetTile(-1, 0).Get(), nullptr);
        EXPECT_EQ(system->TryGetTile(0, 4).Get(), nullptr);
    });
    // The getters test the column before the row.
    EXPECT_EQ(RaisedParam([&] { system->GetTile(-1, 4); }), "column");
    EXPECT_EQ(RaisedParam([&] { system->GetTile(-1, 3); }), "row");
}

TEST_F(TileEditingTest, SetTileReusesTheRecordOfAnOccupiedCellAndSetTileRecordStoresTheObjectItself)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    Script([&] {
        Ref<TileData> source = Durnex::New<TileData>();
        source->flags = TileFlags::kProcedural | 0x3;
        source->tileset = tileset;
        source->tilesetIndex = 2;
        Ref<TileData> first = system->SetTile(2, 3, source);
        ASSERT_NE(first.Get(), source.Get()) << "the values are copied";
        EXPECT_EQ(first->tilesetIndex, 2);
        source->tilesetIndex = 1;
        Ref<TileData> second = system->SetTile(2, 3, source);
        EXPECT_EQ(second.Get(), first.Get()) << "the record object stays";
        EXPECT_EQ(first->tilesetIndex, 1) << "references to it see the new values";

        Ref<TileData> own = Durnex::New<TileData>();
        own->flags = TileFlags::kSolid;
        system->SetTileRecord(2, 3, own);
        EXPECT_EQ(system->GetTile(2, 3).Get(), own.Get());
        EXPECT_EQ(first->flags, 0u) << "the record it replaced was erased";
    });
}

TEST_F(TileEditingTest, SetTileWithoutASourceRaisesAndKeepsTheTileOfTheCell)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 1, false);
    Ref<TileData> painted;
    Script([&] { painted = brush->Paint(system, 1, 1); });
    ASSERT_NE(painted.Get(), nullptr);
    EXPECT_EQ(RaisedName([&] { system->SetTile(1, 1, nullptr); }), "NullReferenceException");
    EXPECT_EQ(RaisedName([&] { system->SetTile(3, 3, nullptr); }), "NullReferenceException");
    Script([&] {
        EXPECT_EQ(system->GetTile(1, 1).Get(), painted.Get()) << "not erased";
        EXPECT_EQ(painted->brush.Get(), brush.Get());
        EXPECT_TRUE(painted->gameObject) << "its object kept";
        EXPECT_EQ(system->GetChunk(3, 3).Get(), nullptr) << "no chunk made for nothing";
    });
}

// A destroyed brush is null to the runtime: replacing it replaces nothing,
// a destroyed replacement erases, and a search for it finds empty cells.
TEST_F(TileEditingTest, ReplacingBrushesTreatsADestroyedBrushAsNull)
{
    struct Case
    {
        const char* name;
        bool replaceDestroyed; // else replace the painting brush
        int replacement;       // 0 none, 1 a live brush, 2 a destroyed one
        int32_t replaced;
        int32_t tilesLeft;
        int32_t brushlessLeft; // of the tile stored without a brush
    };
    const Case cases[] = {
        {"a destroyed brush, erasing", true, 0, 0, 3, 1},
        {"a destroyed brush, by a live one", true, 1, 0, 3, 1},
        {"the painting brush, by a destroyed one", false, 2, 2, 1, 1},
        {"the painting brush, by a live one", false, 1, 2, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
        Ref<Tileset> tileset = MakeTileset(2);
        Ref<TilesetBrush> painting = MakeBrush(tileset, 1, true);
        Ref<TilesetBrush> live = MakeBrush(tileset, 2, true);
        Ref<TilesetBrush> doomed = MakeBrush(tileset, 3, true);
        PutTile(system, 3, 3, tileset, 0);
        Script([&] {
            painting->Paint(system, 0, 0);
            painting->Paint(system, 0, 1);
            E::Object::DestroyImmediate(doomed);
        });
        const Ref<Brush> brush = c.replaceDestroyed ? Ref<Brush>(doomed) : Ref<Brush>(painting);
        const Ref<Brush> replacement = c.replacement == 1 ? Ref<Brush>(live) : c.replacement == 2 ? Ref<Brush>(doomed) : nullptr;
        Script([&] {
            EXPECT_EQ(system->ReplaceBrush(brush, replacement), c.replaced);
            EXPECT_EQ(system->CountTiles(), c.tilesLeft);
            Ref<TileData> brushless = system->GetTile(3, 3);
            EXPECT_EQ(brushless.Get() != nullptr && brushless->brush.Get() == nullptr ? 1 : 0, c.brushlessLeft);
            if (c.tilesLeft == 3)
            {
                EXPECT_EQ(system->GetTile(0, 0)->brush.Get(), c.replaced == 0 ? painting.Get() : live.Get());
            }
        });
    }

    Ref<TileSystem> system = MakeGrid(1, 4, 2, 1);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> painting = MakeBrush(tileset, 1, true);
    Ref<TilesetBrush> doomed = MakeBrush(tileset, 3, true);
    Script([&] {
        painting->Paint(system, 0, 0);
        painting->Paint(system, 0, 1);
        E::Object::DestroyImmediate(doomed);
        TileInfo found{};
        ASSERT_TRUE(system->FindTileOfBrushInDirection(1, TileIndex::Make(0, 0), doomed, found));
        EXPECT_EQ(found.column, 2) << "the first empty cell, as for a null brush";
        EXPECT_EQ(found.tile.Get(), nullptr);
    });
}

TEST_F(TileEditingTest, ErasingAProceduralTileRebuildsItsChunkAtOnceOutsideEditingAndOnceAtTheEndOfABulkEdit)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 1, true);
    Script([&] {
        for (int32_t column = 0; column < 2; ++column)
            for (int32_t row = 0; row < 2; ++row)
                ASSERT_NE(brush->Paint(system, row, column).Get(), nullptr);
    });
    const int painted = Uploads(system, 0, 0);
    ASSERT_GT(painted, 0);
    Script([&] { EXPECT_TRUE(system->EraseTile(0, 0)); });
    EXPECT_EQ(Uploads(system, 0, 0), painted + 1) << "rebuilt at once";

    Script([&] {
        system->BeginBulkEdit();
        EXPECT_EQ(system->ProceduralEditDepth, 1);
        system->EraseTile(0, 1);
        system->EraseTile(1, 0);
        brush->Paint(system, 0, 0);
        EXPECT_EQ(Uploads(system, 0, 0), painted + 1) << "held back while bulk editing";
        system->EndBulkEdit();
    });
    EXPECT_EQ(Uploads(system, 0, 0), painted + 2) << "rebuilt once, when the procedural depth returned to 0";
    EXPECT_EQ(system->ProceduralEditDepth, 0);
    EXPECT_EQ(system->BulkEditDepth, 0);
    Script([&] { EXPECT_EQ(system->CountTiles(), 2); });
}

TEST_F(TileEditingTest, AnEraseInsideABulkEditIsFinishedAtItsEndAndRefreshesTheEightNeighboursKeepingFlagsAndOffsets)
{
    Ref<TileSystem> system = MakeGrid(6, 6, 3, 3);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 3, false);
    Script([&] {
        for (int32_t row = 1; row <= 4; ++row)
            for (int32_t column = 1; column <= 4; ++column)
                ASSERT_NE(brush->Paint(system, row, column).Get(), nullptr);
    });
    // Every tile looks stale to its brush (another tile number) and carries
    // a user flag the brush does not give; the neighbours' objects were
    // moved by hand.
    std::vector<E::Vector3> moved;
    Script([&] {
        for (int32_t row = 1; row <= 4; ++row)
        {
            for (int32_t column = 1; column <= 4; ++column)
            {
                Ref<TileData> tile = system->GetTile(row, column);
                tile->tilesetIndex = 0;
                tile->SetUserFlag(7, true);
                Ref<E::Transform> transform = tile->gameObject->get_transform();
                transform->set_localPosition(E::Vector3::op_Addition(transform->get_localPosition(), E::Vector3{0.25F, 0, 0}));
            }
        }
    });

    Ref<TileData> erased;
    Script([&] {
        system->BeginBulkEdit();
        erased = system->GetTile(2, 2);
        EXPECT_TRUE(system->EraseTile(2, 2));
        EXPECT_TRUE(erased->get_Dirty()) << "kept, marked";
        EXPECT_EQ(erased->brush.Get(), nullptr);
        EXPECT_NE(erased->flags, 0u);
        EXPECT_EQ(erased->tilesetIndex, 0) << "its other fields stay until processed";
        EXPECT_TRUE(system->GetChunk(2, 2)->get_HasDirtyTiles());
        EXPECT_EQ(system->GetTile(1, 1)->tilesetIndex, 0) << "no neighbour refreshed yet";
        EXPECT_EQ(system->EndBulkEdit(), 1);
    });
    Script([&] {
        EXPECT_EQ(erased->flags, 0u) << "erased at the end";
        EXPECT_EQ(system->GetTile(2, 2).Get(), nullptr);
        EXPECT_FALSE(system->GetChunk(2, 2)->get_HasDirtyTiles());
        for (int32_t row = 1; row <= 4; ++row)
        {
            for (int32_t column = 1; column <= 4; ++column)
            {
                if (row == 2 && column == 2)
                    continue;
                Ref<TileData> tile = system->GetTile(row, column);
                const bool neighbour = row <= 3 && column <= 3;
                EXPECT_EQ(tile->tilesetIndex, neighbour ? 3 : 0) << row << "," << column << " refreshed only around the erased cell";
                EXPECT_TRUE(tile->IsUserFlagSet(7)) << row << "," << column << " PreserveFlags";
                const E::Vector3 centre = system->LocalPositionOf(row, column, true);
                const E::Vector3 local = tile->gameObject->get_transform()->get_localPosition();
                EXPECT_NEAR(local.x - centre.x, 0.25F, 1e-5F) << row << "," << column << " PreserveManualOffset";
            }
        }
    });
}

// A handler that edits the map while the end of a bulk edit refreshes the
// neighbours of the erased tiles runs a processing of its own: the outer
// one still refreshes around every tile it erased.
TEST_F(TileEditingTest, AHandlerEditingTheMapWhileErasedTilesAreFinishedLeavesNoErasedTileUnrefreshed)
{
    Ref<TileSystem> system = MakeGrid(3, 12, 4, 3);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 3, false);
    Script([&] {
        for (int32_t column = 0; column < 12; ++column)
        {
            ASSERT_NE(brush->Paint(system, 1, column).Get(), nullptr);
            system->GetTile(1, column)->tilesetIndex = 0; // stale: a refresh repaints it
        }
    });
    s_NestedEditDone = false;
    Ref<TilePaintedEventHandler> handler = TilePaintedEventHandler::Create<&ErasingHandler>();
    PaintingUtility::TilePainted += handler;
    Script([&] {
        system->BeginBulkEdit();
        EXPECT_TRUE(system->EraseTile(1, 1));
        EXPECT_TRUE(system->EraseTile(1, 9));
        EXPECT_EQ(system->EndBulkEdit(), 2);
    });
    PaintingUtility::TilePainted -= handler;
    EXPECT_TRUE(s_NestedEditDone);
    Script([&] {
        EXPECT_EQ(system->CountTiles(), 8);
        // Around the two outer cells and the handler's two.
        const int32_t refreshed[] = {0, 2, 4, 7, 8, 10};
        const int32_t stale[] = {3, 11};
        for (int32_t column : refreshed)
            EXPECT_EQ(system->GetTile(1, column)->tilesetIndex, 3) << "column " << column << " refreshed";
        for (int32_t column : stale)
            EXPECT_EQ(system->GetTile(1, column)->tilesetIndex, 0) << "column " << column << " not a neighbour";
    });
    EXPECT_EQ(system->BulkEditDepth, 0);
    EXPECT_EQ(system->ProceduralEditDepth, 0);
}

// On the first paint it hears once armed, sets the system up again as a grid
// of SetUpSize x SetUpSize cells in chunks of SetUpChunk x SetUpChunk.
struct SetUpOnPaintState
{
    bool armed = false;
    bool done = false;
    int32_t size = 0;
    int32_t chunk = 0;
};
SetUpOnPaintState s_SetUpOnPaint;
void SettingUpOnPaintHandler(TilePaintedEventArgs args)
{
    if (!s_SetUpOnPaint.armed || s_SetUpOnPaint.done)
        return;
    s_SetUpOnPaint.done = true;
    args.TileSystem->Initialise(s_SetUpOnPaint.size, s_SetUpOnPaint.size, s_SetUpOnPaint.chunk, s_SetUpOnPaint.chunk,
                                args.TileSystem->CellSize);
}

// A handler (or the progress display) that sets the system up again while
// the end of a bulk edit or a refresh of every tile walks the chunks: the
// walk stops there, since the chunks walked are no longer the system's and
// their cells would name other tiles of the new grid (or cells it lacks).
TEST_F(TileEditingTest, ASetUpByAHandlerWhileTheTilesAreWalkedStopsTheWalk)
{
    struct Case
    {
        const char* what;
        bool bulkEdit; // the end of a bulk edit, else RefreshAllTiles
        int32_t setUpSize;
        int32_t setUpChunk;
        bool byProgress; // set up by the progress display after the first row, else by the paint handler
    };
    const Case cases[] = {
        {"bulk edit end, a grid of the same size", true, 4, 2, false},
        {"bulk edit end, a smaller grid", true, 1, 1, false},
        {"refresh of every tile, a smaller grid", false, 1, 1, false},
        {"refresh of every tile, set up by the progress display", false, 1, 1, true},
    };
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> withObjects = MakeBrush(tileset, 1, false);
    // Outside play the editor's hooks would make tile objects: the display's
    // case paints procedural tiles.
    Ref<TilesetBrush> procedural = MakeBrush(tileset, 1, true);
    Ref<TilePaintedEventHandler> handler = TilePaintedEventHandler::Create<&SettingUpOnPaintHandler>();
    PaintingUtility::TilePainted += handler;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_SetUpOnPaint = SetUpOnPaintState{false, false, c.setUpSize, c.setUpChunk};
        // Two tiles of one chunk, the second walked after the set-up. The
        // display is shown each row's worth of cells: two columns put it
        // between the chunk's two rows.
        Ref<TileSystem> system = MakeGrid(4, c.byProgress ? 2 : 4, 2, 2);
        const Ref<TilesetBrush>& brush = c.byProgress ? procedural : withObjects;
        Script([&] {
            if (c.bulkEdit)
                system->BeginBulkEdit();
            ASSERT_NE(brush->Paint(system, 0, 0).Get(), nullptr);
            ASSERT_NE(brush->Paint(system, c.byProgress ? 1 : 0, c.byProgress ? 0 : 1).Get(), nullptr);
        });
        Ref<ProgressHooks> hooks;
        if (c.byProgress)
        {
            Script([&] { hooks = Durnex::New<ProgressHooks>(); });
            EditorHooks::set_Current(hooks);
            Engine().editor = true;
            Engine().playing = false;
            ProgressHooks::SetUpTarget() = system.Get();
        }
        else
            s_SetUpOnPaint.armed = true;
        Script([&] {
            if (c.bulkEdit)
            {
                EXPECT_EQ(system->EndBulkEdit(), 1) << "the tile whose refresh set the system up";
            }
            else
            {
                system->RefreshAllTiles(RefreshOptions::kForce);
            }
        });
        if (c.byProgress)
        {
            EXPECT_EQ(ProgressHooks::SetUpTarget(), nullptr) << "the display set the system up";
            ProgressHooks::SetUpTarget() = nullptr;
            EditorHooks::set_Current(nullptr);
            Engine().editor = false;
            Engine().playing = true;
        }
        else
        {
            EXPECT_TRUE(s_SetUpOnPaint.done);
        }
        Script([&] {
            EXPECT_EQ(system->RowCount, c.setUpSize);
            EXPECT_EQ(system->CountTiles(), 0) << "the new grid is left as set up";
        });
        EXPECT_EQ(system->BulkEditDepth, 0);
        EXPECT_EQ(system->ProceduralEditDepth, 0);
        EXPECT_FALSE(system->IsEndingBulkEdit);
    }
    PaintingUtility::TilePainted -= handler;
}

// The painted cells a refresh reached; one on the grid's first row stops it.
std::vector<TileIndex>& EdgeRefreshed()
{
    static std::vector<TileIndex> s_Refreshed;
    return s_Refreshed;
}
void RecordEdgeRefresh(TilePaintedEventArgs args)
{
    EdgeRefreshed().push_back(args.Index);
    if (args.Index.row == 0)
        Durnex::ThrowInvalidOperationException("a refresh wrapped round to the first row");
}

// The last rows of the tallest grid there is: the neighbours of a cell there
// are the cells beside it, refreshed once, and the refresh ends; none wraps
// round to the grid's first row.
TEST_F(TileEditingTest, RefreshingAroundACellAtTheIntLimitReachesItsNeighboursOnly)
{
    // One column, cut into 2048 chunks of 2^20 rows each.
    Ref<TileSystem> system = MakeGrid(INT32_MAX, 1, 1, 1 << 20);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 3, true);
    const int32_t cells[] = {0, INT32_MAX - 3, INT32_MAX - 2};
    Script([&] {
        for (int32_t row : cells)
        {
            ASSERT_NE(brush->Paint(system, row, 0).Get(), nullptr);
            system->GetTile(row, 0)->tilesetIndex = 0; // stale: a refresh repaints it
        }
    });
    EdgeRefreshed().clear();
    Ref<TilePaintedEventHandler> handler = TilePaintedEventHandler::Create<&RecordEdgeRefresh>();
    PaintingUtility::TilePainted += handler;
    Script([&] { system->RefreshSurroundingTiles(INT32_MAX - 1, 0); });
    PaintingUtility::TilePainted -= handler;
    EXPECT_EQ(EdgeRefreshed(), (std::vector<TileIndex>{{INT32_MAX - 2, 0}}));
    Script([&] {
        EXPECT_EQ(system->GetTile(INT32_MAX - 2, 0)->tilesetIndex, 3);
        EXPECT_EQ(system->GetTile(INT32_MAX - 3, 0)->tilesetIndex, 0) << "two rows up is no neighbour";
        EXPECT_EQ(system->GetTile(0, 0)->tilesetIndex, 0);
    });
    EXPECT_EQ(system->ProceduralEditDepth, 0);
    std::vector<TileIndex>().swap(EdgeRefreshed());
}

TEST_F(TileEditingTest, UnbalancedEndsAndProcessingDuringABulkEditLogAnErrorAndChangeNothing)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    PutTile(system, 0, 0, tileset, 0)->set_Dirty(true);
    Script([&] {
        system->BeginBulkEdit();
        EXPECT_EQ(system->ProcessMarkedTiles(0, false), 0);
        EXPECT_EQ(TileErrors(system), std::vector<std::string>{TileSystem::kProcessDuringBulkEditText});
        EXPECT_TRUE(system->GetTile(0, 0)->get_Dirty()) << "nothing processed";
        EXPECT_EQ(system->BulkEditDepth, 1);
        system->EndBulkEdit();
        EXPECT_EQ(system->EndBulkEdit(), 0);
    });
    EXPECT_EQ(TileErrors(system), (std::vector<std::string>{TileSystem::kProcessDuringBulkEditText, TileSystem::kUnbalancedBulkEditText}));
    EXPECT_EQ(system->BulkEditDepth, 0);
    EXPECT_EQ(system->ProceduralEditDepth, 0);
}

TEST_F(TileEditingTest, AHandlerThatThrowsWhileTheOutermostEndProcessesTilesLeavesTheEndingFlagCleared)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 1, true);
    Ref<TilePaintedEventHandler> handler = TilePaintedEventHandler::Create<&ThrowingHandler>();
    Script([&] {
        system->BeginBulkEdit();
        brush->Paint(system, 1, 1);
        PaintingUtility::TilePainted += handler;
    });
    EXPECT_EQ(RaisedName([&] { system->EndBulkEdit(); }), "InvalidOperationException");
    EXPECT_FALSE(system->IsEndingBulkEdit);
    PaintingUtility::TilePainted -= handler;
}

// An error escaping an edit leaves no editing level behind: later erasures
// are finished and chunk meshes rebuilt again.
TEST_F(TileEditingTest, AHandlerErrorEscapingAnEditLeavesNoEditingLevelBehind)
{
    enum Edit
    {
        kEndOfABulkEdit,
        kReplacingABrush,
        kRefreshingEveryTile,
    };
    for (Edit edit : {kEndOfABulkEdit, kReplacingABrush, kRefreshingEveryTile})
    {
        SCOPED_TRACE(edit);
        auto [system, tileset, brush] = MakePaintedCorners();
        Ref<TilePaintedEventHandler> painted = TilePaintedEventHandler::Create<&ThrowingHandler>();
        Ref<WillEraseTileEventHandler> erasing = WillEraseTileEventHandler::Create<&ThrowingEraseHandler>();
        std::string raised;
        switch (edit)
        {
            case kEndOfABulkEdit:
                Script([&] {
                    system->BeginBulkEdit();
                    brush->Paint(system, 1, 1);
                });
                PaintingUtility::TilePainted += painted;
                raised = RaisedName([&] { system->EndBulkEdit(); });
                PaintingUtility::TilePainted -= painted;
                break;
            case kReplacingABrush:
                PaintingUtility::WillEraseTile += erasing;
                raised = RaisedName([&] { system->ReplaceBrush(brush, nullptr); });
                PaintingUtility::WillEraseTile -= erasing;
                break;
            case kRefreshingEveryTile:
                PaintingUtility::TilePainted += painted;
                raised = RaisedName([&] { system->RefreshAllTiles(RefreshOptions::kForce); });
                PaintingUtility::TilePainted -= painted;
                break;
        }
        EXPECT_EQ(raised, "InvalidOperationException");
        EXPECT_EQ(system->BulkEditDepth, 0);
        EXPECT_EQ(system->ProceduralEditDepth, 0);
        EXPECT_FALSE(system->IsEndingBulkEdit);
        const int before = Uploads(system, 3, 3);
        ASSERT_GT(before, 0);
        Script([&] { EXPECT_TRUE(system->EraseTile(3, 3)); });
        EXPECT_EQ(Uploads(system, 3, 3), before + 1) << "the chunk mesh is rebuilt again";
        Script([&] { EXPECT_EQ(system->TryGetTile(3, 3).Get(), nullptr) << "the erasure was finished"; });
    }
}

// A resize erases the tiles outside the new area in one bulk edit and
// stores the others in the new chunks in another.
TEST_F(TileEditingTest, AHandlerErrorEscapingAResizeLeavesNoEditingLevelBehind)
{
    struct ResizeCase
    {
        const char* name;
        int32_t rows, columns;
        bool failOnErase; // else on the first chunk made
    };
    const ResizeCase cases[] = {
        {"erasing the tiles outside", 2, 2, true},
        {"storing the tiles in new chunks", 6, 6, false},
    };
    for (const ResizeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto [system, tileset, brush] = MakePaintedCorners();
        Ref<WillEraseTileEventHandler> erasing = WillEraseTileEventHandler::Create<&ThrowingEraseHandler>();
        Ref<ChunkCreatedEventHandler> creating = ChunkCreatedEventHandler::Create<&ThrowingChunkHandler>();
        if (c.failOnErase)
            PaintingUtility::WillEraseTile += erasing;
        else
            PaintingUtility::ChunkCreated += creating;
        const std::string raised =
            RaisedName([&] { TileSystemResizer::Resize(system, c.rows, c.columns, 0, 0, 2, 2, false); });
        PaintingUtility::WillEraseTile -= erasing;
        PaintingUtility::ChunkCreated -= creating;
        EXPECT_EQ(raised, "InvalidOperationException");
        EXPECT_EQ(system->BulkEditDepth, 0);
        EXPECT_EQ(system->ProceduralEditDepth, 0);
        EXPECT_FALSE(system->IsEndingBulkEdit);
        // The chunk of (1, 1) is there either way: the old one, or the first new one.
        const int before = Uploads(system, 1, 1);
        Script([&] { brush->Paint(system, 1, 1); });
        const int painted = Uploads(system, 1, 1);
        EXPECT_GT(painted, before) << "the chunk mesh is built again";
        Script([&] { EXPECT_TRUE(system->EraseTile(1, 1)); });
        EXPECT_EQ(Uploads(system, 1, 1), painted + 1);
        Script([&] { EXPECT_EQ(system->TryGetTile(1, 1).Get(), nullptr) << "the erasure was finished"; });
    }
}

TEST_F(TileEditingTest, SearchesWalkFromTheCellAfterTheStartAndANullBrushFindsTheFirstEmptyCell)
{
    Ref<TileSystem> system = MakeGrid(4, 6, 3, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 1, true);
    Script([&] {
        for (int32_t column = 0; column < 4; ++column)
            brush->Paint(system, 2, column);
        system->GetTile(2, 3)->set_Solid(true);
    });
    int tested = 0;
    TileTest counting = [](void* state, const Ref<TileData>&) {
        ++*static_cast<int*>(state);
        return false;
    };
    TileInfo found{};
    Script([&] {
        EXPECT_FALSE(system->FindTileInDirection(0, TileIndex::Make(0, 2), counting, &tested, found));
        EXPECT_EQ(tested, 0) << "up from row 0 tests nothing";
        EXPECT_EQ(found.row, -1);
        EXPECT_EQ(found.column, -1);
        EXPECT_EQ(found.tile.Get(), nullptr);

        ASSERT_TRUE(system->FindTileOfBrushInDirection(1, TileIndex::Make(2, 0), nullptr, found));
        EXPECT_EQ(found.column, 4) << "the first empty cell to the right";
        EXPECT_EQ(found.tile.Get(), nullptr);
        ASSERT_TRUE(system->FindTileOfBrushInDirection(3, TileIndex::Make(2, 5), brush, found));
        EXPECT_EQ(found.column, 3);
        // Solid tiles by default; an unknown direction walks right.
        ASSERT_TRUE(system->FindTileInDirection(7, TileIndex::Make(2, 0), found));
        EXPECT_EQ(found.column, 3);
        EXPECT_EQ(found.tile.Get(), system->GetTile(2, 3).Get());
        EXPECT_FALSE(system->FindTileInDirection(3, TileIndex::Make(2, 3), found)) << "the start cell is never tested";
        ASSERT_TRUE(system->FindTileWithFlagsInDirection(0, TileIndex::Make(3, 1), TileFlags::kProcedural, found));
        EXPECT_EQ(found.row, 2);
        EXPECT_FALSE(system->FindTileInDirection(2, TileIndex::Make(0, 6), found)) << "a column outside the grid";
    });
}

// A start beyond the grid, near or as far as an int goes, walks in from the
// grid's edge: a cell outside is never tested nor answered.
TEST_F(TileEditingTest, SearchesFromBeyondTheGridTestOnlyItsCells)
{
    Ref<TileSystem> system = MakeGrid(4, 6, 3, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    PutTile(system, 1, 2, tileset, 0);
    struct Case
    {
        int32_t direction;
        TileIndex from;
        TileIndex emptyFound; // the first empty cell, as a null brush finds it
        int tested;           // cells a refusing test is given
    };
    const Case cases[] = {
        {0, {9, 2}, {3, 2}, 4},          {0, {INT32_MIN, 2}, {-1, -1}, 0}, {0, {INT32_MAX, 0}, {3, 0}, 4},
        {2, {-7, 2}, {0, 2}, 4},         {2, {INT32_MIN, 1}, {0, 1}, 4},   {2, {INT32_MAX, 2}, {-1, -1}, 0},
        {3, {1, 40}, {1, 5}, 6},         {3, {1, INT32_MIN}, {-1, -1}, 0}, {1, {1, -3}, {1, 0}, 6},
        {1, {1, INT32_MAX}, {-1, -1}, 0}, {1, {1, INT32_MIN}, {1, 0}, 6},
    };
    TileTest refusing = [](void* state, const Ref<TileData>&) {
        ++*static_cast<int*>(state);
        return false;
    };
    for (const Case& c : cases)
    {
        Script([&] {
            TileInfo found{};
            int tested = 0;
            EXPECT_FALSE(system->FindTileInDirection(c.direction, c.from, refusing, &tested, found));
            EXPECT_EQ(tested, c.tested) << c.direction << " from " << c.from.row << "," << c.from.column;
            EXPECT_EQ(system->FindTileOfBrushInDirection(c.direction, c.from, nullptr, found), c.emptyFound.row >= 0);
            EXPECT_EQ(found.row, c.emptyFound.row) << c.direction << " from " << c.from.row << "," << c.from.column;
            EXPECT_EQ(found.column, c.emptyFound.column) << c.direction << " from " << c.from.column;
            EXPECT_FALSE(system->FindTileInDirection(c.direction, c.from, found)) << "no solid tile";
        });
    }
}

// Along a line the cells run from `from` to `to` whichever end has the
// smaller column; the start cell is never tested.
TEST_F(TileEditingTest, SearchesAlongALineRunFromTheStartToTheEnd)
{
    Ref<TileSystem> system = MakeGrid(5, 5, 5, 5);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 1, true);
    Script([&] {
        // Solid tiles on the diagonal at (1, 1) and (3, 3); (2, 2) of the brush but not solid.
        for (int32_t i = 1; i <= 3; ++i)
            brush->Paint(system, i, i);
        system->GetTile(1, 1)->set_Solid(true);
        system->GetTile(3, 3)->set_Solid(true);
    });
    struct Case
    {
        TileIndex from;
        TileIndex to;
        bool found;
        TileIndex at;
    };
    const Case cases[] = {
        {TileIndex::Make(0, 0), TileIndex::Make(4, 4), true, TileIndex::Make(1, 1)},
        {TileIndex::Make(4, 4), TileIndex::Make(0, 0), true, TileIndex::Make(3, 3)},
        {TileIndex::Make(1, 1), TileIndex::Make(4, 4), true, TileIndex::Make(3, 3)},
        {TileIndex::Make(3, 3), TileIndex::Make(0, 0), true, TileIndex::Make(1, 1)},
        {TileIndex::Make(1, 1), TileIndex::Make(1, 1), false, TileIndex::get_invalid()},
        {TileIndex::Make(0, 4), TileIndex::Make(4, 0), false, TileIndex::get_invalid()},
    };
    Script([&] {
        for (const Case& c : cases)
        {
            TileInfo found{};
            EXPECT_EQ(system->FindTileAlongLine(c.from, c.to, found), c.found) << c.from.row << "," << c.from.column;
            EXPECT_EQ(found.row, c.at.row) << c.from.row << "," << c.from.column;
            EXPECT_EQ(found.column, c.at.column) << c.from.row << "," << c.from.column;
        }
        TileInfo found{};
        ASSERT_TRUE(system->FindTileOfBrushAlongLine(TileIndex::Make(1, 1), TileIndex::Make(4, 4), nullptr, found));
        EXPECT_EQ(found.row, 4) << "a null brush finds the first empty cell";
        EXPECT_EQ(found.tile.Get(), nullptr);
        ASSERT_TRUE(system->FindTileWithFlagsAlongLine(TileIndex::Make(4, 4), TileIndex::Make(0, 0), TileFlags::kProcedural, found));
        EXPECT_EQ(found.row, 3);
        EXPECT_EQ(found.tile.Get(), system->GetTile(3, 3).Get());
    });
}

// A line that leaves the grid, or starts outside it, is searched along its
// cells inside the grid only: a cell outside is never tested, nor taken as
// the empty cell a null brush looks for.
TEST_F(TileEditingTest, SearchesAlongALineTestOnlyItsCellsInsideTheGrid)
{
    Ref<TileSystem> system = MakeGrid(3, 3, 2, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 1, true);
    // Every cell holds a tile of the brush except (0, 1).
    for (int32_t row = 0; row < 3; ++row)
    {
        for (int32_t column = 0; column < 3; ++column)
        {
            if (row == 0 && column == 1)
                continue;
            Ref<TileData> tile = PutTile(system, row, column, tileset, 0);
            Script([&] { tile->brush = brush; });
        }
    }
    struct Case
    {
        TileIndex from;
        TileIndex to;
        TileIndex emptyFound; // the first empty cell inside the grid, or (-1, -1)
        int tested;           // cells inside the grid a refusing test is given
    };
    const Case cases[] = {
        {{1, 1}, {1, 6}, {-1, -1}, 1},     // leaves on the right
        {{2, 2}, {-4, 2}, {-1, -1}, 2},    // leaves at the top
        {{-3, 1}, {2, 1}, {0, 1}, 3},      // comes in from above
        {{-3, -3}, {2, 2}, {-1, -1}, 3},   // in at the top left corner
        {{1, 5}, {1, -5}, {-1, -1}, 3},    // across, from outside to outside
        {{5, 5}, {9, 9}, {-1, -1}, 0},     // never inside
        // Ends as far out as an int goes: only the cells in the grid are walked.
        {{1, 1}, {1, INT32_MAX}, {-1, -1}, 1},
        {{2, 2}, {INT32_MIN, 2}, {-1, -1}, 2},
        {{INT32_MIN, 1}, {2, 1}, {0, 1}, 3},
        {{INT32_MIN, INT32_MIN}, {2, 2}, {-1, -1}, 3},
        {{1, INT32_MAX}, {1, INT32_MIN}, {-1, -1}, 3},
        {{0, 0}, {2, INT32_MAX}, {0, 1}, 2}, // rises two rows over the whole int range
        {{1, -100000}, {1, 100000}, {-1, -1}, 3},
    };
    TileTest refusing = [](void* state, const Ref<TileData>&) {
        ++*static_cast<int*>(state);
        return false;
    };
    Script([&] {
        for (const Case& c : cases)
        {
            TileInfo found{};
            int tested = 0;
            EXPECT_FALSE(system->FindTileAlongLine(c.from, c.to, refusing, &tested, found));
            EXPECT_EQ(tested, c.tested) << c.from.row << "," << c.from.column << " to " << c.to.row << "," << c.to.column;
            EXPECT_EQ(system->FindTileOfBrushAlongLine(c.from, c.to, nullptr, found), c.emptyFound.row >= 0);
            EXPECT_EQ(TileIndex::Make(found.row, found.column), c.emptyFound)
                << c.from.row << "," << c.from.column << " to " << c.to.row << "," << c.to.column;
            EXPECT_EQ(found.tile.Get(), nullptr);
        }
    });
}

TEST_F(TileEditingTest, RefreshingEveryTileReportsProgressEveryRowThenOneAgainAndPutsTheSwitchBack)
{
    Ref<TileSystem> system = MakeGrid(10, 10, 5, 5);
    Ref<Tileset> tileset = MakeTileset(2);
    Ref<TilesetBrush> brush = MakeBrush(tileset, 1, true);
    Script([&] {
        // One tile in each of the four chunks makes them exist.
        for (int32_t row : {0, 9})
            for (int32_t column : {0, 9})
                brush->Paint(system, row, column);
    });
    Ref<ProgressHooks> hooks;
    Script([&] { hooks = Durnex::New<ProgressHooks>(); });
    EditorHooks::set_Current(hooks);
    Engine().editor = true;
    Engine().playing = false;
    EditorHooks::ProgressEnabled = false;
    Script([&] { system->RefreshAllTiles(RefreshOptions::kForce); });
    const std::vector<float> expected = {0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.6F, 0.7F, 0.8F, 0.9F, 1.0F, 1.0F};
    ASSERT_EQ(ProgressHooks::Fractions().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(ProgressHooks::Fractions()[i], expected[i]) << i;
    EXPECT_EQ(hooks->hides, 1);
    EXPECT_FALSE(EditorHooks::ProgressEnabled) << "put back";

    // In the player progress stays off.
    Engine().editor = false;
    Engine().playing = true;
    ProgressHooks::Fractions().clear();
    Script([&] { system->RefreshAllTiles(0); });
    EXPECT_TRUE(ProgressHooks::Fractions().empty());
}
// Whatever ends a resize or a refresh of every tile - a size refused, a
// handler's error, or the hook that hides the progress raising - the display
// is cleared once, the switch is put back and the error reaches the caller.
TEST_F(TileEditingTest, AnErrorEndingAResizeOrARefreshStillClearsTheProgressAndReachesTheCaller)
{
    enum Ending
    {
        kSizeRefused,
        kHandlerFails,
        kHideFails,
        kHandlerAndHideFail,
    };
    struct EndingCase
    {
        const char* name;
        bool resize; // else every tile refreshed
        Ending ending;
        const char* raised;
    };
    const EndingCase cases[] = {
        {"a resize to chunks of width 0", true, kSizeRefused, "DivideByZeroException"},
        {"a resize whose erase handler fails", true, kHandlerFails, "InvalidOperationException"},
        {"a resize whose hook fails to hide", true, kHideFails, "NotSupportedException"},
        {"a resize whose handler and hook fail", true, kHandlerAndHideFail, "NotSupportedException"},
        {"a refresh whose paint handler fails", false, kHandlerFails, "InvalidOperationException"},
        {"a refresh whose hook fails to hide", false, kHideFails, "NotSupportedException"},
        {"a refresh whose handler and hook fail", false, kHandlerAndHideFail, "NotSupportedException"},
    };
    Engine().editor = true;
    Engine().playing = false;
    for (const EndingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto [system, tileset, brush] = MakePaintedCorners();
        Ref<ProgressHooks> hooks;
        Script([&] { hooks = Durnex::New<ProgressHooks>(); });
        hooks->failOnHide = c.ending == kHideFails || c.ending == kHandlerAndHideFail;
        EditorHooks::set_Current(hooks);
        EditorHooks::ProgressEnabled = false;
        const bool handlerFails = c.ending == kHandlerFails || c.ending == kHandlerAndHideFail;
        Ref<TilePaintedEventHandler> painted = TilePaintedEventHandler::Create<&ThrowingHandler>();
        Ref<WillEraseTileEventHandler> erasing = WillEraseTileEventHandler::Create<&ThrowingEraseHandler>();
        if (handlerFails && c.resize)
            PaintingUtility::WillEraseTile += erasing;
        if (handlerFails && !c.resize)
            PaintingUtility::TilePainted += painted;
        const int32_t chunkWidth = c.ending == kSizeRefused ? 0 : 2;
        const std::string raised = RaisedName([&] {
            if (c.resize)
                TileSystemResizer::Resize(system, 2, 2, 0, 0, chunkWidth, 2, false);
            else
                system->RefreshAllTiles(RefreshOptions::kForce);
        });
        PaintingUtility::WillEraseTile -= erasing;
        PaintingUtility::TilePainted -= painted;
        EditorHooks::set_Current(nullptr);
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(hooks->hides, 1);
        EXPECT_FALSE(EditorHooks::ProgressEnabled) << "put back";
    }
}
} // namespace
} // namespace TileEditingTests
