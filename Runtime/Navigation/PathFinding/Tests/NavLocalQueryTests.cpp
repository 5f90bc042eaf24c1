// Straight paths, sliding, both rays, wall segments and neighbourhoods on
// small hand-made surfaces.
#include <cmath>
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"

using namespace NavTest;

namespace
{
// Holds one mesh per test, filled by Load. Tests that need another surface for each case build a
// local NavMeshOwner instead and share only the layout.
class NavLocalQueryTest : public NavRuntimeTest
{
protected:
    NavTileSetLayout layout;
    NavMeshOwner mesh;

    dtResult Load(const std::vector<NavSoupTile>& tiles) { return NavLoad(mesh.mesh, WriteNavTileSet(layout, tiles)); }
    // The tile's reference has polygon index 0, so or-ing in an index names a polygon of that
    // tile. Indices follow the order in which the squares are listed: in Corner() and Row() 0 is
    // A, 1 is B and 2 is C.
    dtPolyId Ref(int x, int polygon)
    {
        return mesh->tileRefOf(mesh->tileAtCell(x, 0, 0)) | static_cast<dtPolyId>(polygon);
    }
    // A, B, C: an L of squares 2.5 wide, B east of A and C north of B.
    std::vector<NavSoupTile> Corner()
    {
        // A and C touch only at the point (2.5, 2.5). That is the inner corner every route from A
        // to C has to bend around.
        return {NavTileOf(0, 0, {NavSquare(0, 0, 2.5F, 2.5F), NavSquare(2.5F, 0, 5, 2.5F), NavSquare(2.5F, 2.5F, 5, 5)})};
    }
    // A, B, C in a row along x; C on layer 1 (mask 2) when asked.
    std::vector<NavSoupTile> Row(bool lastOnLayerOne = false)
    {
        // C changes only its layer and mask, not its place, so the edge it shares with B exists in
        // both variants and the filter alone decides whether it can be crossed.
        NavSoupPolygon c = NavSquare(5, 0, 7.5F, 2.5F);
        if (lastOnLayerOne)
        {
            c.layer = 1;
            c.layerMask = 2;
        }
        return {NavTileOf(0, 0, {NavSquare(0, 0, 2.5F, 2.5F), NavSquare(2.5F, 0, 5, 2.5F), c})};
    }
};

// The path holds polygon indices, which the test turns into references with Ref. Points and flags
// run in parallel, and the length of points is the expected count.
struct NavStraightCase
{
    const char* name;
    std::vector<int> path;
    float start[3];
    float end[3];
    int maxPoints;
    dtResult result;
    std::vector<std::array<float, 3>> points;
    // 1 marks the start, 2 the end and 0 a corner between them.
    std::vector<uint8_t> flags;
};
} // namespace

