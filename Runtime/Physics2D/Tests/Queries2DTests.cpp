// The 2D queries against colliders in the real world: casts, ray
// intersections on depth planes and overlaps, with their filters and order.
#include <cmath>
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"

namespace
{
// Puts boxes, circles and edges at known places and asks the manager's 2D queries about them,
// checking which colliders come back, in what order and with what distances. Cast and Area wrap
// two of the queries with no limit on layer or depth; the tests of filters, buffers and casts by
// direction call the manager themselves. The mask has every bit set and so lets all layers
// through. The switches on m_Settings act on the queries that follow, so a test that turns one off
// turns it on again before going on.
constexpr int kAllLayers = -1;

class QueryTest : public Physics2DTest
{
protected:
    // The z of the position is the collider's depth, which the queries filter and sort by. With
    // the default size the faces lie 0.5 from the centre: a box at x = 5 is met at 4.5 from the
    // left.
    BoxCollider2D& MakeBox(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        GameObject& gameObject = MakeGameObject(name);
        TransformOf(gameObject).SetPosition(position);
        BoxCollider2D& box = AddCollider<BoxCollider2D>(gameObject);
        box.SetSize(size);
        return box;
    }
    // Goes from point to point, so fractions are of the segment between them. The vector is new
    // for each call and holds no earlier hits.
    std::vector<RaycastHit2D> Cast(const Vector2f& from, const Vector2f& to, float minDepth = -kInf, float maxDepth = kInf)
    {
        std::vector<RaycastHit2D> hits;
        Manager().Raycast(from, to, kAllLayers, hits, minDepth, maxDepth);
        return hits;
    }
    // The two points are opposite corners, in either order.
    std::vector<Collider2D*> Area(const Vector2f& a, const Vector2f& b)
    {
        std::vector<Collider2D*> found;
        Manager().OverlapAreaAll(a, b, kAllLayers, found, -kInf, kInf);
        return found;
    }
};
} // namespace

TEST_F(QueryTest, ARayFromInsideABoxHitsItOnceAtTheStartFacingBack)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(0, 0, 0), Vector2f(2, 2));
    BoxCollider2D& beyond = MakeBox("Beyond", Vector3f(5, 0, 0));
    const std::vector<RaycastHit2D> hits = Cast(Vector2f(0, 0), Vector2f(10, 0));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, &box);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].distance, 0.0f);
    // The ray crosses no surface on its way in, so the normal is the cast direction turned round.
    EXPECT_EQ(hits[0].normal, Vector2f(-1, 0));
    EXPECT_EQ(hits[0].point, Vector2f(0, 0));
    EXPECT_EQ(hits[1].collider, &beyond);
    // The near face is at 5 - 0.5 = 4.5, and 4.5 of a 10-unit segment is 0.45.
    EXPECT_NEAR(hits[1].fraction, 0.45f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-3f);

    m_Settings->SetRaycastsStartInColliders(false);
    const std::vector<RaycastHit2D> outside = Cast(Vector2f(0, 0), Vector2f(10, 0));
    // The box around the start drops out altogether; the ray does not report the face it leaves by
    // either.
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].collider, &beyond);
    // A zero-length cast reports only what holds its start.
    m_Settings->SetRaycastsStartInColliders(true);
    const std::vector<RaycastHit2D> still = Cast(Vector2f(0, 0), Vector2f(0, 0));
    ASSERT_EQ(still.size(), 1u);
    // With no direction to turn round, the normal stays zero.
    EXPECT_EQ(still[0].normal, Vector2f(0, 0));
}

TEST_F(QueryTest, ASegmentWhoseSquaredLengthOverflowsStillFacesBackFromTheBoxItStartsIn)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(0, 0, 0), Vector2f(2, 2));
    // 1e20 squared is 1e40, above the largest float of about 3.4e38, so a length taken from the
    // squares would be infinite and the normal lost. The second case points down and expects a
    // normal pointing up; the last is an ordinary length for comparison.
    const struct
    {
        Vector2f end;
        Vector2f normal;
    } cases[] = {{Vector2f(1e20f, 0), Vector2f(-1, 0)}, {Vector2f(0, -3e38f), Vector2f(0, 1)}, {Vector2f(10, 0), Vector2f(-1, 0)}};
    for (const auto& c : cases)
    {
        const std::vector<RaycastHit2D> hits = Cast(Vector2f(0, 0), c.end);
        ASSERT_EQ(hits.size(), 1u) << c.end.x << ", " << c.end.y;
        EXPECT_EQ(hits[0].collider, &box);
        EXPECT_EQ(hits[0].normal, c.normal) << c.end.x << ", " << c.end.y;
    }
}

