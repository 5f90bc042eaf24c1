// Oriented brushes on the player's start-up: the mask arithmetic, which
// neighbours join a tile for each coalescing mode, how the closest
// orientation is found, weighted variations (also picked at the end of a
// bulk edit), nested brushes, and the kept order of the orientations.
#include <initializer_list>
#include <string>
#include <vector>
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TileMap/Brushes/OrientationUtility.h"
#include "TileMap/Brushes/OrientedBrush.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace OrientedBrushTests
{
namespace
{
using namespace TileMapTest;

std::vector<int32_t> ToVector(const Ref<Durnex::Array<int32_t>>& array)
{
    return std::vector<int32_t>(array->Data(), array->Data() + array->Length());
}

// The tile object was made from the prefab of that name.
bool IsCopyOf(const Ref<E::GameObject>& object, const std::string& prefab)
{
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test:
    // a copy passes with whatever text follows the prefab's name. Prefab names within one test
    // must therefore not begin with one another, or a copy of one would pass for the other.
    return Durnex::StringToUtf8(object->get_name()).rfind(prefab, 0) == 0;
}

// Adds helpers that build brushes and prefabs. They create the objects inside Script, as the test
// bodies do, and take the result out through a captured local because the lambda returns nothing.
class OrientedBrushTest : public TileSceneFixture
{
protected:
    Ref<OrientedBrush> MakeOrientedBrush(const char* name = "Walls")
    {
        Ref<OrientedBrush> brush;
        Script([&] {
            brush = E::ScriptableObject::CreateInstance<OrientedBrush>();
            brush->set_name(S(name));
        });
        return brush;
    }
    Ref<E::GameObject> MakePrefab(const char* name)
    {
        Ref<E::GameObject> prefab;
        Script([&] { prefab = Durnex::New<E::GameObject>(S(name)); });
        return prefab;
    }
    std::vector<int32_t> MasksOf(const Ref<OrientedBrush>& brush)
    {
        std::vector<int32_t> masks;
        for (const Ref<BrushOrientation>& orientation : *brush->get_Orientations())
            masks.push_back(orientation->Mask);
        return masks;
    }
};

// Read together with the neighbour tests below, the bits are 0x01 north-west, 0x02 north, 0x04
// north-east, 0x08 west, 0x10 east, 0x20 south-west, 0x40 south and 0x80 south-east. The edges
// together are 0x5A and the corners 0xA5. One turn of RotateMask takes north to west (0x02 to
// 0x08), three take it to east (0x10).
TEST_F(OrientedBrushTest, MasksRotateByTheQuarterTurnTablesAndListTheirDistinctRotations)
{
    Script([&] {
        EXPECT_EQ(ToVector(OrientationUtility::GetRotatedMasks(0xFF)), (std::vector<int32_t>{0xFF}));
        // A mask that looks the same after half a turn has two distinct rotations: north and south
        // (0x42) becomes west and east (0x18). 0xFF has one, a single edge has four.
        EXPECT_EQ(ToVector(OrientationUtility::GetRotatedMasks(0x42)), (std::vector<int32_t>{0x42, 0x18}));
        // The list starts at 0x40, not at the 0x02 that was asked for, and follows RotateMaskBack
        // from there: 0x08, 0x02, 0x10. The position in this list is the rotation that
        // AddOrientation stores in a later test, such as 3 for 0x10.
        EXPECT_EQ(ToVector(OrientationUtility::GetRotatedMasks(0x02)), (std::vector<int32_t>{0x40, 0x08, 0x02, 0x10}));
        EXPECT_EQ(OrientationUtility::RotateMask(0x02, 1), 0x08);
        EXPECT_EQ(OrientationUtility::RotateMask(0x02, 3), 0x10);
        EXPECT_EQ(OrientationUtility::RotateMask(0x02, 4), 0x02) << "other values leave the mask";
        EXPECT_EQ(OrientationUtility::RotateMaskBack(0x02, 1), 0x10);
        for (int32_t mask : {0x01, 0x5A, 0xA7, 0x3C})
        {
            for (int32_t turns = 1; turns <= 3; ++turns)
                EXPECT_EQ(OrientationUtility::RotateMaskBack(OrientationUtility::RotateMask(mask, turns), turns), mask) << mask;
        }
        EXPECT_EQ(Durnex::StringToUtf8(OrientationUtility::MaskToText(0x81)), "10000001");
    });
    EXPECT_EQ(RaisedName([] { OrientationUtility::MaskToText(256); }), "ArgumentOutOfRangeException");
}

// A 3 x 3 block of tiles around (1, 1) in a 4 x 4 grid: which neighbours
// of the centre join it under each coalescing mode.
TEST_F(OrientedBrushTest, EachCoalescingModeAcceptsItsOwnNeighbours)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 4, 4);
    Ref<OrientedBrush> own = MakeOrientedBrush("Own");
    Ref<OrientedBrush> other = MakeOrientedBrush("Other");
    Script([&] {
        other->Group = 7;
        // Own brush to the north, west and south-east; the other brush elsewhere.
        for (int32_t r = 0; r <= 2; ++r)
        {
            for (int32_t c = 0; c <= 2; ++c)
            {
                if (r == 1 && c == 1)
                    continue;
                // Seen from the centre (1, 1), the three own tiles are north, west and south-east,
                // which is ownBits: 0x02 + 0x08 + 0x80 = 0x8A. The five other tiles give the
                // complement, 0x75.
                const bool isOwn = (r == 0 && c == 1) || (r == 1 && c == 0) || (r == 2 && c == 2);
                Ref<TileData> tile = Durnex::New<TileData>();
                tile->flags = TileFlags::kPrepared;
                tile->brush = isOwn ? Ref<Brush>(own) : Ref<Brush>(other);
                system->SetTile(r, c, tile);
            }
        }
    });
    struct Case
    {
        CoalesceMode mode;
        int32_t group;
        int32_t expected;
    };
    const int32_t ownBits = 0x02 | 0x08 | 0x80;
    // Groups goes by the group of the neighbour's brush alone, so with 7 in the list it leaves the
    // own tiles out (0x75), while OwnAndGroups adds them (0xFF). With 3 in the list the other
    // brush no longer matches. A mode value outside the enumeration, here 9, joins nothing.
    const Case cases[] = {
        {CoalesceMode::None, 0, 0x00},     {CoalesceMode::Own, 0, ownBits},         {CoalesceMode::Other, 0, 0xFF & ~ownBits},
        {CoalesceMode::Any, 0, 0xFF},      {CoalesceMode::Groups, 7, 0xFF & ~ownBits}, {CoalesceMode::Groups, 3, 0x00},
        {CoalesceMode::OwnAndGroups, 7, 0xFF}, {CoalesceMode::OwnAndGroups, 3, ownBits}, {static_cast<CoalesceMode>(9), 0, 0x00},
    };
    for (const Case& c : cases)
    {
        Script([&] {
            own->Coalesce = c.mode;
            own->GroupList = Durnex::Array<int32_t>::New(1);
            (*own->GroupList)[0] = c.group;
            // The group list is replaced for each case, so GroupSet is cleared with it and nothing
            // from the previous case's groups stays on the brush.
            own->GroupSet = nullptr;
            EXPECT_EQ(OrientationUtility::GetNeighbourMask(system, 1, 1, own, 0), c.expected)
                << "mode " << static_cast<int>(c.mode) << " group " << c.group;
        });
    }
    Script([&] {
        own->Coalesce = CoalesceMode::Any;
        // Top-left corner: north-west, north, north-east, west and south-west
        // are outside; the empty centre (1, 1) is its south-east.
        const int32_t corner = OrientationUtility::GetNeighbourMask(system, 0, 0, own, 0);
        EXPECT_EQ(corner & (0x01 | 0x02 | 0x04 | 0x08 | 0x20), 0);
        EXPECT_EQ(corner, 0x10 | 0x40);
        // The last argument is the rotation of the tile that asks. The tiles around the centre
        // were stored without setting a rotation, so a tile at rotation 1 gets an empty mask; with
        // IgnoreRotation the same call gives 0xFF.
        EXPECT_EQ(OrientationUtility::GetNeighbourMask(system, 1, 1, own, 1), 0) << "neighbours painted at rotation 0 do not join";
        own->IgnoreRotation = true;
        EXPECT_EQ(OrientationUtility::GetNeighbourMask(system, 1, 1, own, 1), 0xFF) << "unless rotation is ignored";
    });
}

