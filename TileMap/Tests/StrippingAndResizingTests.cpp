// Stripping a tile system of its editing data (presets, option bits and
// what each removes) and resizing its grid while keeping its tiles.
#include <algorithm>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/StrippingUtility.h"
#include "TileMap/TestSupport/TileSceneFixture.h"
#include "TileMap/TileSystemResizer.h"

namespace StrippingAndResizingTests
{
namespace
{
using namespace TileMapTest;
using E::Vector3;

std::vector<TileIndex>& Erased()
{
    static std::vector<TileIndex> s_Erased;
    return s_Erased;
}
void OnWillErase(WillEraseTileEventArgs args)
{
    Erased().push_back(args.Index);
}

// A script brush that, once armed, stores a tile in another cell each time
// it prepares one (as a brush spreading decorations around its tiles may):
// the stored tile carries an object of its own and the brush given for it.
class ResizeSproutingBrush : public EmptyBrush
{
public:
    bool Armed;
    int32_t SproutRow;
    int32_t SproutColumn;
    Ref<Brush> SproutBrush;

    static std::vector<Ref<E::GameObject>>& Sprouts()
    {
        static std::vector<Ref<E::GameObject>> s_Sprouts;
        return s_Sprouts;
    }
    void PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation) override
    {
        EmptyBrush::PrepareTileData(context, tile, variation);
        if (!Armed)
            return;
        Ref<TileData> source = Durnex::New<TileData>();
        // What a refresh of its brush prepares again: no repaint of its own.
        source->flags = TileFlags::kPrepared | (SproutBrush ? static_cast<uint32_t>(SproutBrush->get_Flags()) : 0u);
        source->brush = SproutBrush;
        source->gameObject = Durnex::New<E::GameObject>(S("Sprout"));
        Sprouts().push_back(source->gameObject);
        context->get_TileSystem()->SetTile(SproutRow, SproutColumn, source);
    }
};

// Hooks whose progress display, at one step of a resize, sets the system up
// again (as a tool resetting the map from its progress window may): a grid
// of SetUpSize x SetUpSize cells in chunks of SetUpChunk x SetUpChunk.
class ResizeSettingUpHooks : public EditorHooks
{
public:
    Ref<TileSystem> Target;
    Ref<System::String> AtStep;
    int32_t SetUpSize;
    int32_t SetUpChunk;

