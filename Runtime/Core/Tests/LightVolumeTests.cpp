#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/LightVolume.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

namespace
{
void MovedCube(const Vector3f& offset, float half, Vector3f out[8])
{
    for (int k = 0; k < 8; ++k)
        out[k] = offset + kCubeRing[k] * half;
}

struct Clip
{
    bool kept;
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> cap;
};

Clip ClipWith(const std::vector<Vector3f>& polygon, const Plane& plane, uint8_t capAlready = 0)
{
    std::vector<Vector3f> out(polygon.size() * 2 + 1, Vector3f(99, 99, 99));
    std::vector<Vector3f> cap(polygon.size() + capAlready, Vector3f(77, 77, 77));
    uint8_t count = 123;
    uint8_t capCount = capAlready;
    Clip result;
    result.kept = ClipPolygonAgainstPlane(int(polygon.size()), polygon.data(), plane, count, out.data(), capCount,
                                          cap.data());
    result.vertices.assign(out.begin(), out.begin() + count);
    result.cap.assign(cap.begin() + capAlready, cap.begin() + capCount);
    return result;
}

bool InsideBox(const Vector3f& p, const MinMaxBox& box, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (p[i] < box.m_Min[i] - tolerance || p[i] > box.m_Max[i] + tolerance)
            return false;
    return true;
}
} // namespace

TEST(LightVolumeTest, SpotLightPyramid)
{
    Matrix4x4f light;
    light.MakePositionRotation(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1));
    Vector3f points[5];
    // Range 4 with a cotangent of 2: the base is 2 to each side at z + 4.
    SpotLightPyramidPoints(light, points, 4.0F, 2.0F);
    EXPECT_EQ(Vector3f(1, 2, 3), points[0]);
    EXPECT_EQ(Vector3f(-1, 0, 7), points[1]);
    EXPECT_EQ(Vector3f(3, 0, 7), points[2]);
    EXPECT_EQ(Vector3f(3, 4, 7), points[3]);
    EXPECT_EQ(Vector3f(-1, 4, 7), points[4]);

    // A light looking down -x (y up): the base lies at x - range.
    light.MakePositionRotation(Vector3f(0, 0, 0), Quaternionf(0, -std::sqrt(0.5F), 0, std::sqrt(0.5F)));
    SpotLightPyramidPoints(light, points, 1.0F, 1.0F);
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(-1.0F, points[i].x, 1e-6F);
    EXPECT_TRUE(Near(Vector3f(-1, -1, -1), points[1], 1e-6F));
}

TEST(LightVolumeTest, ClippingAPolygonAgainstAPlane)
{
    const Plane plane(1, 0, 0, 0);   // keep x >= 0
    // Wholly in front: rotated by one vertex, nothing in the cap.
    const std::vector<Vector3f> triangle = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)};
    Clip c = ClipWith(triangle, plane);
    EXPECT_TRUE(c.kept);
    EXPECT_EQ((std::vector<Vector3f>{triangle[1], triangle[2], triangle[0]}), c.vertices);
    EXPECT_TRUE(c.cap.empty());

    // Wholly behind.
    c = ClipWith({Vector3f(-1, 0, 0), Vector3f(-2, 0, 0), Vector3f(-1, 1, 0)}, plane);
    EXPECT_FALSE(c.kept);
    EXPECT_TRUE(c.vertices.empty());
    EXPECT_TRUE(c.cap.empty());

    // Two vertices: nothing, and the cap is untouched.
    c = ClipWith({Vector3f(1, 0, 0), Vector3f(-1, 0, 0)}, plane);
    EXPECT_FALSE(c.kept);
    EXPECT_TRUE(c.vertices.empty());
    EXPECT_TRUE(c.cap.empty());

    // A square with two vertices behind: two kept, two crossings, both in the cap.
    const std::vector<Vector3f> square = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0),
                                          Vector3f(-1, 1, 0)};
    c = ClipWith(square, plane);
    EXPECT_TRUE(c.kept);
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(0, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)}),
              c.vertices);
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(0, -1, 0), Vector3f(0, 1, 0)}), c.cap);

    // Crossings are appended after what the cap already holds.
    c = ClipWith(square, plane, 3);
    EXPECT_EQ(2u, c.cap.size());

    // Vertices on the plane are inside.
    c = ClipWith({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, plane);
    EXPECT_EQ(3u, c.vertices.size());
    EXPECT_TRUE(c.cap.empty());
    // An edge leaving from a vertex on the plane crosses it at that vertex,
    // and one arriving there crosses at its end: both crossings are emitted.
    c = ClipWith({Vector3f(0, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)}, plane);
    EXPECT_TRUE(c.kept);
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0)}),
              c.vertices);
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 1, 0)}), c.cap);
}