TEST_F(NavLocalQueryTest, StraightPaths)
{
    ASSERT_EQ(Load(Corner()), kDtSuccess);
    NavQueryOwner query(mesh.mesh);
    // In "round the corner" the direct line from (0.5, 0.5) to (3, 4.5) is at z = 3.7 where x =
    // 2.5, above A, so the path must bend at (2.5, 2.5). With room for two points the same path
    // keeps start and corner, and no point has the end flag. When start and end coincide a single
    // point is left, flagged as the end.
    const std::vector<NavStraightCase> cases = {
        {"one polygon", {0}, {0.5F, 0, 0.5F}, {2, 0, 2}, 8, kDtSuccess, {{0.5F, 0, 0.5F}, {2, 0, 2}}, {1, 2}},
        {"start is end", {0}, {1, 0, 1}, {1, 0, 1}, 8, kDtSuccess, {{1, 0, 1}}, {2}},
        {"round the corner", {0, 1, 2}, {0.5F, 0, 0.5F}, {3, 0, 4.5F}, 8, kDtSuccess,
         {{0.5F, 0, 0.5F}, {2.5F, 0, 2.5F}, {3, 0, 4.5F}}, {1, 0, 2}},
        {"two points only", {0, 1, 2}, {0.5F, 0, 0.5F}, {3, 0, 4.5F}, 2, kDtSuccess | kDtBufferTooSmall,
         {{0.5F, 0, 0.5F}, {2.5F, 0, 2.5F}}, {1, 0}},
        // The start lies within 0.001 of the first portal's end: no corner beside the start.
        {"start on the first portal", {0, 1}, {2.4996F, 0, 2.4996F}, {3, 0, 4.5F}, 8, kDtSuccess,
         {{2.4996F, 0, 2.4996F}, {3, 0, 4.5F}}, {1, 2}},
        // A and C share no edge: the path stops on A's boundary nearest to the end.
        {"polygons apart", {0, 2}, {0.5F, 0, 0.5F}, {3, 0, 4.5F}, 8, kDtSuccess | kDtPartialResult,
         {{0.5F, 0, 0.5F}, {2.5F, 0, 2.5F}}, {1, 0}},
    };
    for (const NavStraightCase& c : cases)
    {
        std::vector<dtPolyId> path;
        for (int p : c.path)
            path.push_back(Ref(0, p));
        float points[8 * 3];
        uint8_t flags[8];
        dtPolyId refs[8];
        // Starts at -1, which no call returns as a count, so a count left unwritten shows up.
        int count = -1;
        EXPECT_EQ(query->buildStraightPath(c.start, c.end, path.data(), static_cast<int>(path.size()), points, flags,
                                           refs, &count, c.maxPoints),
                  c.result)
            << c.name;
        // Asserted, not just expected: the loop below indexes the expected points by count.
        ASSERT_EQ(count, static_cast<int>(c.points.size())) << c.name;
        for (int i = 0; i < count; ++i)
        {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(points[i * 3 + k], c.points[i][k], 1e-5F) << c.name << " point " << i;
            EXPECT_EQ(flags[i], c.flags[i]) << c.name << " point " << i;
        }
        // A point carries the polygon entered there. The lone point of "start is end" is an end
        // point and enters nothing, so its reference is 0.
        EXPECT_EQ(refs[0], count > 1 ? path[0] : 0u) << c.name;
    }
    // Refused without writing: a zero first reference, an output without room.
    const dtPolyId zero = 0;
    // The 7s show that no point was written. The count is different: it goes from -1 to 0 even
    // though the call is refused.
    float point[3] = {7, 7, 7};
    int count = -1;
    const float a[3] = {1, 0, 1};
    EXPECT_EQ(query->buildStraightPath(a, a, &zero, 1, point, nullptr, nullptr, &count, 4), kDtFailure | kDtInvalidParam);
    const dtPolyId first = Ref(0, 0);
    EXPECT_EQ(query->buildStraightPath(a, a, &first, 1, point, nullptr, nullptr, &count, 0), kDtFailure | kDtInvalidParam);
    EXPECT_EQ(point[0], 7.0F);
    EXPECT_EQ(count, 0);
}

// The islands leave a gap from x = 4 to x = 6, so only the connection leads across. Its two ends
// become points of their own, which makes four: start, entry, exit and end.
TEST_F(NavLocalQueryTest, CornerEnteringAConnectionIsMarked)
{
    // Two islands joined by a run-time connection from (3.5, 1) to (6.5, 1).
    ASSERT_EQ(Load({NavTileOf(0, 0, {NavSquare(0, 0, 4, 4), NavSquare(6, 0, 10, 4)})}), kDtSuccess);
    const float from[3] = {3.5F, 0, 1}, to[3] = {6.5F, 0, 1};
    const dtPolyId connection = mesh->addRuntimeOffMeshLink(from, to, 0, false, 0);
    ASSERT_NE(connection, 0u);
    NavQueryOwner query(mesh.mesh);
    // The connection stands in the path like a polygon, between the one it leaves and the one it
    // lands on.
    const dtPolyId path[3] = {Ref(0, 0), connection, Ref(0, 1)};
    const float a[3] = {1, 0, 3}, b[3] = {9, 0, 3};
    float points[8 * 3];
    uint8_t flags[8];
    dtPolyId refs[8];
    int count = 0;
    ASSERT_EQ(query->buildStraightPath(a, b, path, 3, points, flags, refs, &count, 8), kDtSuccess);
    ASSERT_EQ(count, 4);
    // Only the entry carries the off-mesh flag and the connection's reference; the exit is a plain
    // corner with flag 0. points[3] and points[6] are the x of the second and third points.
    EXPECT_EQ(flags[1], kDtStraightPathOffMesh);
    EXPECT_EQ(refs[1], connection);
    EXPECT_FLOAT_EQ(points[3], 3.5F);
    EXPECT_EQ(flags[2], 0);
    EXPECT_FLOAT_EQ(points[6], 6.5F);
    EXPECT_EQ(flags[3], kDtStraightPathEnd);
}

