// Polygon colliders: paths decomposed into convex fixtures, holes cut by
// inner paths, paths refused as a whole, the default pentagon and its sizing
// from the bounds, contacts across several pieces.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Physics2D/TestSupport/FakeGameObjectLocalAABB.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
class PolygonColliderTest : public Physics2DTest
{
protected:
    static OutlinePath Path(std::initializer_list<Vector2f> points)
    {
        OutlinePath path;
        for (const Vector2f& point : points)
            path.PushBack(point);
        return path;
    }
    // Counterclockwise from the lower left corner. Square(-1, -1, 2) runs through (-1, -1), (1,
    // -1), (1, 1) and (-1, 1).
    static OutlinePath Square(float x0, float y0, float size)
    {
        return Path({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
    }
    // Replaces every path of the collider.
    static void SetPaths(PolygonCollider2D& collider, std::initializer_list<OutlinePath> paths)
    {
        // The count comes first, so that each index given to SetPath exists and paths left from an
        // earlier, longer set are dropped. An empty list leaves the collider without a path.
        collider.SetPathCount(static_cast<int>(paths.size()));
        int index = 0;
        for (const OutlinePath& path : paths)
            collider.SetPath(index++, path);
    }
    // Sum of the fixtures' areas, checking that each is a library polygon
    // of 3 to 8 vertices.
    static double FixtureArea(const Collider2D& collider)
    {
        // Adds up the shoelace formula over each fixture. Box2D keeps polygon corners
        // counterclockwise, so pieces count as positive whichever way the path ran. Overlapping
        // pieces would be counted twice and make the sum too large. A collider without fixtures
        // gives 0.
        double area = 0.0;
        for (const b2Fixture* fixture : collider.GetFixtures())
        {
            EXPECT_EQ(fixture->GetType(), b2Shape::e_polygon);
            const std::vector<b2Vec2> vertices = PolygonOf(*fixture);
            EXPECT_GE(vertices.size(), 3u);
            EXPECT_LE(vertices.size(), 8u);
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                const b2Vec2& a = vertices[i];
                // The index wraps round, so the edge from the last corner back to the first is
                // counted too.
                const b2Vec2& b = vertices[(i + 1) % vertices.size()];
                area += 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x);
            }
        }
        return area;
    }
};
} // namespace

