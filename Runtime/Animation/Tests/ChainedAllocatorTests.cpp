// The bump allocator of the animation records: block sizes chosen by
// Allocate and Reserve, alignment, the labelled block allocations, and Reset.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Core/Memory.h"

using palvic::memory::ChainedAllocator;
using palvic::memory::PalvicAllocator;

namespace
{
// Tests compare this reading before and after, never against a fixed number, because other users
// of the label may already hold memory on it.
size_t AnimationLabelBytes()
{
    return AccessMemoryManager().AllocatorForLabel(kMemAnimation)->UsedBytes();
}

bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}
} // namespace

TEST(ChainedAllocator, ARequestLargerThanTheBlockSizeGetsABlockOfItsOwnAfterTheFirst)
{
    ChainedAllocator allocator(4096);
    void* p = allocator.Allocate(5000, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 16));
    // Even as the very first request, 5000 bytes do not size the first block: a 4096-byte block is
    // made first, the request does not fit it, and a second block of exactly 5000 follows.
    ASSERT_EQ(allocator.BlockCount(), 2u);
    EXPECT_EQ(allocator.BlockCapacity(0), 4096u);
    EXPECT_EQ(allocator.BlockCapacity(1), 5000u);
}

TEST(ChainedAllocator, AReservedFirstBlockHasExactlyTheReservedSize)
{
    ChainedAllocator allocator(4096);
    allocator.Reserve(100);
    ASSERT_EQ(allocator.BlockCount(), 1u);
    // On an empty allocator Reserve takes the size as given and does not raise it to the block
    // size. The 200 bytes below then miss the 100-byte block and get one of the normal 4096.
    EXPECT_EQ(allocator.BlockCapacity(0), 100u);
    void* p = allocator.Allocate(200, 4);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(allocator.BlockCount(), 2u);
    EXPECT_EQ(allocator.BlockCapacity(1), 4096u);
}

TEST(ChainedAllocator, ReservingZeroDoesNothingAndReservingAgainStartsAnotherBlock)
{
    ChainedAllocator allocator(4096);
    allocator.Reserve(0);
    EXPECT_TRUE(allocator.IsEmpty());
    allocator.Allocate(8, 4);
    // Block 0 still has 4088 free bytes here, yet Reserve adds a block. Only a reserve that makes
    // the first block keeps its small size; this one becomes max(4096, 10).
    allocator.Reserve(10);
    ASSERT_EQ(allocator.BlockCount(), 2u) << "a second reserve does not reuse the room left";
    EXPECT_EQ(allocator.BlockCapacity(1), 4096u) << "the larger of block size and request";
    allocator.Reserve(10000);
    EXPECT_EQ(allocator.BlockCapacity(2), 10000u);
}

TEST(ChainedAllocator, AllocationsFollowEachOtherAlignedInsideOneBlock)
{
    ChainedAllocator allocator(4096);
    uint8_t* a = static_cast<uint8_t*>(allocator.Allocate(3, 1));
    uint8_t* b = static_cast<uint8_t*>(allocator.Allocate(4, 4));
    uint8_t* c = static_cast<uint8_t*>(allocator.Allocate(16, 16));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(IsAligned(a, 16)) << "a block's data starts 16-byte aligned";
    // After 3 bytes the cursor stands at offset 3 and is rounded up to 4. The third request then
    // rounds 8 up to 16.
    EXPECT_EQ(b, a + 4);
    EXPECT_TRUE(IsAligned(c, 16));
    EXPECT_GE(c, b + 4);
    EXPECT_LT(c, b + 4 + 16);
    EXPECT_EQ(allocator.BlockCount(), 1u);
    // Memory comes back only through Reset or destruction, so the next byte continues at the end
    // of c and not in the gap at b.
    allocator.Deallocate(b);
    EXPECT_EQ(static_cast<uint8_t*>(allocator.Allocate(1, 1)), c + 16) << "a single free gives nothing back";
}

