// The carve mesh's geometry on tiles written by the tile-set writer: welding,
// clipping by hulls, re-triangulation outside them, merging and linking.
#include <gtest/gtest.h>
#include "Runtime/Navigation/CarveMesh.h"
#include "Runtime/Navigation/ObstacleCarver.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
using namespace NavMeshTileSetWriter;

// One tile of quads x quads squares over [0, size] in x and z, as a runtime mesh.
struct CarveTestTile
{
    explicit CarveTestTile(float size = 10.0F, int quads = 2)
    {
        NavTileSetLayout layout;
        layout.tileSizeX = layout.tileSizeZ = size;
        std::vector<NavSoupTile> soup = NavGridSoup(layout, 1, 1, quads, [](float, float) { return 0.0F; });
        bytes = WriteNavTileSet(layout, soup);
        mesh = createNavMesh();
        EXPECT_TRUE(dtSucceeded(mesh->initFromTileSet(bytes.data(), static_cast<int>(bytes.size()))));
    }
    ~CarveTestTile() { destroyNavMesh(mesh); }
    const dtMeshTile* Tile() const { return mesh->tileAtIndex(0); }
    Vector3f Centre() const
    {
        const dtTileHeader& h = *Tile()->header;
        // For the default tile this is 5 in x and z, so a hull given relative to it as -1 to 1
        // covers 4 to 6 of the tile.
        return Vector3f((h.boundsMin[0] + h.boundsMax[0]) * 0.5F, (h.boundsMin[1] + h.boundsMax[1]) * 0.5F,
                        (h.boundsMin[2] + h.boundsMax[2]) * 0.5F);
    }
    std::vector<uint8_t> bytes;
    dtNavMesh* mesh = nullptr;
};

// An axis-aligned box hull relative to the tile centre: outside when beyond a face.
CarveHull CarveTestBoxHull(const Vector3f& lo, const Vector3f& hi)
{
    CarveHull hull(kMemDynamicArray);
    // A plane's value at p is x * p.x + y * p.y + z * p.z + w, positive outside. With lo.x = -1, a
    // point at x = -2 gives 2 - 1 = 1 and is out; one at x = 0 gives -1 and is within this face.
    hull.PushBack(Vector4f(-1, 0, 0, lo.x));
    hull.PushBack(Vector4f(1, 0, 0, -hi.x));
    hull.PushBack(Vector4f(0, -1, 0, lo.y));
    hull.PushBack(Vector4f(0, 1, 0, -hi.y));
    hull.PushBack(Vector4f(0, 0, -1, lo.z));
    hull.PushBack(Vector4f(0, 0, 1, -hi.z));
    return hull;
}

// Sums a fan of triangles from each polygon's first vertex, which is right only for convex
// polygons. Height is ignored, and the absolute value makes the winding irrelevant.
float CarveTestArea(const CarveMesh& carve)
{
    float area = 0.0F;
    for (size_t i = 0; i < carve.Polygons().Size(); ++i)
    {
        const CarvePolygon& polygon = carve.Polygons()[i];
        const Vector3f& a = carve.Vertices()[polygon.vertices[0]];
        for (int k = 1; k + 1 < polygon.vertexCount; ++k)
        {
            const Vector3f& b = carve.Vertices()[polygon.vertices[k]];
            const Vector3f& c = carve.Vertices()[polygon.vertices[k + 1]];
            area += 0.5F * std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
        }
    }
    return area;
}

// The constructor gets the width divided by 16384, and the quantum is 1 over the whole part of the
// inverse: width 100 gives 163.84, so 1/163, and width 10 gives 1638.4, so 1/1638.
TEST(CarveMesh, TheQuantumIsOneOverTheWholeCellsPerUnit)
{
    struct Row
    {
        float width;
        float quantum;
    };
    for (const Row row : {Row{100.0F, 1.0F / 163.0F}, Row{10.0F, 1.0F / 1638.0F}, Row{16384.0F, 1.0F}})
    {
        CarveMesh carve(row.width * (1.0F / 16384.0F));
        EXPECT_TRUE(carve.IsUsable()) << row.width;
        EXPECT_FLOAT_EQ(carve.Quantum(), row.quantum) << row.width;
    }
    // Wider than 16384: no whole cell per unit, nothing to weld on.
    EXPECT_FALSE(CarveMesh(20000.0F / 16384.0F).IsUsable());
}

