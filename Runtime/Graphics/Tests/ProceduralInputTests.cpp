// Setting procedural material inputs by name: rounding, clamping,
// enumerations, change tracking, fixed-linked inputs and animation.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

// Checks what a procedural material keeps when an input is set by name, and what else the call
// sets off. Most tests build a material with a single input called "value", write a number through
// SetInputValue and compare the number read back or the flags left behind. The seed and animation
// tests use an already linked material instead, since they depend on its kit handle, the link lock
// and the worker's queue.
class ProceduralInputTest : public ProceduralTest
{
protected:
    // Replaces the whole input list, so the material holds just the input under test. No package
    // is passed, which is enough here because these tests never link the material.
    ProceduralMaterial& MaterialWith(SubstanceInput input, int behavior = 1)
    {
        ProceduralMaterial& material = NewMaterial(nullptr, {&NewOutput(kCheckerUid)}, behavior);
        material.GetInputs() = {std::move(input)};
        return material;
    }
    static SubstanceInput Input(int32_t internalType, uint32_t flags, float minimum, float maximum)
    {
        SubstanceInput input;
        input.name = "value";
        input.internalType = internalType;
        input.flags = flags;
        input.minimum = minimum;
        input.maximum = maximum;
        return input;
    }
    // Returns what the material stored, not what was passed in, so rounding and clamping show in
    // the result. The material must have an input named "value", because the pointer from
    // FindInput is used directly.
    static float Set(ProceduralMaterial& material, float x)
    {
        SubstanceValue value;
        value.scalar[0] = x;
        material.SetInputValue("value", value);
        return material.FindInput("value")->value.scalar[0];
    }
};

// The expected values fit adding a half and cutting toward zero: 2.5 becomes 3.0 and is kept as 3,
// while -1.7 becomes -1.2 and is kept as -1. With clamping, 10.6 rounds to 11 and ends at 10.
TEST_F(ProceduralInputTest, IntegersRoundHalfUpTowardZeroAndClampToTheirRange)
{
    struct Case
    {
        uint32_t flags;
        float set, stored;
    };
    // The rows with flags 0 still carry the range 0 to 10, so the stored -1 shows that the range
    // is ignored unless kInputClamp is set.
    const Case cases[] = {{kInputClamp, 10.6f, 10.0f}, {kInputClamp, -0.4f, 0.0f}, {kInputClamp, 2.5f, 3.0f},
                          {kInputClamp, -1.7f, 0.0f},  {0, -1.7f, -1.0f},          {0, 2.5f, 3.0f}};
    for (const Case& c : cases)
    {
        ProceduralMaterial& material = MaterialWith(Input(ptk::kInputInteger1, c.flags, 0.0f, 10.0f));
        EXPECT_EQ(Set(material, c.set), c.stored) << c.set << " flags " << c.flags;
    }
}

// The upper limit reads back as 2147483648 because a float cannot hold 2147483647 and the nearest
// one is 2^31. NaN is stored as 0 with or without clamping. A maximum of 3.0e9 lies past int32 and
// must not disturb an ordinary 5.
TEST_F(ProceduralInputTest, IntegersAndRangesBeyondTheInt32RangeOrNaNSaturate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        uint32_t flags;
        float minimum, maximum, set, stored;
    };
    // A file's range may be the float limits (the defaults) or wider than int32.
    const Case cases[] = {{kInputClamp, 0.0f, 3.0e9f, 5.0f, 5.0f},
                          {kInputClamp, -3.4028235e38f, 3.4028235e38f, 7.0f, 7.0f},
                          {kInputClamp, -3.4028235e38f, 3.4028235e38f, -1.0e20f, -2147483648.0f},
                          {kInputClamp, 0.0f, 10.0f, nan, 0.0f},
                          {0, 0.0f, 0.0f, 1.0e20f, 2147483648.0f},
                          {0, 0.0f, 0.0f, nan, 0.0f}};
    for (const Case& c : cases)
    {
        ProceduralMaterial& material = MaterialWith(Input(ptk::kInputInteger1, c.flags, c.minimum, c.maximum));
        EXPECT_EQ(Set(material, c.set), c.stored) << c.set << " in [" << c.minimum << ", " << c.maximum << "]";
    }
}

