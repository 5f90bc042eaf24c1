// Off-mesh connections of the mesh: stored ones switched, costed and read
// back, run-time ones placed, linked, grown, removed and searched through,
// and the change counter.
#include <algorithm>
#include <limits>
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"

using namespace NavTest;

namespace
{
// Fixture for tests that work on one mesh: a test writes soup tiles into a tile set with the
// default layout, loads it, and then names polygons by tile cell and polygon number. In the flat
// grids the tests load, a tile is 10 wide with 4 x 4 squares of 2.5, and square j * 4 + i holds
// column i along x and row j along z.
class NavOffMeshTest : public NavRuntimeTest
{
protected:
    NavTileSetLayout layout;
    NavMeshOwner mesh;

    static float Flat(float, float) { return 0.0F; }
    dtResult Load(const std::vector<NavSoupTile>& tiles) { return NavLoad(mesh.mesh, WriteNavTileSet(layout, tiles)); }
    const dtMeshTile* At(int x, int y) { return mesh->tileAtCell(x, y, 0); }
    // Joins a polygon number to a tile's reference with a plain OR, which works because the
    // polygon number occupies the low bits and the tile's own reference leaves them zero. The tile
    // must be loaded in layer 0 of that cell.
    dtPolyId Ref(int x, int y, int polygon) { return mesh->tileRefOf(At(x, y)) | static_cast<dtPolyId>(polygon); }

    // Collects the run-time links of one polygon or connection in list order, which the first test
    // depends on. The links are copied, so a result stays readable after the mesh has changed its
    // lists.
    std::vector<dtPolyLink> RuntimeLinks(const dtMeshTile* tile, dtPolyId ref)
    {
        std::vector<dtPolyLink> links;
        for (const dtPolyLink* l = mesh->firstRuntimeLink(tile, ref); l != nullptr; l = mesh->nextRuntimeLink(tile, l))
            links.push_back(*l);
        return links;
    }

    // Two islands in one tile, x 0 ... 4 and 6 ... 10, each four strips of 2.5 along z.
    std::vector<NavSoupTile> Islands()
    {
        // Strips 0 to 3 are the near island and 4 to 7 the far one, each counted along z, so strip
        // j faces strip j + 4 across the gap. No edge is shared over x 4 to 6, so ground links
        // alone can't join the islands.
        std::vector<NavSoupPolygon> polygons;
        for (int j = 0; j < 4; ++j)
            polygons.push_back(NavSquare(0, j * 2.5F, 4, (j + 1) * 2.5F));
        for (int j = 0; j < 4; ++j)
            polygons.push_back(NavSquare(6, j * 2.5F, 10, (j + 1) * 2.5F));
        return {NavTileOf(0, 0, polygons)};
    }

    // Runs a whole search and returns whatever path it finishes with. Start and end must be
    // different polygons, since a search within one polygon is done at once and does not begin as
    // in progress.
    std::vector<dtPolyId> FindPath(dtNavMeshQuery* query, dtPolyId start, dtPolyId end, const float* a,
                                   const float* b, const dtQueryFilter& filter)
    {
        EXPECT_EQ(query->beginPathSearch(start, end, a, b, filter), kDtInProgress);
        // Bounds the search to 100 slices of 10 iterations, so a search that does not end fails
        // its test instead of hanging it.
        for (int i = 0; i < 100 && (query->stepPathSearch(10, nullptr) & kDtInProgress) != 0; ++i)
        {
        }
        std::vector<dtPolyId> path(32);
        int count = 0;
        // The result is not checked: a partial path comes back like a complete one, and callers
        // tell them apart by the last reference.
        query->finishPathSearch(path.data(), &count, 32);
        path.resize(count);
        return path;
    }
};
} // namespace

