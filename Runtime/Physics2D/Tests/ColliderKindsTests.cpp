// Box, circle and edge colliders: their repairs, their shapes, the polygon
// test, their files, and bodies resting on them in the real library.
#include <cmath>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/PolygonShapeValidation.h"
#include "Runtime/Physics2D/TestSupport/FakeGameObjectLocalAABB.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Checks the polygon test against a table of point lists, then the fixtures that box, circle and
// edge colliders make from their size, scale and points. Bad input takes one of three paths: it is
// repaired when set or loaded, it yields no fixture in silence, or it is refused with a single
// error naming the game object. A LogCapture has to exist before the call that builds the shapes,
// or the error would go uncounted. The file test patches floats at fixed distances from the end of
// an object's bytes and loads the result, and the last test drops boxes onto an edge from either
// side.
struct PolygonCase
{
    const char* name;
    std::vector<Vector2f> points;
    bool valid;
};

const PolygonCase kPolygonCases[] = {
    {"two points", {{0, 0}, {1, 0}}, false},
    {"a triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
    {"eight points of an octagon",
     {{1, 0}, {0.7071f, 0.7071f}, {0, 1}, {-0.7071f, 0.7071f}, {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}},
     true},
    {"nine points", {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}, {0.9f, -0.3f}},
     false},
    {"a square with a point 0.049 from a corner welds to a square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.049f, 0}}, true},
    {"a triangle whose third point welds away", {{0, 0}, {1, 0}, {0.04f, 0.0f}}, false},
    {"a point 0.051 away is kept: still a triangle", {{0, 0}, {1, 0}, {0.0f, 0.051f}}, true},
    {"collinear points make no hull", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
    {"a sliver of area below epsilon", {{0, 0}, {1, 0}, {0.5f, 1e-7f}}, false},
    {"a square far from the origin", {{1000, 1000}, {1001, 1000}, {1001, 1001}, {1000, 1001}}, true},
    {"interior points leave the hull", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}, {0.5f, 1.2f}}, true},
    {"a NaN point", {{0, 0}, {1, 0}, {kNaN, 1}}, false},
};

using ColliderFileTest = Physics2DFileFixture;
} // namespace

TEST(PolygonShapeValidation, AcceptsOnlyWhatMakesAProperConvexPolygon)
{
    for (const PolygonCase& c : kPolygonCases)
        EXPECT_EQ(IsValidPolygonShape(c.points.data(), static_cast<int>(c.points.size())), c.valid) << c.name;
}

TEST_F(Physics2DTest, ABoxScaledToZeroOnXHasNoFixtureAndSaysNothing)
{
    GameObject& gameObject = MakeGameObject("Flat");
    // A zero x scale folds the four corners onto a vertical line, which is no polygon. This counts
    // as a normal state and logs nothing, whereas a NaN scale is reported.
    TransformOf(gameObject).SetLocalScale(Vector3f(0.0f, 1.0f, 1.0f));
    const TestSupport::LogCapture log;
    BoxCollider2D& box = AddCollider<BoxCollider2D>(gameObject);
    EXPECT_EQ(box.GetFixtures().size(), 0u);
    EXPECT_TRUE(log.Errors().empty());
    // The scale change alone triggers the rebuild; the collider needs no call of its own to
    // recover.
    TransformOf(gameObject).SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(box.GetFixtures().size(), 1u) << "the next rebuild tries again";
}

TEST_F(Physics2DTest, ABoxSizeSetToZeroStoresTheMinimumAndRebuildsEveryTime)
{
    GameObject& gameObject = MakeGameObject("Tiny");
    // Large enough that a 0.0001 square is still a proper polygon.
    TransformOf(gameObject).SetLocalScale(Vector3f(1000.0f, 1000.0f, 1.0f));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(gameObject);
    box.SetSize(Vector2f(0.0f, 0.0f));
    EXPECT_EQ(box.GetSize(), Vector2f(0.0001f, 0.0001f));
    ASSERT_NE(OnlyFixture(box), nullptr);
    // 0.0001 times the scale of 1000 is a box 0.1 wide, so its corners lie 0.05 from the centre.
    // Sides of 0.1 also stay clear of the welding distance of the polygon test.
    EXPECT_TRUE(HasVertexNear(PolygonOf(*OnlyFixture(box)), 0.05f, 0.05f));

    // A material only shows after a rebuild: the repeated call makes one,
    // because the stored value differs from the input.
    PhysicsMaterial2D& material = Make<PhysicsMaterial2D>();
    std::vector<uint8_t> bytes = WriteObjectBody(material);
    // Friction is the second to last float of the material's data.
    SetFloatAt(bytes, bytes.size() - 8, 0.25f);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { material.ReadObjectData(transfer); }));
    box.SetMaterial(material.GetInstanceID());
    box.SetSize(Vector2f(0.0f, 0.0f));
    ASSERT_NE(OnlyFixture(box), nullptr);
    // A setter that compared the input with the stored value only after raising it to the minimum
    // would find them equal, skip the rebuild and leave friction at 0.4.
    EXPECT_FLOAT_EQ(OnlyFixture(box)->GetFriction(), 0.25f);
}