    void ShowProgress(Ref<System::String>, Ref<System::String> message, float) override
    {
        if (!Target || Durnex::StringToUtf8(message) != Durnex::StringToUtf8(AtStep))
            return;
        Ref<TileSystem> system = Target;
        Target = nullptr;
        system->Initialise(SetUpSize, SetUpSize, SetUpChunk, SetUpChunk, system->CellSize);
    }
};

class StrippingAndResizingTest : public TileSceneFixture
{
protected:
    void SetUp() override
    {
        TileSceneFixture::SetUp();
        Erased().clear();
        ResizeSproutingBrush::Sprouts().clear();
        if (Durnex::ClassOf<ResizeSproutingBrush>() == nullptr)
            Durnex::ClassBuilder<ResizeSproutingBrush>(Durnex::FindOpenImage(kTileMapImageName), "Tests", "ResizeSproutingBrush")
                .Parent<EmptyBrush>()
                .Field("Armed", &ResizeSproutingBrush::Armed)
                .Field("SproutRow", &ResizeSproutingBrush::SproutRow)
                .Field("SproutColumn", &ResizeSproutingBrush::SproutColumn)
                .Field("SproutBrush", &ResizeSproutingBrush::SproutBrush)
                .Build();
        if (Durnex::ClassOf<ResizeSettingUpHooks>() == nullptr)
            Durnex::ClassBuilder<ResizeSettingUpHooks>(Durnex::FindOpenImage(kTileMapImageName), "Tests", "ResizeSettingUpHooks")
                .Parent<EditorHooks>()
                .Field("Target", &ResizeSettingUpHooks::Target)
                .Field("AtStep", &ResizeSettingUpHooks::AtStep)
                .Field("SetUpSize", &ResizeSettingUpHooks::SetUpSize)
                .Field("SetUpChunk", &ResizeSettingUpHooks::SetUpChunk)
                .Build();
    }
    void TearDown() override
    {
        ResizeSproutingBrush::Sprouts().clear();
        TileSceneFixture::TearDown();
    }
    Ref<TilesetBrush> MakeBrush(int32_t number, bool procedural)
    {
        Ref<Tileset> tileset = MakeTileset(2);
        Ref<TilesetBrush> brush;
        Script([&] {
            brush = E::ScriptableObject::CreateInstance<TilesetBrush>();
            brush->set_Tileset(tileset);
            brush->TileNumber = number;
            brush->ProceduralMode = procedural ? 1 : 2;
        });
        return brush;
    }
    int StrippingErrors()
    {
        int count = 0;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            if (entry.kind == kLogKindError && entry.message == TileSystem::kStrippingPresetText)
                ++count;
        return count;
    }
    static bool Alive(const Ref<E::Object>& object)
    {
        bool alive = false;
        Script([&] { alive = static_cast<bool>(object); });
        return alive;
    }
};

TEST_F(StrippingAndResizingTest, PresetsGiveTheirOptionsAndSwitchingToCustomStartsFromThem)
{
    Ref<TileSystem> system = MakeTileSystem();
    const struct
    {
        int32_t preset, options;
    } presets[] = {{0, 0x1AF}, {1, 0x1AE}, {2, 0xA8}, {3, 0xA0}, {4, 0xFFFF}, {5, 0}, {7, 0}, {-1, 0}};
    for (const auto& p : presets)
    {
        system->set_StrippingPreset(p.preset);
        EXPECT_EQ(system->get_EffectiveStrippingOptions(), p.options) << "preset " << p.preset;
    }
    system->set_StrippingPreset(0);
    system->set_StrippingPreset(TileSystem::kCustomStrippingPreset);
    EXPECT_EQ(system->StrippingOptions, 0x1AF);
    EXPECT_TRUE(system->get_StripSystemComponent());
    EXPECT_FALSE(system->get_StripEmptyObjects());

    const struct
    {
        int32_t value, normalised;
    } normalised[] = {{0x1, 0xF}, {0x10, 0x90}, {0x40, 0x6E}, {0x2, 0xE}, {0x4, 0xC}, {0x100, 0x100}, {0, 0}};
    for (const auto& n : normalised)
        EXPECT_EQ(TileSystem::NormaliseStrippingOptions(n.value), n.normalised) << n.value;

    system->SetStrippingOptions(0);
    EXPECT_EQ(system->StrippingOptions, 0);
    system->set_StripChunks(true);
    EXPECT_EQ(system->StrippingOptions, 0x6E);
    system->set_StripChunks(false);
    EXPECT_EQ(system->StrippingOptions, 0x2E) << "clearing takes the bit alone";
    system->SetStrippingOptions(0x10);
    EXPECT_EQ(system->StrippingOptions, 0x90);
    EXPECT_EQ(StrippingErrors(), 0);

    // Under a preset the options stay and an error names the system.
    system->set_StrippingPreset(2);
    Script([&] {
        system->set_StripTileData(true);
        system->SetStrippingOptions(0x1);
    });
    EXPECT_EQ(system->StrippingOptions, 0x90);
    EXPECT_EQ(system->get_EffectiveStrippingOptions(), 0xA8);
    EXPECT_EQ(StrippingErrors(), 2);
}

TEST_F(StrippingAndResizingTest, StrippingChunksMovesTileObjectsOutUnlessTheChunksAreKeptForCombining)
{
    Ref<TilesetBrush> brush = MakeBrush(1, false);
    for (int32_t combineMethod : {1, 0})
    {
        Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
        Ref<Chunk> chunk;
        Ref<E::GameObject> object;
        Script([&] {
            system->CombineMethod = combineMethod;
            object = brush->Paint(system, 0, 0)->gameObject;
            chunk = system->GetChunk(0, 0);
            system->StrippingPreset = TileSystem::kCustomStrippingPreset;
            system->StrippingOptions = 0x40;
            StrippingUtility::ApplyStripping(system);
        });
        RunDelayedCalls();
        if (combineMethod == 1)
        {
            EXPECT_TRUE(Alive(chunk)) << "bit 6 does nothing while the chunks are kept";
            EXPECT_NE(system->Chunks.Get(), nullptr);
            EXPECT_TRUE(system->IsEditable);
        }
        else
        {
            EXPECT_FALSE(Alive(chunk));
            EXPECT_EQ(system->Chunks.Get(), nullptr);
            EXPECT_FALSE(system->IsEditable);
            ASSERT_TRUE(Alive(object));
            Script([&] { EXPECT_EQ(object->get_transform()->get_parentTransform().Get(), system->get_transform().Get()); });
        }
    }
}

TEST_F(StrippingAndResizingTest, EmptyChunkObjectsGoAndTheFinalStepsDropRecordsMapAndBrushes)
{
    Ref<TilesetBrush> procedural = MakeBrush(1, true);
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<Tileset> tileset = MakeTileset(2);
    // A chunk of tiles without objects and without a mesh child counts as bare.
    PutTile(system, 3, 3, tileset, 0);
    Ref<Chunk> bare = system->GetChunk(3, 3);
    Ref<Chunk> painted;
    Script([&] {
        procedural->Paint(system, 0, 0);
        painted = system->GetChunk(0, 0);
        system->StrippingPreset = TileSystem::kCustomStrippingPreset;
        system->StrippingOptions = 0x20 | 0x8;
        StrippingUtility::ApplyStripping(system);
    });
    RunDelayedCalls();
    EXPECT_FALSE(Alive(bare));
    EXPECT_TRUE(Alive(painted)) << "its mesh child keeps it";
    Script([&] { EXPECT_EQ(painted->Tiles->Length(), 4); });
    EXPECT_EQ((*painted->Tiles)[0]->brush.Get(), nullptr) << "brush references dropped";
    EXPECT_NE(system->Chunks.Get(), nullptr);

    // The final steps of preset 1: records, chunk components and the map go.
    Script([&] {
        system->StrippingPreset = 1;
        system->ApplyRuntimeStripping = true;
        StrippingUtility::ApplyFinalStripping(system);
    });
    RunDelayedCalls();
    EXPECT_EQ(painted->Tiles.Get(), nullptr);
    EXPECT_FALSE(Alive(painted)) << "the chunk component";
    EXPECT_EQ(system->Chunks.Get(), nullptr);
    EXPECT_FALSE(system->IsEditable);
    EXPECT_FALSE(system->ApplyRuntimeStripping);
    EXPECT_TRUE(Alive(system)) << "preset 1 keeps the component";
}

TEST_F(StrippingAndResizingTest, ResizingWithOffsetsMovesTilesToTheirNewCellsAtTheSameWorldPlaceOrKeepsTheSystemInPlace)
{
    Ref<TilesetBrush> brush = MakeBrush(1, false);
    for (bool keepWorld : {true, false})
    {
        Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
        Script([&] { system->get_transform()->set_localPosition(Vector3{10, 20, 0}); });
        Ref<TileData> tile;
        Vector3 worldBefore{};
        Vector3 objectBefore{};
        Script([&] {
            tile = brush->Paint(system, 0, 0);
            worldBefore = system->WorldPositionOf(0, 0, true);
            objectBefore = tile->gameObject->get_transform()->get_position();
            EXPECT_FALSE(TileSystemResizer::WouldEraseTiles(system, 4, 4, 0, 0));
            TileSystemResizer::Resize(system, 5, 6, 1, 2, 3, 3, keepWorld);
        });
        Script([&] {
            EXPECT_EQ(system->RowCount, 5);
            EXPECT_EQ(system->ColumnCount, 6);
            EXPECT_EQ(system->ChunkWidth, 3);
            EXPECT_EQ(system->GetTile(1, 2).Get(), tile.Get()) << "the record moved to (1, 2)";
            EXPECT_EQ(system->GetTile(0, 0).Get(), nullptr);
            EXPECT_EQ(system->CountTiles(), 1);
            const Vector3 local = system->get_transform()->get_localPosition();
            const Vector3 worldAfter = system->WorldPositionOf(1, 2, true);
            if (keepWorld)
            {
                EXPECT_NEAR(worldAfter.x, worldBefore.x, 1e-4F);
                EXPECT_NEAR(worldAfter.y, worldBefore.y, 1e-4F);
                const Vector3 objectAfter = tile->gameObject->get_transform()->get_position();
                EXPECT_NEAR(objectAfter.x, objectBefore.x, 1e-4F);
                EXPECT_NEAR(objectAfter.y, objectBefore.y, 1e-4F);
            }
            else
            {
                EXPECT_NEAR(local.x, 10.0F, 1e-5F) << "the system stays";
                EXPECT_NEAR(local.y, 20.0F, 1e-5F);
                EXPECT_NEAR(worldAfter.x, worldBefore.x + 2.0F, 1e-4F);
            }
            EXPECT_EQ(tile->gameObject->get_transform()->get_parentTransform().Get(), system->GetChunk(1, 2)->get_transform().Get());
        });
    }
}

TEST_F(StrippingAndResizingTest, ShrinkingErasesTheRowsOutsideAndRefreshesTheirNeighboursFirst)
{
    Ref<TilesetBrush> brush = MakeBrush(1, false);
    Ref<TileSystem> system = MakeGrid(10, 3, 3, 5);
    Ref<TilePaintedEventHandler> none;
    Ref<WillEraseTileEventHandler> onErase = WillEraseTileEventHandler::Create<&OnWillErase>();
    TileIndex min{};
    TileIndex max{};
    Script([&] {
        EXPECT_FALSE(TileSystemResizer::GetTileBounds(system, min, max)) << "no tiles yet";
        for (int32_t row = 0; row < 10; ++row)
            brush->Paint(system, row, 1);
        // Row 4 looks stale: only a refresh of the erased rows' neighbours repaints it.
        system->GetTile(4, 1)->tilesetIndex = 0;
        system->GetTile(2, 1)->tilesetIndex = 0;
        ASSERT_TRUE(TileSystemResizer::GetTileBounds(system, min, max));
        EXPECT_TRUE(TileSystemResizer::WouldEraseTiles(system, 5, 3, 0, 0));
        EXPECT_FALSE(TileSystemResizer::WouldEraseTiles(system, 10, 3, 0, 0));
    });
    EXPECT_EQ(min, TileIndex::Make(0, 1));
    EXPECT_EQ(max, TileIndex::Make(9, 1));
    PaintingUtility::WillEraseTile += onErase;
    Script([&] { TileSystemResizer::Resize(system, 5, 3, 0, 0, 3, 5, false); });
    PaintingUtility::WillEraseTile -= onErase;
    // Row 4's record is replaced by its repaint right after row 5 went: the
    // neighbours are refreshed as the erasing goes, before anything is copied.
    EXPECT_EQ(Erased(), (std::vector<TileIndex>{{5, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}));
    Script([&] {
        EXPECT_EQ(system->CountTiles(), 5);
        EXPECT_EQ(system->GetTile(4, 1)->tilesetIndex, 1) << "refreshed as a neighbour of row 5";
        EXPECT_EQ(system->GetTile(2, 1)->tilesetIndex, 0) << "not a neighbour of an erased tile";
    });
}

// A script brush refreshed as the erasing goes may paint again outside the
// new area: in a chunk it makes ahead of the walk, in a cell the walk has
// passed, or (two tiles painting each other's cell) without end. Every tile
// it paints there is erased all the same, its object with it, and a brush
// that never stops is cut short with one warning.
TEST_F(StrippingAndResizingTest, TilesABrushPaintsOutsideTheNewAreaWhileItIsErasedAreErasedToo)
{
    struct Sprouter
    {
        TileIndex at;     // the brush's own tile
        TileIndex sprout; // the cell it paints whenever it is refreshed
        int other;        // the sprouter whose brush the painted tile gets; -1 none
    };
    struct Case
    {
        const char* name;
        std::vector<Sprouter> sprouters;
        std::vector<TileIndex> plain; // tiles of a brush that paints nowhere else
        int32_t survivors;
        bool warned;
    };
    const Case cases[] = {
        // Erasing (0, 2) refreshes (0, 1), which paints in chunk column 3, made after the walk listed the row's chunks.
        {"a chunk made ahead", {{{0, 1}, {0, 6}, -1}}, {{0, 2}, {1, 0}}, 2, false},
        // Erasing (1, 2) refreshes (1, 1), which paints in row 0, already walked.
        {"a cell walked", {{{1, 1}, {0, 3}, -1}}, {{1, 2}}, 1, false},
        // Two tiles outside painting each other's cell as the other goes.
        {"painting without end", {{{0, 4}, {0, 5}, 1}, {{0, 5}, {0, 4}, 0}}, {{0, 0}}, 1, true},
    };
    Ref<WillEraseTileEventHandler> onErase = WillEraseTileEventHandler::Create<&OnWillErase>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Erased().clear();
        ResizeSproutingBrush::Sprouts().clear();
        m_Log->Clear();
        Ref<TileSystem> system = MakeGrid(2, 8, 2, 2);
        std::vector<Ref<ResizeSproutingBrush>> brushes;
        Ref<EmptyBrush> plain;
        Script([&] {
            plain = E::ScriptableObject::CreateInstance<EmptyBrush>();
            for (size_t i = 0; i < c.sprouters.size(); ++i)
                brushes.push_back(E::ScriptableObject::CreateInstance<ResizeSproutingBrush>());
            for (size_t i = 0; i < c.sprouters.size(); ++i)
            {
                const Sprouter& s = c.sprouters[i];
                brushes[i]->SproutRow = s.sprout.row;
                brushes[i]->SproutColumn = s.sprout.column;
                brushes[i]->SproutBrush = s.other >= 0 ? Ref<Brush>(brushes[s.other]) : Ref<Brush>();
                brushes[i]->Paint(system, s.at.row, s.at.column);
            }
            for (const TileIndex& cell : c.plain)
                plain->Paint(system, cell.row, cell.column);
            for (const Ref<ResizeSproutingBrush>& brush : brushes)
                brush->Armed = true;
        });
        PaintingUtility::WillEraseTile += onErase;
        Script([&] { TileSystemResizer::Resize(system, 2, 2, 0, 0, 2, 2, false); });
        PaintingUtility::WillEraseTile -= onErase;
        RunDelayedCalls();

        // Every tile outside went through one erase (its event raised), the painted ones included.
        ASSERT_FALSE(ResizeSproutingBrush::Sprouts().empty()) << "the brush painted while the tiles went";
        auto outside = [](const TileIndex& cell) { return cell.row >= 2 || cell.column >= 2; };
        size_t expected = ResizeSproutingBrush::Sprouts().size();
        expected += static_cast<size_t>(std::count_if(c.plain.begin(), c.plain.end(), outside));
        for (const Sprouter& s : c.sprouters)
            expected += outside(s.at) ? 1u : 0u;
        EXPECT_EQ(static_cast<size_t>(std::count_if(Erased().begin(), Erased().end(), outside)), expected);
        for (const Ref<E::GameObject>& object : ResizeSproutingBrush::Sprouts())
            EXPECT_FALSE(Alive(Ref<E::Object>(object))) << "a painted tile's object is left in the scene";
        Script([&] {
            EXPECT_EQ(system->CountTiles(), c.survivors);
            for (size_t i = 0; i < c.sprouters.size(); ++i)
            {
                if (!outside(c.sprouters[i].at))
                {
                    EXPECT_EQ(system->GetTile(c.sprouters[i].at)->brush.Get(), static_cast<Brush*>(brushes[i].Get()));
                }
            }
        });
        EXPECT_EQ(m_Log->CountContaining(TileSystemResizer::kKeptPaintingOutsideText), c.warned ? 1u : 0u);
        EXPECT_TRUE(Errors().empty());
    }
}

// A handler may set the system up again in the middle of a resize: the
// chunk objects the set-up replaced, the old ones or those the resize made,
// are destroyed all the same (with one warning), and the tiles whose
// records the set-up left a cell for are stored in it. The objects of the
// tiles whose records it dropped stay under the system.
TEST_F(StrippingAndResizingTest, ASetUpByAHandlerDuringAResizeLeavesNoChunkObjectBehind)
{
    struct Case
    {
        const char* step;
        int32_t setUpSize;
        int32_t setUpChunk;
        bool kept[2]; // the tiles painted at (0, 0) and (3, 3), at (2, 2) and (5, 5) after the resize
    };
    const Case cases[] = {
        {"Erasing the tiles outside the new area...", 6, 3, {false, false}},
        {"Collecting the tiles that stay...", 6, 3, {false, false}},
        {"Detaching tile objects...", 6, 3, {true, true}},
        // Before the first row is stored: the tiles go to the set-up's chunks where it has their cells.
        {"Storing the tiles in their new chunks...", 6, 3, {true, true}},
        {"Storing the tiles in their new chunks...", 4, 2, {true, false}},
        {"Finishing the tiles...", 6, 3, {false, false}},
    };
    Ref<TilesetBrush> brush = MakeBrush(1, false);
    // Progress is shown in the editor outside play only.
    Engine().editor = true;
    Engine().playing = false;
    Ref<ResizeSettingUpHooks> hooks;
    Script([&] {
        hooks = Durnex::New<ResizeSettingUpHooks>();
        EditorHooks::set_Current(hooks);
    });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.setUpSize));
        m_Log->Clear();
        Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
        Ref<TileData> tiles[2];
        std::vector<Ref<E::GameObject>> oldChunks;
        Script([&] {
            tiles[0] = brush->Paint(system, 0, 0);
            tiles[1] = brush->Paint(system, 3, 3);
            for (const Ref<Chunk>& chunk : *system->Chunks)
                if (chunk)
                    oldChunks.push_back(chunk->get_ownerGameObject());
            hooks->Target = system;
            hooks->AtStep = S(c.step);
            hooks->SetUpSize = c.setUpSize;
            hooks->SetUpChunk = c.setUpChunk;
            TileSystemResizer::Resize(system, 6, 6, 2, 2, 3, 3, false);
        });
        ASSERT_EQ(oldChunks.size(), 2u);
        for (const Ref<E::GameObject>& chunk : oldChunks)
            EXPECT_FALSE(Alive(Ref<E::Object>(chunk))) << "an old chunk object is left in the scene";
        Script([&] {
            EXPECT_FALSE(static_cast<bool>(hooks->Target)) << "the set-up was made";
            EXPECT_EQ(system->CountTiles(), (c.kept[0] ? 1 : 0) + (c.kept[1] ? 1 : 0));
            int32_t held = 0;
            for (const Ref<Chunk>& chunk : *system->Chunks)
                held += chunk ? 1 : 0;
            int32_t chunkObjects = 0;
            Ref<E::Transform> systemTransform = system->get_transform();
            for (int32_t i = 0; i < systemTransform->get_childCount(); ++i)
            {
                Ref<Chunk> chunk = systemTransform->GetChild(i)->GetComponent<Chunk>();
                if (!chunk)
                    continue;
                ++chunkObjects;
                EXPECT_EQ(system->GetChunk(chunk->FirstRow, chunk->FirstColumn).Get(), chunk.Get())
                    << "a chunk object the system does not hold";
            }
            EXPECT_EQ(chunkObjects, held);
            const TileIndex cells[2] = {{2, 2}, {5, 5}};
            for (int i = 0; i < 2; ++i)
            {
                const Ref<TileData>& tile = tiles[i];
                ASSERT_TRUE(static_cast<bool>(tile->gameObject)) << "a tile's object went";
                Ref<E::Transform> father = tile->gameObject->get_transform()->get_parentTransform();
                if (c.kept[i])
                {
                    EXPECT_EQ(system->GetTile(cells[i]).Get(), tile.Get());
                    EXPECT_EQ(father.Get(), system->GetChunk(cells[i])->get_transform().Get());
                }
                else
                {
                    EXPECT_EQ(father.Get(), systemTransform.Get()) << "tile " << i;
                }
            }
        });
        EXPECT_EQ(m_Log->CountContaining(TileSystemResizer::kSetUpWhileResizingText), 1u);
        // The resize's warning is the one: the set-up's own stays silent.
        EXPECT_EQ(m_Log->CountContaining(TileSystem::kSetUpDroppedTilesText), 0u);
        EXPECT_TRUE(Errors().empty());
    }
    Script([&] { EditorHooks::set_Current(nullptr); });
    Engine().editor = false;
    Engine().playing = true;
}

