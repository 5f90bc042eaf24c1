// The crowd's job phases on the engine's job scheduler: the job count the
// frame uses, positions that do not depend on the number of workers, and
// which thread takes which slice.
#include <atomic>
#include <cstring>
#include <thread>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/ThreadsAtOnce.h"
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"
#include "Runtime/Navigation/PathFinding/TestSupport/CrowdWorld.h"

namespace
{
using namespace NavTest;

// Runs the same crowd under different worker counts, so that two runs can be compared word for
// word.
class CrowdJobRun : public NavRuntimeTest
{
protected:
    // Run leaves its workers up when it returns, so the last ones are stopped here.
    void TearDown() override { StopJobScheduler(); }

    // members on a ring on a 4 x 4 tile mesh, run for frames frames with the
    // given workers; every member's position after each frame, as bits.
    std::vector<uint32_t> Run(int workers, int members, int frames, int* jobsSeen = nullptr)
    {
        // An earlier Run in the same test may have left its scheduler going with another worker
        // count.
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
                // Overwritten every frame, so the caller sees the job count of the last one.
                if (jobsSeen != nullptr)
                    *jobsSeen = crowd.LastJobCount();
                for (int h : ring.handles)
                    for (int k = 0; k < 3; ++k)
                    {
                        uint32_t word;
                        // Comparing bits is stricter than comparing floats, which would let 0 and
                        // -0 pass as equal.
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
    // The count follows the members, not the workers: 150 members make 3 jobs with a single
    // worker. A remainder adds no job, so 151 also gives 3, and without workers even 300 members
    // stay in one job.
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
    // This run does the frame in one job, the next two in four (200 / 50), so the comparison
    // covers the split into slices as well as the number of threads.
    const std::vector<uint32_t> alone = Run(0, 200, 60, &jobs);
    EXPECT_EQ(jobs, 1);
    const std::vector<uint32_t> one = Run(1, 200, 60, &jobs);
    EXPECT_EQ(jobs, 4);
    const std::vector<uint32_t> four = Run(4, 200, 60, &jobs);
    EXPECT_EQ(jobs, 4);
    // 200 members with 3 words each over 60 frames make 36000 words. Stopping here on a wrong size
    // also keeps the step back by 600 words, one frame, inside the vector.
    ASSERT_EQ(alone.size(), 200u * 3u * 60u);
    EXPECT_TRUE(alone == one);
    EXPECT_TRUE(alone == four);
    // The members did move.
    EXPECT_NE(std::memcmp(alone.data(), alone.data() + alone.size() - 600, 600 * 4), 0);
}


TEST(CrowdSliceClaims, AThreadTakesItsOwnAndUnrunSlicesInQueueOrderThenAnyInQueueOrder)
{
    // Four slices queued 2, 0, 3, 1; threads 7 and 8 ran some of them last
    // (0: no thread did).
    const int order[4] = {2, 0, 3, 1};
    struct Case
    {
        const char* what;
        // Indexed by slice number, not by place in the queue.
        int lastRunners[4];
        int released;
        // Thread claimers[i] makes claim i and must get slices[i]; -1 means that nothing is left.
        std::vector<int> claimers;
        std::vector<int> slices;
    };
    // In the fifth case thread 7 gets slice 0, its own, then slice 1, which no thread ran,
    // although 2 stands first in the queue; only then does it take 2 from thread 8. In the sixth,
    // releasing 8 frees slices 2 and 3, so 7 simply follows the queue.
    const Case cases[] = {
        {"no runners yet: queue order", {0, 0, 0, 0}, 0, {7, 8, 7, 8, 7}, {2, 0, 3, 1, -1}},
        {"each thread its own first", {7, 8, 8, 7}, 0, {7, 7, 8, 8}, {0, 3, 2, 1}},
        {"own slices gone: the first left", {7, 7, 8, 8}, 0, {8, 8, 8, 7}, {2, 3, 0, 1}},
        {"a thread of no slice steals in queue order", {7, 8, 8, 7}, 0, {9, 7, 9, 8}, {2, 0, 3, 1}},
        {"a slice no thread ran goes to the first comer", {7, 0, 8, 8}, 0, {7, 7, 7, 8}, {0, 1, 2, 3}},
        {"released slices go to the first comer", {7, 7, 8, 8}, 8, {7, 7, 7, 8}, {2, 0, 3, 1}},
        {"releasing a thread of no slice changes nothing", {7, 8, 8, 7}, 9, {7, 8}, {0, 2}},
    };
    for (const Case& c : cases)
    {
        CrowdSliceClaims claims;
        // Recorded before Begin, so the expected slices also show that Begin keeps the last
        // runners.
        for (int k = 0; k < 4; ++k)
            claims.Ran(k, c.lastRunners[k]);
        claims.Begin(order, 4);
        if (c.released != 0)
            claims.Release(c.released);
        for (size_t i = 0; i < c.claimers.size(); ++i)
        {
            const int slice = claims.Claim(c.claimers[i]);
            EXPECT_EQ(slice, c.slices[i]) << c.what << ", claim " << i;
            // A slice just run now counts as the claimer's own, yet must not be handed out twice
            // in one queue.
            if (slice >= 0)
                claims.Ran(slice, c.claimers[i]);
        }
    }
}

TEST(CrowdSliceClaims, ThreadsClaimingAtOnceTakeEverySliceOnceAndRememberWhoRanIt)
{
    const int kSlices = 10;
    const int kThreads = 5;
    int order[kSlices];
    for (int k = 0; k < kSlices; ++k)
        order[k] = kSlices - 1 - k;
    // Shared by all rounds, so from the second round on the threads start with the slices they ran
    // before.
    CrowdSliceClaims claims;
    for (int round = 0; round < 200; ++round)
    {
        claims.Begin(order, kSlices);
        std::atomic<int> taken[kSlices] = {};
        TestSupport::RunOnThreadsAtOnce(kThreads, [&](int t) {
            // Tokens start at 1 because 0 stands for no thread; each thread claims until the queue
            // is empty.
            for (int slice = claims.Claim(t + 1); slice >= 0; slice = claims.Claim(t + 1))
            {
                taken[slice].fetch_add(1);
                claims.Ran(slice, t + 1);
            }
        });
        for (int k = 0; k < kSlices; ++k)
        {
            ASSERT_EQ(taken[k].load(), 1) << "round " << round << ", slice " << k;
            // A runner of 0 would mean that the slice was taken but its thread not remembered.
            EXPECT_GE(claims.LastRunner(k), 1);
            EXPECT_LE(claims.LastRunner(k), kThreads);
        }
    }
}

TEST(CrowdSliceClaims, EveryThreadHasItsOwnTokenAndKeepsIt)
{
    const int mine = CrowdThreadToken();
    EXPECT_NE(mine, 0);
    EXPECT_EQ(CrowdThreadToken(), mine);
    int other = 0;
    // The join comes before other is read, so the thread's write is complete.
    std::thread([&other] { other = CrowdThreadToken(); }).join();
    EXPECT_NE(other, 0);
    EXPECT_NE(other, mine);
}