TEST(CarveMesh, VerticesWeldOnTheGridAndAppendedOnesDoNot)
{
    CarveMesh carve(1.0F / 16.0F);
    const int a = carve.AddVertex(Vector3f(1.0F, 0.0F, 1.0F));
    // In steps of 1/16, 1.02 is 16.32 and 0.98 is 15.68, both rounding to 16, so the point lands
    // on the first vertex; 1.04 is 16.64 and rounds to 17, which is stored as 1.0625.
    EXPECT_EQ(carve.AddVertex(Vector3f(1.02F, 0.01F, 0.98F)), a);
    EXPECT_NE(carve.AddVertex(Vector3f(1.04F, 0.0F, 1.0F)), a);
    // Appending skips the search: this point equals vertex 0 and still gets the new index 2.
    EXPECT_EQ(carve.AppendVertex(Vector3f(1.0F, 0.0F, 1.0F)), 2);
    EXPECT_EQ(carve.Vertices()[1].x, 1.0625F);
}

TEST(CarveMesh, MoreVerticesThanSixteenBitIndicesHoldMarkTheMeshOverflowed)
{
    CarveMesh carve(1.0F / 16.0F);
    for (int i = 0; i < 65535; ++i)
        carve.AppendVertex(Vector3f(static_cast<float>(i % 256), 0.0F, static_cast<float>(i / 256)));
    // Indices 0 to 65534 are in use and still fit; the flag is raised by the next vertex, which
    // isn't stored.
    EXPECT_FALSE(carve.Overflowed());
    EXPECT_EQ(carve.Vertices().Size(), 65535u);
    carve.AddVertex(Vector3f(-1.0F, 0.0F, -1.0F));
    EXPECT_TRUE(carve.Overflowed());
    EXPECT_EQ(carve.Vertices().Size(), 65535u);
}

TEST(CarveMesh, AHoleInTheMiddleLeavesTheRestCoveredByConvexPolygons)
{
    CarveTestTile tile(10.0F, 2);
    CarveMesh carve(10.0F / 16384.0F);
    ASSERT_TRUE(carve.FillFromTile(tile.Tile(), tile.Centre()));
    ASSERT_EQ(carve.Polygons().Size(), 4u);
    EXPECT_FLOAT_EQ(CarveTestArea(carve), 100.0F);
    DynamicArray<CarveHull> hulls(kMemTempAlloc);
    // The 2 x 2 hole sits on the corner where the four 5 x 5 squares meet, so each loses 1 of its
    // 25 and 96 remains. No square passes through uncut, which is why every piece must be marked
    // carved.
    hulls.PushBack(CarveTestBoxHull(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)));
    ASSERT_TRUE(carve.ClipByHulls(hulls));
    EXPECT_NEAR(CarveTestArea(carve), 96.0F, 1e-2F);
    for (size_t i = 0; i < carve.Polygons().Size(); ++i)
    {
        const CarvePolygon& polygon = carve.Polygons()[i];
        EXPECT_GE(polygon.vertexCount, 3);
        EXPECT_LE(polygon.vertexCount, 6);
        EXPECT_EQ(polygon.carved, 1);
        // Nothing of it lies inside the hole.
        Vector3f centroid(0, 0, 0);
        for (int k = 0; k < polygon.vertexCount; ++k)
            centroid += carve.Vertices()[polygon.vertices[k]];
        centroid *= 1.0F / static_cast<float>(polygon.vertexCount);
        EXPECT_FALSE(std::fabs(centroid.x) < 1.0F && std::fabs(centroid.z) < 1.0F) << i;
    }
    carve.WeldAndLink();
    // Pieces around the hole share welded edges and see each other.
    int linked = 0;
    for (size_t i = 0; i < carve.Polygons().Size(); ++i)
        for (int e = 0; e < carve.Polygons()[i].vertexCount; ++e)
            if (carve.Polygons()[i].neighbours[e] != 0)
            {
                // neighbours holds the polygon index plus 1, leaving 0 for an edge without one;
                // hence the - 1 here and the i + 1 in the search back.
                const CarvePolygon& other = carve.Polygons()[carve.Polygons()[i].neighbours[e] - 1];
                bool back = false;
                for (int f = 0; f < other.vertexCount; ++f)
                    back = back || other.neighbours[f] == i + 1;
                EXPECT_TRUE(back);
                ++linked;
            }
    // A shared edge is counted from both sides, so 8 means four shared edges.
    EXPECT_GE(linked, 8);
}

