// The outline tracer over small alpha images: the threshold, extrusion,
// outer outlines and holes with their traced areas, the box an outline is
// clipped to, and how far mode 1 simplifies.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Graphics/Image/SpriteOutlineGenerator.h"

namespace
{
// RGBA pixels whose alpha comes from `alpha(x, y)`.
std::vector<uint8_t> Image(int width, int height, const std::function<uint8_t(int, int)>& alpha)
{
    // Starting from 255 makes the red, green and blue bytes white, so the loop has to write only
    // the fourth byte of each pixel. The size_t cast makes the size be computed in size_t instead
    // of int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = alpha(x, y);
    return pixels;
}

// Shoelace sum over the closed polygon: the magnitude is the area and the sign tells the turning
// direction. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives +1; the same points in
// reverse give -1. An empty list gives 0, as the loop and its modulo never run.
double SignedArea(const std::vector<OutlineVertex>& points)
{
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlineVertex& a = points[i];
        // The modulo pairs the last point with the first, which closes the polygon without a
        // repeated end point.
        const OutlineVertex& b = points[(i + 1) % points.size()];
        // Both factors are widened before they are multiplied, so whole-pixel coordinates give an
        // exact area that EXPECT_DOUBLE_EQ can compare.
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }
    return sum / 2.0;
}

// Owns the generator for one trace. Contours() returns a reference into it, so a reference taken
// from it must not outlive this object.
struct Generated
{
    SpriteOutlineGenerator generator;
    const std::vector<OutlineContour>& Contours() const { return generator.GetContours(); }
};

// Runs the generator in mode 1 with a last argument of 1.0F, leaving the tests to vary only what
// they are about. A higher value asks for fewer vertices. The default threshold of 200 suits
// images whose alpha is either 0 or 255.
void Trace(Generated& out, const std::vector<uint8_t>& pixels, int width, int height, unsigned extrude,
         bool holes = true, float value = 0.75F, uint8_t threshold = 200)
{
    // Generate takes the threshold before the hole switch and the extrusion, unlike Trace, where
    // it comes last.
    out.generator.Generate(pixels.data(), width, height, threshold, holes, extrude, 1, value, 1.0F);
}

// An 11 x 11 opaque square with a 5 x 5 transparent hole in its middle.
uint8_t SquareWithHole(int x, int y)
{
    // Columns and rows 3 to 7 are transparent, which leaves an opaque border three pixels thick on
    // every side.
    return (x >= 3 && x < 8 && y >= 3 && y < 8) ? 0 : 255;
}
} // namespace

TEST(SpriteOutlineGeneratorTest, APixelAtTheThresholdIsTransparentAndOneAboveItOpaque)
{
    // Alpha must exceed the threshold to count: with 200 as the limit, 200 yields no contour and
    // 201 yields one.
    for (const auto& [alpha, contours] : {std::pair{200, 0u}, std::pair{201, 1u}})
    {
        Generated out;
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by name. The opaque part is 4 x 4 pixels with a transparent margin of one pixel.
        Trace(out, Image(6, 6, [alpha = alpha](int x, int y) { return (x > 0 && x < 5 && y > 0 && y < 5) ? alpha : 0; }),
            6, 6, 0);
        EXPECT_EQ(out.Contours().size(), contours) << alpha;
    }
    Rectf bounds;
    Generated empty;
    // An image with nothing opaque has no contours to take a box from, so GetBounds reports
    // failure instead of an empty rectangle.
    Trace(empty, Image(4, 4, [](int, int) { return 0; }), 4, 4, 1);
    EXPECT_FALSE(empty.generator.GetBounds(bounds));
    Generated nothing;
    // An empty vector may hand over a null data pointer, so a 0 x 0 image has to be handled
    // without reading a pixel.
    Trace(nothing, {}, 0, 0, 1);
    EXPECT_TRUE(nothing.Contours().empty());
}

