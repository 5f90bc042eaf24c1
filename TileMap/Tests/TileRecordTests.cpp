// Tile records and cell indices: the flag word's bits, equality that
// ignores the painting state, hashes, and the index value type with its
// comparer in a hash set.
#include "Platform/ScriptRuntime/ScriptHashSet.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/OrientedBrush.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/TileEventArgs.h"
#include "TileMap/PlopInstance.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace TileRecordTests
{
namespace
{
using namespace TileMapTest;

class TileRecordTest : public TileSceneFixture
{
};

TEST_F(TileRecordTest, UserFlagsAreTheLowSixteenBitsAndPreparedIsSetInverted)
{
    Ref<TileData> tile = Durnex::New<TileData>();
    EXPECT_EQ(tile->tilesetIndex, -1);
    EXPECT_TRUE(tile->get_IsEmpty());
    // User flags are numbered from 1, so flag n is bit n - 1: flag 1 is 0x1 and flag 16 is 0x8000,
    // together 0x8001.
    tile->SetUserFlag(1, true);
    EXPECT_EQ(tile->flags, 0x1u);
    tile->SetUserFlag(16, true);
    EXPECT_EQ(tile->flags, 0x8001u);
    EXPECT_TRUE(tile->IsUserFlagSet(16));
    tile->SetUserFlag(1, false);
    EXPECT_EQ(tile->flags, 0x8000u);

    // Because the bit is stored inverted, a flag word of zero means prepared.
    tile->set_Prepared(false);
    EXPECT_EQ(tile->flags & TileFlags::kPrepared, TileFlags::kPrepared) << "false sets the bit";
    tile->set_Prepared(true);
    EXPECT_EQ(tile->flags & TileFlags::kPrepared, 0u) << "true clears it";

    // A rotation has two bits, and a larger value is masked rather than refused: 7 & 3 = 3.
    tile->set_Rotation(7);
    EXPECT_EQ(tile->get_Rotation(), 3);
    tile->set_PaintedRotation(2);
    EXPECT_EQ(tile->get_PaintedRotation(), 2);
    EXPECT_EQ(tile->get_Rotation(), 3);
    // The mask covers bits 21 to 24: the rotation in 21 and 22, the painted rotation in 23 and 24.
    // Here that is 0x600000 | 0x1000000 = 0x1600000, so neither setter disturbed the other's bits.
    EXPECT_EQ(tile->flags & 0x01E00000u, (3u << 21) | (2u << 23));
    tile->set_Solid(true);
    tile->set_Procedural(true);
    EXPECT_EQ(tile->flags & 0x180000u, 0x180000u);

    // The flag is set while no object is assigned, which is what counts as missing. Asking for the
    // name in that state gives null and does not raise.
    tile->set_HasGameObject(true);
    EXPECT_TRUE(tile->get_IsGameObjectMissing());
    EXPECT_EQ(tile->get_GameObjectName().Get(), nullptr);
    // Clear brings back the state of a new record, in which the tileset index is -1 and not 0.
    tile->Clear();
    EXPECT_EQ(tile->flags, 0u);
    EXPECT_EQ(tile->tilesetIndex, -1);
}

TEST_F(TileRecordTest, EqualityIgnoresOnlyPreparedHasGameObjectAndDirty)
{
    Ref<Tileset> tileset = MakeTileset(4);
    // Records from this helper differ in their flags alone, so a failed comparison below can be
    // traced to the bits of its case.
    auto make = [&](uint32_t flags) {
        Ref<TileData> tile = Durnex::New<TileData>();
        tile->flags = flags;
        tile->tileset = tileset;
        tile->tilesetIndex = 3;
        tile->orientationMask = 0x5A;
        return tile;
    };
    Ref<TileData> base = make(0x1);
    struct Case
    {
        uint32_t flags;
        bool equal;
    };
    // Each case keeps the base's 0x1 and adds bits to it. The first four add painting state only
    // and stay equal; the solid bit, user flag 2 (0x3) and the procedural bit each make the
    // records differ.
    const Case cases[] = {{0x1 | TileFlags::kDirty, true},
                          {0x1 | TileFlags::kHasGameObject, true},
                          {0x1 | TileFlags::kPrepared, true},
                          {0x1 | TileFlags::kStateBits, true},
                          {0x1 | TileFlags::kSolid, false},
                          {0x3, false},
                          {0x1 | TileFlags::kProcedural, false}};
    for (const Case& c : cases)
    {
        Ref<TileData> other = make(c.flags);
        EXPECT_EQ(base->Equals(other), c.equal) << std::hex << c.flags;
        // The cast selects the overload that takes any object; it has to agree with the typed one
        // in every case.
        EXPECT_EQ(base->Equals(static_cast<System::Object*>(other.Get())), c.equal) << std::hex << c.flags;
    }
    Ref<TileData> otherNumber = make(0x1);
    otherNumber->tilesetIndex = 4;
    EXPECT_FALSE(base->Equals(otherNumber));
    EXPECT_FALSE(base->Equals(Ref<TileData>()));
    // An object of another class compares as unequal and does not raise.
    EXPECT_FALSE(base->Equals(static_cast<System::Object*>(tileset.Get())));

    // The tileset index 3 and the orientation mask 0x5A give 0x59, which is then combined with the
    // tileset's hash. The flags take no part, so records that are equal despite different state
    // bits also hash alike.
    const int32_t expectedHash = 3 ^ (0x5A ^ 0) ^ tileset->GetHashCode();
    EXPECT_EQ(base->GetHashCode(), expectedHash);
    Ref<TileData> copy = Durnex::New<TileData>();
    copy->SetFrom(base);
    EXPECT_TRUE(copy->Equals(base));
    EXPECT_EQ(copy->GetHashCode(), base->GetHashCode());
    EXPECT_EQ(RaisedName([&] { copy->SetFrom(nullptr); }), "NullReferenceException");
}

TEST_F(TileRecordTest, TypedBrushViewsFollowTheBrushClass)
{
    Ref<TileData> tile = Durnex::New<TileData>();
    Ref<AutotileBrush> autotile;
    Ref<TilesetBrush> plain;
    Ref<OrientedBrush> oriented;
    Script([&] {
        autotile = E::ScriptableObject::CreateInstance<AutotileBrush>();
        plain = E::ScriptableObject::CreateInstance<TilesetBrush>();
        oriented = E::ScriptableObject::CreateInstance<OrientedBrush>();
    });
    // One tile is given each brush in turn, so the views have to follow the brush it holds now and
    // not an earlier one.
    tile->brush = oriented;
    EXPECT_EQ(tile->get_OrientedBrush().Get(), oriented.Get());
    EXPECT_EQ(tile->get_TilesetBrush().Get(), nullptr);
    tile->brush = autotile;
    EXPECT_EQ(tile->get_AutotileBrush().Get(), autotile.Get());
    EXPECT_EQ(tile->get_TilesetBrush().Get(), static_cast<TilesetBrush*>(autotile.Get())) << "derived counts as a tileset brush";
    EXPECT_EQ(tile->get_AliasBrush().Get(), nullptr);
    EXPECT_EQ(tile->get_OrientedBrush().Get(), nullptr);
    tile->brush = plain;
    EXPECT_EQ(tile->get_AutotileBrush().Get(), nullptr) << "the autotile view wants exactly that class";
    EXPECT_EQ(tile->get_TilesetBrush().Get(), plain.Get());
}

TEST_F(TileRecordTest, IndicesCompareAndHashByBothFieldsAndServeAsHashSetKeys)
{
    const TileIndex a = TileIndex::Make(3, 5);
    EXPECT_EQ(a + TileIndex::Make(1, 1), TileIndex::Make(4, 6));
    EXPECT_EQ(a - TileIndex::Make(1, 1), TileIndex::Make(2, 4));
    EXPECT_EQ(-a, TileIndex::Make(-3, -5));
    EXPECT_EQ(a.GetHashCode(), 3 ^ 5);
    EXPECT_TRUE(a.Equals(Durnex::Box(TileIndex::Make(3, 5))));
    // The number holds the same 3 and 5 in its two halves, but a boxed value of another type is
    // not equal to an index.
    EXPECT_FALSE(a.Equals(Durnex::Box(int64_t{0x0000000500000003})));
    EXPECT_FALSE(a.Equals(Ref<System::Object>()));
    EXPECT_EQ(TileIndex::get_invalid(), TileIndex::Make(-1, -1));
    EXPECT_EQ(Durnex::StringToUtf8(a.ToString()), "(row 3, column 5)");

    using Set = System::Collections::Generic::HashSet<TileIndex>;
    Ref<Set> cells = Durnex::New<Set>(Ref<System::Collections::Generic::EqualityComparer<TileIndex>>(TileIndex::get_Comparer()));
    EXPECT_TRUE(cells->Add(a));
    // 5 ^ 3 and 3 ^ 5 are both 6, so the set has to fall back on equality to keep the two cells
    // apart. The next Add repeats an existing cell, returns false and leaves the count at 2.
    EXPECT_TRUE(cells->Add(TileIndex::Make(5, 3))) << "same hash, different cell";
    EXPECT_FALSE(cells->Add(TileIndex::Make(3, 5)));
    EXPECT_EQ(cells->get_Count(), 2);
    EXPECT_EQ(TileInfo::get_Empty().row, -1);
    EXPECT_EQ(TileInfo::get_Empty().tile.Get(), nullptr);
}

TEST_F(TileRecordTest, PloppedObjectsPackVariationAndRotationsInTheirFlags)
{
    Ref<PlopInstance> plop;
    Ref<TilesetBrush> brush;
    Script([&] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("plopped"));
        plop = holder->AddComponent<PlopInstance>();
        brush = E::ScriptableObject::CreateInstance<TilesetBrush>();
    });
    ASSERT_TRUE(plop);
    plop->set_PlopFlags(0x07);
    // The painted rotation sits in bits 8 and 9, above the variation byte, and is masked to two
    // bits: 5 & 3 = 1, which adds 0x100 to 0x07.
    plop->set_PaintedRotation(5);
    EXPECT_EQ(plop->get_PaintedRotation(), 1);
    EXPECT_EQ(plop->get_PlopFlags(), 0x107) << "the variation bits stay";
    // The rotation takes bits 10 and 11: 2 << 10 is 0x800, and 0x107 becomes 0x907.
    plop->set_Rotation(2);
    EXPECT_EQ(plop->get_PlopFlags(), 0x907);
    // A shift of 40 acts as a shift of 8, and 0x907 >> 8 is 9.
    EXPECT_EQ(plop->GetBits(0xF, 32 + 8), 9) << "shifts wrap at 32";
    // 0x1FF is cut to 0xFF by the mask, so the ninth bit does not spill into the painted rotation;
    // only the low byte of 0x907 changes.
    plop->SetBits(0xFF, 0x1FF, 0);
    EXPECT_EQ(plop->get_PlopFlags(), 0x9FF) << "the value is masked";

    // 0x0603 unpacks to variation 3 in the low byte and 6 above it, binary 0110: painted rotation
    // 2 in the lower pair of bits, rotation 1 in the upper pair.
    plop->set_PlopFlags(0x0603);
    plop->set_Brush(brush);
    Ref<TileData> tile = plop->ToTileData();
    EXPECT_EQ(tile->variationIndex, 3);
    EXPECT_EQ(tile->get_PaintedRotation(), 2);
    EXPECT_EQ(tile->get_Rotation(), 1);
    EXPECT_EQ(tile->tilesetIndex, -1);
    EXPECT_EQ(tile->brush.Get(), static_cast<Brush*>(brush.Get()));
    // The packed word is unpacked field by field and not copied over: its low byte, 3, would
    // otherwise show up as user flags 1 and 2.
    EXPECT_EQ(tile->flags & 0xFFFFu, 0u);

    E::Vector3 offset{};
    Script([&] {
        plop->set_PlopPoint(E::Vector3{1, 2, 3});
        plop->get_transform()->set_localPosition(E::Vector3{4, 4, 4});
        // The offset is the object's position less its plop point: (4, 4, 4) - (1, 2, 3) = (3, 2,
        // 1).
        offset = plop->get_PositionOffset();
    });
    EXPECT_EQ(offset, (E::Vector3{3, 2, 1}));
}
} // namespace