// All three triangles use the edge between a and b, the second and third in the same direction.
// Only one can be the first's partner, and the link has to be mutual.
TEST(CarveMesh, AnEdgeThatTwoPolygonsRunBackAlongLinksTheLastOfThem)
{
    CarveMesh carve(10.0F / 16384.0F);
    const Vector3f a(0, 0, 0), b(1, 0, 0);
    const Vector3f first[] = {a, b, Vector3f(0, 0, 1)};
    const Vector3f second[] = {b, a, Vector3f(0, 0, -1)};
    const Vector3f third[] = {b, a, Vector3f(1, 0, -1)};
    carve.AddPolygon(first, 3, 0, 1);
    carve.AddPolygon(second, 3, 0, 1);
    carve.AddPolygon(third, 3, 0, 1);
    carve.WeldAndLink();
    ASSERT_EQ(carve.Polygons().Size(), 3u);
    // Edge 0 of each: a to b in the first, b to a in the other two.
    EXPECT_EQ(carve.Polygons()[0].neighbours[0], 3);
    EXPECT_EQ(carve.Polygons()[2].neighbours[0], 1);
    // The second triangle lost its partner to the third and has to end with no neighbour, not with
    // a one-sided link to the first.
    EXPECT_EQ(carve.Polygons()[1].neighbours[0], 0);
}