TEST(ChainedAllocator, EachBlockIsOneAllocationOfItsCapacityPlusTheHeaderOnTheAnimationLabel)
{
    // Taken before the inner scope, so the check after the closing brace also covers what the
    // destructor gives back.
    const size_t before = AnimationLabelBytes();
    {
        ChainedAllocator allocator(4096);
        allocator.Reserve(1000);
        EXPECT_EQ(AnimationLabelBytes() - before, 1000u + 39u);
        allocator.Allocate(2000, 8);
        // 2000 bytes do not fit the reserved 1000, so a normal block is added: 1039 + 4135 = 5174
        // bytes in two label allocations.
        EXPECT_EQ(AnimationLabelBytes() - before, 1000u + 39u + 4096u + 39u);
        allocator.Reset();
        EXPECT_EQ(AnimationLabelBytes(), before) << "Reset frees every block";
        EXPECT_TRUE(allocator.IsEmpty());
        allocator.Allocate(16, 16);
        EXPECT_EQ(allocator.BlockCount(), 1u) << "after Reset the next allocation starts a new first block";
        // The earlier reserve of 1000 leaves no trace after Reset; the new first block has the
        // constructor's block size again.
        EXPECT_EQ(allocator.BlockCapacity(0), 4096u);
    }
    EXPECT_EQ(AnimationLabelBytes(), before) << "destruction frees like Reset";
}

TEST(PalvicAllocator, AllocatesAndFreesOnItsLabel)
{
    PalvicAllocator allocator(kMemAnimation);
    const size_t before = AnimationLabelBytes();
    void* p = allocator.Allocate(64, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 16));
    // The label counts the 64 requested bytes alone, which is why the block tests can count
    // capacity plus header to the byte.
    EXPECT_EQ(AnimationLabelBytes() - before, 64u);
    allocator.Deallocate(p);
    EXPECT_EQ(AnimationLabelBytes(), before);
}

TEST(ChainedAllocator, ATreeReservedAtItsExactSizeFillsItsOneBlock)
{
    ChainedAllocator allocator(4096);
    // The four requests lie at offsets 0, 4, 16 and 32 and end at 48. Their order leaves no
    // padding, so an exact reserve is enough.
    allocator.Reserve(48);
    uint8_t* a = static_cast<uint8_t*>(allocator.Allocate(4, 4));
    uint8_t* b = static_cast<uint8_t*>(allocator.Allocate(12, 4));
    uint8_t* c = static_cast<uint8_t*>(allocator.Allocate(16, 16));
    uint8_t* d = static_cast<uint8_t*>(allocator.Allocate(16, 16));
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(d, a + 32) << "the last request ends at the block's end";
    EXPECT_EQ(allocator.BlockCount(), 1u);
    ASSERT_NE(allocator.Allocate(1, 1), nullptr);
    EXPECT_EQ(allocator.BlockCount(), 2u) << "one byte more takes a new block";
}

TEST(ChainedAllocator, ManyRequestsAcrossBlocksEachLieInsideABlockAndApart)
{
    ChainedAllocator allocator(4096);
    std::vector<std::pair<uint8_t*, size_t>> blocks;
    // The second round runs on the same allocator after Reset, so starting over with fresh blocks
    // is covered as well.
    for (int round = 0; round < 2; ++round)
    {
        blocks.clear();
        for (int i = 0; i < 20000; ++i)
        {
            // Sizes run from 16 to 64; for i = 1, 7919 % 49 is 30, which gives 46. Most sizes are
            // no multiple of 8, so padding is needed between requests.
            const size_t size = 16 + static_cast<size_t>((i * 7919) % 49);
            uint8_t* p = static_cast<uint8_t*>(allocator.Allocate(size, 8));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(IsAligned(p, 8));
            std::memset(p, i & 0xFF, size);
            blocks.push_back({p, size});
        }
        // Checked only after all requests are filled, so a later request that overlapped an
        // earlier one's last byte would show. The pattern repeats after 256 requests: number 300
        // holds 44.
        for (size_t i = 0; i < blocks.size(); ++i)
            ASSERT_EQ(blocks[i].first[blocks[i].second - 1], static_cast<uint8_t>(i & 0xFF)) << "overwritten by a later request";
        allocator.Reset();
    }
}