TEST_F(NavOffMeshTest, RuntimeConnectionInsideItsStartTileLandsBothEndsThere)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 2, 1, 4, Flat)), kDtSuccess);
    // The start lies in square 0. The end lies in square 15, as 8.7 / 2.5 gives column 3 and row
    // 3, and it floats 0.2 above the floor to show that landing pulls it down to the surface.
    const float start[3] = {1, 0, 1}, end[3] = {8.7F, 0.2F, 8.7F};
    const dtPolyId ref = mesh->addRuntimeOffMeshLink(start, end, 42, true, 3);
    ASSERT_NE(ref, 0u);
    int slot = -1, index = -1;
    ASSERT_TRUE(mesh->runtimeRefSplit(ref, &slot, &index));
    EXPECT_EQ(&*mesh->tileAtIndex(slot), At(0, 0));
    EXPECT_EQ(index, 0);
    // The tile's own polygons take numbers 0 to 15, so the first run-time connection, index 0, is
    // numbered 16.
    EXPECT_EQ(mesh->polygonIndexOf(ref), 16u);
    const dtRuntimeOffMeshLink* connection = mesh->runtimeLinkOfRef(ref);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->record.side, kDtInsideSide);
    // Minus one stands for no override, so the layer's cost applies until a cost is set.
    EXPECT_EQ(connection->record.costOverride, -1.0F);
    EXPECT_EQ(connection->record.radius, 0.5F);
    // The layer number 3 becomes the bit 1 << 3.
    EXPECT_EQ(connection->layerMask, 8u);
    EXPECT_FLOAT_EQ(connection->landedEnd[1], 0.0F);
    // Its own list: E (edge 1) in front of S (edge 0), both in the start tile.
    const std::vector<dtPolyLink> own = RuntimeLinks(At(0, 0), ref);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].target, Ref(0, 0, 15));
    EXPECT_EQ(own[0].edge, 1);
    EXPECT_EQ(own[1].target, Ref(0, 0, 0));
    EXPECT_EQ(own[1].edge, 0);
    // The start polygon has to carry a link to the connection as well, or a search standing on the
    // ground could not step onto it.
    const std::vector<dtPolyLink> fromS = RuntimeLinks(At(0, 0), Ref(0, 0, 0));
    ASSERT_EQ(fromS.size(), 1u);
    EXPECT_EQ(fromS[0].target, ref);
    EXPECT_EQ(fromS[0].side, kDtInsideSide);
    // The way back from E: side (255 + 4) & 7.
    const std::vector<dtPolyLink> back = RuntimeLinks(At(0, 0), Ref(0, 0, 15));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].target, ref);
    EXPECT_EQ(back[0].edge, 1);
    EXPECT_EQ(back[0].side, 3);
    // Square 15 can enter because the connection runs both ways; square 5 touches neither end.
    EXPECT_TRUE(mesh->isRuntimeLinkReachable(Ref(0, 0, 15), ref));
    EXPECT_FALSE(mesh->isRuntimeLinkReachable(Ref(0, 0, 5), ref));

    uint32_t userId = 0;
    EXPECT_EQ(mesh->offMeshUserId(ref, &userId), kDtSuccess);
    EXPECT_EQ(userId, 42u);
    // Coming from the end side the end comes first.
    float first[3], second[3];
    ASSERT_EQ(mesh->offMeshEndPoints(Ref(0, 0, 15), ref, first, second), kDtSuccess);
    EXPECT_FLOAT_EQ(first[0], 8.7F);
    EXPECT_FLOAT_EQ(second[0], 1.0F);
    ASSERT_EQ(mesh->offMeshEndPoints(Ref(0, 0, 0), ref, first, second), kDtSuccess);
    EXPECT_FLOAT_EQ(first[0], 1.0F);
    // The order of the end points follows from the polygon one comes from, so a polygon that is
    // not linked to the connection has no answer.
    EXPECT_EQ(mesh->offMeshEndPoints(Ref(0, 0, 5), ref, first, second), kDtFailure);

    // Removal has to clear three lists: the connection's own and those of the ground polygons at
    // both ends. A link left in a ground list would lead to a freed record.
    mesh->removeRuntimeOffMeshLink(ref);
    EXPECT_TRUE(RuntimeLinks(At(0, 0), Ref(0, 0, 0)).empty());
    EXPECT_TRUE(RuntimeLinks(At(0, 0), Ref(0, 0, 15)).empty());
    EXPECT_TRUE(RuntimeLinks(At(0, 0), ref).empty());
    // Read after the first removal, so that the comparison below covers the second one alone.
    const uint32_t counter = mesh->changeCounter();
    // A second removal of the same reference changes nothing.
    mesh->removeRuntimeOffMeshLink(ref);
    EXPECT_EQ(mesh->changeCounter(), counter);
}

