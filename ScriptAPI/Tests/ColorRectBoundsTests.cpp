// Colours, rectangles, boxes, rays and planes from script code.
#include <cmath>
#include "Runtime/Core/Math.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/PlaneEquation.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace ColorRectBoundsTests
{
using OrvelEngine::Bounds;
using OrvelEngine::Color;
using OrvelEngine::Color32;
using OrvelEngine::PlaneEquation;
using OrvelEngine::Ray;
using OrvelEngine::Rect;
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;
using OrvelEngine::Vector4;
using Durnex::Box;

namespace
{
// Adds no state of its own; it gives these tests a suite name on top of the shared fixture.
class ColorRectBoundsTest : public EngineImageTest::EngineImageFixture
{
};

// NaN compares unequal to everything, itself included, which separates plain float comparison from
// the boxed Equals and shows how range checks treat it.
const float kNaN = std::nanf("");

void ExpectBytes(Color32 c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}
} // namespace

TEST_F(ColorRectBoundsTest, ScriptColourBytesTruncateWhereTheEnginesRound)
{
    // Out-of-range channels are clamped first: 1.2 gives 255 and -0.1 gives 0. Then 0.5 * 255 =
    // 127.5 loses its fraction and gives 127.
    ExpectBytes(Color32::FromColor(Color{1.2F, -0.1F, 0.5F, 1}), 255, 0, 127, 255);
    // 0.999 * 255 = 254.745 is cut to 254, and a NaN channel becomes 0.
    ExpectBytes(Color32::FromColor(Color{0.999F, kNaN, 0, 0}), 254, 0, 0, 0);
    // The engine's own conversion rounds the same channels.
    const PackedColorRGBA native = PackColor(ColorRGBA(1.2F, -0.1F, 0.5F, 0.999F));
    EXPECT_EQ(native.r, 255);
    EXPECT_EQ(native.g, 0);
    // The same 127.5 goes up to 128 here, and the alpha of 254.745 below goes up to 255, so bytes
    // from the two conversions can differ by one.
    EXPECT_EQ(native.b, 128);
    EXPECT_EQ(native.a, 255);
    EXPECT_EQ(Color32::ToColor(Color32{255, 0, 51, 255}).r, 1.0F);
    EXPECT_EQ(Color32::ToColor(Color32{255, 0, 51, 255}).b, 0.2F);
    EXPECT_EQ(StringToUtf8((Color32{1, 2, 3, 4}).ToString()), "RGBA(1, 2, 3, 4)");
}

TEST_F(ColorRectBoundsTest, ColourArithmeticNeverClamps)
{
    const Color sum = Color::get_white() + Color::get_white();
    EXPECT_EQ(sum.a, 2.0F);
    // Green is 0 - 1, and the negative result is kept.
    EXPECT_EQ((Color::get_pureRed() - Color::get_white()).g, -1.0F);
    EXPECT_EQ((Color{0.5F, 1, 1, 1} * Color{0.5F, 2, 1, 0}).r, 0.25F);
    EXPECT_EQ((Color::get_midGray() * 4.0F).r, 2.0F);
    // The scalar acts on alpha as well: 1 / 0.5 = 2.
    EXPECT_EQ((Color::get_midGray() / 0.5F).a, 2.0F);
    // Here it is the factor that is clamped: 3 counts as 1 and gives white's red of 1, where an
    // unclamped blend from black would give 3.
    EXPECT_EQ(Color::InterpolateClamped(Color::get_opaqueBlack(), Color::get_white(), 3).r, 1.0F);
    EXPECT_EQ(Color::get_brightYellow().g, 235.0F / 255.0F);
    EXPECT_TRUE((Color{kNaN, 0, 0, 1}).Equals(Box(Color{kNaN, 0, 0, 1})));
    // Equals needs the same boxed type, not just the same four numbers. The hash below does agree
    // with the Vector4's, so equal hashes do not mean equal values.
    EXPECT_FALSE(Color::get_white().Equals(Box(Vector4{1, 1, 1, 1})));
    EXPECT_EQ(Color::get_white().GetHashCode(), (Vector4{1, 1, 1, 1}).GetHashCode());
    EXPECT_EQ(StringToUtf8(Color::get_midGray().ToString()), "RGBA(0.500, 0.500, 0.500, 1.000)");
}

TEST_F(ColorRectBoundsTest, RectanglesAreHalfOpenOnTheirMaximumEdges)
{
    const Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.ContainsPoint(Vector2{0, 0}));
    EXPECT_FALSE(r.ContainsPoint(Vector2{10, 5}));
    // The Vector3 form ignores z.
    EXPECT_TRUE(r.ContainsPoint(Vector3{9.5F, 9.5F, 100}));
    // A negative width is not turned round: x would have to be at least 0 and also below -5, so no
    // point is inside.
    EXPECT_FALSE((Rect{0, 0, -5, 10}).ContainsPoint(Vector2{-1, 1}));
    EXPECT_FALSE((Rect{0, 0, -5, 10}).ContainsPoint(Vector2{0, 1}));

    Rect moved = r;
    // Setting x moves the rectangle and keeps its width, 5 + 10 = 15, whereas setting the maximum
    // below keeps x and changes the width, 2 - 5 = -3.
    moved.set_x(5);
    EXPECT_EQ(moved.get_maxX(), 15.0F);
    moved.set_maxX(2);
    EXPECT_EQ(moved.get_width(), -3.0F); // a maximum below x gives a negative width
    EXPECT_EQ(moved.get_minX(), 5.0F);
    const Rect fromCorners = Rect::FromMinMax(1, 2, 4, 8);
    EXPECT_EQ(fromCorners.get_width(), 3.0F);
    EXPECT_EQ(fromCorners.get_midpoint().y, 5.0F);
}