TEST(CarveMesh, APolygonWhollyInsideAHullIsRemovedAndUntouchedOnesStay)
{
    CarveTestTile tile(10.0F, 2);
    CarveMesh carve(10.0F / 16384.0F);
    carve.FillFromTile(tile.Tile(), tile.Centre());
    // Inside the square of x and z in [-5, 0] relative to the centre, reaching past the tile.
    DynamicArray<CarveHull> hulls(kMemTempAlloc);
    hulls.PushBack(CarveTestBoxHull(Vector3f(-6, -1, -6), Vector3f(-1, 1, -1)));
    ASSERT_TRUE(carve.ClipByHulls(hulls));
    // The hull overlaps a single square, over -5 to -1 in x and z: 4 x 4 = 16 of the 100 goes.
    EXPECT_NEAR(CarveTestArea(carve), 84.0F, 1e-2F);
    int copied = 0;
    for (size_t i = 0; i < carve.Polygons().Size(); ++i)
        copied += carve.Polygons()[i].carved == 0;
    // The other three squares are kept as they were, ahead of the new pieces.
    EXPECT_EQ(copied, 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(carve.Polygons()[i].carved, 0);
    // A square wholly inside a hull leaves nothing behind.
    CarveMesh swallowed(10.0F / 16384.0F);
    swallowed.FillFromTile(tile.Tile(), tile.Centre());
    DynamicArray<CarveHull> all(kMemTempAlloc);
    all.PushBack(CarveTestBoxHull(Vector3f(-6, -1, -6), Vector3f(6, 1, 6)));
    // ClipByHulls reports whether a hull changed the mesh, so it returns true even when no polygon
    // is left.
    ASSERT_TRUE(swallowed.ClipByHulls(all));
    EXPECT_EQ(swallowed.Polygons().Size(), 0u);
    // A hull beside the tile touches nothing.
    CarveMesh untouched(10.0F / 16384.0F);
    untouched.FillFromTile(tile.Tile(), tile.Centre());
    DynamicArray<CarveHull> far(kMemTempAlloc);
    far.PushBack(CarveTestBoxHull(Vector3f(20, -1, 20), Vector3f(21, 1, 21)));
    EXPECT_FALSE(untouched.ClipByHulls(far));
    EXPECT_EQ(untouched.Polygons().Size(), 4u);
}

// The tile is a single 10 x 10 square and the hulls, 2 x 2 each, lie apart at x from -3 to -1 and
// from 1 to 3, so the removed areas add up to 8 without overlap.
TEST(CarveMesh, APolygonCutByTwoHullsHasThePiecesOfTheFirstCutByTheSecond)
{
    CarveTestTile tile(10.0F, 1);
    CarveMesh carve(10.0F / 16384.0F);
    carve.FillFromTile(tile.Tile(), tile.Centre());
    DynamicArray<CarveHull> hulls(kMemTempAlloc);
    hulls.PushBack(CarveTestBoxHull(Vector3f(-3, -1, -1), Vector3f(-1, 1, 1)));
    hulls.PushBack(CarveTestBoxHull(Vector3f(1, -1, -1), Vector3f(3, 1, 1)));
    ASSERT_TRUE(carve.ClipByHulls(hulls));
    EXPECT_NEAR(CarveTestArea(carve), 100.0F - 8.0F, 1e-2F);
    // Pieces of pieces still name the polygon they came from, here the tile's only one, index 0.
    for (size_t i = 0; i < carve.SourceIndices().Size(); ++i)
        EXPECT_EQ(carve.SourceIndices()[i], 0);
}

TEST(CarveMesh, TrianglesMergeIntoConvexPolygonsOfAtMostSixVertices)
{
    auto piece = [](std::initializer_list<Vector3f> points) {
        CarvePiece p;
        for (const Vector3f& v : points)
            p.points[p.count++] = v;
        return p;
    };
    // Two halves of a square (winding +z first, then +x).
    const CarvePiece a = piece({Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)});
    const CarvePiece b = piece({Vector3f(0, 0, 0), Vector3f(1, 0, 1), Vector3f(1, 0, 0)});
    CarvePiece merged;
    // The halves share the diagonal, whose two ends are counted once: 3 + 3 - 2 = 4.
    ASSERT_TRUE(TryMergeCarvePieces(a, b, merged));
    EXPECT_EQ(merged.count, 4);
    // A union with a straight corner (cross 0) stays apart.
    const CarvePiece c = piece({Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0.5F)});
    const CarvePiece d = piece({Vector3f(0, 0, 1), Vector3f(0, 0, 2), Vector3f(1, 0, 0.5F)});
    // The shared edge ends at (0, 1) in x and z, straight between (0, 0) and (0, 2); the turn
    // there is 0, and a merge needs a strict turn at each corner.
    EXPECT_FALSE(TryMergeCarvePieces(c, d, merged));
    // A fan of eight triangles around a centre merges, but never past six vertices.
    DynamicArray<CarvePiece> fan(kMemTempAlloc);
    const int n = 8;
    for (int i = 0; i < n; ++i)
    {
        const float a0 = 6.2831853F * static_cast<float>(i) / n;
        const float a1 = 6.2831853F * static_cast<float>(i + 1) / n;
        fan.PushBack(piece({Vector3f(0, 0, 0), Vector3f(std::sin(a0), 0, std::cos(a0)),
                            Vector3f(std::sin(a1), 0, std::cos(a1))}));
    }
    // Joining k neighbouring slices gives k + 2 corners, so the cap of six allows at most four in
    // one piece.
    MergeConvexPieces(fan);
    EXPECT_LT(fan.Size(), 8u);
    for (size_t i = 0; i < fan.Size(); ++i)
        EXPECT_LE(fan[i].count, 6);
}

TEST(CarveMesh, ALoopWithinAQuantumOfAFaceCountsAsOnIt)
{
    CarveMesh carve(1.0F / 16.0F);
    DynamicArray<Vector3f> loop(kMemTempAlloc);
    DynamicArray<uint8_t> tags(kMemTempAlloc);
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0.03F, 0, 1), Vector3f(0.03F, 0, 0)})
        loop.PushBack(p);
    for (uint8_t t = 0; t < 4; ++t)
        tags.PushBack(t);
    // The plane x = 0: every distance is below one quantum, so all are 0 and it splits.
    EXPECT_EQ(carve.ClipLoopByPlane(loop, tags, Vector4f(1, 0, 0, 0), 3), 0);
    EXPECT_EQ(loop.Size(), 4u);
    // Beyond a quantum it is wholly outside.
    DynamicArray<Vector3f> away(kMemTempAlloc);
    DynamicArray<uint8_t> awayTags(kMemTempAlloc);
    for (const Vector3f& p : {Vector3f(0.1F, 0, 0), Vector3f(0.1F, 0, 1), Vector3f(0.2F, 0, 1)})
    {
        away.PushBack(p);
        awayTags.PushBack(0);
    }
    // Distances of 0.1, 0.1 and 0.2 all exceed the quantum of 0.0625, giving 1 for wholly outside;
    // with the normal reversed they are all below -0.0625 and the result is -1, wholly inside.
    EXPECT_EQ(carve.ClipLoopByPlane(away, awayTags, Vector4f(1, 0, 0, 0), 0), 1);
    EXPECT_EQ(carve.ClipLoopByPlane(away, awayTags, Vector4f(-1, 0, 0, 0), 0), -1);
}

