// The shared triangle strips of terrain patches: every edge mask covers the
// 256 cells once with one winding, and stitched sides use only even edge vertices.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Terrain/PatchIndices.h"

namespace
{
// Judges the strips by geometry instead of by a list of expected indices. For each of the 16 masks
// the strip is unrolled into triangles, the indices become grid points, and the result must pass
// checks of triangle count, winding, edge vertices, total area and point coverage. The last two
// belong together: an overlap can hide a gap of equal size in the area sum, but not from the
// sample points. The second test compares addresses, so an equal copy would not satisfy it.
struct PatchPoint
{
    double x, z;
};

PatchPoint PatchVertex(uint32_t index)
{
    // A patch has 17 by 17 vertices with z running fastest: index 18 is (1, 1) and index 288 is
    // (16, 16).
    return PatchPoint{double(index / 17), double(index % 17)};
}

// Twice the signed area of the triangle in the (x, z) plane.
double PatchTwiceArea(PatchPoint a, PatchPoint b, PatchPoint c)
{
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

bool PatchTriangleHolds(PatchPoint a, PatchPoint b, PatchPoint c, PatchPoint p)
{
    const double d0 = PatchTwiceArea(a, b, p), d1 = PatchTwiceArea(b, c, p), d2 = PatchTwiceArea(c, a, p);
    return (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
}
} // namespace

TEST(PatchIndexStripTest, EveryMaskCoversEachCellOnceWithOneWinding)
{
    const double reference = PatchTwiceArea(PatchPoint{0, 0}, PatchPoint{0, 1}, PatchPoint{1, 1});
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        const PatchIndexStripView strip = PatchIndexStrip(mask);
        ASSERT_GT(strip.count, 0u);
        // A strip of n indices gives at most n - 2 triangles, so three entries per index is enough
        // room.
        std::vector<uint32_t> triangles(3 * strip.count);
        const uint32_t count = StripToTriangles32(strip.indices, strip.count, triangles.data());
        triangles.resize(3 * size_t(count));
        EXPECT_EQ(count, BuildPatchTriangles(mask).size() / 3);
        if (mask == 15)
        {
            EXPECT_EQ(count, 512u);
        }
        if (mask == 0)
        {
            // Each of the four sides drops its 8 odd vertices, and each dropped vertex costs one
            // triangle: 512 - 32 = 480.
            EXPECT_EQ(count, 480u);
        }
        double area = 0;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const double twice = PatchTwiceArea(PatchVertex(triangles[t]), PatchVertex(triangles[t + 1]),
                                                PatchVertex(triangles[t + 2]));
            // The reference comes to -1, so each triangle must have a negative area too; one of
            // zero area also fails here.
            ASSERT_GT(twice * reference, 0) << "triangle " << t / 3;
            area += std::abs(twice) / 2;
            for (int k = 0; k < 3; ++k)
            {
                const PatchPoint v = PatchVertex(triangles[t + size_t(k)]);
                // The side coordinates 0 and 16 are both even, so on a side the parity of the sum
                // is that of the position along it.
                const bool odd = int(v.x + v.z) % 2 != 0;
                // A stitched side holds no odd vertex of its edge.
                if ((mask & 1) == 0 && v.x == 0 && odd)
                    ADD_FAILURE() << "odd vertex on side 0";
                if ((mask & 2) == 0 && v.x == 16 && odd)
                    ADD_FAILURE() << "odd vertex on side 1";
                if ((mask & 4) == 0 && v.z == 16 && odd)
                    ADD_FAILURE() << "odd vertex on side 2";
                if ((mask & 8) == 0 && v.z == 0 && odd)
                    ADD_FAILURE() << "odd vertex on side 3";
            }
        }
        EXPECT_DOUBLE_EQ(area, 256.0);
        // Points inside every cell, off every edge, are each inside exactly one triangle.
        const PatchPoint offsets[] = {{0.31, 0.57}, {0.73, 0.19}, {0.11, 0.93}, {0.87, 0.61}};
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                for (const PatchPoint& offset : offsets)
                {
                    const PatchPoint p{x + offset.x, z + offset.z};
                    int holders = 0;
                    for (size_t t = 0; t < triangles.size(); t += 3)
                        holders += PatchTriangleHolds(PatchVertex(triangles[t]), PatchVertex(triangles[t + 1]),
                                                      PatchVertex(triangles[t + 2]), p);
                    ASSERT_EQ(holders, 1) << "cell " << x << ", " << z;
                }
    }
}

TEST(PatchIndexStripTest, AStripIsBuiltOnceAndShared)
{
    const PatchIndexStripView first = PatchIndexStrip(5);
    // 21 has the same low four bits as 5, so it must lead to the very same strip.
    const PatchIndexStripView again = PatchIndexStrip(5 + 16);
    EXPECT_EQ(first.indices, again.indices);
    EXPECT_EQ(first.count, again.count);
}