// Setting up a system that holds tiles again, or resetting it while it
// keeps its empty chunks, leaves no chunk object behind: the chunks of the
// replaced grid go with their mesh objects, the tile objects they carried
// stay under the system, and a set-up that drops tiles warns once.
TEST_F(StrippingAndResizingTest, ASetUpOrResetOfAPaintedSystemLeavesNoChunkObjectBehind)
{
    struct Case
    {
        const char* label;
        bool reset;
        size_t warnings;
    };
    const Case cases[] = {{"set up again", false, 1}, {"reset", true, 0}};
    Ref<TilesetBrush> objectBrush = MakeBrush(1, false);
    Ref<TilesetBrush> meshBrush = MakeBrush(1, true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        m_Log->Clear();
        Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
        system->DestroyEmptyChunks = false;
        Ref<TileData> objectTile;
        Ref<E::GameObject> tileObject;
        std::vector<Ref<E::GameObject>> oldObjects;
        Script([&] {
            objectTile = objectBrush->Paint(system, 0, 0);
            meshBrush->Paint(system, 3, 3);
            tileObject = objectTile->gameObject;
            for (const Ref<Chunk>& chunk : *system->Chunks)
            {
                if (!chunk)
                    continue;
                oldObjects.push_back(chunk->get_ownerGameObject());
                if (Ref<ProceduralMesh> mesh = chunk->get_ProceduralMesh())
                    oldObjects.push_back(mesh->get_ownerGameObject());
            }
            if (c.reset)
                system->Reset(6, 6, 3, 3, Vector3{1, 1, 1});
            else
                system->Initialise(6, 6, 3, 3, Vector3{1, 1, 1});
        });
        ASSERT_EQ(oldObjects.size(), 3u) << "two chunks and the mesh object of one";
        for (const Ref<E::GameObject>& object : oldObjects)
            EXPECT_FALSE(Alive(Ref<E::Object>(object))) << "an object of the replaced grid is left in the scene";
        Script([&] {
            EXPECT_EQ(system->Chunks->Length(), 4);
            EXPECT_EQ(system->CountTiles(), 0);
            Ref<E::Transform> systemTransform = system->get_transform();
            for (int32_t i = 0; i < systemTransform->get_childCount(); ++i)
                EXPECT_FALSE(systemTransform->GetChild(i)->GetComponent<Chunk>()) << "a chunk object the system does not hold";
            if (!c.reset)
            {
                ASSERT_TRUE(static_cast<bool>(tileObject)) << "the tile's object went";
                EXPECT_EQ(tileObject->get_transform()->get_parentTransform().Get(), systemTransform.Get());
            }
        });
        EXPECT_EQ(m_Log->CountContaining(TileSystem::kSetUpDroppedTilesText), c.warnings);
        EXPECT_TRUE(Errors().empty());
    }
}

