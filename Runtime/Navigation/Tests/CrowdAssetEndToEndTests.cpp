// The crowd over a mesh as the player has it: a NavMesh asset written into a
// data file, loaded through the PersistentManager, its runtime mesh and
// height query handed to the crowd, 200 agents run by the engine's job
// scheduler with one and with four workers.
#include <cstring>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Navigation/PathFinding/TestSupport/CrowdWorld.h"
#include "Runtime/Navigation/TestSupport/NavManagersFileFixture.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
// Builds a tile set with a wavy ground and height detail, saves it in a serialized file and loads
// it back, so that the crowd runs on the loaded NavMesh and not on the one built in memory. Run
// then starts a scheduler with the asked number of workers, walks a fresh crowd over that shared
// mesh and returns the final positions as raw bits. The test compares these results between worker
// counts, so Run must start from the same ring of agents and take the same time steps each time.
class CrowdOnLoadedAsset : public NavManagersFileFixture
{
protected:
    CrowdOnLoadedAsset() : NavManagersFileFixture("crowd-asset") {}
    void SetUp() override
    {
        StartNavigation();
        LoadGlobalManagers(NavMeshLayers::kClassID, DefaultLayersBody());
        using namespace NavMeshTileSetWriter;
        NavTileSetLayout layout;
        std::vector<NavSoupTile> soup = NavGridSoup(layout, 4, 4, 4, [](float x, float z) {
            return 0.3F * std::sin(0.25F * x) + 0.2F * std::cos(0.3F * z);
        });
        for (NavSoupTile& tile : soup)
        {
            tile.heightMesh = true;
            tile.detail = NavDetailKind::CentreVertex;
            tile.centreLift = 0.05F;
        }
        const std::vector<uint8_t> bytes = WriteNavTileSet(layout, soup);
        auto* made = static_cast<NavMesh*>(manager_test::Create(NavMesh::kClassID));
        made->GetMeshData().Assign(bytes.data(), bytes.data() + bytes.size());
        SerializedFileWriter writer;
        writer.AddObject(3, *made);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File("crowd.assets")));
        DeleteObject(made);
        m_NavMesh = dynamic_cast<NavMesh*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId("crowd.assets", 3)));
        ASSERT_NE(m_NavMesh, nullptr);
        ASSERT_NE(m_NavMesh->GetRuntimeMesh(), nullptr);
        ASSERT_NE(m_NavMesh->GetHeightQuery(), nullptr);
    }
    void TearDown() override
    {
        // Run leaves its scheduler started, so it is stopped here, before the mesh its jobs read
        // is deleted and the base fixture is taken down.
        StopJobScheduler();
        DeleteObject(m_NavMesh);
        NavManagersFileFixture::TearDown();
    }

    std::vector<uint32_t> Run(int workers, int* jobs)
    {
        // The scheduler of an earlier Run is still up and has another worker count.
        StopJobScheduler();
        StartJobSchedulerWithWorkers(workers);
        CrowdSimulation crowd;
        const dtNavMesh* mesh = m_NavMesh->GetRuntimeMesh();
        SetUpCrowdLikeTheManager(crowd, mesh, mesh->tileAtIndex(0)->header->agentRadius);
        crowd.SetHeightQuery(m_NavMesh->GetHeightQuery());
        CrowdRing ring;
        CrowdMemberParams params;
        params.radius = 0.3F;
        EXPECT_TRUE(ring.Place(crowd, 200, 20.0F, 20.0F, 17.0F, params));
        std::vector<uint32_t> bits;
        for (int frame = 0; frame < 90; ++frame)
        {
            crowd.Update(nullptr, 1.0F / 30.0F);
            *jobs = crowd.LastJobCount();
        }
        for (int h : ring.handles)
            for (int k = 0; k < 3; ++k)
            {
                uint32_t word;
                // The bits are compared instead of the floats because a float comparison takes 0
                // and -0 for equal and a NaN for different from itself.
                std::memcpy(&word, &crowd.GetMember(h).position[k], 4);
                bits.push_back(word);
            }
        // They started 17 from the centre and head across it, pressing
        // together as the ring narrows.
        float radius = 0.0F;
        for (int h : ring.handles)
        {
            const Vector3f& p = crowd.GetMember(h).position;
            // Each agent adds its share, so the sum is the mean distance from the centre (20, 20).
            radius += std::hypot(p.x - 20.0F, p.z - 20.0F) / static_cast<float>(ring.handles.size());
        }
        EXPECT_LT(radius, 16.0F);
        return bits;
    }

    NavMesh* m_NavMesh = nullptr;
};
} // namespace

TEST_F(CrowdOnLoadedAsset, TwoHundredAgentsEndBitIdenticalWithOneAndFourWorkers)
{
    int jobs = 0;
    const std::vector<uint32_t> one = Run(1, &jobs);
    // The work is cut into the same four jobs for one worker as for four, and into a single job
    // without workers. The comparisons below thus cover both another spread of the same jobs and
    // another cut.
    EXPECT_EQ(jobs, 4);
    const std::vector<uint32_t> four = Run(4, &jobs);
    EXPECT_EQ(jobs, 4);
    const std::vector<uint32_t> alone = Run(0, &jobs);
    EXPECT_EQ(jobs, 1);
    // 200 agents with three coordinates each; this also keeps two empty results from passing as
    // equal.
    ASSERT_EQ(one.size(), 600u);
    EXPECT_TRUE(one == four);
    EXPECT_TRUE(one == alone);
}