TEST_F(QueryTest, CastsTooLongForTheLibrarysCircleTestStillFindCircles)
{
    GameObject& round = MakeGameObject("Round");
    TransformOf(round).SetPosition(Vector3f(3, 0, 0));
    CircleCollider2D& circle = AddCollider<CircleCollider2D>(round);
    // The circle's near side is at 3 - 0.5 = 2.5 whatever the length of the cast.
    for (const float distance : {1e13f, 1e16f, 1e19f})
    {
        std::vector<RaycastHit2D> hits;
        ASSERT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), distance, kAllLayers, hits, -kInf, kInf), 1) << distance;
        EXPECT_EQ(hits[0].collider, &circle);
        EXPECT_NEAR(hits[0].distance, 2.5f, 1e-3f) << distance;
        // The fraction is still of the whole distance asked for.
        EXPECT_NEAR(hits[0].fraction * distance, 2.5f, 1e-3f) << distance;
    }
    // The ray climbs one unit in z for each unit in x, so from z = -3 it meets the plane z = 0 at
    // x = 3, the circle's centre. The second distance is close to the largest float.
    for (const float distance : {1e19f, 3.4e38f})
    {
        std::vector<RaycastHit2D> hits;
        EXPECT_EQ(Manager().GetRayIntersectionAll(Vector3f(0, 0, -3), Vector3f(1, 0, 1), distance, kAllLayers, hits), 1) << distance;
    }
    // So far out that the shorter cast would not move: the whole one runs, and finds nothing.
    EXPECT_TRUE(Cast(Vector2f(1e30f, 0), Vector2f(3.4e38f, 0)).empty());
}

TEST_F(QueryTest, AnEdgeGivesOneHitAndEndlessCastsReportDistancesAsFractions)
{
    GameObject& ground = MakeGameObject("Ground");
    EdgeCollider2D& edge = AddCollider<EdgeCollider2D>(ground);
    const Vector2f line[2] = {{-5, 0}, {5, 0}};
    edge.SetPoints(line, 2);
    // A single segment makes two fixtures, and the cast can meet both, yet the collider may be
    // reported only once. The loop below checks this from either side.
    ASSERT_EQ(edge.GetFixtures().size(), 2u);
    for (const float from : {3.0f, -3.0f})
    {
        const std::vector<RaycastHit2D> hits = Cast(Vector2f(1, from), Vector2f(1, -from));
        ASSERT_EQ(hits.size(), 1u) << from;
        EXPECT_EQ(hits[0].collider, &edge);
        EXPECT_NEAR(hits[0].point.y, 0.0f, 1e-4f);
    }

    // A V crossed twice: one hit, the nearer crossing.
    GameObject& valley = MakeGameObject("Valley");
    // Far enough below the ground edge that the casts along y = -20 meet the V alone.
    TransformOf(valley).SetPosition(Vector3f(0, -20, 0));
    EdgeCollider2D& vee = AddCollider<EdgeCollider2D>(valley);
    // The arms run from y = 1 down to -1, so they cross the collider's own y = 0 at x = -0.5 and
    // 0.5. A cast from the left has to report the first, one from the right the second.
    const Vector2f v[3] = {{-1, 1}, {0, -1}, {1, 1}};
    vee.SetPoints(v, 3);
    for (const float from : {-5.0f, 5.0f})
    {
        const std::vector<RaycastHit2D> crossing = Cast(Vector2f(from, -20), Vector2f(-from, -20));
        ASSERT_EQ(crossing.size(), 1u) << from;
        EXPECT_EQ(crossing[0].collider, &vee);
        EXPECT_NEAR(crossing[0].point.x, from < 0 ? -0.5f : 0.5f, 1e-3f);
    }

    BoxCollider2D& wall = MakeBox("Wall", Vector3f(7.5f, 10, 0));
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(Manager().RaycastAll(Vector2f(0, 10), Vector2f(2, 0), kInf, kAllLayers, hits, -kInf, kInf), 1);
    EXPECT_EQ(hits[0].collider, &wall);
    // The wall's near face is at 7.5 - 0.5 = 7. The direction has length 2 but the result is 7 and
    // not 3.5, so it is normalised first. A fraction of an endless cast would mean nothing, so the
    // distance stands in for it.
    EXPECT_NEAR(hits[0].fraction, 7.0f, 1e-3f);
    EXPECT_NEAR(hits[0].distance, 7.0f, 1e-3f);
    // A finite distance keeps fractions of the segment.
    hits.clear();
    ASSERT_EQ(Manager().RaycastAll(Vector2f(0, 10), Vector2f(2, 0), 14.0f, kAllLayers, hits, -kInf, kInf), 1);
    // 7 of 14 units.
    EXPECT_NEAR(hits[0].fraction, 0.5f, 1e-4f);
    RaycastHit2D buffer[1];
    // A buffer with room for nothing gives 0, although the wall is in the way.
    EXPECT_EQ(Manager().RaycastToBuffer(Vector2f(0, 10), Vector2f(1, 0), kInf, kAllLayers, buffer, 0, -kInf, kInf), 0);
}

