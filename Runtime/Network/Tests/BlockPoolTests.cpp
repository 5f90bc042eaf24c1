/*
 * Checks how a pool carves aligned requests out of blocks, judged from addresses, block counts and
 * block capacities. Each test builds its own pool, so no state passes between them. Some write
 * over the whole result to show that every requested byte is usable.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/BlockPool.h"

TEST(BlockPoolTests, TheFirstAllocationCreatesTheFirstBlock)
{
    BlockPool pool(1024, kMemTempAlloc);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    void* first = pool.Allocate(10, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetBlockCapacity(0), 1024u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u) << "a block starts 16-aligned";
    std::memset(first, 0x5A, 10);
}

TEST(BlockPoolTests, TwoThreeByteAllocationsAtAlignmentFourLieFourApart)
{
    BlockPool pool(1024, kMemTempAlloc);
    uint8_t* a = static_cast<uint8_t*>(pool.Allocate(3, 4));
    uint8_t* b = static_cast<uint8_t*>(pool.Allocate(3, 4));
    EXPECT_EQ(b - a, 4);
    // b ends at offset 7, and alignment 1 adds no padding, so c follows it directly.
    uint8_t* c = static_cast<uint8_t*>(pool.Allocate(1, 1));
    EXPECT_EQ(c - b, 3);
    uint8_t* d = static_cast<uint8_t*>(pool.Allocate(8, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 64, 0u);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

TEST(BlockPoolTests, AnOversizeRequestGetsABlockOfExactlyItsSize)
{
    BlockPool pool(256, kMemTempAlloc);
    pool.Allocate(100, 4);
    uint8_t* large = static_cast<uint8_t*>(pool.Allocate(1000, 8));
    ASSERT_NE(large, nullptr);
    ASSERT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_EQ(pool.GetBlockCapacity(1), 1000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % 16, 0u);
    std::memset(large, 0x11, 1000);
    // The full block is left behind: the next request starts a new one.
    pool.Allocate(16, 4);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    EXPECT_EQ(pool.GetBlockCapacity(2), 256u);
    EXPECT_EQ(pool.GetBlockCapacity(3), 0u);
}

TEST(BlockPoolTests, APurgeKeepsTheFirstBlockAndRewindsIt)
{
    BlockPool pool(128, kMemPoolAlloc);
    void* first = pool.Allocate(100, 4);
    // 28 of the 128 bytes are left, so this opens a second block; the 500 bytes below exceed the
    // block size and open a third.
    pool.Allocate(100, 4);
    pool.Allocate(500, 4);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    pool.Purge(false);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    // The kept block is filled from its start again, so memory handed out before a purge is reused
    // after it.
    EXPECT_EQ(pool.Allocate(20, 4), first);
    // With true the first block goes too, yet the pool stays usable and makes a new one on demand.
    pool.Purge(true);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_NE(pool.Allocate(20, 4), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

TEST(BlockPoolTests, AnAlignmentThatIsNoPowerOfTwoIsRefused)
{
    TestSupport::LogCapture log;
    BlockPool pool(128, kMemTempAlloc);
    // The refusal comes before any block is made, which the count of 0 below shows.
    EXPECT_EQ(pool.Allocate(8, 3), nullptr);
    EXPECT_EQ(pool.Allocate(8, 0), nullptr);
    EXPECT_EQ(log.CountErrorsStartingWith("BlockPool: the alignment"), 2u);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
}
