// The procedural texture system: its worker, the wake protocol, the queues
// between the threads, integration per frame, batches, removal and budgets.
#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <thread>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"
#include "Runtime/Persistence/LoadProgress.h"

namespace
{
using namespace proceduraltest;

// Tests of the queues between the main thread and the worker. Most of them run the worker's steps
// on a thread of their own choosing, and hold the link lock or the input lock to freeze the real
// worker or a running step at a known point while they check counts.
class ProceduralSystemTest : public ProceduralTest
{
protected:
    // Sets the first component alone; the others keep the defaults of SubstanceValue.
    SubstanceValue Scalar(float x)
    {
        SubstanceValue value;
        value.scalar[0] = x;
        return value;
    }
};

TEST_F(ProceduralSystemTest, TheWorkerIsNamedAndRunsAtTheLowestPriority)
{
    const Thread& worker = System().GetWorker();
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_STREQ(worker.GetName(), "OrvelSubstanceThread");
    EXPECT_EQ(worker.GetPriority(), kLowPriority);
}

TEST_F(ProceduralSystemTest, BudgetLevelsMapToTheirBytes)
{
    // Levels 0 to 2 double from 64 MiB to 256 MiB. Level 3 maps to 0, and the values outside 0 to
    // 3, here 4 and -1, fall to a single byte.
    const std::pair<int, uint64_t> table[] = {{0, 67108864ull}, {1, 134217728ull}, {2, 268435456ull},
                                              {3, 0},           {4, 1},            {-1, 1}};
    for (const auto& row : table)
        EXPECT_EQ(SubstanceSystem::BudgetBytes(row.first), row.second) << row.first;
}

TEST_F(ProceduralSystemTest, AnIdleUpdateDoesNotWakeTheWorkerAndTwoPendingUpdatesWakeItOnce)
{
    System().Update(false);
    System().Update(false);
    // With nothing queued, neither Update may signal. This also gives the count of 1 below a known
    // start.
    EXPECT_EQ(System().GetWakeUpsSignalled(), 0);

    SubstanceArchive& archive = NewArchive();
    ProceduralMaterial& material = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    {
        // The worker, once woken, waits in its link step on the link lock:
        // the wake flag stays set and the second update must not signal.
        MutexLock link(System().GetLinkLock());
        System().QueueLink(&material);
        System().Update(false);
        System().Update(false);
        EXPECT_EQ(System().GetWakeUpsSignalled(), 1);
    }
    // The lock is free now, so the one signal must be enough for the worker to empty the link
    // queue.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return System().GetLinkQueueCount() == 0; }));
    EXPECT_NE(material.GetKitHandle(), nullptr);
}

TEST_F(ProceduralSystemTest, QueueingAGenerationTwiceLeavesOneRequest)
{
    ProceduralMaterial& material = LinkedMaterial();
    System().QueueGeneration(&material);
    System().QueueGeneration(&material);
    EXPECT_EQ(System().GetQueuedCount(), 1u);
}

TEST_F(ProceduralSystemTest, InputsGoStraightToAWaitingMaterialAndUnclaimedStagedInputsAreDropped)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralMaterial& waiting = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    // The order matters: since the material already waits for its link, the input below is written
    // straight into it and nothing is staged.
    System().QueueLink(&waiting);
    System().QueueInput(&waiting, "$time", Scalar(2.0f));
    EXPECT_EQ(waiting.FindInput("$time")->value.scalar[0], 2.0f);
    EXPECT_EQ(System().GetStagedCount(), 0u);

    ProceduralMaterial& linked = LinkedMaterial();
    System().QueueInput(&linked, "$time", Scalar(3.0f));
    // A linked material is treated differently: the value waits in the staging list and the
    // material still shows 0.
    EXPECT_EQ(linked.FindInput("$time")->value.scalar[0], 0.0f);
    EXPECT_EQ(System().GetStagedCount(), 1u);
    {
        MutexLock link(System().GetLinkLock());  // keep the worker out of the way
        System().Update(false);
        // No generation asked for the staged input, so Update throws it away.
        EXPECT_EQ(System().GetStagedCount(), 0u);
    }
    // A staged input asked for moves with the generation and is applied by the worker's step.
    System().QueueInput(&linked, "$time", Scalar(4.0f));
    System().QueueGeneration(&linked);
    // The staged input has moved into the request, out of reach of the clean-up in Update.
    EXPECT_EQ(System().GetStagedCount(), 0u);
    EXPECT_EQ(System().GetQueuedCount(), 1u);
}