TEST_F(PolygonColliderTest, TheDefaultIsARegularPentagonOfRadiusOneStartingStraightUpAndTurningClockwise)
{
    GameObject& gameObject = MakeGameObject("Pentagon");
    PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(gameObject);
    ASSERT_EQ(collider.GetPolygon().GetPathCount(), 1);
    const OutlinePath& path = collider.GetPolygon().GetPath(0);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_NEAR(path[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(path[0].y, 1.0f, 1e-6f);
    EXPECT_GT(path[1].x, 0.0f) << "the second corner lies to the right: clockwise";
    // The same formula on the path itself, where the sign matters: clockwise corners give a
    // negative area.
    double signedArea = 0.0;
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(std::hypot(path[i].x, path[i].y), 1.0f, 1e-5f);
        signedArea += 0.5 * (path[i].x * path[(i + 1) % 5].y - path[i].y * path[(i + 1) % 5].x);
    }
    // Five triangles from the centre, each with two sides of length 1 and 72 degrees between them:
    // 5 * 0.5 * sin(72°), about 2.378.
    const double pentagonArea = 2.5 * std::sin(2.0 * M_PI / 5.0);
    EXPECT_NEAR(signedArea, -pentagonArea, 1e-4);
    // Every piece passes: together they cover the pentagon.
    ASSERT_FALSE(collider.GetFixtures().Empty());
    EXPECT_NEAR(FixtureArea(collider), pentagonArea, 1e-4);
    EXPECT_TRUE(collider.OverlapPoint(Vector2f(0.0f, 0.0f)));
    // (0.9, 0.9) lies about 1.27 from the centre, outside the circle through the corners, though
    // inside the square around that circle. A collider built as a box would contain it.
    EXPECT_FALSE(collider.OverlapPoint(Vector2f(0.9f, 0.9f)));
}

TEST_F(PolygonColliderTest, AConcavePathBecomesSeveralConvexFixturesCoveringIt)
{
    GameObject& gameObject = MakeGameObject("L");
    PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(gameObject);
    // The foot of 4 by 1 and the upright of 1 by 2 make the area of 6. The corner at (1, 1) turns
    // inwards, so a single convex piece cannot cover the shape.
    SetPaths(collider, {Path({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}})});
    EXPECT_GE(collider.GetFixtures().size(), 2u);
    EXPECT_NEAR(FixtureArea(collider), 6.0, 1e-4);
    EXPECT_TRUE(collider.OverlapPoint(Vector2f(3.5f, 0.5f)));
    EXPECT_TRUE(collider.OverlapPoint(Vector2f(0.5f, 2.5f)));
    EXPECT_FALSE(collider.OverlapPoint(Vector2f(2.5f, 2.0f))) << "the notch of the L";

    // A comb with a dozen teeth: far more corners than one piece can hold.
    OutlinePath comb;
    comb.PushBack(Vector2f(0, 0));
    comb.PushBack(Vector2f(24, 0));
    // The teeth run from right to left because the base line was drawn from left to right, which
    // keeps the outline counterclockwise and free of crossings. Two base corners and three for
    // each tooth make 38 corners, against at most 8 in one fixture.
    for (int tooth = 11; tooth >= 0; --tooth)
    {
        comb.PushBack(Vector2f(2.0f * tooth + 1.5f, 1.0f));
        comb.PushBack(Vector2f(2.0f * tooth + 1.0f, 3.0f));
        comb.PushBack(Vector2f(2.0f * tooth + 0.5f, 1.0f));
    }
    SetPaths(collider, {comb});
    // Two tips cannot share a convex piece, since the line between them runs through open space.
    // Twelve teeth therefore need at least twelve pieces.
    EXPECT_GE(collider.GetFixtures().size(), 12u);
    // The trapezoid is 24 wide at the bottom, 23 at the top and 1 high. Each tooth is a triangle
    // with a base of 1 and a height of 2.
    EXPECT_NEAR(FixtureArea(collider), 23.5 + 12 * 1.0, 1e-3) << "a trapezoid of 23.5 and twelve teeth of 1";
    // x = 5 is the tip of the tooth with index 2, and x = 6 lies in the gap before the next one,
    // which starts at 6.5.
    EXPECT_TRUE(collider.OverlapPoint(Vector2f(5.0f, 2.5f)));
    EXPECT_FALSE(collider.OverlapPoint(Vector2f(6.0f, 2.5f)));
}

TEST_F(PolygonColliderTest, APathInsideAnotherCutsAHole)
{
    GameObject& gameObject = MakeGameObject("Ring");
    PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(gameObject);
    // The same either way round: the odd rule ignores direction.
    for (bool reversedInner : {false, true})
    {
        OutlinePath inner = Square(-1, -1, 2);
        if (reversedInner)
            std::reverse(inner.begin(), inner.end());
        // A point in the inner square is enclosed by two outlines, an even number, and so counts
        // as outside. What remains is 4 * 4 - 2 * 2 = 12.
        SetPaths(collider, {Square(-2, -2, 4), inner});
        EXPECT_NEAR(FixtureArea(collider), 12.0, 1e-4);
        for (const Vector2f& onRing : {Vector2f(-1.5f, 0.0f), Vector2f(1.5f, 1.5f), Vector2f(0.0f, -1.7f)})
            EXPECT_TRUE(collider.OverlapPoint(onRing)) << onRing.x << ", " << onRing.y;
        for (const Vector2f& inHole : {Vector2f(0.0f, 0.0f), Vector2f(0.9f, -0.9f), Vector2f(-0.5f, 0.5f)})
            EXPECT_FALSE(collider.OverlapPoint(inHole)) << inHole.x << ", " << inHole.y;
    }
}

