// Combining tile colliders on the player's start-up: tiles painted by a
// static brush that gives each its box collider, combined through the
// script API's collider classes (the real 2D and 3D physics components),
// the replaced colliders and bare tile objects destroyed.
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQueries.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/ColliderCombiner.h"
#include "TileMap/ColliderSettings.h"
#include "TileMap/TestSupport/TileSceneFixture.h"

namespace ColliderCombinerTests
{
namespace
{
using namespace TileMapTest;
using E::Vector3;

// The 3D physics manager made from code and put in its slot, as loading
// the global managers would; taken away again after the scene.
class PhysicsWorldScope
{
public:
    // Leaves m_Made null when a physics manager already stands in the slot, so the destructor then
    // touches nothing and the existing manager outlives the scope.
    PhysicsWorldScope()
    {
        if (GetPhysicsManager() != nullptr)
            return;
        m_Made = static_cast<PhysicsManager*>(CreateObjectOfClass(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(m_Made, nullptr);
        if (m_Made == nullptr)
            return;
        // The slot is filled before the wake-up call, so code that asks for the physics manager
        // during AwakeAfterLoad finds this one.
        SetManagerInContext(kPhysicsManagerSlot, m_Made);
        m_Made->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    ~PhysicsWorldScope()
    {
        if (m_Made == nullptr)
            return;
        // The slot is emptied before the delete, so GetPhysicsManager never hands out a pointer to
        // a destroyed manager.
        SetManagerInContext(kPhysicsManagerSlot, nullptr);
        DeleteObject(m_Made);
    }
    // A copy would hold the same m_Made and delete the manager a second time.
    PhysicsWorldScope(const PhysicsWorldScope&) = delete;
    PhysicsWorldScope& operator=(const PhysicsWorldScope&) = delete;

private:
    // Set only when this scope made the manager itself; null means there is nothing to take away.
    PhysicsManager* m_Made = nullptr;
};

// Edges of a collider in the tile system's space, where y points up. With unit cells, the tile at
// row r and column c covers x from c to c + 1 and y from -(r + 1) to -r, so row 0 lies between -1
// and 0.
struct Box
{
    float minX, minY, maxX, maxY;
};

// The tests share one path: MakeColliderBrush or a solid brush, PaintPattern onto a fresh grid,
// Combine, then CombinedBoxes compared through ExpectBoxes. Tiles that found no partner keep their
// own collider and do not show up in CombinedBoxes.
class ColliderCombinerTest : public TileSceneFixture
{
protected:
    void SetUp() override
    {
        TileSceneFixture::SetUp();
        m_Physics.emplace();
    }
    void TearDown() override
    {
        // The scene is destroyed while the 3D manager is still in its slot, so 3D colliders never
        // outlast the physics world they belong to. The base class ends last, as it started first.
        EngineScriptStartup::DestroyScene();
        m_Physics.reset();
        TileSceneFixture::TearDown();
    }

    // A static brush whose tiles carry a 1 x 1 box collider of the kind.
    Ref<EmptyBrush> MakeColliderBrush(int32_t kind, bool isStatic = true)
    {
        Ref<EmptyBrush> brush;
        Script([&] {
            brush = E::ScriptableObject::CreateInstance<EmptyBrush>();
            brush->AddCollider = true;
            brush->ColliderKind = kind;
            brush->Static = isStatic;
        });
        return brush;
    }
    // Paints the cells marked 'x' (row 0 is the first text line).
    void PaintPattern(const Ref<TileSystem>& system, const Ref<Brush>& brush, const std::vector<std::string>& pattern)
    {
        Script([&] {
            for (size_t row = 0; row < pattern.size(); ++row)
            {
                for (size_t column = 0; column < pattern[row].size(); ++column)
                {
                    if (pattern[row][column] == 'x')
                    {
                        // A failed assert returns from the lambda only: the remaining cells stay
                        // unpainted, but the calling test goes on.
                        ASSERT_NE(brush->Paint(system, static_cast<int32_t>(row), static_cast<int32_t>(column), 0).Get(), nullptr);
                    }
                }
            }
        });
    }
    // The cell must hold a tile with a game object, since neither is checked. The result is null
    // when that object has no 2D box.
    static Ref<E::BoxCollider2D> Box2DAt(const Ref<TileSystem>& system, int32_t row, int32_t column)
    {
        return system->GetTile(row, column)->gameObject->GetComponent<E::BoxCollider2D>();
    }
    // For runs that are expected to succeed. Tests that expect an exception call
    // ColliderCombiner::Combine inside RaisedName instead, to read the exception's name.
    static void Combine(const Ref<TileSystem>& system)
    {
        Script([&] { ColliderCombiner::Combine(system); });
    }
    // The combined objects under the tile system, as boxes in its space
    // (2D colliders), sorted.
    static std::vector<Box> CombinedBoxes(const Ref<TileSystem>& system)
    {
        std::vector<Box> boxes;
        Script([&] {
            Ref<E::Transform> root = system->get_Transform();
            for (int32_t i = 0; i < root->get_childCount(); ++i)
            {
                Ref<E::Transform> child = root->GetChild(i);
                if (Durnex::StringToUtf8(child->get_name()) != ColliderCombiner::kCombinedObjectName)
                    continue;
                Ref<E::BoxCollider2D> box = child->get_ownerGameObject()->GetComponent<E::BoxCollider2D>();
                // A combined object without a 2D box is passed over, which happens for 3D boxes
                // and for an unknown collider type. CountNamed is the way to see those.
                if (!box)
                    continue;
                const E::Vector2 c = box->get_center();
                const E::Vector2 s = box->get_size();
                // Edges come from the collider's centre and half its size; the child's own
                // position is not added, so they are in the system's space as long as the combined
                // object sits at the system's origin. Centre (1, -0.5) and size (2, 1) give 0, -1,
                // 2, 0.
                boxes.push_back(Box{c.x - s.x / 2, c.y - s.y / 2, c.x + s.x / 2, c.y + s.y / 2});
            }
        });
        // Upper boxes come first, then left to right, so expected lists must be written in that
        // order. A box with minY -1 stands before one with minY -2, even if the second starts
        // further left.
        std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.minY != b.minY ? a.minY > b.minY : a.minX < b.minX; });
        return boxes;
    }
    // Looks at direct children only and goes by name alone, so it also counts a combined object
    // that carries no collider.
    static int32_t CountNamed(const Ref<TileSystem>& system, const char* name)
    {
        int32_t count = 0;
        Ref<E::Transform> root = system->get_Transform();
        for (int32_t i = 0; i < root->get_childCount(); ++i)
            count += Durnex::StringToUtf8(root->GetChild(i)->get_name()) == name ? 1 : 0;
        return count;
    }
    static void ExpectBoxes(const std::vector<Box>& actual, const std::vector<Box>& expected, const std::string& label)
    {
        // Ends this helper on a count mismatch, which keeps the loop below from reading past the
        // end of the shorter list.
        ASSERT_EQ(actual.size(), expected.size()) << label;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR(actual[i].minX, expected[i].minX, 1e-3F) << label << " box " << i;
            EXPECT_NEAR(actual[i].minY, expected[i].minY, 1e-3F) << label << " box " << i;
            EXPECT_NEAR(actual[i].maxX, expected[i].maxX, 1e-3F) << label << " box " << i;
            EXPECT_NEAR(actual[i].maxY, expected[i].maxY, 1e-3F) << label << " box " << i;
        }
    }
    static Ref<E::PhysicsMaterial2D> NewMaterial2D()
    {
        ::Object* native = CreateObjectOfClass(::PhysicsMaterial2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        // The cast is valid because the native object was made with the class ID of the 2D
        // material, so its script object is of the matching script class.
        return Ref<E::PhysicsMaterial2D>(reinterpret_cast<E::PhysicsMaterial2D*>(GetOrCreateScriptObject(native)));
    }

    // Optional so that the manager is made in SetUp, after the base has started the engine, and
    // removed at a chosen point of TearDown rather than when the fixture object is destroyed.
    std::optional<PhysicsWorldScope> m_Physics;
};

TEST_F(ColliderCombinerTest, TwoTouchingBoxesBecomeOneAndTheBareTileObjectsGo)
{
    // The same result is expected in edit mode and in play mode, so the whole scenario runs once
    // with each.
    for (const bool playing : {false, true})
    {
        Engine().playing = playing;
        Ref<TileSystem> system = MakeGrid(2, 3, 3, 2);
        PaintPattern(system, MakeColliderBrush(0), {"xx."});
        // The references are taken before combining, since afterwards they serve to show that the
        // objects are gone: a Ref to a destroyed object tests as false.
        Ref<E::GameObject> first = system->GetTile(0, 0)->gameObject;
        Ref<E::GameObject> second = system->GetTile(0, 1)->gameObject;
        Ref<E::BoxCollider2D> firstBox = Box2DAt(system, 0, 0);
        Combine(system);
        // Delayed calls are run before the checks, which expect the replaced colliders and the
        // emptied tile objects to be gone in both modes.
        RunDelayedCalls();
        ExpectBoxes(CombinedBoxes(system), {{0, -1, 2, 0}}, playing ? "playing" : "editing");
        EXPECT_FALSE(firstBox) << "the tile collider is destroyed";
        EXPECT_FALSE(first) << "left with only its transform";
        EXPECT_FALSE(second);
        EXPECT_TRUE(Errors().empty());
        Script([&] { E::Object::DestroyImmediate(system->get_ownerGameObject()); });
    }
}

TEST_F(ColliderCombinerTest, CornersMatchOnlyStrictlyWithinTheTolerance)
{
    struct Case
    {
        float shift;
        float secondHeight;
        size_t combined;
    };
    for (const Case& c : {Case{0.005F, 1.0F, 1}, Case{0.02F, 1.0F, 0}, Case{0.0F, 0.5F, 0}, Case{-0.005F, 1.0F, 1}})
    {
        Ref<TileSystem> system = MakeGrid(1, 2, 2, 1);
        PaintPattern(system, MakeColliderBrush(0), {"xx"});
        Script([&] {
            Ref<E::BoxCollider2D> second = Box2DAt(system, 0, 1);
            second->set_center(E::Vector2{c.shift, 0.0F});
            second->set_size(E::Vector2{1.0F, c.secondHeight});
        });
        Combine(system);
        EXPECT_EQ(CombinedBoxes(system).size(), c.combined) << "shift " << c.shift << " height " << c.secondHeight;
        Script([&] { E::Object::DestroyImmediate(system->get_ownerGameObject()); });
    }
    Script([&] {
        ColliderBox a = ColliderBox::FromCenterAndSize(Vector3{0, 0, 0}, Vector3{1, 1, 1});
        // The offset and the tolerance are the same float, so this hits the boundary exactly and
        // shows that the comparison is a strict less-than.
        EXPECT_FALSE(ColliderBox::ApproximatelyEqual(Vector3{0, 0, 0}, Vector3{0.01F, 0, 0}, 0.01F)) << "equal to the tolerance";
        EXPECT_TRUE(ColliderBox::ApproximatelyEqual(Vector3{0, 0, 0}, Vector3{0.0099F, 0, 0}, 0.01F));
        // The unit box spans -0.5 to 0.5 on each axis, so corner 6 is on the high side in both x
        // and z.
        EXPECT_EQ(a.Corner(6).x, 0.5F);
        EXPECT_EQ(a.Corner(6).z, 0.5F);
    });
    // A box has eight corners, numbered from 0, so 8 is the first index out of range.
    EXPECT_EQ(RaisedName([] { ColliderBox{}.Corner(8); }), "IndexOutOfRangeException");
}

TEST_F(ColliderCombinerTest, LoneTilesNonStaticBrushesTriggersAndMaterialsStayApart)
{
    Ref<E::PhysicsMaterial2D> ice = NewMaterial2D();
    Ref<E::PhysicsMaterial2D> mud = NewMaterial2D();
    struct Case
    {
        const char* label;
        bool isStatic;
        std::vector<std::string> pattern;
        // A plain function pointer, so the lambdas cannot capture and get the materials as
        // arguments. Null leaves the painted colliders as they are, which the "x.x" case needs
        // because its cell (0, 1) holds no tile.
        void (*adjust)(Ref<E::BoxCollider2D> first, Ref<E::BoxCollider2D> second, Ref<E::PhysicsMaterial2D> a, Ref<E::PhysicsMaterial2D> b);
        size_t combined;
    };
    const Case cases[] = {
        {"lone tile", true, {"x.x"}, nullptr, 0},
        {"not static", false, {"xx"}, nullptr, 0},
        {"trigger", true, {"xx"}, [](auto, auto second, auto, auto) { second->set_isTrigger(true); }, 0},
        {"both triggers", true, {"xx"}, [](auto first, auto second, auto, auto) { first->set_isTrigger(true); second->set_isTrigger(true); }, 1},
        {"materials", true, {"xx"}, [](auto first, auto second, auto a, auto b) { first->set_sharedMaterial(a); second->set_sharedMaterial(b); }, 0},
        {"same material", true, {"xx"}, [](auto first, auto second, auto a, auto) { first->set_sharedMaterial(a); second->set_sharedMaterial(a); }, 1},
    };
    for (const Case& c : cases)
    {
        Ref<TileSystem> system = MakeGrid(1, 3, 3, 1);
        PaintPattern(system, MakeColliderBrush(0, c.isStatic), c.pattern);
        Ref<E::GameObject> first = system->GetTile(0, 0)->gameObject;
        if (c.adjust != nullptr)
            Script([&] { c.adjust(Box2DAt(system, 0, 0), Box2DAt(system, 0, 1), ice, mud); });
        Combine(system);
        RunDelayedCalls();
        const std::vector<Box> boxes = CombinedBoxes(system);
        EXPECT_EQ(boxes.size(), c.combined) << c.label;
        // Read after the delayed calls: the first tile's object disappears exactly when its box
        // was merged, because the collider was all it carried besides its transform.
        EXPECT_EQ(static_cast<bool>(first), c.combined == 0) << c.label << ": the tile object stays when nothing merged";
        if (c.combined == 1)
        {
            Script([&] {
                // Takes the last child for the combined object, relying on it being added after
                // the children the map already had.
                Ref<E::BoxCollider2D> combined = system->get_Transform()->GetChild(system->get_Transform()->get_childCount() - 1)
                                                     ->get_ownerGameObject()
                                                     ->GetComponent<E::BoxCollider2D>();
                ASSERT_TRUE(combined) << c.label;
                EXPECT_EQ(combined->get_isTrigger(), std::string(c.label) == "both triggers") << c.label;
                // Compares identity, not content: the shared material must be the very object both
                // tiles had. The "both triggers" case sets no material, so null is expected there.
                EXPECT_EQ(combined->get_sharedMaterial().Get(), std::string(c.label) == "same material" ? ice.Get() : nullptr) << c.label;
            });
        }
        Script([&] { E::Object::DestroyImmediate(system->get_ownerGameObject()); });
    }
}

TEST_F(ColliderCombinerTest, TagsAndLayersKeepBoxesApartUnlessSeparationIsZero)
{
    // The results fit a bit mask in which 1 keeps tags apart, 2 keeps layers apart and 3 does
    // both. With 1, the outer tiles share a tag but do not touch, so nothing merges.
    for (const int32_t separation : {3, 1, 2, 0})
    {
        Ref<TileSystem> system = MakeGrid(1, 3, 3, 1);
        PaintPattern(system, MakeColliderBrush(0), {"xxx"});
        Script([&] {
            system->get_ColliderSettings()->Separation = separation;
            system->GetTile(0, 1)->gameObject->set_tag(S("Player"));
            system->GetTile(0, 2)->gameObject->set_layer(5);
        });
        Combine(system);
        // The middle tile is tagged, the last one on layer 5: keeping tags
        // apart splits every pair, keeping only layers apart lets the first
        // two merge, and 0 merges all three.
        const size_t expected = separation == 0 ? 1 : (separation == 2 ? 1 : 0);
        const std::vector<Box> boxes = CombinedBoxes(system);
        ASSERT_EQ(boxes.size(), expected) << "separation " << separation;
        if (separation == 0)
            ExpectBoxes(boxes, {{0, -1, 3, 0}}, "separation 0");
        if (separation == 2)
        {
            // The third tile, alone on layer 5, keeps its own collider and is not listed; the
            // combined box ends at x 2.
            ExpectBoxes(boxes, {{0, -1, 2, 0}}, "layers only");
            Script([&] {
                Ref<E::GameObject> combined = system->get_Transform()->GetChild(system->get_Transform()->get_childCount() - 1)->get_ownerGameObject();
                EXPECT_EQ(combined->get_layer(), 0) << "the first tile's layer";
            });
        }
        Script([&] { E::Object::DestroyImmediate(system->get_ownerGameObject()); });
    }
}

TEST_F(ColliderCombinerTest, AnLShapeSplitsWhereTheLowerRowOverhangsBothEnds)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> pattern;
        std::vector<Box> boxes;
    };
    // Boxes are listed in the order CombinedBoxes sorts them. In "overhangs one end" the lower
    // tiles at columns 1 and 2 join the upper pair into 1, -2, 3, 0, and the tile at column 3 is
    // left with its own collider. In "narrower below" the single lower tile cannot fill the width
    // of three, so only the upper row is combined.
    const Case cases[] = {
        {"overhangs both ends", {".xx.", "xxxx"}, {{1, -1, 3, 0}, {0, -2, 4, -1}}},
        {"overhangs one end", {".xx.", ".xxx"}, {{1, -2, 3, 0}}},
        {"square", {"xx..", "xx..", "xx.."}, {{0, -3, 2, 0}}},
        {"narrower below", {"xxx.", ".x.."}, {{0, -1, 3, 0}}},
    };
    for (const Case& c : cases)
    {
        Ref<TileSystem> system = MakeGrid(static_cast<int32_t>(c.pattern.size()), 4, 4, 4);
        PaintPattern(system, MakeColliderBrush(0), c.pattern);
        Combine(system);
        ExpectBoxes(CombinedBoxes(system), c.boxes, c.label);
        Script([&] { E::Object::DestroyImmediate(system->get_ownerGameObject()); });
    }
}

TEST_F(ColliderCombinerTest, ThreeDimensionalBoxesKeepTheirPhysicMaterial)
{
    ::Object* native = CreateObjectOfClass(::PhysicMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Ref<E::PhysicMaterial> rubber(reinterpret_cast<E::PhysicMaterial*>(GetOrCreateScriptObject(native)));
    Ref<TileSystem> system = MakeGrid(2, 2, 2, 2);
    PaintPattern(system, MakeColliderBrush(1), {"xx", "xx"});
    Script([&] {
        // Every tile gets the same material object, since boxes with different materials stay
        // apart.
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t c = 0; c < 2; ++c)
                system->GetTile(r, c)->gameObject->GetComponent<E::BoxCollider>()->set_sharedMaterial(rubber);
    });
    Combine(system);
    Script([&] {
        ASSERT_EQ(CountNamed(system, ColliderCombiner::kCombinedObjectName), 1);
        Ref<E::BoxCollider> combined;
        for (int32_t i = 0; i < system->get_Transform()->get_childCount(); ++i)
            if (Ref<E::BoxCollider> box = system->get_Transform()->GetChild(i)->get_ownerGameObject()->GetComponent<E::BoxCollider>(); box)
                combined = box;
        ASSERT_TRUE(combined);
        // Four unit tiles cover x 0 to 2 and y -2 to 0, which gives centre (1, -1) and size 2 x 2.
        EXPECT_NEAR(combined->get_center().x, 1.0F, 1e-3F);
        EXPECT_NEAR(combined->get_center().y, -1.0F, 1e-3F);
        EXPECT_NEAR(combined->get_size().x, 2.0F, 1e-3F);
        EXPECT_NEAR(combined->get_size().y, 2.0F, 1e-3F);
        EXPECT_EQ(combined->get_sharedMaterial().Get(), rubber.Get());
        EXPECT_EQ(system->CountTiles(), 4) << "the tiles stay; only their colliders went";
    });
}

TEST_F(ColliderCombinerTest, SolidTilesGetCellBoxesAndAnUnknownTypeWarnsAndKeepsTheSources)
{
    Ref<EmptyBrush> solid;
    Script([&] {
        solid = E::ScriptableObject::CreateInstance<EmptyBrush>();
        // The brush asks for no collider; the container gives each tile a game object, and the
        // solid flag together with BoxesForSolidTiles makes the combiner supply a box for the
        // cell.
        solid->AlwaysAddContainer = true;
        solid->Static = true;
        solid->set_IsSolid(true);
    });
    Ref<TileSystem> system = MakeGrid(1, 3, 3, 1);
    PaintPattern(system, solid, {"xxx"});
    Script([&] {
        system->get_ColliderSettings()->BoxesForSolidTiles = true;
        system->get_ColliderSettings()->ColliderType = 0;
    });
    Combine(system);
    ExpectBoxes(CombinedBoxes(system), {{0, -1, 3, 0}}, "generated 2D cell boxes");

    Ref<TileSystem> unknown = MakeGrid(1, 2, 2, 1);
    PaintPattern(unknown, solid, {"xx"});
    Ref<E::GameObject> tileObject = unknown->GetTile(0, 0)->gameObject;
    Script([&] {
        unknown->get_ColliderSettings()->BoxesForSolidTiles = true;
        unknown->get_ColliderSettings()->ColliderType = 7;
    });
    // Cleared so that the count below covers only messages from this run.
    m_Log->Clear();
    Combine(unknown);
    EXPECT_EQ(m_Log->CountContaining("type 7"), 1u);
    // Counted by name because the object has no box for CombinedBoxes to find.
    EXPECT_EQ(CountNamed(unknown, ColliderCombiner::kCombinedObjectName), 1) << "the empty object stays";
    EXPECT_TRUE(tileObject) << "the sources are kept";
}

TEST_F(ColliderCombinerTest, AnExceptionInsideARunRestoresTheToleranceAndReleasesTheRecords)
{
    Ref<TileSystem> system = MakeGrid(2, 2, 2, 1);
    PaintPattern(system, MakeColliderBrush(0), {"xx", "xx"});
    Script([&] {
        // Differs from the default of 0.01, so the check after the exception can tell a restored
        // tolerance from one left at the run's value.
        system->get_ColliderSettings()->Tolerance = 0.5F;
        // The chunk of the second row is gone from the array: reading it raises.
        Ref<Durnex::Array<Ref<Chunk>>> chunks = Durnex::Array<Ref<Chunk>>::New(1);
        (*chunks)[0] = (*system->Chunks)[0];
        // The map still claims two rows, but its array now holds just the chunk of the first. The
        // run therefore reads row 0 and takes records for it before the second chunk index fails.
        system->Chunks = chunks;
    });
    // Taken before the run, so the check measures growth of the pool and not an absolute number.
    const int32_t pooled = TileColliderInfo::get_PooledCount();
    EXPECT_EQ(RaisedName([&] { ColliderCombiner::Combine(system); }), "IndexOutOfRangeException");
    EXPECT_EQ(ColliderBox::Tolerance, 0.01F);
    EXPECT_GE(TileColliderInfo::get_PooledCount(), pooled + 1) << "the records in use went back to the pool";
    EXPECT_EQ(RaisedName([] { TileColliderInfo::Obtain(nullptr, 0, 0, 0); }), "ArgumentNullException");
}

TEST_F(ColliderCombinerTest, PaintedThreeDimensionalBoxesStandInTheirCellsInThePhysicsWorld)
{
    // Each tile's box is made before the brush moves its object to the cell:
    // a ray straight down onto every cell's centre meets that tile's own box
    // on its top face, so the box followed its Transform there.
    Ref<TileSystem> system = MakeGrid(3, 4, 2, 2);
    PaintPattern(system, MakeColliderBrush(1), {"xxxx", "xxxx", "xxxx"});
    Script([&] {
        for (int32_t row = 0; row < 3; ++row)
        {
            for (int32_t column = 0; column < 4; ++column)
            {
                const std::string cell = "cell " + std::to_string(row) + "," + std::to_string(column);
                const Vector3 centre = system->GetTile(row, column)->gameObject->get_transform()->get_position();
                RaycastHitRecord hit;
                // The ray starts at z 10 and is 20 long, so it passes through the whole box; the
                // mask has every layer bit set, so no layer is left out.
                ASSERT_TRUE(RaycastClosest(Vector3f(centre.x, centre.y, 10.0F), Vector3f(0.0F, 0.0F, -1.0F), 20.0F, 0xFFFFFFFFU, hit))
                    << cell;
                EXPECT_NEAR(hit.point.x, centre.x, 1e-4F) << cell;
                EXPECT_NEAR(hit.point.y, centre.y, 1e-4F) << cell;
                EXPECT_NEAR(hit.point.z, centre.z + 0.5F, 1e-3F) << cell << ": the top face of a unit box";
                ASSERT_NE(hit.collider, nullptr) << cell;
                // The owner's position is compared as well, since a hit at the right point could
                // still belong to another tile's box.
                const Vector3f owner = hit.collider->GetGameObject().GetTransform()->GetPosition();
                EXPECT_NEAR(owner.x, centre.x, 1e-4F) << cell << ": the box of the tile below the ray";
                EXPECT_NEAR(owner.y, centre.y, 1e-4F) << cell << ": the box of the tile below the ray";
            }
        }
    });
}

// The combined collider stands in the real 2D world: a dynamic box dropped
// onto the row of ten tiles comes to rest on top of it.
TEST_F(ColliderCombinerTest, ARowOfTenTilesBecomesOneColliderThatADroppedBoxRestsOn)
{
    Engine().playing = true;
    // The stepping loop below uses the manager without a check, so the test stops here if there is
    // none.
    ASSERT_NE(Physics2DModule::GetManager(), nullptr) << "the player starts the 2D physics";
    Ref<TileSystem> system = MakeGrid(1, 10, 5, 1);
    PaintPattern(system, MakeColliderBrush(0), {"xxxxxxxxxx"});
    Combine(system);
    RunDelayedCalls();
    // Chunks are five columns wide, so the single box from 0 to 10 also shows that merging carries
    // across the chunk border at x 5.
    ExpectBoxes(CombinedBoxes(system), {{0, -1, 10, 0}}, "one collider for the row");
    Ref<E::GameObject> crate;
    Script([&] {
        crate = Durnex::New<E::GameObject>(S("Crate"));
        // The crate is one unit high, so its underside starts at y 2.5 and must fall 2.5 units to
        // reach the row's top at y 0; its centre then rests at 0.5.
        crate->get_transform()->set_position(Vector3{4.3F, 3.0F, 0.0F});
        crate->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1.0F, 1.0F});
        ASSERT_TRUE(crate->AddComponent<E::Rigidbody2D>());
    });
    // The 2D world is stepped by hand, long enough for the crate to land and settle before its
    // position is read.
    for (int step = 0; step < 150; ++step)
        Physics2DModule::GetManager()->FixedUpdate();
    Script([&] {
        const Vector3 resting = crate->get_transform()->get_position();
        EXPECT_NEAR(resting.y, 0.5F, 0.05F) << "on top of the combined box, which ends at y 0";
        EXPECT_NEAR(resting.x, 4.3F, 0.05F);
        int32_t colliders = 0;
        // The search starts at the tile system, so the crate's own box, which is not below it,
        // does not add to the count.
        for (const Ref<E::BoxCollider2D>& box : *system->get_ownerGameObject()->GetComponentsInSelfAndChildren<E::BoxCollider2D>(true))
            colliders += box ? 1 : 0;
        EXPECT_EQ(colliders, 1) << "the scene holds the combined collider and no tile collider";
    });
}
// Row and column counts read from data whose product passes the int range
// raise the out-of-memory exception before any box is made.
TEST_F(ColliderCombinerTest, CountsWhoseProductNoArrayHoldsRaiseBeforeAnythingIsCombined)
{
    Ref<EmptyBrush> solid;
    Script([&] {
        solid = E::ScriptableObject::CreateInstance<EmptyBrush>();
        solid->AlwaysAddContainer = true;
        solid->Static = true;
        solid->set_IsSolid(true);
    });
    struct Case
    {
        int32_t rows, columns;
    };
    // Products that wrap to a negative count and to no count at all.
    for (const Case& c : {Case{46341, 46341}, Case{65536, 65536}, Case{INT32_MAX, 2}})
    {
        Ref<TileSystem> system = MakeGrid(1, 2, 2, 1);
        PaintPattern(system, solid, {"xx"});
        Script([&] { system->get_ColliderSettings()->BoxesForSolidTiles = true; });
        // Only the counts change; the map still has the chunks and tiles of its 1 x 2 grid.
        system->RowCount = c.rows;
        system->ColumnCount = c.columns;
        EXPECT_EQ(RaisedName([&] { ColliderCombiner::Combine(system); }), "OutOfMemoryException") << c.rows << " x " << c.columns;
        // The true counts go back before the map is looked at again and left for TearDown to
        // destroy.
        system->RowCount = 1;
        system->ColumnCount = 2;
        // The exception must come before even the empty combined object is made.
        EXPECT_EQ(CountNamed(system, ColliderCombiner::kCombinedObjectName), 0) << c.rows << " x " << c.columns;
    }
}
} // namespace
} // namespace ColliderCombinerTests