TEST_F(ProceduralInputTest, FloatsClampAndNaNStays)
{
    ProceduralMaterial& material = MaterialWith(Input(ptk::kInputFloat1, kInputClamp, 0.0f, 1.0f));
    EXPECT_EQ(Set(material, 1.5f), 1.0f);
    EXPECT_EQ(Set(material, -2.0f), 0.0f);
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm it. Unlike an integer input,
    // a clamped float input lets NaN through.
    EXPECT_TRUE(std::isnan(Set(material, std::numeric_limits<float>::quiet_NaN())));
}

TEST_F(ProceduralInputTest, EnumerationsKeepListedValuesAndReplaceOthersWithTheFirstItem)
{
    SubstanceInput input = Input(ptk::kInputInteger1, 0, 0.0f, 0.0f);
    input.type = 7;
    for (int32_t v : {2, 5, 7})
    {
        SubstanceEnumItem item;
        item.value = v;
        input.enumValues.push_back(item);
    }
    ProceduralMaterial& material = MaterialWith(input);
    // 6.9 is not taken for the listed 7, so the lookup does not round to nearest; the first item,
    // 2, replaces it.
    EXPECT_EQ(Set(material, 6.9f), 2.0f);
    // 5.2 matches the listed 5 and is stored with its fraction, so the integer rounding of plain
    // inputs is not applied here.
    EXPECT_EQ(Set(material, 5.2f), 5.2f);
}

TEST_F(ProceduralInputTest, OnlyAChangeMarksTheInputAndBypassesTheCacheOfCachingBehaviours)
{
    for (int behavior : {1, 4, 5})
    {
        ProceduralMaterial& material = MaterialWith(Input(ptk::kInputFloat1, 0, 0.0f, 0.0f), behavior);
        // This refers to the material's live input, so flags set by SetInputValue below are
        // visible through it.
        SubstanceInput& input = *material.FindInput("value");
        input.flags = 0;
        // The input already holds zero, so this write changes nothing and must leave both the
        // input and the material unmarked.
        Set(material, 0.0f);
        EXPECT_EQ(input.flags & kInputChanged, 0u);
        EXPECT_FALSE(material.HasFlags(kProceduralInputsChanged));
        Set(material, 0.25f);
        EXPECT_NE(input.flags & kInputChanged, 0u);
        // The input is marked for all three behaviours, but the material's own flag is expected
        // for 4 and 5 and not for 1.
        EXPECT_EQ(material.HasFlags(kProceduralInputsChanged), behavior != 1) << behavior;
    }
    // A texture input is marked whether or not its texture changed.
    SubstanceInput texture = Input(ptk::kInputImage, 0, 0.0f, 0.0f);
    texture.type = 8;
    ProceduralMaterial& material = MaterialWith(texture);
    material.SetInputValue("value", SubstanceValue());
    EXPECT_NE(material.FindInput("value")->flags & kInputChanged, 0u);
    // A name no input has does nothing.
    material.SetInputValue("missing", SubstanceValue());
}

TEST_F(ProceduralInputTest, SettingTheSeedOfAFixedLinkedMaterialRelinksItEvenUnchanged)
{
    ProceduralMaterial& material = LinkedMaterial(1, kProceduralFixedLinked);
    ASSERT_NE(material.GetLinkedData(), nullptr);
    // The kit's counters run on across links, so the test compares against a starting value rather
    // than an absolute number.
    const uint64_t links = ptk::GetKitCounters().links;
    // A copy of the current value, so that writing it back is no change and the relink can only
    // come from the fixed-linked flag.
    SubstanceValue same = material.FindInput("$randomseed")->value;
    material.SetInputValue("$randomseed", same);
    EXPECT_FALSE(material.HasFlags(kProceduralFixedLinked));
    // The link count tells the relink: the new data may reuse the freed one's address.
    EXPECT_EQ(ptk::GetKitCounters().links, links + 1);
    ASSERT_NE(material.GetKitHandle(), nullptr);
    EXPECT_NE(material.GetLinkedData(), nullptr);
    // Now an ordinary input: setting it again does not relink.
    material.SetInputValue("$randomseed", same);
    EXPECT_EQ(ptk::GetKitCounters().links, links + 1);
}

