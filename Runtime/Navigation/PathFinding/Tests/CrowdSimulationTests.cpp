// The crowd on meshes from the tile-set writer: member and obstacle slots,
// off-mesh traversals, target requests through the path queue, routes and
// their corners, and the local steering of members.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"
#include "Runtime/Navigation/PathFinding/TestSupport/CrowdWorld.h"

namespace
{
using namespace NavTest;

// A flat grid of tiles x tiles tiles of 10 x 10, each of quads x quads squares.
std::vector<uint8_t> CrowdGridSet(int tiles, int quads)
{
    NavTileSetLayout layout;
    return WriteNavTileSet(layout, NavGridSoup(layout, tiles, tiles, quads, [](float, float) { return 0.0F; }));
}

// Two islands in one tile, [0, 4] and [6, 10] along x (z from 0 to 4),
// joined by a one-way connection from (3.5, 0, 2) to (7.5, 0, 2): length 4.
std::vector<uint8_t> CrowdIslandsSet()
{
    NavTileSetLayout layout;
    layout.tileSizeX = layout.tileSizeZ = 20.0F;
    NavSoupTile tile = NavTileOf(0, 0, {NavSquare(0, 0, 4, 4), NavSquare(6, 0, 10, 4)});
    NavSoupConnection link;
    link.start = {3.5F, 0, 2};
    link.end = {7.5F, 0, 2};
    link.radius = 0.4F;
    tile.connections = {link};
    return WriteNavTileSet(layout, std::vector<NavSoupTile>{tile});
}

class CrowdTest : public NavRuntimeTest
{
protected:
    void Build(const std::vector<uint8_t>& set)
    {
        ASSERT_FALSE(dtFailed(NavLoad(m_Mesh.mesh, set)));
        SetUpCrowdLikeTheManager(m_Crowd, m_Mesh.mesh);
    }
    dtPolyId PolyAt(float x, float z, Vector3f* nearest = nullptr)
    {
        const float centre[3] = {x, 0, z}, extents[3] = {0.1F, 1, 0.1F};
        dtPolyId ref = 0;
        Vector3f point;
        m_Crowd.GetQuery()->findNearestPoly(centre, extents, NavAllLayers(), &ref, point.GetPtr());
        if (nearest != nullptr)
            *nearest = point;
        return ref;
    }
    int Add(float x, float z, CrowdMemberParams params = CrowdMemberParams())
    {
        int handle = -1;
        EXPECT_TRUE(m_Crowd.AddMember(&handle, Vector3f(x, 0, z), params));
        return handle;
    }
    bool Send(int handle, float x, float z)
    {
        Vector3f point;
        const dtPolyId ref = PolyAt(x, z, &point);
        return ref != 0 && m_Crowd.RequestTarget(handle, ref, point);
    }

    // A route that leads on along +x from where its member stands: no
    // polygon comes twice, and its first corner lies beyond aheadOfX.
    void ExpectRouteLeadsOnAlongX(const PolygonRoute& route, float aheadOfX, const char* what)
    {
        for (int i = 0; i < route.count; ++i)
            for (int j = i + 1; j < route.count; ++j)
                EXPECT_NE(route.polygons[i], route.polygons[j]) << what << ": polygons " << i << " and " << j;
        Vector3f corners[3];
        uint8_t flags[3];
        dtPolyId refs[3];
        int n = 0;
        route.FindCorners(corners, flags, refs, &n, 3, *m_Crowd.GetQuery());
        ASSERT_GE(n, 1) << what;
        EXPECT_GT(corners[0].x, aheadOfX) << what << ": the first corner " << corners[0].x << "," << corners[0].z;
    }

    NavMeshOwner m_Mesh;
    CrowdSimulation m_Crowd;
};
} // namespace

TEST(CrowdJobs, JobCountsAndSlicesFollowTheMembersPerJobRule)
{
    struct Case
    {
        int workers, members, jobs;
    };
    for (const Case& c : {Case{3, 49, 1}, Case{1, 150, 3}, Case{0, 500, 1}, Case{-1, 500, 1}, Case{4, 500, 10},
                          Case{1, 1000, 8}, Case{14, 5000, 16}, Case{2, 99, 1}, Case{2, 100, 2}})
        EXPECT_EQ(CrowdJobCount(c.workers, c.members), c.jobs) << c.workers << " workers, " << c.members;
    int first[3], size[3];
    SplitCrowdSlices(151, 3, first, size);
    EXPECT_EQ(size[0], 50);
    EXPECT_EQ(size[1], 50);
    EXPECT_EQ(size[2], 51);
    EXPECT_EQ(first[2], 100);
    SplitCrowdSlices(150, 3, first, size);
    EXPECT_EQ(size[2], 50);
}

TEST_F(CrowdTest, AFifthMemberDoublesTheCapacityAndKeepsTheHandlesAFailedAddLeavesItsSlotFree)
{
    Build(CrowdGridSet(2, 4));
    ASSERT_EQ(m_Crowd.MemberCapacity(), 4);
    std::vector<int> handles;
    for (int i = 0; i < 4; ++i)
        handles.push_back(Add(2.0F + i, 3.0F));
    EXPECT_EQ(handles, (std::vector<int>{0, 1, 2, 3}));
    // Far from every polygon: no slot taken.
    int failed = 7;
    EXPECT_FALSE(m_Crowd.AddMember(&failed, Vector3f(500, 0, 500), CrowdMemberParams()));
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(m_Crowd.MemberCapacity(), 8);
    const int fifth = Add(9, 9);
    EXPECT_EQ(fifth, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(m_Crowd.GetMember(handles[i]).inUse);
        EXPECT_EQ(m_Crowd.GetMember(handles[i]).position.x, 2.0F + i);
        EXPECT_EQ(m_Crowd.GetMember(handles[i]).state, kCrowdIdle);
        EXPECT_EQ(m_Crowd.GetMember(handles[i]).remainingDistance, -1.0F);
    }
    // A removed slot is the next one handed out.
    int second = handles[1];
    m_Crowd.RemoveMember(&second);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(Add(5, 5), 1);
}

TEST_F(CrowdTest, ANewObstacleTakesTheLowestFreeRecordZeroed)
{
    Build(CrowdGridSet(1, 2));
    int handles[5];
    for (int& h : handles)
        ASSERT_TRUE(m_Crowd.AddObstacle(&h));
    EXPECT_EQ(handles[4], 4);
    EXPECT_EQ(m_Crowd.ObstacleCapacity(), 8);
    m_Crowd.SetObstacleShape(1, 2.0F, 3.0F);
    m_Crowd.SetObstaclePosition(1, Vector3f(1, 2, 3));
    int removed = handles[1];
    m_Crowd.RemoveObstacle(&removed);
    EXPECT_EQ(removed, -1);
    removed = handles[3];
    m_Crowd.RemoveObstacle(&removed);
    int again = -1;
    ASSERT_TRUE(m_Crowd.AddObstacle(&again));
    EXPECT_EQ(again, 1);
    EXPECT_EQ(m_Crowd.GetObstacle(1).radius, 0.0F);
    EXPECT_EQ(m_Crowd.GetObstacle(1).position.x, 0.0F);
    ASSERT_TRUE(m_Crowd.AddObstacle(&again));
    EXPECT_EQ(again, 3);
}

