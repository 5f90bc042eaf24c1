// The query object's path search: creation and its node counts, the node
// pool's hash, the open heap's order, where nodes enter polygons, the sliced
// search's results and its finish operations.
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"

using namespace NavTest;

namespace
{
// Fixture for the query tests: one mesh loaded from soup tiles, polygons named by tile cell and
// number, and a helper that drives a sliced search to its end.
class NavPathSearchTest : public NavRuntimeTest
{
protected:
    NavTileSetLayout layout;
    NavMeshOwner mesh;

    static float Flat(float, float) { return 0.0F; }
    dtResult Load(const std::vector<NavSoupTile>& tiles) { return NavLoad(mesh.mesh, WriteNavTileSet(layout, tiles)); }
    dtPolyId Ref(int x, int y, int polygon)
    {
        return mesh->tileRefOf(mesh->tileAtCell(x, y, 0)) | static_cast<dtPolyId>(polygon);
    }
    // Steps until the search is no longer in progress (bounded).
    static dtResult StepToEnd(dtNavMeshQuery* query)
    {
        dtResult r = 0;
        for (int i = 0; i < 10000; ++i)
        {
            r = query->stepPathSearch(10, nullptr);
            if ((r & kDtInProgress) == 0)
                break;
        }
        return r;
    }
};

// One row of the outcome table: the sizes and filter mask a search gets, and the results that its
// begin and its finish must give.
struct NavSearchCase
{
    const char* name;
    int maxNodes;
    int maxPath;
    uint32_t mask;
    // Start and end as (tile x, polygon), the end's position.
    int startTile, startPolygon, endTile, endPolygon;
    float endPos[3];
    dtResult begin;
    dtResult finish;
    // The expected path as pairs of tile x and polygon. For a partial result the last pair alone
    // is compared, and an empty list leaves even that out.
    std::vector<std::pair<int, int>> path;
};
} // namespace

TEST_F(NavPathSearchTest, CreationRefusesNodeCountsThePoolCannotHold)
{
    struct Case
    {
        int maxNodes;
        bool made;
        int buckets;
    };
    // The bucket count is a quarter of the nodes, rounded down and then raised to a power of two:
    // 9 gives 2, and 65535 gives 16383 and so 16384. Counts 1 to 3 would give no bucket and are
    // refused, while 0 is accepted as a query without a main pool. 65535 is the largest count
    // accepted.
    for (const Case& c : std::vector<Case>{{-1, false, 0}, {0, true, 0}, {1, false, 0}, {3, false, 0}, {4, true, 1},
                                           {9, true, 2}, {2048, true, 512}, {65535, true, 16384}, {65536, false, 0}})
    {
        dtNavMeshQuery* query = createNavMeshQuery(mesh.mesh, c.maxNodes);
        EXPECT_EQ(query != nullptr, c.made) << c.maxNodes;
        if (query != nullptr)
        {
            EXPECT_EQ(query->mainPool().capacity(), c.maxNodes) << c.maxNodes;
            EXPECT_EQ(query->mainPool().bucketCount(), c.buckets) << c.maxNodes;
        }
        // Reached for the refused counts too, so destroying a null query has to be harmless.
        destroyNavMeshQuery(query);
    }
}

TEST_F(NavPathSearchTest, FailedAllocationsDuringCreationFreeWhatWasMade)
{
    // The object, the small pool's three arrays, the main pool's three and the heap.
    for (int refuseAt = 0; refuseAt < 8; ++refuseAt)
    {
        NavRecordingAllocator allocator;
        // Each round refuses a later request, so creation fails once at each of its eight steps
        // and has to undo a different amount of work.
        allocator.refuseAt = refuseAt;
        EXPECT_EQ(createNavMeshQuery(mesh.mesh, 16), nullptr) << refuseAt;
    }
    NavRecordingAllocator allocator;
    dtNavMeshQuery* query = createNavMeshQuery(mesh.mesh, 16);
    EXPECT_NE(query, nullptr);
    // Ties the loop's bound to the code: if creation gains or loses an allocation, this count
    // fails and the bound of 8 has to change with it.
    EXPECT_EQ(allocator.requests, 8);
    destroyNavMeshQuery(query);
}

