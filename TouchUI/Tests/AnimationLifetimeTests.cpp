// The kit's animation objects are the engine's memory: they live as long as
// the engine run that made them and go at its shutdown, while its
// allocators are still there to take them back.
#include <gtest/gtest.h>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/Utilities.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationRunner.h"

namespace
{
class AnimationLifetimeTest : public ::testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
    void TearDown() override
    {
        AnimationRunner::ClearState();
        ShutdownRuntime();
    }
};
} // namespace

TEST_F(AnimationLifetimeTest, TheEnginesShutdownFreesEveryAnimationMadeInItsRun)
{
    const size_t before = AnimationRunner::get_madeCount();
    KitoAnimation* pooled = AnimationRunner::GetAnimation(AnimationKind::Grow);
    KitoAnimation* dropped = AnimationRunner::GetAnimation(AnimationKind::Slide);
    ASSERT_NE(pooled, nullptr);
    ASSERT_NE(dropped, nullptr);
    EXPECT_NE(AccessMemoryManager().FindOwningAllocator(pooled), nullptr) << "made from this run's allocators";
    AnimationRunner::ReturnToPool(pooled);
    EXPECT_EQ(AnimationRunner::get_madeCount(), before + 2);
    // A dropped list does not free: references held elsewhere stay valid.
    AnimationRunner::ClearState();
    EXPECT_EQ(AnimationRunner::get_madeCount(), before + 2);
    ShutdownRuntime();
    EXPECT_EQ(AnimationRunner::get_madeCount(), 0u);
    EXPECT_EQ(AnimationRunner::get_pool(AnimationKind::Grow), nullptr);
}

TEST_F(AnimationLifetimeTest, TheNextRunMakesItsOwnObjectsFromItsOwnAllocators)
{
    AnimationRunner::ReturnToPool(AnimationRunner::GetAnimation(AnimationKind::Grow));
    ShutdownRuntime();
    RuntimeInitialize();
    KitoAnimation* fresh = AnimationRunner::GetAnimation(AnimationKind::Grow);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(AnimationRunner::get_madeCount(), 1u) << "nothing kept from the run before";
    EXPECT_NE(AccessMemoryManager().FindOwningAllocator(fresh), nullptr);
}
