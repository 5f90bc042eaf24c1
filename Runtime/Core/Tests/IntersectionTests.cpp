/*
 * Checks overlap, culling and ray tests on boxes, spheres, planes and triangles, mostly through
 * tables of hand-computed cases. Many cases sit exactly on a boundary, because the functions
 * differ in whether touching counts. Ray parameters are measured in multiples of the direction
 * vector, which need not have unit length. Several tests preset an output to an odd value to see
 * whether a call wrote it.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

TEST(IntersectionTest, BoxOverlapAndTouch)
{
    // A box is given by its centre and half sizes, so this one spans -1 to 1 on each axis.
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        AABB other;
        bool overlap;
        bool overlapOrTouch;
    };
    const Case cases[] = {
        {AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), false, true},      // faces touch
        {AABB(Vector3f(-2, 2, 0), Vector3f(1, 1, 1)), false, true},     // edges touch
        {AABB(Vector3f(1.5F, 0.5F, 0), Vector3f(1, 1, 1)), true, true},
        {AABB(Vector3f(0, 0, 2.5F), Vector3f(1, 1, 1)), false, false},
        {AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), true, true},       // a point inside
        {AABB(Vector3f(1, 0, 0), Vector3f(0, 0, 0)), false, true},      // a point on the surface
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.overlap, AABBsOverlap(unit, c.other)) << c.other.m_Center.x << " " << c.other.m_Center.y;
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(c.overlap, AABBsOverlap(c.other, unit));
        EXPECT_EQ(c.overlapOrTouch, AABBsOverlapOrTouch(unit, c.other)) << c.other.m_Center.x << " " << c.other.m_Center.y;
    }
}

TEST(IntersectionTest, SphereTouchingABoxDoesNotOverlapIt)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The nearest face is at x = 1, so the distance is 2, equal to the radius: touching is not
    // overlap.
    EXPECT_FALSE(SphereOverlapsAABB(box, Sphere(Vector3f(3, 0, 0), 2.0F)));
    EXPECT_TRUE(SphereOverlapsAABB(box, Sphere(Vector3f(3, 0, 0), 2.001F)));
    EXPECT_TRUE(SphereOverlapsAABB(box, Sphere(Vector3f(0.5F, 0, 0), 0.1F)));
    // Beyond a corner the distance is to the corner, not to a face.
    EXPECT_FALSE(SphereOverlapsAABB(box, Sphere(Vector3f(2, 2, 2), 1.7F)));
    // The corner (1,1,1) is sqrt(3), about 1.732, from the centre, so radius 1.7 falls short and
    // 1.74 reaches it.
    EXPECT_TRUE(SphereOverlapsAABB(box, Sphere(Vector3f(2, 2, 2), 1.74F)));
}

TEST(IntersectionTest, CullingAgainstPlaneSets)
{
    // Inside is in front: x >= 0 and x <= 10.
    const Plane planes[2] = {Plane(1, 0, 0, 0), Plane(-1, 0, 0, 10)};
    struct Case
    {
        AABB box;
        bool inside;
    };
    // A box survives a plane when the signed distance of its centre plus its reach along the
    // normal is not negative. Centre -1 gives -1 + 1 = 0 and stays; -1.01 gives -0.01 and is
    // culled. At the second plane, centre 11 gives -11 + 10 + 1 = 0 and stays, while 12 gives -1.
    const Case cases[] = {
        {AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), true},
        {AABB(Vector3f(-1, 0, 0), Vector3f(1, 1, 1)), true},     // touches x = 0 from behind: survives
        {AABB(Vector3f(-1.01F, 0, 0), Vector3f(1, 1, 1)), false},
        {AABB(Vector3f(11, 0, 0), Vector3f(1, 1, 1)), true},
        {AABB(Vector3f(12, 0, 0), Vector3f(1, 1, 1)), false},
        {AABB(Vector3f(-5, 0, 0), Vector3f(6, 1, 1)), true},     // straddles
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.inside, AABBInsidePlanes(c.box, planes, 2)) << c.box.m_Center.x;
        EXPECT_EQ(c.inside, AABBInsideMaskedPlanes(c.box, planes, 0x3)) << c.box.m_Center.x;
        // With a count of zero or less there is no plane to fail, so each box passes.
        EXPECT_TRUE(AABBInsidePlanes(c.box, planes, 0));
        EXPECT_TRUE(AABBInsidePlanes(c.box, planes, -3));
    }
    // Only the planes whose bits are set are considered.
    const AABB behindFirst(Vector3f(-5, 0, 0), Vector3f(1, 1, 1));
    // The box spans x from -6 to -4, wholly behind the first plane but in front of the second.
    EXPECT_FALSE(AABBInsideMaskedPlanes(behindFirst, planes, 0x1));
    EXPECT_TRUE(AABBInsideMaskedPlanes(behindFirst, planes, 0x2));
}

TEST(IntersectionTest, MaskedCullingReadsOnlyThePlanesItNeeds)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // A mask of 0 reads no plane at all.
    EXPECT_TRUE(AABBInsideMaskedPlanes(box, nullptr, 0));
    // Plane 31 is the last one a mask can name.
    Plane planes[32];
    // Gives planes 0 to 30 a setting the box passes easily, so that only plane 31 can reject it.
    for (Plane& p : planes)
        p = Plane(1, 0, 0, 100);
    // Needs x >= 5, while the box reaches only x = 1.
    planes[31] = Plane(1, 0, 0, -5);
    EXPECT_FALSE(AABBInsideMaskedPlanes(box, planes, 0x80000000u));
    // The same planes with bit 31 cleared: the one rejecting plane is skipped.
    EXPECT_TRUE(AABBInsideMaskedPlanes(box, planes, 0x7FFFFFFFu));

    Plane six[6];
    for (Plane& p : six)
        p = Plane(0, 1, 0, 10);
    EXPECT_TRUE(AABBInsideFrustum(box, six));
    // Needs y <= -2, while the box goes down only to y = -1. Changing the last plane shows that
    // all six are tested.
    six[5] = Plane(0, -1, 0, -2);
    EXPECT_FALSE(AABBInsideFrustum(box, six));
}

TEST(IntersectionTest, DistanceBehindNearestPlane)
{
    // Together the planes bound the region where x, y and z are all at least 0.
    const Plane planes[3] = {Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0, 0, 1, 0)};
    EXPECT_EQ(0.0F, DistanceBehindNearestPlane(Vector3f(1, 1, 1), planes, 3));
    EXPECT_EQ(0.0F, DistanceBehindNearestPlane(Vector3f(0, 0, 0), planes, 3));
    // Only the first plane has the point behind it, at depth 2; the planes it lies in front of do
    // not pull the result down to 0.
    EXPECT_EQ(2.0F, DistanceBehindNearestPlane(Vector3f(-2, 1, 1), planes, 3));
    // Behind two: the smaller depth counts.
    EXPECT_EQ(0.5F, DistanceBehindNearestPlane(Vector3f(-2, -0.5F, 1), planes, 3));
    // Without planes the result is 0, even for a point that was behind two of them above.
    EXPECT_EQ(0.0F, DistanceBehindNearestPlane(Vector3f(-2, -0.5F, 1), planes, 0));
}

TEST(IntersectionTest, RayAgainstPlane)
{
    const Plane ground(0, 1, 0, 0);
    float t = -7.0F;
    // The ray drops 2 units per step of t from height 4, so it lands at t = 2, although the
    // distance travelled is 4.
    EXPECT_TRUE(RayHitsPlane(Ray(Vector3f(0, 4, 0), Vector3f(0, -2, 0)), ground, t));
    EXPECT_EQ(2.0F, t);
    // Origin on the plane: t = 0, and no hit.
    EXPECT_FALSE(RayHitsPlane(Ray(Vector3f(3, 0, 0), Vector3f(0, -1, 0)), ground, t));
    EXPECT_EQ(0.0F, t);
    // Pointing away: the parameter is written and negative.
    EXPECT_FALSE(RayHitsPlane(Ray(Vector3f(0, 4, 0), Vector3f(0, 1, 0)), ground, t));
    EXPECT_EQ(-4.0F, t);
    // Parallel: the parameter is left alone.
    t = -7.0F;
    // The direction still rises by 0.0000005, which would put the crossing at t = -8000000. Such a
    // small slope counts as parallel.
    EXPECT_FALSE(RayHitsPlane(Ray(Vector3f(0, 4, 0), Vector3f(1, 0.0000005F, 0)), ground, t));
    EXPECT_EQ(-7.0F, t);
}

TEST(IntersectionTest, SegmentAgainstPlane)
{
    const Plane plane(0, 0, 1, -1);   // z = 1
    struct Case
    {
        Vector3f p0, p1;
        bool hits;
        Vector3f point;
    };
    // In the second case z runs from 3 to -1 and meets z = 1 halfway, at (1,1,1). Both end points
    // belong to the segment.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 0, 4), true, Vector3f(0, 0, 1)},
        {Vector3f(2, 0, 3), Vector3f(0, 2, -1), true, Vector3f(1, 1, 1)},
        {Vector3f(0, 0, 1), Vector3f(5, 5, 5), true, Vector3f(0, 0, 1)},    // start on the plane
        {Vector3f(5, 5, 5), Vector3f(0, 0, 1), true, Vector3f(0, 0, 1)},    // end on the plane
        {Vector3f(0, 0, 2), Vector3f(0, 0, 3), false, Vector3f()},          // does not reach it
        {Vector3f(0, 0, 0), Vector3f(3, 0, 0), false, Vector3f()},          // parallel
    };
    for (const Case& c : cases)
    {
        // No case has this point as its answer, so finding it unchanged after a miss proves the
        // output was not written.
        Vector3f point(9, 9, 9);
        EXPECT_EQ(c.hits, IntersectSegmentPlane(c.p0, c.p1, plane, point));
        if (c.hits)
        {
            EXPECT_TRUE(Near(c.point, point, 1e-6F));
        }
        else
        {
            EXPECT_EQ(Vector3f(9, 9, 9), point);
        }
    }
}

TEST(IntersectionTest, RayAgainstTriangleHitsBothFaces)
{
    // A right triangle in the plane z = 0, whose hypotenuse lies on x + y = 2.
    const Vector3f a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case
    {
        Ray ray;
        bool hits;
        float t;
    };
    // The ray from behind covers 5 units with a direction of length 2, giving t = 2.5. The point
    // (1.5, 1.5) misses because its coordinates add up to 3, more than 2.
    const Case cases[] = {
        {Ray(Vector3f(0.5F, 0.5F, 5), Vector3f(0, 0, -1)), true, 5.0F},
        {Ray(Vector3f(0.5F, 0.5F, -5), Vector3f(0, 0, 2)), true, 2.5F},     // from behind
        {Ray(Vector3f(1, 0, 3), Vector3f(0, 0, -1)), true, 3.0F},           // on an edge
        {Ray(Vector3f(0, 2, 3), Vector3f(0, 0, -1)), true, 3.0F},           // on a vertex
        {Ray(Vector3f(0.5F, 0.5F, 0), Vector3f(0, 0, 1)), true, 0.0F},      // origin on the triangle
        {Ray(Vector3f(1.5F, 1.5F, 3), Vector3f(0, 0, -1)), false, 0.0F},    // beyond the hypotenuse
        {Ray(Vector3f(0.5F, 0.5F, 3), Vector3f(0, 0, 1)), false, 0.0F},     // pointing away
        {Ray(Vector3f(-1, 0.5F, 0), Vector3f(1, 0, 0)), false, 0.0F},       // in the triangle's plane
    };
    for (const Case& k : cases)
    {
        float t = -1.0F;
        EXPECT_EQ(k.hits, IntersectRayTriangle(k.ray, a, b, c, t)) << k.ray.m_Origin.x << " " << k.ray.m_Origin.z;
        // The overload without an output must agree on hits and misses.
        EXPECT_EQ(k.hits, IntersectRayTriangle(k.ray, a, b, c));
        // The parameter is compared only after a hit; the test demands nothing of it after a miss.
        if (k.hits)
        {
            EXPECT_FLOAT_EQ(k.t, t);
        }
    }
}

TEST(IntersectionTest, RayAgainstBox)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        Ray ray;
        bool hits;
        float enter, exit;
    };
    // The ray is inside the box while its intervals for all axes overlap. From (-5,-2.5,0) along
    // (1,1,0), x is inside for t from 4 to 6 but y for 1.5 to 3.5, so it misses. From (-5,-3,0), y
    // gives 2 to 4, which meets the x interval at t = 4 alone and still counts. An origin inside
    // the box gives a negative entry, while a box wholly behind the origin is a miss.
    const Case cases[] = {
        {Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4.0F, 6.0F},
        {Ray(Vector3f(-5, 0, 0), Vector3f(2, 0, 0)), true, 2.0F, 3.0F},
        {Ray(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), true, -1.0F, 1.0F},     // from inside
        {Ray(Vector3f(0.5F, 0, 0), Vector3f(-1, 0, 0)), true, -0.5F, 1.5F},
        {Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), false, 0, 0},           // box behind the origin
        {Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), false, 0, 0},          // parallel, outside the y slab
        {Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), true, 4.0F, 6.0F},     // parallel along a face
        {Ray(Vector3f(-5, -5, 0), Vector3f(1, 1, 0)), true, 4.0F, 6.0F},
        {Ray(Vector3f(-5, -2.5F, 0), Vector3f(1, 1, 0)), false, 0, 0},
        {Ray(Vector3f(-5, -3, 0), Vector3f(1, 1, 0)), true, 4.0F, 4.0F},     // grazes an edge
    };
    for (const Case& c : cases)
    {
        float enter = 99.0F, exit = 99.0F;
        EXPECT_EQ(c.hits, IntersectRayAABB(c.ray, box, enter, exit))
            << c.ray.m_Origin.x << " " << c.ray.m_Origin.y << " " << c.ray.m_Direction.x;
        if (c.hits)
        {
            EXPECT_FLOAT_EQ(c.enter, enter);
            EXPECT_FLOAT_EQ(c.exit, exit);
            float enterOnly = 99.0F;
            EXPECT_TRUE(IntersectRayAABB(c.ray, box, enterOnly));
            // Compared exactly, since both overloads must report the same entry value.
            EXPECT_EQ(enter, enterOnly);
        }
    }
}

TEST(IntersectionTest, TriangleArea)
{
    EXPECT_EQ(2.0F, TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)));
    // The sides meeting at the first corner are perpendicular, with lengths 3 and 4, so the area
    // is 3 * 4 / 2 = 6.
    EXPECT_EQ(6.0F, TriangleArea(Vector3f(1, 1, 1), Vector3f(1, 4, 1), Vector3f(1, 1, 5)));
    // Three points on one line enclose nothing, and the result must be exactly 0.
    EXPECT_EQ(0.0F, TriangleArea(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
}
