/*
 * Exercises the per-particle store directly, without starting the engine: its memory layout,
 * growth, copying, late-added arrays and collision event lists. Each test builds its own store, so
 * nothing is shared between them. One index addresses the same particle in all the arrays, which
 * is why the tests keep comparing lengths and values across several of them. Some arrays exist
 * only after being switched on, so whether a test switches them on before or after sizing the
 * store decides what it checks.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/Particles/ParticleArrays.h"

namespace
{
// Gives particle i recognisable values in every present array.
void FillParticle(ParticleArrays& store, size_t i, float value)
{
    // Writes by index and never resizes, so the store must already hold more than i particles. A
    // value of 3 gives size 6, start lifetime 4, angular velocity -3 and accumulators of 30.
    store.position[i] = Vector3f(value, 0, 0);
    store.velocity[i] = Vector3f(0, value, 0);
    store.animatedVelocity[i] = Vector3f(0, 0, value);
    store.rotation[i] = value;
    store.size[i] = value * 2;
    // The value has to fit a byte, because converting a float outside that range is undefined.
    store.color[i] = PackedColorRGBA(static_cast<uint8_t>(value), 0, 0, 255);
    store.randomSeed[i] = static_cast<uint32_t>(value);
    store.lifetime[i] = value;
    store.startLifetime[i] = value + 1;
    // An optional array that is not switched on has no elements, so writing to it would run out of
    // bounds.
    if (store.UsesAngularVelocity())
        store.angularVelocity[i] = -value;
    if (store.UsesRotationAxis())
        store.rotationAxis[i] = Vector3f(value, value, value);
    for (int a = 0; a < store.GetAccumulatorCount(); ++a)
        store.emitAccumulator[a][i] = value * 10;
}

TEST(ParticleArraysTest, ABorrowedBlockHoldsEightyFourBytesPerParticleInSectionOrder)
{
    // Four vectors of 12 bytes make 48, and nine values of 4 bytes, two accumulators among them,
    // make 36.
    EXPECT_EQ(ParticleArrays::MaxBytesPerParticle(), 84u);
    const size_t n = 5;
    // Declared before the store, so it is destroyed after it and outlives the arrays that point
    // into it.
    std::vector<uint8_t> block(n * ParticleArrays::MaxBytesPerParticle());
    ParticleArrays store;
    // All the optional arrays are on before the block is borrowed; only then do the sections add
    // up to the maximum of 84 bytes.
    store.EnsureAngularVelocity();
    store.EnsureRotationAxis();
    store.SetAccumulatorCount(2);
    store.BorrowBlock(block.data(), n);
    ASSERT_EQ(store.GetCount(), n);
    const uint8_t* base = block.data();
    // Sections follow each other, each n elements long, in the layout's order.
    const std::vector<std::pair<const void*, size_t>> sections = {
        {store.position.Data(), 12},   {store.velocity.Data(), 12}, {store.animatedVelocity.Data(), 12}, {store.rotation.Data(), 4},
        {store.angularVelocity.Data(), 4}, {store.size.Data(), 4},   {store.color.Data(), 4},             {store.randomSeed.Data(), 4},
        {store.lifetime.Data(), 4},    {store.startLifetime.Data(), 4}, {store.rotationAxis.Data(), 12},  {store.emitAccumulator[0].Data(), 4},
        {store.emitAccumulator[1].Data(), 4}};
    size_t offset = 0;
    for (size_t s = 0; s < sections.size(); ++s)
    {
        // With n = 5 the sections start at 0, 60, 120, 180, 200 and so on, ending at 420 = 5 * 84.
        EXPECT_EQ(static_cast<const uint8_t*>(sections[s].first), base + offset) << "section " << s;
        offset += n * sections[s].second;
    }
    EXPECT_EQ(offset, block.size());
    EXPECT_FALSE(store.position.OwnsData());
}

TEST(ParticleArraysTest, CapacityGrowsExactlyAndNeverShrinks)
{
    ParticleArrays store;
    ASSERT_TRUE(store.Resize(10));
    EXPECT_EQ(store.position.Capacity(), 10u);
    EXPECT_EQ(store.startLifetime.Capacity(), 10u);
    ASSERT_TRUE(store.Resize(3));
    EXPECT_EQ(store.GetCount(), 3u);
    EXPECT_EQ(store.size.Size(), 3u);
    EXPECT_EQ(store.position.Capacity(), 10u);
    // Plain Resize takes just the 12 asked for, where ResizeGrowing would double 10 to 20.
    ASSERT_TRUE(store.Resize(12));
    EXPECT_EQ(store.color.Capacity(), 12u);
    // Optional arrays stay empty until switched on.
    EXPECT_EQ(store.rotationAxis.Size(), 0u);
    EXPECT_EQ(store.angularVelocity.Size(), 0u);
}

// The growth of a store filled a few particles at a time: past its capacity
// it doubles, never beyond the limit nor short of the count asked for, and
// the particles it holds stay as they were.
TEST(ParticleArraysTest, ResizeGrowingDoublesWithinTheLimitAndKeepsTheParticles)
{
    const struct
    {
        size_t count, limit, capacity;
    } cases[] = {
        {11, 1000, 20}, // doubled
        {11, 15, 15},   // doubled, but only up to the limit
        {30, 1000, 30}, // more than double: the count itself
        {11, 11, 11},   // a limit at the count
        {8, 1000, 10},  // within the capacity: no growth
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.limit);
        ParticleArrays store;
        store.SetAccumulatorCount(1);
        // Resize allocates exactly, so each case starts from a capacity of 10.
        ASSERT_TRUE(store.Resize(10));
        for (size_t i = 0; i < 10; ++i)
            store.lifetime[i] = static_cast<float>(i);
        ASSERT_TRUE(store.ResizeGrowing(c.count, c.limit));
        EXPECT_EQ(store.GetCount(), c.count);
        EXPECT_EQ(store.GetCapacity(), c.capacity);
        EXPECT_EQ(store.emitAccumulator[0].Capacity(), c.capacity) << "every present array grows alike";
        // A count of 8 drops the last two particles, so only the survivors are compared. Elements
        // past the first 10 were never written here.
        for (size_t i = 0; i < std::min<size_t>(c.count, 10); ++i)
            EXPECT_EQ(store.lifetime[i], static_cast<float>(i));
    }
}

TEST(ParticleArraysTest, AStoreThatCannotGrowKeepsEveryArrayAtItsOldLength)
{
    ParticleArrays store;
    store.EnsureAngularVelocity();
    ASSERT_TRUE(store.Resize(4));
    // At 12 bytes each, 2^61 elements need 1.5 * 2^64 bytes, more than a 64-bit size_t can hold,
    // so an unchecked product would wrap round.
    const size_t huge = size_t(1) << 61;
    EXPECT_FALSE(store.Resize(huge));
    EXPECT_EQ(store.GetCount(), 4u);
    // A failure must not leave some arrays resized and others not, so required and optional ones
    // are both checked.
    EXPECT_EQ(store.velocity.Size(), 4u);
    EXPECT_EQ(store.angularVelocity.Size(), 4u);
    EXPECT_EQ(store.startLifetime.Size(), 4u);
}

TEST(ParticleArraysTest, KillingTheOnlyParticleLeavesNone)
{
    ParticleArrays store;
    ASSERT_TRUE(store.Resize(1));
    FillParticle(store, 0, 7);
    // The caller's kill: the last particle onto the killed one, then one fewer.
    size_t count = store.GetCount();
    // With one particle both indices are 0 and the copy is onto itself. It comes before the
    // resize, which removes the source.
    store.CopyParticle(0, count - 1);
    --count;
    ASSERT_TRUE(store.Resize(count));
    EXPECT_EQ(store.GetCount(), 0u);
}

TEST(ParticleArraysTest, CopySwapAndMergeCarryEveryPresentAttribute)
{
    ParticleArrays store;
    store.EnsureAngularVelocity();
    store.EnsureRotationAxis();
    store.SetAccumulatorCount(1);
    ASSERT_TRUE(store.Resize(3));
    for (size_t i = 0; i < 3; ++i)
        FillParticle(store, i, static_cast<float>(i + 1));
    // The destination comes first: the particles filled from 1, 2, 3 become 3, 2, 3.
    store.CopyParticle(0, 2);
    EXPECT_EQ(store.position[0].x, 3.0F);
    EXPECT_EQ(store.angularVelocity[0], -3.0F);
    EXPECT_EQ(store.rotationAxis[0].y, 3.0F);
    EXPECT_EQ(store.emitAccumulator[0][0], 30.0F);
    // The order is now 3, 3, 2, so start lifetime 1 is 3 + 1 and the red of particle 2 is 2.
    store.SwapParticles(1, 2);
    EXPECT_EQ(store.startLifetime[1], 4.0F);
    EXPECT_EQ(store.color[2].r, 2);

    ParticleArrays staging;
    ASSERT_TRUE(staging.Resize(2));
    FillParticle(staging, 0, 20);
    FillParticle(staging, 1, 21);
    staging.rotationAxis.ResizeUninitialized(2);
    staging.rotationAxis[0] = staging.rotationAxis[1] = Vector3f(0, 0, 1);
    staging.emitAccumulator[0].ResizeInitialized(2, 5.0F);
    const size_t old = store.GetCount();
    // The store must be lengthened before the merge, which writes from index 3: staging particles
    // 0 and 1 land at 3 and 4.
    ASSERT_TRUE(store.Resize(old + staging.GetCount()));
    store.CopyFrom(staging, old, true, true);
    EXPECT_EQ(store.position[4].x, 21.0F);
    EXPECT_EQ(store.randomSeed[3], 20u);
    EXPECT_EQ(store.rotationAxis[3].z, 1.0F);
    EXPECT_EQ(store.emitAccumulator[0][4], 5.0F);
}

TEST(ParticleArraysTest, SwitchingOnRotationAxesAngularVelocityAndAccumulatorsFillsExistingParticles)
{
    ParticleArrays store;
    ASSERT_TRUE(store.Resize(3));
    // Switched on after the resize, so the three particles already there need starting values: an
    // axis along y, and zeros elsewhere.
    store.EnsureRotationAxis();
    store.EnsureAngularVelocity();
    store.SetAccumulatorCount(2);
    ASSERT_EQ(store.rotationAxis.Size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(CompareApproximately(store.rotationAxis[i], Vector3f(0, 1, 0), 0)) << i;
        EXPECT_EQ(store.angularVelocity[i], 0.0F);
        EXPECT_EQ(store.emitAccumulator[0][i], 0.0F);
        EXPECT_EQ(store.emitAccumulator[1][i], 0.0F);
    }
    // Later resizes carry the switched-on arrays along.
    ASSERT_TRUE(store.Resize(5));
    EXPECT_EQ(store.rotationAxis.Size(), 5u);
    EXPECT_EQ(store.emitAccumulator[1].Size(), 5u);
}

TEST(ParticleArraysTest, CollisionEventsAreCollectedSortedAndSwitched)
{
    ParticleArrays store;
    store.SetCollectsCollisionEvents(true);
    // Switching twice with nothing recorded covers both lists in either role.
    store.SwitchCollisionEvents();
    store.SwitchCollisionEvents();
    EXPECT_TRUE(store.CollectingEvents().Empty());
    EXPECT_TRUE(store.CollectedEvents().Empty());

    for (int32_t receiver : {9, 3, 5})
    {
        ParticleCollisionEvent event;
        event.receiverInstanceId = receiver;
        store.AddCollisionEvent(event);
    }
    // Sorting acts on the list still being collected, so it precedes the switch; receivers 9, 3, 5
    // become 3, 5, 9.
    store.SortCollisionEvents();
    ASSERT_EQ(store.CollectingEvents().Size(), 3u);
    EXPECT_EQ(store.CollectingEvents()[0].receiverInstanceId, 3);
    EXPECT_EQ(store.CollectingEvents()[2].receiverInstanceId, 9);
    // The switch hands the sorted events over for reading and leaves an empty list to collect
    // into.
    store.SwitchCollisionEvents();
    EXPECT_EQ(store.CollectedEvents().Size(), 3u);
    EXPECT_TRUE(store.CollectingEvents().Empty());
    // Turning collection off also discards events already handed over.
    store.SetCollectsCollisionEvents(false);
    EXPECT_TRUE(store.CollectedEvents().Empty());
    EXPECT_FALSE(store.CollectsCollisionEvents());
}
} // namespace