TEST_F(ColorRectBoundsTest, RectEqualityIsExactButEqualsTakesNaN)
{
    const Rect a{kNaN, 1, 2, 3};
    const Rect b{kNaN, 1, 2, 3};
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.Equals(Box(b)));
    EXPECT_TRUE((Rect{1, 2, 3, 4}) == (Rect{1, 2, 3, 4}));
    // 4.000001F is a distinct float just above 4, so a comparison with a tolerance would wrongly
    // pass these as equal.
    EXPECT_FALSE((Rect{1, 2, 3, 4}) == (Rect{1, 2, 3, 4.000001F}));
    EXPECT_FALSE((Rect{1, 2, 3, 4}).Equals(Box(Vector4{1, 2, 3, 4})));
    const auto bits = [](float f) { return std::bit_cast<int32_t>(f); };
    // Mixes the raw float bits in the order x, width, y, height. The left shift is done unsigned
    // because the bits of 3.0F, 0x40400000, lose their top bit when shifted by two.
    EXPECT_EQ((Rect{1, 2, 3, 4}).GetHashCode(),
              bits(1) ^ static_cast<int32_t>(static_cast<uint32_t>(bits(3)) << 2) ^ (bits(2) >> 2) ^ (bits(4) >> 1));
    EXPECT_EQ(StringToUtf8((Rect{1, 2, 3, 4}).ToString()), "(x:1.00, y:2.00, width:3.00, height:4.00)");
}

