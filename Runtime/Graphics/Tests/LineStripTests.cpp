// The camera-facing strip builder: vertex placement, widths, colours,
// texture coordinates, bounds, and the packed-colour table sampling.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Graphics/LineStrip.h"

namespace
{
// Colour is left out, so tests that care about it compare it themselves.
struct ExpectedVertex
{
    Vector3f position;
    float u;
    float v;
};

// Positions may differ by 1e-5 because they come out of a computed side and width, while u and v
// must match to within a few float steps. The checks are EXPECTs, so one bad vertex reports each
// wrong component, labelled with what.
void ExpectVertex(const LineStripVertex& actual, const ExpectedVertex& expected, const char* what)
{
    EXPECT_NEAR(actual.position.x, expected.position.x, 1e-5F) << what;
    EXPECT_NEAR(actual.position.y, expected.position.y, 1e-5F) << what;
    EXPECT_NEAR(actual.position.z, expected.position.z, 1e-5F) << what;
    EXPECT_FLOAT_EQ(actual.u, expected.u) << what;
    EXPECT_FLOAT_EQ(actual.v, expected.v) << what;
}

// Point i owns vertices 2 * i and 2 * i + 1, which the tests below call left and right. The input
// is taken by value, so setting its output here leaves the caller's struct alone and one input can
// serve several builds. A bounds pointer is copied as a pointer, so its results still reach the
// caller.
std::vector<LineStripVertex> Build(LineStripInput input, const std::vector<Vector3f>& points)
{
    std::vector<LineStripVertex> vertices(2 * points.size());
    // The builder writes through this raw pointer, so the vector must already have its full size
    // and must not grow afterwards.
    input.output = vertices.data();
    BuildLineStrip(input, points.data(), points.size());
    return vertices;
}

// Each channel a + ((b - a) * w >> 8), the reference the paired form must match.
uint32_t ChannelwiseBlend(uint32_t a, uint32_t b, uint32_t w)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int ca = static_cast<int>((a >> shift) & 255u);
        const int cb = static_cast<int>((b >> shift) & 255u);
        // Signed arithmetic is needed because a channel may fall. The shift rounds down, so
        // falling and rising channels differ: with w = 255, 0 to 255 gives 65025 >> 8 = 254, while
        // 255 to 0 gives -65025 >> 8 = -255 and lands exactly on 0.
        const int blended = ca + (((cb - ca) * static_cast<int>(w)) >> 8);
        out |= (static_cast<uint32_t>(blended) & 255u) << shift;
    }
    return out;
}
} // namespace

TEST(LineStrip, TwoPointsAcrossTheViewGiveAQuadAroundThemWithTheirTextureCoordinates)
{
    LineStripInput input;
    input.startColor = PackedColorRGBA(255, 255, 255, 255);
    input.endColor = PackedColorRGBA(255, 255, 255, 255);
    // Widths and view matrix stay at their defaults; the expected offsets of 0.5 to each side are
    // a full width of 1.
    const std::vector<LineStripVertex> vertices = Build(input, {Vector3f(-1, 0, -10), Vector3f(1, 0, -10)});
    ASSERT_EQ(vertices.size(), 4u);
    ExpectVertex(vertices[0], {Vector3f(-1, -0.5F, -10), 0, 1}, "first left");
    ExpectVertex(vertices[1], {Vector3f(-1, 0.5F, -10), 0, 0}, "first right");
    ExpectVertex(vertices[2], {Vector3f(1, -0.5F, -10), 1, 1}, "last left");
    ExpectVertex(vertices[3], {Vector3f(1, 0.5F, -10), 1, 0}, "last right");
}

TEST(LineStrip, TheViewMatrixPlacesTheStripInCameraSpace)
{
    LineStripInput input;
    // The camera five units to the right: points move five units left.
    input.viewMatrix.Get(0, 3) = -5.0F;
    // In camera space the points become 4 - 5 = -1 and 6 - 5 = 1, the same quad as in the test
    // above, so two opposite corners are enough to check.
    const std::vector<LineStripVertex> vertices = Build(input, {Vector3f(4, 0, -10), Vector3f(6, 0, -10)});
    ExpectVertex(vertices[0], {Vector3f(-1, -0.5F, -10), 0, 1}, "first left");
    ExpectVertex(vertices[3], {Vector3f(1, 0.5F, -10), 1, 0}, "last right");
}