TEST_F(NavPathSearchTest, BucketHashFollowsItsSteps)
{
    // Worked out independently: ~(r * 0x7FFF), ^>>10, *9, ^>>6, +~(<<11), ^>>16, all 32-bit.
    struct Case
    {
        dtPolyId ref;
        uint32_t hash;
    };
    // Reference 0 step by step: ~0 is 0xFFFFFFFF, the first shift leaves 0xFFC00000, times 9 is
    // 0xFDC00000, the next shift gives 0xFE370000, adding ~(x << 11) = 0x47FFFFFF wraps to
    // 0x4636FFFF, and the last shift gives 0x4636B9C9.
    for (const Case& c : std::vector<Case>{
             {0u, 0x4636b9c9u}, {1u, 0x62baf5a0u}, {0x12345u, 0x68b51789u}, {0xdeadbeefu, 0xcd42a50du}})
        EXPECT_EQ(dtNodeHash(c.ref), c.hash) << c.ref;
}

TEST_F(NavPathSearchTest, NodePoolKeepsOneNodePerReferenceUntilFull)
{
    dtSearchNodePool pool;
    // Three nodes in two buckets: at least two of the references must share a bucket, so the
    // lookups have to follow a chain.
    ASSERT_TRUE(pool.init(3, 2));
    dtSearchNode* a = pool.getNode(7);
    ASSERT_NE(a, nullptr);
    // Marks the node, so the check after the clear can tell a reset node from a stale one.
    a->cost = 5.0F;
    EXPECT_EQ(pool.getNode(7), a);
    EXPECT_EQ(pool.findNode(7), a);
    EXPECT_EQ(pool.findNode(8), nullptr);
    EXPECT_NE(pool.getNode(8), nullptr);
    EXPECT_NE(pool.getNode(9), nullptr);
    // A full pool answers null for a new reference instead of reusing a node that is still in use.
    EXPECT_EQ(pool.getNode(10), nullptr);
    EXPECT_EQ(pool.nodesInUse(), 3);
    pool.clear();
    EXPECT_EQ(pool.findNode(7), nullptr);
    dtSearchNode* again = pool.getNode(11);
    // Nodes are handed out again after a clear, so getNode has to reset them; otherwise the 5
    // written above could leak into the next search.
    EXPECT_EQ(again->cost, 0.0F);
    EXPECT_EQ(again->word, 0u);
}

TEST_F(NavPathSearchTest, HeapKeepsEqualTotalsInOrderAndRefillsFromTheLeft)
{
    dtSearchNode nodes[5] = {};
    // Nodes 1 and 2 tie at 2. Node 4 is left out of the heap on purpose and serves as the stranger
    // further down.
    const float totals[5] = {0.0F, 2.0F, 2.0F, 5.0F, 1.0F};
    for (int i = 0; i < 5; ++i)
        nodes[i].total = totals[i];
    dtOpenHeap heap;
    ASSERT_TRUE(heap.init(8));
    // A node pushed below a parent of equal total stays below it.
    heap.push(&nodes[1]);
    heap.push(&nodes[2]);
    EXPECT_EQ(heap.at(0), &nodes[1]);
    heap.clear();
    // Root 0, children 2 and 2, the left one with a child 5: the left child wins the tie.
    heap.push(&nodes[0]);
    heap.push(&nodes[1]);
    heap.push(&nodes[2]);
    heap.push(&nodes[3]);
    EXPECT_EQ(heap.pop(), &nodes[0]);
    EXPECT_EQ(heap.at(0), &nodes[1]);
    // The last node, with total 5, refills the hole: node 1 moves up to the root and node 3 takes
    // its place at index 1. Taking the right child on a tie would have moved node 2 up instead.
    EXPECT_EQ(heap.at(1), &nodes[3]);
    EXPECT_EQ(heap.at(2), &nodes[2]);
    // A lowered total moves up from where it is.
    nodes[3].total = 0.5F;
    heap.modify(&nodes[3]);
    EXPECT_EQ(heap.at(0), &nodes[3]);
    // Node 4 was not pushed, so modify finds nothing to move and must not add it: the size stays
    // at 3.
    heap.modify(&nodes[4]);
    EXPECT_EQ(heap.size(), 3);
    EXPECT_EQ(heap.pop(), &nodes[3]);
    EXPECT_EQ(heap.pop(), &nodes[1]);
    EXPECT_EQ(heap.pop(), &nodes[2]);
    EXPECT_EQ(heap.pop(), nullptr);
}