TEST_F(ProceduralSystemTest, MoreThanFortyOneFinishedRequestsIntegrateOverFramesOldestFirst)
{
    SubstanceArchive& archive = NewArchive();
    std::vector<ProceduralMaterial*> materials;
    std::vector<ProceduralTexture*> outputs;
    // 45 is four more than the 41 requests that one Update integrates, so the rest has to wait for
    // a second frame.
    for (int i = 0; i < 45; ++i)
    {
        outputs.push_back(&NewOutput(kCheckerUid));
        materials.push_back(&NewMaterial(&archive, {outputs.back()}));
    }
    Link(materials);
    for (ProceduralMaterial* material : materials)
        System().QueueGeneration(material);
    RunWorkerSteps(45);
    EXPECT_EQ(System().GetFinishedCount(), 45u);

    // Earlier uploads are cleared so that index i in the list belongs to material i: each material
    // has one output and so causes one upload.
    m_Device.uploads.clear();
    System().Update(false);
    EXPECT_EQ(System().GetFinishedCount(), 4u);
    ASSERT_EQ(m_Device.uploads.size(), 41u);
    for (size_t i = 0; i < 41; ++i)
        EXPECT_EQ(m_Device.uploads[i].texture, outputs[i]->GetTextureID()) << i;
    System().Update(false);
    EXPECT_EQ(System().GetFinishedCount(), 0u);
    ASSERT_EQ(m_Device.uploads.size(), 45u);
    // The second frame appends its four uploads after the first 41, so the last material queued is
    // also the last one uploaded.
    EXPECT_EQ(m_Device.uploads[44].texture, outputs[44]->GetTextureID());
    EXPECT_EQ(outputs[44]->GetState(), ProceduralTexture::kGenerated);
}

TEST_F(ProceduralSystemTest, WaitingForAnEmptyBatchPublishesOneAndReturns)
{
    // Starts at a value that is no progress, so that the 1 read below must have been published by
    // the call.
    std::atomic<float> published{-1.0f};
    LoadProgress progress;
    progress.output = &published;
    progress.weight = 0.5f;
    System().WaitForBatch(&progress);
    EXPECT_EQ(published.load(), 1.0f);
    // An empty batch adds nothing to the total, and the weight of 0.5 does not scale down the
    // final 1.
    EXPECT_EQ(progress.total, 0.0f);
}

TEST_F(ProceduralSystemTest, WaitingForABatchDrivesTheWorkerUntilItsMaterialsAreIntegrated)
{
    SubstanceArchive& archive = NewArchive();
    // Made before BeginLoadBatch, so it keeps the previous batch number; the material made
    // afterwards gets the next one.
    ProceduralMaterial& earlier = NewMaterial(&archive, {&NewOutput(kCheckerUid)});
    System().BeginLoadBatch();
    ProceduralTexture& output = NewOutput(kCheckerUid);
    ProceduralMaterial& material = NewMaterial(&archive, {&output});
    EXPECT_EQ(earlier.GetLoadBatch() + 1, material.GetLoadBatch());
    EXPECT_EQ(material.GetLoadBatch(), System().GetLoadBatch());

    System().QueueLink(&material);
    EXPECT_FALSE(System().IsBatchDone());
    std::atomic<float> published{-1.0f};
    LoadProgress progress;
    progress.output = &published;
    // The test runs no worker step and no Update itself: linking, generating and integrating all
    // have to happen inside this call.
    System().WaitForBatch(&progress);
    EXPECT_TRUE(System().IsBatchDone());
    // One material in the batch counts as 1.
    EXPECT_EQ(progress.total, 1.0f);
    EXPECT_EQ(published.load(), 1.0f);
    EXPECT_EQ(output.GetState(), ProceduralTexture::kGenerated);
}

TEST_F(ProceduralSystemTest, RemovingAMaterialWaitsForItsRunningGenerationAndDropsItsResult)
{
    ProceduralMaterial& material = LinkedMaterial();
    // The request needs an input to apply, for that is where the step takes the input lock and can
    // be held up.
    System().QueueInput(&material, "$time", Scalar(1.0f));
    System().QueueGeneration(&material);
    std::thread step;
    std::atomic<bool> removed{false};
    std::thread removal;
    {
        // The step applies the request's inputs under the input lock: held
        // here, the generation stays current.
        MutexLock inputs(ProceduralMaterial::InputLock());
        step = std::thread([&] { System().ProcessNextRequest(); });
        // The removal must not start before the request is current, or it would find nothing
        // running to wait for.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return System().GetCurrentRequest() != nullptr; }));
        removal = std::thread([&] {
            System().RemoveMaterial(&material);
            removed = true;
        });
        // Gives the removal time to return too early. The pause cannot prove that it waits, but a
        // removal that does not wait would very likely show here.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(removed.load());
    }
    // The joins come after the block that holds the input lock; inside it the step could not
    // finish, and the removal waiting for it could not either.
    step.join();
    removal.join();
    EXPECT_TRUE(removed.load());
    EXPECT_TRUE(material.HasFlags(kProceduralRemoved));
    // The generation ran to its end, yet its result must not be left for Update to upload.
    EXPECT_EQ(System().GetFinishedCount(), 0u);
    m_Device.uploads.clear();
    System().Update(false);
    EXPECT_TRUE(m_Device.uploads.empty());
}