TEST_F(QueryTest, TriggersLayersAndDepthRangesFilterEveryQuery)
{
    BoxCollider2D& trigger = MakeBox("Trigger", Vector3f(0, 0, 0), Vector2f(2, 2));
    trigger.SetIsTrigger(true);
    BoxCollider2D& far = MakeBox("Far", Vector3f(4, 0, 5));
    // Layer 3 is bit 3 of the mask, 1 << 3 = 8.
    far.GetGameObject().SetLayer(3);

    std::vector<Collider2D*> found;
    std::vector<RaycastHit2D> hits;
    EXPECT_EQ(Manager().OverlapPointAll(Vector2f(0, 0), kAllLayers, found, -kInf, kInf), 1);
    // The switch is named after raycasts but holds for the overlap queries too. The queries below
    // reach only the trigger: the cast stops at x = 0, short of the other box at 3.5, so a count
    // of 0 means the trigger was left out.
    m_Settings->SetRaycastsHitTriggers(false);
    EXPECT_EQ(Manager().OverlapPointAll(Vector2f(0, 0), kAllLayers, found, -kInf, kInf), 0);
    EXPECT_EQ(Manager().OverlapCircle(Vector2f(0, 0), 0.5f, kAllLayers, -kInf, kInf), nullptr);
    EXPECT_EQ(Area(Vector2f(-1, -1), Vector2f(1, 1)).size(), 0u);
    EXPECT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(0, 0), kAllLayers, hits, -kInf, kInf), 0);
    EXPECT_EQ(Manager().GetRayIntersectionAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1), kInf, kAllLayers, hits), 0);
    m_Settings->SetRaycastsHitTriggers(true);

    // Layer 3 only, and the depth range given backwards.
    EXPECT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(10, 0), 1 << 3, hits, 5.0f, -5.0f), 1);
    // The other box's depth of 5 is the very end of the range, so the ends are included.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, &far);
    // The same mask inverted: every layer but 3, which leaves the trigger.
    EXPECT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(10, 0), ~(1 << 3), hits, -kInf, kInf), 1);
    EXPECT_EQ(hits.back().collider, &trigger);
    // The colliders' depths are 0 and 5, both below 5.5.
    EXPECT_EQ(Manager().Raycast(Vector2f(-5, 0), Vector2f(10, 0), kAllLayers, hits, 5.5f, 10.0f), 0);
}

TEST_F(QueryTest, CirclesBelowTheSmallestRadiusArePointsAndTheSmallestDepthWins)
{
    // Covers 0 to 1 in x and y, as does the box behind it; only their depths, -1 and 3, differ.
    BoxCollider2D& front = MakeBox("Front", Vector3f(0.5f, 0.5f, -1));
    MakeBox("Back", Vector3f(0.5f, 0.5f, 3));
    // Just outside the box, inside its skin.
    const Vector2f nearEdge(-0.005f, 0.5f);
    // A radius of 0 tests the bare point, which is 0.005 outside the box. The next radius is just
    // under the limit of 0.00001 and is treated the same way.
    EXPECT_EQ(Manager().OverlapCircle(nearEdge, 0.0f, kAllLayers, -kInf, kInf), nullptr);
    EXPECT_EQ(Manager().OverlapCircle(nearEdge, 0.000009f, kAllLayers, -kInf, kInf), nullptr);
    // At the limit a real circle is tested. It is far smaller than the 0.005 gap and touches only
    // because the box's skin counts.
    EXPECT_EQ(Manager().OverlapCircle(nearEdge, 0.00001f, kAllLayers, -kInf, kInf), &front);
    // Both boxes hold this point; the one at depth -1 wins over the one at 3.
    EXPECT_EQ(Manager().OverlapCircle(Vector2f(0.5f, 0.5f), 0.0f, kAllLayers, -kInf, kInf), &front);
    EXPECT_EQ(Manager().OverlapCircle(Vector2f(kNaN, 0.5f), 1.0f, kAllLayers, -kInf, kInf), nullptr);
    // An endless radius finds nothing, not everything.
    EXPECT_EQ(Manager().OverlapCircle(Vector2f(0.5f, 0.5f), kInf, kAllLayers, -kInf, kInf), nullptr);
}