TEST_F(Physics2DTest, ACircleGrowsWithTheLargerScaleAndItsRadiusIsKeptInRange)
{
    GameObject& gameObject = MakeGameObject("Ball");
    TransformOf(gameObject).SetLocalScale(Vector3f(2.0f, -3.0f, 1.0f));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(gameObject);
    b2Fixture* fixture = OnlyFixture(circle);
    ASSERT_NE(fixture, nullptr);
    // The scale counts by magnitude: 3 beats 2, and the default radius of 0.5 becomes 1.5.
    // Comparing signed values would pick 2 and give 1.0.
    EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, 1.5f);
}

TEST_F(Physics2DTest, AnEdgeDropsPointsTooCloseToThePreviousAndIsSolidFromBothSides)
{
    GameObject& gameObject = MakeGameObject("Line");
    EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(gameObject);
    EXPECT_EQ(edge.GetFixtures().size(), 2u) << "one chain each way";
    // The second point is 0.001 from the first and is left out of the chain, since Box2D does not
    // accept chain vertices that nearly coincide.
    const Vector2f points[3] = {{0, 0}, {0.001f, 0}, {1, 0}};
    ASSERT_TRUE(edge.SetPoints(points, 3));
    ASSERT_EQ(edge.GetFixtures().size(), 2u);
    // Box2D chains collide from one side only. The first fixture follows the points in order and
    // the second runs them backwards, and together they make the line solid from above and below.
    const b2ChainShape* forward = static_cast<const b2ChainShape*>(edge.GetFixtures()[0]->GetShape());
    const b2ChainShape* backward = static_cast<const b2ChainShape*>(edge.GetFixtures()[1]->GetShape());
    ASSERT_EQ(forward->m_count, 2);
    EXPECT_EQ(forward->m_vertices[0], b2Vec2(0, 0));
    EXPECT_EQ(forward->m_vertices[1], b2Vec2(1, 0));
    EXPECT_EQ(backward->m_vertices[0], b2Vec2(1, 0));
    // Each ghost repeats the end segment outwards: (0, 0) minus (1, 0) gives (-1, 0), and (1, 0)
    // plus (1, 0) gives (2, 0). A box sliding past an end thus meets a straight continuation.
    EXPECT_EQ(forward->m_prevVertex, b2Vec2(-1, 0)) << "ghosts extend the end segments";
    EXPECT_EQ(forward->m_nextVertex, b2Vec2(2, 0));
    EXPECT_FLOAT_EQ(forward->m_radius, physics2d_module::GetTuning().polygonRadius);

    // The later points are about 0.0057 and 0.007 from the first, too close to leave two usable
    // vertices. The call still succeeds and keeps all three points; only the fixtures are missing.
    const Vector2f cluster[3] = {{0, 0}, {0.004f, 0.004f}, {0.007f, 0}};
    ASSERT_TRUE(edge.SetPoints(cluster, 3));
    EXPECT_EQ(edge.GetFixtures().size(), 0u);
    // A single point is refused and the stored points stay as they were, so the count is still 3.
    EXPECT_FALSE(edge.SetPoints(cluster, 1));
    EXPECT_EQ(edge.GetPointCount(), 3);
}