TEST_F(NavPathSearchTest, NodesEnterAtTheClampedProjectionOrTheLeftEndOfAShortPortal)
{
    struct Case
    {
        const char* name;
        std::vector<NavSoupPolygon> polygons;
        float start[3];
        float expected[3];
    };
    // The position along the edge is 0 at z 5 and 1 at z 0. A start at z 4.9 projects to 0.02, is
    // raised to 0.05 and gives z 4.75; a start at z -3 projects to 1.6, is lowered to 0.95 and
    // gives z 0.25. The last edge is 0.005 long, so its left end at z 0.005 is taken instead of
    // the projection at 0.002.
    const std::vector<Case> cases = {
        // The shared edge runs from (5, 5) to (5, 0) seen from the first square.
        {"middle", {NavSquare(0, 0, 5, 5), NavSquare(5, 0, 10, 5)}, {4, 0, 2.5F}, {5, 0, 2.5F}},
        {"clamped to 0.05", {NavSquare(0, 0, 5, 5), NavSquare(5, 0, 10, 5)}, {4, 0, 4.9F}, {5, 0, 4.75F}},
        {"clamped to 0.95", {NavSquare(0, 0, 5, 5), NavSquare(5, 0, 10, 5)}, {4, 0, -3.0F}, {5, 0, 0.25F}},
        {"shorter than 0.01", {NavSquare(0, 0, 0.005F, 0.005F), NavSquare(0.005F, 0, 5, 0.005F)},
         {0.002F, 0, 0.002F}, {0.005F, 0, 0.005F}},
    };
    for (const Case& c : cases)
    {
        NavMeshOwner local;
        ASSERT_EQ(NavLoad(local.mesh, WriteNavTileSet(layout, {NavTileOf(0, 0, c.polygons)})), kDtSuccess) << c.name;
        NavQueryOwner query(local.mesh, 64);
        const dtQueryFilter filter = NavAllLayers();
        // The tile's reference with polygon number 0 is at once the reference of the first square.
        const dtPolyId base = local->tileRefOf(local->tileAtCell(0, 0, 0));
        const float end[3] = {4.0F, 0, 0.002F};
        ASSERT_EQ(query->beginPathSearch(base, base | 1, c.start, end, filter), kDtInProgress) << c.name;
        // One iteration expands the start square, which is enough to give its neighbour a node and
        // an entry position.
        query->stepPathSearch(1, nullptr);
        const dtSearchNode* node = query->mainPool().findNode(base | 1);
        ASSERT_NE(node, nullptr) << c.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(node->position[k], c.expected[k], 1e-5F) << c.name << " " << k;
    }
}

TEST_F(NavPathSearchTest, SearchOutcomes)
{
    // Tiles 0 and 2 of a row (not touching): each 4 x 4 squares of 2.5; polygon j * 4 + i.
    std::vector<NavSoupTile> soup = NavGridSoup(layout, 3, 1, 4, Flat);
    // Taking out the middle tile leaves ground at x 0 to 10 and 20 to 30, with a gap that no link
    // crosses.
    soup.erase(soup.begin() + 1);
    ASSERT_EQ(Load(soup), kDtSuccess);
    // The ground is on layer 0, so mask 1 admits it and mask 2 refuses it at the begin. The
    // unreachable end at (21, 6) has square 11 as its nearest on this side, as that covers x 7.5
    // to 10 and z 5 to 7.5. Four nodes can't cover the tile's 16 squares, so the last search runs
    // out.
    const std::vector<NavSearchCase> cases = {
        {"one polygon", 64, 8, 1, 0, 5, 0, 5, {3.5F, 0, 3.5F}, kDtSuccess, kDtSuccess, {{0, 5}}},
        {"start masked out", 64, 8, 2, 0, 0, 0, 3, {8.75F, 0, 1}, kDtFailure, kDtFailure, {}},
        {"along a row", 64, 8, 1, 0, 0, 0, 3, {8.75F, 0, 1}, kDtInProgress, kDtSuccess,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"short output", 64, 2, 1, 0, 0, 0, 3, {8.75F, 0, 1}, kDtInProgress, kDtSuccess | kDtBufferTooSmall,
         {{0, 0}, {0, 1}}},
        // The end lies in the other tile: the path ends at the square nearest to it.
        {"unreachable", 64, 16, 1, 0, 0, 2, 8, {21, 0, 6}, kDtInProgress, kDtSuccess | kDtPartialResult,
         {{0, 0}, {0, 11}}},
        {"out of nodes", 4, 16, 1, 0, 0, 2, 8, {21, 0, 6}, kDtInProgress,
         kDtSuccess | kDtPartialResult | kDtOutOfNodes, {}},
    };
    for (const NavSearchCase& c : cases)
    {
        NavQueryOwner query(mesh.mesh, c.maxNodes);
        dtQueryFilter filter = NavAllLayers();
        filter.layerMask = c.mask;
        const dtPolyId start = Ref(c.startTile, 0, c.startPolygon);
        const dtPolyId end = Ref(c.endTile, 0, c.endPolygon);
        const float startPos[3] = {1, 0, 1};
        EXPECT_EQ(query->beginPathSearch(start, end, startPos, c.endPos, filter), c.begin) << c.name;
        // Called even when the begin has already succeeded or failed, as stepping such a search
        // must not change what the finish reports.
        StepToEnd(query.query);
        // The filler makes entries that were not written stand out in a comparison.
        std::vector<dtPolyId> path(c.maxPath, 0xABCDu);
        int count = -1;
        EXPECT_EQ(query->finishPathSearch(path.data(), &count, c.maxPath), c.finish) << c.name;
        std::vector<dtPolyId> expected;
        for (const auto& p : c.path)
            expected.push_back(Ref(p.first, 0, p.second));
        path.resize(count > 0 ? count : 0);
        if ((c.finish & kDtPartialResult) != 0)
        {
            // Which of the equally short ways is taken is no matter: first and last are.
            ASSERT_GT(count, 0) << c.name;
            EXPECT_EQ(path.front(), start) << c.name;
            if (!expected.empty())
            {
                EXPECT_EQ(path.back(), expected.back()) << c.name;
            }
        }
        else
        {
            EXPECT_EQ(path, expected) << c.name;
        }
        // After a finish the state is cleared: a step answers 0.
        EXPECT_EQ(query->stepPathSearch(10, nullptr), 0u) << c.name;
    }
}