TEST_F(CrowdTest, AMemberCrossesTheConnectionInLengthOverTwiceItsSpeedAndTheSecondWaits)
{
    Build(CrowdIslandsSet());
    CrowdMemberParams params;
    params.radius = 0.5F;
    params.speed = 3.5F;
    const int first = Add(2.9F, 2.0F, params);
    const int second = Add(2.9F, 3.2F, params);
    ASSERT_TRUE(Send(first, 9, 2));
    ASSERT_TRUE(Send(second, 9, 3));
    int frames = 0;
    while (m_Crowd.GetMember(first).state != kCrowdOnLink && m_Crowd.GetMember(second).state != kCrowdOnLink &&
           frames++ < 100)
        m_Crowd.Update(nullptr, 0.02F);
    const int onLink = m_Crowd.GetMember(first).state == kCrowdOnLink ? first : second;
    const int waiting = onLink == first ? second : first;
    ASSERT_EQ(m_Crowd.GetMember(onLink).state, kCrowdOnLink) << frames;
    const LinkTraversal traversal = m_Crowd.GetLinkTraversal(onLink);
    EXPECT_FLOAT_EQ(traversal.length, 4.0F);
    EXPECT_EQ(m_Crowd.OccupiedLinkCount(), 1);
    EXPECT_TRUE(m_Crowd.IsLinkOccupied(traversal.linkRef));
    // The other reaches the same connection and waits with no target speed.
    for (int i = 0; i < 40 && m_Crowd.GetMember(waiting).state != kCrowdWaitingForLink; ++i)
    {
        m_Crowd.CollectActive();
        m_Crowd.TriggerLinkTraversals();
        m_Crowd.TakeSnapshot();
        m_Crowd.ComputeSteering(0, m_Crowd.ActiveMemberCount(), 0.02F);
        CrowdMember& w = m_Crowd.GetMember(waiting);
        if (w.state == kCrowdMoving && w.cornerCount > 0)
            w.position = w.corners[w.cornerCount - 1];
        m_Crowd.RefreshCorners(0, m_Crowd.ActiveMemberCount(), *m_Crowd.GetQuery());
    }
    m_Crowd.TriggerLinkTraversals();
    EXPECT_EQ(m_Crowd.GetMember(waiting).state, kCrowdWaitingForLink);
    m_Crowd.ComputeSteering(0, m_Crowd.ActiveMemberCount(), 0.02F);
    EXPECT_EQ(m_Crowd.GetMember(waiting).targetSpeed, 0.0F);
    EXPECT_EQ(m_Crowd.GetMember(onLink).state, kCrowdOnLink);

    // 7 per second over a length of 4: still on the link just before 4/7 s,
    // then placed exactly at the end point.
    CrowdMember& member = m_Crowd.GetMember(onLink);
    member.params.speed = 3.5F;
    m_Crowd.SetTraversalLinkRef(onLink, traversal.linkRef);
    const float before = 4.0F / 7.0F - 0.001F;
    m_Crowd.AnimateLinkTraversals(before - m_Crowd.GetLinkTraversal(onLink).progress / 7.0F);
    EXPECT_EQ(member.state, kCrowdOnLink);
    EXPECT_NEAR(member.velocity.x, 3.5F, 1e-5F);
    m_Crowd.AnimateLinkTraversals(0.002F);
    EXPECT_EQ(member.state, kCrowdMoving);
    EXPECT_EQ(member.position.x, traversal.linkEnd.x);
    EXPECT_EQ(member.position.z, traversal.linkEnd.z);
    EXPECT_EQ(member.position.y, traversal.linkEnd.y);
    EXPECT_EQ(m_Crowd.OccupiedLinkCount(), 0);
}

namespace
{
// A ladder: a vertical connection, its two ends at one point of the xz
// plane, from the floor at height 0 up to the deck at height 3.
std::vector<uint8_t> CrowdLadderSet()
{
    NavTileSetLayout layout;
    layout.tileSizeX = layout.tileSizeZ = 20.0F;
    NavSoupTile tile = NavTileOf(0, 0, {NavSquare(0, 0, 4, 4), NavSquare(3, 0, 7, 4, 3.0F)});
    NavSoupConnection link;
    link.start = {3.5F, 0, 2};
    link.end = {3.5F, 3, 2};
    link.radius = 0.4F;
    tile.connections = {link};
    return WriteNavTileSet(layout, std::vector<NavSoupTile>{tile});
}
} // namespace

TEST_F(CrowdTest, AStandingMemberOnALinkOfNoLengthStaysAtItsStart)
{
    Build(CrowdLadderSet());
    CrowdMemberParams params;
    params.radius = 0.5F;
    params.speed = 0.0F;
    const int h = Add(1.0F, 2.0F, params);
    const float centre[3] = {6, 3, 2}, extents[3] = {0.1F, 1, 0.1F};
    dtPolyId deck = 0;
    Vector3f point;
    m_Crowd.GetQuery()->findNearestPoly(centre, extents, NavAllLayers(), &deck, point.GetPtr());
    ASSERT_NE(deck, 0u);
    ASSERT_TRUE(m_Crowd.RequestTarget(h, deck, point));
    CrowdMember& member = m_Crowd.GetMember(h);
    for (int i = 0; i < 10; ++i)
        m_Crowd.Update(nullptr, 0.02F);
    ASSERT_GT(member.cornerCount, 0);
    ASSERT_NE(member.cornerFlags[member.cornerCount - 1] & kDtStraightPathOffMesh, 0);
    member.position = member.corners[member.cornerCount - 1];
    m_Crowd.CollectActive();
    m_Crowd.TriggerLinkTraversals();
    ASSERT_EQ(member.state, kCrowdOnLink);
    const LinkTraversal traversal = m_Crowd.GetLinkTraversal(h);
    ASSERT_EQ(traversal.length, 0.0F);
    // Without speed the progress stays 0: neither end is reached, and the
    // member waits at the link's start with no velocity.
    for (int i = 0; i < 3; ++i)
        m_Crowd.AnimateLinkTraversals(0.02F);
    EXPECT_EQ(member.state, kCrowdOnLink);
    EXPECT_EQ(member.position.x, traversal.linkStart.x);
    EXPECT_EQ(member.position.y, traversal.linkStart.y);
    EXPECT_EQ(member.position.z, traversal.linkStart.z);
    EXPECT_EQ(member.velocity.x, 0.0F);
    EXPECT_EQ(member.velocity.z, 0.0F);
    // With speed it climbs in the next step and stands on the deck.
    member.params.speed = 3.5F;
    m_Crowd.AnimateLinkTraversals(0.02F);
    EXPECT_EQ(member.state, kCrowdMoving);
    EXPECT_EQ(member.position.y, traversal.linkEnd.y);
    EXPECT_TRUE(std::isfinite(member.position.x) && std::isfinite(member.position.z));
}

