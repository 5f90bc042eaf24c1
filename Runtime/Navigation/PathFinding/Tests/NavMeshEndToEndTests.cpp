// An 8 x 8 tile set written to a file by the tile-set writer, read back as
// the NavMesh asset hands it over, and loaded whole: its nearest polygons
// agree with a scan of every polygon, and its references survive the erase
// and reinsertion of a middle tile.
#include <cmath>
#include <random>
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Navigation/PathFinding/TestSupport/NavBruteForce.h"
#include "Runtime/Navigation/PathFinding/TestSupport/NavPlainAStar.h"
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"

using namespace NavTest;

namespace
{
class NavMeshEndToEndTest : public NavRuntimeTest
{
protected:
    static float Rolling(float x, float z) { return 0.4F * std::sin(x * 0.21F) + 0.3F * std::cos(z * 0.17F); }

    std::vector<uint8_t> WriteAndReadBack()
    {
        layout.maxTiles = 64;
        layout.maxPolygons = 64;
        std::vector<NavSoupTile> soup = NavGridSoup(layout, 8, 8, 4, Rolling);
        // Every other tile stores its heights as a detail mesh with centre vertices, and
        // one row keeps no tree, so both search paths answer.
        for (NavSoupTile& tile : soup)
        {
            if ((tile.x + tile.y) % 2 == 1)
            {
                tile.detail = NavDetailKind::CentreVertex;
                tile.centreLift = 0.05F;
            }
            tile.boundsTree = tile.y != 5;
        }
        const std::string path = directory.Path() + "/grid-8x8.tiles";
        EXPECT_TRUE(WriteNavFile(path, WriteNavTileSet(layout, soup)));
        return ReadNavFile(path);
    }

    NavTileSetLayout layout;
    TestSupport::TempDirectory directory{"NavMeshEndToEnd"};
};
} // namespace

TEST_F(NavMeshEndToEndTest, NearestPolygonsAgreeWithScanAndReferencesSurviveReinsert)
{
    const std::vector<uint8_t> bytes = WriteAndReadBack();
    ASSERT_GT(bytes.size(), 40u);
    NavMeshOwner mesh;
    ASSERT_EQ(mesh->initFromTileSet(bytes.data(), static_cast<int>(bytes.size())), kDtSuccess);
    ASSERT_EQ(mesh->tilesInUse(), 64);
    NavQueryOwner query(mesh.mesh);
    const dtQueryFilter filter = NavAllLayers();

    std::mt19937 random(185);
    std::uniform_real_distribution<float> across(-2.0F, 82.0F), up(-1.5F, 1.5F);
    struct Probe
    {
        float center[3];
        dtPolyId ref;
        float point[3];
    };
    std::vector<Probe> probes;
    int found = 0, ties = 0;
    const float extents[3] = {1.5F, 2.0F, 1.5F};
    for (int i = 0; i < 2000; ++i)
    {
        Probe probe = {{across(random), 0, across(random)}, 0, {0, 0, 0}};
        probe.center[1] = Rolling(probe.center[0], probe.center[2]) + up(random);
        ASSERT_EQ(query->findNearestPoly(probe.center, extents, filter, &probe.ref, probe.point), kDtSuccess);
        const NavTestSupport::NavBruteForceResult scan =
            NavTestSupport::NavBruteForceNearest(*query.query, probe.center, extents, filter);
        if (probe.ref != scan.ref)
        {
            // Only an exact tie may be broken differently.
            ASSERT_NE(scan.ref, 0u) << i;
            EXPECT_FLOAT_EQ(dtDistanceSq3D(probe.center, probe.point), scan.distanceSq) << i;
            ties++;
        }
        else
        {
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(probe.point[k], scan.point[k]) << i;
        }
        found += probe.ref != 0 ? 1 : 0;
        probes.push_back(probe);
    }
    EXPECT_GT(found, 1800) << "most probes lie over the mesh";
    EXPECT_LT(found, 2000) << "some lie beyond it";
    EXPECT_LT(ties, 20);

    // Every reference of the middle tile (3, 4) resolves again after it is
    // erased and inserted again with its old reference.
    const dtMeshTile* middle = mesh->tileAtCell(3, 4, 0);
    ASSERT_NE(middle, nullptr);
    const dtTileId middleRef = mesh->tileRefOf(middle);
    const int slot = static_cast<int>(middle - mesh->tileAtIndex(0));
    std::vector<dtPolyId> middleRefs;
    for (int i = 0; i < middle->header->polygonCount; ++i)
        middleRefs.push_back(middleRef | static_cast<dtPolyId>(i));
    std::vector<uint8_t> data(middle->data, middle->data + middle->dataSize);
    ASSERT_EQ(mesh->eraseTile(middleRef, nullptr, nullptr), kDtSuccess);
    for (dtPolyId ref : middleRefs)
        EXPECT_FALSE(mesh->isPolyRefValid(ref));
    dtTileId again = 0;
    ASSERT_EQ(mesh->insertTile(data.data(), static_cast<int>(data.size()), 0, middleRef, &again), kDtSuccess);
    EXPECT_EQ(again, middleRef);
    EXPECT_EQ(mesh->tileAtIndex(slot)->header->x, 3);
    for (dtPolyId ref : middleRefs)
        EXPECT_TRUE(mesh->isPolyRefValid(ref));
    int reanswered = 0;
    for (const Probe& probe : probes)
    {
        dtPolyId ref = 0;
        float point[3];
        query->findNearestPoly(probe.center, extents, filter, &ref, point);
        EXPECT_EQ(ref, probe.ref);
        reanswered += mesh->tileOfRef(ref & ~((1u << mesh->polygonBits()) - 1u)) == mesh->tileAtIndex(slot) ? 1 : 0;
    }
    EXPECT_GT(reanswered, 10) << "probes over the reinserted tile";
    // Its neighbours link to it again.
    const dtMeshTile* west = mesh->tileAtCell(2, 4, 0);
    int intoMiddle = 0;
    for (int p = 0; p < west->header->polygonCount; ++p)
        intoMiddle += NavCountLinks(west, p, [&](const dtPolyLink& l) { return l.side == 0; });
    EXPECT_EQ(intoMiddle, 4);
    unsigned char* back = nullptr;
    ASSERT_EQ(mesh->eraseTile(again, &back, nullptr), kDtSuccess);
    EXPECT_EQ(back, data.data());
}