TEST_F(NavPathSearchTest, BadReferencesAndSlicesOfNoIterations)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 2, 1, 4, Flat)), kDtSuccess);
    NavQueryOwner query(mesh.mesh, 64);
    const dtQueryFilter filter = NavAllLayers();
    const float a[3] = {1, 0, 1}, b[3] = {18, 0, 1};
    const dtPolyId start = Ref(0, 0, 0), end = Ref(1, 0, 3);
    struct Case
    {
        dtPolyId start, end;
    };
    // Both references are checked: null ones, a polygon number beyond the tile's 16 squares, and
    // an end whose upper bits no longer match the loaded tile.
    for (const Case& c : std::vector<Case>{{0, end}, {start, 0}, {start | 99, end}, {start, end + (1u << 20)}})
        EXPECT_EQ(query->beginPathSearch(c.start, c.end, a, b, filter), kDtFailure | kDtInvalidParam) << c.start;

    ASSERT_EQ(query->beginPathSearch(start, end, a, b, filter), kDtInProgress);
    int done = -1;
    // A slice of no iterations does no work and leaves the search running, with 0 reported as
    // done.
    EXPECT_EQ(query->stepPathSearch(0, &done), kDtInProgress);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(query->stepPathSearch(3, &done), kDtInProgress);
    EXPECT_EQ(done, 3);
    // An output without room is refused and nothing is written.
    dtPolyId untouched = 0x1234u;
    int count = -1;
    // A refused finish still sets the count to 0 but leaves the search alone. The step further
    // down shows this: it answers failure, where a cleared search would answer 0.
    EXPECT_EQ(query->finishPathSearch(&untouched, &count, 0), kDtFailure | kDtInvalidParam);
    EXPECT_EQ(query->finishPartialPathSearch(&start, 1, &untouched, &count, 0), kDtFailure | kDtInvalidParam);
    EXPECT_EQ(untouched, 0x1234u);
    EXPECT_EQ(count, 0);

    // Erasing the end's tile under the running search fails its next step.
    ASSERT_EQ(mesh->eraseTile(mesh->tileRefOf(mesh->tileAtCell(1, 0, 0)), nullptr, nullptr), kDtSuccess);
    // Set to -1 again because a failing step returns without writing the number of iterations
    // done.
    done = -1;
    EXPECT_EQ(query->stepPathSearch(10, &done), kDtFailure);
    EXPECT_EQ(done, -1);
    dtPolyId path[8];
    // The failure stays with the search until the finish, which reports it with an empty path.
    EXPECT_EQ(query->finishPathSearch(path, &count, 8), kDtFailure);
    EXPECT_EQ(count, 0);
}

