/*
 * Checks how frustum corners are taken from a matrix, how a slice between two depths is cut out of
 * them, and which sphere is fitted to a slice. The steps share one corner layout: indices 0 to 3
 * go round the near face, 4 to 7 round the far face, and corner i + 4 lies at the far end of the
 * side edge from corner i. The slicing and sphere tests depend on that order, so a change to it
 * has to be made in all of them together.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/Geometry/Frustum.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

namespace
{
// Near face at z = 0 with half size `nearHalf` around (nearX, 0), far face at
// z = 0.1 with half size `farHalf` around (farX, 0), in ring order.
void SliceCorners(float nearX, float nearHalf, float farX, float farHalf, Vector3f out[8])
{
    // Only x and y of the ring are used; z comes from the face. With nearX = 0 and nearHalf = 1,
    // corner 1 is (1, -1, 0); with farX = 2 and farHalf = 3, corner 5 is (5, -3, 0.1).
    for (int k = 0; k < 8; ++k)
    {
        const bool far = k >= 4;
        const float cx = far ? farX : nearX;
        const float half = far ? farHalf : nearHalf;
        out[k] = Vector3f(cx + kCubeRing[k].x * half, kCubeRing[k].y * half, far ? 0.1F : 0.0F);
    }
}
} // namespace

TEST(FrustumTest, CornersOfTheIdentityAreTheCubeInRingOrder)
{
    Vector3f corners[8];
    FrustumCornersFromMatrix(Matrix4x4f(), corners);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(kCubeRing[k], corners[k]) << k;
}

TEST(FrustumTest, CornersWithoutAUsableWAreOrigins)
{
    Matrix4x4f m;
    m.MakeScale(Vector3f(2, 3, 4));
    // A zero bottom row makes w zero for each corner, so there is nothing to divide by.
    m.SetRow(3, Vector4f(0, 0, 0, 0));
    Vector3f corners[8];
    // Filled with a value other than the expected one, which shows that the function writes the
    // zeros itself.
    for (Vector3f& c : corners)
        c = Vector3f(5, 5, 5);
    FrustumCornersFromMatrix(m, corners);
    for (const Vector3f& c : corners)
        EXPECT_EQ(Vector3f(0, 0, 0), c);
}

TEST(FrustumTest, CornersOfAnInverseProjectionAreTheFrustum)
{
    Matrix4x4f projection, inverse;
    projection.MakeFrustum(-1.0F, 1.0F, 0.5F, -0.5F, 1.0F, 10.0F);
    ASSERT_TRUE(projection.InvertGeneral(inverse));
    Vector3f corners[8];
    // The inverse projection takes the corners of the clip-space cube back to view space, where
    // the division by w brings out the perspective.
    FrustumCornersFromMatrix(inverse, corners);
    // Near face at z = -1 spans the frustum's rectangle, the far face ten times it.
    EXPECT_TRUE(Near(Vector3f(-1, -0.5F, -1), corners[0], 1e-5F));
    EXPECT_TRUE(Near(Vector3f(1, -0.5F, -1), corners[1], 1e-5F));
    EXPECT_TRUE(Near(Vector3f(1, 0.5F, -1), corners[2], 1e-5F));
    EXPECT_TRUE(Near(Vector3f(-1, 0.5F, -1), corners[3], 1e-5F));
    // Corners 4 and 6 lie opposite each other and so fix the far rectangle. The tolerance is wider
    // because the values are ten times larger.
    EXPECT_TRUE(Near(Vector3f(-10, -5, -10), corners[4], 1e-4F));
    EXPECT_TRUE(Near(Vector3f(10, 5, -10), corners[6], 1e-4F));
}

TEST(FrustumTest, SlicesInterpolateAlongTheSideEdges)
{
    Vector3f corners[8];
    // Side edge 1 runs from (1, -1, 0) to (5, -3, 0.1). Cut at 0.5 it ends at (3, -2, 0.05), and a
    // slice from 0.25 starts at (2, -1.5, 0.025). Fractions 0 and 1 must give the given corners
    // exactly.
    SliceCorners(0.0F, 1.0F, 2.0F, 3.0F, corners);
    Vector3f whole[8], half[8], middle[8];
    FrustumSliceCorners(corners, 0.0F, 1.0F, whole);
    FrustumSliceCorners(corners, 0.0F, 0.5F, half);
    FrustumSliceCorners(corners, 0.25F, 0.75F, middle);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners[i], whole[i]);
        EXPECT_EQ(corners[4 + i], whole[4 + i]);
        EXPECT_EQ(corners[i], half[i]);
        EXPECT_TRUE(Near((corners[i] + corners[4 + i]) * 0.5F, half[4 + i], 1e-6F));
        EXPECT_TRUE(Near(corners[i] * 0.75F + corners[4 + i] * 0.25F, middle[i], 1e-6F));
        EXPECT_TRUE(Near(corners[i] * 0.25F + corners[4 + i] * 0.75F, middle[4 + i], 1e-6F));
    }
    // In place.
    FrustumSliceCorners(corners, 0.0F, 0.5F, corners);
    // Input and output may be the same array, so both ends of an edge have to be read before
    // either is written.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(half[i], corners[i]);
}

TEST(FrustumTest, BoundingSphereOfASlice)
{
    struct Case
    {
        const char* name;
        float nearX, nearHalf, farX, farHalf;
        Vector3f center;
        float radius;
    };
    // In the first case corners 5 and 7 are (10, -10, 0.1) and (-10, 10, 0.1), sqrt(800) apart,
    // which gives a radius of sqrt(200). In the second, corners 0 and 3 are (-10, -10, 0) and
    // (-10, 10, 0), 20 apart.
    const Case cases[] = {
        // A big far face: the sphere on the far diagonal from corner 5 to 7 holds the near corners.
        {"far diagonal", 0.0F, 0.1F, 0.0F, 10.0F, Vector3f(0, 0, 0.1F), std::sqrt(200.0F)},
        // A big near face whose far face sits by its left edge: the sphere on edge 0-3.
        {"near edge", 0.0F, 10.0F, -10.0F, 0.1F, Vector3f(-10, 0, 0), 10.0F},
    };
    for (const Case& c : cases)
    {
        Vector3f corners[8];
        SliceCorners(c.nearX, c.nearHalf, c.farX, c.farHalf, corners);
        Vector3f center;
        float radius = 0.0F;
        BoundingSphereOfFrustumSlice(corners, center, radius);
        EXPECT_TRUE(Near(c.center, center, 1e-5F)) << c.name;
        EXPECT_NEAR(c.radius, radius, 1e-5F) << c.name;
    }

    // A cube: neither diameter sphere holds the other two corners.
    Vector3f cube[8];
    for (int k = 0; k < 8; ++k)
        cube[k] = kCubeRing[k];
    // For the cube the far diagonal gives a radius of sqrt(2), yet corner 0 is sqrt(6) from its
    // middle; the near edge gives 1, yet corner 5 is 3 away. The sphere through all the corners is
    // left, with radius sqrt(3).
    Vector3f center(9, 9, 9);
    float radius = 0.0F;
    BoundingSphereOfFrustumSlice(cube, center, radius);
    EXPECT_TRUE(Near(Vector3f(0, 0, 0), center, 1e-6F));
    EXPECT_NEAR(std::sqrt(3.0F), radius, 1e-6F);
}

TEST(FrustumTest, CircumsphereThroughFourPoints)
{
    struct Case
    {
        Vector3f center;
        float radius;
    };
    const Case cases[] = {{Vector3f(0, 0, 0), 1.0F}, {Vector3f(1, 2, 3), 2.0F}, {Vector3f(-4, 0.5F, 10), 0.25F}};
    for (const Case& c : cases)
    {
        // The fourth point lies off the plane through the other three. Four points in one plane
        // would not fix a single sphere.
        const Vector3f points[4] = {
            c.center + Vector3f(c.radius, 0, 0),
            c.center + Vector3f(0, c.radius, 0),
            c.center + Vector3f(0, 0, c.radius),
            c.center + Normalize(Vector3f(-1, -2, 0.5F)) * c.radius,
        };
        Vector3f center;
        float radius = 0.0F;
        CircumsphereOf4Points(points, center, radius);
        EXPECT_TRUE(Near(c.center, center, 1e-4F));
        // The tolerance scales with the radius, so the small sphere of 0.25 is held to 0.00025.
        EXPECT_NEAR(c.radius, radius, 1e-3F * c.radius);
    }
}
