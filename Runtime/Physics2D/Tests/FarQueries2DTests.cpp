// Casts and areas far larger than the colliders they meet: segments whose
// length overflows the library's arithmetic, distances whose float square
// overflows, areas many orders of magnitude wider than their colliders.
#include <cfloat>
#include <cmath>
#include <set>
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"

namespace
{
class FarQueries2DTest : public Physics2DTest
{
protected:
    // A box, a circle and an edge along x, all near the origin.
    void SetUp() override
    {
        Physics2DTest::SetUp();
        GameObject& block = MakeGameObject("Block");
        BoxCollider2D& box = AddCollider<BoxCollider2D>(block);
        box.SetSize(Vector2f(2, 2));
        GameObject& round = MakeGameObject("Round");
        TransformOf(round).SetPosition(Vector3f(5, 0, 0));
        CircleCollider2D& circle = AddCollider<CircleCollider2D>(round);
        GameObject& wall = MakeGameObject("Wall");
        TransformOf(wall).SetPosition(Vector3f(10, 0, 0));
        EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(wall);
        const Vector2f line[2] = {{0, -5}, {0, 5}};
        edge.SetPoints(line, 2);
        m_All = {&box, &circle, &edge};
    }
    static std::set<Collider2D*> CollidersOf(const std::vector<RaycastHit2D>& hits)
    {
        std::set<Collider2D*> colliders;
        for (const RaycastHit2D& hit : hits)
            colliders.insert(hit.collider);
        return colliders;
    }
    // Every hit a number, at about `distance` from the start (the colliders
    // are close together next to that).
    static void ExpectFarHits(const std::vector<RaycastHit2D>& hits, double distance)
    {
        for (const RaycastHit2D& hit : hits)
        {
            EXPECT_TRUE(std::isfinite(hit.point.x) && std::isfinite(hit.point.y) && std::isfinite(hit.fraction));
            EXPECT_NEAR(hit.distance, distance, distance * 1e-6);
            EXPECT_LE(std::fabs(hit.point.x), 10.0f);
        }
    }

    std::set<Collider2D*> m_All;
};
} // namespace

TEST_F(FarQueries2DTest, SegmentsTooLongForTheLibraryMeetWhatTheyCross)
{
    // The library's own arithmetic overflowed on such a segment: a hit at the
    // far start where nothing is, infinite distances, or nothing at all.
    for (const float from : {-3e38f, -1e30f, -1e19f})
    {
        SCOPED_TRACE(from);
        std::vector<RaycastHit2D> hits;
        EXPECT_EQ(Manager().Raycast(Vector2f(from, 0.1f), Vector2f(-from, 0.1f), -1, hits, -kInf, kInf), 3);
        EXPECT_EQ(CollidersOf(hits), m_All);
        ExpectFarHits(hits, -double(from));
    }
    // A segment that passes beside the colliders meets none of them.
    std::vector<RaycastHit2D> beside;
    EXPECT_EQ(Manager().Raycast(Vector2f(-3e38f, 20), Vector2f(3e38f, 20), -1, beside, -kInf, kInf), 0);
}

TEST_F(FarQueries2DTest, DistancesWhoseFloatSquareOverflowsAreCastInFull)
{
    // The length of such a cast was measured in floats, found endless and
    // cut to the 100000 units of an infinite distance.
    const struct
    {
        float from;
        float distance;
    } cases[] = {{-1e19f, 1e30f}, {-2e19f, FLT_MAX}, {-3e38f, FLT_MAX}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from);
        std::vector<RaycastHit2D> hits;
        EXPECT_EQ(Manager().RaycastAll(Vector2f(c.from, 0.1f), Vector2f(1, 0), c.distance, -1, hits, -kInf, kInf), 3);
        EXPECT_EQ(CollidersOf(hits), m_All);
        ExpectFarHits(hits, -double(c.from));
        for (const RaycastHit2D& hit : hits)
        {
            EXPECT_NEAR(double(hit.fraction) * c.distance, hit.distance, hit.distance * 1e-5);
        }
    }
    // An infinite distance still casts 100000 units, which do not reach.
    std::vector<RaycastHit2D> endless;
    EXPECT_EQ(Manager().RaycastAll(Vector2f(-1e19f, 0.1f), Vector2f(1, 0), kInf, -1, endless, -kInf, kInf), 0);
}

TEST_F(FarQueries2DTest, AreasFarWiderThanTheirCollidersFindThemAll)
{
    // The library's distance between a vast box and a small shape inside it
    // came out above the tolerance: the area missed what it holds.
    const struct
    {
        Vector2f a;
        Vector2f b;
        size_t found;
    } cases[] = {
        {{-1e9f, -1e9f}, {1e9f, 1e9f}, 3},
        {{-1e19f, -1e19f}, {1e19f, 1e19f}, 3},
        {{-FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}, 3},
        {{-1, -1}, {FLT_MAX, FLT_MAX}, 3},
        {{20, 20}, {1e30f, 1e30f}, 0},
        {{-2, -2}, {-1.5f, -1.5f}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.x << ", " << c.a.y << " to " << c.b.x << ", " << c.b.y);
        std::vector<Collider2D*> found;
        EXPECT_EQ(Manager().OverlapAreaAll(c.a, c.b, -1, found, -kInf, kInf), static_cast<int>(c.found));
        if (c.found == m_All.size())
        {
            EXPECT_EQ(std::set<Collider2D*>(found.begin(), found.end()), m_All);
        }
    }
}