TEST_F(CrowdTest, NineRequestsInAFrameGiveEightTicketsAndOnePending)
{
    Build(CrowdGridSet(4, 8));
    std::vector<int> handles;
    for (int i = 0; i < 9; ++i)
        handles.push_back(Add(1.0F + 0.5F * i, 1.0F));
    for (int h : handles)
        ASSERT_TRUE(Send(h, 39, 39));
    EXPECT_EQ(m_Crowd.RequestCount(), 9);
    m_Crowd.CollectActive();
    m_Crowd.ProcessTargetRequests();
    int queued = 0, pending = 0;
    for (int i = 0; i < m_Crowd.RequestCount(); ++i)
    {
        const TargetRequest& r = m_Crowd.Request(i);
        queued += r.state == kTargetRequestQueued && r.ticket != 0 ? 1 : 0;
        if (r.state == kTargetRequestPending)
        {
            ++pending;
            EXPECT_EQ(r.member, handles[8]);
            EXPECT_EQ(r.ticket, 0);
        }
    }
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(queued + (9 - m_Crowd.RequestCount()), 8);
    // A slot frees as searches finish; the ninth goes in then.
    for (int frame = 0; frame < 200 && m_Crowd.RequestCount() > 0; ++frame)
        m_Crowd.ProcessTargetRequests();
    EXPECT_EQ(m_Crowd.RequestCount(), 0);
    for (int h : handles)
    {
        const PolygonRoute& route = m_Crowd.GetMember(h).route;
        EXPECT_TRUE(route.IsValid());
        EXPECT_EQ(route.Last(), PolyAt(39, 39));
        EXPECT_GT(route.count, 8);
    }
}

TEST_F(CrowdTest, AnUnclaimedResultIsFreedOnTheThirdQueueUpdateAfterItFinished)
{
    Build(CrowdGridSet(1, 2));
    PathRequestQueue queue;
    ASSERT_TRUE(queue.Init(256, 4096, m_Mesh.mesh));
    Vector3f a, b;
    const dtPolyId from = PolyAt(1, 1, &a), to = PolyAt(9, 9, &b);
    const int32_t ticket = queue.Submit(from, to, a, b, NavAllLayers());
    EXPECT_EQ(ticket, 1);
    EXPECT_EQ(queue.Submit(from, to, a, b, NavAllLayers()), 2);
    queue.Update(100);
    ASSERT_TRUE(dtSucceeded(queue.StatusOf(ticket)));
    queue.Update(100);
    queue.Update(100);
    EXPECT_TRUE(dtSucceeded(queue.StatusOf(ticket)));
    queue.Update(100);
    EXPECT_TRUE(dtFailed(queue.StatusOf(ticket)));
    EXPECT_EQ(queue.Slot(0).ticket, 0);
    // A result taken frees its slot at once.
    const int32_t third = queue.Submit(from, to, a, b, NavAllLayers());
    EXPECT_EQ(third, 3);
    queue.Update(100);
    dtPolyId path[256];
    int n = 0;
    uint32_t stamp = 7;
    EXPECT_EQ(queue.TakeResult(third, path, 256, &n, &stamp), kDtSuccess);
    EXPECT_GE(n, 2);
    EXPECT_EQ(path[0], from);
    EXPECT_EQ(path[n - 1], to);
    EXPECT_EQ(stamp, m_Mesh->changeCounter());
    EXPECT_EQ(queue.TakeResult(third, path, 256, &n, &stamp), kDtFailure);
}

TEST_F(CrowdTest, TwoDestinationsInOnePolygonSlideTheFirstBeforeItIsSubmitted)
{
    Build(CrowdGridSet(1, 1));
    const int h = Add(2, 2);
    Vector3f first, second;
    const dtPolyId ref = PolyAt(5, 5, &first);
    ASSERT_EQ(PolyAt(8, 6, &second), ref);
    ASSERT_TRUE(m_Crowd.RequestTarget(h, ref, first));
    ASSERT_TRUE(m_Crowd.AdjustTarget(h, ref, second));
    ASSERT_EQ(m_Crowd.RequestCount(), 1);
    EXPECT_EQ(m_Crowd.Request(0).state, kTargetRequestPending);
    EXPECT_EQ(m_Crowd.Request(0).adjustRef, ref);
    m_Crowd.CollectActive();
    m_Crowd.ProcessTargetRequests();
    // The search within one polygon ends at once; the route ends at the
    // adjusted point.
    EXPECT_EQ(m_Crowd.RequestCount(), 0);
    const PolygonRoute& route = m_Crowd.GetMember(h).route;
    EXPECT_EQ(route.target.x, second.x);
    EXPECT_EQ(route.target.z, second.z);
    EXPECT_EQ(m_Crowd.GetMember(h).state, kCrowdMoving);
    EXPECT_FALSE(m_Crowd.GetMember(h).hasRequest);
}

TEST_F(CrowdTest, ATopologyShortcutComesOnlyAfterHalfASecondOfMoving)
{
    Build(CrowdGridSet(1, 2));
    const dtPolyId a = PolyAt(2.5F, 2.5F), b = PolyAt(7.5F, 2.5F), c = PolyAt(7.5F, 7.5F), d = PolyAt(2.5F, 7.5F);
    ASSERT_TRUE(a && b && c && d);
    const int h = Add(2.5F, 2.5F);
    CrowdMember& member = m_Crowd.GetMember(h);
    const dtPolyId detour[4] = {a, b, c, d};
    member.route.Assign(Vector3f(2.5F, 0, 7.5F), detour, 4, false, *m_Crowd.GetQuery());
    member.state = kCrowdMoving;
    m_Crowd.CollectActive();
    m_Crowd.OptimizeOneRoute(0.3F);
    EXPECT_EQ(member.route.count, 4);
    EXPECT_FLOAT_EQ(member.topologyTimer, 0.3F);
    m_Crowd.OptimizeOneRoute(0.2F);
    EXPECT_EQ(member.route.count, 4);
    m_Crowd.OptimizeOneRoute(0.1F);
    ASSERT_EQ(member.route.count, 2);
    EXPECT_EQ(member.route.polygons[0], a);
    EXPECT_EQ(member.route.polygons[1], d);
    EXPECT_EQ(member.topologyTimer, 0.0F);
}

