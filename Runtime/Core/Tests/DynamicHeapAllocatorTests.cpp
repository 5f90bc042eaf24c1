/*
 * Drives DynamicHeapAllocator through its public calls and checks the headers, statistics,
 * reservations and logged errors that result. Small requests come from pools reserved on demand,
 * while requests of a quarter pool or more can become separately reserved large blocks. A pool is
 * given back when its last block is freed, so ReservedBytes shows which path a request took. One
 * heap type runs on LowLevelAllocator, the other on a wrapper whose static limit imitates running
 * out of memory and must be reset between tests. ORVEL_MEMORY_POISONING decides whether a double
 * free is expected to be logged or to end the process.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/DynamicHeapAllocatorImpl.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/TestSupport/BytePattern.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
const size_t kMiB = 1024 * 1024;

// The C heap, refusing every request from a set size up.
struct RefusingLowLevelAllocator
{
    // The limit is inclusive and static, so it applies to every heap of this allocator type at
    // once. With 300000, a request of 299999 bytes is passed on and one of 300000 gets null.
    static size_t refuseFrom;
    static void* Malloc(size_t n) { return n >= refuseFrom ? nullptr : LowLevelAllocator::Malloc(n); }
    // A refused call returns before p is touched, so the old block stays valid, as it does when
    // the C realloc fails.
    static void* Realloc(void* p, size_t n) { return n >= refuseFrom ? nullptr : LowLevelAllocator::Realloc(p, n); }
    static void Free(void* p) { LowLevelAllocator::Free(p); }
    // ZeroedArray is not subject to the limit, so lowering refuseFrom affects Malloc and Realloc
    // alone.
    static void* ZeroedArray(size_t count, size_t size) { return LowLevelAllocator::ZeroedArray(count, size); }
};
size_t RefusingLowLevelAllocator::refuseFrom = SIZE_MAX;

typedef DynamicHeapAllocator<LowLevelAllocator> Heap;
typedef DynamicHeapAllocator<RefusingLowLevelAllocator> RefusingHeap;

// Reads the 32-bit word that starts 4 * words bytes below p: one word down is the size word, two
// down the pad word. memcpy makes the read valid whatever the alignment of p and whatever type was
// stored there.
uint32_t WordAtWordsBelow(const void* p, int words)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const char*>(p) - 4 * words, 4);
    return w;
}

using TestSupport::FillBytePattern;
using TestSupport::HoldsBytePattern;

class FallbackHeapTest : public ::testing::Test
{
protected:
    // The arguments are the pool size, the split size (0 keeps small and large requests in the
    // same pools), whether to lock, and the label. gtest builds a new fixture for each test, so
    // counters and peak start at zero.
    Heap m_Heap{kMiB, 0, true, "ALLOC_FALLBACK"};
};

class RefusingHeapTest : public ::testing::Test
{
protected:
    // TearDown runs even after a fatal assertion has left the test body, so a lowered limit can't
    // leak into the next test that builds a RefusingHeap.
    void TearDown() override { RefusingLowLevelAllocator::refuseFrom = SIZE_MAX; }
};
}

// Explicit instantiation compiles the template's members for this allocator, including those no
// test calls, so a member that doesn't fit the wrapper's interface fails the build.
template class DynamicHeapAllocator<RefusingLowLevelAllocator>;

// Up to 63 the step is 1, so sizes stay as they are. From 64 it is 1/32 of the power of two below:
// 65 has step 2 and gives 66, 1000 has step 512 / 32 = 16 and gives 1008, and 1048577 has step
// 32768 and gives 1081344.
TEST(DynamicHeapAllocatorRounding, PaddedSizesAboveThirtyTwoRoundToOneThirtySecondOfTheirPowerOfTwo)
{
    struct Case { size_t in, out; };
    for (Case c : std::vector<Case>{{1, 1}, {32, 32}, {33, 33}, {63, 63}, {64, 64}, {65, 66}, {127, 128},
                                    {128, 128}, {129, 132}, {255, 256}, {256, 256}, {257, 264},
                                    {1000, 1008}, {1048577, 1081344}})
        EXPECT_EQ(DynamicHeapDetail::RoundPaddedSize(c.in), c.out) << c.in;
}

TEST_F(FallbackHeapTest, FirstSmallBlockTakesAPoolAndItsFreeReleasesIt)
{
    void* p = m_Heap.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Heap.ReservedBytes(), kMiB);
    EXPECT_EQ(m_Heap.UsedBytes(), 100u);
    // Each block is charged 19 bytes of overhead on top of its requested size, so 100 becomes 119.
    // UsedBytes leaves that charge out.
    EXPECT_EQ(m_Heap.UsedBytesWithOverhead(), 119u);
    EXPECT_EQ(m_Heap.BlockCount(), 1);
    EXPECT_TRUE(m_Heap.OwnsBlock(p));

    m_Heap.Deallocate(p);
    EXPECT_EQ(m_Heap.ReservedBytes(), 0u);
    EXPECT_EQ(m_Heap.UsedBytes(), 0u);
    EXPECT_EQ(m_Heap.OverheadBytes(), 0u);
    EXPECT_EQ(m_Heap.BlockCount(), 0);
    // The peak is a high-water mark: it survives the free that brings the other counters back to
    // zero.
    EXPECT_EQ(m_Heap.PeakUsedBytes(), 100u);
    EXPECT_FALSE(m_Heap.OwnsBlock(p));
}

// The cases mix alignments from 4 to 64 with pooled sizes and one of 300000, which is over a
// quarter of the pool and so becomes a large block. Both kinds must carry the same header, since
// BlockSize and the free are called alike for them.
TEST_F(FallbackHeapTest, BlocksCarryTheGeneralAllocatorsHeader)
{
    struct Case { size_t size; int align; };
    for (Case c : std::vector<Case>{{1, 16}, {100, 16}, {100, 32}, {5000, 64}, {24, 8}, {300000, 16}, {7, 4}})
    {
        char* p = static_cast<char*>(m_Heap.Allocate(c.size, c.align));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u) << c.align;
        // The word just below the block holds the size in its upper 31 bits and a padding flag in
        // bit 0. A block of 100 bytes therefore reads 200 without padding and 201 with it.
        uint32_t word = WordAtWordsBelow(p, 1);
        EXPECT_EQ(word >> 1, c.size);
        EXPECT_EQ(m_Heap.BlockSize(p), c.size);
        EXPECT_EQ(m_Heap.BlockHeader(p), p);
        // The pad word exists only when the flag is set; without it, the word two below must not
        // be read as a pad. For an alignment of 16 a valid pad is 4 to 15.
        if (word & 1)
        {
            uint32_t pad = WordAtWordsBelow(p, 2);
            EXPECT_GE(pad, 4u);
            EXPECT_LT(pad, static_cast<uint32_t>(c.align));
        }
        // Writing the full requested size before VerifyHeap shows that the usable range doesn't
        // overlap the heap's own bookkeeping.
        FillBytePattern(p, c.size, 5);
        EXPECT_TRUE(m_Heap.VerifyHeap());
        m_Heap.Deallocate(p);
    }
    EXPECT_EQ(m_Heap.ReservedBytes(), 0u);
}

// The threshold is inclusive: a quarter of 1 MiB is 262144, and with no pool present that size is
// reserved on its own, exactly as large as requested. One byte less, 262143, takes the pool path
// and reserves the whole 1 MiB.
TEST_F(FallbackHeapTest, QuarterPoolRequestsWithoutAPoolBecomeLargeBlocks)
{
    for (size_t size : {size_t(262144), size_t(300000), size_t(4 * kMiB)})
    {
        void* p = m_Heap.Allocate(size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m_Heap.ReservedBytes(), size) << "no pool for " << size;
        EXPECT_TRUE(m_Heap.OwnsBlock(p));
        m_Heap.Deallocate(p);
        EXPECT_EQ(m_Heap.ReservedBytes(), 0u);
        EXPECT_FALSE(m_Heap.OwnsBlock(p));
    }
    void* justUnder = m_Heap.Allocate(262143, 16);
    EXPECT_EQ(m_Heap.ReservedBytes(), kMiB);
    m_Heap.Deallocate(justUnder);
}

TEST_F(FallbackHeapTest, QuarterPoolRequestsUseTheFrontPoolWhileItHasRoom)
{
    // The small block brings a pool into being first. Without it, the 300000-byte requests below
    // would become large blocks from the start.
    void* small = m_Heap.Allocate(64, 16);
    ASSERT_EQ(m_Heap.ReservedBytes(), kMiB);
    std::vector<void*> big;
    for (int i = 0; i < 3; ++i)
    {
        big.push_back(m_Heap.Allocate(300000, 16));
        EXPECT_EQ(m_Heap.ReservedBytes(), kMiB) << "block " << i << " fits the pool";
    }
    // Three blocks take 900000 of the pool's 1048576 bytes, leaving under 150000, so the fourth
    // can't fit. It adds exactly 300000 to the reservation, where a second pool would have added 1
    // MiB.
    void* overflow = m_Heap.Allocate(300000, 16);
    EXPECT_EQ(m_Heap.ReservedBytes(), kMiB + 300000) << "a large block, not a second pool";
    m_Heap.Deallocate(overflow);
    EXPECT_EQ(m_Heap.ReservedBytes(), kMiB);
    for (void* p : big)
        m_Heap.Deallocate(p);
    m_Heap.Deallocate(small);
    EXPECT_EQ(m_Heap.ReservedBytes(), 0u);
}

TEST_F(FallbackHeapTest, FreeingTheLastBlockOfOnePoolReleasesOnlyThatPool)
{
    Heap heap(64 * 1024, 0, true, "pools");
    std::vector<void*> first;
    // The loop stops right after the allocation that forced a second pool, so the last pointer is
    // the sole block in that pool and the earlier ones fill the first. 8000 is below a quarter of
    // 64 KiB (16384), so these requests do not turn into large blocks.
    while (heap.ReservedBytes() <= 64 * 1024)
        first.push_back(heap.Allocate(8000, 16));
    ASSERT_EQ(heap.ReservedBytes(), 128u * 1024);
    void* inSecond = first.back();
    first.pop_back();
    heap.Deallocate(inSecond);
    EXPECT_EQ(heap.ReservedBytes(), 64u * 1024);
    // One block is held back on purpose: the pool must stay reserved until that last one is freed.
    for (size_t i = 0; i + 1 < first.size(); ++i)
        heap.Deallocate(first[i]);
    EXPECT_EQ(heap.ReservedBytes(), 64u * 1024);
    heap.Deallocate(first.back());
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

TEST_F(FallbackHeapTest, UnknownFreeLogsItsErrorAndLeavesTheStatisticsAlone)
{
    TestSupport::LogCapture capture;
    void* mine = m_Heap.Allocate(100, 16);
    // The zeroed array gives the address &local[2] 16 readable bytes below it, which covers the
    // place where a real block would have its header words.
    uint64_t local[4] = {};
    void* foreign = LowLevelAllocator::Malloc(64);
    for (void* p : {static_cast<void*>(&local[2]), foreign})
    {
        m_Heap.Deallocate(p);
        EXPECT_EQ(m_Heap.UsedBytes(), 100u);
        EXPECT_EQ(m_Heap.BlockCount(), 1);
        EXPECT_EQ(m_Heap.OverheadBytes(), 19u);
        EXPECT_EQ(m_Heap.ReservedBytes(), kMiB);
    }
    EXPECT_TRUE(capture.HasError("Could not find reallocpointer in LargeAllocationlist"));
    LowLevelAllocator::Free(foreign);
    m_Heap.Deallocate(mine);
    // Freeing null is accepted and changes no count.
    m_Heap.Deallocate(nullptr);
    EXPECT_EQ(m_Heap.BlockCount(), 0);
}

#if !ORVEL_MEMORY_POISONING
// The block freed twice lies between two live ones. If its second free were counted, the count
// would be one too low, and freeing wall could release the pool while live is still in it.
TEST_F(FallbackHeapTest, SecondFreeOfAPooledBlockIsRefusedAndKeepsThePool)
{
    TestSupport::LogCapture capture;
    char* live = static_cast<char*>(m_Heap.Allocate(100, 16));
    void* twice = m_Heap.Allocate(100, 16);
    void* wall = m_Heap.Allocate(100, 16);
    FillBytePattern(live, 100, 3);
    m_Heap.Deallocate(twice);
    m_Heap.Deallocate(twice);
    EXPECT_TRUE(capture.HasError("Could not find reallocpointer in LargeAllocationlist"));
    EXPECT_EQ(m_Heap.BlockCount(), 2);
    EXPECT_EQ(m_Heap.UsedBytes(), 200u);
    m_Heap.Deallocate(wall);
    EXPECT_EQ(m_Heap.ReservedBytes(), kMiB) << "the pool stays for the live block";
    EXPECT_TRUE(HoldsBytePattern(live, 100, 3));
    EXPECT_TRUE(m_Heap.VerifyHeap());
    m_Heap.Deallocate(live);
    EXPECT_EQ(m_Heap.ReservedBytes(), 0u);
}
#else
// With poisoning on, touching the freed block ends the process, so there is no log or counter to
// check afterwards. EXPECT_DEATH runs the second free in a child process; the parent's heap is
// unaffected and still has to free live and wall.
TEST_F(FallbackHeapTest, SecondFreeOfAPooledBlockIsCaughtBySanitizer)
{
    void* live = m_Heap.Allocate(100, 16);
    void* twice = m_Heap.Allocate(100, 16);
    void* wall = m_Heap.Allocate(100, 16);
    m_Heap.Deallocate(twice);
    EXPECT_DEATH(m_Heap.Deallocate(twice), "use-after-poison");
    m_Heap.Deallocate(live);
    m_Heap.Deallocate(wall);
}
#endif

// The size 2^32 + 10 matters because cut to 32 bits it would be 10 and look like a small request;
// the limit has to be tested on the full size_t.
TEST_F(FallbackHeapTest, SizesFromTwoToTheThirtyFirstAreRefused)
{
    // The header keeps the size in 31 bits of a 32-bit word.
    for (size_t size : {size_t(1) << 31, (size_t(1) << 32) + 10, SIZE_MAX / 2})
        EXPECT_EQ(m_Heap.Allocate(size, 16), nullptr) << size;
    EXPECT_EQ(m_Heap.ReservedBytes(), 0u);

    void* p = m_Heap.Allocate(50, 16);
    FillBytePattern(p, 50, 1);
    // A refused reallocation returns null but leaves the old block with the caller, contents, size
    // and statistics unchanged, so p must still be freed.
    EXPECT_EQ(m_Heap.Reallocate(p, size_t(1) << 31, 16), nullptr);
    EXPECT_TRUE(HoldsBytePattern(p, 50, 1));
    EXPECT_EQ(m_Heap.BlockSize(p), 50u);
    EXPECT_EQ(m_Heap.UsedBytes(), 50u);
    m_Heap.Deallocate(p);
}

// Zero and negative values are refused, and so are 12 and 27, which are positive but not powers of
// two.
TEST_F(FallbackHeapTest, InvalidAlignmentsAreRefused)
{
    for (int align : {0, -16, 12, 24 + 3})
        EXPECT_EQ(m_Heap.Allocate(10, align), nullptr) << align;
    EXPECT_EQ(m_Heap.BlockCount(), 0);
}

TEST_F(FallbackHeapTest, ReallocateInsideItsPoolKeepsTheContents)
{
    char* p = static_cast<char*>(m_Heap.Allocate(100, 16));
    FillBytePattern(p, 100, 7);
    // Growth may move the block, so from here the returned pointer replaces p. Used bytes become
    // 20000, not 20100: the old size is taken off.
    char* grown = static_cast<char*>(m_Heap.Reallocate(p, 20000, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(HoldsBytePattern(grown, 100, 7));
    EXPECT_EQ(m_Heap.BlockSize(grown), 20000u);
    EXPECT_EQ(m_Heap.UsedBytes(), 20000u);
    EXPECT_EQ(m_Heap.BlockCount(), 1);
    EXPECT_EQ(m_Heap.ReservedBytes(), kMiB);

    // A new alignment moves the data to the new pad.
    char* realigned = static_cast<char*>(m_Heap.Reallocate(grown, 150, 128));
    ASSERT_NE(realigned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(realigned) % 128, 0u);
    // Just 100 bytes are compared although the block now has 150, because the pattern was never
    // written beyond the first 100.
    EXPECT_TRUE(HoldsBytePattern(realigned, 100, 7));
    EXPECT_EQ(m_Heap.BlockSize(realigned), 150u);
    EXPECT_TRUE(m_Heap.VerifyHeap());

    char* shrunk = static_cast<char*>(m_Heap.Reallocate(realigned, 40, 16));
    EXPECT_TRUE(HoldsBytePattern(shrunk, 40, 7));
    EXPECT_EQ(m_Heap.UsedBytes(), 40u);
    m_Heap.Deallocate(shrunk);
    EXPECT_EQ(m_Heap.ReservedBytes(), 0u);
}

TEST_F(FallbackHeapTest, ReallocateOfNullAllocates)
{
    void* p = m_Heap.Reallocate(nullptr, 32, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Heap.BlockSize(p), 32u);
    m_Heap.Deallocate(p);
}

// The round trip crosses both kinds of storage. Growing to 2 MiB exceeds the pool, so the data is
// copied into a large block; shrinking to 500 brings it back into the pool and releases the large
// reservation.
TEST_F(FallbackHeapTest, ReallocateBeyondThePoolMovesToALargeBlock)
{
    char* p = static_cast<char*>(m_Heap.Allocate(1000, 16));
    // wall keeps the pool occupied once p has moved out. That is why 1 MiB + 2 MiB is reserved
    // after the move, and why 1 MiB remains after the way back.
    void* wall = m_Heap.Allocate(16, 16);
    FillBytePattern(p, 1000, 3);
    char* moved = static_cast<char*>(m_Heap.Reallocate(p, 2 * kMiB, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(HoldsBytePattern(moved, 1000, 3));
    EXPECT_EQ(m_Heap.ReservedBytes(), kMiB + 2 * kMiB);
    EXPECT_EQ(m_Heap.BlockCount(), 2);
    EXPECT_EQ(m_Heap.UsedBytes(), 2 * kMiB + 16);
    EXPECT_TRUE(m_Heap.OwnsBlock(moved));

    char* back = static_cast<char*>(m_Heap.Reallocate(moved, 500, 16));
    EXPECT_TRUE(HoldsBytePattern(back, 500, 3));
    EXPECT_EQ(m_Heap.ReservedBytes(), kMiB);
    m_Heap.Deallocate(back);
    m_Heap.Deallocate(wall);
    EXPECT_EQ(m_Heap.ReservedBytes(), 0u);
}

TEST_F(FallbackHeapTest, ReallocateInAFullPoolMovesToAnotherPool)
{
    Heap heap(64 * 1024, 0, true, "pools");
    std::vector<void*> blocks;
    while (heap.ReservedBytes() <= 64 * 1024)
        blocks.push_back(heap.Allocate(8000, 16));
    // The first block sits in the full pool with live neighbours, so it can't grow to 12000 in
    // place. The second pool holds a single 8000-byte block at this point and has room for the
    // move, so the reservation stays at 128 KiB.
    char* first = static_cast<char*>(blocks.front());
    FillBytePattern(first, 8000, 11);
    char* moved = static_cast<char*>(heap.Reallocate(first, 12000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, first);
    EXPECT_TRUE(HoldsBytePattern(moved, 8000, 11));
    EXPECT_EQ(heap.ReservedBytes(), 128u * 1024) << "served by the second pool";
    // The move already freed the old address, so the list must take the new pointer before the
    // loop frees its entries.
    blocks.front() = moved;
    for (void* p : blocks)
        heap.Deallocate(p);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
    EXPECT_EQ(heap.BlockCount(), 0);
}

// A refused pool size is halved and tried again while the half is above twice the request. For the
// last case, 1 MiB, 512 KiB and 256 KiB are all refused at a limit of 131072; the next half,
// 131072, is not above 200000, so the request gets a large block of 100000, which is under the
// limit.
TEST_F(RefusingHeapTest, RefusedPoolsAreHalvedWhileTheyHoldTheRequestTwice)
{
    struct Case { size_t refuseFrom; size_t request; size_t reserved; };
    for (Case c : std::vector<Case>{{kMiB, 100, kMiB / 2},
                                    {kMiB / 2, 100, kMiB / 4},
                                    {kMiB / 2, 200000, 200000},    // 256 KiB is not above 400,000: a large block
                                    {kMiB / 8, 100000, 100000}})
    {
        RefusingLowLevelAllocator::refuseFrom = c.refuseFrom;
        RefusingHeap heap(kMiB, 0, true, "refusing");
        void* p = heap.Allocate(c.request, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.ReservedBytes(), c.reserved) << c.refuseFrom << " " << c.request;
        heap.Deallocate(p);
        EXPECT_EQ(heap.ReservedBytes(), 0u);
    }
}

TEST_F(RefusingHeapTest, RefusedLargeBlockPrintsItsMessageAndGivesNull)
{
    TestSupport::LogCapture capture;
    // 400000 is over a quarter of the pool and there is no pool yet, so the request goes to the
    // large path, where the limit refuses it. The counters must then show no trace of the attempt.
    RefusingLowLevelAllocator::refuseFrom = 300000;
    RefusingHeap heap(kMiB, 0, true, "refusing");
    EXPECT_EQ(heap.Allocate(400000, 16), nullptr);
    EXPECT_TRUE(capture.ConsoleContains("DynamicHeapAllocator out of memory - Could not get memory for large allocation"));
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
    EXPECT_EQ(heap.BlockCount(), 0);
}

TEST_F(RefusingHeapTest, FailedMoveKeepsTheOldBlock)
{
    RefusingLowLevelAllocator::refuseFrom = 300000;
    // The 256 KiB pool is 262144 bytes, under the limit of 300000, so the first allocation works.
    // Growing to 500000 can't fit that pool and the large block is refused, so the move fails
    // before the old block is given up.
    RefusingHeap heap(kMiB / 4, 0, true, "refusing");
    char* p = static_cast<char*>(heap.Allocate(1000, 16));
    FillBytePattern(p, 1000, 9);
    EXPECT_EQ(heap.Reallocate(p, 500000, 16), nullptr);
    EXPECT_TRUE(HoldsBytePattern(p, 1000, 9));
    EXPECT_EQ(heap.UsedBytes(), 1000u);
    EXPECT_EQ(heap.BlockCount(), 1);
    EXPECT_TRUE(heap.OwnsBlock(p));
    heap.Deallocate(p);
}

// With a split size of 0 both blocks share one 64 KiB pool. With 512, the 64-byte and the
// 1000-byte request fall on different sides of the split, and two pools are reserved.
TEST(DynamicHeapAllocatorSplit, SmallAndLargeRequestsUseSeparatePools)
{
    struct Case { size_t splitSize; size_t reservedWithBoth; };
    for (Case c : std::vector<Case>{{0, 64 * 1024}, {512, 128 * 1024}})
    {
        Heap heap(64 * 1024, c.splitSize, false, "split");
        void* small = heap.Allocate(64, 16);
        void* large = heap.Allocate(1000, 16);
        EXPECT_EQ(heap.ReservedBytes(), c.reservedWithBoth) << c.splitSize;
        heap.Deallocate(small);
        heap.Deallocate(large);
        EXPECT_EQ(heap.ReservedBytes(), 0u);
    }
}

TEST_F(FallbackHeapTest, CountsBlocksBySizeBucket)
{
    // 100 bytes at 16: padded to 119, rounded to 120 bytes of TLSF block.
    void* p = m_Heap.Allocate(100, 16);
    // The bucket number is the base-2 logarithm of the block size, rounded down: 120 lies in 64 to
    // 127, bucket 6. The free rest, a little under 1 MiB, lies in 512 KiB to 1 MiB, bucket 19.
    int used[32], free[32];
    std::fill(std::begin(used), std::end(used), 0);
    m_Heap.CountUsedBlocksBySize(used, 32);
    EXPECT_EQ(used[6], 1);
    m_Heap.CountUsedBlocksBySize(used, 32);
    EXPECT_EQ(used[6], 2) << "used counts add up without being cleared";

    // The array starts at 99 to show that the free count clears its table first, unlike the used
    // count above; leftovers would spoil the total of 1.
    std::fill(std::begin(free), std::end(free), 99);
    m_Heap.CountFreeBlocksBySize(free, 32);
    int freeTotal = 0;
    for (int n : free)
        freeTotal += n;
    EXPECT_EQ(freeTotal, 1);
    EXPECT_EQ(free[19], 1) << "the rest of the 1 MiB pool";

    // Bucket numbers beyond the table land in its last bucket.
    int few[4] = {};
    m_Heap.CountFreeBlocksBySize(few, 4);
    EXPECT_EQ(few[3], 1);
    m_Heap.Deallocate(p);
}

TEST_F(FallbackHeapTest, ThreadsShareTheLockedHeap)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([this, t] {
            // A generator per thread, seeded with the thread number, makes each thread's own
            // sequence repeatable and avoids sharing unsynchronised state. The heap is the one
            // thing the threads share.
            std::mt19937 random(t);
            std::vector<std::pair<char*, size_t>> live;
            for (int i = 0; i < 3000; ++i)
            {
                if (live.size() < 50 && random() % 2 == 0)
                {
                    size_t size = random() % 2000 + 1;
                    char* p = static_cast<char*>(m_Heap.Allocate(size, 16));
                    ASSERT_NE(p, nullptr);
                    // The byte pattern is tied to the thread number, so a block handed to two
                    // threads at once would show up as a broken pattern when it is freed.
                    FillBytePattern(p, size, static_cast<uint8_t>(t));
                    live.push_back({p, size});
                }
                else if (!live.empty())
                {
                    auto [p, size] = live.back();
                    live.pop_back();
                    ASSERT_TRUE(HoldsBytePattern(p, size, static_cast<uint8_t>(t)));
                    m_Heap.Deallocate(p);
                }
            }
            for (auto [p, size] : live)
                m_Heap.Deallocate(p);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The heap is examined after the joins, when nothing else can change it. Since each thread
    // freed its leftovers, the counters must be back at zero.
    EXPECT_TRUE(m_Heap.VerifyHeap());
    EXPECT_EQ(m_Heap.UsedBytes(), 0u);
    EXPECT_EQ(m_Heap.BlockCount(), 0);
    EXPECT_EQ(m_Heap.ReservedBytes(), 0u);
}

#if ORVEL_MEMORY_POISONING
TEST_F(FallbackHeapTest, UseAfterFreeInAPoolIsCaughtBySanitizer)
{
    // keepPool holds the pool so that freeing p can't release it, and wall separates p from the
    // free rest of the pool. The write then hits poisoned pool memory, not memory already given
    // back.
    void* keepPool = m_Heap.Allocate(64, 16);
    char* p = static_cast<char*>(m_Heap.Allocate(64, 16));
    void* wall = m_Heap.Allocate(64, 16);
    m_Heap.Deallocate(p);
    EXPECT_DEATH(p[0] = 1, "use-after-poison");
    m_Heap.Deallocate(keepPool);
    m_Heap.Deallocate(wall);
}
#endif

TEST(DynamicHeapAllocatorRounding, SmallSizesRoundLikeTheGeneralRule)
{
    // The general rule: a step of 1/32 of the size's power of two.
    for (size_t p = 1; p <= 70000; ++p)
    {
        size_t expected = p;
        // Sizes up to 32 are left alone; the guard also keeps the shift count from going negative
        // for sizes below 32. Above that, 63 - clz is the position of the highest bit: for 1000 it
        // is 9, so the step is 1 << 4 = 16 and the result 1008.
        if (p > 32)
        {
            const size_t step = size_t(1) << ((63 - __builtin_clzll(p)) - 5);
            expected = (p + step - 1) / step * step;
        }
        ASSERT_EQ(DynamicHeapDetail::RoundPaddedSize(p), expected) << p;
    }
}

#if !ORVEL_MEMORY_POISONING
// However the freed block met its neighbours (joined the free rest of the
// pool in place, joined a free block before it, stood alone), a second free
// is refused and changes nothing.
TEST_F(FallbackHeapTest, SecondFreeIsRefusedWhicheverWayTheFirstJoinedItsNeighbours)
{
    // Blocks are laid out as keep, before, twice, after, wall. Leaving out after puts twice next
    // to the free rest; freeing before or after first gives it one free neighbour; with both live
    // it stands alone. wall stops a freed after from joining the rest.
    enum class Join { kIntoTheFreeRest, kIntoAFreeBlockBefore, kIntoAFreeBlockAfter, kAlone };
    for (Join join : {Join::kIntoTheFreeRest, Join::kIntoAFreeBlockBefore, Join::kIntoAFreeBlockAfter, Join::kAlone})
    {
        TestSupport::LogCapture capture;
        char* keep = static_cast<char*>(m_Heap.Allocate(64, 16));
        char* before = static_cast<char*>(m_Heap.Allocate(64, 16));
        char* twice = static_cast<char*>(m_Heap.Allocate(64, 16));
        char* after = join == Join::kIntoTheFreeRest ? nullptr : static_cast<char*>(m_Heap.Allocate(64, 16));
        char* wall = join == Join::kIntoAFreeBlockAfter ? static_cast<char*>(m_Heap.Allocate(64, 16)) : nullptr;
        FillBytePattern(keep, 64, 1);
        if (join == Join::kIntoAFreeBlockBefore)
        {
            m_Heap.Deallocate(before);
            // Cleared so that the cleanup loop below passes null, which is ignored, and does not
            // free this block again.
            before = nullptr;
        }
        if (join == Join::kIntoAFreeBlockAfter)
        {
            m_Heap.Deallocate(after);
            after = nullptr;
        }
        m_Heap.Deallocate(twice);
        const size_t used = m_Heap.UsedBytes();
        const int blocks = m_Heap.BlockCount();
        const size_t peak = m_Heap.PeakUsedBytes();

        m_Heap.Deallocate(twice);
        EXPECT_TRUE(capture.HasError("Could not find reallocpointer in LargeAllocationlist")) << int(join);
        EXPECT_EQ(m_Heap.UsedBytes(), used) << int(join);
        EXPECT_EQ(m_Heap.BlockCount(), blocks) << int(join);
        EXPECT_EQ(m_Heap.PeakUsedBytes(), peak) << int(join);
        EXPECT_EQ(m_Heap.ReservedBytes(), kMiB) << int(join);
        EXPECT_TRUE(m_Heap.VerifyHeap()) << int(join);
        // Ownership is judged by address, so the result is true though the block is already free;
        // the counts checked below show that nothing was freed again.
        EXPECT_TRUE(m_Heap.DeallocateIfOwned(twice)) << "the pool still holds the address";

        for (char* p : {before, after, wall})
            m_Heap.Deallocate(p);
        EXPECT_TRUE(HoldsBytePattern(keep, 64, 1)) << int(join);
        m_Heap.Deallocate(keep);
        EXPECT_EQ(m_Heap.ReservedBytes(), 0u) << int(join);
        EXPECT_EQ(m_Heap.BlockCount(), 0) << int(join);
    }
}
#endif

// The free with its ownership test, as the memory manager calls it for the
// labels this allocator serves: with locking and without.
TEST(DynamicHeapAllocatorDeallocateIfOwned, FreesWhatIsOursAndLeavesTheRest)
{
    // Both locking modes must give the same answers. Unlike Deallocate, this entry point reports
    // an address it doesn't own by returning false and logs no error.
    for (bool locking : {true, false})
    {
        TestSupport::LogCapture capture;
        Heap heap(kMiB, 0, locking, "owned");
        void* pooled = heap.Allocate(100, 16);
        void* large = heap.Allocate(2 * kMiB, 16);
        ASSERT_EQ(heap.ReservedBytes(), 3 * kMiB);
        uint64_t local[4] = {};
        void* foreign = LowLevelAllocator::Malloc(64);

        for (void* p : {static_cast<void*>(&local[2]), foreign, static_cast<void*>(nullptr)})
            EXPECT_FALSE(heap.DeallocateIfOwned(p)) << locking;
        EXPECT_EQ(heap.BlockCount(), 2);
        EXPECT_EQ(heap.UsedBytes(), 2 * kMiB + 100);
        EXPECT_FALSE(capture.HasError("Could not find reallocpointer in LargeAllocationlist")) << "not ours: no error";

        EXPECT_TRUE(heap.DeallocateIfOwned(large)) << locking;
        EXPECT_EQ(heap.ReservedBytes(), kMiB);
        EXPECT_EQ(heap.UsedBytes(), 100u);
        EXPECT_FALSE(heap.OwnsBlock(large));
        // A large block is recognised by its record, which its free removes, so a second call
        // finds nothing. An address in a surviving pool would still count as owned.
        EXPECT_FALSE(heap.DeallocateIfOwned(large)) << "its record is gone";

        EXPECT_TRUE(heap.DeallocateIfOwned(pooled)) << locking;
        EXPECT_EQ(heap.BlockCount(), 0);
        EXPECT_EQ(heap.UsedBytes(), 0u);
        EXPECT_EQ(heap.OverheadBytes(), 0u);
        EXPECT_EQ(heap.ReservedBytes(), 0u) << "the pool went with its last block";
        EXPECT_FALSE(heap.DeallocateIfOwned(pooled)) << "nor is an address of a released pool";
        EXPECT_FALSE(capture.HasError("Could not find reallocpointer in LargeAllocationlist"));
        LowLevelAllocator::Free(foreign);
    }
}

// The free looks at the front pool before it walks the list: whichever pool
// is at the front, and after the front pool went, each block finds its own.
TEST(DynamicHeapAllocatorPools, FreesFindTheirPoolWhicheverIsAtTheFront)
{
    TestSupport::LogCapture capture;
    const size_t poolSize = 64 * 1024;
    Heap heap(poolSize, 0, true, "pools");
    // Groups the blocks by pool, using a jump in the reservation as the sign of a new one. The
    // first block also causes a jump but goes into the empty group already there. The loop ends
    // with the first block of a fourth pool, hence four groups, the last with one block.
    std::vector<std::vector<char*>> byPool(1);
    // Three pools: each new one goes to the front.
    while (heap.ReservedBytes() <= 3 * poolSize)
    {
        const size_t pools = heap.ReservedBytes() / poolSize;
        char* p = static_cast<char*>(heap.Allocate(6000, 16));
        ASSERT_NE(p, nullptr);
        if (heap.ReservedBytes() / poolSize != pools && !byPool.back().empty())
            byPool.emplace_back();
        FillBytePattern(p, 6000, static_cast<uint8_t>(byPool.size()));
        byPool.back().push_back(p);
    }
    ASSERT_EQ(byPool.size(), 4u);
    // These references stay valid because byPool gets no further groups after this point.
    std::vector<char*>& front = byPool[3];
    std::vector<char*>& middle = byPool[1];

    // A block of a pool behind the front one.
    heap.Deallocate(middle.back());
    middle.pop_back();
    EXPECT_EQ(heap.ReservedBytes(), 4 * poolSize);

    // The front pool goes with its last block: its addresses are no longer ours.
    char* gone = front.front();
    for (char* p : front)
        heap.Deallocate(p);
    front.clear();
    ASSERT_EQ(heap.ReservedBytes(), 3 * poolSize);
    EXPECT_FALSE(heap.OwnsBlock(gone));
    const int blocks = heap.BlockCount();
    heap.Deallocate(gone);
    EXPECT_TRUE(capture.HasError("Could not find reallocpointer in LargeAllocationlist"));
    EXPECT_EQ(heap.BlockCount(), blocks);

    // The pool now at the front serves again, and every block is found.
    char* again = static_cast<char*>(heap.Allocate(6000, 16));
    EXPECT_EQ(heap.ReservedBytes(), 3 * poolSize) << "the freed room of a remaining pool, no new pool";
    heap.Deallocate(again);
    for (size_t pool = 0; pool < byPool.size(); ++pool)
    {
        for (char* p : byPool[pool])
        {
            // Group index plus one is the pattern, since byPool already included the block's group
            // when the block was filled.
            EXPECT_TRUE(HoldsBytePattern(p, 6000, static_cast<uint8_t>(pool + 1)));
            heap.Deallocate(p);
        }
    }
    EXPECT_EQ(heap.BlockCount(), 0);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

// Every statistic against a model of the live blocks, over a long random run
// of allocations (pooled and large, several alignments), reallocations,
// frees through both entry points, and refused frees of addresses never ours.
TEST(DynamicHeapAllocatorStatistics, StayExactOverARandomMixedSequence)
{
    TestSupport::LogCapture capture;
    const size_t poolSize = 64 * 1024;
    Heap heap(poolSize, 0, true, "statistics");
    struct Live
    {
        char* p;
        size_t size;
        uint8_t pattern;
    };
    std::vector<Live> live;
    size_t used = 0;
    size_t peak = 0;
    uint64_t foreign[4] = {};
    std::mt19937 random(112);
    const int alignments[] = {16, 16, 16, 32, 64, 8};

    // The overhead is 19 bytes per live block, whatever its alignment and whether pooled or large.
    // Fatal assertions in a lambda leave just the lambda, so the main loop has to ask
    // HasFatalFailure after calling this.
    const auto check = [&](int step) {
        ASSERT_EQ(heap.UsedBytes(), used) << step;
        ASSERT_EQ(heap.PeakUsedBytes(), peak) << step;
        ASSERT_EQ(heap.BlockCount(), static_cast<int>(live.size())) << step;
        ASSERT_EQ(heap.OverheadBytes(), 19 * live.size()) << step;
        ASSERT_EQ(heap.UsedBytesWithOverhead(), used + 19 * live.size()) << step;
        ASSERT_GE(heap.ReservedBytes(), used) << step;
    };
    for (int step = 0; step < 6000; ++step)
    {
        const unsigned action = random() % 10;
        // When 300 blocks are live, these actions fall through to the reallocation branch. When
        // none are, the reallocation and free actions fall through to the refused frees at the
        // end.
        if (action < 5 && live.size() < 300)
        {
            // Mostly small; now and then a quarter of the pool or more.
            const size_t size = random() % 8 == 0 ? poolSize / 4 + random() % poolSize : random() % 3000 + 1;
            const int align = alignments[random() % 6];
            char* p = static_cast<char*>(heap.Allocate(size, align));
            ASSERT_NE(p, nullptr) << step;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << step;
            const uint8_t pattern = static_cast<uint8_t>(step);
            FillBytePattern(p, size, pattern);
            live.push_back({p, size, pattern});
            used += size;
            peak = std::max(peak, used);
        }
        else if (action < 6 && !live.empty())
        {
            Live& block = live[random() % live.size()];
            const size_t size = random() % 4 == 0 ? poolSize / 4 + random() % poolSize : random() % 3000 + 1;
            char* moved = static_cast<char*>(heap.Reallocate(block.p, size, 16));
            ASSERT_NE(moved, nullptr) << step;
            ASSERT_TRUE(HoldsBytePattern(moved, std::min(size, block.size), block.pattern)) << step;
            // In place the peak sees the new size alone, a move the old and new together.
            const size_t inPlacePeak = std::max(peak, used - block.size + size);
            const size_t movedPeak = std::max(peak, used + size);
            ASSERT_TRUE(heap.PeakUsedBytes() == inPlacePeak || heap.PeakUsedBytes() == movedPeak) << step;
            peak = heap.PeakUsedBytes();
            used = used - block.size + size;
            // Refilled because the bytes gained by growing are undefined, and the next check
            // covers the whole new size.
            FillBytePattern(moved, size, block.pattern);
            block.p = moved;
            block.size = size;
        }
        else if (action < 9 && !live.empty())
        {
            const size_t index = random() % live.size();
            // A copy, not a reference: the next lines overwrite this slot with the last entry and
            // shrink the list.
            const Live block = live[index];
            ASSERT_TRUE(HoldsBytePattern(block.p, block.size, block.pattern)) << step;
            live[index] = live.back();
            live.pop_back();
            if (random() % 2 == 0)
                heap.Deallocate(block.p);
            else
                ASSERT_TRUE(heap.DeallocateIfOwned(block.p)) << step;
            used -= block.size;
        }
        else
        {
            ASSERT_FALSE(heap.DeallocateIfOwned(&foreign[1])) << step;
            heap.Deallocate(&foreign[1]);
        }
        check(step);
        if (HasFatalFailure())
            return;
        if (step % 500 == 0)
        {
            ASSERT_TRUE(heap.VerifyHeap()) << step;
        }
    }
    EXPECT_TRUE(capture.HasError("Could not find reallocpointer in LargeAllocationlist"));
    EXPECT_TRUE(heap.VerifyHeap());
    for (const Live& block : live)
        heap.Deallocate(block.p);
    live.clear();
    used = 0;
    // A last pass with no live blocks: used bytes, count and overhead must be zero, while the peak
    // keeps its value from the run. The -1 marks this pass in a failure message.
    check(-1);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}
