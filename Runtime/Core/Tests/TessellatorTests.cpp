#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/Geometry/Tessellation/Tessellator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

using TestSupport::LogCapture;

namespace
{
class TessellatorTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};

struct Point
{
    float x, y;
};

std::vector<Point> Square(float x0, float y0, float size, bool clockwise = false)
{
    std::vector<Point> points = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (clockwise)
        std::swap(points[1], points[3]);
    return points;
}

void Add(Tessellator& tess, const std::vector<Point>& contour)
{
    tess.AddContour(contour.data(), sizeof(Point), contour.size());
}

Point VertexOf(const Tessellator& tess, uint32_t index)
{
    return {tess.Vertices()[index * 2], tess.Vertices()[index * 2 + 1]};
}

double SignedArea(const Point& a, const Point& b, const Point& c)
{
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

// The triangles' total area, checking on the way that every element is a
// counter-clockwise triangle over valid vertices padded with kUndef.
double CoveredArea(const Tessellator& tess)
{
    double area = 0;
    const int size = tess.PolygonSize();
    for (size_t e = 0; e < tess.ElementCount(); ++e)
    {
        const uint32_t* element = tess.Elements() + e * size;
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(element[i], tess.VertexCount());
        for (int i = 3; i < size; ++i)
            EXPECT_EQ(element[i], Tessellator::kUndef);
        const double triangle = SignedArea(VertexOf(tess, element[0]), VertexOf(tess, element[1]), VertexOf(tess, element[2]));
        EXPECT_GT(triangle, 0) << "element " << e << " is not a counter-clockwise triangle";
        area += triangle;
    }
    return area;
}

bool CoversPoint(const Tessellator& tess, Point p)
{
    for (size_t e = 0; e < tess.ElementCount(); ++e)
    {
        const uint32_t* element = tess.Elements() + e * tess.PolygonSize();
        const Point a = VertexOf(tess, element[0]), b = VertexOf(tess, element[1]), c = VertexOf(tess, element[2]);
        if (SignedArea(a, b, p) > 0 && SignedArea(b, c, p) > 0 && SignedArea(c, a, p) > 0)
            return true;
    }
    return false;
}
} // namespace

TEST_F(TessellatorTest, WindingRulesDecideWhatOverlapsCover)
{
    // Two 4x4 squares overlapping in a 2x2 square, and one turned the other way.
    const struct
    {
        const char* what;
        bool secondClockwise;
        TessWindingRule rule;
        double area;
        bool coversOverlap;
    } cases[] = {
        {"odd: the overlap is a hole", false, kTessWindingOdd, 32 - 2 * 4, false},
        {"non-zero: the union", false, kTessWindingNonZero, 32 - 4, true},
        {"non-zero, opposite windings cancel", true, kTessWindingNonZero, 32 - 2 * 4, false},
        {"positive: counter-clockwise regions only", true, kTessWindingPositive, 12, false},
        {"abs >= 2: only the overlap", false, kTessWindingAbsGeqTwo, 4, true},
    };
    for (const auto& c : cases)
    {
        Tessellator tess;
        Add(tess, Square(0, 0, 4));
        Add(tess, Square(2, 2, 4, c.secondClockwise));
        ASSERT_TRUE(tess.Tessellate(c.rule, 3)) << c.what;
        EXPECT_NEAR(CoveredArea(tess), c.area, 1e-4) << c.what;
        EXPECT_EQ(CoversPoint(tess, {3.3F, 2.6F}), c.coversOverlap) << c.what;
    }
}

TEST_F(TessellatorTest, TrianglesAreCounterClockwiseWhateverTheContourDirection)
{
    for (bool clockwise : {false, true})
    {
        Tessellator tess;
        Add(tess, Square(-3, 1, 5, clockwise));
        ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero, 3));
        EXPECT_EQ(tess.ElementCount(), 2u);
        EXPECT_EQ(tess.VertexCount(), 4u) << "vertices are shared between triangles";
        EXPECT_NEAR(CoveredArea(tess), 25, 1e-4);
    }
}