// The last cells of the tallest and the widest grid there is: the mask of a
// cell there holds the neighbour beside it, and nothing wraps round.
TEST_F(OrientedBrushTest, TheNeighboursOfACellAtTheIntLimitAreTheCellsBesideIt)
{
    struct Case
    {
        const char* name;
        int32_t rows, columns, chunkWidth, chunkHeight;
        TileIndex neighbour, cell;
        int32_t expected;
    };
    // The last valid row is INT32_MAX - 1, so the row below it, INT32_MAX, still fits an int32_t
    // but lies outside the grid; the tile one row up is the northern neighbour, 0x02. The widest
    // grid mirrors this with the western neighbour, 0x08. Chunks of 2^20 cells along the long side
    // keep the number of chunks at 2048.
    const Case cases[] = {
        {"tallest grid", INT32_MAX, 1, 1, 1 << 20, {INT32_MAX - 2, 0}, {INT32_MAX - 1, 0}, 0x02},
        {"widest grid", 1, INT32_MAX, 1 << 20, 1, {0, INT32_MAX - 2}, {0, INT32_MAX - 1}, 0x08},
    };
    Ref<OrientedBrush> own = MakeOrientedBrush("Own");
    for (const Case& c : cases)
    {
        Ref<TileSystem> system = MakeGrid(c.rows, c.columns, c.chunkWidth, c.chunkHeight);
        Script([&] {
            own->Coalesce = CoalesceMode::Any;
            Ref<TileData> tile = Durnex::New<TileData>();
            tile->flags = TileFlags::kPrepared;
            tile->brush = own;
            system->SetTile(c.neighbour, tile);
            EXPECT_EQ(OrientationUtility::GetNeighbourMask(system, c.cell.row, c.cell.column, own, 0), c.expected)
                << c.name;
        });
    }
}