TEST_F(QueryTest, AreasAreTheSameFromAnyCornerAndAPointAreaOrBadCornerIsSafe)
{
    // The depths are 2 and 1, the reverse of the order of creation, so the expected list shows
    // sorting by depth.
    BoxCollider2D& a = MakeBox("A", Vector3f(0, 0, 2));
    BoxCollider2D& b = MakeBox("B", Vector3f(3, 0, 1));
    MakeBox("Outside", Vector3f(10, 0, 0));
    const std::vector<Collider2D*> forwards = Area(Vector2f(-1, -1), Vector2f(4, 1));
    const std::vector<Collider2D*> backwards = Area(Vector2f(4, 1), Vector2f(-1, -1));
    EXPECT_EQ(forwards, (std::vector<Collider2D*>{&b, &a}));
    EXPECT_EQ(backwards, forwards);
    // An area without size acts as a point test.
    EXPECT_EQ(Area(Vector2f(0, 0), Vector2f(0, 0)), std::vector<Collider2D*>{&a});
    // A corner that is not finite gives an empty result, whether it is no number or infinite.
    EXPECT_TRUE(Area(Vector2f(kNaN, 0), Vector2f(1, 1)).empty());
    EXPECT_TRUE(Area(Vector2f(-kInf, 0), Vector2f(1, 1)).empty());
    std::vector<RaycastHit2D> hits;
    EXPECT_EQ(Manager().Raycast(Vector2f(kNaN, 0), Vector2f(1, 0), kAllLayers, hits, -kInf, kInf), 0);
    // A distance that is no number finds nothing, while an infinite one is allowed, as the endless
    // casts above show.
    EXPECT_EQ(Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), kNaN, kAllLayers, hits, -kInf, kInf), 0);
}

TEST_F(QueryTest, ACameraRayMeetsTheNearerDepthPlaneFirstAndAFlatRayMeetsNothing)
{
    BoxCollider2D& near = MakeBox("Near", Vector3f(0, 0, 0), Vector2f(2, 2));
    BoxCollider2D& far = MakeBox("Far", Vector3f(0, 0, 2), Vector2f(2, 2));
    std::vector<RaycastHit2D> hits;
    // The ray passes through (0.2, 0.1), which is inside both boxes, and meets depth 0 after 10
    // units and depth 2 after 12. As the distance is endless, the fractions are those distances.
    ASSERT_EQ(Manager().GetRayIntersectionAll(Vector3f(0.2f, 0.1f, -10), Vector3f(0, 0, 1), kInf, kAllLayers, hits), 2);
    EXPECT_EQ(hits[0].collider, &near);
    EXPECT_EQ(hits[1].collider, &far);
    EXPECT_NEAR(hits[0].distance, 10.0f, 1e-4f);
    EXPECT_NEAR(hits[1].fraction, 12.0f, 1e-4f);
    EXPECT_EQ(hits[0].point, Vector2f(0.2f, 0.1f));
    // From the far side the order turns round; a finite distance scales.
    ASSERT_EQ(Manager().GetRayIntersectionAll(Vector3f(0.2f, 0.1f, 10), Vector3f(0, 0, -1), 20.0f, kAllLayers, hits), 2);
    EXPECT_EQ(hits[0].collider, &far);
    // From z = 10 down to depth 2 is 8 units, and 8 of 20 is 0.4.
    EXPECT_NEAR(hits[0].fraction, 8.0f / 20.0f, 1e-5f);
    // The ray runs within the plane of the near box and would pass through it, but it crosses no
    // depth plane.
    EXPECT_EQ(Manager().GetRayIntersectionAll(Vector3f(-5, 0, 0), Vector3f(1, 0, 0), kInf, kAllLayers, hits), 0);
    EXPECT_EQ(Manager().GetRayIntersectionAll(Vector3f(0.2f, kNaN, -10), Vector3f(0, 0, 1), kInf, kAllLayers, hits), 0);
    RaycastHit2D buffer[1];
    // There is room for one of the two hits: the count is what was stored, and the nearer one is
    // kept.
    EXPECT_EQ(Manager().GetRayIntersectionToBuffer(Vector3f(0.2f, 0.1f, -10), Vector3f(0, 0, 1), kInf, kAllLayers, buffer, 1), 1);
    EXPECT_EQ(buffer[0].collider, &near);
}