TEST_F(NavLocalQueryTest, Sliding)
{
    // expected is where the slide comes to rest, and visited lists the indices of the polygons it
    // went through, beginning with the start.
    struct Case
    {
        const char* name;
        bool lastOnLayerOne;
        float end[3];
        int maxVisited;
        dtResult result;
        float expected[3];
        std::vector<int> visited;
    };
    // Every slide starts at (1, 1.25) in A. With the end at (1, -3) the nearest point of the south
    // wall is (1, 0). With the end at (6, 1.25) and C closed, B's east edge is 1 away, while B's
    // north and south walls are about 1.6 away, so the slide stops at (5, 1.25). A short visited
    // list cuts only the list: the position is the same.
    const std::vector<Case> cases = {
        {"inside the start", false, {2, 0, 2}, 8, kDtSuccess, {2, 0, 2}, {0}},
        {"into the next", false, {4, 0, 1}, 8, kDtSuccess, {4, 0, 1}, {0, 1}},
        {"against a wall", false, {1, 0, -3}, 8, kDtSuccess, {1, 0, 0}, {0}},
        // C is not passable: the edge B shares with it is nearer than any wall.
        {"portal before a farther wall", true, {6, 0, 1.25F}, 8, kDtSuccess, {5, 0, 1.25F}, {0, 1}},
        {"short visited list", true, {6, 0, 1.25F}, 1, kDtSuccess | kDtBufferTooSmall, {5, 0, 1.25F}, {0}},
    };
    for (const Case& c : cases)
    {
        NavMeshOwner local;
        ASSERT_EQ(NavLoad(local.mesh, WriteNavTileSet(layout, Row(c.lastOnLayerOne))), kDtSuccess);
        NavQueryOwner query(local.mesh);
        dtQueryFilter filter = NavAllLayers();
        // Mask 1 shares no bit with C's mask 2, which closes C in the cases that put it on layer
        // 1.
        filter.layerMask = 1;
        // This is also A's own reference, since A is polygon 0.
        const dtPolyId base = local->tileRefOf(local->tileAtCell(0, 0, 0));
        const float start[3] = {1, 0, 1.25F};
        float out[3];
        dtPolyId visited[8];
        int count = -1;
        EXPECT_EQ(query->slideAlongSurface(base, start, c.end, filter, out, visited, &count, c.maxVisited), c.result)
            << c.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.expected[k], 1e-5F) << c.name;
        ASSERT_EQ(count, static_cast<int>(c.visited.size())) << c.name;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(visited[i], base | static_cast<dtPolyId>(c.visited[i])) << c.name;
        // A filter the start polygon does not pass gives a bare failure; a zero reference is a bad
        // argument and adds kDtInvalidParam.
        filter.layerMask = 4;
        EXPECT_EQ(query->slideAlongSurface(base, start, c.end, filter, out, visited, &count, 8), kDtFailure);
        EXPECT_EQ(query->slideAlongSurface(0, start, c.end, filter, out, visited, &count, 8),
                  kDtFailure | kDtInvalidParam);
    }
}