// The answer is a mask, not an orientation: either the mask of an orientation the brush holds or
// the default mask, and the default comes back even when the brush has no orientation for it.
TEST_F(OrientedBrushTest, TheClosestOrientationFollowsTheFallbackMode)
{
    Ref<OrientedBrush> brush = MakeOrientedBrush();
    Script([&] {
        brush->AddOrientation(0x00);
        brush->AddOrientation(0xFF);
        brush->set_DefaultOrientationMask(0x00);
        brush->FallbackMode = OrientedBrush::kBestMatch;
        EXPECT_EQ(brush->FindClosestOrientationMask(0x5A), 0xFF) << "all four edges match 0xFF";
        EXPECT_EQ(brush->FindClosestOrientationMask(0x00), 0x00) << "exact";
        EXPECT_EQ(brush->FindClosestOrientationMask(0x1B), 0xFF) << "three edges";
        EXPECT_EQ(brush->FindOrientation(300).Get(), nullptr);
        // Only 0xFF, the default mask without an orientation of its own.
        Ref<OrientedBrush> full = E::ScriptableObject::CreateInstance<OrientedBrush>();
        full->AddOrientation(0xFF);
        // The default of this brush belongs to none of its orientations. 0x12 is north and east,
        // so 0xFF agrees with it on two edges only, which is too little; adding the north-west
        // corner in 0x13 tips the choice to 0xFF.
        EXPECT_EQ(full->FindClosestOrientationMask(0x12), 0x00) << "two edges and no corner keep the default";
        EXPECT_EQ(full->FindClosestOrientationMask(0x13), 0xFF) << "two edges and a corner replace it";
        EXPECT_EQ(full->FindClosestOrientationMask(0x02), 0x00) << "one edge keeps it";

        brush->AddOrientation(0x5A);
        brush->AddOrientation(0x5B);
        brush->FallbackMode = OrientedBrush::kMatchOrthogonal;
        // 0x5F has the four edges and the two northern corners. 0x00 has none of the edges and
        // drops out, leaving 0x5A, 0x5B and 0xFF to be told apart by their corners.
        EXPECT_EQ(brush->FindClosestOrientationMask(0x5F), 0x5B) << "all edges, most corners";
        EXPECT_EQ(brush->FindClosestOrientationMask(0xDA), 0x5A) << "ties keep the earlier";
        // 0x1B lacks the southern edge that 0x5A, 0x5B and 0xFF have. Best match accepted three
        // edges for this same mask above, while this mode turns it down.
        EXPECT_EQ(brush->FindClosestOrientationMask(0x1B), 0x00) << "no candidate with every edge: the default";

        brush->FallbackMode = OrientedBrush::kExactOrDefault;
        EXPECT_EQ(brush->FindClosestOrientationMask(0x5F), 0x00);
        EXPECT_EQ(brush->FindClosestOrientationMask(0x5B), 0x5B);
        // A mode value that is none of the known ones gives the default for a mask without an
        // orientation of its own.
        brush->FallbackMode = 7;
        EXPECT_EQ(brush->FindClosestOrientationMask(0x5F), 0x00);
    });
}