TEST(LineStrip, WidthsRunLinearlyFromStartToEnd)
{
    LineStripInput input;
    input.startWidth = 2.0F;
    input.endWidth = 0.0F;
    const std::vector<LineStripVertex> vertices = Build(input, {Vector3f(-1, 0, -10), Vector3f(0, 0, -10), Vector3f(1, 0, -10)});
    // Three points sit at t = 0, 0.5 and 1, so the widths are 2, 1 and 0, and these are their
    // halves.
    const float expectedHalf[] = {1.0F, 0.5F, 0.0F};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(vertices[2 * i + 1].position.y - vertices[2 * i].position.y, 2.0F * expectedHalf[i], 1e-5F) << "point " << i;
        // The difference alone would also pass for a strip shifted to one side; this pins the
        // offset as equal on both sides of the line.
        EXPECT_NEAR(vertices[2 * i].position.y, -expectedHalf[i], 1e-5F) << "point " << i;
    }
}

TEST(LineStrip, StartAndEndColoursBlendPerChannelAndRound)
{
    LineStripInput input;
    input.startColor = PackedColorRGBA(255, 0, 0, 255);
    input.endColor = PackedColorRGBA(0, 0, 255, 255);
    const std::vector<LineStripVertex> vertices = Build(input, {Vector3f(-1, 0, -10), Vector3f(0, 0, -10), Vector3f(1, 0, -10)});
    EXPECT_EQ(vertices[0].color, PackedColorRGBA(255, 0, 0, 255));
    EXPECT_EQ(vertices[1].color, PackedColorRGBA(255, 0, 0, 255));
    // Halfway between 255 and 0 is 127.5, which must round to 128 in the falling and the rising
    // channel alike.
    EXPECT_EQ(vertices[2].color, PackedColorRGBA(128, 0, 128, 255));
    EXPECT_EQ(vertices[3].color, PackedColorRGBA(128, 0, 128, 255));
    EXPECT_EQ(vertices[4].color, PackedColorRGBA(0, 0, 255, 255));
}

TEST(LineStrip, ASegmentAlongTheViewAxisHasNoSideAndCollapses)
{
    LineStripInput input;
    // Both points lie on the line through the camera, so no direction is perpendicular to both
    // segment and view. Normalizing that zero side would divide by zero; the two vertices of each
    // point must coincide instead.
    const std::vector<LineStripVertex> vertices = Build(input, {Vector3f(0, 0, -5), Vector3f(0, 0, -10)});
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(vertices[2 * i].position.x, vertices[2 * i + 1].position.x);
        EXPECT_EQ(vertices[2 * i].position.y, vertices[2 * i + 1].position.y);
        EXPECT_FALSE(std::isnan(vertices[2 * i].position.x));
    }
}

TEST(LineStrip, TheLastPointKeepsThePreviousDirectionAndBoundsHoldEveryPoint)
{
    LineStripInput input;
    MinMaxBox bounds;
    input.bounds = &bounds;
    // A right angle: the corner takes its own segment's side, the end the corner's.
    const std::vector<LineStripVertex> vertices = Build(input, {Vector3f(-1, 0, -10), Vector3f(0, 0, -10), Vector3f(0, 2, -10)});
    // The second segment runs up along y, so its side lies along x: the corner moves to (0.5, 0).
    // Using the first segment's side would put it at (0, -0.5). The end point has no segment of
    // its own and reuses the same side.
    EXPECT_NEAR(vertices[2].position.x, 0.5F, 1e-5F);
    EXPECT_NEAR(vertices[2].position.y, 0.0F, 1e-5F);
    EXPECT_NEAR(vertices[4].position.x, 0.5F, 1e-5F);
    EXPECT_NEAR(vertices[4].position.y, 2.0F, 1e-5F);
    // The box holds the points, not the widened vertices: its lowest y is 0 although the strip
    // reaches half a width below the first point.
    EXPECT_EQ(bounds.GetMin(), Vector3f(-1, 0, -10));
    EXPECT_EQ(bounds.GetMax(), Vector3f(0, 2, -10));
}