TEST(LightVolumeTest, ProjectedBoundsClampXAndYButNotZ)
{
    // Two quads seen through the identity: one reaching past the clip cube in
    // every axis, one behind the plane.
    const std::vector<Vector3f> vertices = {
        Vector3f(-3, -0.5F, -2), Vector3f(0.5F, -0.5F, -2), Vector3f(0.5F, 4, 5), Vector3f(-3, 4, 5),
        Vector3f(0, 0, -20), Vector3f(1, 0, -20), Vector3f(1, 1, -20), Vector3f(0, 1, -20),
    };
    const uint8_t counts[2] = {4, 4};
    const Plane plane(0, 0, 1, 10);   // z >= -10
    MinMaxBox box;
    ProjectedBoundsOfClippedPolygons(vertices.data(), counts, 2, plane, Matrix4x4f(), box);
    EXPECT_EQ(Vector3f(-1, -0.5F, -2), box.m_Min);
    EXPECT_EQ(Vector3f(0.5F, 1, 5), box.m_Max);

    // The box is grown, not reset; x and y already beyond [-1, 1] are clamped too.
    MinMaxBox grown(Vector3f(-5, 0.25F, -1), Vector3f(0, 7, 9));
    ProjectedBoundsOfClippedPolygons(vertices.data() + 4, counts, 1, Plane(0, 0, 1, 100), Matrix4x4f(), grown);
    EXPECT_EQ(Vector3f(-1, 0, -20), grown.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 9), grown.m_Max);
}

TEST(LightVolumeTest, ProjectedBoundsDivideByW)
{
    Matrix4x4f projection;
    projection.MakePerspective(90.0F, 1.0F, 1.0F, 100.0F);
    // A square at depth 4 spanning x and y in [-2, 2]: half the view.
    const std::vector<Vector3f> square = {Vector3f(-2, -2, -4), Vector3f(2, -2, -4), Vector3f(2, 2, -4),
                                          Vector3f(-2, 2, -4)};
    const uint8_t count = 4;
    MinMaxBox box;
    ProjectedBoundsOfClippedPolygons(square.data(), &count, 1, Plane(0, 0, -1, -1), projection, box);
    EXPECT_TRUE(Near(Vector3f(-0.5F, -0.5F, box.m_Min.z), box.m_Min, 1e-6F));
    EXPECT_TRUE(Near(Vector3f(0.5F, 0.5F, box.m_Max.z), box.m_Max, 1e-6F));
    EXPECT_EQ(box.m_Min.z, box.m_Max.z);
}