TEST_F(OrientedBrushTest, WeightsPickTheirVariationWhateverTheGenerator)
{
    Ref<E::GameObject> a = MakePrefab("A");
    Ref<E::GameObject> b = MakePrefab("B");
    Ref<E::GameObject> c = MakePrefab("C");
    struct Case
    {
        int32_t weights[3];
        int32_t expected;
    };
    // With at most one weight above zero the pick is fixed, so it can be checked for 40 seeds
    // without knowing the generator's sequence. A zero weight is passed over while another weight
    // is positive, and when the weights sum to zero the first variation is taken.
    for (const Case& test : {Case{{0, 0, 0}, 0}, Case{{0, 50, 0}, 1}, Case{{0, 0, 100}, 2}})
    {
        Script([&] {
            Ref<BrushOrientation> orientation = Durnex::New<BrushOrientation>(0x00);
            orientation->AddVariation(a, test.weights[0]);
            orientation->AddVariation(b, test.weights[1]);
            orientation->AddVariation(c, test.weights[2]);
            for (int32_t seed = 0; seed < 40; ++seed)
            {
                E::Random::set_seed(seed);
                EXPECT_EQ(orientation->PickRandomVariationIndex(), test.expected) << seed;
            }
        });
    }
    Script([&] {
        Ref<BrushOrientation> orientation = Durnex::New<BrushOrientation>(0x00);
        orientation->AddVariation(a);
        orientation->AddVariation(a->get_transform());
        EXPECT_EQ(orientation->GetVariationWeight(0), 50);
        EXPECT_EQ(orientation->GetVariation(1).Get(), static_cast<E::Object*>(a.Get())) << "a component is kept as its object";
        orientation->SetVariationWeight(0, 250);
        EXPECT_EQ(orientation->GetVariationWeight(0), 100);
        // The order is now b 10, a 100, a 50. Index 1 reading 100 shows that the weights moved
        // along with their variations; the two must stay the same length, which the counts after
        // the removal confirm.
        orientation->InsertVariation(0, b, 10);
        EXPECT_EQ(orientation->IndexOfVariation(b), 0);
        EXPECT_EQ(orientation->GetVariationWeight(1), 100);
        orientation->RemoveVariationAt(0);
        EXPECT_EQ(orientation->get_VariationCount(), 2);
        EXPECT_EQ(orientation->VariationWeights->Length(), 2);
        orientation->RemoveAllVariations();
        EXPECT_EQ(orientation->get_VariationCount(), 0);
    });
    EXPECT_EQ(RaisedName([&] { Durnex::New<BrushOrientation>(0)->GetVariation(0); }), "IndexOutOfRangeException");
}