namespace
{
// One query's answer: the polygon path and its corners.
struct NavEndToEndRoute
{
    dtResult result = 0;
    std::vector<dtPolyId> path;
    std::vector<float> points;
    std::vector<uint8_t> flags;
};

NavEndToEndRoute NavEndToEndPlan(dtNavMeshQuery* query, dtPolyId start, dtPolyId end, const float* a, const float* b,
                                 const dtQueryFilter& filter)
{
    NavEndToEndRoute route;
    dtResult r = query->beginPathSearch(start, end, a, b, filter);
    for (int slices = 0; (r & kDtInProgress) != 0 && slices < 1000; ++slices)
        r = query->stepPathSearch(10, nullptr);
    route.path.resize(256);
    int count = 0;
    route.result = query->finishPathSearch(route.path.data(), &count, 256);
    route.path.resize(count);
    if (count == 0)
        return route;
    route.points.resize(256 * 3);
    route.flags.resize(256);
    int corners = 0;
    query->buildStraightPath(a, b, route.path.data(), count, route.points.data(), route.flags.data(), nullptr,
                             &corners, 256);
    route.points.resize(corners * 3);
    route.flags.resize(corners);
    return route;
}
} // namespace

TEST_F(NavMeshEndToEndTest, PathQueriesOverTheWholeMesh)
{
    const std::vector<uint8_t> bytes = WriteAndReadBack();
    NavMeshOwner mesh;
    ASSERT_EQ(mesh->initFromTileSet(bytes.data(), static_cast<int>(bytes.size())), kDtSuccess);
    NavQueryOwner query(mesh.mesh, 2048);
    ASSERT_NE(query.query, nullptr);
    const dtQueryFilter filter = NavAllLayers();
    const float extents[3] = {1.5F, 2.0F, 1.5F};
    std::mt19937 random(186);
    // Ends within tiles 0 ... 5 on both axes, away from the tile (7, 7) that is reloaded below.
    std::uniform_real_distribution<float> across(0.5F, 59.5F);
    struct Query
    {
        float a[3], b[3];
        dtPolyId start, end;
        NavEndToEndRoute route;
    };
    std::vector<Query> queries;
    while (queries.size() < 200)
    {
        Query q;
        const float pa[3] = {across(random), 0, across(random)}, pb[3] = {across(random), 0, across(random)};
        query->findNearestPoly(pa, extents, filter, &q.start, q.a);
        query->findNearestPoly(pb, extents, filter, &q.end, q.b);
        ASSERT_NE(q.start, 0u);
        ASSERT_NE(q.end, 0u);
        q.route = NavEndToEndPlan(query.query, q.start, q.end, q.a, q.b, filter);
        // Every polygon is reachable and the pool holds the whole mesh.
        ASSERT_EQ(q.route.result, kDtSuccess) << queries.size();
        ASSERT_FALSE(q.route.path.empty());
        EXPECT_EQ(q.route.path.front(), q.start);
        EXPECT_EQ(q.route.path.back(), q.end);
        for (size_t i = 0; i + 1 < q.route.path.size(); ++i)
        {
            float left[3], right[3];
            EXPECT_EQ(query->portalBetween(q.route.path[i], q.route.path[i + 1], left, right, nullptr, nullptr),
                      kDtSuccess)
                << queries.size() << " " << i;
        }
        ASSERT_GE(q.route.flags.size(), 1u);
        EXPECT_EQ(q.route.flags.back(), kDtStraightPathEnd);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(q.route.points[q.route.points.size() - 3 + k], q.b[k]);
        if (q.start != q.end)
        {
            EXPECT_EQ(q.route.flags.front(), kDtStraightPathStart);
        }
        // The benchmark's plain A* over the same graph and costs agrees on the way.
        const NavTestSupport::NavPlainAStarResult plain =
            NavTestSupport::NavPlainAStar(*query.query, q.start, q.end, q.a, q.b, filter);
        EXPECT_TRUE(plain.reached);
        EXPECT_EQ(plain.path.size(), q.route.path.size()) << queries.size();
        queries.push_back(q);
    }

    // Erasing and reinserting an unrelated tile between queries changes no answer.
    const int farSlot = static_cast<int>(mesh->tileAtCell(7, 7, 0) - mesh->tileAtIndex(0));
    for (const Query& q : queries)
    {
        ASSERT_EQ(mesh->reloadTileFromSet(bytes.data(), static_cast<int>(bytes.size()), farSlot), kDtSuccess);
        const NavEndToEndRoute again = NavEndToEndPlan(query.query, q.start, q.end, q.a, q.b, filter);
        EXPECT_EQ(again.result, q.route.result);
        EXPECT_EQ(again.path, q.route.path);
        EXPECT_EQ(again.points, q.route.points);
        EXPECT_EQ(again.flags, q.route.flags);
    }

    // A run-time connection from a point of tile (2, 2) into tile (3, 2), free to take, shortens the way.
    const float pa[3] = {21, 0, 25.6F}, pb[3] = {39, 0, 25.6F};
    Query q;
    query->findNearestPoly(pa, extents, filter, &q.start, q.a);
    query->findNearestPoly(pb, extents, filter, &q.end, q.b);
    const NavEndToEndRoute before = NavEndToEndPlan(query.query, q.start, q.end, q.a, q.b, filter);
    ASSERT_EQ(before.result, kDtSuccess);
    // The connection's ends lie a little inside the two ends of the query.
    const float ca[3] = {22.2F, 0, 25.6F}, cb[3] = {37.8F, 0, 25.6F};
    float landA[3], landB[3];
    dtPolyId onA = 0, onB = 0;
    query->findNearestPoly(ca, extents, filter, &onA, landA);
    query->findNearestPoly(cb, extents, filter, &onB, landB);
    ASSERT_EQ(onA, q.start);
    ASSERT_EQ(onB, q.end);
    const dtPolyId connection = mesh->addRuntimeOffMeshLink(landA, landB, 1, false, 0);
    ASSERT_NE(connection, 0u);
    ASSERT_EQ(mesh->setOffMeshCost(connection, 0), kDtSuccess);
    const NavEndToEndRoute after = NavEndToEndPlan(query.query, q.start, q.end, q.a, q.b, filter);
    ASSERT_EQ(after.result, kDtSuccess);
    EXPECT_EQ(after.path, (std::vector<dtPolyId>{q.start, connection, q.end}));
    EXPECT_LT(after.path.size(), before.path.size());
    // Its corners: the start, the connection's entry (marked), its landing and the end.
    ASSERT_EQ(after.flags.size(), 4u);
    EXPECT_EQ(after.flags[1], kDtStraightPathOffMesh);
}