TEST(LightVolumeTest, FrustumWhollyInsideTheBoxGivesEveryFaceCornerAndItsExit)
{
    Vector3f corners[8];
    MovedCube(Vector3f(0, 0, 0), 1.0F, corners);
    const MinMaxBox box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    const Vector3f direction(0, 0, 1);
    DynamicArray<Vector3f> points;
    points.PushBack(Vector3f(42, 42, 42));
    ClipFrustumToBoxAndExtrude(corners, direction, box, points);
    ASSERT_EQ(49u, points.Size());
    EXPECT_EQ(Vector3f(42, 42, 42), points[0]);
    int uses[8] = {};
    for (size_t i = 1; i < points.Size(); i += 2)
    {
        const Vector3f& v = points[i];
        // Each corner, then the point where the ray against the direction leaves the box.
        EXPECT_EQ(Vector3f(v.x, v.y, -10), points[i + 1]);
        for (int k = 0; k < 8; ++k)
            uses[k] += v == corners[k];
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(3, uses[k]) << "corner " << k << " belongs to three faces";
}

TEST(LightVolumeTest, FrustumWhollyOutsideTheBoxAppendsNothing)
{
    Vector3f corners[8];
    MovedCube(Vector3f(30, 0, 0), 1.0F, corners);
    const MinMaxBox box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    DynamicArray<Vector3f> points;
    points.PushBack(Vector3f(1, 2, 3));
    ClipFrustumToBoxAndExtrude(corners, Vector3f(0, 0, 1), box, points);
    ASSERT_EQ(1u, points.Size());
    EXPECT_EQ(Vector3f(1, 2, 3), points[0]);
}

TEST(LightVolumeTest, FrustumCrossingTheBoxIsClippedToIt)
{
    // A cube half outside the box in +x: every point ends up within the box,
    // the cut face at x = 10 shows up, and no corner beyond it survives.
    Vector3f corners[8];
    MovedCube(Vector3f(10, 0, 0), 2.0F, corners);
    const MinMaxBox box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    const Vector3f direction = Normalize(Vector3f(1, 1, 1));
    DynamicArray<Vector3f> points;
    ClipFrustumToBoxAndExtrude(corners, direction, box, points);
    // Four faces cut to quads, the face at x = 8 whole, the one at x = 12
    // gone, and the cut's eight crossing points as one more polygon: 28
    // vertices, each with its exit point.
    ASSERT_EQ(56u, points.Size());
    bool sawCut = false;
    for (size_t i = 0; i < points.Size(); i += 2)
    {
        const Vector3f& v = points[i];
        const Vector3f& exit = points[i + 1];
        EXPECT_TRUE(InsideBox(v, box, 1e-4F)) << v.x << " " << v.y << " " << v.z;
        EXPECT_GE(v.x, 8.0F - 1e-4F);
        sawCut |= std::fabs(v.x - 10.0F) < 1e-5F;
        // The exit lies against the direction on the box's boundary.
        EXPECT_TRUE(InsideBox(exit, box, 1e-4F));
        const float alongDirection = Dot(exit - v, direction);
        EXPECT_LE(alongDirection, 1e-4F);
        EXPECT_TRUE(Near(v + direction * alongDirection, exit, 1e-3F));
        const bool onBoundary = std::fabs(exit.x + 10) < 1e-3F || std::fabs(exit.y + 10) < 1e-3F ||
                                std::fabs(exit.z + 10) < 1e-3F;
        EXPECT_TRUE(onBoundary) << exit.x << " " << exit.y << " " << exit.z;
    }
    EXPECT_TRUE(sawCut);
}

TEST(LightVolumeTest, TheCutOfTheLastPlaneIsNotAddedAsAPolygon)
{
    // Crossing only the box's max-z face, the sixth plane: four side faces cut
    // to quads and the face at z = 8 whole; the crossings of that last plane
    // close nothing further, so 20 vertices and their exits.
    Vector3f corners[8];
    MovedCube(Vector3f(0, 0, 10), 2.0F, corners);
    const MinMaxBox box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    DynamicArray<Vector3f> points;
    ClipFrustumToBoxAndExtrude(corners, Vector3f(0, 1, 0), box, points);
    ASSERT_EQ(40u, points.Size());
    for (size_t i = 0; i < points.Size(); i += 2)
    {
        EXPECT_LE(points[i].z, 10.0F);
        EXPECT_EQ(Vector3f(points[i].x, -10, points[i].z), points[i + 1]);
    }
}

TEST(LightVolumeTest, ExtrusionAlongAnAxisLeavesThroughTheOppositeFace)
{
    // The direction has no x or y part: those slabs only check the vertex.
    Vector3f corners[8];
    MovedCube(Vector3f(0, 0, 5), 1.0F, corners);
    const MinMaxBox box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    DynamicArray<Vector3f> points;
    ClipFrustumToBoxAndExtrude(corners, Vector3f(0, 0, -2), box, points);
    ASSERT_EQ(48u, points.Size());
    for (size_t i = 0; i < points.Size(); i += 2)
        EXPECT_EQ(Vector3f(points[i].x, points[i].y, 10), points[i + 1]);
}