TEST_F(OrientedBrushTest, OrientationsStayGroupedByRotationAndSortedAndTakenMasksRaise)
{
    Ref<OrientedBrush> brush = MakeOrientedBrush();
    Script([&] {
        brush->AddOrientation(0xFF);
        // A rotational add creates the four rotations at once and returns the first of the group,
        // 0x40, not the 0x02 that was passed in. Variations added to the returned object therefore
        // land on 0x40 alone until SyncGroupVariations copies them to the others.
        Ref<BrushOrientation> first = brush->AddOrientation(0x02, true);
        EXPECT_EQ(first->Mask, 0x40);
        brush->AddOrientation(0x00);
        brush->AddOrientation(0x42, true);
        for (int32_t mask : {0x40, 0x08, 0x02, 0x10})
        {
            Ref<BrushOrientation> orientation = brush->FindOrientation(mask);
            // Inside the lambda an ASSERT leaves only the lambda: the code after this Script call
            // still runs when it fails.
            ASSERT_NE(orientation.Get(), nullptr);
            EXPECT_TRUE(orientation->IsRotational);
        }
        EXPECT_EQ(brush->FindOrientation(0x08)->Rotation, 1);
        EXPECT_EQ(brush->FindOrientation(0x10)->Rotation, 3);
        EXPECT_FALSE(brush->FindOrientation(0xFF)->IsRotational);
    });
    // Groups by their first mask ascending, each by mask descending.
    EXPECT_EQ(MasksOf(brush), (std::vector<int32_t>{0x00, 0x40, 0x10, 0x08, 0x02, 0x42, 0x18, 0xFF}));
    // 0x10 was never added by itself but exists as a rotation of 0x02, so it counts as taken.
    EXPECT_EQ(RaisedName([&] { brush->AddOrientation(0x10); }), "InvalidOperationException");
    EXPECT_EQ(RaisedName([&] { brush->AddOrientation(0x01, true); }), "") << "0x01's rotations are all free";
    EXPECT_EQ(RaisedName([&] { brush->AddOrientation(0x04, true); }), "InvalidOperationException") << "a rotation of 0x01";
    EXPECT_EQ(RaisedName([&] { brush->SyncGroupVariations(0x33); }), "InvalidOperationException");
    Ref<E::GameObject> prefab = MakePrefab("Piece");
    Script([&] {
        brush->FindOrientation(0x40)->AddVariation(prefab, 30);
        brush->SyncGroupVariations(0x40);
        EXPECT_EQ(brush->FindOrientation(0x10)->get_VariationCount(), 1);
        EXPECT_EQ(brush->FindOrientation(0x10)->GetVariationWeight(0), 30);
        // Removing one rotation removes its group: 0x40, 0x10, 0x08 and 0x02 go together. The
        // group added through 0x01 leads with 0x80, so it stands after the group of 0x42 and
        // before 0xFF.
        brush->RemoveOrientation(0x08);
    });
    EXPECT_EQ(MasksOf(brush), (std::vector<int32_t>{0x00, 0x42, 0x18, 0x80, 0x20, 0x04, 0x01, 0xFF})) << "the whole group went";
}

TEST_F(OrientedBrushTest, PaintedTilesTakeTheVariationOfTheirOrientationAndTurnWithIt)
{
    Ref<TileSystem> system = MakeGrid(3, 3, 3, 3);
    Ref<OrientedBrush> brush = MakeOrientedBrush();
    Ref<E::GameObject> lone = MakePrefab("Lone");
    Ref<E::GameObject> end = MakePrefab("End");
    Script([&] {
        brush->AddOrientation(0x00)->AddVariation(lone);
        // An end piece: one neighbour; its rotations turn the object.
        brush->AddOrientation(0x02, true)->AddVariation(end);
        // AddVariation above filled only 0x40, the first of the group, but the second tile painted
        // below needs 0x02; without this copy that orientation would have no object to paint.
        brush->SyncGroupVariations(0x40);
        Ref<TileData> single = brush->Paint(system, 0, 0, 0);
        ASSERT_NE(single.Get(), nullptr);
        EXPECT_EQ(single->orientationMask, 0x00);
        EXPECT_TRUE(IsCopyOf(single->gameObject, "Lone"));
        // The neighbour below joins it: its mask is north only.
        Ref<TileData> below = brush->Paint(system, 1, 0, 0);
        EXPECT_EQ(below->orientationMask, 0x02);
        EXPECT_EQ(below->get_Rotation(), 2) << "0x02 is the third rotation of the group from 0x40";
        EXPECT_TRUE(IsCopyOf(below->gameObject, "End"));
    });
    EXPECT_TRUE(Errors().empty());
}