// The worker links holding the link lock and then takes the input lock; a
// relink started by an input must not wait for the link lock holding the
// input lock, or the two threads deadlock.
TEST_F(ProceduralInputTest, ARelinkWaitingForTheLinkLockLeavesTheInputLockFree)
{
    ProceduralMaterial& material = LinkedMaterial(1, kProceduralFixedLinked);
    const SubstanceValue seed = material.FindInput("$randomseed")->value;
    // The flags fix the order of the two threads: linkHeld lets the setter start, setting tells
    // the linker that the call is about to be made, and inputLockTaken records the result.
    std::atomic<bool> linkHeld{false}, setting{false}, inputLockTaken{false};
    // Plays the worker's part: it holds the link lock for the whole lambda and tries for the input
    // lock meanwhile. The link lock is freed when the lambda ends, which lets the waiting relink
    // go on.
    std::thread linker([&] {
        MutexLock link(System().GetLinkLock());
        linkHeld.store(true);
        while (!setting.load())
            std::this_thread::yield();
        // Time for the setter to reach the link lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The deadline bounds the wait. If the setter did keep the input lock, this thread would
        // still give up, free the link lock and let the test fail on its expectation instead of
        // hanging.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!inputLockTaken.load() && std::chrono::steady_clock::now() < giveUp)
        {
            // TryLock rather than a blocking lock, for otherwise the deadline could never be
            // reached. The lock is given back at once because the setter may need it again.
            if (ProceduralMaterial::InputLock().TryLock())
            {
                ProceduralMaterial::InputLock().Unlock();
                inputLockTaken.store(true);
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Without this wait the relink could finish before the other thread holds the link lock, and
    // nothing would be tested.
    while (!linkHeld.load())
        std::this_thread::yield();
    setting.store(true);
    material.SetInputValue("$randomseed", seed);
    // Joined before the flags are read, and before the locals that the lambda captures by
    // reference go out of scope.
    linker.join();
    EXPECT_TRUE(inputLockTaken.load());
    EXPECT_FALSE(material.HasFlags(kProceduralFixedLinked));
    EXPECT_NE(material.GetKitHandle(), nullptr);
}

TEST_F(ProceduralInputTest, AnimationStepsAtTheUpdateRate)
{
    ProceduralMaterial& material = LinkedMaterial();
    ASSERT_EQ(material.GetAnimationUpdateRate(), 42);
    MutexLock link(System().GetLinkLock());  // the worker stays out of the queue
    material.AnimationStep(0.0f);
    EXPECT_EQ(System().GetQueuedCount(), 0u);
    // At the default rate 0.01 falls short of one step, so nothing is queued, while 0.05 below is
    // past it and queues one generation.
    material.AnimationStep(0.01f);
    EXPECT_EQ(System().GetQueuedCount(), 0u);
    material.AnimationStep(0.05f);
    EXPECT_EQ(System().GetQueuedCount(), 1u);
    // Takes the generation off the queue so that the next count starts from zero; afterwards
    // "$time" holds the time of the step that was queued.
    RunWorkerSteps(1);
    EXPECT_EQ(material.FindInput("$time")->value.scalar[0], 0.05f);
    // Earlier than the last step: always steps.
    material.AnimationStep(0.02f);
    EXPECT_EQ(System().GetQueuedCount(), 1u);
    // A rate of 0 stops the animation: even the jump to 5.0 queues nothing. The worker step in
    // between removes the generation left from 0.02, which would otherwise still be counted.
    material.SetAnimationUpdateRate(0);
    RunWorkerSteps(1);
    material.AnimationStep(5.0f);
    EXPECT_EQ(System().GetQueuedCount(), 0u);
}
} // namespace