TEST_F(PolygonColliderTest, BadPathsAreLeftOutAndAShortFirstPathBlocksTheCollider)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OutlinePath tenPoints;
    // Ten corners on a circle of radius 3, 36 degrees apart. The area is 10 * 0.5 * 9 * sin(36°),
    // about 26.45, and ten corners are more than one fixture may have.
    for (int i = 0; i < 10; ++i)
        tenPoints.PushBack(Vector2f(3.0f * std::cos(0.6283185f * i), 3.0f * std::sin(0.6283185f * i)));
    const struct
    {
        const char* what;
        std::vector<OutlinePath> paths;
        double area;
        // Not finite or out of the library's reach with nothing left: one
        // error, as a box or circle reports. A collider reports a refusal
        // once until it is built again, so each such case follows one that builds.
        size_t errors = 0;
    } cases[] = {
        {"a NaN point", {Path({{0, 0}, {1, nan}, {1, 1}, {0, 1}})}, 0.0, 1},
        {"a NaN path next to a good one", {Square(5, 5, 1), Path({{0, 0}, {nan, 0}, {1, 1}})}, 1.0},
        {"a point 2,000,000 away", {Path({{0, 0}, {2000000, 0}, {1, 1}})}, 0.0, 1},
        {"a far path next to a good one", {Square(5, 5, 1), Path({{0, 0}, {0, -2000000}, {1, 1}})}, 1.0},
        {"a first path of 2 points", {Path({{0, 0}, {1, 0}}), tenPoints}, 0.0},
        {"a later path of 2 points", {tenPoints, Path({{0, 0}, {1, 0}})}, 45.0 * std::sin(0.6283185)},
        {"a triangle with an edge below 0.05", {Path({{0, 0}, {0.04f, 0}, {0.02f, 3}})}, 0.0},
        {"no path", {}, 0.0},
    };
    GameObject& gameObject = MakeGameObject("Shapes");
    PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(gameObject);
    // The cases share one collider and their order matters: a case that expects an error has to
    // come when the collider has been built since its last refusal, or the error would not be
    // logged again.
    for (const auto& c : cases)
    {
        // A new capture for each case, so the counts below do not include what earlier cases
        // logged.
        TestSupport::LogCapture log;
        collider.SetPathCount(static_cast<int>(c.paths.size()));
        for (size_t i = 0; i < c.paths.size(); ++i)
            collider.SetPath(static_cast<int>(i), c.paths[i]);
        // An area of 0 stands for no fixtures at all. The thin triangle has an area of only 0.06,
        // so asking whether the list is empty is a clearer test than the sum alone.
        EXPECT_EQ(collider.GetFixtures().Empty(), c.area == 0.0) << c.what;
        EXPECT_NEAR(FixtureArea(collider), c.area, 1e-3) << c.what;
        // Entries and errors must both match, so a warning or a plain message in place of silence
        // fails as well.
        EXPECT_EQ(log.Entries().size(), c.errors) << c.what;
        EXPECT_EQ(log.Errors().size(), c.errors) << c.what;
    }
}

// A collider placed out of the library's reach has no shape and says so once,
// whatever its kind; a polygon is no exception.
TEST_F(PolygonColliderTest, EveryKindOutOfReachLogsOneErrorAndHasNoShape)
{
    const struct
    {
        const char* kind;
        Collider2D& (*add)(GameObject&);
    } kinds[] = {
        {"box", [](GameObject& g) -> Collider2D& { return AddCollider<BoxCollider2D>(g); }},
        {"circle", [](GameObject& g) -> Collider2D& { return AddCollider<CircleCollider2D>(g); }},
        {"polygon", [](GameObject& g) -> Collider2D& { return AddCollider<PolygonCollider2D>(g); }},
    };
    for (const auto& k : kinds)
    {
        const std::string name = std::string("FarAway_") + k.kind;
        GameObject& far = MakeGameObject(name.c_str());
        // Moved away before the collider is added, so the very first build is the one refused.
        // There is no rigid body here, so the distance counts from the ground body at the origin.
        TransformOf(far).SetPosition(Vector3f(2000000.0f, 0.0f, 0.0f));
        const TestSupport::LogCapture log;
        Collider2D& collider = k.add(far);
        // Steps must neither build the shape after all nor log the refusal a second time.
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_TRUE(collider.GetFixtures().Empty()) << k.kind;
        // An ASSERT, because the next lines read the first error and there has to be one.
        ASSERT_EQ(log.Errors().size(), 1u) << k.kind;
        EXPECT_NE(log.Errors()[0].find("farther than 1e+06 from its body"), std::string::npos) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find(far.GetName()), std::string::npos) << log.Errors()[0];
        // Switched off so that this collider plays no part in the steps of the kinds that follow,
        // each of which expects one error of its own.
        far.SetActive(false);
    }

    // Rebuilding a refused polygon does not repeat the error; once it has
    // been built, a new refusal is reported again.
    GameObject& far = MakeGameObject("FarAwayRebuilt");
    TransformOf(far).SetPosition(Vector3f(2000000.0f, 0.0f, 0.0f));
    const TestSupport::LogCapture log;
    PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(far);
    // Adding the collider has already logged the error. New paths build it again at the same
    // distant place, and the count has to stay at 1.
    SetPaths(collider, {Square(0, 0, 1)});
    EXPECT_EQ(log.Errors().size(), 1u);
    // The path is shifted by as much as the transform, in the other direction, so the square ends
    // up at world x from 0 to 1. This successful build is what allows the next refusal to be
    // reported.
    SetPaths(collider, {Square(-2000000, 0, 1)});
    EXPECT_NEAR(FixtureArea(collider), 1.0, 1e-3) << "brought back within reach";
    SetPaths(collider, {Square(0, 0, 1)});
    EXPECT_TRUE(collider.GetFixtures().Empty());
    EXPECT_EQ(log.Errors().size(), 2u);
}