TEST_F(OrientedBrushTest, ARandomVariationPaintedInABulkEditIsPickedWhenTheEditEnds)
{
    Ref<TileSystem> system = MakeGrid(2, 2, 2, 2);
    Ref<OrientedBrush> brush = MakeOrientedBrush();
    Ref<E::GameObject> a = MakePrefab("A");
    Ref<E::GameObject> b = MakePrefab("B");
    Script([&] {
        Ref<BrushOrientation> orientation = brush->AddOrientation(0x00);
        orientation->AddVariation(a, 0);
        // A has weight 0, so the random pick can only be index 1. The test can then check when the
        // pick is made without depending on a seed.
        orientation->AddVariation(b, 50);
        system->BeginBulkEdit();
        Ref<TileData> tile = brush->Paint(system, 0, 0, Brush::kRandomVariation);
        ASSERT_NE(tile.Get(), nullptr);
        // While the bulk edit is open the tile carries 255 as a mark for a pick still to be made,
        // and it has no object; EndBulkEdit settles both.
        EXPECT_EQ(tile->variationIndex, 255) << "decided when the bulk edit ends";
        EXPECT_FALSE(tile->gameObject);
        system->EndBulkEdit();
        Ref<TileData> stored = system->GetTile(0, 0);
        EXPECT_EQ(stored->variationIndex, 1);
        ASSERT_TRUE(stored->gameObject);
        EXPECT_TRUE(IsCopyOf(stored->gameObject, "B"));
        // Outside a bulk edit the pick is made at once.
        Ref<TileData> direct = brush->Paint(system, 1, 1, Brush::kRandomVariation);
        EXPECT_EQ(direct->variationIndex, 1);
    });
}

TEST_F(OrientedBrushTest, ANestedBrushPaintsInPlaceOfItsOrientationAndAMissingOneWarns)
{
    Ref<TileSystem> system = MakeGrid(2, 2, 2, 2);
    Ref<OrientedBrush> outer = MakeOrientedBrush("Outer");
    Ref<OrientedBrush> inner = MakeOrientedBrush("Inner");
    Ref<E::GameObject> piece = MakePrefab("Piece");
    Script([&] {
        inner->AddOrientation(0x00)->AddVariation(piece);
        inner->set_IsSolid(true);
        inner->Coalesce = CoalesceMode::None;
        // A variation can be a brush instead of a prefab. When outer picks it, inner supplies the
        // object and the tile's solid flag, while the tile still names outer as its brush.
        outer->AddOrientation(0x00)->AddVariation(inner);
        Ref<TileData> tile = outer->Paint(system, 0, 0, 0);
        ASSERT_NE(tile.Get(), nullptr);
        ASSERT_TRUE(tile->gameObject);
        EXPECT_TRUE(IsCopyOf(tile->gameObject, "Piece"));
        EXPECT_TRUE(tile->get_Solid()) << "the nested brush's flags";
        EXPECT_EQ(tile->brush.Get(), static_cast<Brush*>(outer.Get()));
    });
    // Emptying the log first lets the two counts below prove that the missing orientation is
    // reported exactly once and that nothing else is logged with it.
    m_Log->Clear();
    Ref<OrientedBrush> empty = MakeOrientedBrush("Empty");
    Script([&] { EXPECT_EQ(empty->Paint(system, 1, 1, 0).Get(), nullptr); });
    EXPECT_EQ(m_Log->CountContaining("Oriented brush 'Empty' has no orientation for mask 00000000."), 1u);
    EXPECT_EQ(m_Log->Count(), 1u);
}
// The materials a painted object's mesh renderers draw with after painting.
std::vector<E::Material*> MaterialsOf(const Ref<E::GameObject>& object)
{
    std::vector<E::Material*> materials;
    for (const Ref<E::Material>& material : *object->GetComponent<E::MeshRenderer>()->get_sharedMaterials())
        materials.push_back(material.Get());
    return materials;
}

