/*
 * Checks how contours are cut into polygons by measuring the result instead of expecting fixed
 * vertices or indices. Tests pass lists of Point through Add, call Tessellate with a winding rule
 * and a polygon size, and read the result back through two helpers. CoveredArea validates the
 * elements and sums their areas, and CoversPoint tells whether a point lies in one of them. An
 * area does not show where the pieces lie, so several tests use both. Contours stay in the
 * tessellator, and a later Tessellate works on the whole set again.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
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
    // Runs before every test of the fixture, so RuntimeInitialize must accept repeated calls
    // within one process.
    void SetUp() override { RuntimeInitialize(); }
};

// Must stay two adjacent floats with x first: Add hands an array of these over as raw records.
struct Point
{
    float x, y;
};

// Lists the corners counter-clockwise from (x0, y0), with y pointing up. Swapping the second and
// fourth reverses the direction but keeps the first corner: (0,0), (0,4), (4,4), (4,0) for a size
// of 4.
std::vector<Point> Square(float x0, float y0, float size, bool clockwise = false)
{
    std::vector<Point> points = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (clockwise)
        std::swap(points[1], points[3]);
    return points;
}

void Add(Tessellator& tess, const std::vector<Point>& contour)
{
    // Many callers pass a temporary that is gone before Tessellate runs, so the tests rely on
    // AddContour not holding on to this pointer.
    tess.AddContour(contour.data(), sizeof(Point), contour.size());
}

Point VertexOf(const Tessellator& tess, uint32_t index)
{
    // Vertices are packed as x, y pairs: index 3 reads floats 6 and 7.
    return {tess.Vertices()[index * 2], tess.Vertices()[index * 2 + 1]};
}

double SignedArea(const Point& a, const Point& b, const Point& c)
{
    // Half the cross product of two edges: positive when a, b, c turn counter-clockwise, negative
    // when clockwise, 0 when collinear. For (0,0), (4,0), (0,3) it is 0.5 * 4 * 3 = 6. Converting
    // to double before subtracting avoids float rounding in the differences.
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

// The pieces' total area, checking on the way that every element is a
// convex counter-clockwise polygon of 3 to PolygonSize() valid vertices
// padded with kUndef.
double CoveredArea(const Tessellator& tess)
{
    double area = 0;
    const int size = tess.PolygonSize();
    for (size_t e = 0; e < tess.ElementCount(); ++e)
    {
        // Elements have a fixed stride whatever their corner count: with a size of 8, element 2
        // starts at index 16.
        const uint32_t* element = tess.Elements() + e * size;
        int count = 0;
        // A full element has no kUndef to stop at, so the size check must come first to keep the
        // read inside the element.
        while (count < size && element[count] != Tessellator::kUndef)
            ++count;
        EXPECT_GE(count, 3) << "element " << e;
        for (int i = 0; i < count; ++i)
            EXPECT_LT(element[i], tess.VertexCount());
        for (int i = count; i < size; ++i)
            EXPECT_EQ(element[i], Tessellator::kUndef);
        for (int i = 0; i < count; ++i)
        {
            const Point a = VertexOf(tess, element[i]);
            // The indices wrap, so the corners next to the start are checked as well.
            const Point b = VertexOf(tess, element[(i + 1) % count]);
            const Point c = VertexOf(tess, element[(i + 2) % count]);
            // Every three successive corners must not turn right. The small tolerance admits
            // collinear corners, which a convex piece may have.
            EXPECT_GE(SignedArea(a, b, c), -1e-9) << "element " << e << " is not convex at corner " << (i + 1) % count;
        }
        const Point first = VertexOf(tess, element[0]);
        double piece = 0;
        // Sums a fan of triangles from the first corner: four corners give (0,1,2) and (0,2,3).
        for (int i = 1; i + 1 < count; ++i)
            piece += SignedArea(first, VertexOf(tess, element[i]), VertexOf(tess, element[i + 1]));
        EXPECT_GT(piece, 0) << "element " << e << " is not counter-clockwise";
        area += piece;
    }
    return area;
}

// Strictly inside one of the (convex) pieces.
bool CoversPoint(const Tessellator& tess, Point p)
{
    for (size_t e = 0; e < tess.ElementCount(); ++e)
    {
        const uint32_t* element = tess.Elements() + e * tess.PolygonSize();
        int count = 0;
        while (count < tess.PolygonSize() && element[count] != Tessellator::kUndef)
            ++count;
        bool inside = count >= 3;
        // The point must lie left of every edge. A point exactly on an edge fails, even on one
        // shared by two pieces, so sample points have to avoid the inner edges.
        for (int i = 0; i < count && inside; ++i)
            inside = SignedArea(VertexOf(tess, element[i]), VertexOf(tess, element[(i + 1) % count]), p) > 0;
        if (inside)
            return true;
    }
    return false;
}

// A star-shaped polygon with `count` corners at radii that wobble.
std::vector<Point> Blob(uint32_t seed, int count, float cx, float cy)
{
    std::vector<Point> points;
    for (int i = 0; i < count; ++i)
    {
        // Unsigned arithmetic wraps by definition, so a seed gives the same sequence of values on
        // every run.
        seed = seed * 1664525U + 1013904223U;
        // The shift leaves 24 bits, so the quotient is below 1 and the radius stays between 2 and
        // 5.
        const float radius = 2.0F + 3.0F * static_cast<float>(seed >> 8) / 16777216.0F;
        // Equal angle steps around the centre keep the outline counter-clockwise and free of
        // self-crossings, whatever the radii.
        const float angle = 6.2831855F * static_cast<float>(i) / static_cast<float>(count);
        points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return points;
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
        // Each square covers 16 and the overlap 4. The union counts the overlap once, 32 - 4 = 28,
        // and a hole removes it from both, 32 - 8 = 24. With the second square reversed, the
        // overlap has winding 1 - 1 = 0 and the rest of that square -1, so the positive rule keeps
        // only 16 - 4 = 12.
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
        // A new object per case, since contours would otherwise accumulate.
        Tessellator tess;
        Add(tess, Square(0, 0, 4));
        Add(tess, Square(2, 2, 4, c.secondClockwise));
        ASSERT_TRUE(tess.Tessellate(c.rule, 3)) << c.what;
        EXPECT_NEAR(CoveredArea(tess), c.area, 1e-4) << c.what;
        // The point is inside the overlap but off both of its diagonals, where an edge between
        // triangles could make the strict test fail.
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
        // The helper also fails on a clockwise element, which is what checks the direction here.
        EXPECT_NEAR(CoveredArea(tess), 25, 1e-4);
    }
}

TEST_F(TessellatorTest, LargerPolygonSizesMergeTrianglesIntoConvexPieces)
{
    // An L shape: not convex, six corners; it needs two pieces at least.
    Tessellator tess;
    // The area is 4 * 1 + 1 * 2 = 6, and six corners make 6 - 2 = 4 triangles.
    Add(tess, {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}});
    ASSERT_TRUE(tess.Tessellate(kTessWindingOdd, 8));
    EXPECT_EQ(tess.PolygonSize(), 8);
    EXPECT_GE(tess.ElementCount(), 2u);
    EXPECT_LT(tess.ElementCount(), 4u) << "its four triangles merge";
    EXPECT_NEAR(CoveredArea(tess), 6, 1e-4);
    for (Point inside : {Point{3.5F, 0.4F}, Point{0.4F, 2.5F}, Point{0.3F, 0.6F}})
        EXPECT_TRUE(CoversPoint(tess, inside)) << inside.x << ", " << inside.y;
    // This point lies in the notch of the L, which a piece merged across the inner corner would
    // cover.
    EXPECT_FALSE(CoversPoint(tess, {2, 2}));

    // A convex polygon of at most the size comes out whole, whichever way it turns.
    for (int corners : {4, 6, 8})
        for (bool reversed : {false, true})
        {
            std::vector<Point> polygon;
            for (int i = 0; i < corners; ++i)
            {
                const float angle = 6.2831855F * static_cast<float>(i) / static_cast<float>(corners);
                polygon.push_back({3 * std::cos(angle), 2 * std::sin(angle)});
            }
            if (reversed)
                std::reverse(polygon.begin(), polygon.end());
            Tessellator whole;
            Add(whole, polygon);
            ASSERT_TRUE(whole.Tessellate(kTessWindingOdd, 8));
            EXPECT_EQ(whole.ElementCount(), 1u) << corners << " corners";
            // Called only for the checks it makes on each element; the area is not needed.
            CoveredArea(whole);
        }
    // Nine corners cannot fit one piece of eight.
    Tessellator nine;
    std::vector<Point> polygon;
    for (int i = 0; i < 9; ++i)
        polygon.push_back({3 * std::cos(0.6981317F * i), 3 * std::sin(0.6981317F * i)});
    Add(nine, polygon);
    ASSERT_TRUE(nine.Tessellate(kTessWindingOdd, 8));
    EXPECT_GE(nine.ElementCount(), 2u);
    // Nine triangles around the centre, each with two sides of 3 and an angle of 0.6981317, a
    // ninth of a full turn: 0.5 * 3 * 3 * sin = 4.5 * sin each.
    EXPECT_NEAR(CoveredArea(nine), 4.5 * 9 * std::sin(0.6981317), 1e-3);
}

TEST_F(TessellatorTest, ConvexPiecesCoverTheSameRegionAsTrianglesAndLeaveHolesOpen)
{
    // Blobs, a ring (odd rule: the inner square is a hole) and overlapping shapes.
    std::vector<std::vector<std::vector<Point>>> sets = {
        {Square(-2, -2, 4), Square(-1, -1, 2, true)},
        {Square(-2, -2, 4), Square(-1, -1, 2)},
        {Square(0, 0, 4), Square(2, 2, 4)},
    };
    // The first blob has 8 to 41 corners. The second is centred at (3, 1), close enough to overlap
    // it, so the outlines cross and holes appear under the odd rule.
    for (uint32_t seed = 1; seed <= 12; ++seed)
        sets.push_back({Blob(seed, 5 + static_cast<int>(seed) * 3, 0, 0), Blob(seed * 7, 9, 3, 1)});
    for (size_t s = 0; s < sets.size(); ++s)
    {
        Tessellator triangles;
        Tessellator pieces;
        for (const auto& contour : sets[s])
        {
            Add(triangles, contour);
            Add(pieces, contour);
        }
        ASSERT_TRUE(triangles.Tessellate(kTessWindingOdd, 3));
        for (int size : {4, 6, 8})
        {
            SCOPED_TRACE("set " + std::to_string(s) + ", size " + std::to_string(size));
            // The same object is tessellated again for each size, so nothing of the previous
            // result may remain.
            ASSERT_TRUE(pieces.Tessellate(kTessWindingOdd, size));
            EXPECT_NEAR(CoveredArea(pieces), CoveredArea(triangles), 1e-3);
            // Merging can only lower the number of elements.
            EXPECT_LE(pieces.ElementCount(), triangles.ElementCount());
            // Same coverage on a grid of sample points.
            for (float y = -6.1F; y < 7; y += 0.37F)
                for (float x = -6.1F; x < 9; x += 0.41F)
                    ASSERT_EQ(CoversPoint(pieces, {x, y}), CoversPoint(triangles, {x, y})) << x << ", " << y;
        }
    }
    Tessellator ring;
    Add(ring, Square(-2, -2, 4));
    Add(ring, Square(-1, -1, 2));
    ASSERT_TRUE(ring.Tessellate(kTessWindingOdd, 8));
    // The centre is in the hole, while (-1.5, 0) below lies in the band between the two squares.
    // The area is 16 - 4 = 12.
    EXPECT_FALSE(CoversPoint(ring, {0, 0}));
    EXPECT_TRUE(CoversPoint(ring, {-1.5F, 0}));
    EXPECT_NEAR(CoveredArea(ring), 12, 1e-4);
}

TEST_F(TessellatorTest, CrossingEdgesGetNewVertices)
{
    // A bow tie: its edges cross at (1, 1).
    Tessellator tess;
    // The halves left and right of the crossing turn opposite ways, with windings 1 and -1. The
    // non-zero rule keeps both, and each has an area of 1.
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
    // The nines must be ignored. A reader that assumed packed x, y pairs would take some of them
    // for coordinates, and the area would no longer be 3 * 3 / 2 = 4.5.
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
        // Empty output counts as success: the call returns true and logs no tessellation error.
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
        // x and y take 8 bytes together, so the stride of 4 below would make records overlap.
        size_t stride;
        // Replaces the data pointer but keeps the contour's size, so null arrives together with a
        // count of 3.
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
        // Capturing starts after the good contour is added, so the single error belongs to the
        // refused one.
        LogCapture log;
        tess.AddContour(c.nullPointer ? nullptr : c.contour.data(), c.stride, c.contour.size());
        EXPECT_EQ(log.CountErrorsStartingWith("Tessellation"), 1u) << c.what;
        // The refused contour is left out; the rest is tessellated.
        ASSERT_TRUE(tess.Tessellate(kTessWindingNonZero, 3)) << c.what;
        // Exactly the unit square's area: no part of the refused contour may contribute.
        EXPECT_NEAR(CoveredArea(tess), 1, 1e-5) << c.what;
    }
    Tessellator tess;
    Add(tess, good);
    LogCapture log;
    // An invalid polygon size makes the whole call fail, whereas a refused contour above did not.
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
    // The first square is kept and counted once. Appending to the earlier output would give 4 + 4
    // + 9 = 17.
    EXPECT_NEAR(CoveredArea(tess), 4 + 9, 1e-4);
    EXPECT_EQ(tess.ElementCount(), 2u) << "each square is one piece";
}