// A polygon's reach counts its points' depth (a box or circle has none), and
// a point that is not finite refuses its whole path. A collider left without
// any shape by either says so once, neither at each rebuild nor at each step,
// and again only after it has been built in between.
TEST_F(PolygonColliderTest, APolygonLeftWithoutAShapeByItsDepthOrANaNPointSaysSoOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const OutlinePath nanPath = Path({{0, 0}, {1, nan}, {1, 1}});
    const struct
    {
        const char* name;
        // Each case brings its own way to lose the shape and to get it back: one moves the
        // transform, the other replaces the paths. Both go through the same checks.
        std::function<void(GameObject&, PolygonCollider2D&)> refuse;
        std::function<void(GameObject&, PolygonCollider2D&)> mend;
        const char* told;
    } cases[] = {
        {"FarInDepth", [](GameObject& g, PolygonCollider2D&) { TransformOf(g).SetPosition(Vector3f(0, 0, 2000000)); },
         [](GameObject& g, PolygonCollider2D&) { TransformOf(g).SetPosition(Vector3f(0, 0, 0)); },
         "farther than 1e+06 from its body counting its depth (0, 0, 2e+06)"},
        {"NaNPoint", [&](GameObject&, PolygonCollider2D& c) { SetPaths(c, {nanPath}); },
         [](GameObject&, PolygonCollider2D& c) { SetPaths(c, {Square(0, 0, 1)}); },
         "a polygon point that is not finite"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeGameObject(c.name);
        PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(gameObject);
        // Starts from a collider that is built, so the refusal below is a fresh one. The capture
        // begins afterwards and holds nothing from the setup.
        SetPaths(collider, {Square(0, 0, 1)});
        const TestSupport::LogCapture log;
        c.refuse(gameObject, collider);
        // Refused twice in a row and then stepped three times, yet one entry is expected for all
        // of it.
        c.refuse(gameObject, collider);
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_TRUE(collider.GetFixtures().Empty());
        ASSERT_EQ(log.Entries().size(), 1u);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find(c.told), std::string::npos) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find(std::string("'") + c.name + "'"), std::string::npos) << log.Errors()[0];

        c.mend(gameObject, collider);
        EXPECT_NEAR(FixtureArea(collider), 1.0, 1e-3) << "built again";
        // The mending in between built the collider, so this refusal is told again and the total
        // becomes 2.
        c.refuse(gameObject, collider);
        EXPECT_TRUE(collider.GetFixtures().Empty());
        EXPECT_EQ(log.Errors().size(), 2u);
    }
}