// A member walking exactly along the edge line z = 5 of squares of 2.5, whose
// route was planned again from the square behind it and runs on the other
// side of the line (as a search started on the line may): the slide past the
// vertex (5, 5) ends in the square below the line, yet the position also lies
// on the edge of the route's squares above it. The route starts at the
// furthest square holding the position and its first corner lies ahead,
// never back at the vertex.
TEST_F(CrowdTest, AStartSlidOnAnEdgeLineKeepsTheRouteAheadOfIt)
{
    Build(CrowdGridSet(1, 4));
    const dtPolyId belowLeft = PolyAt(3.75F, 3.75F);
    const dtPolyId aboveLeft = PolyAt(3.75F, 6.25F), aboveRight = PolyAt(6.25F, 6.25F), aboveEnd = PolyAt(8.75F, 6.25F);
    ASSERT_TRUE(belowLeft && aboveLeft && aboveRight && aboveEnd);
    struct Case
    {
        float fromX, toX;
    };
    // Just before the vertex to just past it, and from the vertex itself.
    for (const Case& c : {Case{4.9F, 5.1F}, Case{5.0F, 5.2F}, Case{4.8F, 5.0F}})
    {
        int h = Add(c.fromX, 5.0F);
        CrowdMember& member = m_Crowd.GetMember(h);
        member.route.Reset(belowLeft, Vector3f(c.fromX, 0, 5.0F));
        const dtPolyId replanned[4] = {belowLeft, aboveLeft, aboveRight, aboveEnd};
        member.route.Assign(Vector3f(9.0F, 0, 5.0F), replanned, 4, false, *m_Crowd.GetQuery());
        member.route.MoveStart(Vector3f(c.toX, 0, 5.0F), *m_Crowd.GetQuery(), m_Crowd.GetMemberFilter(h));
        ASSERT_TRUE(member.route.IsValid());
        EXPECT_FLOAT_EQ(member.route.position.x, c.toX);
        EXPECT_FLOAT_EQ(member.route.position.z, 5.0F);
        EXPECT_EQ(member.route.First(), aboveRight) << c.fromX;
        EXPECT_EQ(member.route.Last(), aboveEnd);
        ExpectRouteLeadsOnAlongX(member.route, c.toX + 0.5F, std::to_string(c.fromX).c_str());
        m_Crowd.RemoveMember(&h);
    }
}

// A member on the edge line z = 5 that passes the vertex (5, 5) while its
// search runs: the search's path, from the square it stood in, is put behind
// the squares it walked into meanwhile. The spliced route starts at the
// furthest square holding the member and its first corner lies ahead.
TEST_F(CrowdTest, ARoutePlannedWhileTheMemberPassedAVertexOnAnEdgeLineLeadsOn)
{
    Build(CrowdGridSet(4, 8));
    int h = Add(4.9F, 5.0F);
    ASSERT_TRUE(Send(h, 39, 5));
    m_Crowd.CollectActive();
    m_Crowd.ProcessTargetRequests();
    ASSERT_EQ(m_Crowd.Request(0).state, kTargetRequestQueued);
    CrowdMember& member = m_Crowd.GetMember(h);
    const dtPolyId searchedFrom = member.route.First();
    member.route.MoveStart(Vector3f(5.1F, 0, 5.0F), *m_Crowd.GetQuery(), m_Crowd.GetMemberFilter(h));
    for (int i = 0; i < 40 && m_Crowd.RequestCount() > 0; ++i)
        m_Crowd.ProcessTargetRequests();
    ASSERT_EQ(m_Crowd.RequestCount(), 0);
    ASSERT_TRUE(member.route.IsValid());
    ASSERT_GT(member.route.count, 20);
    EXPECT_NE(member.route.First(), searchedFrom);
    ExpectRouteLeadsOnAlongX(member.route, 5.6F, "the spliced route");
}

TEST_F(CrowdTest, NearCornersGoUnlessOffMeshAndTheDistanceIsInfiniteWithoutTheEnd)
{
    Build(CrowdIslandsSet());
    const int h = Add(2, 2);
    ASSERT_TRUE(Send(h, 9, 2));
    for (int i = 0; i < 5 && m_Crowd.GetMember(h).hasRequest; ++i)
    {
        m_Crowd.CollectActive();
        m_Crowd.ProcessTargetRequests();
    }
    CrowdMember& member = m_Crowd.GetMember(h);
    ASSERT_EQ(member.route.count, 3);
    // From the member's own point the start corner goes; the list stops at
    // the connection, which is not the end: the distance is infinite.
    Vector3f corners[4];
    uint8_t flags[4];
    dtPolyId refs[4];
    int n = 0;
    member.route.FindCorners(corners, flags, refs, &n, 4, *m_Crowd.GetQuery());
    ASSERT_EQ(n, 1);
    EXPECT_EQ(flags[0] & kDtStraightPathOffMesh, kDtStraightPathOffMesh);
    EXPECT_EQ(corners[0].x, 3.5F);
    member.remainingDistance = -1.0F;
    EXPECT_EQ(m_Crowd.RemainingDistance(h), INFINITY);
    // Within 0.01 of the connection's start, the off-mesh corner stays.
    member.route.position = Vector3f(3.495F, 0, 2);
    member.route.FindCorners(corners, flags, refs, &n, 4, *m_Crowd.GetQuery());
    ASSERT_EQ(n, 1);
    EXPECT_EQ(corners[0].x, 3.5F);
    EXPECT_EQ(flags[0] & kDtStraightPathOffMesh, kDtStraightPathOffMesh);
    // Within one island the only corner is the end: the distance is finite.
    Vector3f near;
    const dtPolyId home = PolyAt(1, 1, &near);
    member.route.Reset(home, Vector3f(2, 0, 2));
    member.route.target = Vector3f(1, 0, 1);
    member.route.FindCorners(member.corners, member.cornerFlags, member.cornerRefs, &member.cornerCount, 4,
                             *m_Crowd.GetQuery());
    ASSERT_EQ(member.cornerCount, 1);
    EXPECT_EQ(member.cornerFlags[0] & kDtStraightPathEnd, kDtStraightPathEnd);
    member.remainingDistance = -1.0F;
    EXPECT_FLOAT_EQ(m_Crowd.RemainingDistance(h), std::sqrt(2.0F));
}

TEST_F(CrowdTest, OnlyTheLowerPriorityMemberGivesWay)
{
    Build(CrowdGridSet(1, 2));
    CrowdMemberParams low, high;
    low.priority = 10;
    high.priority = 20;
    const int a = Add(5.0F, 5.0F, low);
    const int b = Add(5.8F, 5.0F, high);
    m_Crowd.Update(nullptr, 0.05F);
    const CrowdMember& lower = m_Crowd.GetMember(a);
    const CrowdMember& higher = m_Crowd.GetMember(b);
    ASSERT_EQ(lower.neighbourCount, 1);
    EXPECT_EQ(lower.neighbours[0].timeToContact, 0.0F);
    EXPECT_EQ(higher.neighbourCount, 0);
    EXPECT_EQ(higher.position.x, 5.8F);
    EXPECT_LT(lower.position.x, 5.0F);
    EXPECT_EQ(lower.position.z, 5.0F);
}