TEST_F(ProceduralSystemTest, GenerationHoldsTheGeneratingBudgetAndTheBatchEndsOnTheIdleOne)
{
    ProceduralMaterial& material = LinkedMaterial();
    // The flag is set by hand to make this generation the last of its batch. The worker's step
    // clears it and puts the handle on the idle budget.
    material.AddFlags(kProceduralLastOfLinkBatch);
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    EXPECT_FALSE(material.HasFlags(kProceduralLastOfLinkBatch));
    // The idle budget of a new material is a single byte.
    EXPECT_EQ(ptk::HandleGetMemoryBudget(material.GetKitHandle()), 1u);
    System().QueueGeneration(&material);
    // Marks an input as changed so that the second generation has something to render again.
    material.FindInput("tint")->flags |= kInputChanged;
    RunWorkerSteps(1);
    // Without the batch-end flag the handle stays on the generating budget, which is 64 MiB at
    // level 0.
    EXPECT_EQ(ptk::HandleGetMemoryBudget(material.GetKitHandle()), 67108864u);
}

TEST_F(ProceduralSystemTest, TheKitAskingForMoreMemoryRaisesTheLevelButNeverBeyondThree)
{
    ProceduralMaterial& material = LinkedMaterial();
    System().QueueInput(&material, "$time", Scalar(1.0f));
    System().QueueGeneration(&material);
    std::thread step;
    {
        // Holding the input lock keeps the request current, so that the callback can find the
        // material that belongs to the handle.
        MutexLock inputs(ProceduralMaterial::InputLock());
        step = std::thread([&] { System().ProcessNextRequest(); });
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return System().GetCurrentRequest() != nullptr; }));
        // Level 3 is the ceiling, so the request for more has no effect on it.
        material.SetGeneratingBudgetLevel(3);
        SubstanceSystem::OnRaiseBudget(material.GetKitHandle());
        EXPECT_EQ(material.GetGeneratingBudgetLevel(), 3);
        material.SetGeneratingBudgetLevel(1);
        SubstanceSystem::OnRaiseBudget(material.GetKitHandle());
        EXPECT_EQ(material.GetGeneratingBudgetLevel(), 2);
        // From level 1 the callback goes to 2 and gives the handle the new budget at once, 256
        // MiB, without waiting for the next generation.
        EXPECT_EQ(ptk::HandleGetMemoryBudget(material.GetKitHandle()), 268435456u);
        // Back to the lowest level before the lock is released and the held generation goes on.
        material.SetGeneratingBudgetLevel(0);
    }
    step.join();
}

TEST_F(ProceduralSystemTest, ARenderAboveTheGeneratingBudgetRaisesItThroughTheKit)
{
    SubstanceArchive& archive = NewArchive();
    ProceduralMaterial& material = NewMaterial(&archive, {&NewOutput(kTintedUid)});
    Link({&material});
    // 4096 x 4096 with its chain is above 64 MiB and below 128 MiB.
    SubstanceValue size;
    // The size is given as a power of two: 2 to the 12th is 4096. At 4 bytes a pixel the top level
    // alone takes 64 MiB, and the chain adds about a third, some 85 MiB in all.
    size.scalar[0] = size.scalar[1] = 12;
    material.SetInputValue("$outputsize", size);
    System().QueueGeneration(&material);
    RunWorkerSteps(1);
    // One raise, from level 0 to 1, is enough, because 128 MiB holds the whole chain. The request
    // still finishes.
    EXPECT_EQ(material.GetGeneratingBudgetLevel(), 1);
    EXPECT_EQ(System().GetFinishedCount(), 1u);
}

TEST_F(ProceduralSystemTest, AnimatedMaterialsStepWithTheGameClockInUpdate)
{
    struct Clock : TimeSource
    {
        double now = 0.0;
        double GetCurTime() const override { return now; }
        int32_t GetFrameCount() const override { return 0; }
    } clock;
    SetTimeSource(&clock);
    ProceduralMaterial& material = LinkedMaterial(1, kProceduralAnimated);
    // This awake puts the material among the animated ones while the clock stands at 0; moving the
    // clock afterwards gives Update a later time to step to.
    material.AwakeAfterLoad(kAwakeIntegrated);
    System().GetQueuedCount();
    clock.now = 0.5;
    {
        // Keeps the worker out while Update queues the animation step.
        MutexLock link(System().GetLinkLock());
        System().Update(false);
    }
    RemoveTimeSource(&clock);
    EXPECT_EQ(System().GetQueuedCount(), 1u);
    RunWorkerSteps(1);
    // The time of 0.5 travelled with the queued request and reached the input when the worker's
    // step applied it.
    EXPECT_EQ(material.FindInput("$time")->value.scalar[0], 0.5f);
}
} // namespace