TEST(SpriteOutlineGeneratorTest, ALonePixelIsDroppedUnlessExtrudedIntoACross)
{
    const std::vector<uint8_t> pixels = Image(7, 7, [](int x, int y) { return x == 3 && y == 3 ? 255 : 0; });
    Generated bare;
    Trace(bare, pixels, 7, 7, 0);
    EXPECT_TRUE(bare.Contours().empty()) << "a traced square of area 1 is below 4";

    Generated extruded;
    // One step of extrusion adds the four side neighbours, giving a cross of five pixels. Cutting
    // across its four inner corners adds half a pixel each: 5 + 4 x 0.5 = 7. Growing diagonally as
    // well would give a 3 x 3 square of area 9 instead.
    Trace(extruded, pixels, 7, 7, 1);
    ASSERT_EQ(extruded.Contours().size(), 1u);
    EXPECT_EQ(extruded.Contours()[0].kind, OutlineContour::kOuter);
    EXPECT_FLOAT_EQ(extruded.Contours()[0].area, 7.0F) << "an octagon across the cross's inner corners";
}

TEST(SpriteOutlineGeneratorTest, AFullyOpaqueImageGivesOneOutlineCoveringExactlyTheImage)
{
    Generated out;
    // With every pixel opaque there is no room to grow, so both the extrusion and the outward
    // offset have to end at the image's edges.
    Trace(out, Image(16, 12, [](int, int) { return 255; }), 16, 12, 1);
    ASSERT_EQ(out.Contours().size(), 1u);
    const std::vector<OutlineVertex>& points = out.Contours()[0].points;
    ASSERT_GE(points.size(), 4u);
    for (const OutlineVertex& point : points)
    {
        // Each point must lie on at least one side of the image; the four range checks below then
        // keep it from lying on a side's extension outside the image.
        EXPECT_TRUE(point.x == 0.0F || point.x == 16.0F || point.y == 0.0F || point.y == 12.0F)
            << point.x << ", " << point.y;
        EXPECT_GE(point.x, 0.0F);
        EXPECT_LE(point.x, 16.0F);
        EXPECT_GE(point.y, 0.0F);
        EXPECT_LE(point.y, 12.0F);
    }
    // Points on the sides alone would still allow a cut corner. The full area of 192 rules that
    // out, and its positive sign fixes the direction of the outline.
    EXPECT_DOUBLE_EQ(SignedArea(points), 16.0 * 12.0);
    Rectf bounds;
    ASSERT_TRUE(out.generator.GetBounds(bounds));
    EXPECT_EQ(bounds, Rectf(0.0F, 0.0F, 16.0F, 12.0F));
}

TEST(SpriteOutlineGeneratorTest, HolesAreTracedAfterTheirOutlineAndShrinkWithExtrusion)
{
    const std::vector<uint8_t> pixels = Image(11, 11, &SquareWithHole);
    Generated bare;
    Trace(bare, pixels, 11, 11, 0);
    ASSERT_EQ(bare.Contours().size(), 2u);
    EXPECT_EQ(bare.Contours()[0].kind, OutlineContour::kOuter);
    // The outer area is the whole 11 x 11 square; the hole is not subtracted from it.
    EXPECT_FLOAT_EQ(bare.Contours()[0].area, 121.0F);
    EXPECT_EQ(bare.Contours()[1].kind, OutlineContour::kHole);
    // The 5 x 5 hole has 4 x 4 pixel corners that touch no opaque pixel. They span 3 units each
    // way, hence an area of 9.
    EXPECT_FLOAT_EQ(bare.Contours()[1].area, 9.0F) << "through the corners that touch no opaque pixel";
    EXPECT_GT(SignedArea(bare.Contours()[0].points), 0.0) << "outer outlines turn one way";
    EXPECT_LT(SignedArea(bare.Contours()[1].points), 0.0) << "holes the other";

    Generated extruded;
    // Extrusion eats one pixel from each side of the hole and leaves 3 x 3. Its free corners span
    // 1 x 1, below the minimum area of 4, so that contour is dropped while the outline remains.
    Trace(extruded, pixels, 11, 11, 1);
    ASSERT_EQ(extruded.Contours().size(), 1u) << "a 3 x 3 hole has a contour of area 1";
    EXPECT_EQ(extruded.Contours()[0].kind, OutlineContour::kOuter);

    Generated noHoles;
    // With holes switched off the same image gives just its outer outline, although the hole is
    // large enough to be traced.
    Trace(noHoles, pixels, 11, 11, 0, false);
    ASSERT_EQ(noHoles.Contours().size(), 1u);
    EXPECT_EQ(noHoles.Contours()[0].kind, OutlineContour::kOuter);
}