TEST_F(NavOffMeshTest, PlacementFailures)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 3, 1, 4, Flat)), kDtSuccess);
    struct Case
    {
        const char* name;
        float start[3];
        float end[3];
        bool placed;
    };
    // The grid is three tiles in a row, x 0 to 30. The first case crosses from tile 0 into its
    // neighbour, the second would skip tile 1, the third starts below z 0 where no tile lies, and
    // the last hangs its end 0.8 above the flat floor.
    const std::vector<Case> cases = {
        {"into the next tile", {8, 0, 5}, {12, 0, 5}, true},
        {"two cells away", {5, 0, 5}, {25, 0, 5}, false},
        {"start outside every tile", {5, 0, -15}, {5, 0, 5}, false},
        {"end above the climb", {5, 0, 5}, {6, 0.8F, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mesh->addRuntimeOffMeshLink(c.start, c.end, 0, true, 0) != 0, c.placed) << c.name;
    NavMeshOwner empty;
    const float p[3] = {1, 0, 1};
    // A mesh without tiles has no ground for either end and answers the null reference.
    EXPECT_EQ(empty->addRuntimeOffMeshLink(p, p, 0, false, 0), 0u);

    // Past a corner of the surface: the box finds the polygon, but its nearest point lies beyond the radius.
    NavMeshOwner corner;
    ASSERT_EQ(NavLoad(corner.mesh, WriteNavTileSet(layout, {NavTileOf(0, 0, {NavSquare(0, 0, 4, 7.5F)})})),
              kDtSuccess);
    // The surface ends at (4, 7.5) and the landing radius is 0.5. The first point is off by 0.4 on
    // both axes, a distance of about 0.57, and is refused; the second is off by 0.3 and 0.1, about
    // 0.32, and lands.
    const float beyond[3] = {4.4F, 0, 7.9F}, within[3] = {4.3F, 0, 7.6F};
    EXPECT_EQ(corner->addRuntimeOffMeshLink(p, beyond, 0, false, 0), 0u);
    EXPECT_NE(corner->addRuntimeOffMeshLink(p, within, 0, false, 0), 0u);
}

TEST_F(NavOffMeshTest, ReturnLinkAcrossTilesCarriesTheOppositeSideAndGoesWithItsTile)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 2, 1, 4, Flat)), kDtSuccess);
    // The start is in square 11 of tile 0 and the end in square 8 of tile 1: x 12 is column 0
    // there, and z 6 is row 2.
    const float start[3] = {8, 0, 6}, end[3] = {12, 0, 6};
    const dtPolyId ref = mesh->addRuntimeOffMeshLink(start, end, 0, true, 0);
    ASSERT_NE(ref, 0u);
    // Side 0 leads from the start tile towards larger x; the way back carries (0 + 4) & 7 = 4.
    EXPECT_EQ(mesh->runtimeLinkOfRef(ref)->record.side, 0);
    const std::vector<dtPolyLink> back = RuntimeLinks(At(1, 0), Ref(1, 0, 8));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].side, 4);
    // Erasing the start tile drops the way back from its neighbour.
    ASSERT_EQ(mesh->eraseTile(mesh->tileRefOf(At(0, 0)), nullptr, nullptr), kDtSuccess);
    EXPECT_TRUE(RuntimeLinks(At(1, 0), Ref(1, 0, 8)).empty());
    EXPECT_EQ(mesh->runtimeLinkOfRef(ref), nullptr);
}

