/*
 * Checks the planar geometry helpers and the surface queries of the navigation mesh with Google
 * Test, mostly against small shapes whose answers can be worked out by hand. The helper tests call
 * free functions on literal points, while the fixture tests describe tiles as polygons, serialise
 * them, load the bytes through NavLoad and ask a query object bound to that mesh. A polygon's
 * reference is its tile's base reference with the polygon's index in the low bits, so the order in
 * which polygons are listed matters to the expected results. The last search test replaces
 * hand-worked answers with a comparison against a brute-force scan.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include "Runtime/Navigation/PathFinding/NavGeometry.h"
#include "Runtime/Navigation/PathFinding/TestSupport/NavBruteForce.h"
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"

using namespace NavTest;

namespace
{
// The unit square, wound as the runtime expects.
const float kSurfaceSquare[12] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};

// Google Test builds a new fixture for each test, so each one starts with an empty mesh. Query
// objects are locals of the test body and are therefore destroyed before the mesh they refer to.
class NavSurfaceQueryTest : public NavRuntimeTest
{
protected:
    NavTileSetLayout layout;
    NavMeshOwner mesh;

    // Loads a set made of this one tile and returns the tile's base reference. That value doubles
    // as the reference of polygon 0; callers reach polygon n with base | n.
    dtPolyId LoadOne(NavSoupTile tile)
    {
        // EXPECT rather than ASSERT, because the fatal Google Test macros return without a value
        // and so cannot be used in a function that returns one.
        EXPECT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, {tile})), kDtSuccess);
        return mesh->tileRefOf(mesh->tileAtCell(tile.x, tile.y, tile.layer));
    }
};

// Answers every height with a fixed value, counting its calls.
class SurfaceFixedHeight : public dtHeightQuery
{
public:
    explicit SurfaceFixedHeight(dtResult result) : m_Result(result) {}
    // Writes a height even when the result is a failure: the position's own y. That lets a test
    // tell a height written by a failing query from one left untouched.
    dtResult GetHeight(const dtMeshTile*, const dtPolygon*, const float* position, float* outHeight) const override
    {
        calls++;
        *outHeight = dtFailed(m_Result) ? position[1] : 7.5F;
        return m_Result;
    }
    // Mutable because GetHeight is const; tests read it to see how many times the mesh query
    // consulted this object.
    mutable int calls = 0;

private:
    dtResult m_Result;
};
} // namespace

TEST(NavGeometry, PointInConvexPolygon)
{
    struct Case
    {
        float x, z;
        bool inside;
    };
    // Points exactly on an edge or corner count as inside, as (0, 0.5), (1, 1) and (0.5, 1) show,
    // while 0.0001 beyond x = 1 is already outside. This boundary rule differs from the one
    // nearestPointOnPolyBoundary follows in a later test, where one edge counts as outside.
    for (const Case& c : std::vector<Case>{{0.5F, 0.5F, true}, {0, 0.5F, true}, {1, 1, true}, {0.5F, 1, true},
                                           {1.0001F, 0.5F, false}, {-0.5F, 0.5F, false}, {0.5F, 2, false}})
    {
        const float point[3] = {c.x, 0, c.z};
        EXPECT_EQ(pointInConvexPolygon(point, kSurfaceSquare, 4), c.inside) << c.x << " " << c.z;
    }
    // With a vertex count of 0 there is no edge to fail against, so even a point 100 units away
    // passes. Callers that can have an empty polygon must check for it themselves.
    const float anywhere[3] = {100, 0, -100};
    EXPECT_TRUE(pointInConvexPolygon(anywhere, kSurfaceSquare, 0)) << "no vertices: every point";
}

TEST(NavGeometry, HeightOnTriangleTolerance)
{
    // Height rises with x: y = x. Barycentric weights outside 0-1 by less than 0.0001 still count.
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 1, 0};
    struct Case
    {
        float x, z;
        bool found;
        float height;
    };
    // The tolerance applies to each weight, including the one left over for vertex a. At (0.5,
    // 0.50005) the weights of c and b add up to 1.00005, so a gets -0.00005 and the point counts;
    // at (0.5, 0.501) a gets -0.001 and it does not. The height is not clamped: x = -0.00005
    // yields y = -0.00005.
    for (const Case& k : std::vector<Case>{{0.25F, 0.25F, true, 0.25F}, {-0.00005F, 0.5F, true, -0.00005F},
                                           {-0.001F, 0.5F, false, 0}, {0.5F, 0.50005F, true, 0.5F},
                                           {0.5F, 0.501F, false, 0}, {0.5F, -0.00005F, true, 0.5F}})
    {
        // The y of 5 is far from the triangle's plane and must have no influence, since the lookup
        // is made in x and z only.
        const float point[3] = {k.x, 5, k.z};
        float height = -99;
        EXPECT_EQ(heightOnTriangle(point, a, b, c, &height), k.found) << k.x << " " << k.z;
        if (k.found)
        {
            EXPECT_NEAR(height, k.height, 1e-5F) << k.x << " " << k.z;
        }
    }
}

TEST(NavGeometry, SegmentsClipsAndOverlaps)
{
    float t = -1;
    const float a[3] = {1, 0, 1}, p[3] = {3, 0, 4};
    // Both ends are the same point, so the distance is to that point: 2 squared plus 3 squared is
    // 13. The parameter has to come out as 0 instead of the result of a division by the zero
    // length.
    EXPECT_FLOAT_EQ(distanceToSegmentSq2D(p, a, a, &t), 13.0F);
    EXPECT_EQ(t, 0.0F) << "a segment of length 0";
    const float b[3] = {1, 0, 5};
    // The segment runs along z from 1 to 5 at x = 1. The nearest point to (3, 4) is (1, 4), which
    // lies 3/4 of the way along and 2 away, giving a squared distance of 4.
    EXPECT_FLOAT_EQ(distanceToSegmentSq2D(p, a, b, &t), 4.0F);
    EXPECT_FLOAT_EQ(t, 0.75F);

    struct Clip
    {
        float from[3], to[3];
        bool result;
    };
    // One segment crosses the square; the others lie beside it, stop short of it on its line, or
    // run parallel to it at z = 5.
    for (const Clip& c : std::vector<Clip>{{{-1, 0, 0.5F}, {2, 0, 0.5F}, true},
                                           {{-1, 0, 2}, {-0.5F, 0, 3}, false},
                                           {{-2, 0, 0.5F}, {-1, 0, 0.5F}, false},
                                           {{-1, 0, 5}, {2, 0, 5}, false}})
    {
        // The 9s are markers that no real result equals, so a changed tmin shows that the outputs
        // are written before the outcome is known. After a false return they must not be used as a
        // crossing.
        float tmin = 9, tmax = 9;
        int segMin = 9, segMax = 9;
        EXPECT_EQ(clipSegmentToPolygon(c.from, c.to, kSurfaceSquare, 4, &tmin, &tmax, &segMin, &segMax), c.result);
        EXPECT_NE(tmin, 9.0F) << "written also on a false return";
        if (!c.result)
        {
            // A miss shows in the outputs as an empty interval or as an entry or exit edge that
            // was never set.
            EXPECT_TRUE(tmin > tmax || segMin == -1 || segMax == -1) << c.from[0] << " " << c.from[2];
        }
    }
    float tmin, tmax;
    int segMin, segMax;
    const float from[3] = {-1, 0, 0.5F}, to[3] = {2, 0, 0.5F};
    ASSERT_TRUE(clipSegmentToPolygon(from, to, kSurfaceSquare, 4, &tmin, &tmax, &segMin, &segMax));
    // The segment is 3 long and starts 1 before the square, so it enters at 1/3 and leaves at 2/3.
    EXPECT_NEAR(tmin, 1.0F / 3.0F, 1e-6F);
    EXPECT_NEAR(tmax, 2.0F / 3.0F, 1e-6F);
    // Edge i runs from vertex i to vertex i + 1. Edge 0 is therefore the side at x = 0, where the
    // segment enters, and edge 2 the side at x = 1, where it leaves.
    EXPECT_EQ(segMin, 0);
    EXPECT_EQ(segMax, 2);

    struct Overlap
    {
        float dx, dz;
        bool overlaps;
    };
    // Shared boundary is not overlap: a shift of exactly 1 leaves the squares touching along an
    // edge, or at a corner for (1, 1), and gives false, while 0.99 leaves a strip 0.01 wide and
    // gives true.
    for (const Overlap& o : std::vector<Overlap>{{1, 0, false}, {0, 1, false}, {0.5F, 0.5F, true}, {0.99F, 0, true},
                                                 {1, 1, false}, {3, 0, false}})
    {
        float moved[12];
        for (int i = 0; i < 4; ++i)
        {
            moved[i * 3] = kSurfaceSquare[i * 3] + o.dx;
            moved[i * 3 + 1] = 0;
            moved[i * 3 + 2] = kSurfaceSquare[i * 3 + 2] + o.dz;
        }
        EXPECT_EQ(convexPolygonsOverlap(kSurfaceSquare, 4, moved, 4), o.overlaps) << o.dx << " " << o.dz;
    }
}

TEST_F(NavSurfaceQueryTest, NearestPointsOnThePolygonBoundary)
{
    // One square from (2, 2) to (6, 6) at height 1. Probes use other heights, so an expected y
    // shows whether the position was kept or replaced by a boundary point.
    const dtPolyId ref = LoadOne(NavTileOf(0, 0, {NavSquare(2, 2, 6, 6, 1)}));
    NavQueryOwner query(mesh.mesh);
    struct Case
    {
        float position[3];
        float expected[3];
    };
    const std::vector<Case> cases = {
        {{4, 3, 4}, {4, 3, 4}},     // inside: the position, its height kept
        {{0, 0, 4}, {2, 1, 4}},     // beside an edge
        {{0, 0, 0}, {2, 1, 2}},     // beyond a corner: the corner
        {{9, 1, 9}, {6, 1, 6}},     // beyond the opposite corner
        {{2, 5, 4}, {2, 5, 4}},     // on an edge that the crossing rule counts inside: unchanged
        {{6, 5, 4}, {6, 1, 4}},     // on the edge the crossing rule leaves outside: that edge's point
    };
    for (const Case& c : cases)
    {
        float out[3];
        ASSERT_EQ(query->nearestPointOnPolyBoundary(ref, c.position, out), kDtSuccess);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(out[k], c.expected[k]) << c.position[0] << " " << c.position[2] << " axis " << k;
    }
    float out[3];
    // The tile holds only polygon 0, so index 5 names no polygon. Null references and references
    // of another generation give the same status.
    EXPECT_EQ(query->nearestPointOnPolyBoundary(ref | 5, cases[0].position, out), 0x80000008u);
    EXPECT_EQ(query->nearestPointOnPoly(0, cases[0].position, out), 0x80000008u);
    float height;
    EXPECT_EQ(query->polyHeightAt(ref + (1u << 14), cases[0].position, &height), 0x80000008u) << "another generation";
}

TEST_F(NavSurfaceQueryTest, HeightsFromDetailTrianglesHeightMeshesAndQueries)
{
    // A square whose detail mesh raises its centre by 2.
    NavSoupTile tile = NavTileOf(0, 0, {NavSquare(0, 0, 4, 4)});
    tile.detail = NavDetailKind::CentreVertex;
    tile.centreLift = 2.0F;
    const dtPolyId ref = LoadOne(tile);
    NavQueryOwner query(mesh.mesh);
    // The detail surface rises from 0 at the square's edges to 2 at its centre, so halfway between
    // the edge x = 0 and the centre it stands at 1.
    const float centre[3] = {2, 0, 2}, halfway[3] = {1, 0, 2}, outside[3] = {8, 0, 8};
    float height = -1;
    ASSERT_EQ(query->polyHeightAt(ref, centre, &height), kDtSuccess);
    EXPECT_FLOAT_EQ(height, 2.0F);
    ASSERT_EQ(query->polyHeightAt(ref, halfway, &height), kDtSuccess);
    EXPECT_FLOAT_EQ(height, 1.0F);
    // polyHeightAt does not move a position onto the polygon; it fails outside. nearestPointOnPoly
    // accepts the same position because it first goes to the nearest boundary point, here the
    // corner (4, 4).
    EXPECT_EQ(query->polyHeightAt(ref, outside, &height), 0x80000008u);
    float nearest[3];
    ASSERT_EQ(query->nearestPointOnPoly(ref, outside, nearest), kDtSuccess);
    EXPECT_FLOAT_EQ(nearest[0], 4.0F);
    EXPECT_FLOAT_EQ(nearest[1], 0.0F) << "the corner, on the detail mesh";

    // An installed height query answers instead; a failing one leaves the edge point's own height.
    SurfaceFixedHeight fixed(kDtSuccess);
    query->setHeightQuery(&fixed);
    ASSERT_EQ(query->polyHeightAt(ref, centre, &height), kDtSuccess);
    EXPECT_FLOAT_EQ(height, 7.5F);
    ASSERT_EQ(query->nearestPointOnPoly(ref, halfway, nearest), kDtSuccess);
    EXPECT_FLOAT_EQ(nearest[1], 7.5F);
    // One call for each of the two queries above, so nearestPointOnPoly asks for the height of its
    // final point only once.
    EXPECT_EQ(fixed.calls, 2);
    SurfaceFixedHeight failing(kDtFailure);
    query->setHeightQuery(&failing);
    const float raised[3] = {2, 3.25F, 2};
    // The status lacks the extra bit that a position outside the polygon produces: the reference
    // and position are valid, but no height could be had.
    EXPECT_EQ(query->polyHeightAt(ref, raised, &height), 0x80000000u);
    EXPECT_FLOAT_EQ(height, 3.25F) << "what the height query wrote: the position's height";
    // The mesh query was declared before both height queries and so outlives them. Detaching here
    // keeps it from holding a pointer to a destroyed object.
    query->setHeightQuery(nullptr);

    // No sub-mesh triangles at all.
    NavMeshOwner bare;
    NavSoupTile none = NavTileOf(0, 0, {NavSquare(0, 0, 4, 4)});
    none.detail = NavDetailKind::None;
    ASSERT_EQ(NavLoad(bare.mesh, WriteNavTileSet(layout, {none})), kDtSuccess);
    NavQueryOwner bareQuery(bare.mesh);
    EXPECT_EQ(bareQuery->polyHeightAt(bare->tileRefOf(bare->tileAtIndex(0)), centre, &height), 0x80000008u);
}

TEST_F(NavSurfaceQueryTest, HeightMeshTileWithoutHeightQueryFallsBackToFans)
{
    // A square sloping up along x; its stored detail mesh says flat at 5, which a height-mesh tile ignores.
    NavSoupPolygon slope;
    // The y of each vertex equals its x, so the right height at x = 1 is 1, which neither the
    // lifted detail vertex nor the position's y of 9 could give.
    slope.vertices = {{0, 0, 0}, {0, 0, 4}, {4, 4, 4}, {4, 4, 0}};
    NavSoupTile tile = NavTileOf(0, 0, {slope});
    tile.heightMesh = true;
    tile.detail = NavDetailKind::CentreVertex;
    tile.centreLift = 3.0F;
    const dtPolyId ref = LoadOne(tile);
    NavQueryOwner query(mesh.mesh);
    const float position[3] = {1, 9, 3};
    float height = -1;
    // The two queries differ on a height-mesh tile with no height query installed. polyHeightAt
    // reports failure and leaves the output alone, while nearestPointOnPoly still succeeds by
    // taking the height from triangles fanned over the polygon's own vertices.
    EXPECT_EQ(query->polyHeightAt(ref, position, &height), 0x80000000u);
    EXPECT_FLOAT_EQ(height, -1.0F) << "nothing written on failure";
    float nearest[3];
    ASSERT_EQ(query->nearestPointOnPoly(ref, position, nearest), kDtSuccess);
    EXPECT_FLOAT_EQ(nearest[0], 1.0F);
    EXPECT_FLOAT_EQ(nearest[1], 1.0F) << "the fan triangles' height";
    EXPECT_FLOAT_EQ(nearest[2], 3.0F);
    SurfaceFixedHeight failing(kDtFailure);
    query->setHeightQuery(&failing);
    // SurfaceFixedHeight writes the position's y when it fails. A result of 1 shows that this
    // written value is discarded on height-mesh tiles.
    ASSERT_EQ(query->nearestPointOnPoly(ref, position, nearest), kDtSuccess);
    EXPECT_FLOAT_EQ(nearest[1], 1.0F) << "a failing height query falls back to the fans too";
}

TEST_F(NavSurfaceQueryTest, ConnectionHeightsAndNearestEnds)
{
    NavSoupTile tile = NavTileOf(0, 0, {NavSquare(0, 0, 4, 4, 0), NavSquare(6, 0, 10, 4, 2)});
    NavSoupConnection jump;
    jump.start = {3, 0, 2};
    jump.end = {7, 2, 2};
    jump.radius = 0.5F;
    tile.connections = {jump};
    tile.agentClimb = 0.5F;
    const dtPolyId base = LoadOne(tile);
    // Connections are numbered after the tile's ground polygons. The two squares take indices 0
    // and 1, so the connection is polygon 2.
    const dtPolyId connection = base | 2;
    NavQueryOwner query(mesh.mesh);
    struct Case
    {
        float position[3];
        float height;
    };
    // Height along a connection is interpolated between its ends. The jump goes from x = 3 at
    // height 0 to x = 7 at height 2, so x = 4 is a quarter of the way and gives 0.5.
    for (const Case& c : std::vector<Case>{{{3, 0, 2}, 0.0F}, {{5, 1, 2}, 1.0F}, {{7, 2, 2}, 2.0F}, {{4, 0.5F, 2}, 0.5F}})
    {
        float height = -1;
        ASSERT_EQ(query->polyHeightAt(connection, c.position, &height), kDtSuccess);
        EXPECT_NEAR(height, c.height, 1e-5F) << c.position[0];
    }
    EXPECT_EQ(query->polyHeightAt(connection, jump.start.data(), nullptr), kDtSuccess) << "no height asked for";
    float nearest[3];
    // The nearest point on a connection is one of its two ends, not a point between them. The
    // middle (5, 1, 2) has a squared distance of 4 + 1 = 5 to both ends, which makes it the tie
    // case.
    const float nearStart[3] = {2, 0, 2}, middle[3] = {5, 1, 2};
    ASSERT_EQ(query->nearestPointOnPoly(connection, nearStart, nearest), kDtSuccess);
    EXPECT_FLOAT_EQ(nearest[0], 3.0F);
    ASSERT_EQ(query->nearestPointOnPoly(connection, middle, nearest), kDtSuccess);
    EXPECT_FLOAT_EQ(nearest[0], 7.0F) << "a tie goes to the end";
}

TEST_F(NavSurfaceQueryTest, FindNearestPolyKeepsTheFirstOfEqualCandidates)
{
    NavSoupPolygon left = NavSquare(0, 0, 5, 5);
    NavSoupPolygon right = NavSquare(5, 0, 10, 5);
    // The mask 2 shares no bit with a filter mask of 1, so one of the cases can hide this square
    // while still finding the left one.
    right.layerMask = 2;
    // Without a tree candidates come in polygon order.
    NavSoupTile tile = NavTileOf(0, 0, {left, right, NavSquare(0, 6, 5, 10)});
    tile.boundsTree = false;
    const dtPolyId base = LoadOne(tile);
    NavQueryOwner query(mesh.mesh);
    dtQueryFilter filter = NavAllLayers();
    struct Case
    {
        float center[3];
        float extents[3];
        uint32_t mask;
        dtPolyId ref;
        float point[3];
    };
    // The gap between the left square and the third one runs from z = 5 to z = 6. At z = 5.5 both
    // are 0.5 away and the lower index wins; at 5.6 the third is nearer, 0.4 against 0.6. The
    // probe at height 5 finds nothing because its box spans only heights 4 to 6.
    const std::vector<Case> cases = {
        {{5, 0.5F, 2}, {1, 1, 1}, 0xFFFFFFFFu, base | 0, {5, 0, 2}}, // on the shared edge: the first one met
        {{5.2F, 0.5F, 2}, {1, 1, 1}, 0xFFFFFFFFu, base | 1, {5.2F, 0, 2}},
        {{5.2F, 0.5F, 2}, {1, 1, 1}, 1u, base | 0, {5, 0, 2}}, // the right square's mask does not pass
        {{2, 0, 5.5F}, {1, 1, 1}, 0xFFFFFFFFu, base | 0, {2, 0, 5}},
        {{2, 0, 5.6F}, {1, 1, 1}, 0xFFFFFFFFu, base | 2, {2, 0, 6}},
        {{2, 5, 2}, {1, 1, 1}, 0xFFFFFFFFu, 0, {0, 0, 0}}, // nothing in range
        {{50, 0, 50}, {1, 1, 1}, 0xFFFFFFFFu, 0, {0, 0, 0}},
        {{2, 0, 2}, {1, 1, 1}, 0u, 0, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        filter.layerMask = c.mask;
        // Preset to values that no case expects. A search that finds nothing still returns
        // success, and callers recognise it by the reference of 0 and the point at the origin,
        // both of which must be written.
        dtPolyId ref = 12345;
        float point[3] = {9, 9, 9};
        EXPECT_EQ(query->findNearestPoly(c.center, c.extents, filter, &ref, point), kDtSuccess);
        EXPECT_EQ(ref, c.ref) << c.center[0] << " " << c.center[1] << " " << c.center[2];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(point[k], c.point[k], 1e-5F) << c.center[0] << " " << c.center[2] << " axis " << k;
    }
    // Both outputs are optional.
    EXPECT_EQ(query->findNearestPoly(cases[0].center, cases[0].extents, filter, nullptr, nullptr), kDtSuccess);
}

// With a tree, the polygon under the probe is measured first and the walk's
// box then narrows to what can still be as near; a polygon exactly that far
// away (at the narrowed box's edge) still ties, and a tie goes to the
// polygon the tree's walk meets first, whichever of the two that is.
TEST_F(NavSurfaceQueryTest, FindNearestPolyThroughATreeKeepsTheWalkOrderOfEqualCandidates)
{
    // Records which of two polygons a tile walk delivers first. Polygons may arrive in several
    // batches, so the loop stops as soon as first is set and later batches leave it unchanged.
    class FirstOfTwo : public dtQueryCallback
    {
    public:
        FirstOfTwo(dtPolyId a, dtPolyId b) : m_A(a), m_B(b) {}
        void process(const dtMeshTile*, const dtPolyId* refs, const dtPolygon* const*, int count) override
        {
            for (int i = 0; i < count && first == 0; ++i)
                first = refs[i] == m_A || refs[i] == m_B ? refs[i] : 0;
        }
        dtPolyId first = 0;

    private:
        dtPolyId m_A, m_B;
    };
    // The probe on the under polygon's edge, 1 above it; the raised polygon
    // 1 away across a gap, level with the probe: both are 1 away.
    struct Case
    {
        NavSoupPolygon under, raised;
        bool raisedFirst;
    };
    // Completes the tile without ever competing: it begins at z = 6, while the probe's box ends at
    // z = 4.
    const NavSoupPolygon far = NavSquare(0, 6, 10, 10);
    // In the first pair the probe (5, 1, 2) is 1 above the edge of the under square and 1 to the
    // side of the raised one at x = 6. The second pair mirrors this in x. Each pair is stored in
    // both orders, because the walk order depends on the tree and not simply on the index.
    const std::vector<Case> cases = {{NavSquare(0, 0, 5, 5), NavSquare(6, 0, 10, 5, 1), false},
                                     {NavSquare(0, 0, 5, 5), NavSquare(6, 0, 10, 5, 1), true},
                                     {NavSquare(5, 0, 10, 5), NavSquare(0, 0, 4, 5, 1), false},
                                     {NavSquare(5, 0, 10, 5), NavSquare(0, 0, 4, 5, 1), true}};
    const float probe[3] = {5, 1, 2};
    const float extents[3] = {2, 2, 2};
    std::vector<dtPolyId> winners;
    for (const Case& c : cases)
    {
        NavMeshOwner fresh;
        const NavSoupTile tile =
            c.raisedFirst ? NavTileOf(0, 0, {c.raised, c.under, far}) : NavTileOf(0, 0, {c.under, c.raised, far});
        ASSERT_EQ(NavLoad(fresh.mesh, WriteNavTileSet(layout, {tile})), kDtSuccess);
        const dtMeshTile* t = fresh->tileAtCell(0, 0, 0);
        // Without a tree this test would only repeat the polygon-order case, so its presence is a
        // precondition.
        ASSERT_NE(t->boundsNodes, nullptr);
        const dtPolyId base = fresh->tileRefOf(t);
        // Indices follow the order in which the polygons were listed in the tile, so they swap
        // with raisedFirst.
        const dtPolyId under = base | (c.raisedFirst ? 1u : 0u), raised = base | (c.raisedFirst ? 0u : 1u);
        NavQueryOwner query(fresh.mesh);
        float onUnder[3], onRaised[3];
        ASSERT_EQ(query->nearestPointOnPoly(under, probe, onUnder), kDtSuccess);
        ASSERT_EQ(query->nearestPointOnPoly(raised, probe, onRaised), kDtSuccess);
        ASSERT_FLOAT_EQ(dtDistanceSq3D(probe, onUnder), 1.0F);
        ASSERT_FLOAT_EQ(dtDistanceSq3D(probe, onRaised), 1.0F) << "a tie";
        FirstOfTwo order(under, raised);
        // The expected winner is not written down but taken from the tree itself, by walking it
        // with the same box that the search gets.
        fresh->queryPolysInTile(t, probe, extents, order);
        ASSERT_NE(order.first, 0u);
        dtPolyId ref = 0;
        float point[3];
        EXPECT_EQ(query->findNearestPoly(probe, extents, NavAllLayers(), &ref, point), kDtSuccess);
        EXPECT_EQ(ref, order.first) << "case " << (&c - cases.data());
        EXPECT_FLOAT_EQ(dtDistanceSq3D(probe, point), 1.0F);
        winners.push_back(ref == raised ? 1 : 0);
    }
    // Both kinds of winner must occur over the cases. Otherwise a search that always preferred,
    // say, the polygon under the probe could satisfy every comparison above.
    EXPECT_NE(std::count(winners.begin(), winners.end(), 1), 0) << "the raised polygon won where the walk met it first";
    EXPECT_NE(std::count(winners.begin(), winners.end(), 0), 0) << "the polygon under the probe won elsewhere";
}

// The tiles of the probe's own cell are measured first, yet a tie still goes
// to the polygon the box meets first: the tile of the lower cell.
TEST_F(NavSurfaceQueryTest, FindNearestPolyTiesAcrossTilesKeepTheBoxOrder)
{
    // The two squares meet at x = 10, the border between cell 0 and cell 1. A probe on that line
    // is 0.5 above both, whereas at 10.2 only the second lies directly below it.
    const std::vector<NavSoupTile> tiles = {NavTileOf(0, 0, {NavSquare(6, 0, 10, 4)}),
                                            NavTileOf(1, 0, {NavSquare(10, 0, 14, 4)})};
    ASSERT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, tiles)), kDtSuccess);
    const dtPolyId first = mesh->tileRefOf(mesh->tileAtCell(0, 0, 0));
    const dtPolyId second = mesh->tileRefOf(mesh->tileAtCell(1, 0, 0));
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    NavQueryOwner query(mesh.mesh);
    const dtQueryFilter filter = NavAllLayers();
    const float extents[3] = {1, 1, 1};
    struct Case
    {
        float center[3];
        dtPolyId ref;
    };
    for (const Case& c : std::vector<Case>{{{10, 0.5F, 2}, first}, // on the border, in the second tile's cell
                                           {{10.2F, 0.5F, 2}, second},
                                           {{9.8F, 0.5F, 2}, first}})
    {
        dtPolyId ref = 0;
        float point[3];
        EXPECT_EQ(query->findNearestPoly(c.center, extents, filter, &ref, point), kDtSuccess);
        EXPECT_EQ(ref, c.ref) << c.center[0];
        EXPECT_NEAR(point[0], c.center[0], 1e-5F);
    }
}

// Candidates beside the probe's polygon are ruled out by how far above or
// below it they lie before their edges are measured. Wherever the heights
// come from (detail vertices far above or below the polygons' own, a height
// mesh's fans, a height query answering far off the vertices or not at
// all) the answers stay those of a scan of every polygon.
TEST_F(NavSurfaceQueryTest, FindNearestPolyAgreesWithTheScanWhereHeightsLeaveThePolygonVertices)
{
    class OffsetHeights : public dtHeightQuery
    {
    public:
        dtResult GetHeight(const dtMeshTile*, const dtPolygon*, const float* position, float* outHeight) const override
        {
            // No height over a strip, the position's own one there.
            if (position[0] > 12.0F && position[0] < 14.0F)
            {
                *outHeight = position[1];
                return kDtFailure;
            }
            *outHeight = 3.0F + 2.0F * std::sin(position[2] * 0.9F);
            return kDtSuccess;
        }
    };
    // Each polygon's one detail vertex moved onto the middle of its first
    // edge: the edge's heights then rise or fall to the detail vertex's.
    const auto detailOnEdge = [](std::vector<uint8_t>& data) {
        const NavTileSections s = NavSectionsOf(data);
        for (int p = 0; p < NavHeaderOf(data).polygonCount; ++p)
        {
            uint16_t a, b;
            uint32_t first;
            std::memcpy(&a, data.data() + s.polygons + p * 36 + 4, sizeof(a));
            std::memcpy(&b, data.data() + s.polygons + p * 36 + 6, sizeof(b));
            std::memcpy(&first, data.data() + s.subMeshes + p * 12, sizeof(first));
            // Steps over k = 1 so that only x and z move to the midpoint. The height keeps its
            // lift, which is what makes the edge rise or fall.
            for (int k = 0; k < 3; k += 2)
            {
                float va, vb;
                std::memcpy(&va, data.data() + s.vertices + a * 12 + k * 4, sizeof(va));
                std::memcpy(&vb, data.data() + s.vertices + b * 12 + k * 4, sizeof(vb));
                NavPut(data, s.detailVertices + first * 12 + k * 4, 0.5F * (va + vb));
            }
        }
    };
    struct Case
    {
        const char* what;
        NavDetailKind detail;
        float lift;
        bool heightMesh;
        bool heightQuery;
        bool onEdge;
    };
    // The height mesh case also sets a lifted detail vertex on the edge. Such tiles ignore it and
    // use their fans, so a search that took its bounds from the detail mesh would be caught here.
    const std::vector<Case> cases = {
        {"fans", NavDetailKind::Fan, 0.0F, false, false, false},
        {"detail raised", NavDetailKind::CentreVertex, 3.0F, false, false, false},
        {"detail lowered", NavDetailKind::CentreVertex, -2.5F, false, false, false},
        {"detail raised on the edges", NavDetailKind::CentreVertex, 3.0F, false, false, true},
        {"detail lowered on the edges", NavDetailKind::CentreVertex, -2.5F, false, false, true},
        {"no detail triangles", NavDetailKind::None, 0.0F, false, false, false},
        {"height mesh", NavDetailKind::CentreVertex, 3.0F, true, false, true},
        {"height query", NavDetailKind::Fan, 0.0F, false, true, false},
    };
    const OffsetHeights offset;
    for (const Case& c : cases)
    {
        std::vector<NavSoupTile> soup = NavGridSoup(layout, 3, 3, 4, [](float x, float z) {
            return 0.9F * std::sin(x * 0.7F) + 0.6F * std::cos(z * 0.45F);
        });
        std::vector<NavTileSetEntry> entries;
        for (NavSoupTile& tile : soup)
        {
            tile.detail = c.detail;
            tile.centreLift = c.lift;
            tile.heightMesh = c.heightMesh;
            NavTileSetEntry entry;
            // The tile's slot is the number of entries stored so far, so the reference has to be
            // made before the push_back.
            entry.ref = NavTileRef(layout, static_cast<uint32_t>(entries.size()));
            entry.data = WriteNavTile(layout, tile);
            if (c.onEdge)
                detailOnEdge(entry.data);
            entries.push_back(entry);
        }
        NavMeshOwner grid;
        ASSERT_EQ(NavLoad(grid.mesh, WriteNavTileSet(layout, entries)), kDtSuccess) << c.what;
        NavQueryOwner query(grid.mesh);
        query->setHeightQuery(c.heightQuery ? &offset : nullptr);
        const dtQueryFilter filter = NavAllLayers();
        // Seeded anew for each case, so all cases see the same probes and a failing probe number
        // can be reproduced.
        std::mt19937 random(104);
        std::uniform_real_distribution<float> across(-1.0F, 31.0F), up(-6.0F, 6.0F), wide(0.5F, 4.0F);
        int found = 0;
        for (int i = 0; i < 3000; ++i)
        {
            // Braced initialisers are evaluated from left to right, so x, y and z are drawn in a
            // fixed order; function arguments would not guarantee that.
            const float center[3] = {across(random), up(random), across(random)};
            // Probe heights stay within 6 of zero, so a half height of 7 makes every box include
            // height 0.
            const float extents[3] = {wide(random), 7.0F, wide(random)};
            dtPolyId ref = 0;
            float point[3];
            ASSERT_EQ(query->findNearestPoly(center, extents, filter, &ref, point), kDtSuccess);
            const NavTestSupport::NavBruteForceResult scan =
                NavTestSupport::NavBruteForceNearest(*query.query, center, extents, filter);
            // The scan goes slot by slot: only an exact tie may go another way.
            if (ref != scan.ref)
            {
                ASSERT_NE(ref, 0u) << c.what << " probe " << i;
                ASSERT_NE(scan.ref, 0u) << c.what << " probe " << i;
                // Compared exactly, not within a tolerance: a different polygon is acceptable only
                // if it is precisely as near as the scan's.
                ASSERT_EQ(dtDistanceSq3D(center, point), scan.distanceSq) << c.what << " probe " << i;
                continue;
            }
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(point[k], scan.point[k]) << c.what << " probe " << i << " axis " << k;
            found += ref != 0 ? 1 : 0;
        }
        // Two searches that both found nothing would agree as well, so most of the 3000 probes
        // must end on the same real polygon. Accepted ties are not counted.
        EXPECT_GT(found, 2500) << c.what;
    }
}

// Tiles are visited nearest bound first, the own cell (bound -1) ahead of
// everything; equal bounds keep the box's order.
TEST(NavGeometry, TilesOrderedByBoundKeepTheBoxOrderOfTies)
{
    struct Case
    {
        std::vector<float> bounds;
        std::vector<int> order;
    };
    // For {4, 1, -1, 1} the own cell at index 2 comes first, then the two bounds of 1 in their
    // original order 1 and 3, and then index 0. An empty list is valid and returns 0.
    for (const Case& c : std::vector<Case>{{{}, {}},
                                           {{3}, {0}},
                                           {{4, 1, -1, 1}, {2, 1, 3, 0}},
                                           {{0, 0, 0}, {0, 1, 2}},
                                           {{2, 2, -1, 0, 2}, {2, 3, 0, 1, 4}},
                                           {{5, 4, 3, 2, 1}, {4, 3, 2, 1, 0}}})
    {
        // One element longer than needed; the last 99 must survive, which shows that nothing is
        // written past the given count.
        std::vector<int> order(c.bounds.size() + 1, 99);
        EXPECT_EQ(dtOrderTilesByBound(c.bounds.data(), static_cast<int>(c.bounds.size()), order.data()),
                  static_cast<int>(c.bounds.size()));
        EXPECT_EQ(std::vector<int>(order.begin(), order.end() - 1), c.order);
        EXPECT_EQ(order.back(), 99);
    }
}
