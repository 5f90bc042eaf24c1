// The crowd's job phases on the engine's job scheduler: the job count the
// frame uses, and positions that do not depend on the number of workers.
#include <cstring>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"
#include "Runtime/Navigation/PathFinding/TestSupport/CrowdWorld.h"

namespace
{
using namespace NavTest;

class CrowdJobRun : public NavRuntimeTest
{
protected:
    void TearDown() override { StopJobScheduler(); }

    // members on a ring on a 4 x 4 tile mesh, run for frames frames with the
    // given workers; every member's position after each frame, as bits.
    std::vector<uint32_t> Run(int workers, int members, int frames, int* jobsSeen = nullptr)
    {
        StopJobScheduler();
        StartJobSchedulerWithWorkers(workers);
        NavTileSetLayout layout;
        const std::vector<uint8_t> set = WriteNavTileSet(layout, NavGridSoup(layout, 4, 4, 4, [](float x, float z) {
                                                             return 0.2F * std::sin(0.3F * x) * std::cos(0.2F * z);
                                                         }));
        NavMeshOwner mesh;
        EXPECT_FALSE(dtFailed(NavLoad(mesh.mesh, set)));
        std::vector<uint32_t> bits;
        {
            CrowdSimulation crowd;
            SetUpCrowdLikeTheManager(crowd, mesh.mesh);
            CrowdRing ring;
            CrowdMemberParams params;
            params.radius = 0.3F;
            EXPECT_TRUE(ring.Place(crowd, members, 20.0F, 20.0F, 17.0F, params));
            for (int frame = 0; frame < frames; ++frame)
            {
                crowd.Update(nullptr, 1.0F / 30.0F);
                if (jobsSeen != nullptr)
                    *jobsSeen = crowd.LastJobCount();
                for (int h : ring.handles)
                    for (int k = 0; k < 3; ++k)
                    {
                        uint32_t word;
                        std::memcpy(&word, &crowd.GetMember(h).position[k], 4);
                        bits.push_back(word);
                    }
            }
        }
        return bits;
    }
};
} // namespace

TEST_F(CrowdJobRun, TheFrameUsesOneJobBelowFiftyMembersAndOneJobPerFiftyAbove)
{
    int jobs = 0;
    Run(3, 49, 2, &jobs);
    EXPECT_EQ(jobs, 1);
    Run(1, 150, 2, &jobs);
    EXPECT_EQ(jobs, 3);
    Run(1, 151, 1, &jobs);
    EXPECT_EQ(jobs, 3);
    Run(0, 300, 1, &jobs);
    EXPECT_EQ(jobs, 1);
}

TEST_F(CrowdJobRun, PositionsAreBitIdenticalWhateverTheWorkerCount)
{
    int jobs = 0;
    const std::vector<uint32_t> alone = Run(0, 200, 60, &jobs);
    EXPECT_EQ(jobs, 1);
    const std::vector<uint32_t> one = Run(1, 200, 60, &jobs);
    EXPECT_EQ(jobs, 4);
    const std::vector<uint32_t> four = Run(4, 200, 60, &jobs);
    EXPECT_EQ(jobs, 4);
    ASSERT_EQ(alone.size(), 200u * 3u * 60u);
    EXPECT_TRUE(alone == one);
    EXPECT_TRUE(alone == four);
    // The members did move.
    EXPECT_NE(std::memcmp(alone.data(), alone.data() + alone.size() - 600, 600 * 4), 0);
}

