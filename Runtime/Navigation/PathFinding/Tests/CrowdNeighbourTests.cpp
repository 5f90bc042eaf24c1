// Which members and obstacles a member counts as neighbours: only those it
// would reach within 2 s, or already touches, that overlap it in height and
// are not of lower priority; the soonest come first.
#include <vector>
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"
#include "Runtime/Navigation/PathFinding/TestSupport/CrowdWorld.h"

namespace
{
using namespace NavTest;

class CrowdNeighbourTest : public NavRuntimeTest
{
protected:
    void SetUp() override
    {
        NavRuntimeTest::SetUp();
        NavTileSetLayout layout;
        const std::vector<uint8_t> set =
            WriteNavTileSet(layout, NavGridSoup(layout, 4, 4, 8, [](float, float) { return 0.0F; }));
        ASSERT_FALSE(dtFailed(NavLoad(m_Mesh.mesh, set)));
        SetUpCrowdLikeTheManager(m_Crowd, m_Mesh.mesh);
    }
    int AddMoving(const Vector3f& position, const Vector3f& velocity, int priority = 49)
    {
        CrowdMemberParams params;
        params.priority = priority;
        int handle = -1;
        EXPECT_TRUE(m_Crowd.AddMember(&handle, Vector3f(position.x, 0, position.z), params));
        if (handle >= 0)
        {
            // Placed as the frame finds it, above the surface when asked.
            m_Crowd.GetMember(handle).position = position;
            m_Crowd.GetMember(handle).velocity = velocity;
        }
        return handle;
    }
    // The neighbours of the first active member after phase A's search.
    const CrowdMember& GatherForFirst()
    {
        m_Crowd.CollectActive();
        m_Crowd.FillCellHash();
        m_Crowd.GatherNeighbours(0, m_Crowd.ActiveMemberCount());
        return m_Crowd.GetMember(m_Crowd.ActiveMembers()[0]);
    }

    NavMeshOwner m_Mesh;
    CrowdSimulation m_Crowd;
};
} // namespace

TEST_F(CrowdNeighbourTest, AMemberCountsOthersItReachesWithinTwoSecondsOrTouchesAndAtTheSameHeight)
{
    // The member stands at (10, 0, 10) with radius 0.5; the other one, of the
    // same radius, at dx along x (and dy above).
    struct Case
    {
        const char* what;
        float dx, dy;
        float ownVx, otherVx;
        bool neighbour;
        float timeToContact;
    };
    const Case cases[] = {
        // d 4, gap 3, closing 2 x 4: t = 4 x 3 / 8.
        {"approaching", 4.0F, 0.0F, 2.0F, 0.0F, true, 1.5F},
        {"moving away", 4.0F, 0.0F, -2.0F, 0.0F, false, 0.0F},
        // d 6, gap 5: closing 1 x 6 gives t = 5, closing 3 x 6 gives t = 30 / 18.
        {"overtaking slowly", 6.0F, 0.0F, 4.0F, 3.0F, false, 0.0F},
        {"overtaking fast", 6.0F, 0.0F, 4.0F, 1.0F, true, 30.0F / 18.0F},
        {"touching and leaving", 0.9F, 0.0F, -2.0F, 0.0F, true, 0.0F},
        {"touching, no velocity", 0.5F, 0.0F, 0.0F, 0.0F, true, 0.0F},
        {"touching, above its height", 0.5F, 2.5F, 0.0F, 0.0F, false, 0.0F},
        {"touching, on its head", 0.5F, 2.0F, 0.0F, 0.0F, true, 0.0F},
    };
    for (const Case& c : cases)
    {
        int own = AddMoving(Vector3f(10, 0, 10), Vector3f(c.ownVx, 0, 0));
        int other = AddMoving(Vector3f(10 + c.dx, c.dy, 10), Vector3f(c.otherVx, 0, 0));
        const CrowdMember& member = GatherForFirst();
        if (c.neighbour)
        {
            ASSERT_EQ(member.neighbourCount, 1) << c.what;
            EXPECT_EQ(member.neighbours[0].index, 1) << c.what;
            EXPECT_NEAR(member.neighbours[0].timeToContact, c.timeToContact, 1e-5F) << c.what;
        }
        else
        {
            EXPECT_EQ(member.neighbourCount, 0) << c.what;
        }
        m_Crowd.RemoveMember(&other);
        m_Crowd.RemoveMember(&own);
    }
}

TEST_F(CrowdNeighbourTest, ObstaclesCountWhateverThePriorityAndTheSoonestNeighboursComeFirst)
{
    // Four others ahead along x, each sooner than the last, and one of lower
    // priority touching: it is left out, it gives way itself.
    const int own = AddMoving(Vector3f(10, 0, 10), Vector3f(2, 0, 0), 50);
    AddMoving(Vector3f(10.8F, 0, 10), Vector3f(0, 0, 0), 10);
    for (float dx : {4.0F, 3.5F, 3.0F})
        AddMoving(Vector3f(10 + dx, 0, 10), Vector3f(0, 0, 0), 50);
    int obstacle = -1;
    ASSERT_TRUE(m_Crowd.AddObstacle(&obstacle));
    m_Crowd.SetObstaclePosition(obstacle, Vector3f(12.5F, 0, 10));
    m_Crowd.SetObstacleShape(obstacle, 0.5F, 2.0F);
    const CrowdMember& member = GatherForFirst();
    ASSERT_EQ(m_Crowd.ActiveMembers()[0], own);
    // Closing 2 x d, gap d - 1: t = (d - 1) / 2, the obstacle (d 2.5) first.
    ASSERT_EQ(member.neighbourCount, 4);
    const int expected[] = {5, 4, 3, 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(member.neighbours[i].index, expected[i]) << i;
        if (i > 0)
        {
            EXPECT_LT(member.neighbours[i - 1].timeToContact, member.neighbours[i].timeToContact) << i;
        }
    }
    EXPECT_NEAR(member.neighbours[0].timeToContact, 0.75F, 1e-5F);
}