TEST_F(ColorRectBoundsTest, BoundsCornersGrowthAndOverlap)
{
    // Make takes a centre and a full size, so this box runs from (0, -1, -2) to (2, 3, 4) and its
    // extent is half the size.
    Bounds box = Bounds::Make(Vector3{1, 1, 1}, Vector3{2, 4, 6});
    EXPECT_TRUE(box.get_extent().Equals(Box(Vector3{1, 2, 3})));
    EXPECT_TRUE(box.get_minCorner().Equals(Box(Vector3{0, -1, -2})));
    box.set_minCorner(Vector3{-1, -1, -2}); // the maximum corner stays
    EXPECT_TRUE(box.get_maxCorner() == (Vector3{2, 3, 4}));
    EXPECT_TRUE(box.get_minCorner() == (Vector3{-1, -1, -2}));
    // With the minimum held at -1 and the maximum moved to 3, the centre's x becomes 1 and its
    // extent 2.
    box.set_maxCorner(Vector3{3, 3, 4});
    EXPECT_TRUE(box.get_minCorner() == (Vector3{-1, -1, -2}));

    const Bounds before = box;
    box.GrowToInclude(Vector3{0, 0, 0});
    EXPECT_TRUE(box == before);
    box.GrowToInclude(Vector3{10, 0, 0});
    EXPECT_EQ(box.get_maxCorner().x, 10.0F);
    // The amount is added to the whole size, half on each side, so the maximum x goes from 10 to
    // 11 and not to 12.
    box.ExpandBy(2);
    EXPECT_EQ(box.get_maxCorner().x, 11.0F);

    const Bounds left = Bounds::Make(Vector3{0, 0, 0}, Vector3{2, 2, 2});
    const Bounds right = Bounds::Make(Vector3{2, 0, 0}, Vector3{2, 2, 2});
    EXPECT_TRUE(left.OverlapsBounds(right)); // they share a face
    // This box starts at x = 1.1, just past the left box's face at 1.
    EXPECT_FALSE(left.OverlapsBounds(Bounds::Make(Vector3{2.1F, 0, 0}, Vector3{2, 2, 2})));
    // Every ordered comparison with NaN is false, so the overlap test has to be phrased so that a
    // false comparison means no overlap.
    EXPECT_FALSE(left.OverlapsBounds(Bounds::Make(Vector3{kNaN, 0, 0}, Vector3{2, 2, 2})));
    EXPECT_TRUE(left != right);
    EXPECT_FALSE(left.Equals(Box(right)));
    EXPECT_EQ(StringToUtf8(left.ToString()), "Center: (0.0, 0.0, 0.0), Extents: (1.0, 1.0, 1.0)");
    EXPECT_EQ(StringToUtf8(left.ToString(Durnex::NewString("F2"))), "Center: (0.00, 0.00, 0.00), Extents: (1.00, 1.00, 1.00)");
}

TEST_F(ColorRectBoundsTest, BoundsQueriesRunNatively)
{
    const Bounds box = Bounds::Make(Vector3{0, 0, 0}, Vector3{2, 2, 2});
    EXPECT_TRUE(box.ContainsPoint(Vector3{1, 1, 1})); // faces included
    EXPECT_FALSE(box.ContainsPoint(Vector3{1.001F, 0, 0}));
    EXPECT_EQ(box.DistanceSquaredTo(Vector3{0.5F, 0, 0}), 0.0F);
    // The nearest point of the box is (1, 1, 0), so the squared distance is 2 * 2 + 2 * 2 = 8.
    EXPECT_EQ(box.DistanceSquaredTo(Vector3{3, 3, 0}), 8.0F);

    // A ray from inside hits at a negative distance.
    float distance = 0.0F;
    EXPECT_TRUE(box.IntersectsRay(Ray::Make(Vector3{0, 0, 0}, Vector3{1, 0, 0}), distance));
    // The distance is to where the ray's line enters the box, at x = -1, and not to where it
    // leaves at x = 1.
    EXPECT_EQ(distance, -1.0F);
    EXPECT_TRUE(box.IntersectsRay(Ray::Make(Vector3{-4, 0, 0}, Vector3{1, 0, 0}), distance));
    EXPECT_EQ(distance, 3.0F);
    // The box lies wholly behind this ray, which is a miss, unlike the ray that starts inside and
    // reports a negative entry.
    EXPECT_FALSE(box.IntersectsRay(Ray::Make(Vector3{-4, 0, 0}, Vector3{-1, 0, 0})));
    EXPECT_FALSE(box.IntersectsRay(Ray::Make(Vector3{-4, 5, 0}, Vector3{1, 0, 0})));
}