TEST(SpriteOutlineGeneratorTest, OuterOutlinesStayInsideTheImageAndHolesAreNotClipped)
{
    // A ring touching the image's edges: the offset pushes the outline out,
    // the box pulls it back; the hole's points stay where the offset put them.
    const std::vector<uint8_t> pixels = Image(11, 11, &SquareWithHole);
    Generated out;
    Trace(out, pixels, 11, 11, 0);
    ASSERT_EQ(out.Contours().size(), 2u);
    for (const OutlineVertex& point : out.Contours()[0].points)
    {
        EXPECT_GE(point.x, 0.0F);
        EXPECT_LE(point.x, 11.0F);
        EXPECT_GE(point.y, 0.0F);
        EXPECT_LE(point.y, 11.0F);
    }
    const OutlineContour& hole = out.Contours()[1];
    for (const OutlineVertex& point : hole.points)
    {
        EXPECT_EQ(point.x, std::floor(point.x)) << "every point is rounded";
        // As the points are whole numbers, these strict limits allow 3 to 8, which are exactly the
        // edges of the five-pixel hole. An offset of more than one unit would fail here.
        EXPECT_GT(point.x, 2.0F);
        EXPECT_LT(point.x, 9.0F);
    }
}

TEST(SpriteOutlineGeneratorTest, ModeOneRemovesVerticesDownToOneBelowItsLimitAndKeepsAtLeastFour)
{
    // A disc: its staircase has many straight runs.
    const int size = 64;
    // Adding 0.5 measures from the pixel's centre, which keeps the disc symmetric about (32, 32).
    // Its radius of 26 leaves six pixels free on each side, more than the extrusion and the offset
    // use.
    const std::vector<uint8_t> pixels = Image(size, size, [](int x, int y) {
        const double dx = x + 0.5 - 32.0, dy = y + 0.5 - 32.0;
        return dx * dx + dy * dy < 26.0 * 26.0 ? 255 : 0;
    });
    for (float value : {0.0F, 0.5F, 0.75F, 1.0F})
    {
        SCOPED_TRACE(value);
        Generated out;
        Trace(out, pixels, size, size, 1, true, value);
        ASSERT_EQ(out.Contours().size(), 1u);
        const OutlineContour& disc = out.Contours()[0];
        const size_t saved = disc.saved.size();
        ASSERT_GE(saved, 5u);
        // The share of vertices to keep is 1 - value, with a floor of five. For 40 saved points,
        // 0.75 gives a limit of 10, while 1.0 gives 0, which is raised to 5.
        const size_t limit = std::max<size_t>(5, static_cast<size_t>(std::floor(saved * (1.0F - value))));
        EXPECT_GE(disc.points.size(), 4u);
        EXPECT_LE(disc.points.size(), limit + 4) << "clipping adds at most one point a side";
        // This holds even for a value of 0, where the limit equals the saved count, because the
        // removal goes on to one below the limit.
        EXPECT_LT(disc.points.size(), saved) << "something was removed";
        // The simplified outline still holds the disc (within the offset).
        EXPECT_GT(std::fabs(SignedArea(disc.points)), 3.14 * 26.0 * 26.0 * 0.9);
    }
}