TEST_F(NavOffMeshTest, CostsUserIdsAndSwitchingOfStoredConnections)
{
    NavSoupTile tile = NavGridSoup(layout, 1, 1, 4, Flat)[0];
    NavSoupConnection stored;
    stored.start = {1, 0, 1};
    stored.end = {8.75F, 0, 8.75F};
    stored.layer = 3;
    stored.userId = 7;
    tile.connections.push_back(stored);
    std::vector<uint8_t> data = WriteNavTile(layout, tile);
    // Bits the polygon held before it was switched on.
    NavPut<uint32_t>(data, NavSectionsOf(data).polygons + 16 * 36 + 28, 0xFFu);
    ASSERT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, std::vector<NavTileSetEntry>{{NavTileRef(layout, 0), data}})),
              kDtSuccess);
    const dtPolyId storedRef = mesh->offMeshRefOf(0, 0);
    EXPECT_EQ(mesh->offMeshIndexOfRef(storedRef), 0);
    EXPECT_EQ(mesh->offMeshIndexOfRef(Ref(0, 0, 3)), -1);
    const float a[3] = {2, 0, 2}, b[3] = {6, 0, 6};
    // One way from square 0 to square 10, on layer 1, so its mask is 2.
    const dtPolyId runtimeRef = mesh->addRuntimeOffMeshLink(a, b, 9, false, 1);
    ASSERT_NE(runtimeRef, 0u);

    struct CostCase
    {
        dtPolyId ref;
        float cost;
        float stored;
    };
    // Any negative cost is kept as -1, while 0 is a real override that makes the connection free.
    // The order matters: the stored connection is left at 2.5 and the run-time one at 0, which the
    // traversal costs further down rely on.
    for (const CostCase& c : std::vector<CostCase>{{storedRef, -5, -1}, {storedRef, 0, 0}, {storedRef, 2.5F, 2.5F},
                                                   {runtimeRef, -5, -1}, {runtimeRef, 0, 0}})
    {
        EXPECT_EQ(mesh->setOffMeshCost(c.ref, c.cost), kDtSuccess);
        const dtOffMeshRecord* record = nullptr;
        // The two kinds of connection keep their records in different places, so each is looked up
        // by its own call.
        if (c.ref == storedRef)
            ASSERT_TRUE(mesh->offMeshRecordOfRef(c.ref, &record, nullptr));
        else
            record = &mesh->runtimeLinkOfRef(c.ref)->record;
        EXPECT_EQ(record->costOverride, c.stored) << c.cost;
    }
    EXPECT_EQ(mesh->setOffMeshCost(Ref(0, 0, 3), 1), kDtFailure);

    EXPECT_EQ(mesh->setOffMeshUserId(storedRef, 11), kDtSuccess);
    uint32_t userId = 0;
    EXPECT_EQ(mesh->offMeshUserId(storedRef, &userId), kDtSuccess);
    EXPECT_EQ(userId, 11u);
    // A run-time connection gets its user id when it is added; unlike its cost, the id can't be
    // changed afterwards.
    EXPECT_EQ(mesh->setOffMeshUserId(runtimeRef, 1), kDtFailure);
    EXPECT_EQ(mesh->offMeshUserId(Ref(0, 0, 3), &userId), kDtFailure);

    NavQueryOwner query(mesh.mesh);
    dtQueryFilter filter = NavAllLayers();
    const dtPolygon* polygon = nullptr;
    // The polygon pointer is fetched once and looks into the mesh, so the checks after each switch
    // see the current mask.
    ASSERT_TRUE(mesh->offMeshRecordOfRef(storedRef, nullptr, &polygon));
    EXPECT_EQ(mesh->setOffMeshActive(storedRef, false), kDtSuccess);
    // Switching off works by emptying the layer mask, so no filter mask can match. Switching on
    // builds the mask anew from the record's layer 3, giving 8 and not the 0xFF written into the
    // data.
    EXPECT_EQ(polygon->layerMask, 0u);
    EXPECT_FALSE(query->passesFilter(storedRef, filter));
    EXPECT_EQ(mesh->setOffMeshActive(storedRef, true), kDtSuccess);
    EXPECT_EQ(polygon->layerMask, 8u);
    EXPECT_TRUE(query->passesFilter(storedRef, filter));
    EXPECT_EQ(mesh->setOffMeshActive(Ref(0, 0, 3), true), kDtFailure);
    // The run-time connection passes on its own layer bit.
    filter.layerMask = 2;
    EXPECT_TRUE(query->passesFilter(runtimeRef, filter));
    filter.layerMask = 1;
    EXPECT_FALSE(query->passesFilter(runtimeRef, filter));
    // The cost is answered although the filter's mask has just refused this connection:
    // traversalCost does not look at the mask, so callers have to ask passesFilter as well.
    EXPECT_EQ(query->traversalCost(runtimeRef, filter), 0.0F);
    // With the override withdrawn, the filter's cost for layer 1 counts; the stored connection
    // keeps its own 2.5 whatever the filter says.
    mesh->setOffMeshCost(runtimeRef, -1);
    filter.layerCosts[1] = 4.0F;
    EXPECT_EQ(query->traversalCost(runtimeRef, filter), 4.0F);
    EXPECT_EQ(query->traversalCost(storedRef, filter), 2.5F);
    // A polygon number beyond the tile's range gets the largest cost instead of being read out of
    // bounds.
    EXPECT_EQ(query->traversalCost(Ref(0, 0, 99), filter), kDtLargestFloat);

    // A stored connection's end points, from either side.
    float first[3], second[3];
    ASSERT_EQ(mesh->offMeshEndPoints(Ref(0, 0, 0), storedRef, first, second), kDtSuccess);
    EXPECT_FLOAT_EQ(first[0], 1.0F);
    ASSERT_EQ(mesh->offMeshEndPoints(Ref(0, 0, 15), storedRef, first, second), kDtSuccess);
    EXPECT_FLOAT_EQ(first[0], 8.75F);
    EXPECT_EQ(mesh->offMeshEndPoints(Ref(0, 0, 0), Ref(0, 0, 3), first, second), kDtFailure);
}