TEST_F(PolygonColliderTest, PathsAreBroughtIntoTheBodysFrame)
{
    // Scaled by 2 and moved: the collider builds on the ground body in world space.
    GameObject& gameObject = MakeGameObject("Moved");
    TransformOf(gameObject).SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    TransformOf(gameObject).SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    PolygonCollider2D& collider = AddCollider<PolygonCollider2D>(gameObject);
    // Scaled by 2 and moved by 10, the outer square covers x from 8 to 12 and the hole from 9 to
    // 11. That leaves 4 * 4 - 2 * 2 = 12, puts (8.5, 0) in the ring and (10, 0) in the hole.
    SetPaths(collider, {Square(-1, -1, 2), Square(-0.5f, -0.5f, 1)});
    EXPECT_NEAR(FixtureArea(collider), 16.0 - 4.0, 1e-3);
    EXPECT_TRUE(collider.OverlapPoint(Vector2f(8.5f, 0.0f)));
    EXPECT_FALSE(collider.OverlapPoint(Vector2f(10.0f, 0.0f)));

    // On a rigid body the pieces sit in the body's frame and weigh its mass.
    Rigidbody2D* body = nullptr;
    GameObject& dynamic = MakeBodyObject("Dynamic", Vector3f(-10.0f, 0.0f, 0.0f), &body);
    PolygonCollider2D& carried = AddCollider<PolygonCollider2D>(dynamic);
    ASSERT_FALSE(carried.GetFixtures().Empty());
    EXPECT_EQ(carried.GetAttachedRigidbody(), body);
    for (const b2Fixture* fixture : carried.GetFixtures())
        for (const b2Vec2& vertex : PolygonOf(*fixture))
            EXPECT_LE(std::hypot(vertex.x, vertex.y), 1.0001f) << "local to the body, not the world";
    // OverlapPoint takes a world position, while the fixture's corners above are relative to the
    // body. The default pentagon around (-10, 0) reaches up to y = 1.
    EXPECT_TRUE(carried.OverlapPoint(Vector2f(-10.0f, 0.5f)));
}