TEST_F(CrowdTest, MembersOnOnePointArePushedApartSideways)
{
    Build(CrowdGridSet(1, 2));
    const int a = Add(5, 5), b = Add(5, 5);
    m_Crowd.CollectActive();
    for (int h : {a, b})
    {
        CrowdMember& m = m_Crowd.GetMember(h);
        m.state = kCrowdMoving;
        m.steeringVelocity = Vector3f(1, 0, 0);
        m.neighbourCount = 1;
        m.neighbours[0] = NeighbourEntry{h == a ? 1 : 0, 0.0F};
    }
    m_Crowd.ResolveOverlaps();
    const CrowdMember& first = m_Crowd.GetMember(a);
    const CrowdMember& second = m_Crowd.GetMember(b);
    // The larger slot goes to (-s.z, s.x) = +z, the other to -z, equally.
    EXPECT_EQ(first.position.x, 5.0F);
    EXPECT_EQ(second.position.x, 5.0F);
    EXPECT_LT(first.position.z, 5.0F);
    EXPECT_GT(second.position.z, 5.0F);
    EXPECT_FLOAT_EQ(5.0F - first.position.z, second.position.z - 5.0F);
    EXPECT_GT(second.position.z - first.position.z, 0.9F);
    EXPECT_LE(second.position.z - first.position.z, 1.0F);
}

TEST_F(CrowdTest, AMemberHalfARadiusFromItsEndArrivesSnapsAndStops)
{
    Build(CrowdGridSet(1, 1));
    CrowdMemberParams params;
    params.radius = 0.5F;
    params.speed = 4.0F;
    const int h = Add(5, 5, params);
    CrowdMember& member = m_Crowd.GetMember(h);
    member.state = kCrowdMoving;
    member.route.target = Vector3f(5.5F, 0, 5);
    member.velocity = Vector3f(4, 0, 0);
    member.cornerCount = 1;
    member.corners[0] = member.route.target;
    member.cornerFlags[0] = kDtStraightPathEnd;
    m_Crowd.CollectActive();
    m_Crowd.TakeSnapshot();
    m_Crowd.ComputeSteering(0, 1, 0.2F);
    EXPECT_TRUE(member.braking);
    EXPECT_EQ(member.targetSpeed, 0.0F);
    EXPECT_EQ(member.position.x, 5.5F);
    EXPECT_EQ(member.velocity.x, 0.0F);
    EXPECT_EQ(member.walls.count, 0);
    // 1.5 away it only brakes: s - s^2 dt / 2e with e capped at R = 1? No:
    // e = 1 is not below R, so it keeps full speed.
    member.position = Vector3f(4.0F, 0, 5);
    member.route.position = member.position;
    member.velocity = Vector3f(4, 0, 0);
    m_Crowd.TakeSnapshot();
    m_Crowd.ComputeSteering(0, 1, 0.2F);
    EXPECT_FALSE(member.braking);
    EXPECT_EQ(member.targetSpeed, 4.0F);
    EXPECT_FLOAT_EQ(member.steeringVelocity.x, 4.0F);
}

TEST(CrowdSampler, PresetsScoreOnePlusDivisionsTimesRingsInTheFirstPass)
{
    struct Case
    {
        uint8_t divisions, rings;
        int scored;
    };
    for (const Case& c : {Case{7, 3, 22}, Case{5, 2, 11}, Case{0, 0, 2}, Case{40, 9, 129}})
    {
        VelocitySampler sampler;
        sampler.Reset();
        sampler.AddDisc(Vector3f(30, 0, 0), 0.5F, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.5F);
        AvoidancePreset preset{0.7F, 0.2F, 0.1F, 0.8F, 1.0F, 2.0F, c.divisions, c.rings, 1};
        Vector3f out;
        EXPECT_EQ(sampler.SampleAdaptive(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), out, preset, 0.5F, 2.0F),
                  c.scored)
            << int(c.divisions) << " x " << int(c.rings);
    }
    // Nothing to avoid: the steering velocity, no samples; no speed: zero.
    VelocitySampler empty;
    empty.Reset();
    AvoidancePreset preset{0.7F, 0.2F, 0.1F, 0.8F, 1.0F, 2.0F, 7, 3, 3};
    Vector3f out;
    EXPECT_EQ(empty.SampleAdaptive(Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(2, 0, 1), out, preset, 0.5F, 3.0F), 0);
    EXPECT_EQ(out.x, 2.0F);
    empty.AddWall(Vector3f(5, 0, -1), Vector3f(5, 0, 1));
    EXPECT_EQ(empty.SampleAdaptive(Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(2, 0, 1), out, preset, 0.5F, 0.0F), 0);
    EXPECT_EQ(out.x, 0.0F);
}

TEST(CrowdSampler, ACandidateIntoATouchingWallTakesTenTimesTheImpactWeight)
{
    VelocitySampler sampler;
    sampler.Reset();
    // A wall along z through the member's point; +x points into it.
    sampler.AddWall(Vector3f(0, 0, 1), Vector3f(0, 0, -1));
    AvoidancePreset preset{0.7F, 0.0F, 0.0F, 0.8F, 1.5F, 2.0F, 7, 3, 3};
    const Vector3f position(0, 0, 0), zero(0, 0, 0);
    sampler.Prepare(position, zero, preset, 2.0F);
    ASSERT_EQ(sampler.WallCount(), 1);
    EXPECT_TRUE(sampler.Wall(0).touching);
    EXPECT_FLOAT_EQ(sampler.ScoreCandidate(Vector3f(1, 0, 0), position, zero, zero, 0.5F), 15.0F);
    // Leaving the wall: no impact within the horizon (t = 2, 1.5 / 1.1).
    EXPECT_FLOAT_EQ(sampler.ScoreCandidate(Vector3f(-1, 0, 0), position, zero, zero, 0.5F), 1.5F / 1.1F);
}

TEST_F(CrowdTest, AResultWhoseRequestWasReplacedIsFreedOnTheThirdQueueUpdateAfterItFinished)
{
    Build(CrowdGridSet(4, 8));
    const int h = Add(1, 1);
    ASSERT_TRUE(Send(h, 39, 39));
    m_Crowd.CollectActive();
    m_Crowd.ProcessTargetRequests();
    ASSERT_EQ(m_Crowd.RequestCount(), 1);
    ASSERT_EQ(m_Crowd.Request(0).state, kTargetRequestQueued);
    const int32_t first = m_Crowd.Request(0).ticket;
    ASSERT_EQ(m_Crowd.Queue().Slot(0).ticket, first);
    ASSERT_EQ(m_Crowd.Queue().Slot(0).status & kDtInProgress, kDtInProgress);
    // A new destination replaces the request; the old search runs on.
    ASSERT_TRUE(Send(h, 30, 2));
    EXPECT_EQ(m_Crowd.Request(0).ticket, 0);
    int finishedAt = -1;
    for (int update = 1; update < 40; ++update)
    {
        m_Crowd.ProcessTargetRequests();
        const PathRequestSlot& slot = m_Crowd.Queue().Slot(0);
        if (finishedAt < 0 && slot.ticket == first && dtSucceeded(slot.status))
            finishedAt = update;
        if (slot.ticket != first)
        {
            ASSERT_GT(finishedAt, 0);
            EXPECT_EQ(update - finishedAt, 3);
            break;
        }
    }
    EXPECT_GT(finishedAt, 0);
    EXPECT_NE(m_Crowd.Queue().Slot(0).ticket, first);
}

