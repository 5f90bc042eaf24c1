// Re-placing a member after its tiles were rebuilt: it stands on the new
// polygons with a stale, partial route that keeps one corner towards where it
// was heading; with no polygon near, it is cleared and reports the failure.
#include <vector>
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"
#include "Runtime/Navigation/PathFinding/TestSupport/CrowdWorld.h"

namespace
{
using namespace NavTest;

const int kResnapTiles = 4;

class CrowdResnapTest : public NavRuntimeTest
{
protected:
    void SetUp() override
    {
        NavRuntimeTest::SetUp();
        m_Set = WriteNavTileSet(m_Layout, NavGridSoup(m_Layout, kResnapTiles, kResnapTiles, 8,
                                                      [](float, float) { return 0.0F; }));
        ASSERT_FALSE(dtFailed(NavLoad(m_Mesh.mesh, m_Set)));
        SetUpCrowdLikeTheManager(m_Crowd, m_Mesh.mesh);
    }
    // A member at (x, z) on its way to the far corner, with corners.
    int AddWalking(float x, float z)
    {
        int handle = -1;
        EXPECT_TRUE(m_Crowd.AddMember(&handle, Vector3f(x, 0, z), CrowdMemberParams()));
        const float centre[3] = {39, 0, 39}, extents[3] = {0.1F, 1, 0.1F};
        dtPolyId ref = 0;
        Vector3f point;
        m_Crowd.GetQuery()->findNearestPoly(centre, extents, NavAllLayers(), &ref, point.GetPtr());
        EXPECT_TRUE(m_Crowd.RequestTarget(handle, ref, point));
        for (int i = 0; i < 60 && m_Crowd.RequestCount() > 0; ++i)
            m_Crowd.Update(nullptr, 0.1F);
        m_Crowd.Update(nullptr, 0.1F);
        return handle;
    }

    NavTileSetLayout m_Layout;
    std::vector<uint8_t> m_Set;
    NavMeshOwner m_Mesh;
    CrowdSimulation m_Crowd;
};
} // namespace

TEST_F(CrowdResnapTest, AMemberOnRebuiltTilesKeepsOneCornerTowardsItsOldOneOnAStalePartialRoute)
{
    const int h = AddWalking(5, 5);
    const CrowdMember& member = m_Crowd.GetMember(h);
    ASSERT_GT(member.cornerCount, 0);
    ASSERT_EQ(m_Crowd.GetMember(h).state, kCrowdMoving);
    const Vector3f before = member.position;
    const Vector3f oldCorner = member.corners[0];
    const dtPolyId oldFirst = member.route.First();
    // Every tile again under a new generation: the route's references are gone.
    for (int slot = 0; slot < kResnapTiles * kResnapTiles; ++slot)
    {
        ASSERT_EQ(m_Mesh->reloadTileFromSet(m_Set.data(), static_cast<int>(m_Set.size()), slot), kDtSuccess);
    }
    ASSERT_FALSE(m_Mesh->isPolyRefValid(oldFirst));
    ASSERT_TRUE(m_Crowd.ResnapMember(h));
    EXPECT_NEAR(member.position.x, before.x, 1e-4F);
    EXPECT_NEAR(member.position.z, before.z, 1e-4F);
    EXPECT_TRUE(m_Mesh->isPolyRefValid(member.route.First()));
    EXPECT_TRUE(member.route.IsStale());
    EXPECT_TRUE(member.route.IsPartial());
    EXPECT_TRUE(member.route.IsValid());
    // On an open grid the ray reaches the old corner.
    ASSERT_EQ(member.cornerCount, 1);
    EXPECT_EQ(member.cornerFlags[0], kDtStraightPathEnd);
    EXPECT_NEAR(member.corners[0].x, oldCorner.x, 1e-3F);
    EXPECT_NEAR(member.corners[0].z, oldCorner.z, 1e-3F);
    EXPECT_EQ(member.corners[0].x, member.route.target.x);
    EXPECT_EQ(member.corners[0].z, member.route.target.z);
    EXPECT_EQ(member.cornerRefs[0], member.route.Last());
}

TEST_F(CrowdResnapTest, AMemberWithNoPolygonNearIsClearedAndReportsIt)
{
    const int h = AddWalking(5, 5);
    ASSERT_GT(m_Crowd.GetMember(h).cornerCount, 0);
    for (int slot = 0; slot < kResnapTiles * kResnapTiles; ++slot)
    {
        const dtMeshTile* tile = m_Mesh->tileAtIndex(slot);
        if (tile->header != nullptr)
        {
            ASSERT_EQ(m_Mesh->eraseTile(m_Mesh->tileRefOf(tile), nullptr, nullptr), kDtSuccess);
        }
    }
    ASSERT_EQ(m_Mesh->tilesInUse(), 0);
    EXPECT_FALSE(m_Crowd.ResnapMember(h));
    const CrowdMember& member = m_Crowd.GetMember(h);
    EXPECT_EQ(member.state, kCrowdIdle);
    EXPECT_FALSE(member.route.IsValid());
    EXPECT_EQ(member.cornerCount, 0);
    EXPECT_EQ(member.hasRequest, 0);
    EXPECT_EQ(member.remainingDistance, -1.0F);
    // The frame goes on with it standing where it was.
    const Vector3f at = member.position;
    m_Crowd.Update(nullptr, 0.1F);
    EXPECT_EQ(member.position.x, at.x);
    EXPECT_EQ(member.position.z, at.z);
}