TEST_F(NavOffMeshTest, StoredCostOverrideOfNoSettableValueUsesTheLayerCost)
{
    // A bidirectional connection along the near island, whose ground joins its two ends as well, and an end on
    // the far island: the search has to empty its heap. A negative cost would make the round trip ever cheaper,
    // and NaN leaves the totals unordered, so the heap would never empty.
    NavSoupTile tile = Islands()[0];
    NavSoupConnection stored;
    stored.start = {1, 0, 1};
    stored.end = {3, 0, 8.75F};
    stored.bidirectional = true;
    stored.layer = 2;
    tile.connections.push_back(stored);
    // Written once and copied for each cost, so the cost patched in is the one difference between
    // the loads.
    const std::vector<uint8_t> clean = WriteNavTile(layout, tile);
    dtQueryFilter filter = NavAllLayers();
    filter.layerCosts[2] = 0.5F;
    const float a[3] = {1, 0, 1}, b[3] = {9, 0, 9};
    // Apart from -1 itself these values can't come from setOffMeshCost, which turns negatives into
    // -1, so they are written straight into the tile data.
    for (const float cost : {-1.0F, -5.0F, -1e30F, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(cost);
        std::vector<uint8_t> data = clean;
        NavPut<float>(data, NavSectionsOf(data).offMesh + 28, cost);
        NavMeshOwner loaded;
        const std::vector<NavTileSetEntry> entries{{NavTileRef(layout, 0), data}};
        ASSERT_EQ(NavLoad(loaded.mesh, WriteNavTileSet(layout, entries)), kDtSuccess);
        const dtPolyId storedRef = loaded->offMeshRefOf(0, 0);
        const dtPolyId first = loaded->tileRefOf(loaded->tileAtCell(0, 0, 0));
        NavQueryOwner query(loaded.mesh, 256);
        // Each of the four values has to read as no override and give the layer's 0.5.
        EXPECT_EQ(query->traversalCost(storedRef, filter), 0.5F);
        ASSERT_EQ(query->beginPathSearch(first, first | 7u, a, b, filter), kDtInProgress);
        int done = 0;
        EXPECT_EQ(query->stepPathSearch(100000, &done) & kDtInProgress, 0u);
        // There are eight strips and one connection, so a search that settles its nodes passes
        // well below 100 iterations. The pool of 256 nodes leaves running out of nodes no part in
        // how it ends.
        EXPECT_LT(done, 100);
        std::vector<dtPolyId> path(32);
        int count = 0;
        // Partial, because the far island can't be reached from here.
        EXPECT_EQ(query->finishPathSearch(path.data(), &count, 32), kDtSuccess | kDtPartialResult);
        path.resize(static_cast<size_t>(count));
        // At the layer's half cost the connection is the cheapest way to the strip nearest the end.
        EXPECT_EQ(path, (std::vector<dtPolyId>{first, storedRef, first | 3u}));
    }
}

TEST_F(NavOffMeshTest, ChangeCounterWrapsToOneAndClearingLeavesIt)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 1, 1, 4, Flat)), kDtSuccess);
    // Loading the one tile counts as the first change.
    EXPECT_EQ(mesh->changeCounter(), 1u);
    // At the largest value the next change would give 0; the counter skips that and goes on at 1.
    mesh->setChangeCounter(0xFFFFFFFFu);
    const float a[3] = {1, 0, 1}, b[3] = {6, 0, 6};
    const dtPolyId ref = mesh->addRuntimeOffMeshLink(a, b, 0, true, 0);
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(mesh->changeCounter(), 1u);
    mesh->clearRuntimeOffMeshLinks();
    EXPECT_EQ(mesh->changeCounter(), 1u);
    EXPECT_TRUE(RuntimeLinks(At(0, 0), Ref(0, 0, 0)).empty());
    EXPECT_TRUE(RuntimeLinks(At(0, 0), ref).empty());
    // The table answers -1 rather than 0, the same as for a tile whose pool could not be made.
    EXPECT_EQ(mesh->runtimeLinkTable(0).connectionsInUse, -1);
    // Every record is free again: a new connection takes the first.
    EXPECT_EQ(mesh->addRuntimeOffMeshLink(a, b, 0, true, 0), ref);
    EXPECT_EQ(mesh->changeCounter(), 2u);
}

