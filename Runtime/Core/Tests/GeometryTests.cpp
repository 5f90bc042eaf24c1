/*
 * Checks axis-aligned boxes in their two forms: AABB, kept as a centre and a half-size extent, and
 * MinMaxBox, kept as two corners, which can also be empty. Point tests, growing, merging and
 * corner listing come first, with values worked out by hand. The transforms follow, where a
 * rotation, a matrix and a corner-by-corner route must give the same box.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rotations.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

namespace
{
MinMaxBox Box(const Vector3f& min, const Vector3f& max)
{
    return MinMaxBox(min, max);
}

// Stricter than IsEmpty: it asks for the exact default-constructed state, plus infinity as minimum
// and minus infinity as maximum, while IsEmpty also accepts boxes with one corner at infinity.
bool IsTheEmptyBox(const MinMaxBox& box)
{
    return box.m_Min == Vector3f(kInf, kInf, kInf) && box.m_Max == Vector3f(-kInf, -kInf, -kInf);
}
} // namespace

TEST(GeometryTest, ContainsCountsTheSurfaceAsInside)
{
    // Centre and extent, so the box spans (0, 1, 1) to (2, 3, 5). The point (3, 0, 7) misses it by
    // 1, 1 and 2, which gives 1 + 1 + 4 = 6.
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 1, 2));
    struct Case
    {
        Vector3f p;
        bool inside;
        float squaredDistance;
    };
    const Case cases[] = {
        {Vector3f(1, 2, 3), true, 0.0F},
        {Vector3f(2, 2, 3), true, 0.0F},        // on a face
        {Vector3f(0, 1, 1), true, 0.0F},        // on a corner
        {Vector3f(2.5F, 2, 3), false, 0.25F},
        {Vector3f(-1, 2, 3), false, 1.0F},
        {Vector3f(4, 5, 3), false, 8.0F},       // beyond an edge: two axes add up
        {Vector3f(3, 0, 7), false, 6.0F},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.inside, box.Contains(c.p)) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(c.squaredDistance, SquaredDistancePointToAABB(c.p, box)) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(GeometryTest, GrowToPointIsTheSmallestBoxHoldingBoth)
{
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    box.GrowToPoint(Vector3f(0.5F, 0, 0));
    EXPECT_EQ(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), box);
    // The box spans -1 to 1 on each axis. This point pulls the maximum x to 3 and the minimum y to
    // -2 and leaves the other sides, so centre and extent both have to be worked out again.
    box.GrowToPoint(Vector3f(3, -2, 0));
    EXPECT_EQ(Vector3f(-1, -2, -1), box.GetMin());
    EXPECT_EQ(Vector3f(3, 1, 1), box.GetMax());
    EXPECT_EQ(Vector3f(1, -0.5F, 0), box.GetCenter());
}

TEST(GeometryTest, BoxCornerOrders)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    Vector3f bitOrder[8];
    box.GetCorners(bitOrder);
    // The bits of the index pick the sides: bit 0 for x, bit 1 for y, bit 2 for z. Index 5 is
    // binary 101 and gives (1, -2, 3).
    const Vector3f expectedBits[8] = {
        {-1, -2, -3}, {1, -2, -3}, {-1, 2, -3}, {1, 2, -3}, {-1, -2, 3}, {1, -2, 3}, {-1, 2, 3}, {1, 2, 3},
    };
    Vector3f ringOrder[8];
    MinMaxBox(box).GetCorners(ringOrder);
    // MinMaxBox goes round each z face instead, so indices 2 and 3, and 6 and 7, are swapped
    // against the AABB order. Code that pairs corners by index must know which class filled the
    // array.
    const Vector3f expectedRing[8] = {
        {-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3}, {-1, -2, 3}, {1, -2, 3}, {1, 2, 3}, {-1, 2, 3},
    };
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(expectedBits[k], bitOrder[k]) << k;
        EXPECT_EQ(expectedRing[k], ringOrder[k]) << k;
    }
}

TEST(GeometryTest, MergeIgnoresEmptyOperands)
{
    const MinMaxBox a = Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const MinMaxBox b = Box(Vector3f(-1, 0.5F, 0.5F), Vector3f(0.5F, 2, 0.5F));
    const MinMaxBox empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(IsTheEmptyBox(empty));

    const MinMaxBox both = MinMaxBox::Merge(a, b);
    EXPECT_EQ(Vector3f(-1, 0, 0), both.m_Min);
    EXPECT_EQ(Vector3f(1, 2, 1), both.m_Max);

    const MinMaxBox emptyWithB = MinMaxBox::Merge(empty, b);
    EXPECT_EQ(b.m_Min, emptyWithB.m_Min);
    EXPECT_EQ(b.m_Max, emptyWithB.m_Max);
    const MinMaxBox aWithEmpty = MinMaxBox::Merge(a, empty);
    EXPECT_EQ(a.m_Min, aWithEmpty.m_Min);
    EXPECT_EQ(a.m_Max, aWithEmpty.m_Max);
    EXPECT_TRUE(IsTheEmptyBox(MinMaxBox::Merge(empty, empty)));

    // Half-empty boxes (one corner at infinity on every axis) count as empty.
    const MinMaxBox halfEmpty = Box(Vector3f(kInf, kInf, kInf), Vector3f(5, 5, 5));
    EXPECT_TRUE(halfEmpty.IsEmpty());
    // Plain minimum and maximum would not do here: the maximum of 5 would win over a's 1. The
    // empty operand has to be recognised and left out.
    const MinMaxBox merged = MinMaxBox::Merge(halfEmpty, a);
    EXPECT_EQ(a.m_Min, merged.m_Min);
    EXPECT_EQ(a.m_Max, merged.m_Max);
    // One finite component in the corner, here y = 0, is enough for the box to count as not empty.
    EXPECT_FALSE(Box(Vector3f(kInf, 0, kInf), Vector3f(5, 5, 5)).IsEmpty());
}

TEST(GeometryTest, BoxUnderARotationAndPosition)
{
    // A quarter turn about z swaps the x and y extents.
    const Quaternionf quarter(0.0F, 0.0F, std::sin(0.78539819F), std::cos(0.78539819F));
    const AABB box(Vector3f(1, 0, 0), Vector3f(2, 1, 3));
    const AABB turned = TransformAABBByRotation(box, Vector3f(10, 0, 0), quarter);
    EXPECT_TRUE(Near(Vector3f(10, 1, 0), turned.m_Center, 1e-6F));
    EXPECT_TRUE(Near(Vector3f(1, 2, 3), turned.m_Extent, 1e-6F));

    // Back into local space gives the box again.
    const AABB local = AABBIntoLocalSpace(turned, Vector3f(10, 0, 0), quarter);
    EXPECT_TRUE(Near(box.m_Center, local.m_Center, 1e-6F));
    EXPECT_TRUE(Near(box.m_Extent, local.m_Extent, 1e-6F));
}

TEST(GeometryTest, BoxTransformsAgreeForAffineMatrices)
{
    RandomSource random(51);
    for (int i = 0; i < 10; ++i)
    {
        // Abs keeps the extents from being negative, as the half sizes of a box must be.
        const AABB box(random.NextVector(), Abs(random.NextVector()));
        const Quaternionf rotation = random.NextRotation();
        const Vector3f position = random.NextVector(10);
        Matrix4x4f m;
        m.MakePositionRotation(position, rotation);
        const AABB byRotation = TransformAABBByRotation(box, position, rotation);
        const AABB byMatrix = TransformAABBByMatrix(box, m);
        const AABB byCorners = TransformAABBCorners(box, m);
        EXPECT_TRUE(Near(byMatrix.m_Center, byRotation.m_Center, 1e-5F));
        EXPECT_TRUE(Near(byMatrix.m_Extent, byRotation.m_Extent, 1e-5F));
        EXPECT_TRUE(Near(byMatrix.m_Center, byCorners.m_Center, 1e-5F));
        EXPECT_TRUE(Near(byMatrix.m_Extent, byCorners.m_Extent, 1e-5F));

        // Every transformed corner lies in the result.
        Vector3f corners[8];
        box.GetCorners(corners);
        // The corners that set the box's sides lie on its surface, where rounding can put them
        // just outside, so the box is widened a little before the test.
        const AABB loose(byMatrix.m_Center, byMatrix.m_Extent + Vector3f(1e-5F, 1e-5F, 1e-5F));
        for (const Vector3f& corner : corners)
            EXPECT_TRUE(loose.Contains(m.MultiplyPoint3(corner)));
    }
}

TEST(GeometryTest, BoxTransformsIgnoreTheBottomRow)
{
    Matrix4x4f m;
    m.MakeScale(Vector3f(2, -3, 1));
    m.SetPosition(Vector3f(1, 1, 1));
    // If the transforms divided by w, these two entries would change the result: the box's centre
    // would get w = 5 * 1 + 7 = 12. The expected centre is 2 * 1 + 1, -3 * 1 + 1 and 1 + 1, that
    // is (3, -2, 2).
    m.Get(3, 0) = 5.0F;
    m.Get(3, 3) = 7.0F;
    const AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    for (const AABB& result : {TransformAABBByMatrix(box, m), TransformAABBCorners(box, m)})
    {
        EXPECT_EQ(Vector3f(3, -2, 2), result.m_Center);
        // The extent takes the absolute value of the scale: -3 on an extent of 2 gives 6, not -6.
        EXPECT_EQ(Vector3f(2, 6, 3), result.m_Extent);
    }
}