// Both the height and the direction of a hit are checked, so the first square slopes and the walls
// hit face different ways.
TEST_F(NavLocalQueryTest, RaysRecordPolygonsAndStopAtWalls)
{
    // A sloped first square (y = 0.4 x), then two flat ones.
    NavSoupPolygon sloped;
    // The slope reaches y = 1 at x = 2.5, the height of the flat squares, so the shared edge fits
    // without a step.
    sloped.vertices = {{0, 0, 0}, {0, 0, 2.5F}, {2.5F, 1, 2.5F}, {2.5F, 1, 0}};
    ASSERT_EQ(Load({NavTileOf(0, 0, {sloped, NavSquare(2.5F, 0, 5, 2.5F, 1), NavSquare(5, 0, 7.5F, 2.5F, 1)})}),
              kDtSuccess);
    NavQueryOwner query(mesh.mesh);
    const dtQueryFilter filter = NavAllLayers();
    struct Case
    {
        const char* name;
        float start[3];
        float end[3];
        int maxPath;
        // The fraction of the way from start to end at which a wall is met, or kDtLargestFloat
        // when the ray ends on the surface.
        float t;
        std::vector<int> path;
        dtResult result;
    };
    // The south ray runs 5 units from z = 1.25 and meets z = 0 after 1.25, so t = 1.25 / 5 = 0.25.
    // The east ray runs 8 units from x = 1 and meets x = 7.5 after 6.5, so t = 6.5 / 8 = 0.8125. A
    // path array that is too short does not stop the ray: t still says that no wall was met.
    const std::vector<Case> cases = {
        {"ends in its start", {1, 0, 1}, {2, 0, 2}, 8, kDtLargestFloat, {0}, kDtSuccess},
        {"ends two polygons on", {1, 0, 1}, {6, 0, 1}, 8, kDtLargestFloat, {0, 1, 2}, kDtSuccess},
        {"short path", {1, 0, 1}, {6, 0, 1}, 2, kDtLargestFloat, {0, 1}, kDtSuccess | kDtBufferTooSmall},
        {"south wall", {1, 0, 1.25F}, {1, 0, -3.75F}, 8, 0.25F, {0}, kDtSuccess},
        {"east wall", {1, 0, 1}, {9, 0, 1}, 8, 0.8125F, {0, 1, 2}, kDtSuccess},
    };
    for (const Case& c : cases)
    {
        float t = -1, hit[3] = {0, 0, 0}, normal[3] = {9, 9, 9};
        dtPolyId path[8];
        int count = -1;
        EXPECT_EQ(query->castRay(Ref(0, 0), c.start, c.end, filter, &t, hit, normal, path, &count, c.maxPath),
                  c.result)
            << c.name;
        EXPECT_NEAR(t, c.t, 1e-5F) << c.name;
        ASSERT_EQ(count, static_cast<int>(c.path.size())) << c.name;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(path[i], Ref(0, c.path[i])) << c.name;
        // Rays that met no wall have no hit point or normal to compare.
        if (c.t > 1.0F)
            continue;
        // The normal is the wall's, perpendicular to it in xz, and the hit takes the wall's height.
        const bool south = c.name == std::string("south wall");
        // Normals point back into the surface: -x at the east wall, +z at the south wall. The
        // south hit at x = 1 lies on the slope at 0.4 * 1 = 0.4, although the ray itself was given
        // at y = 0.
        EXPECT_NEAR(normal[0], south ? 0.0F : -1.0F, 1e-6F) << c.name;
        EXPECT_NEAR(normal[2], south ? 1.0F : 0.0F, 1e-6F) << c.name;
        EXPECT_EQ(normal[1], 0.0F);
        EXPECT_NEAR(hit[0], south ? 1.0F : 7.5F, 1e-5F) << c.name;
        EXPECT_NEAR(hit[1], south ? 0.4F : 1.0F, 1e-5F) << c.name;
    }
    float t;
    float normal[3];
    EXPECT_EQ(query->castRay(0, cases[0].start, cases[0].end, filter, &t, nullptr, normal, nullptr, nullptr, 0),
              kDtFailure | kDtInvalidParam);
}