TEST_F(NavOffMeshTest, FifthConnectionGrowsThePoolAndKeepsTheFirstFour)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 1, 1, 4, Flat)), kDtSuccess);
    std::vector<dtPolyId> refs;
    for (int i = 0; i < 5; ++i)
    {
        // Five parallel connections at x 1 to 5, from z 1 to z 8, with the user ids 100 to 104 to
        // tell them apart after the pool has moved.
        const float a[3] = {1.0F + i, 0, 1}, b[3] = {1.0F + i, 0, 8};
        refs.push_back(mesh->addRuntimeOffMeshLink(a, b, 100u + i, false, 0));
        ASSERT_NE(refs.back(), 0u) << i;
        EXPECT_EQ(mesh->runtimeLinkTable(0).connectionCapacity, i < 4 ? 4 : 8) << i;
    }
    // A one-way connection takes three links, its own two and the one on its start polygon. Five
    // of them need 15, which 16 can hold.
    EXPECT_EQ(mesh->runtimeLinkTable(0).linkCapacity, 16);
    for (int i = 0; i < 5; ++i)
    {
        uint32_t userId = 0;
        EXPECT_EQ(mesh->offMeshUserId(refs[i], &userId), kDtSuccess);
        EXPECT_EQ(userId, 100u + i);
        // The links must survive the growth along with the records, or the first four connections
        // would keep their ids but lead nowhere.
        EXPECT_EQ(RuntimeLinks(At(0, 0), refs[i]).size(), 2u);
    }
}

TEST_F(NavOffMeshTest, PoolThatCannotGrowAddsNothing)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 1, 1, 4, Flat)), kDtSuccess);
    const float a[3] = {1, 0, 1}, b[3] = {6, 0, 6};
    const uint32_t counter = mesh->changeCounter();
    {
        // The allocator is in force for this block only, so the last call of the test allocates
        // normally again.
        NavRecordingAllocator allocator;
        // Requests count from 0, so the first is granted and the second refused. The add then has
        // to give back what it already holds.
        allocator.refuseAt = 1;
        EXPECT_EQ(mesh->addRuntimeOffMeshLink(a, b, 0, true, 0), 0u);
    }
    EXPECT_EQ(mesh->changeCounter(), counter);
    EXPECT_EQ(mesh->runtimeLinkTable(0).connectionsInUse, -1);
    EXPECT_TRUE(RuntimeLinks(At(0, 0), Ref(0, 0, 0)).empty());
    EXPECT_NE(mesh->addRuntimeOffMeshLink(a, b, 0, true, 0), 0u);
}