TEST_F(Physics2DTest, NewCollidersSizeThemselvesFromTheGameObjectsBounds)
{
    FakeGameObjectLocalAABB bounds;
    GameObject& sprite = MakeGameObject("Sprite");
    // The box is given as centre and half size: x runs from -1 to 3 and y from 1.5 to 2.5. The
    // bounds must be set before a collider is added, because it sizes itself at that moment.
    bounds.Set(sprite, AABB(Vector3f(1.0f, 2.0f, 0.0f), Vector3f(2.0f, 0.5f, 0.0f)));
    EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(sprite);
    ASSERT_EQ(edge.GetPointCount(), 2);
    // The default edge crosses the full width at the height of the centre, y = 2.
    EXPECT_EQ(edge.GetPoint(0), Vector2f(-1.0f, 2.0f));
    EXPECT_EQ(edge.GetPoint(1), Vector2f(3.0f, 2.0f));
    BoxCollider2D& box = AddCollider<BoxCollider2D>(sprite);
    EXPECT_EQ(box.GetSize(), Vector2f(4.0f, 1.0f));
    EXPECT_EQ(box.GetCenter(), Vector2f(1.0f, 2.0f));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(sprite);
    // The circle takes the larger half size, 2 rather than 0.5.
    EXPECT_EQ(circle.GetRadius(), 2.0f);

    GameObject& empty = MakeGameObject("Empty");
    BoxCollider2D& plain = AddCollider<BoxCollider2D>(empty);
    // An object without bounds gives the plain 1 x 1 box.
    EXPECT_EQ(plain.GetSize(), Vector2f(1.0f, 1.0f));
}

TEST_F(Physics2DTest, NonFiniteGeometryMakesNoFixtureWithOneErrorNamingTheObject)
{
    GameObject& boxObject = MakeGameObject("ScriptBox");
    TransformOf(boxObject).SetLocalScale(Vector3f(1.0f, kNaN, 1.0f));
    {
        const TestSupport::LogCapture log;
        BoxCollider2D& box = AddCollider<BoxCollider2D>(boxObject);
        EXPECT_EQ(box.GetFixtures().size(), 0u);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("ScriptBox"), std::string::npos) << log.Errors()[0];
    }
    GameObject& circleObject = MakeGameObject("NaNBall");
    TransformOf(circleObject).SetLocalScale(Vector3f(kNaN, 1.0f, 1.0f));
    {
        const TestSupport::LogCapture log;
        CircleCollider2D& circle = AddCollider<CircleCollider2D>(circleObject);
        EXPECT_EQ(circle.GetFixtures().size(), 0u);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("NaNBall"), std::string::npos) << log.Errors()[0];
    }
    // Data as a file brings it: the points read, repaired as far as the
    // collider repairs, then the collider joins its game object.
    EdgeCollider2D& written = Make<EdgeCollider2D>();
    written.ResetToDefaults();
    std::vector<uint8_t> bytes = WriteObjectBody(written);
    // The last float of an edge's data is the y of its last point, here the second of the two
    // default points.
    SetFloatAt(bytes, bytes.size() - 4, kNaN);
    EdgeCollider2D& edge = Make<EdgeCollider2D>();
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { edge.ReadObjectData(transfer); }));
    // The consistency check leaves the NaN in place, as the next lines confirm, so building the
    // fixture is the last chance to catch it.
    edge.CheckConsistency();
    ASSERT_EQ(edge.GetPointCount(), 2);
    EXPECT_TRUE(std::isnan(edge.GetPoint(1).y));
    GameObject& edgeObject = MakeGameObject("NaNEdge");
    {
        const TestSupport::LogCapture log;
        // The edge has to belong to its game object before it awakes, because awaking builds the
        // shapes and the error needs the object's name.
        edgeObject.AddComponentInternal(&edge);
        edge.AwakeAfterLoad(kAwakeFromCode);
        EXPECT_EQ(edge.GetFixtures().size(), 0u);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("NaNEdge"), std::string::npos) << log.Errors()[0];
    }
    // A NaN that had slipped into the world would do its damage in a step, so one is run with all
    // three refused colliders present.
    Step();
}