// A size the new grid cannot take raises before anything changes: the
// tiles keep their cells, records, objects and chunks.
TEST_F(StrippingAndResizingTest, ASizeTheNewGridCannotTakeRaisesWithEveryTileInPlace)
{
    Ref<TilesetBrush> brush = MakeBrush(1, false);
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<TileData> tiles[2];
    Script([&] {
        tiles[0] = brush->Paint(system, 0, 0);
        tiles[1] = brush->Paint(system, 3, 3);
    });
    Ref<WillEraseTileEventHandler> onErase = WillEraseTileEventHandler::Create<&OnWillErase>();
    PaintingUtility::WillEraseTile += onErase;
    struct Case
    {
        int32_t rows, columns, chunkWidth, chunkHeight;
        const char* raised;
        const char* param;
    };
    const Case cases[] = {
        {-1, 4, 2, 2, "ArgumentOutOfRangeException", "rows"},
        {4, -3, 2, 2, "ArgumentOutOfRangeException", "columns"},
        {4, 4, -2, 2, "ArgumentOutOfRangeException", "chunkWidth"},
        {4, 4, 2, -1, "ArgumentOutOfRangeException", "chunkHeight"},
        {65536, 65536, 16, 16, "OutOfMemoryException", ""}, // more cells than an int counts
        {4, 4, 65536, 65536, "OutOfMemoryException", ""},
        {4, 4, INT32_MAX, INT32_MAX, "OutOfMemoryException", ""},
    };
    for (const Case& c : cases)
    {
        auto resize = [&] {
            TileSystemResizer::Resize(system, c.rows, c.columns, 0, 0, c.chunkWidth, c.chunkHeight, false);
        };
        EXPECT_EQ(RaisedName(resize), c.raised)
            << c.rows << " x " << c.columns << " in " << c.chunkWidth << " x " << c.chunkHeight;
        EXPECT_EQ(RaisedParam(resize), c.param);
        Script([&] {
            EXPECT_EQ(system->RowCount, 4);
            EXPECT_EQ(system->ChunkWidth, 2);
            EXPECT_EQ(system->CountTiles(), 2) << c.rows << " x " << c.columns;
            const TileIndex cells[2] = {{0, 0}, {3, 3}};
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_EQ(system->GetTile(cells[i]).Get(), tiles[i].Get());
                ASSERT_TRUE(static_cast<bool>(tiles[i]->gameObject));
                EXPECT_EQ(tiles[i]->gameObject->get_transform()->get_parentTransform().Get(),
                          system->GetChunk(cells[i])->get_transform().Get());
            }
        });
    }
    PaintingUtility::WillEraseTile -= onErase;
    EXPECT_EQ(Erased().size(), 0u) << "no tile was erased";
}