TEST(ChainedAllocator, ARequestNoBlockCouldHoldIsRefusedAndTheAllocatorStaysUsable)
{
    ChainedAllocator allocator(4096);
    void* first = allocator.Allocate(16, 8);
    ASSERT_NE(first, nullptr);
    // The last size is the smallest one that wraps: adding kBlockOverhead to it gives exactly
    // SIZE_MAX + 1, which is 0 in size_t. An unchecked sum would ask for a tiny block.
    for (size_t size : {SIZE_MAX, SIZE_MAX - 3, SIZE_MAX - ChainedAllocator::kBlockOverhead + 1})
        EXPECT_EQ(allocator.Allocate(size, 8), nullptr) << size;
    EXPECT_EQ(allocator.BlockCount(), 1u);
    // The refused requests moved no cursor, so this one follows directly after the first 16 bytes.
    EXPECT_EQ(static_cast<uint8_t*>(allocator.Allocate(8, 8)), static_cast<uint8_t*>(first) + 16);
    // Reserve reports no result here, so the unchanged block count is the evidence of the refusal.
    allocator.Reserve(SIZE_MAX - 2);
    EXPECT_EQ(allocator.BlockCount(), 1u);
}

TEST(ChainedAllocator, AWideAlignmentFitsInsideTheBlockMadeForIt)
{
    struct Case
    {
        size_t size;
        size_t alignment;
    };
    // Each request is larger than the block size, so it gets a block of its own.
    for (const Case& c : {Case{5000, 32}, Case{5000, 64}, Case{4097, 256}, Case{8000, 4096}})
    {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.alignment);
        ChainedAllocator allocator(4096);
        // Makes the normal first block, so the wide request has to open a second one.
        ASSERT_NE(allocator.Allocate(24, 8), nullptr);
        void* p = allocator.Allocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, c.alignment));
        // Block data is only sure to start on a 16-byte boundary, so an alignment of 64 can cost
        // up to 48 bytes of padding. A block of just c.size bytes could then end before the
        // request does.
        EXPECT_TRUE(allocator.HoldsRange(p, c.size)) << "the request lies within its block";
        std::memset(p, 0xAB, c.size);
        void* next = allocator.Allocate(16, 16);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(allocator.HoldsRange(next, 16));
        // The next request may land in the same block or in another at a lower address, so either
        // side of p is accepted.
        EXPECT_TRUE(static_cast<uint8_t*>(next) >= static_cast<uint8_t*>(p) + c.size ||
                    static_cast<uint8_t*>(next) + 16 <= static_cast<uint8_t*>(p))
            << "and nothing after it overlaps it";
    }
}

TEST(ChainedAllocator, AnAlignmentOfZeroAsksForNoneAndOneThatIsNoPowerOfTwoIsRefused)
{
    ChainedAllocator allocator(4096);
    uint8_t* first = static_cast<uint8_t*>(allocator.Allocate(3, 1));
    ASSERT_NE(first, nullptr);
    uint8_t* unaligned = static_cast<uint8_t*>(allocator.Allocate(5, 0));
    EXPECT_EQ(unaligned, first + 3);
    // 12 and 48 are multiples of smaller powers of two but not powers themselves, so mask-based
    // rounding would give wrong addresses for them.
    for (size_t alignment : {size_t(3), size_t(12), size_t(48)})
        EXPECT_EQ(allocator.Allocate(8, alignment), nullptr) << alignment;
    // 3 + 5 bytes were granted, so the cursor must still be at offset 8.
    EXPECT_EQ(static_cast<uint8_t*>(allocator.Allocate(1, 1)), first + 8) << "the refusals took nothing";
    EXPECT_EQ(allocator.BlockCount(), 1u);
}
