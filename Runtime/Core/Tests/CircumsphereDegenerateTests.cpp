#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/Geometry/Frustum.h"
#include "Runtime/Core/Math/Vector3.h"

namespace
{
void ExpectFiniteSphereHoldingCircumsphereTestPoints(const Vector3f* points, int count, const Vector3f& center,
                                                     float radius, const char* what)
{
    ASSERT_TRUE(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z)) << what;
    ASSERT_TRUE(std::isfinite(radius)) << what;
    for (int i = 0; i < count; ++i)
        EXPECT_LE(Magnitude(points[i] - center), radius * (1.0F + 1e-5F) + 1e-6F) << what << ", point " << i;
}
} // namespace

// Four points in one plane have no sphere through them; callers still get a
// sphere around them rather than NaN.
TEST(CircumsphereDegenerateTest, PointsInOnePlaneGetAFiniteSphereHoldingThem)
{
    const struct
    {
        const char* what;
        Vector3f points[4];
    } cases[] = {
        {"a square", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
        {"four points on a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}},
        {"one point four times", {{3, -2, 7}, {3, -2, 7}, {3, -2, 7}, {3, -2, 7}}},
        {"a tilted plane", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 1, 1}}},
    };
    for (const auto& c : cases)
    {
        Vector3f center;
        float radius = -1.0F;
        CircumsphereOf4Points(c.points, center, radius);
        ExpectFiniteSphereHoldingCircumsphereTestPoints(c.points, 4, center, radius, c.what);
    }

    // The square's points lie on one circle: that is the sphere.
    Vector3f center;
    float radius;
    CircumsphereOf4Points(cases[0].points, center, radius);
    EXPECT_NEAR(center.x, 0.5F, 1e-6F);
    EXPECT_NEAR(center.y, 0.5F, 1e-6F);
    EXPECT_NEAR(center.z, 0.0F, 1e-6F);
    EXPECT_NEAR(radius, std::sqrt(0.5F), 1e-6F);
}

// An orthographic view of no width: every corner lies in the plane x = 0, and
// neither diameter sphere holds the slice, so the circumsphere decides.
TEST(CircumsphereDegenerateTest, ASliceOfAFrustumWithoutWidthGetsAFiniteSphere)
{
    Vector3f frustum[8];
    for (int k = 0; k < 8; ++k)
    {
        const float y = (k & 3) >= 2 ? 1.0F : -1.0F;
        frustum[k] = Vector3f(0.0F, y, k >= 4 ? 100.0F : 0.3F);
    }
    Vector3f slice[8];
    FrustumSliceCorners(frustum, 0.1F, 0.4F, slice);
    Vector3f center;
    float radius = -1.0F;
    BoundingSphereOfFrustumSlice(slice, center, radius);
    ExpectFiniteSphereHoldingCircumsphereTestPoints(slice, 8, center, radius, "zero-width slice");
}