TEST_F(TessellatorTest, LargerPolygonSizesArePaddedTriangles)
{
    Tessellator tess;
    // An L shape: not convex, six corners.
    const std::vector<Point> shape = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
    Add(tess, shape);
    ASSERT_TRUE(tess.Tessellate(kTessWindingOdd, 8));
    EXPECT_EQ(tess.PolygonSize(), 8);
    EXPECT_EQ(tess.ElementCount(), 4u);
    EXPECT_NEAR(CoveredArea(tess), 6, 1e-4);
}

TEST_F(TessellatorTest, CrossingEdgesGetNewVertices)
{
    // A bow tie: its edges cross at (1, 1).
    Tessellator tess;
    Add(tess, {{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero, 3));
    EXPECT_NEAR(CoveredArea(tess), 2, 1e-4);
    bool hasCrossing = false;
    for (uint32_t i = 0; i < tess.VertexCount(); ++i)
        hasCrossing = hasCrossing || (std::fabs(VertexOf(tess, i).x - 1) < 1e-6 && std::fabs(VertexOf(tess, i).y - 1) < 1e-6);
    EXPECT_TRUE(hasCrossing);
}

TEST_F(TessellatorTest, ReadsTheFirstTwoFloatsOfEachRecord)
{
    struct Record
    {
        float x, y;
        float other[6];
    };
    const std::vector<Record> records = {{0, 0, {9, 9, 9, 9, 9, 9}}, {3, 0, {9}}, {0, 3, {9}}};
    Tessellator tess;
    tess.AddContour(records.data(), sizeof(Record), records.size());
    ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero, 3));
    EXPECT_NEAR(CoveredArea(tess), 4.5, 1e-5);
}

TEST_F(TessellatorTest, NothingToTessellateGivesNoElements)
{
    const struct
    {
        const char* what;
        std::vector<std::vector<Point>> contours;
    } cases[] = {
        {"no contours", {}},
        {"a single point", {{{1, 1}}}},
        {"two points", {{{1, 1}, {2, 2}}}},
        {"collinear points", {{{0, 0}, {1, 1}, {2, 2}}}},
    };
    for (const auto& c : cases)
    {
        Tessellator tess;
        for (const auto& contour : c.contours)
            Add(tess, contour);
        LogCapture log;
        EXPECT_TRUE(tess.Tessellate(kTessWindingNonZero, 3)) << c.what;
        EXPECT_EQ(tess.ElementCount(), 0u) << c.what;
        EXPECT_EQ(log.CountErrorsStartingWith("Tessellation"), 0u) << c.what;
    }
}

TEST_F(TessellatorTest, UnreadableInputIsRefusedWithAnError)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Point> good = Square(0, 0, 1);
    const struct
    {
        const char* what;
        std::vector<Point> contour;
        size_t stride;
        bool nullPointer;
    } cases[] = {
        {"a NaN coordinate", {{0, 0}, {1, nan}, {0, 1}}, sizeof(Point), false},
        {"an infinite coordinate", {{0, 0}, {inf, 0}, {0, 1}}, sizeof(Point), false},
        {"a stride shorter than x and y", {{0, 0}, {1, 0}, {0, 1}}, 4, false},
        {"no vertex data", {{0, 0}, {1, 0}, {0, 1}}, sizeof(Point), true},
    };
    for (const auto& c : cases)
    {
        Tessellator tess;
        Add(tess, good);
        LogCapture log;
        tess.AddContour(c.nullPointer ? nullptr : c.contour.data(), c.stride, c.contour.size());
        EXPECT_EQ(log.CountErrorsStartingWith("Tessellation"), 1u) << c.what;
        // The refused contour is left out; the rest is tessellated.
        ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero, 3)) << c.what;
        EXPECT_NEAR(CoveredArea(tess), 1, 1e-5) << c.what;
    }
    Tessellator tess;
    Add(tess, good);
    LogCapture log;
    EXPECT_FALSE(tess.Tessellate(kTessWindingNonZero, 2));
    EXPECT_EQ(log.CountErrorsStartingWith("Tessellation"), 1u) << "polygons need 3 vertices at least";
}

TEST_F(TessellatorTest, TessellatingAgainRedoesTheWholeSet)
{
    Tessellator tess;
    Add(tess, Square(0, 0, 2));
    ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero, 3));
    Add(tess, Square(10, 0, 3));
    ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero, 4));
    EXPECT_NEAR(CoveredArea(tess), 4 + 9, 1e-4);
    EXPECT_EQ(tess.ElementCount(), 4u);
}