TEST(SpriteOutlineGeneratorTest, ExtrusionGrowsByCityBlockDistance)
{
    // Extruded by 2, a lone pixel becomes a diamond of 13 pixels; its
    // outline holds all of them.
    const std::vector<uint8_t> pixels = Image(9, 9, [](int x, int y) { return x == 4 && y == 4 ? 255 : 0; });
    Generated out;
    // The diamond's rows are 1, 3, 5, 3 and 1 pixels wide, 13 in all. A value of 0 keeps the
    // simplification at its weakest, so that the box reflects the extrusion.
    Trace(out, pixels, 9, 9, 2, true, 0.0F);
    ASSERT_EQ(out.Contours().size(), 1u);
    Rectf bounds;
    ASSERT_TRUE(out.generator.GetBounds(bounds));
    // Corners 2..7 on both axes, pushed out by the offset of 1 then clamped.
    EXPECT_NEAR(bounds.x, 1.0F, 0.3F);
    // The diamond's last column is 6, so its right edge is at 7 and the offset takes it to 8,
    // still inside the nine-pixel image.
    EXPECT_NEAR(bounds.x + bounds.width, 8.0F, 0.3F);
    EXPECT_NEAR(bounds.y, 1.0F, 0.3F);
}

TEST(SpriteOutlineGeneratorTest, NotchesOpenToTheOutsideAreNoHolesAndEnclosedOnesAre)
{
    // '#' opaque; each shape with its number of outer outlines and holes.
    const struct
    {
        const char* name;
        // Rows are listed from y = 0. They must all be as long as the first one, because the width
        // is read from that row and then used to index every other.
        std::vector<const char*> rows;
        // Expected counts at an extrusion of 0, so gaps and notches keep their drawn width. Shapes
        // must be big enough to pass the minimum area of 4: a 3 x 3 blob has 9, and a 5 x 5 room
        // has 16 through its inner corners.
        size_t outer;
        size_t holes;
    } cases[] = {
        {"U", {"##....##", "##....##", "##....##", "##....##", "########", "########"}, 1, 0},
        {"n", {"########", "########", "##....##", "##....##", "##....##", "##....##"}, 1, 0},
        {"C", {"########", "########", "##......", "##......", "########", "########"}, 1, 0},
        {"reversed C", {"########", "########", "......##", "......##", "########", "########"}, 1, 0},
        {"E", {"######", "######", "##....", "######", "######", "##....", "######", "######"}, 1, 0},
        {"H", {"##...##", "##...##", "#######", "#######", "##...##", "##...##"}, 1, 0},
        {"two blobs", {"###...###", "###...###", "###...###"}, 2, 0},
        {"ring", {"#########", "#########", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##", "#########", "#########"}, 1, 1},
        {"two rooms",
         {"###############", "###############", "##.....#.....##", "##.....#.....##", "##.....#.....##", "##.....#.....##",
          "##.....#.....##", "###############", "###############"},
         1, 2},
        {"stairs", {"##......", "####....", "######..", "########"}, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int width = static_cast<int>(std::string(c.rows[0]).size());
        const int height = static_cast<int>(c.rows.size());
        Generated out;
        Trace(out, Image(width, height, [&c](int x, int y) { return c.rows[static_cast<size_t>(y)][x] == '#' ? 255 : 0; }),
              width, height, 0);
        // The conditional below yields the counter itself, so the increment lands on either outer
        // or holes according to the contour's kind.
        size_t outer = 0, holes = 0;
        for (const OutlineContour& contour : out.Contours())
            (contour.kind == OutlineContour::kOuter ? outer : holes) += 1;
        EXPECT_EQ(outer, c.outer);
        EXPECT_EQ(holes, c.holes);
    }
}

TEST(SpriteOutlineGeneratorTest, NoisyAlphaTracesOutlinesThatStayWithinTheirBounds)
{
    // Blotchy noise: many outlines and holes of every shape.
    uint32_t state = 12345;
    const int width = 96, height = 80;
    // One value per 4 x 4 pixel cell, 24 x 20 cells in all. Single-pixel noise would mostly give
    // contours too small to be kept.
    std::vector<uint8_t> cells(static_cast<size_t>(width / 4) * (height / 4));
    for (uint8_t& cell : cells)
    {
        // A linear congruential step that relies on unsigned wraparound. The fixed start value
        // gives the same noise on every run, and the top byte is taken because the low bits of
        // such a generator repeat after short periods.
        state = state * 1664525U + 1013904223U;
        cell = static_cast<uint8_t>(state >> 24);
    }
    const std::vector<uint8_t> pixels =
        Image(width, height, [&cells](int x, int y) { return cells[static_cast<size_t>(y / 4) * (96 / 4) + x / 4]; });
    for (unsigned extrude : {0U, 1U, 3U})
        for (float value : {0.0F, 0.75F, -1.0F})
        {
            SCOPED_TRACE(std::to_string(extrude) + " / " + std::to_string(value));
            Generated out;
            // A threshold of 128 makes the byte values 129 to 255 opaque, about half of the cells,
            // so that outlines and holes both occur.
            Trace(out, pixels, width, height, extrude, true, value, 128);
            ASSERT_FALSE(out.Contours().empty());
            for (const OutlineContour& contour : out.Contours())
            {
                EXPECT_GE(contour.area, 4.0F);
                EXPECT_FALSE(contour.points.empty());
                // The range checks below apply to outer outlines alone, since holes are not
                // clipped to the image.
                if (contour.kind != OutlineContour::kOuter)
                    continue;
                for (const OutlineVertex& point : contour.points)
                {
                    // A fatal assertion ends the test at the first point outside, instead of
                    // reporting every point of a bad contour.
                    ASSERT_GE(point.x, 0.0F);
                    ASSERT_LE(point.x, static_cast<float>(width));
                    ASSERT_GE(point.y, 0.0F);
                    ASSERT_LE(point.y, static_cast<float>(height));
                }
            }
        }
    // The keeping mode chooses points of the traced outline.
    SpriteOutlineGenerator keeping;
    // Calls Generate directly because Trace is fixed to mode 1. The arguments after the threshold
    // are holes on, extrusion 1, mode 2 and a value of 0.5.
    keeping.Generate(pixels.data(), width, height, 128, true, 1, 2, 0.5F, 1.0F);
    for (const OutlineContour& contour : keeping.GetContours())
        EXPECT_LE(contour.points.size(), contour.saved.size());
}

TEST(SpriteOutlineGeneratorTest, AnUnclippedHoleEndsOneBelowTheLimitButNeverBelowFourPoints)
{
    // A thick ring: its hole is simplified but never clipped.
    const int size = 64;
    // Opaque between the radii 14 and 28, measured at pixel centres. The ring keeps four pixels of
    // margin to the image's edges.
    const std::vector<uint8_t> pixels = Image(size, size, [](int x, int y) {
        const double dx = x + 0.5 - 32.0, dy = y + 0.5 - 32.0;
        const double r = dx * dx + dy * dy;
        return r < 28.0 * 28.0 && r > 14.0 * 14.0 ? 255 : 0;
    });
    for (float value : {0.0F, 0.5F, 0.75F, 0.9F})
    {
        SCOPED_TRACE(value);
        Generated out;
        Trace(out, pixels, size, size, 1, true, value);
        ASSERT_EQ(out.Contours().size(), 2u);
        const OutlineContour& hole = out.Contours()[1];
        ASSERT_EQ(hole.kind, OutlineContour::kHole);
        // For 40 saved points, 0.5 gives a limit of 20 and so 19 points, while 0.9 gives 4, raised
        // to 5, and so 4 points.
        const size_t limit = std::max<size_t>(5, static_cast<size_t>(std::floor(hole.saved.size() * (1.0F - value))));
        // An exact count can be expected here because no clipping adds points afterwards, unlike
        // the disc's outer outline, which is allowed four extra.
        EXPECT_EQ(hole.points.size(), std::max<size_t>(limit - 1, 4));
    }
}

namespace
{
// Whether segments ab and cd cross or touch, other than at a shared end.
bool SegmentsMeet(const OutlineVertex& a, const OutlineVertex& b, const OutlineVertex& c, const OutlineVertex& d)
{
    // Twice the signed area of the triangle o, p, q: the sign tells on which side of the line o-p
    // the point q lies, and zero means all three are on one line. For (0,0), (2,0), (1,1) it is 2.
    const auto cross = [](double ox, double oy, double px, double py, double qx, double qy) {
        return (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
    };
    const double d1 = cross(a.x, a.y, b.x, b.y, c.x, c.y);
    const double d2 = cross(a.x, a.y, b.x, b.y, d.x, d.y);
    const double d3 = cross(c.x, c.y, d.x, d.y, a.x, a.y);
    const double d4 = cross(c.x, c.y, d.x, d.y, b.x, b.y);
    // A true crossing needs both tests: c and d on opposite sides of ab, and a and b on opposite
    // sides of cd. One alone also holds for segments that would meet only if extended.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // Collinear overlaps: a point of one segment strictly inside the other.
    const auto within = [](const OutlineVertex& p, const OutlineVertex& q, const OutlineVertex& r) {
        // A box test is enough because it is used only where the cross product is zero, so r is
        // already known to lie on the line. Points equal to either end are left out, which lets
        // segments share a corner.
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y) && !(r.x == p.x && r.y == p.y) && !(r.x == q.x && r.y == q.y);
    };
    return (d1 == 0 && within(a, b, c)) || (d2 == 0 && within(a, b, d)) || (d3 == 0 && within(c, d, a)) ||
           (d4 == 0 && within(c, d, b));
}

// Compares every pair of edges that are not neighbours, edge i running from point i to the next.
// Mere touching counts as crossing too. Three points or fewer give false, since all their edges
// are neighbours.
bool CrossesItself(const std::vector<OutlineVertex>& p)
{
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue; // neighbours through the closing edge
            if (SegmentsMeet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
                return true;
        }
    return false;
}

// Random blobs: overlapping discs of random sizes on a noisy field.
std::vector<uint8_t> Blobs(uint32_t seed, int width, int height)
{
    struct Disc
    {
        double x, y, r;
    };
    std::vector<Disc> discs;
    // Advances the function's own copy of the seed, so the caller's loop counter is untouched. The
    // upper 24 bits divided by 2^24 give a number from 0 up to but not including 1.
    const auto next = [&seed] {
        seed = seed * 1664525U + 1013904223U;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    // The braces evaluate their elements from left to right, which fixes the order of the three
    // draws and so the image for each seed. At a width of 80 the radii run from 3 to just under
    // 23.
    for (int i = 0; i < 7; ++i)
        discs.push_back({next() * width, next() * height, 3.0 + next() * width / 4.0});
    return Image(width, height, [&](int x, int y) {
        int covered = 0;
        for (const Disc& disc : discs)
            covered += (x - disc.x) * (x - disc.x) + (y - disc.y) * (y - disc.y) < disc.r * disc.r ? 1 : 0;
        // An odd count is opaque: overlaps open holes.
        return static_cast<uint8_t>(covered % 2 == 1 ? 255 : 0);
    });
}
} // namespace

TEST(SpriteOutlineGeneratorTest, OnRandomBlobsNoSimplifiedContourCrossesItself)
{
    // The cost-driven removal never makes a contour cross itself. (The
    // offset can already fold a hole narrower than two corners onto itself;
    // such contours have nothing to prove here and are skipped. The final
    // rounding to whole corners may make near edges touch.)
    const int width = 80, height = 64;
    size_t contoursChecked = 0, pointsRemoved = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        const std::vector<uint8_t> pixels = Blobs(seed, width, height);
        SpriteOutlineGenerator generator;
        // Traced once per seed with a value of 0; the loop below then applies each stronger value
        // to these contours, without tracing again.
        generator.Generate(pixels.data(), width, height, 200, true, 1, 1, 0.0F, 1.0F);
        for (const OutlineContour& traced : generator.GetContours())
        {
            if (CrossesItself(traced.saved))
                continue;
            for (float value : {0.5F, 0.75F, 0.95F, 1.0F})
            {
                // The removal changes the contour it is given, so each value works on a fresh copy
                // and the generator's own contour stays as traced.
                OutlineContour contour = traced;
                SpriteOutlineGenerator::RemoveCheapestVertices(contour, value);
                ++contoursChecked;
                // Both sizes are unsigned, so this relies on the removal never leaving more points
                // than were saved.
                pointsRemoved += contour.saved.size() - contour.points.size();
                // A contour saved with fewer than four points cannot be held to four, so its own
                // size is the lower bound then.
                EXPECT_GE(contour.points.size(), std::min<size_t>(4, contour.saved.size()));
                EXPECT_FALSE(CrossesItself(contour.points))
                    << "seed " << seed << ", value " << value << ": " << contour.points.size() << " points";
            }
        }
    }
    // Guards against a test that passes because nearly everything was skipped. Each contour adds
    // four checks, so more than 100 needs at least 26 contours that did not cross themselves.
    EXPECT_GT(contoursChecked, 100u);
    EXPECT_GT(pointsRemoved, 1000u) << "the blobs must give the removal work to do";
}

TEST(SpriteOutlineGeneratorTest, BoundsAreTheBoxesOfTheFirstSimplificationNotOfTheFinalPoints)
{
    // A disc simplified hard: its final points cut inside the traced outline,
    // but the bounds keep the box of the outline pushed out by the offset.
    const int size = 48;
    const std::vector<uint8_t> pixels = Image(size, size, [](int x, int y) {
        const double dx = x + 0.5 - 24.0, dy = y + 0.5 - 24.0;
        return dx * dx + dy * dy < 14.0 * 14.0 ? 255 : 0;
    });
    SpriteOutlineGenerator generator;
    generator.Generate(pixels.data(), size, size, 200, true, 0, 1, 0.95F, 1.0F);
    ASSERT_EQ(generator.GetContours().size(), 1u);
    const OutlineContour& disc = generator.GetContours()[0];
    float minX = 1e9F, maxX = -1e9F;
    // Reads the saved points and not the final ones, because the bounds are expected to match the
    // outline before the hard simplification.
    for (const OutlineVertex& point : disc.saved)
    {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
    }
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    // The traced box may reach past the image, while the bounds are cut to it; hence the limit of
    // 0 here and of the image's size below.
    EXPECT_FLOAT_EQ(bounds.x, std::max(minX, 0.0F)) << "the box of the points kept by the first simplification";
    EXPECT_FLOAT_EQ(bounds.x + bounds.width, std::min(maxX, static_cast<float>(size)));
    EXPECT_FLOAT_EQ(bounds.x, disc.minX);
    EXPECT_FLOAT_EQ(bounds.y, disc.minY);
    EXPECT_FLOAT_EQ(bounds.height, disc.maxY - disc.minY);
    // Traced corners 10..38, pushed out by the offset: about 9 and 39.
    EXPECT_NEAR(bounds.x, 9.0F, 0.5F);
    EXPECT_NEAR(bounds.x + bounds.width, 39.0F, 0.5F);

    // Over several contours: the smallest and largest of their boxes.
    const std::vector<uint8_t> two = Image(40, 20, [](int x, int y) {
        return ((x >= 2 && x < 10 && y >= 3 && y < 9) || (x >= 25 && x < 37 && y >= 8 && y < 17)) ? 255 : 0;
    });
    SpriteOutlineGenerator pair;
    // With the offset of 1 the boxes become about 1..11 by 2..10 and 24..38 by 7..18. The left and
    // top edges then come from one contour, the right and bottom from the other.
    pair.Generate(two.data(), 40, 20, 200, true, 0, 1, 0.0F, 1.0F);
    ASSERT_EQ(pair.GetContours().size(), 2u);
    ASSERT_TRUE(pair.GetBounds(bounds));
    const OutlineContour& a = pair.GetContours()[0];
    const OutlineContour& b = pair.GetContours()[1];
    // Taking the smaller and larger of both contours keeps these checks independent of the order
    // in which the two are traced.
    EXPECT_FLOAT_EQ(bounds.x, std::min(a.minX, b.minX));
    EXPECT_FLOAT_EQ(bounds.y, std::min(a.minY, b.minY));
    EXPECT_FLOAT_EQ(bounds.x + bounds.width, std::max(a.maxX, b.maxX));
    EXPECT_FLOAT_EQ(bounds.y + bounds.height, std::max(a.maxY, b.maxY));
    EXPECT_NEAR(bounds.x, 1.0F, 0.5F);
    EXPECT_NEAR(bounds.y + bounds.height, 18.0F, 0.5F);
}