TEST(LineStrip, GradientTablesAreSampledAtTheirFixedPointPositions)
{
    // Five entries make four intervals. A position has the entry in the bits from 16 up and the
    // blend weight in bits 8 to 15.
    const uint32_t table[5] = {0xFF0000FFu, 0x80FF00FFu, 0x00FFFF00u, 0x40102030u, 0x00FFFFFFu};
    EXPECT_EQ(SampleColorGradient32(table, 0), table[0]);
    // t = 0.5: entry 1 moved 255/256 of the way to entry 2.
    EXPECT_EQ(SampleColorGradient32(table, static_cast<uint32_t>(0.5F * 262143.0F)), ChannelwiseBlend(table[1], table[2], 255));
    // 262143 is 0x3FFFF, entry 3 with weight 255, so the end of the range never needs an entry
    // after table[4]. It also stops just short of that entry: the lowest channel goes from 48 to
    // 48 + (207 * 255 >> 8) = 254, not 255.
    EXPECT_EQ(SampleColorGradient32(table, 262143u), ChannelwiseBlend(table[3], table[4], 255));
    // Rising and falling channels, every weight.
    for (uint32_t w = 0; w < 256; ++w)
        for (uint32_t entry = 0; entry < 4; ++entry)
            ASSERT_EQ(SampleColorGradient32(table, (entry << 16) | (w << 8)), ChannelwiseBlend(table[entry], table[entry + 1], w))
                << "entry " << entry << " weight " << w;

    LineStripInput input;
    input.gradient = table;
    const std::vector<LineStripVertex> vertices = Build(input, {Vector3f(-1, 0, -10), Vector3f(1, 0, -10)});
    EXPECT_EQ(vertices[0].color.GetUInt32(), table[0]);
    EXPECT_EQ(vertices[2].color.GetUInt32(), ChannelwiseBlend(table[3], table[4], 255));
}

TEST(LineStrip, PointsFarOutWhoseSideOverflowsTheFloatProductsStillGiveFiniteVertices)
{
    // z times the x step is 2e40, past the float range: the side is worked
    // out wider, and it still points across the line (along y here).
    struct FarCase
    {
        const char* what;
        std::vector<Vector3f> points;
    };
    // The second case has steps of 3e38 that fit a float, but not once multiplied by the depth. In
    // the third the step is 6e38, above the float maximum of about 3.4e38, so even the subtraction
    // overflows.
    const FarCase cases[] = {
        {"across at depth 1e20", {Vector3f(-1e20F, 0, 1e20F), Vector3f(1e20F, 0, 1e20F)}},
        {"three points far out", {Vector3f(-3e38F, 1, -1e30F), Vector3f(0, 0, -1e30F), Vector3f(3e38F, -1, -1e30F)}},
        {"a step itself past the range", {Vector3f(-3e38F, 0, -10), Vector3f(3e38F, 0, -10)}},
    };
    LineStripInput input;
    input.startColor = PackedColorRGBA(255, 255, 255, 255);
    input.endColor = PackedColorRGBA(255, 255, 255, 255);
    for (const FarCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        const std::vector<LineStripVertex> vertices = Build(input, test.points);
        for (const LineStripVertex& vertex : vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y) &&
                        std::isfinite(vertex.position.z))
                << vertex.position.x << " " << vertex.position.y << " " << vertex.position.z;
        }
    }
    // The first case's offset is still half the width across the line.
    const std::vector<LineStripVertex> across = Build(input, cases[0].points);
    // The points have y = 0, so the offset survives rounding even this far out. fabs leaves open
    // which of the two vertices is the upper one.
    EXPECT_FLOAT_EQ(std::fabs(across[1].position.y - across[0].position.y), 1.0F);
    EXPECT_FLOAT_EQ(across[0].position.x, -1e20F);
}