namespace
{
using namespace TileMapTest;

class TileClassRegistrationTest : public TileSceneFixture
{
};

// Classes that name each other keep every field: none is dropped for
// naming a class registered later.
TEST_F(TileClassRegistrationTest, FieldsThatNameOtherTileClassesAreRegistered)
{
    struct Case
    {
        Durnex::Class* klass;
        const char* field;
    };
    // Some of these classes refer to each other: Chunk has a TileSystem field and TileSystem has
    // Chunks. Whichever is registered first names a class that is not there yet.
    const Case cases[] = {{Durnex::ClassOf<TileData>(), "tileset"},        {Durnex::ClassOf<TileData>(), "brush"},
                          {Durnex::ClassOf<Chunk>(), "TileSystem"},         {Durnex::ClassOf<Chunk>(), "ProceduralMesh"},
                          {Durnex::ClassOf<Chunk>(), "Tiles"},              {Durnex::ClassOf<TileSystem>(), "Chunks"},
                          {Durnex::ClassOf<BrushContext>(), "TileSystem"},  {Durnex::ClassOf<BrushContext>(), "Brush"},
                          {Durnex::ClassOf<PlopInstance>(), "Owner"},       {Durnex::ClassOf<PlopInstance>(), "Brush"},
                          {Durnex::ClassOf<TilesetBrush>(), "Tileset"},     {Durnex::ClassOf<AutotileBrush>(), "AutotileTileset"},
                          {Durnex::ClassOf<ChunkCreatedEventArgs>(), "Chunk"}};
    for (const Case& c : cases)
    {
        // Stops the test on a null class, since the lookup and the failure text below both use it.
        ASSERT_NE(c.klass, nullptr);
        EXPECT_NE(Durnex::FindField(c.klass, c.field), nullptr) << Durnex::ClassName(c.klass) << "." << c.field;
    }
}
} // namespace
} // namespace TileRecordTests