TEST_F(CrowdTest, SeparationFromAHigherPriorityNeighbourPushesTwiceAsHard)
{
    Build(CrowdGridSet(2, 2));
    CrowdMemberParams params;
    params.speed = 100.0F;
    params.priority = 10;
    const int lowNearHigh = Add(5, 5, params), lowNearEqual = Add(15, 5, params);
    const int equal = Add(15, 5.8F, params);
    params.priority = 20;
    const int high = Add(5, 5.8F, params);
    m_Crowd.CollectActive();
    for (int h : {lowNearHigh, lowNearEqual})
    {
        CrowdMember& m = m_Crowd.GetMember(h);
        m.state = kCrowdMoving;
        m.cornerCount = 1;
        m.corners[0] = Vector3f(m.position.x + 3, 0, m.position.z);
        m.cornerFlags[0] = 0;
        m.neighbourCount = 1;
        // Active positions follow the slots.
        m.neighbours[0] = NeighbourEntry{h == lowNearHigh ? high : equal, 0.0F};
    }
    m_Crowd.TakeSnapshot();
    m_Crowd.ComputeSteering(0, 2, 0.02F);
    const float pushedByHigh = m_Crowd.GetMember(lowNearHigh).steeringVelocity.z;
    const float pushedByEqual = m_Crowd.GetMember(lowNearEqual).steeringVelocity.z;
    EXPECT_LT(pushedByEqual, 0.0F);
    // Both are scaled back under the speed limit by (limit / length) squared,
    // which barely differs at this speed.
    EXPECT_NEAR(pushedByHigh / pushedByEqual, 2.0F, 1e-3F);
    EXPECT_NEAR(m_Crowd.GetMember(lowNearHigh).steeringVelocity.x, 100.0F, 0.01F);

    // Sampling: the higher neighbour's disc takes full responsibility, the equal one's half.
    VelocitySampler sampler;
    m_Crowd.GetMember(lowNearHigh).walls.Reset();
    m_Crowd.SampleAvoidance(0, 1, sampler);
    ASSERT_EQ(sampler.DiscCount(), 1);
    EXPECT_EQ(sampler.Disc(0).weight, 1.0F);
    m_Crowd.SampleAvoidance(1, 1, sampler);
    ASSERT_EQ(sampler.DiscCount(), 1);
    EXPECT_EQ(sampler.Disc(0).weight, 0.5F);
}

namespace
{
// The ids a query of the cell hash finds, worked out from the boxes alone:
// cells in the walk's order, in each the ids inserted there latest first,
// each id once.
std::vector<uint16_t> CellHashExpected(const std::vector<std::array<float, 4>>& boxes, const float* query, float cell,
                                       int flags)
{
    auto cellOf = [cell](float v) { return static_cast<int>(std::floor(v / cell)); };
    int bounds[4] = {0xFFFF, 0xFFFF, -0xFFFF, -0xFFFF};
    for (const auto& b : boxes)
    {
        bounds[0] = std::min(bounds[0], cellOf(b[0]));
        bounds[1] = std::min(bounds[1], cellOf(b[1]));
        bounds[2] = std::max(bounds[2], cellOf(b[2]));
        bounds[3] = std::max(bounds[3], cellOf(b[3]));
    }
    const int x0 = std::max(cellOf(query[0]), bounds[0]), z0 = std::max(cellOf(query[1]), bounds[1]);
    const int x1 = std::min(cellOf(query[2]), bounds[2]), z1 = std::min(cellOf(query[3]), bounds[3]);
    std::vector<uint16_t> found;
    const int dx = (flags & 1) != 0 ? -1 : 1, dz = (flags & 2) != 0 ? -1 : 1;
    for (int z = dz > 0 ? z0 : z1; z0 <= z1 && (dz > 0 ? z <= z1 : z >= z0); z += dz)
        for (int x = dx > 0 ? x0 : x1; x0 <= x1 && (dx > 0 ? x <= x1 : x >= x0); x += dx)
            for (int id = static_cast<int>(boxes.size()) - 1; id >= 0; --id)
            {
                const auto& b = boxes[static_cast<size_t>(id)];
                const bool covers = cellOf(b[0]) <= x && x <= cellOf(b[2]) && cellOf(b[1]) <= z && z <= cellOf(b[3]);
                if (covers && std::find(found.begin(), found.end(), id) == found.end())
                    found.push_back(static_cast<uint16_t>(id));
            }
    return found;
}
} // namespace

TEST_F(NavRuntimeTest, TheCellHashFindsEachIdOnceInTheOrderOfItsWalk)
{
    CrowdCellHash hash;
    ASSERT_TRUE(hash.Init(4000));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0.0F, 40.0F), size(0.1F, 7.0F);
    std::vector<std::array<float, 4>> boxes;
    const float cell = 3.0F;
    hash.Clear(cell, cell);
    for (int id = 0; id < 300; ++id)
    {
        const float x = across(random), z = across(random);
        boxes.push_back({x, z, x + size(random), z + size(random)});
        hash.Insert(static_cast<uint16_t>(id), boxes.back().data());
    }
    ASSERT_LT(hash.ItemsUsed(), hash.PoolSize());
    for (int q = 0; q < 200; ++q)
    {
        const float x = across(random) - 5.0F, z = across(random) - 5.0F;
        const float box[4] = {x, z, x + size(random), z + size(random)};
        for (int flags = 0; flags < 4; ++flags)
        {
            uint16_t ids[512];
            const int n = hash.Query(box, ids, 512, flags);
            std::vector<uint16_t> expected = CellHashExpected(boxes, box, cell, flags);
            // A single cell lists its chain as it is: no id twice there either.
            EXPECT_EQ(std::vector<uint16_t>(ids, ids + n), expected) << "query " << q << " flags " << flags;
        }
    }
    // The maximum cuts the list.
    const float all[4] = {0, 0, 50, 50};
    uint16_t ids[64];
    EXPECT_EQ(hash.Query(all, ids, 64, 0), 64);
}

namespace
{
// The ids a query over one box finds, in id order.
std::vector<uint16_t> FarCellHashFound(const CrowdCellHash& hash, const float* box)
{
    uint16_t ids[64];
    const int n = hash.Query(box, ids, 64, 0);
    std::vector<uint16_t> found(ids, ids + n);
    std::sort(found.begin(), found.end());
    return found;
}
} // namespace