TEST_F(Physics2DTest, GeometryTooFarFromItsBodyIsRefusedWithOneErrorAndTheWorldStepsOn)
{
    // Each case puts a small falling box over a floor; one of the two, or a
    // collider of its own, reaches out farther than the library can collide.
    const struct
    {
        const char* name;
        Vector2f floorSize;
        Vector2f fallerSize;
        float edgeHalfLength; // an edge on the falling body when above 0
        float circleOffset;   // a circle on a child of the falling body when above 0
    } cases[] = {
        {"FloorWideAsTheWorld", {1e30f, 1}, {1, 1}, 0, 0},
        {"FallerWideAsTheWorld", {100, 1}, {5e17f, 1}, 0, 0},
        {"FallerWithAnEndlessEdge", {100, 1}, {1, 1}, 1e30f, 0},
        {"FallerWithAFarCircle", {100, 1}, {1, 1}, 0, 1e30f},
        {"WithinReach", {1e6f, 1}, {1, 1}, 0, 0},
    };
    for (const auto& c : cases)
    {
        GameObject& floor = MakeGameObject("Floor");
        BoxCollider2D& floorBox = AddCollider<BoxCollider2D>(floor);
        Rigidbody2D* body = nullptr;
        GameObject& faller = MakeBodyObject("Faller", Vector3f(0.0f, 3.0f, 0.0f), &body);
        BoxCollider2D& fallerBox = AddCollider<BoxCollider2D>(faller);
        GameObject& child = MakeGameObject("FarChild");
        TransformOf(child).SetParent(&TransformOf(faller));
        const TestSupport::LogCapture log;
        // The sizes are set only once the log is being captured. Both boxes start as ordinary
        // default ones, so any error comes from these calls or later ones.
        floorBox.SetSize(c.floorSize);
        fallerBox.SetSize(c.fallerSize);
        // The comparison is strict because the last case uses exactly 1e6, which must still be
        // accepted.
        Collider2D* refused = c.floorSize.x > 1e6f ? static_cast<Collider2D*>(&floorBox)
                            : c.fallerSize.x > 1e6f ? static_cast<Collider2D*>(&fallerBox) : nullptr;
        if (c.edgeHalfLength > 0.0f)
        {
            EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(faller);
            const Vector2f ends[2] = {{-c.edgeHalfLength, 0.0f}, {c.edgeHalfLength, 0.0f}};
            edge.SetPoints(ends, 2);
            refused = &edge;
        }
        if (c.circleOffset > 0.0f)
        {
            // The child is moved before it gets its circle, so the only shape ever built is the
            // distant one. Adding the circle first would build a valid fixture that the move would
            // then have to replace.
            TransformOf(child).SetLocalPosition(Vector3f(c.circleOffset, 0.0f, 0.0f));
            refused = &AddCollider<CircleCollider2D>(child);
        }
        for (int i = 0; i < 100; ++i)
            Step();
        if (refused != nullptr)
        {
            EXPECT_EQ(refused->GetFixtures().size(), 0u) << c.name;
            // Exactly one error after 100 steps also shows that a refused shape is not tried and
            // reported again as its body moves.
            ASSERT_EQ(log.Errors().size(), 1u) << c.name;
            const std::string owner = refused->GetGameObjectPtr()->GetName();
            EXPECT_NE(log.Errors()[0].find(owner), std::string::npos) << log.Errors()[0];
        }
        else
            EXPECT_TRUE(log.Errors().empty()) << c.name;
        // The rest still collides: the falling box lands when both boxes stand.
        const bool lands = refused != &floorBox && refused != &fallerBox;
        // The floor's top is at 0.5 and the faller's half height is 0.5, so it rests near y = 1.
        // Above 0.9 means landed; a body that missed the floor is far below by now.
        EXPECT_EQ(TransformOf(faller).GetPosition().y > 0.9f, lands) << c.name;
        for (GameObject* gameObject : {&child, &faller, &floor})
            gameObject->SetActive(false);
    }
}

