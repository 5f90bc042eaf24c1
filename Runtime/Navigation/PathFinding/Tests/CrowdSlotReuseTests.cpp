// What a member leaves behind in its slot and in the path queue: a member
// added into a freed slot starts from nothing of the one before it, and a
// search whose member changed its layer mask before the search began still
// gives a stale route.
#include <cmath>
#include <vector>
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"
#include "Runtime/Navigation/PathFinding/TestSupport/CrowdWorld.h"

namespace
{
using namespace NavTest;

const float kSlotReuseFrame = 0.1F;

class CrowdSlotReuseTest : public NavRuntimeTest
{
protected:
    // A flat grid of 4 x 4 tiles of 10 x 10, each of 8 x 8 squares.
    void SetUp() override
    {
        NavRuntimeTest::SetUp();
        NavTileSetLayout layout;
        const std::vector<uint8_t> set =
            WriteNavTileSet(layout, NavGridSoup(layout, 4, 4, 8, [](float, float) { return 0.0F; }));
        ASSERT_FALSE(dtFailed(NavLoad(m_Mesh.mesh, set)));
        SetUpCrowdLikeTheManager(m_Crowd, m_Mesh.mesh);
    }
    dtPolyId PolyAt(float x, float z, Vector3f& nearest)
    {
        const float centre[3] = {x, 0, z}, extents[3] = {0.1F, 1, 0.1F};
        dtPolyId ref = 0;
        m_Crowd.GetQuery()->findNearestPoly(centre, extents, NavAllLayers(), &ref, nearest.GetPtr());
        return ref;
    }
    int AddAt(float x, float z, uint32_t layerMask = 0xFFFFFFFFu)
    {
        CrowdMemberParams params;
        params.layerMask = layerMask;
        int handle = -1;
        EXPECT_TRUE(m_Crowd.AddMember(&handle, Vector3f(x, 0, z), params));
        return handle;
    }
    bool SendTo(int handle, float x, float z)
    {
        Vector3f point;
        const dtPolyId ref = PolyAt(x, z, point);
        return ref != 0 && m_Crowd.RequestTarget(handle, ref, point);
    }
    void RunUntilNoRequest()
    {
        for (int i = 0; i < 60 && m_Crowd.RequestCount() > 0; ++i)
            m_Crowd.Update(nullptr, kSlotReuseFrame);
    }

    NavMeshOwner m_Mesh;
    CrowdSimulation m_Crowd;
};
} // namespace

TEST_F(CrowdSlotReuseTest, AMemberInAFreedSlotHasAFreshRouteWhateverItsMaskAndTheLastOnesCorners)
{
    int walker = AddAt(1, 1);
    ASSERT_TRUE(SendTo(walker, 39, 39));
    RunUntilNoRequest();
    m_Crowd.Update(nullptr, kSlotReuseFrame);
    ASSERT_GT(m_Crowd.GetMember(walker).cornerCount, 0);
    const int slot = walker;
    m_Crowd.RemoveMember(&walker);
    // Another layer mask than the one the slot's filter holds.
    const int fresh = AddAt(5, 5, 0x7FFFFFFFu);
    ASSERT_EQ(fresh, slot);
    const CrowdMember& member = m_Crowd.GetMember(fresh);
    EXPECT_EQ(member.cornerCount, 0);
    EXPECT_EQ(member.route.count, 1);
    EXPECT_FALSE(member.route.IsStale());
    EXPECT_EQ(m_Crowd.GetMemberFilter(fresh).layerMask, 0x7FFFFFFFu);
}

TEST_F(CrowdSlotReuseTest, AMemberInAFreedSlotDoesNotTakeOverTheRequestTheLastOneLeft)
{
    // The last member asks for the far corner and goes in the same frame; its
    // request waits to be dropped at the next update.
    int gone = AddAt(1, 1);
    ASSERT_TRUE(SendTo(gone, 39, 39));
    const int slot = gone;
    m_Crowd.RemoveMember(&gone);
    ASSERT_EQ(m_Crowd.RequestCount(), 1);
    const int fresh = AddAt(1, 1);
    ASSERT_EQ(fresh, slot);
    // A destination in the member's own polygon only moves the route's end.
    Vector3f point;
    const dtPolyId own = m_Crowd.GetMember(fresh).route.First();
    ASSERT_EQ(PolyAt(1.2F, 1.1F, point), own);
    ASSERT_TRUE(m_Crowd.AdjustTarget(fresh, own, point));
    RunUntilNoRequest();
    for (int i = 0; i < 10; ++i)
        m_Crowd.Update(nullptr, kSlotReuseFrame);
    const CrowdMember& member = m_Crowd.GetMember(fresh);
    EXPECT_EQ(m_Crowd.RequestCount(), 0);
    EXPECT_LT(std::fabs(member.route.target.x - point.x), 1e-3F) << member.route.target.x;
    EXPECT_LT(std::fabs(member.route.target.z - point.z), 1e-3F) << member.route.target.z;
    EXPECT_LT(member.position.x, 2.0F);
    EXPECT_LT(member.position.z, 2.0F);
}

TEST_F(CrowdSlotReuseTest, AMaskChangeBeforeTheSearchBeganStillMakesItsRouteStale)
{
    const int first = AddAt(1, 1);
    const int second = AddAt(1, 2);
    ASSERT_TRUE(SendTo(first, 39, 39));
    ASSERT_TRUE(SendTo(second, 39, 38));
    m_Crowd.CollectActive();
    m_Crowd.ProcessTargetRequests();
    // The first search took the frame's budget: the second has not begun.
    ASSERT_EQ(m_Crowd.RequestCount(), 2);
    ASSERT_NE(m_Crowd.Queue().Slot(1).ticket, 0);
    ASSERT_EQ(m_Crowd.Queue().Slot(1).status, 0u);
    CrowdMemberParams params = m_Crowd.GetMember(second).params;
    params.layerMask = 0x7FFFFFFFu;
    m_Crowd.UpdateMemberParams(second, params);
    for (int i = 0; i < 60 && m_Crowd.RequestCount() > 0; ++i)
        m_Crowd.ProcessTargetRequests();
    ASSERT_EQ(m_Crowd.RequestCount(), 0);
    EXPECT_GT(m_Crowd.GetMember(first).route.count, 8);
    EXPECT_GT(m_Crowd.GetMember(second).route.count, 8);
    EXPECT_FALSE(m_Crowd.GetMember(first).route.IsStale());
    EXPECT_TRUE(m_Crowd.GetMember(second).route.IsStale());
    EXPECT_EQ(m_Crowd.GetMember(second).route.stamp, 0u);
}