TEST_F(StrippingAndResizingTest, AnErrorEscapingTheResizePutsTheProgressSwitchBack)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Engine().editor = true;
    Engine().playing = false;
    EditorHooks::ProgressEnabled = false;
    EXPECT_EQ(RaisedName([&] { TileSystemResizer::Resize(system, 4, 4, 0, 0, 0, 2, false); }), "DivideByZeroException");
    EXPECT_FALSE(EditorHooks::ProgressEnabled);
    EditorHooks::ProgressEnabled = true;
    EXPECT_EQ(RaisedName([&] { TileSystemResizer::Resize(system, 4, 4, 0, 0, 2, 0, false); }), "DivideByZeroException");
    EXPECT_TRUE(EditorHooks::ProgressEnabled);
}
// The tile grid of a system whose counts from data multiply past the int
// range raises the out-of-memory exception instead of a wrapped size.
TEST_F(StrippingAndResizingTest, TheTileGridOfCountsWhoseProductNoArrayHoldsRaises)
{
    struct Case
    {
        int32_t rows, columns;
    };
    for (const Case& c : {Case{46341, 46341}, Case{65536, 65536}, Case{2, INT32_MAX}})
    {
        Ref<TileSystem> system = MakeGrid(2, 2, 2, 2);
        system->RowCount = c.rows;
        system->ColumnCount = c.columns;
        EXPECT_EQ(RaisedName([&] { TileSystemResizer::GetTileGrid(system); }), "OutOfMemoryException") << c.rows << " x " << c.columns;
        system->RowCount = 2;
        system->ColumnCount = 2;
    }
    Ref<TileSystem> system = MakeGrid(3, 4, 2, 2);
    Ref<Durnex::Array<Ref<TileData>>> grid;
    Script([&] { grid = TileSystemResizer::GetTileGrid(system); });
    EXPECT_EQ(grid->Length(), 12);
}
} // namespace
} // namespace StrippingAndResizingTests
