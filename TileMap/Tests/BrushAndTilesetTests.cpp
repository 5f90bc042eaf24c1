// Brush flags and labels, the brush kinds' tile preparation, aliases,
// tileset UV arithmetic, the tile mesh cache, metrics, and the neighbour
// mask arithmetic with the autotile piece table.
#include <set>
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/OrientationUtility.h"
#include "TileMap/Brushes/OrientedBrush.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace BrushAndTilesetTests
{
namespace
{
using namespace TileMapTest;

class BrushAndTilesetTest : public TileSceneFixture
{
protected:
    // Makes a named asset inside Script, so an exception during creation is reported as a test
    // failure rather than escaping.
    template<class T>
    Ref<T> Create(const char* name)
    {
        Ref<T> asset;
        Script([&] {
            asset = E::ScriptableObject::CreateInstance<T>();
            asset->set_name(S(name));
        });
        return asset;
    }
};

// Copies to a std::vector so that EXPECT_EQ compares length, order and contents together.
std::vector<int32_t> Values(const Ref<Durnex::Array<int32_t>>& array)
{
    return std::vector<int32_t>(array->begin(), array->end());
}

TEST_F(BrushAndTilesetTest, UserFlagsAreNumberedOneToSixteenAndOthersRaise)
{
    Ref<TilesetBrush> brush = Create<TilesetBrush>("Grass");
    EXPECT_EQ(brush->ColliderKind, 1);
    EXPECT_EQ(Durnex::StringToUtf8(brush->Tag), Brush::kDefaultTag);
    EXPECT_TRUE(brush->ApplyFacingCorrection);
    brush->SetUserFlag(16, true);
    // Flag n sits at bit n - 1, so 16 is 1 << 15 = 0x8000 and flag 1 is 0x1.
    EXPECT_EQ(brush->Flags, 0x8000);
    EXPECT_TRUE(brush->HasUserFlag(16));
    brush->SetUserFlag(1, true);
    EXPECT_EQ(brush->Flags, 0x8001);
    brush->set_IsSolid(true);
    // Solid is a bit above the sixteen user flags, 0x80000, and setting it leaves 0x8001
    // untouched.
    EXPECT_EQ(brush->Flags, 0x88001);
    EXPECT_TRUE(brush->get_IsSolid());
    // The neighbours of both ends of the range, and a negative. The reader and the writer must
    // both refuse them, since an unchecked 17 would reach beyond the user bits.
    for (int32_t bad : {0, 17, -1})
    {
        EXPECT_EQ(RaisedName([&] { brush->HasUserFlag(bad); }), "ArgumentOutOfRangeException") << bad;
        EXPECT_EQ(RaisedParam([&] { brush->SetUserFlag(bad, true); }), "flag") << bad;
    }
    EXPECT_EQ(Durnex::StringToUtf8(brush->get_Label()), "Grass : Tileset Brush");
}

// The stored text is a semicolon list of any length, while callers index the result by flag; short
// lists are padded with empty strings and long ones are cut.
TEST_F(BrushAndTilesetTest, UserFlagLabelsAlwaysComeAsSixteen)
{
    Ref<TilesetBrush> brush = Create<TilesetBrush>("Labels");
    struct Case
    {
        const char* text;
        std::vector<std::string> firsts;
    };
    // Builds "L0;L1;...;L19", four labels more than fit, so L16 to L19 must be dropped.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += (i > 0 ? ";" : "") + std::string("L") + std::to_string(i);
    // The last case points into twenty, which therefore has to stay alive and unchanged through
    // the loop.
    const Case cases[] = {{nullptr, {}}, {"", {}}, {"water;lava", {"water", "lava"}},
                          {twenty.c_str(), {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "L11", "L12", "L13", "L14", "L15"}}};
    for (const Case& c : cases)
    {
        // Null and empty text are separate cases, and both must give sixteen empty labels.
        brush->UserFlagLabels = c.text != nullptr ? S(c.text) : nullptr;
        Ref<Durnex::Array<Ref<System::String>>> labels = brush->GetUserFlagLabels();
        ASSERT_EQ(labels->Length(), 16);
        for (int32_t i = 0; i < 16; ++i)
        {
            const std::string expected = static_cast<size_t>(i) < c.firsts.size() ? c.firsts[static_cast<size_t>(i)] : std::string();
            EXPECT_EQ(Durnex::StringToUtf8((*labels)[i]), expected) << (c.text ? c.text : "null") << " #" << i;
        }
    }
}

TEST_F(BrushAndTilesetTest, ATilesetBrushPreparesAProceduralTileOfItsNumber)
{
    Ref<Tileset> tileset = MakeTileset(4);
    Ref<TilesetBrush> brush = Create<TilesetBrush>("Stone");
    brush->set_Tileset(tileset);
    brush->TileNumber = 6;
    Ref<TileData> tile = Durnex::New<TileData>();
    Ref<BrushContext> context = Brush::get_SharedContext();

    // ProceduralMode is still at its initial value here, so the tileset's default decides and the
    // tile becomes procedural.
    tileset->ProceduralDefault = true;
    brush->PrepareTileData(context, tile, 0);
    EXPECT_TRUE(tile->get_Procedural());
    EXPECT_EQ(tile->flags & TileFlags::kPrepared, TileFlags::kPrepared);
    EXPECT_EQ(tile->tilesetIndex, 6);
    EXPECT_EQ(tile->tileset.Get(), tileset.Get());
    // Mode 2 refuses procedural although the tileset's default is still true. The same tile is
    // prepared again, so this also checks that the earlier procedural flag is taken off.
    brush->ProceduralMode = 2;
    brush->PrepareTileData(context, tile, 0);
    EXPECT_FALSE(tile->get_Procedural());

    // Mode 0 has to ask the tileset for its default, so a missing tileset raises; mode 1 answers
    // by itself.
    brush->ProceduralMode = 0;
    brush->set_Tileset(nullptr);
    EXPECT_EQ(RaisedName([&] { brush->PrepareTileData(context, tile, 0); }), "NullReferenceException");
    brush->ProceduralMode = 1;
    EXPECT_TRUE(brush->get_IsProcedural()) << "an explicit mode needs no tileset";
}

TEST_F(BrushAndTilesetTest, TilesetBrushesGiveTagAndLayerWhateverTheOverrideFlags)
{
    Ref<TilesetBrush> brush = Create<TilesetBrush>("Tagged");
    brush->Tag = S("Untagged");
    brush->Layer = 9;
    // The override is off and layer 9 must still reach the object.
    brush->OverrideLayer = false;
    Ref<TileData> tile = Durnex::New<TileData>();
    int32_t layer = 0;
    // The game object is created and read inside the guarded call because both go through the
    // engine and could raise.
    Script([&] {
        tile->gameObject = Durnex::New<E::GameObject>(S("tile"));
        brush->PostProcessTile(Brush::get_SharedContext(), tile);
        layer = tile->gameObject->get_layer();
    });
    EXPECT_EQ(layer, 9);
}

// The finishing step of the base brush does nothing without a tile or
// without a live tile object: no tag, no layer, no exception.
TEST_F(BrushAndTilesetTest, TheBaseFinishingStepLeavesAMissingTileOrObjectAlone)
{
    // Both overrides are on, so a step that failed to stop early would go on to the missing object
    // and raise.
    Ref<EmptyBrush> brush = Create<EmptyBrush>("Container");
    brush->OverrideTag = true;
    brush->Tag = S("Player");
    brush->OverrideLayer = true;
    brush->Layer = 5;
    Ref<TileData> withoutObject = Durnex::New<TileData>();
    Ref<TileData> withDestroyedObject = Durnex::New<TileData>();
    // Leaves a reference that is not null but whose object is destroyed, which a plain null check
    // would let through.
    Script([&] {
        withDestroyedObject->gameObject = Durnex::New<E::GameObject>(S("tile"));
        E::Object::DestroyImmediate(withDestroyedObject->gameObject);
    });
    const std::pair<const char*, Ref<TileData>> cases[] = {
        {"no tile", nullptr}, {"no object", withoutObject}, {"destroyed object", withDestroyedObject}};
    // An empty name means that nothing was raised.
    for (const auto& [what, tile] : cases)
        EXPECT_EQ(RaisedName([&] { brush->PostProcessTile(Brush::get_SharedContext(), tile); }), "") << what;
}

TEST_F(BrushAndTilesetTest, AnAliasForwardsToItsTargetAndWithoutOneHasNoFlags)
{
    Ref<AliasBrush> alias = Create<AliasBrush>("Alias");
    // Questions about an alias without a target get default answers, while the work further down,
    // preparing a tile or counting variations, raises.
    EXPECT_EQ(alias->get_Flags(), 0);
    EXPECT_FALSE(alias->HasUserFlag(1));
    EXPECT_FALSE(alias->CapabilityB());
    EXPECT_FALSE(alias->CapabilityC());
    EXPECT_TRUE(alias->CapabilityA());
    alias->set_Flags(0x3);
    // Reads the field and not get_Flags, to show that the refused write stored nothing.
    EXPECT_EQ(alias->Flags, 0) << "setting needs OverrideFlags";
    Ref<TileData> tile = Durnex::New<TileData>();
    EXPECT_EQ(RaisedName([&] { alias->PrepareTileData(Brush::get_SharedContext(), tile, 0); }), "NullReferenceException");
    EXPECT_EQ(RaisedName([&] { alias->CountVariations(0); }), "NullReferenceException");

    Ref<AutotileBrush> target = Create<AutotileBrush>("Target");
    target->Flags = 0x11;
    target->Group = 4;
    target->Static = true;
    target->Coalesce = CoalesceMode::Groups;
    target->GroupList = Durnex::Array<int32_t>::New(2);
    (*target->GroupList)[0] = 4;
    (*target->GroupList)[1] = 8;
    // From here get_Flags reads through to the target, giving 0x11, until OverrideFlags makes the
    // alias use its own value.
    alias->Target = target;
    EXPECT_EQ(alias->get_Flags(), 0x11);
    alias->OverrideFlags = true;
    alias->set_Flags(0x2);
    EXPECT_EQ(alias->get_Flags(), 0x2);
    alias->OverrideTag = true;
    // Syncing drops the overrides and copies the target's settings, so the 0x2 set above no longer
    // counts.
    alias->SyncFromTarget();
    EXPECT_FALSE(alias->OverrideFlags);
    EXPECT_FALSE(alias->OverrideTag);
    EXPECT_TRUE(alias->Static);
    EXPECT_EQ(alias->Group, 4);
    EXPECT_EQ(alias->Coalesce, CoalesceMode::Groups);
    // The target keeps its groups as an array, and the alias answers through a set; 4 and 8 must
    // both arrive.
    EXPECT_TRUE(alias->get_CoalesceGroups()->Contains(8));
    EXPECT_EQ(alias->get_CoalesceGroups()->get_Count(), 2);
    // Writes the set back into the GroupList array, the form that gets saved, so the two entries
    // must show up there.
    alias->BeforeSerializeHook();
    ASSERT_NE(alias->GroupList.Get(), nullptr);
    EXPECT_EQ(alias->GroupList->Length(), 2);
}

// An oriented brush coalesces too: an alias synced from one takes its mode,
// rotation switch and groups, where a brush that does not coalesce gives Own.
TEST_F(BrushAndTilesetTest, AnAliasSyncedFromAnOrientedBrushTakesItsCoalescingSettings)
{
    Ref<OrientedBrush> oriented = Create<OrientedBrush>("Oriented");
    oriented->Coalesce = CoalesceMode::OwnAndGroups;
    oriented->IgnoreRotation = true;
    oriented->GroupList = Durnex::Array<int32_t>::New(2);
    (*oriented->GroupList)[0] = 3;
    (*oriented->GroupList)[1] = 7;
    Ref<AliasBrush> alias = Create<AliasBrush>("Alias");
    alias->Target = oriented;
    // A leftover group the target does not have. The count of 2 after syncing proves that the set
    // is replaced and not merged, which would give 3.
    alias->get_CoalesceGroups()->Add(99);
    alias->SyncFromTarget();
    EXPECT_EQ(alias->Coalesce, CoalesceMode::OwnAndGroups);
    EXPECT_TRUE(alias->IgnoreRotation);
    EXPECT_EQ(alias->get_CoalesceGroups()->get_Count(), 2);
    EXPECT_TRUE(alias->get_CoalesceGroups()->Contains(3));
    EXPECT_TRUE(alias->get_CoalesceGroups()->Contains(7));

    // The second sync starts from the oriented brush's settings, so it shows that they are reset
    // and do not linger.
    alias->Target = Create<TilesetBrush>("Plain");
    alias->SyncFromTarget();
    EXPECT_EQ(alias->Coalesce, CoalesceMode::Own);
    EXPECT_FALSE(alias->IgnoreRotation);
    EXPECT_EQ(alias->get_CoalesceGroups()->get_Count(), 0);
}

// With 4 columns, tile 5 is column 5 % 4 = 1 and row 5 / 4 = 1. UVs grow upwards, so y is the
// bottom edge: 1 - 0.02 - 0.25 for the row above - 0.25 for its own height = 0.48, and x is 0.01 +
// 0.25 = 0.26.
TEST_F(BrushAndTilesetTest, TileUvRectsCountRowsDownFromTheAtlasTop)
{
    Ref<Tileset> tileset = MakeTileset(4);
    tileset->Metrics.OffsetX = 0.01F;
    tileset->Metrics.OffsetY = 0.02F;
    const E::Rect rect = tileset->GetTileUvRect(5);
    EXPECT_NEAR(rect.x, 0.01F + 0.25F, 1e-6F) << "column 1";
    EXPECT_NEAR(rect.y, 1.0F - 0.02F - 0.25F - 0.25F, 1e-6F) << "row 1";
    EXPECT_NEAR(rect.width, 0.25F, 1e-6F);
    EXPECT_NEAR(rect.height, 0.25F, 1e-6F);
    // The column count is the divisor for both row and column, so zero must raise in the rectangle
    // and in the mesh built from it.
    tileset->Metrics.TileColumns = 0;
    EXPECT_EQ(RaisedName([&] { tileset->GetTileUvRect(5); }), "DivideByZeroException");
    EXPECT_EQ(RaisedName([&] { tileset->BuildTileMesh(1); }), "DivideByZeroException");
}

TEST_F(BrushAndTilesetTest, GetTileMeshGrowsTheCacheAndBuildsOnlyTheAskedEntry)
{
    Ref<Tileset> tileset = MakeTileset(4);
    ASSERT_EQ(tileset->TileMeshes->Length(), 0);
    Ref<E::Object> mesh;
    Script([&] { mesh = tileset->GetTileMesh(3); });
    ASSERT_TRUE(mesh);
    // Asking for number 3 grows the array to 3 + 1 entries, and the three before it stay null
    // until someone asks for them.
    ASSERT_EQ(tileset->TileMeshes->Length(), 4);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ((*tileset->TileMeshes)[i].Get(), nullptr) << i;
    EXPECT_EQ(Engine().meshesMade, 1);
    const RecordedMesh& recorded = Engine().MeshOf(mesh);
    // The mesh is named after its tile number.
    EXPECT_EQ(recorded.name, "3");
    ASSERT_EQ(recorded.vertices.size(), 4u);
    EXPECT_EQ(recorded.vertices[2], (E::Vector3{-0.5F, -0.5F, 0}));
    ASSERT_EQ(recorded.uvs.size(), 4u);
    // Tile 3: column 3, row 0. The quad's first corner takes the image's (left, top) UV.
    EXPECT_NEAR(recorded.uvs[0].x, 0.75F, 1e-6F);
    EXPECT_NEAR(recorded.uvs[0].y, 1.0F, 1e-6F);
    // The third corner lies diagonally opposite: right edge 0.75 + 0.25 = 1 and bottom edge 1 -
    // 0.25 = 0.75.
    EXPECT_NEAR(recorded.uvs[2].x, 1.0F, 1e-6F);
    EXPECT_NEAR(recorded.uvs[2].y, 0.75F, 1e-6F);
    // Two triangles over the four shared corners.
    EXPECT_EQ(recorded.triangles.size(), 6u);
    EXPECT_TRUE(recorded.optimized);

    Ref<E::Object> again;
    Script([&] { again = tileset->GetTileMesh(3); });
    EXPECT_EQ(again.Get(), mesh.Get());
    EXPECT_EQ(Engine().meshesMade, 1) << "the cached mesh is reused";
    // The cached lookup neither grows the array nor builds a mesh: beyond the end and below zero
    // both give null.
    EXPECT_EQ(tileset->GetCachedTileMesh(9).Get(), nullptr);
    EXPECT_EQ(tileset->GetCachedTileMesh(-1).Get(), nullptr);
}

TEST_F(BrushAndTilesetTest, MetricsAreRefusedFromTheTilesetItselfAndTheNinthValueBeforeTheNullMaterial)
{
    Ref<Tileset> tileset = MakeTileset(4);
    Ref<Tileset> other = MakeTileset(8, "Other");
    // A tileset can serve as the metrics source for another tileset, as the next call shows, but
    // not for itself.
    EXPECT_EQ(RaisedName([&] { tileset->SetMetrics(Ref<System::Object>(tileset.Get())); }), "InvalidOperationException");
    tileset->SetMetrics(Ref<System::Object>(other.Get()));
    EXPECT_EQ(tileset->get_TileColumns(), 8);

    Ref<TilesetMetrics> metrics = Durnex::New<TilesetMetrics>();
    metrics->Values.TileColumns = 16;
    // The material is null in this call as well, so the exception's type tells which check comes
    // first; clearing Ninth then brings the material's exception to the front.
    tileset->Metrics.Ninth = 1;
    EXPECT_EQ(RaisedName([&] { tileset->Initialize(nullptr, nullptr, Ref<System::Object>(metrics.Get())); }), "NotSupportedException");
    tileset->Metrics.Ninth = 0;
    EXPECT_EQ(RaisedName([&] { tileset->Initialize(nullptr, nullptr, Ref<System::Object>(metrics.Get())); }), "ArgumentNullException");
    Ref<E::Material> material = MakeMaterial();
    // The second argument may be null even though the material may not.
    Script([&] { tileset->Initialize(material, nullptr, Ref<System::Object>(metrics.Get())); });
    EXPECT_EQ(tileset->get_TileColumns(), 16);
    EXPECT_EQ(tileset->AtlasMaterial.Get(), material.Get());
}

// The bits are north-west 0x01, north 0x02, north-east 0x04, west 0x08, east 0x10, south-west
// 0x20, south 0x40 and south-east 0x80. One turn takes north to west, so turns run
// counter-clockwise, and RotateMaskBack runs the other way.
TEST_F(BrushAndTilesetTest, MasksRotateByQuarterTurnsAndListTheirDistinctRotations)
{
    using namespace OrientationUtility;
    // The order of the list is checked too, and it is not sorted. Rotations that coincide appear
    // once: the full mask has one, and north with south (0x42) has two, the other being west with
    // east (0x18).
    EXPECT_EQ(Values(GetRotatedMasks(0x02)), (std::vector<int32_t>{0x40, 0x08, 0x02, 0x10}));
    EXPECT_EQ(Values(GetRotatedMasks(0xFF)), (std::vector<int32_t>{0xFF}));
    EXPECT_EQ(Values(GetRotatedMasks(0x42)), (std::vector<int32_t>{0x42, 0x18}));
    EXPECT_EQ(RotateMask(0x02, 1), 0x08);
    EXPECT_EQ(RotateMask(0x02, 3), 0x10);
    EXPECT_EQ(RotateMask(0x02, 2), 0x40);
    // Four turns come back to the start.
    EXPECT_EQ(RotateMask(0x02, 4), 0x02);
    EXPECT_EQ(RotateMaskBack(0x02, 1), 0x10);
    // Covers all 256 masks with each turn count, so a single misplaced bit in either direction
    // would be found.
    for (int32_t mask = 0; mask < 256; ++mask)
    {
        for (int32_t turns = 0; turns < 4; ++turns)
            ASSERT_EQ(RotateMaskBack(RotateMask(mask, turns), turns), mask) << mask << " " << turns;
        ASSERT_TRUE(IsRotationOf(RotateMask(mask, 1), mask));
    }
    // Rotation keeps the number of set bits, so a mask of two bits cannot be a rotation of a mask
    // of one.
    EXPECT_FALSE(IsRotationOf(0x03, 0x02));
    EXPECT_EQ(Durnex::StringToUtf8(MaskToText(0x81)), "10000001");
    EXPECT_EQ(MaskFromText(S("01000010")), 0x42);
    EXPECT_EQ(RaisedName([] { MaskToText(256); }), "ArgumentOutOfRangeException");
    // 0x5A is the four edges. Compared with an empty mask, none of the edges agree but all four
    // corners do, since a bit that is clear in both counts as a match.
    EXPECT_EQ(CountMatchingOrthogonal(0x5A, 0x00), 0);
    EXPECT_EQ(CountMatchingDiagonal(0x5A, 0x00), 4);
}

// Of the 256 possible masks, 47 remain once a corner may be set only together with both edges
// beside it. The loop checks that rule and that the two lookups are inverses of each other.
TEST_F(BrushAndTilesetTest, TheAutotileTableHoldsThe47JoinedMasksWithTheFullPieceAtFifteen)
{
    std::set<int32_t> seen;
    for (int32_t i = 0; i < AutotileTileset::kPieceCount; ++i)
    {
        const int32_t mask = AutotileTileset::MaskAt(i);
        seen.insert(mask);
        // A corner joins only when both edges beside it do.
        const bool nw = (mask & 0x01) == 0 || (mask & 0x0A) == 0x0A;
        const bool ne = (mask & 0x04) == 0 || (mask & 0x12) == 0x12;
        const bool sw = (mask & 0x20) == 0 || (mask & 0x48) == 0x48;
        const bool se = (mask & 0x80) == 0 || (mask & 0x50) == 0x50;
        EXPECT_TRUE(nw && ne && sw && se) << std::hex << mask;
        EXPECT_EQ(AutotileTileset::IndexOfMask(mask), i);
    }
    // A set drops duplicates, so a size of 47 means that no mask appears twice in the table.
    EXPECT_EQ(seen.size(), 47u);
    EXPECT_EQ(AutotileTileset::MaskAt(15), 0xFF);
    EXPECT_EQ(AutotileTileset::MaskAt(0), 0x00);
    // Positions outside the table give -1 instead of raising, and so does looking up a mask that
    // breaks the corner rule.
    EXPECT_EQ(AutotileTileset::MaskAt(47), -1);
    EXPECT_EQ(AutotileTileset::MaskAt(-1), -1);
    EXPECT_EQ(AutotileTileset::IndexOfMask(0x01), -1);
    // A corner without its edges is dropped: north-west alone is the lone piece.
    EXPECT_EQ(AutotileTileset::RepresentativeMask(0x01), 0x00);
    EXPECT_EQ(AutotileTileset::FindBestMaskIndex(0xFF), 15);
    // Both corners have their edges here: north-west has north and west, south-west has west and
    // south. The mask is therefore returned unchanged.
    EXPECT_EQ(AutotileTileset::RepresentativeMask(0x5A | 0x01 | 0x20), 0x5A | 0x01 | 0x20);
    EXPECT_EQ(AutotileTileset::RepresentativeMask(0x02 | 0x04), 0x02) << "north-east needs east too";
}

TEST_F(BrushAndTilesetTest, AnAutotileBrushPicksThePieceOfItsJoinedNeighbours)
{
    // With chunks of 3 by 3, cell (2, 2) is the last of its chunk, so its east, south and
    // south-east neighbours lie in three other chunks and the lookup has to cross the borders.
    Ref<TileSystem> system = MakeGrid(6, 6, 3, 3);
    Ref<AutotileTileset> tileset = Create<AutotileTileset>("Blob");
    tileset->Metrics.TileColumns = 8;
    Ref<AutotileBrush> brush = Create<AutotileBrush>("Blob brush");
    Ref<AutotileBrush> stranger = Create<AutotileBrush>("Stranger");
    brush->set_Tileset(tileset);
    EXPECT_EQ(brush->m_AutotileTileset.Get(), tileset.Get());
    brush->InnerSolid = true;
    // Own tiles north, west, east and south of (2, 2); a stranger's north-west.
    auto put = [&](int32_t row, int32_t column, const Ref<AutotileBrush>& owner) {
        // PutTile leaves the brush unset, and it is the brush that decides whether a neighbour
        // joins, so it is assigned separately.
        Ref<TileData> tile = PutTile(system, row, column, tileset, 0);
        tile->brush = owner;
    };
    put(1, 2, brush);
    put(2, 1, brush);
    put(2, 3, brush);
    put(3, 2, brush);
    put(1, 1, stranger);
    put(3, 3, brush);
    Ref<BrushContext> context = Brush::get_SharedContext();
    // The brush finds its neighbours through the context, so system, row and column must be set
    // before preparing.
    context->TileSystem = system;
    context->Row = 2;
    context->Column = 2;
    Ref<TileData> tile = Durnex::New<TileData>();
    Script([&] { brush->PrepareTileData(context, tile, 0); });
    // The edges give 0x02 + 0x08 + 0x10 + 0x40 = 0x5A, and the own tile at (3, 3) adds south-east
    // 0x80, making 0xDA. North-west is held by the stranger, and (1, 3) and (3, 1) are empty, so
    // those corners stay clear.
    EXPECT_EQ(tile->orientationMask, 0x5A | 0x80);
    EXPECT_EQ(tile->tilesetIndex, AutotileTileset::IndexOfMask(0x5A | 0x80));
    EXPECT_TRUE(tile->get_Procedural());
    EXPECT_TRUE(tile->get_Solid()) << "an inner tile takes InnerSolid";

    // A corner cell: neighbours off the grid leave their bits clear.
    context->Row = 0;
    context->Column = 0;
    Ref<TileData> corner = Durnex::New<TileData>();
    Script([&] { brush->PrepareTileData(context, corner, 0); });
    // 0x2F is the bits for the row above and the column to the left: 0x01, 0x02, 0x04, 0x08 and
    // 0x20. East, south and south-east are on the grid and left out of this check.
    EXPECT_EQ(corner->orientationMask & 0x2F, 0);

    Ref<AutotileBrush> bare = Create<AutotileBrush>("No tileset");
    Ref<TileData> unprepared = Durnex::New<TileData>();
    // Without a tileset there is no piece to pick, so preparing raises after it has already
    // touched the tile.
    EXPECT_EQ(RaisedName([&] { bare->PrepareTileData(context, unprepared, 0); }), "NullReferenceException");
    EXPECT_EQ(unprepared->flags, TileFlags::kPrepared) << "prepared was set before the failure, nothing else";
}

TEST_F(BrushAndTilesetTest, TheCreationOperationsMakeAutotileAndInnerBrushes)
{
    Ref<AutotileTileset> tileset = Create<AutotileTileset>("Blob");
    Ref<AutotileBrush> autotile;
    Ref<TilesetBrush> inner;
    Script([&] {
        autotile = BrushFactory::CreateAutotileBrush(tileset, S("blob"));
        inner = BrushFactory::CreateInnerTileBrush(tileset, S("inner"));
    });
    EXPECT_EQ(autotile->CreationKind, 2);
    EXPECT_EQ(autotile->m_AutotileTileset.Get(), tileset.Get());
    // The autotile brush holds its tileset twice, once by its own type and once as the base
    // class's tileset; both must name the same asset.
    EXPECT_EQ(autotile->m_Tileset.Get(), static_cast<Tileset*>(tileset.Get()));
    // The 47 pieces take numbers 0 to 46, so the inner tile gets the next one.
    EXPECT_EQ(inner->TileNumber, 47);
    EXPECT_EQ(inner->CreationKind, 2);
    EXPECT_EQ(Durnex::StringToUtf8(inner->get_name()), "inner");
}
} // namespace
} // namespace BrushAndTilesetTests