// The cost is the length crossed in each layer times that layer's cost, summed up to where the ray
// ends. The border between the two squares is at x = 5 and the surface ends at x = 10.
TEST_F(NavLocalQueryTest, CostedRaysAddUpTheLayersTheyCross)
{
    NavSoupPolygon dear = NavSquare(5, 0, 10, 5);
    dear.layer = 1;
    dear.layerMask = 2;
    ASSERT_EQ(Load({NavTileOf(0, 0, {NavSquare(0, 0, 5, 5), dear})}), kDtSuccess);
    NavQueryOwner query(mesh.mesh);
    dtQueryFilter filter = NavAllLayers();
    filter.layerCosts[1] = 3.0F;
    const float start[3] = {2.5F, 0, 2.5F};
    struct Case
    {
        const char* name;
        uint32_t mask;
        float end[3];
        // The cheap stretch is always 2.5 long. Filtered out, the ray of length 5 stops at the
        // border, 2.5 / 5 = 0.5. The ray of length 10 leaves the surface at x = 10, 7.5 / 10 =
        // 0.75.
        float t;
        // Two layers give 2.5 * 1 + 2.5 * 3 = 10, and the ray that runs out gives 2.5 * 1 + 5 * 3
        // = 17.5. A ray the filter stops has no usable cost and reports kDtLargestFloat.
        float cost;
        // 2 is the mask of the dear square, reported both when the ray ends in it and when the
        // filter stops the ray at its edge; 0 means the ray ran off the surface.
        uint32_t hitFlags;
        float normalX;
    };
    // L = 5: half in layer 0 at cost 1, half in layer 1 at cost 3.
    const std::vector<Case> cases = {
        {"two layers", 3, {7.5F, 0, 2.5F}, 1.0F, 5 * 0.5F * 1 + 5 * 0.5F * 3, 2, 0.0F},
        {"filtered out", 1, {7.5F, 0, 2.5F}, 0.5F, kDtLargestFloat, 2, 0.0F},
        {"out of the surface", 3, {12.5F, 0, 2.5F}, 0.75F, 10 * 0.25F * 1 + 10 * 0.5F * 3, 0, -1.0F},
    };
    for (const Case& c : cases)
    {
        filter.layerMask = c.mask;
        float t = -1, normal[3] = {9, 9, 9}, cost = -1, height = -1;
        uint32_t hitFlags = 99;
        EXPECT_EQ(query->castRayWithCost(Ref(0, 0), start, c.end, filter, &t, normal, &hitFlags, &cost, &height),
                  kDtSuccess)
            << c.name;
        EXPECT_NEAR(t, c.t, 1e-5F) << c.name;
        EXPECT_FLOAT_EQ(cost, c.cost) << c.name;
        EXPECT_EQ(hitFlags, c.hitFlags) << c.name;
        // The normal is compared only when the filter did not stop the ray.
        if (c.cost < kDtLargestFloat)
        {
            EXPECT_NEAR(normal[0], c.normalX, 1e-6F) << c.name;
        }
        EXPECT_NEAR(height, 0.0F, 1e-5F) << c.name;
    }
}

// Covers four combinations: the neighbour passable or not, and the caller asking for neighbour
// references or not. Only the east edge changes between them.
TEST_F(NavLocalQueryTest, WallSegmentsOfPartlyCoveredBorders)
{
    // A's east edge (10, 10) -> (10, 0) is covered by B over its second half only; B passes the
    // filter or not.
    for (bool passable : {true, false})
    {
        NavMeshOwner local;
        NavSoupPolygon covering = NavSquare(10, 0, 20, 5);
        covering.layerMask = passable ? 1u : 2u;
        ASSERT_EQ(NavLoad(local.mesh, WriteNavTileSet(layout, {NavTileOf(0, 0, {NavSquare(0, 0, 10, 10)}),
                                                               NavTileOf(1, 0, {covering})})),
                  kDtSuccess);
        NavQueryOwner query(local.mesh);
        dtQueryFilter filter = NavAllLayers();
        filter.layerMask = 1;
        // Each tile holds a single polygon, so the tile's reference is the polygon's.
        const dtPolyId a = local->tileRefOf(local->tileAtCell(0, 0, 0));
        const dtPolyId bRef = local->tileRefOf(local->tileAtCell(1, 0, 0));
        for (bool refs : {true, false})
        {
            float segments[16 * 6];
            dtPolyId segmentRefs[16];
            int count = -1;
            EXPECT_EQ(query->collectPolyWallSegments(a, filter, segments, refs ? segmentRefs : nullptr, &count, 16),
                      kDtSuccess);
            // The east edge's segments: those with both ends at x = 10.
            int portals = 0, walls = 0;
            float wallLength = 0;
            for (int i = 0; i < count; ++i)
            {
                // Six floats a segment: one end in 0 to 2, the other in 3 to 5, so 0 and 3 are the
                // x values and 2 and 5 the z values.
                const float* s = &segments[i * 6];
                if (std::fabs(s[0] - 10) > 1e-5F || std::fabs(s[3] - 10) > 1e-5F)
                    continue;
                // A zero reference marks a wall. Without references every segment returned counts
                // as one.
                if (refs && segmentRefs[i] != 0)
                {
                    EXPECT_EQ(segmentRefs[i], bRef);
                    EXPECT_NEAR(std::fabs(s[5] - s[2]), 5.0F, 0.05F);
                    portals++;
                }
                else
                {
                    walls++;
                    wallLength += std::fabs(s[5] - s[2]);
                }
            }
            // A portal needs both a passable neighbour and a caller that asked for references;
            // otherwise it is left out, not turned into a wall.
            EXPECT_EQ(portals, passable && refs ? 1 : 0) << passable << refs;
            EXPECT_EQ(walls, 1) << passable << refs;
            // With B passable only the uncovered half of the edge, 5 long, is wall. With B closed
            // the covered half joins it into one wall of 10.
            EXPECT_NEAR(wallLength, passable ? 5.0F : 10.0F, 0.05F) << passable << refs;
            // Three untouched edges and the east wall make 4; the portal, when reported, makes 5.
            EXPECT_EQ(count, 4 + (passable && refs ? 1 : 0)) << passable << refs;
        }
        // Room for two of at least four segments: the call fills what fits and says so in its
        // result.
        float few[2 * 6];
        int count = 0;
        EXPECT_EQ(query->collectPolyWallSegments(a, filter, few, nullptr, &count, 2), kDtSuccess | kDtBufferTooSmall);
        EXPECT_EQ(count, 2);
        // A's tile has only polygon 0, so index 5 names nothing and is refused.
        EXPECT_EQ(query->collectPolyWallSegments(a | 5, filter, few, nullptr, &count, 2), kDtFailure | kDtInvalidParam);
    }
}