TEST_F(ColliderFileTest, TheThreeKindsRoundTripByteForByteAndAreRepairedOnTheWayIn)
{
    BoxCollider2D& box = Make<BoxCollider2D>();
    box.ResetToDefaults();
    box.SetSize(Vector2f(2.5f, 0.75f));
    box.SetCenter(Vector2f(-1.0f, 3.0f));
    box.SetIsTrigger(true);
    PhysicsMaterial2D& material = Make<PhysicsMaterial2D>();
    box.SetMaterial(material.GetInstanceID());
    CircleCollider2D& circle = Make<CircleCollider2D>();
    circle.ResetToDefaults();
    EdgeCollider2D& edge = Make<EdgeCollider2D>();
    edge.ResetToDefaults();
    const Vector2f points[3] = {{0, 0}, {1, 0.5f}, {2, 0}};
    edge.SetPoints(points, 3);

    std::vector<uint8_t> nanBox = WriteObjectBody(box);
    // A box's data ends with size x, size y, centre x and centre y, so size x starts 16 bytes from
    // the end. The circle's ends with its radius and the two centre values, which puts the radius
    // at 12.
    SetFloatAt(nanBox, nanBox.size() - 16, kNaN);
    std::vector<uint8_t> thinBox = WriteObjectBody(box);
    SetFloatAt(thinBox, thinBox.size() - 16, 0.0f);
    SetFloatAt(thinBox, thinBox.size() - 12, 2.0f);
    std::vector<uint8_t> hugeCircle = WriteObjectBody(circle);
    SetFloatAt(hugeCircle, hugeCircle.size() - 12, 2000000.0f);

    SerializedFileWriter writer;
    writer.AddObject(1, box);
    writer.AddObject(2, circle);
    writer.AddObject(3, edge);
    // The box refers to this material, so it is written to the same file to give the reference a
    // target.
    writer.AddObject(4, material);
    // The patched bytes have no live object behind them, so the class has to be given explicitly.
    writer.AddObject(5, BoxCollider2D::kClassID, nanBox);
    writer.AddObject(6, BoxCollider2D::kClassID, thinBox);
    writer.AddObject(7, CircleCollider2D::kClassID, hugeCircle);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("colliders.assets")));

    const std::vector<uint8_t> boxBytes = WriteObjectBody(box);
    BoxCollider2D* loadedBox = Load<BoxCollider2D>("colliders.assets", 1);
    ASSERT_NE(loadedBox, nullptr);
    EXPECT_EQ(loadedBox->GetSize(), Vector2f(2.5f, 0.75f));
    EXPECT_TRUE(loadedBox->GetIsTrigger());
    EXPECT_EQ(WriteObjectBody(*loadedBox), boxBytes);
    CircleCollider2D* loadedCircle = Load<CircleCollider2D>("colliders.assets", 2);
    ASSERT_NE(loadedCircle, nullptr);
    EXPECT_EQ(WriteObjectBody(*loadedCircle), WriteObjectBody(circle));
    EdgeCollider2D* loadedEdge = Load<EdgeCollider2D>("colliders.assets", 3);
    ASSERT_NE(loadedEdge, nullptr);
    EXPECT_EQ(loadedEdge->GetPointCount(), 3);
    EXPECT_EQ(WriteObjectBody(*loadedEdge), WriteObjectBody(edge));

    BoxCollider2D* repaired = Load<BoxCollider2D>("colliders.assets", 5);
    ASSERT_NE(repaired, nullptr);
    // One NaN component resets the whole size to 1 x 1; the valid 0.75 on y is not kept.
    EXPECT_EQ(repaired->GetSize(), Vector2f(1.0f, 1.0f));
    BoxCollider2D* thin = Load<BoxCollider2D>("colliders.assets", 6);
    ASSERT_NE(thin, nullptr);
    // A finite value that is too small is raised on its own: x becomes 0.0001 and y keeps its 2.
    EXPECT_EQ(thin->GetSize(), Vector2f(0.0001f, 2.0f));
    CircleCollider2D* huge = Load<CircleCollider2D>("colliders.assets", 7);
    ASSERT_NE(huge, nullptr);
    // 2,000,000 is cut to the largest radius allowed, 1,000,000.
    EXPECT_EQ(huge->GetRadius(), 1000000.0f);
}

TEST_F(Physics2DTest, ADroppedBoxComesToRestOnAnEdgeFromAboveAndFromBelow)
{
    // The second pass turns gravity upwards and starts the crate below the line, which the edge
    // can stop only with its backward chain.
    for (const float gravityY : {-9.81f, 9.81f})
    {
        SCOPED_TRACE(gravityY);
        m_Settings->SetGravity(Vector2f(0.0f, gravityY));
        const float side = gravityY < 0.0f ? 1.0f : -1.0f;
        GameObject& ground = MakeGameObject("Ground");
        const Vector2f line[2] = {{-5.0f, 0.0f}, {5.0f, 0.0f}};
        AddCollider<EdgeCollider2D>(ground).SetPoints(line, 2);
        Rigidbody2D* rigidbody = nullptr;
        GameObject& crate = MakeBodyObject("Crate", Vector3f(0.0f, 3.0f * side, 0.0f), &rigidbody);
        AddCollider<BoxCollider2D>(crate);
        for (int i = 0; i < 100; ++i)
            Step();
        // Multiplying by the side mirrors the lower case, so one pair of limits serves both
        // passes.
        const float y = TransformOf(crate).GetPosition().y * side;
        EXPECT_GE(y, 0.5f);
        // The half height is 0.5; the extra 0.03 allows for the thin skin that Box2D keeps around
        // shapes at rest.
        EXPECT_LE(y, 0.53f);
        // Both objects must go before the next pass, or the old crate and edge would still be in
        // the world when gravity flips.
        DestroyGameObjectHierarchyImmediate(crate);
        DestroyGameObjectHierarchyImmediate(ground);
    }
}