TEST_F(NavPathSearchTest, PartialFinishBuildsTowardsTheFurthestReachedPolygon)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 1, 1, 4, Flat)), kDtSuccess);
    NavQueryOwner query(mesh.mesh, 64);
    const dtQueryFilter filter = NavAllLayers();
    const float a[3] = {1, 0, 1}, b[3] = {8.75F, 0, 8.75F};
    ASSERT_EQ(query->beginPathSearch(Ref(0, 0, 0), Ref(0, 0, 15), a, b, filter), kDtInProgress);
    // Two iterations reach the neighbours of square 0 but not the far corner.
    query->stepPathSearch(1, nullptr);
    // The finish looks for the furthest polygon of this list that has a node. Square 15 has none
    // yet, so it settles on square 1, a neighbour of the start, and builds the path 0, 1 back from
    // there.
    const dtPolyId existing[3] = {Ref(0, 0, 0), Ref(0, 0, 1), Ref(0, 0, 15)};
    dtPolyId path[8];
    int count = 0;
    EXPECT_EQ(query->finishPartialPathSearch(existing, 3, path, &count, 8), kDtSuccess);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(path[0], Ref(0, 0, 0));
    EXPECT_EQ(path[1], Ref(0, 0, 1));
    const dtPolyId unknown[1] = {Ref(0, 0, 15)};
    // The finish above ended the first search, so a new one has to begin. It takes no step, and
    // square 15 has no node.
    ASSERT_EQ(query->beginPathSearch(Ref(0, 0, 0), Ref(0, 0, 15), a, b, filter), kDtInProgress);
    // None of the listed polygons was reached, so there is nothing to build towards; an empty list
    // fails in the same way.
    EXPECT_EQ(query->finishPartialPathSearch(unknown, 1, path, &count, 8), kDtFailure);
    EXPECT_EQ(query->finishPartialPathSearch(unknown, 0, path, &count, 8), kDtFailure);
}

TEST_F(NavPathSearchTest, SteppingAllocatesNothing)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 2, 2, 4, Flat)), kDtSuccess);
    NavQueryOwner query(mesh.mesh, 256);
    const dtQueryFilter filter = NavAllLayers();
    // Placed after the mesh and the query are made, so their allocations are not counted and any
    // request from here on belongs to the search.
    NavRecordingAllocator allocator;
    // The end lies in square 15 of the diagonal tile, so the search also has to cross tile borders
    // without allocating.
    const float a[3] = {1, 0, 1}, b[3] = {19, 0, 19};
    ASSERT_EQ(query->beginPathSearch(Ref(0, 0, 0), Ref(1, 1, 15), a, b, filter), kDtInProgress);
    EXPECT_EQ(StepToEnd(query.query), kDtSuccess);
    dtPolyId path[64];
    int count = 0;
    EXPECT_EQ(query->finishPathSearch(path, &count, 64), kDtSuccess);
    EXPECT_GE(count, 7);
    EXPECT_EQ(path[count - 1], Ref(1, 1, 15));
    EXPECT_EQ(allocator.requests, 0);
}

// The search reads the caller's filter, not a copy: a mask changed between
// the begin and the steps decides which polygons the steps may enter.
TEST_F(NavPathSearchTest, TheFilterIsReadWhereItLiesForTheWholeSearch)
{
    ASSERT_EQ(Load(NavGridSoup(layout, 1, 1, 4, Flat)), kDtSuccess);
    struct Case
    {
        const char* what;
        uint32_t maskWhileStepping;
        dtResult finish;
        int count;
        int lastPolygon;
    };
    // With the mask kept, the way from square 0 to 15 takes three moves along x and three along z,
    // so seven squares. With mask 2 no neighbour on layer 0 may be entered, and the path is the
    // start square alone.
    const Case cases[] = {
        {"mask kept", 1, kDtSuccess, 7, 15},
        {"mask cleared after the begin", 2, kDtSuccess | kDtPartialResult, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NavQueryOwner query(mesh.mesh, 64);
        // The query refers to this object until the finish, so it has to stay alive and in place
        // for that long.
        dtQueryFilter filter = NavAllLayers();
        filter.layerMask = 1;
        const float a[3] = {1, 0, 1}, b[3] = {8.75F, 0, 8.75F};
        ASSERT_EQ(query->beginPathSearch(Ref(0, 0, 0), Ref(0, 0, 15), a, b, filter), kDtInProgress);
        // The begin has already accepted the start under mask 1; from here on the steps see the
        // new mask.
        filter.layerMask = c.maskWhileStepping;
        StepToEnd(query.query);
        dtPolyId path[16];
        int count = 0;
        EXPECT_EQ(query->finishPathSearch(path, &count, 16), c.finish);
        ASSERT_EQ(count, c.count);
        EXPECT_EQ(path[0], Ref(0, 0, 0));
        EXPECT_EQ(path[count - 1], Ref(0, 0, c.lastPolygon));
    }
}