TEST_F(ColorRectBoundsTest, RaysNormaliseTheirDirection)
{
    const Ray ray = Ray::Make(Vector3{1, 2, 3}, Vector3{0, 0, 5});
    EXPECT_TRUE(ray.get_rayDirection() == (Vector3{0, 0, 1}));
    // Distances are in world units because the direction was scaled from length 5 to 1: z is 3 + 2
    // = 5, not 3 + 10.
    EXPECT_TRUE(ray.PointAtDistance(2) == (Vector3{1, 2, 5}));
    const Ray still = Ray::Make(Vector3{1, 2, 3}, Vector3{0, 0, 0});
    EXPECT_TRUE(still.get_rayDirection().Equals(Box(Vector3{0, 0, 0})));
    // With a zero direction every distance gives back the origin, with no division by a zero
    // length.
    EXPECT_TRUE(still.PointAtDistance(100).Equals(Box(Vector3{1, 2, 3})));
    EXPECT_EQ(StringToUtf8(ray.ToString()), "Origin: (1.0, 2.0, 3.0), Dir: (0.0, 0.0, 1.0)");
}

// Directions of length 1e-5 or less (and NaN ones) are stored as zero.
TEST_F(ColorRectBoundsTest, RayDirectionsFollowTheNormalisingThreshold)
{
    struct RayDirectionCase
    {
        Vector3 direction, stored;
    };
    // The first and fourth rows sit on either side of the limit: 1e-5 itself becomes zero, while
    // 2e-5 is scaled up to a full unit vector. The last row has length 5, giving -3/5 and 4/5.
    const RayDirectionCase cases[] = {
        {Vector3{1e-5F, 0, 0}, Vector3{0, 0, 0}},
        {Vector3{0, -1e-6F, 0}, Vector3{0, 0, 0}},
        {Vector3{kNaN, 1, 0}, Vector3{0, 0, 0}},
        {Vector3{2e-5F, 0, 0}, Vector3{1, 0, 0}},
        {Vector3{0, -3, 4}, Vector3{0, -0.6F, 0.8F}},
    };
    for (const RayDirectionCase& c : cases)
    {
        const Vector3 stored = Ray::Make(Vector3{1, 2, 3}, c.direction).get_rayDirection();
        EXPECT_TRUE(stored == c.stored) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    }
}

TEST_F(ColorRectBoundsTest, PlanesFromANormalAndAPoint)
{
    PlaneEquation plane = PlaneEquation::Make(Vector3{0, 2, 0}, Vector3{0, 3, 0});
    EXPECT_TRUE(plane.get_unitNormal().Equals(Box(Vector3{0, 1, 0})));
    // The normal is scaled to length 1 first, and the offset is minus its dot product with the
    // point: -(1 * 3) = -3.
    EXPECT_EQ(plane.get_planeOffset(), -3.0F);
    EXPECT_EQ(plane.SignedDistanceTo(Vector3{0, 5, 0}), 2.0F);
    // Negative on the side the normal points away from: 1 - 3 = -2. Moving along x or z changes
    // nothing.
    EXPECT_EQ(plane.SignedDistanceTo(Vector3{7, 1, 7}), -2.0F);

    // Starts at a value no case produces, so the 0 checked after the parallel ray must have been
    // written by the call.
    float enter = 99.0F;
    EXPECT_FALSE(plane.IntersectRay(Ray::Make(Vector3{0, 5, 0}, Vector3{1, 0, 0}), enter)); // parallel
    EXPECT_EQ(enter, 0.0F);
    EXPECT_TRUE(plane.IntersectRay(Ray::Make(Vector3{0, 5, 0}, Vector3{0, -1, 0}), enter));
    EXPECT_EQ(enter, 2.0F);
    EXPECT_FALSE(plane.IntersectRay(Ray::Make(Vector3{0, 5, 0}, Vector3{0, 1, 0}), enter)); // behind the origin
    // The distance is written even though the call returns false, so the return value and not the
    // distance tells whether there was a hit.
    EXPECT_EQ(enter, -2.0F);

    // The setter skips the scaling that Make applied to this same vector above, so the length of 2
    // stays.
    plane.set_unitNormal(Vector3{0, 2, 0}); // stored as given
    EXPECT_EQ(plane.get_unitNormal().y, 2.0F);
}
} // namespace ColorRectBoundsTests
