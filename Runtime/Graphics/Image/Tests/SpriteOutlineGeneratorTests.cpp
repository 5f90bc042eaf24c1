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
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = alpha(x, y);
    return pixels;
}

double SignedArea(const std::vector<OutlineVertex>& points)
{
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlineVertex& a = points[i];
        const OutlineVertex& b = points[(i + 1) % points.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }
    return sum / 2.0;
}

struct Generated
{
    SpriteOutlineGenerator generator;
    const std::vector<OutlineContour>& Contours() const { return generator.GetContours(); }
};

void Trace(Generated& out, const std::vector<uint8_t>& pixels, int width, int height, unsigned extrude,
         bool holes = true, float value = 0.75F, uint8_t threshold = 200)
{
    out.generator.Generate(pixels.data(), width, height, threshold, holes, extrude, 1, value, 1.0F);
}

// An 11 x 11 opaque square with a 5 x 5 transparent hole in its middle.
uint8_t SquareWithHole(int x, int y)
{
    return (x >= 3 && x < 8 && y >= 3 && y < 8) ? 0 : 255;
}
} // namespace

TEST(SpriteOutlineGeneratorTest, APixelAtTheThresholdIsTransparentAndOneAboveItOpaque)
{
    for (const auto& [alpha, contours] : {std::pair{200, 0u}, std::pair{201, 1u}})
    {
        Generated out;
        Trace(out, Image(6, 6, [alpha = alpha](int x, int y) { return (x > 0 && x < 5 && y > 0 && y < 5) ? alpha : 0; }),
            6, 6, 0);
        EXPECT_EQ(out.Contours().size(), contours) << alpha;
    }
    Rectf bounds;
    Generated empty;
    Trace(empty, Image(4, 4, [](int, int) { return 0; }), 4, 4, 1);
    EXPECT_FALSE(empty.generator.GetBounds(bounds));
    Generated nothing;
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
    Trace(extruded, pixels, 7, 7, 1);
    ASSERT_EQ(extruded.Contours().size(), 1u);
    EXPECT_EQ(extruded.Contours()[0].kind, OutlineContour::kOuter);
    EXPECT_FLOAT_EQ(extruded.Contours()[0].area, 7.0F) << "an octagon across the cross's inner corners";
}

TEST(SpriteOutlineGeneratorTest, AFullyOpaqueImageGivesOneOutlineCoveringExactlyTheImage)
{
    Generated out;
    Trace(out, Image(16, 12, [](int, int) { return 255; }), 16, 12, 1);
    ASSERT_EQ(out.Contours().size(), 1u);
    const std::vector<OutlineVertex>& points = out.Contours()[0].points;
    ASSERT_GE(points.size(), 4u);
    for (const OutlineVertex& point : points)
    {
        EXPECT_TRUE(point.x == 0.0F || point.x == 16.0F || point.y == 0.0F || point.y == 12.0F)
            << point.x << ", " << point.y;
        EXPECT_GE(point.x, 0.0F);
        EXPECT_LE(point.x, 16.0F);
        EXPECT_GE(point.y, 0.0F);
        EXPECT_LE(point.y, 12.0F);
    }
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
    EXPECT_FLOAT_EQ(bare.Contours()[0].area, 121.0F);
    EXPECT_EQ(bare.Contours()[1].kind, OutlineContour::kHole);
    EXPECT_FLOAT_EQ(bare.Contours()[1].area, 9.0F) << "through the corners that touch no opaque pixel";
    EXPECT_GT(SignedArea(bare.Contours()[0].points), 0.0) << "outer outlines turn one way";
    EXPECT_LT(SignedArea(bare.Contours()[1].points), 0.0) << "holes the other";

    Generated extruded;
    Trace(extruded, pixels, 11, 11, 1);
    ASSERT_EQ(extruded.Contours().size(), 1u) << "a 3 x 3 hole has a contour of area 1";
    EXPECT_EQ(extruded.Contours()[0].kind, OutlineContour::kOuter);

    Generated noHoles;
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
        EXPECT_GT(point.x, 2.0F);
        EXPECT_LT(point.x, 9.0F);
    }
}

TEST(SpriteOutlineGeneratorTest, ModeOneRemovesVerticesDownToOneBelowItsLimitAndKeepsAtLeastFour)
{
    // A disc: its staircase has many straight runs.
    const int size = 64;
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
        const size_t limit = std::max<size_t>(5, static_cast<size_t>(std::floor(saved * (1.0F - value))));
        EXPECT_GE(disc.points.size(), 4u);
        EXPECT_LE(disc.points.size(), limit + 4) << "clipping adds at most one point a side";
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
    Trace(out, pixels, 9, 9, 2, true, 0.0F);
    ASSERT_EQ(out.Contours().size(), 1u);
    Rectf bounds;
    ASSERT_TRUE(out.generator.GetBounds(bounds));
    // Corners 2..7 on both axes, pushed out by the offset of 1 then clamped.
    EXPECT_NEAR(bounds.x, 1.0F, 0.3F);
    EXPECT_NEAR(bounds.x + bounds.width, 8.0F, 0.3F);
    EXPECT_NEAR(bounds.y, 1.0F, 0.3F);
}

TEST(SpriteOutlineGeneratorTest, NotchesOpenToTheOutsideAreNoHolesAndEnclosedOnesAre)
{
    // '#' opaque; each shape with its number of outer outlines and holes.
    const struct
    {
        const char* name;
        std::vector<const char*> rows;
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
    std::vector<uint8_t> cells(static_cast<size_t>(width / 4) * (height / 4));
    for (uint8_t& cell : cells)
    {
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
            Trace(out, pixels, width, height, extrude, true, value, 128);
            ASSERT_FALSE(out.Contours().empty());
            for (const OutlineContour& contour : out.Contours())
            {
                EXPECT_GE(contour.area, 4.0F);
                EXPECT_FALSE(contour.points.empty());
                if (contour.kind != OutlineContour::kOuter)
                    continue;
                for (const OutlineVertex& point : contour.points)
                {
                    ASSERT_GE(point.x, 0.0F);
                    ASSERT_LE(point.x, static_cast<float>(width));
                    ASSERT_GE(point.y, 0.0F);
                    ASSERT_LE(point.y, static_cast<float>(height));
                }
            }
        }
    // The keeping mode chooses points of the traced outline.
    SpriteOutlineGenerator keeping;
    keeping.Generate(pixels.data(), width, height, 128, true, 1, 2, 0.5F, 1.0F);
    for (const OutlineContour& contour : keeping.GetContours())
        EXPECT_LE(contour.points.size(), contour.saved.size());
}

TEST(SpriteOutlineGeneratorTest, AnUnclippedHoleEndsOneBelowTheLimitButNeverBelowFourPoints)
{
    // A thick ring: its hole is simplified but never clipped.
    const int size = 64;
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
        const size_t limit = std::max<size_t>(5, static_cast<size_t>(std::floor(hole.saved.size() * (1.0F - value))));
        EXPECT_EQ(hole.points.size(), std::max<size_t>(limit - 1, 4));
    }
}