// Six planes are the box's own faces. At 45 degrees the side normals have 0.707 in x and z, so
// planes along +x, -x, +z and -z are added to make 10; top and bottom still follow y and need
// none.
TEST(CarveHulls, ATurnedBoxGetsBevelsOnlyForTheAxesNoFaceFollows)
{
    const Vector3f centre(0, 0, 0);
    struct Row
    {
        float yawDegrees;
        size_t planes;
        bool xBevel, yBevel, zBevel;
    };
    for (const Row row : {Row{0.0F, 6, false, false, false}, Row{45.0F, 10, true, false, true}})
    {
        const float yaw = row.yawDegrees / 180.0F * 3.14159265F;
        Matrix4x4f matrix;
        // A turn about y and a shift of 2 along x. The entries not written here have to be those
        // of the identity already.
        matrix.Get(0, 0) = std::cos(yaw);
        matrix.Get(2, 0) = -std::sin(yaw);
        matrix.Get(0, 2) = std::sin(yaw);
        matrix.Get(2, 2) = std::cos(yaw);
        matrix.Get(0, 3) = 2.0F;
        const Vector3f extents(1, 1, 1);
        const MinMaxBox bounds = CarveBoxBounds(matrix, extents);
        CarveHull hull(kMemDynamicArray);
        BuildCarveHull(matrix, extents, bounds, centre, 0.5F, 2.0F, hull);
        ASSERT_EQ(hull.Size(), row.planes) << row.yawDegrees;
        bool bevels[3] = {false, false, false};
        // The bevels come after the box's six faces; a unit normal with 1 or -1 in a component
        // lies along that axis.
        for (size_t i = 6; i < hull.Size(); ++i)
            for (int k = 0; k < 3; ++k)
                bevels[k] = bevels[k] || std::fabs((&hull[i].x)[k]) == 1.0F;
        EXPECT_EQ(bevels[0], row.xBevel);
        EXPECT_EQ(bevels[1], row.yBevel);
        EXPECT_EQ(bevels[2], row.zBevel);
        // The box grows by the radius sideways and by the height downwards only.
        Vector3f inside(2.0F, 1.0F + 0.0F, 0.0F);
        // The bottom face at -1 moves down by 2 to -3, so -2.9 is still within; the top stays at
        // 1, so 1.1 is out.
        Vector3f below(2.0F, -1.0F - 1.9F, 0.0F);
        Vector3f above(2.0F, 1.1F, 0.0F);
        auto outside = [&hull](const Vector3f& p) {
            // Being beyond one plane is enough; a point on a plane, like the first one on the top
            // face, counts as within.
            for (size_t i = 0; i < hull.Size(); ++i)
                if (hull[i].x * p.x + hull[i].y * p.y + hull[i].z * p.z + hull[i].w > 0.0F)
                    return true;
            return false;
        };
        EXPECT_FALSE(outside(inside));
        EXPECT_FALSE(outside(below));
        EXPECT_TRUE(outside(above));
    }
    // A zero scale carves nothing.
    Matrix4x4f flat;
    // Without height the box has no volume, and the builder answers with a hull of no planes.
    flat.Get(1, 1) = 0.0F;
    CarveHull none(kMemDynamicArray);
    BuildCarveHull(flat, Vector3f(1, 1, 1), CarveBoxBounds(flat, Vector3f(1, 1, 1)), centre, 0.5F, 2.0F, none);
    EXPECT_EQ(none.Size(), 0u);
}
} // namespace