TEST_F(PolygonColliderTest, WithoutASpriteANewColliderIsAPentagonSizedByTheBounds)
{
    FakeGameObjectLocalAABB bounds;
    GameObject& wide = MakeGameObject("Wide");
    // The bounds have to be set before the collider is added, since that is when the pentagon is
    // sized. The centre (1, 2) and a larger extent of 3 put the first corner at (1, 5).
    bounds.Set(wide, AABB(Vector3f(1.0f, 2.0f, 0.0f), Vector3f(3.0f, 0.5f, 0.0f)));
    PolygonCollider2D& sized = AddCollider<PolygonCollider2D>(wide);
    ASSERT_EQ(sized.GetPolygon().GetPathCount(), 1);
    const OutlinePath& path = sized.GetPolygon().GetPath(0);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_NEAR(path[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(path[0].y, 5.0f, 1e-5f) << "radius: the larger extent";
    for (const Vector2f& point : path)
        EXPECT_NEAR(std::hypot(point.x - 1.0f, point.y - 2.0f), 3.0f, 1e-4f);

    GameObject& flat = MakeGameObject("Flat");
    // With a radius of 0 all five corners would fall on one point and leave nothing to build, so
    // the default size is used instead.
    bounds.Set(flat, AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
    PolygonCollider2D& unit = AddCollider<PolygonCollider2D>(flat);
    EXPECT_NEAR(unit.GetPolygon().GetPath(0)[0].y, 1.0f, 1e-6f) << "empty bounds give radius 1";
}

TEST_F(PolygonColliderTest, ABoxRestingOnSeveralPiecesGetsOneEnterAndOneExit)
{
    // A saw: five tips at y = 0 whose pieces cannot share a tip, so a wide
    // box lying on the tips touches several fixtures of the one collider.
    GameObject& saw = MakeGameObject("Saw");
    PolygonCollider2D& teeth = AddCollider<PolygonCollider2D>(saw);
    // The tips stand at x = -4, -2, 0, 2 and 4, with valleys at y = -0.5 between them. A convex
    // piece holding two tips would fill the valley between them.
    SetPaths(teeth, {Path({{-5, -2}, {5, -2}, {5, -0.5f}, {4, 0}, {3, -0.5f}, {2, 0}, {1, -0.5f}, {0, 0}, {-1, -0.5f},
                           {-2, 0}, {-3, -0.5f}, {-4, 0}, {-5, -0.5f}})});
    ContactRecorder2D& sawRecorder = AddComponent<ContactRecorder2D>(saw);

    Rigidbody2D* body = nullptr;
    GameObject& box = MakeBodyObject("Box", Vector3f(0.0f, 0.6f, 0.0f), &body);
    BoxCollider2D& boxCollider = AddCollider<BoxCollider2D>(box);
    // 9 wide, so it reaches from -4.5 to 4.5 and covers all five tips. Being 1 high with its
    // centre at 0.6, it starts 0.1 above them and has 60 steps, 1.2 seconds, to settle.
    boxCollider.SetSize(Vector2f(9.0f, 1.0f));
    ContactRecorder2D& boxRecorder = AddComponent<ContactRecorder2D>(box);
    for (int i = 0; i < 60; ++i)
        Step();

    int touchingPieces = 0;
    // Box2D keeps a contact as soon as the bounding boxes of two fixtures overlap, so only those
    // that really touch are counted.
    for (const b2ContactEdge* edge = body->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
        touchingPieces += edge->contact->IsTouching() ? 1 : 0;
    ASSERT_GE(touchingPieces, 3) << "the box must lie on several pieces";
    // At least three contacts began, yet each side hears one enter: the messages go by pair of
    // colliders and not by pair of fixtures.
    EXPECT_EQ(boxRecorder.Count("OnCollisionEnter2D"), 1);
    EXPECT_EQ(sawRecorder.Count("OnCollisionEnter2D"), 1);

    // Lifted far off the saw, so all the contacts end together and must add up to one exit on each
    // side. Two steps of falling from y = 20 do not bring the box back.
    TransformOf(box).SetPosition(Vector3f(0.0f, 20.0f, 0.0f));
    Step();
    Step();
    EXPECT_EQ(boxRecorder.Count("OnCollisionExit2D"), 1);
    EXPECT_EQ(sawRecorder.Count("OnCollisionExit2D"), 1);
}

TEST_F(PolygonColliderTest, ALayerChangeRefiltersOnlyTheFirstFixture)
{
    // Layers 0 and 3 may not meet.
    std::vector<uint32_t> matrix(32, 0xFFFFFFFFu);
    // The pair is cleared in both rows, so the answer is the same whichever of the two layers is
    // looked up first.
    matrix[0] &= ~(1u << 3);
    matrix[3] &= ~(1u << 0);
    std::vector<uint8_t> bytes = WriteObjectBody(*m_Settings);
    // The layer matrix is the last part of the settings' written bytes, 32 words of 4 bytes. It is
    // replaced there and read back in. A field written after it would move this place.
    std::memcpy(bytes.data() + bytes.size() - 32 * 4, matrix.data(), 32 * 4);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { m_Settings->ReadObjectData(transfer); }));
    // Set after the read, which could otherwise bring back the gravity held in the bytes.
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));

    GameObject& saw = MakeGameObject("Saw");
    PolygonCollider2D& teeth = AddCollider<PolygonCollider2D>(saw);
    SetPaths(teeth, {Path({{-5, -2}, {5, -2}, {5, -0.5f}, {4, 0}, {3, -0.5f}, {2, 0}, {1, -0.5f}, {0, 0}, {-1, -0.5f},
                           {-2, 0}, {-3, -0.5f}, {-4, 0}, {-5, -0.5f}})});
    const size_t pieces = teeth.GetFixtures().size();
    ASSERT_GE(pieces, 3u);
    // A trigger over the whole saw meets every piece.
    Rigidbody2D* body = nullptr;
    // The zone reaches from -6 to 6 and from -3 to 1, around the whole saw. It sits on a rigid
    // body because Box2D makes no contacts between two static bodies, and as a trigger it reports
    // pieces without pushing them.
    GameObject& zone = MakeBodyObject("Zone", Vector3f(0.0f, -1.0f, 0.0f), &body);
    BoxCollider2D& box = AddCollider<BoxCollider2D>(zone);
    box.SetSize(Vector2f(12.0f, 4.0f));
    box.SetIsTrigger(true);
    // Counts the contacts in the world that have the fixture on either side, as Box2D does not
    // promise which one is A. Contacts that merely overlap by their bounding boxes count too.
    const auto contactsOf = [&](const b2Fixture* fixture) {
        int count = 0;
        for (b2Contact* contact = World().GetContactList(); contact != nullptr; contact = contact->GetNext())
            count += contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture ? 1 : 0;
        return count;
    };
    Step();
    for (const b2Fixture* fixture : teeth.GetFixtures())
        ASSERT_EQ(contactsOf(fixture), 1);

    // The zone is on layer 0, so the pair is forbidden from now on. Box2D checks a refiltered
    // contact during the next step, which is why the contacts are counted only after one.
    saw.SetLayer(3);
    Step();
    EXPECT_EQ(contactsOf(teeth.GetFixtures()[0]), 0) << "the first piece is refiltered";
    // The other pieces were not refiltered, so the contacts they made under the old layer live on.
    // Code that changes the layer of a collider with several fixtures cannot count on all of its
    // contacts ending.
    for (size_t i = 1; i < pieces; ++i)
        EXPECT_EQ(contactsOf(teeth.GetFixtures()[i]), 1) << "piece " << i << " keeps its contact until rebuilt";
}