// The tile of 10 is cut into 4 x 4 squares of 2.5. The centre (3.75, 3.75) is the middle of the
// square in column 1 of row 1, index 1 * 4 + 1 = 5, and its edges are 1.25 away.
TEST_F(NavLocalQueryTest, NeighbourhoodStopsAtTheRadius)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 1, 1, 4, [](float, float) { return 0.0F; })), kDtSuccess);
    NavQueryOwner query(mesh.mesh);
    const dtQueryFilter filter = NavAllLayers();
    const float center[3] = {3.75F, 0, 3.75F};
    struct Case
    {
        float radius;
        int maxResults;
        dtResult result;
        int count;
    };
    // Radius 0.5 reaches no edge, so only the start is found. Radius 1.3 just passes the four
    // edges and adds four neighbours; the diagonal squares, about 1.77 away, stay out. With room
    // for 3 the list is cut and reported as too small, and a capacity of 0 is accepted with the
    // same result and a count of 0.
    for (const Case& c : std::vector<Case>{{0.5F, 8, kDtSuccess, 1}, {1.3F, 8, kDtSuccess, 5},
                                           {1.3F, 3, kDtSuccess | kDtBufferTooSmall, 3},
                                           {1.3F, 0, kDtSuccess | kDtBufferTooSmall, 0}})
    {
        dtPolyId refs[8], parents[8];
        int count = -1;
        EXPECT_EQ(query->collectLocalNeighbourhood(Ref(0, 5), center, c.radius, filter, refs, parents, &count,
                                                   c.maxResults),
                  c.result)
            << c.radius << " " << c.maxResults;
        ASSERT_EQ(count, c.count);
        // With nothing returned, refs and parents hold no values to look at.
        if (count == 0)
            continue;
        EXPECT_EQ(refs[0], Ref(0, 5));
        // The start comes first and has no parent. The others were all reached directly from it.
        EXPECT_EQ(parents[0], 0u);
        for (int i = 1; i < count; ++i)
        {
            EXPECT_EQ(parents[i], Ref(0, 5));
            // The neighbours of 5 are 5 - 4, 5 - 1, 5 + 1 and 5 + 4. Their order is left open, so
            // the test checks membership only.
            const uint32_t p = mesh->polygonIndexOf(refs[i]);
            EXPECT_TRUE(p == 1 || p == 4 || p == 6 || p == 9) << p;
        }
    }
}