// A prefab drawing with the two materials, with an active and an inactive
// child drawing with the first.
Ref<E::GameObject> MakeRenderedPrefab(const Ref<E::Material>& a, const Ref<E::Material>& b)
{
    Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S("Drawn"));
    Ref<Durnex::Array<Ref<E::Material>>> both = Durnex::Array<Ref<E::Material>>::New(2);
    (*both)[0] = a;
    (*both)[1] = b;
    prefab->AddComponent<E::MeshRenderer>()->set_sharedMaterials(both);
    for (const char* name : {"Active child", "Inactive child"})
    {
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S(name));
        child->AddComponent<E::MeshRenderer>()->set_sharedMaterial(a);
        child->get_transform()->set_parentTransform(prefab->get_transform());
    }
    prefab->get_transform()->GetChild(1)->get_ownerGameObject()->SetActive(false);
    return prefab;
}

Ref<Durnex::Array<Ref<E::Material>>> Materials(std::initializer_list<Ref<E::Material>> materials)
{
    Ref<Durnex::Array<Ref<E::Material>>> array = Durnex::Array<Ref<E::Material>>::New(static_cast<int32_t>(materials.size()));
    int32_t i = 0;
    for (const Ref<E::Material>& material : materials)
        (*array)[i++] = material;
    return array;
}

// The mappings of the painting brush replace the materials of the painted
// object's active mesh renderers, pair by pair in order; an alias applies
// its own after its target's.
TEST_F(OrientedBrushTest, PaintedObjectsTakeTheMaterialMappingsOfTheirBrush)
{
    Ref<TileSystem> system = MakeGrid(1, 3, 3, 1);
    Ref<OrientedBrush> brush = MakeOrientedBrush();
    Ref<E::Material> a = MakeMaterial();
    Ref<E::Material> b = MakeMaterial();
    Ref<E::Material> c = MakeMaterial();
    Script([&] {
        brush->Coalesce = CoalesceMode::None;
        brush->AddOrientation(0x00)->AddVariation(MakeRenderedPrefab(a, b));
        // a -> b, then b -> c: an a ends as c.
        brush->MaterialMappingFrom = Materials({a, b});
        // The first pair turns the materials {a, b} into {b, b}, the second turns that into {c,
        // c}. Had each pair looked at the original materials, the result would be {b, c}.
        brush->MaterialMappingTo = Materials({b, c});
        Ref<TileData> tile = brush->Paint(system, 0, 0, 0);
        ASSERT_NE(tile.Get(), nullptr);
        ASSERT_TRUE(tile->gameObject);
        EXPECT_EQ(MaterialsOf(tile->gameObject), (std::vector<E::Material*>{c.Get(), c.Get()}));
        Ref<E::Transform> transform = tile->gameObject->get_transform();
        EXPECT_EQ(MaterialsOf(transform->GetChild(0)->get_ownerGameObject()), (std::vector<E::Material*>{c.Get()}));
        EXPECT_EQ(MaterialsOf(transform->GetChild(1)->get_ownerGameObject()), (std::vector<E::Material*>{a.Get()}))
            << "renderers on inactive objects are skipped";

        Ref<AliasBrush> alias = E::ScriptableObject::CreateInstance<AliasBrush>();
        alias->Target = brush;
        // The target's pairs run first and leave {c, c}, which the alias then turns into {a, a}.
        // In the other order there would be no c to replace yet, and the result would be {c, c}.
        alias->MaterialMappingFrom = Materials({c});
        alias->MaterialMappingTo = Materials({a});
        Ref<TileData> aliased = alias->Paint(system, 0, 2, 0);
        ASSERT_NE(aliased.Get(), nullptr);
        ASSERT_TRUE(aliased->gameObject);
        EXPECT_EQ(MaterialsOf(aliased->gameObject), (std::vector<E::Material*>{a.Get(), a.Get()}));
    });
    EXPECT_TRUE(Errors().empty());
}
} // namespace
} // namespace OrientedBrushTests