// Cells are kept in 16 bits: boxes whose cells lie past them, even past the
// integers or at infinity, share the edge cells and still find each other,
// and apart from boxes near the origin.
TEST_F(NavRuntimeTest, TheCellHashKeepsBoxesPastItsCellsInItsEdgeCells)
{
    struct Case
    {
        const char* name;
        float x, z;
    };
    const float cell = 0.2F;
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"inside the last cell", 32767.5F * cell, 3.0F},
        {"inside the first cell", -32767.5F * cell, 3.0F},
        {"past the 16-bit cells", 1.0e4F, 3.0F},
        {"past them below", -1.0e4F, 3.0F},
        {"past the integers", 1.0e10F, -1.0e10F},
        {"past them below", -1.0e10F, 1.0e10F},
        {"at infinity", inf, -inf},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CrowdCellHash hash;
        ASSERT_TRUE(hash.Init(16));
        hash.Clear(cell, cell);
        const float farA[4] = {c.x - 0.1F, c.z - 0.1F, c.x + 0.1F, c.z + 0.1F};
        const float farB[4] = {c.x, c.z, c.x + 0.2F, c.z + 0.2F};
        const float near[4] = {0.5F, 0.5F, 0.7F, 0.7F};
        hash.Insert(0, farA);
        hash.Insert(1, farB);
        hash.Insert(2, near);
        EXPECT_EQ(FarCellHashFound(hash, farA), (std::vector<uint16_t>{0, 1}));
        EXPECT_EQ(FarCellHashFound(hash, near), (std::vector<uint16_t>{2}));
    }
    // A box that is not a number takes one cell, not a walk over a wrapped range.
    CrowdCellHash hash;
    ASSERT_TRUE(hash.Init(16));
    hash.Clear(cell, cell);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float broken[4] = {nan, nan, nan, nan};
    hash.Insert(0, broken);
    EXPECT_EQ(hash.ItemsUsed(), 1);
}

// Members on a mesh far from the origin, where small members' cells pass
// 16 bits (a large level) or the integers (far vertices of a damaged tile),
// see each other as neighbours just as near the origin.
TEST_F(NavRuntimeTest, MembersFarFromTheOriginFindEachOtherAsNeighbours)
{
    for (const float far : {0.0F, 1.0e4F, -1.0e4F, 1.0e10F})
    {
        SCOPED_TRACE(far);
        NavTileSetLayout layout;
        layout.origin = {far, 0, 0};
        layout.tileSizeX = std::max(10.0F, std::fabs(far) * 1e-6F);
        const float width = layout.tileSizeX;
        const std::vector<NavSoupTile> tiles = {NavTileOf(0, 0, {NavSquare(far, 0, far + width, 10)})};
        NavMeshOwner mesh;
        ASSERT_FALSE(dtFailed(NavLoad(mesh.mesh, WriteNavTileSet(layout, tiles))));
        CrowdSimulation crowd;
        SetUpCrowdLikeTheManager(crowd, mesh.mesh, 0.1F);
        CrowdMemberParams params;
        params.radius = 0.1F;
        int a = -1, b = -1;
        ASSERT_TRUE(crowd.AddMember(&a, Vector3f(far + width / 2, 0, 5.0F), params));
        ASSERT_TRUE(crowd.AddMember(&b, Vector3f(far + width / 2 + 0.1F, 0, 5.0F), params));
        crowd.CollectActive();
        crowd.FillCellHash();
        crowd.GatherNeighboursAndWalls(0, crowd.ActiveMemberCount(), *crowd.GetQuery());
        EXPECT_EQ(crowd.GetMember(a).neighbourCount, 1);
        EXPECT_EQ(crowd.GetMember(b).neighbourCount, 1);
    }
}

TEST_F(CrowdTest, RequestsWaitWhileNoMemberIsActiveAndARemovedMembersRequestIsDropped)
{
    Build(CrowdGridSet(2, 4));
    m_Crowd.Update(nullptr, 0.1F);
    EXPECT_EQ(m_Crowd.LastJobCount(), 1);
    int gone = Add(2, 2);
    ASSERT_TRUE(Send(gone, 18, 18));
    m_Crowd.RemoveMember(&gone);
    m_Crowd.Update(nullptr, 0.1F);
    EXPECT_EQ(m_Crowd.RequestCount(), 1);
    EXPECT_EQ(m_Crowd.Queue().Slot(0).ticket, 0);
    const int next = Add(3, 3);
    EXPECT_EQ(next, 0);
    m_Crowd.Update(nullptr, 0.1F);
    EXPECT_EQ(m_Crowd.RequestCount(), 0);
    EXPECT_EQ(m_Crowd.GetMember(next).state, kCrowdIdle);
    EXPECT_EQ(m_Crowd.Queue().Slot(0).ticket, 0);
}

TEST_F(CrowdTest, ARouteFromASearchThatAMeshOrMaskChangeOutdatedIsStaleAtOnce)
{
    Build(CrowdGridSet(4, 8));
    struct Case
    {
        bool maskChange;
        bool meshChange;
        bool stale;
    };
    for (const Case& c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true}})
    {
        int h = Add(1, 1);
        ASSERT_TRUE(Send(h, 39, 39));
        m_Crowd.CollectActive();
        m_Crowd.ProcessTargetRequests();
        ASSERT_EQ(m_Crowd.Request(0).state, kTargetRequestQueued);
        if (c.meshChange)
        {
            const float a[3] = {5, 0, 5}, b[3] = {6, 0, 6};
            ASSERT_NE(m_Mesh->addRuntimeOffMeshLink(a, b, 1, false, 0), 0u);
        }
        if (c.maskChange)
        {
            CrowdMemberParams params = m_Crowd.GetMember(h).params;
            params.layerMask = 0x7FFFFFFFu;
            m_Crowd.UpdateMemberParams(h, params);
        }
        for (int i = 0; i < 40 && m_Crowd.RequestCount() > 0; ++i)
            m_Crowd.ProcessTargetRequests();
        ASSERT_EQ(m_Crowd.RequestCount(), 0);
        const PolygonRoute& route = m_Crowd.GetMember(h).route;
        EXPECT_GT(route.count, 8);
        EXPECT_EQ(route.IsStale(), c.stale) << c.maskChange << c.meshChange;
        EXPECT_EQ(route.stamp == 0, c.maskChange);
        m_Crowd.RemoveMember(&h);
    }
}

namespace
{
// One frame as the steps follow each other when every phase runs alone:
// phase A, the link triggers, the steering of every member, a full snapshot,
// sampling and integration, the overlaps, the traversals, the follow-up.
void RunFrameStepByStep(CrowdSimulation& crowd, float dt)
{
    crowd.CollectActive();
    const int n = crowd.ActiveMemberCount();
    crowd.ProcessTargetRequests();
    crowd.OptimizeOneRoute(dt);
    crowd.FillCellHash();
    crowd.TakeSnapshot();
    crowd.GatherNeighboursAndWalls(0, n, *crowd.GetQuery());
    crowd.RefreshCorners(0, n, *crowd.GetQuery());
    crowd.TriggerLinkTraversals();
    crowd.ComputeSteering(0, n, dt);
    crowd.TakeSnapshot();
    VelocitySampler sampler;
    crowd.SampleAvoidance(0, n, sampler);
    crowd.IntegrateMembers(0, n, dt);
    crowd.ResolveOverlaps();
    crowd.AnimateLinkTraversals(dt);
    crowd.FollowUpRoutes(0, n, dt, *crowd.GetQuery());
}
} // namespace