TEST_F(NavOffMeshTest, PathThroughRuntimeConnectionPassesItAndCostsItsOverride)
{
    ASSERT_EQ(Load(Islands()), kDtSuccess);
    NavQueryOwner query(mesh.mesh, 128);
    const dtQueryFilter filter = NavAllLayers();
    const float a[3] = {1, 0, 1}, b[3] = {9, 0, 1};
    // No way across yet: the path ends on the near island.
    EXPECT_EQ(FindPath(query.query, Ref(0, 0, 0), Ref(0, 0, 4), a, b, filter).back(), Ref(0, 0, 0));

    // The low connection joins strips 0 and 4 next to the start and the end. The high one joins
    // strips 3 and 7 at the other end of the islands, so using it means walking the length of
    // both.
    const float lowA[3] = {3.5F, 0, 1}, lowB[3] = {6.5F, 0, 1};
    const float highA[3] = {3.5F, 0, 9}, highB[3] = {6.5F, 0, 9};
    const dtPolyId low = mesh->addRuntimeOffMeshLink(lowA, lowB, 0, false, 0);
    const dtPolyId high = mesh->addRuntimeOffMeshLink(highA, highB, 0, false, 0);
    ASSERT_NE(low, 0u);
    ASSERT_NE(high, 0u);
    EXPECT_EQ(FindPath(query.query, Ref(0, 0, 0), Ref(0, 0, 4), a, b, filter),
              (std::vector<dtPolyId>{Ref(0, 0, 0), low, Ref(0, 0, 4)}));
    // A connection's heuristic: the distance from the end to its nearer end point, without the 0.999 factor.
    const dtSearchNode* node = query->mainPool().findNode(low);
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->total - node->cost, 2.5F, 1e-5F);
    // Made dear, the near connection gives way to the far one.
    mesh->setOffMeshCost(low, 1000);
    const std::vector<dtPolyId> around = FindPath(query.query, Ref(0, 0, 0), Ref(0, 0, 4), a, b, filter);
    ASSERT_GE(around.size(), 3u);
    EXPECT_EQ(around.front(), Ref(0, 0, 0));
    EXPECT_EQ(around.back(), Ref(0, 0, 4));
    EXPECT_NE(std::find(around.begin(), around.end(), high), around.end());
    EXPECT_EQ(std::find(around.begin(), around.end(), low), around.end());
    // One way only: from the far island there is no way back.
    const std::vector<dtPolyId> back = FindPath(query.query, Ref(0, 0, 4), Ref(0, 0, 0), b, a, filter);
    EXPECT_EQ(back.back(), Ref(0, 0, 4));

    // The portal of a run-time connection is its landed point.
    float left[3], right[3];
    // Preset to a value that is neither type, to show that both are written: 0 for ground, 1 for a
    // connection.
    uint8_t fromType = 9, toType = 9;
    ASSERT_EQ(query->portalBetween(Ref(0, 0, 0), low, left, right, &fromType, &toType), kDtSuccess);
    EXPECT_EQ(fromType, 0);
    EXPECT_EQ(toType, 1);
    // Left and right fall together, as a connection is entered at a point and not across an edge.
    EXPECT_FLOAT_EQ(left[0], 3.5F);
    EXPECT_FLOAT_EQ(right[0], 3.5F);
    ASSERT_EQ(query->portalBetween(low, Ref(0, 0, 4), left, right, &fromType, &toType), kDtSuccess);
    EXPECT_FLOAT_EQ(left[0], 6.5F);
    // Strip 1 has no link to the low connection, so there is no portal between them.
    EXPECT_EQ(query->portalBetween(Ref(0, 0, 1), low, left, right, nullptr, nullptr), kDtFailure);
}
