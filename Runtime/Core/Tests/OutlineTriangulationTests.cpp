/*
 * Checks the way from sprite outlines to an indexed triangle mesh: near-collinear points are
 * dropped, the outlines are cut into triangles, close corners are welded and the vertices snapped
 * to whole numbers. Small helpers build outlines from plain coordinates and collect the result in
 * a Mesh, which is judged by area and covered points, so the tests do not depend on which
 * triangles are chosen. The simplification and the weld are also tested alone, the weld against a
 * plain search. Tables of named cases drive most tests.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Core/Geometry/OutlineTriangulation.h"
#include "Runtime/Core/Geometry/OutlineWeld.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

using TestSupport::LogCapture;

namespace
{
class OutlineTriangulationTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};

struct XY
{
    float x, y;
};

OutlinePoint MakePoint(float x, float y, float tag = 0)
{
    // The tracer's values ride along; a tag shows they are kept.
    return OutlinePoint{x, y, tag, -tag, 1, tag * 2, -1, tag * 3};
}

// Tags each point with its index in the list, so a test can tell which of the points survived a
// simplification.
SpriteOutline MakeOutline(const std::vector<XY>& points, char sign = SpriteOutline::kSolid)
{
    SpriteOutline outline;
    for (size_t i = 0; i < points.size(); ++i)
        outline.m_Points.PushBack(MakePoint(points[i].x, points[i].y, static_cast<float>(i)));
    outline.m_Sign = sign;
    return outline;
}

std::vector<XY> PositionsOf(const DynamicArray<OutlinePoint>& points)
{
    std::vector<XY> positions;
    for (const OutlinePoint& p : points)
        positions.push_back({p.x, p.y});
    return positions;
}

// Exact comparison on purpose: simplification may drop points but must not move those it keeps.
bool operator==(const XY& a, const XY& b)
{
    return a.x == b.x && a.y == b.y;
}

// gtest finds this through the type's namespace and prints coordinates in failure messages instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const XY& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

// Positive when a, b, c run counter-clockwise with y up. For (0,0), (4,0), (0,4) it gives 0.5 *
// (4*4 - 0*0) = 8. The values are widened to double before subtracting, so close floats lose
// nothing more.
double SignedArea(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

struct Mesh
{
    DynamicArray<Vector2f> vertices;
    DynamicArray<uint32_t> indices;

    // Adds absolute areas, so triangles of opposite winding do not cancel out and overlapping ones
    // are counted twice, which shows as an area that is too large.
    double Area() const
    {
        double area = 0;
        // Written as i + 2 < size because size - 2 would wrap around for an empty mesh. An
        // incomplete last triple is passed over.
        for (size_t i = 0; i + 2 < indices.Size(); i += 3)
            area += std::fabs(SignedArea(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]));
        return area;
    }
    bool Covers(Vector2f p) const
    {
        for (size_t i = 0; i + 2 < indices.Size(); i += 3)
        {
            const Vector2f& a = vertices[indices[i]];
            const Vector2f& b = vertices[indices[i + 1]];
            const Vector2f& c = vertices[indices[i + 2]];
            const double s1 = SignedArea(a, b, p), s2 = SignedArea(b, c, p), s3 = SignedArea(c, a, p);
            // Takes either winding but only points strictly inside. A point on the edge shared by
            // two triangles belongs to neither: (5,5) in a 10 by 10 square lies on both diagonals
            // and would count as uncovered. Choose test points off such lines.
            if ((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0))
                return true;
        }
        return false;
    }
};

Mesh Triangulate(const SpriteOutlines& outlines)
{
    Mesh mesh;
    TriangulateOutlines(outlines, mesh.vertices, mesh.indices);
    return mesh;
}

// What every triangulation must give: whole triangles over valid vertices,
// vertices on whole numbers, no two the same after welding... unless two
// distinct corners snapped onto one point.
void ExpectWellFormed(const Mesh& mesh, const char* what)
{
    EXPECT_EQ(mesh.indices.Size() % 3, 0u) << what;
    for (uint32_t index : mesh.indices)
        EXPECT_LT(index, mesh.vertices.Size()) << what;
    for (const Vector2f& v : mesh.vertices)
    {
        // Also fails for a coordinate that is not a number, since that is unequal even to itself.
        EXPECT_EQ(v.x, std::floor(v.x)) << what;
        EXPECT_EQ(v.y, std::floor(v.y)) << what;
    }
    // Marks the vertices the triangles use, so one left behind without a triangle is noticed.
    std::vector<bool> used(mesh.vertices.Size(), false);
    for (uint32_t index : mesh.indices)
        used[index] = true;
    for (size_t i = 0; i < used.size(); ++i)
        EXPECT_TRUE(used[i]) << what << ": vertex " << i << " belongs to no triangle";
}

SpriteOutlines Outlines(std::initializer_list<SpriteOutline> list)
{
    SpriteOutlines outlines;
    for (const SpriteOutline& outline : list)
        outlines.PushBack(outline);
    return outlines;
}

// The search every corner makes, written out plainly.
void WeldBySearching(const std::vector<Vector2f>& points, float tolerance, std::vector<Vector2f>& vertices,
                     std::vector<uint32_t>& indices)
{
    // Each point is compared with the vertices kept so far, which never move, so closeness does
    // not chain. With tolerance 1 and x values 0, 0.8 and 1.6 the indices are 0, 0, 1: the third
    // is near the second point but too far from the vertex at 0.
    for (const Vector2f& p : points)
    {
        // The current size means "not found" and is at the same time the index a newly added
        // vertex will get.
        uint32_t found = static_cast<uint32_t>(vertices.size());
        for (uint32_t i = 0; i < vertices.size(); ++i)
        {
            if (std::fabs(vertices[i].x - p.x) <= tolerance && std::fabs(vertices[i].y - p.y) <= tolerance)
            {
                // The first match wins even when a later vertex is closer, so the result depends
                // on the order of the points.
                found = i;
                break;
            }
        }
        if (found == vertices.size())
            vertices.push_back(p);
        indices.push_back(found);
    }
}
} // namespace

TEST_F(OutlineTriangulationTest, PointNearSegmentMeasuresToTheNearestPointOfTheSegment)
{
    // The cases lie on both sides of the tolerance: 0.00005 off is near, 0.001 off is not. The
    // diagonal case is about 0.00007 away, measured across both axes. The point beyond b is on the
    // endless line but 0.001 past the end, and a segment with equal ends is measured as a single
    // point.
    const struct
    {
        const char* what;
        XY p, a, b;
        bool near;
    } cases[] = {
        {"on the segment", {5, 0}, {0, 0}, {10, 0}, true},
        {"0.00005 off the line", {5, 0.00005F}, {0, 0}, {10, 0}, true},
        {"0.001 off the line", {5, 0.001F}, {0, 0}, {10, 0}, false},
        {"on the line beyond b", {10.001F, 0}, {0, 0}, {10, 0}, false},
        {"just beyond a", {-0.00005F, 0}, {0, 0}, {10, 0}, true},
        {"near b off to the side", {10.00003F, 0.00003F}, {0, 0}, {10, 0}, true},
        {"a segment of no length", {1, 1.00005F}, {1, 1}, {1, 1}, true},
        {"away from a segment of no length", {1, 1.01F}, {1, 1}, {1, 1}, false},
        {"diagonal segment", {1.00005F, 0.99995F}, {0, 0}, {2, 2}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointNearSegment(Vector2f(c.p.x, c.p.y), Vector2f(c.a.x, c.a.y), Vector2f(c.b.x, c.b.y)), c.near) << c.what;
}

TEST_F(OutlineTriangulationTest, NearCollinearPointsAreDropped)
{
    // The outline is closed, so the first and last points are tested against neighbours across the
    // seam: (5,0) at the front lies between (0,0) at the back and (10,0). Of three points on one
    // line only the middle one goes, as neither end lies between its neighbours.
    const struct
    {
        const char* what;
        std::vector<XY> in, out;
    } cases[] = {
        {"square with a point in the middle of a side",
         {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"a point 0.00005 off the line", {{0, 0}, {5, 0.00005F}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"a point 0.001 off the line stays",
         {{0, 0}, {5, 0.001F}, {10, 0}, {10, 10}},
         {{0, 0}, {5, 0.001F}, {10, 0}, {10, 10}}},
        {"several in a row", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}}, {{0, 0}, {3, 0}, {3, 3}}},
        {"three collinear points keep their ends", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}}},
        {"the first point on the seam", {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"the last point on the seam", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"two points", {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
        {"no points", {}, {}},
    };
    for (const auto& c : cases)
    {
        SpriteOutline outline = MakeOutline(c.in);
        RemoveNearCollinearPoints(outline.m_Points);
        EXPECT_EQ(PositionsOf(outline.m_Points), c.out) << c.what;
    }
}

TEST_F(OutlineTriangulationTest, KeptPointsCarryTheirOtherValues)
{
    SpriteOutline outline = MakeOutline({{0, 0}, {5, 0}, {10, 0}, {10, 10}});
    RemoveNearCollinearPoints(outline.m_Points);
    ASSERT_EQ(outline.m_Points.Size(), 3u);
    // The kept points were 0, 2 and 3.
    const float tags[] = {0, 2, 3};
    for (size_t i = 0; i < 3; ++i)
    {
        const OutlinePoint expected = MakePoint(outline.m_Points[i].x, outline.m_Points[i].y, tags[i]);
        // Compares every byte, so a change in any of the values shows. Both sides come from
        // MakePoint, so even the negative zero that tag 0 produces has the same bytes.
        EXPECT_EQ(std::memcmp(&outline.m_Points[i], &expected, sizeof(OutlinePoint)), 0) << "point " << i;
    }
}

TEST_F(OutlineTriangulationTest, SimplifiedOutlineIsACopyWithFewerPoints)
{
    // Every member gets a value that a fresh outline would hardly have, so one forgotten in the
    // copy shows up.
    SpriteOutline source = MakeOutline({{0, 0}, {5, 0}, {10, 0}, {10, 10}}, SpriteOutline::kHole);
    source.m_SavedPoints.PushBack(MakePoint(7, 7));
    source.m_DirtyIndices.PushBack(3);
    SpriteOutlines outlines = Outlines({MakeOutline({{0, 0}, {1, 0}, {0, 1}}), source});

    const SpriteOutline simplified = GetSimplifiedOutline(outlines, 1);
    EXPECT_EQ(PositionsOf(simplified.m_Points), (std::vector<XY>{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(simplified.m_Sign, SpriteOutline::kHole);
    ASSERT_EQ(simplified.m_SavedPoints.Size(), 1u);
    EXPECT_EQ(simplified.m_SavedPoints[0].x, 7);
    ASSERT_EQ(simplified.m_DirtyIndices.Size(), 1u);
    EXPECT_EQ(simplified.m_DirtyIndices[0], 3);
    EXPECT_EQ(outlines[1].m_Points.Size(), 4u) << "the outline itself is left as it was";

    LogCapture log;
    // With two outlines, index 2 is the first one out of range. It must give an empty outline and
    // one error, not a read past the end.
    const SpriteOutline missing = GetSimplifiedOutline(outlines, 2);
    EXPECT_TRUE(missing.m_Points.Empty());
    EXPECT_EQ(log.CountErrorsStartingWith("Sprite outline"), 1u);
}

TEST_F(OutlineTriangulationTest, NoOutlinesLeaveTheOutputsAlone)
{
    Mesh mesh;
    // Mere markers: index 5 does not even fit the single vertex. The call without outlines must
    // leave them standing.
    mesh.vertices.PushBack(Vector2f(1, 2));
    mesh.indices.PushBack(5);
    TriangulateOutlines(SpriteOutlines(), mesh.vertices, mesh.indices);
    EXPECT_EQ(mesh.vertices.Size(), 1u);
    EXPECT_EQ(mesh.indices.Size(), 1u);

    // With outlines, old contents go.
    TriangulateOutlines(Outlines({MakeOutline({{0, 0}, {4, 0}, {0, 4}})}), mesh.vertices, mesh.indices);
    EXPECT_EQ(mesh.vertices.Size(), 3u);
    EXPECT_EQ(mesh.indices.Size(), 3u);
}

TEST_F(OutlineTriangulationTest, MeshesCoverTheOutlinedArea)
{
    // The areas can be checked by hand. The hole is 4 by 4, so 100 - 16 remain; the concave
    // outline is a 6 by 6 square less a notch with base 6 and height 4, so 36 - 12 remain. The
    // outside points for these two lie in the hole and in the notch, where a wrong fill would
    // cover them.
    const struct
    {
        const char* what;
        SpriteOutlines outlines;
        double area;
        Vector2f inside, outside;
        size_t vertexCount;
    } cases[] = {
        {"a square", Outlines({MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}), 100, {5.3F, 4.1F}, {11, 5}, 4},
        {"a clockwise square", Outlines({MakeOutline({{0, 0}, {0, 10}, {10, 10}, {10, 0}})}), 100, {5.3F, 4.1F}, {-1, 5}, 4},
        {"a square with a hole running the other way",
         Outlines({MakeOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                   MakeOutline({{3, 3}, {3, 7}, {7, 7}, {7, 3}}, SpriteOutline::kHole)}),
         100 - 16, {1.3F, 0.7F}, {5.3F, 4.1F}, 8},
        {"a concave outline", Outlines({MakeOutline({{0, 0}, {6, 0}, {6, 6}, {3, 2}, {0, 6}})}), 36 - 12, {1.3F, 0.7F}, {3.1F, 4.3F}, 5},
        {"side points on the line are not vertices",
         Outlines({MakeOutline({{0, 0}, {5, 0.00005F}, {10, 0}, {10, 10}, {0, 10}})}), 100, {5.3F, 4.1F}, {5, -1}, 4},
        {"two separate squares",
         Outlines({MakeOutline({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), MakeOutline({{5, 5}, {8, 5}, {8, 8}, {5, 8}})}), 4 + 9, {6.3F, 5.7F},
         {3.1F, 3.3F}, 8},
    };
    for (const auto& c : cases)
    {
        const Mesh mesh = Triangulate(c.outlines);
        ExpectWellFormed(mesh, c.what);
        EXPECT_NEAR(mesh.Area(), c.area, 1e-3) << c.what;
        EXPECT_TRUE(mesh.Covers(c.inside)) << c.what;
        EXPECT_FALSE(mesh.Covers(c.outside)) << c.what;
        EXPECT_EQ(mesh.vertices.Size(), c.vertexCount) << c.what;
    }
}

TEST_F(OutlineTriangulationTest, VerticesAreSnappedToWholeNumbersHalvesUp)
{
    // Halves go up, not away from zero: 2.5 becomes 3 but -2.5 becomes -2. The others go to the
    // nearest number, so 6.49 becomes 6.
    const Mesh mesh = Triangulate(Outlines({MakeOutline({{2.5F, -2.5F}, {10.2F, -2.4F}, {5.7F, 6.49F}})}));
    ASSERT_EQ(mesh.vertices.Size(), 3u);
    std::vector<XY> snapped;
    for (const Vector2f& v : mesh.vertices)
        snapped.push_back({v.x, v.y});
    // Looks each corner up instead of comparing lists, because the order of the vertices is not
    // part of what is promised here.
    for (XY expected : std::vector<XY>{{3, -2}, {10, -2}, {6, 6}})
        EXPECT_NE(std::find(snapped.begin(), snapped.end(), expected), snapped.end()) << expected;
}

TEST_F(OutlineTriangulationTest, CornersCloserThanTheWeldDistanceShareAVertex)
{
    // Two triangles touching at one corner, the second's copy of it moved
    // by `offset`. Corners are welded before snapping: a moved copy beyond
    // the weld distance stays a vertex of its own even where both snap to
    // one whole-number point.
    const struct
    {
        // Two triangles have 6 corners; sharing one leaves 5 vertices. Floats near 4 are about
        // 0.0000005 apart, so the offset of 0.000005 survives being added and really tests the
        // tolerance.
        const char* what;
        float offset;
        size_t vertexCount;
    } cases[] = {
        {"the same position", 0, 5},
        {"0.000005 apart", 0.000005F, 5},
        {"0.001 apart", 0.001F, 6},
    };
    for (const auto& c : cases)
    {
        const Mesh mesh = Triangulate(Outlines({MakeOutline({{0, 0}, {4, 0}, {4, 4}}), MakeOutline({{4 + c.offset, 4}, {8, 4}, {8, 8}})}));
        ExpectWellFormed(mesh, c.what);
        EXPECT_EQ(mesh.vertices.Size(), c.vertexCount) << c.what;
        // Welding changes which vertices the triangles point to, never how many triangles there
        // are.
        EXPECT_EQ(mesh.indices.Size(), 6u) << c.what;
    }
}

TEST_F(OutlineTriangulationTest, GridWeldGivesTheIndicesOfASearchThroughAllVertices)
{
    // The fixed seed repeats the same points on every run, so a failing round can be run again.
    std::mt19937 random(17);
    for (int round = 0; round < 50; ++round)
    {
        // Clusters of points closer and farther than the tolerance, some
        // across cell borders, with far-out coordinates among them.
        std::vector<Vector2f> points;
        // In even rounds the base positions are 0.00001 apart, the tolerance itself, so
        // neighbouring clusters run into each other. In odd rounds they are a whole unit apart and
        // only the small shifts below fall within the tolerance.
        const float scale = round % 2 == 0 ? 1.0F : 1e5F;
        for (int i = 0; i < 400; ++i)
        {
            const float x = static_cast<float>(random() % 20) * scale * 1e-5F;
            const float y = static_cast<float>(random() % 20) * scale * 1e-5F;
            points.emplace_back(x + static_cast<float>(random() % 3) * 4e-6F, y - static_cast<float>(random() % 3) * 4e-6F);
        }
        // Close to the largest float: divided by the tolerance these no longer fit a float, which
        // a cell number derived that way must survive. The two equal points must still share a
        // vertex.
        points.emplace_back(3e38F, -3e38F);
        points.emplace_back(3e38F, -3e38F);
        std::vector<Vector2f> expectedVertices;
        std::vector<uint32_t> expectedIndices;
        WeldBySearching(points, 1e-5F, expectedVertices, expectedIndices);

        DynamicArray<Vector2f> vertices;
        DynamicArray<uint32_t> indices;
        WeldOutlineCorners(points.data(), points.size(), 1e-5F, vertices, indices);
        // Asks for the same numbering, not just an equivalent mesh: a weld that joined a corner to
        // another vertex in reach would fail here.
        ASSERT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), expectedIndices) << "round " << round;
        // Has to be fatal, as the loop below indexes both lists by one size.
        ASSERT_EQ(vertices.Size(), expectedVertices.size()) << "round " << round;
        for (size_t i = 0; i < vertices.Size(); ++i)
            EXPECT_EQ(vertices[i], expectedVertices[i]) << "round " << round << ", vertex " << i;
    }
}

TEST_F(OutlineTriangulationTest, BadOutlinesAreLeftOutWithoutACrash)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogCapture log;
    // One outline with a coordinate that is not a number, one of a single point, one of two, a
    // good triangle and an empty one. The good one stands among the bad, so giving up at the first
    // bad outline would lose it.
    const Mesh mesh = Triangulate(Outlines({MakeOutline({{0, 0}, {nan, 0}, {0, 4}}), MakeOutline({{1, 1}}), MakeOutline({{0, 0}, {4, 0}}),
                                            MakeOutline({{10, 10}, {14, 10}, {10, 14}}), MakeOutline({})}));
    ExpectWellFormed(mesh, "mixed");
    EXPECT_NEAR(mesh.Area(), 8, 1e-4) << "only the good triangle remains";
    // Exactly one: the outlines with too few points are left out without such an error.
    EXPECT_EQ(log.CountErrorsStartingWith("Tessellation"), 1u) << "the outline that is not finite is reported";
}

TEST_F(OutlineTriangulationTest, DetailFactorCountsTheRoomForSimplification)
{
    const SpriteOutline ten = MakeOutline(std::vector<XY>(10, XY{0, 0}));
    const SpriteOutline hole = MakeOutline(std::vector<XY>(10, XY{0, 0}), SpriteOutline::kHole);
    const SpriteOutline two = MakeOutline(std::vector<XY>(2, XY{0, 0}));
    // The expected factors fit 1 - a*b / room, held between 0 and 1. Ten solid points give room 10
    // - 2 = 8, so a*b = 4 yields 0.5; the hole adds 2, so 5 / 10 yields 0.5 again. Two points or
    // no outlines leave no room, and the answer must be 0 rather than the result of a division by
    // zero.
    const struct
    {
        const char* what;
        SpriteOutlines outlines;
        float a, b, factor;
    } cases[] = {
        {"one solid outline of 10 points, a*b = 4", Outlines({ten}), 2, 2, 0.5F},
        {"a hole counts 2", Outlines({ten, hole}), 5, 1, 0.5F},
        {"clamped at 0", Outlines({ten}), 100, 1, 0},
        {"clamped at 1", Outlines({ten}), -8, 1, 1},
        {"nothing to simplify", Outlines({two}), 1, 1, 0},
        {"no outlines", SpriteOutlines(), 1, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(OutlineDetailFactor(c.outlines, c.a, c.b), c.factor) << c.what;
}