// The update steers most members inside phase A and resolves the overlaps
// on a compact copy; members queueing at a connection, crossing it and
// pushing each other must end exactly where the steps taken one by one put them.
TEST_F(CrowdTest, TheUpdateMovesMembersExactlyAsItsStepsOneByOneAroundAConnection)
{
    Build(CrowdIslandsSet());
    CrowdSimulation reference;
    SetUpCrowdLikeTheManager(reference, m_Mesh.mesh);
    CrowdMemberParams params;
    params.radius = 0.4F;
    std::vector<int> handles;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f at(0.6F + 0.45F * static_cast<float>(i % 4), 0, 0.8F + 0.9F * static_cast<float>(i / 4));
        int mine = -1, theirs = -1;
        ASSERT_TRUE(m_Crowd.AddMember(&mine, at, params));
        ASSERT_TRUE(reference.AddMember(&theirs, at, params));
        ASSERT_EQ(mine, theirs);
        Vector3f point;
        const dtPolyId ref = PolyAt(9.0F, 0.5F + 0.4F * static_cast<float>(i), &point);
        ASSERT_TRUE(m_Crowd.RequestTarget(mine, ref, point));
        ASSERT_TRUE(reference.RequestTarget(theirs, ref, point));
        handles.push_back(mine);
    }
    int traversed = 0, waited = 0;
    for (int frame = 0; frame < 240; ++frame)
    {
        m_Crowd.Update(nullptr, 1.0F / 30.0F);
        RunFrameStepByStep(reference, 1.0F / 30.0F);
        for (int h : handles)
        {
            const CrowdMember& a = m_Crowd.GetMember(h);
            const CrowdMember& b = reference.GetMember(h);
            ASSERT_EQ(a.state, b.state) << "frame " << frame << " member " << h;
            for (int k = 0; k < 3; ++k)
            {
                ASSERT_EQ(a.position[k], b.position[k]) << "frame " << frame << " member " << h;
                ASSERT_EQ(a.velocity[k], b.velocity[k]) << "frame " << frame << " member " << h;
                ASSERT_EQ(a.steeringVelocity[k], b.steeringVelocity[k]) << "frame " << frame << " member " << h;
                ASSERT_EQ(a.displacement[k], b.displacement[k]) << "frame " << frame << " member " << h;
            }
            traversed += a.state == kCrowdOnLink ? 1 : 0;
            waited += a.state == kCrowdWaitingForLink ? 1 : 0;
        }
    }
    // The frames did cover both link states, and everyone ended across.
    EXPECT_GT(traversed, 0);
    EXPECT_GT(waited, 0);
    for (int h : handles)
        EXPECT_GT(m_Crowd.GetMember(h).position.x, 6.0F) << h;
}

// The overlap passes as four plain walks over the member records: each pass
// takes every member's push from its neighbours' current positions, then
// moves them all.
TEST_F(CrowdTest, TheOverlapPassesMoveCrowdedMembersAsFourPlainWalksWould)
{
    Build(CrowdGridSet(2, 4));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> near(4.0F, 7.0F);
    CrowdMemberParams params;
    params.radius = 0.5F;
    for (int i = 0; i < 40; ++i)
    {
        params.priority = 40 + i % 3 * 10;
        const int h = Add(i == 39 ? m_Crowd.GetMember(0).position.x : near(random), i == 39 ? 0 : near(random), params);
        ASSERT_GE(h, 0);
    }
    m_Crowd.GetMember(39).position = m_Crowd.GetMember(0).position;
    ASSERT_TRUE(Send(0, 15, 15));
    for (int frame = 0; frame < 3; ++frame)
        m_Crowd.Update(nullptr, 1.0F / 30.0F);
    m_Crowd.GetMember(39).position = m_Crowd.GetMember(0).position;
    const int n = m_Crowd.ActiveMemberCount();
    const int* active = m_Crowd.ActiveMembers();
    // From no displacement: a member pushed in an early pass only still has
    // its record written.
    for (int a = 0; a < n; ++a)
        m_Crowd.GetMember(active[a]).displacement = Vector3f(0, 0, 0);
    std::vector<Vector3f> positions(static_cast<size_t>(n)), displacement(static_cast<size_t>(n));
    for (int a = 0; a < n; ++a)
        positions[static_cast<size_t>(a)] = m_Crowd.GetMember(active[a]).position;
    for (int pass = 0; pass < 4; ++pass)
    {
        for (int a = 0; a < n; ++a)
        {
            const CrowdMember& member = m_Crowd.GetMember(active[a]);
            Vector3f d(0, 0, 0);
            int pushed = 0;
            for (int i = 0; i < member.neighbourCount; ++i)
            {
                const int other = member.neighbours[i].index;
                const CrowdMember& them = m_Crowd.GetMember(active[other]);
                const Vector3f offset(positions[static_cast<size_t>(a)].x - positions[static_cast<size_t>(other)].x,
                                      0.0F,
                                      positions[static_cast<size_t>(a)].z - positions[static_cast<size_t>(other)].z);
                const float distance = std::sqrt(offset.x * offset.x + offset.z * offset.z);
                const float reach = member.params.radius + them.params.radius;
                if (distance > reach)
                    continue;
                if (distance < 1e-4F)
                {
                    const Vector3f& s = member.steeringVelocity;
                    const Vector3f side =
                        active[a] > active[other] ? Vector3f(-s.z, 0.0F, s.x) : Vector3f(s.z, 0.0F, -s.x);
                    const float length = std::sqrt(side.x * side.x + side.z * side.z);
                    if (length > 0.0F)
                    {
                        d.x += side.x / length * 0.01F;
                        d.z += side.z / length * 0.01F;
                    }
                }
                else
                {
                    const int own = member.params.priority, theirs = them.params.priority;
                    const float w = own == theirs ? 0.5F : (theirs > own ? 1.0F : 0.0F);
                    const float scale = (reach - distance) * w * 0.7F / distance;
                    d.x += offset.x * scale;
                    d.z += offset.z * scale;
                }
                ++pushed;
            }
            if (pushed > 0)
            {
                d.x /= static_cast<float>(pushed);
                d.z /= static_cast<float>(pushed);
            }
            displacement[static_cast<size_t>(a)] = d;
        }
        for (int a = 0; a < n; ++a)
        {
            positions[static_cast<size_t>(a)].x += displacement[static_cast<size_t>(a)].x;
            positions[static_cast<size_t>(a)].z += displacement[static_cast<size_t>(a)].z;
        }
    }
    m_Crowd.ResolveOverlaps();
    int moved = 0;
    for (int a = 0; a < n; ++a)
    {
        const CrowdMember& member = m_Crowd.GetMember(active[a]);
        EXPECT_EQ(member.position.x, positions[static_cast<size_t>(a)].x) << a;
        EXPECT_EQ(member.position.z, positions[static_cast<size_t>(a)].z) << a;
        EXPECT_EQ(member.displacement.x, displacement[static_cast<size_t>(a)].x) << a;
        EXPECT_EQ(member.displacement.z, displacement[static_cast<size_t>(a)].z) << a;
        moved += displacement[static_cast<size_t>(a)].x != 0.0F ? 1 : 0;
    }
    // Crowded enough that most members are pushed.
    EXPECT_GT(moved, n / 2);
}
