/*
 * Tests a two-level segregated fit heap that lives wholly inside a region its caller supplies. The
 * fixture makes a fresh heap for each test, which allocates, frees and resizes blocks and compares
 * the returned pointers with the block list that Walk collects, while TlsfCheck verifies the
 * heap's own bookkeeping. Byte patterns written into live blocks show whether contents survive a
 * move, a failed resize or a long random sequence. Many expected sizes follow from the layout:
 * requests are rounded up to a multiple of 8, and each block after the first costs an 8-byte size
 * word.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Memory/TLSF/Tlsf.h"
#include "Runtime/Core/TestSupport/BytePattern.h"

namespace
{
using TestSupport::FillBytePattern;
using TestSupport::HoldsBytePattern;
using TestSupport::kPatternStep;

// One step of a heap walk. The size counts the bytes a caller may use, without the block's size
// word.
struct WalkedBlock
{
    void* block;
    size_t size;
    bool used;
};

// The lambda captures nothing and reaches the vector through the user pointer. The result is a
// snapshot: later allocations and frees do not show in it.
std::vector<WalkedBlock> Walk(const TlsfHeap* heap)
{
    std::vector<WalkedBlock> blocks;
    TlsfWalkHeap(heap, [](void* block, size_t size, bool used, void* user) {
        static_cast<std::vector<WalkedBlock>*>(user)->push_back({block, size, used});
    }, &blocks);
    return blocks;
}

class TlsfHeapTest : public ::testing::Test
{
protected:
    // Includes the heap's control structure, so the capacity is smaller than this.
    static const size_t kRegionBytes = 64 * 1024;

    void SetUp() override
    {
        // Allocated as 8192 words rather than as bytes, so that the region starts on an 8-byte
        // boundary.
        m_Region.reset(new uint64_t[kRegionBytes / sizeof(uint64_t)]);
        m_Heap = TlsfCreate(m_Region.get(), kRegionBytes);
        ASSERT_NE(m_Heap, nullptr);
    }
    // Runs while m_Region still exists, as the heap's own data lies inside it. Tests may leave
    // blocks allocated, since the region goes as a whole.
    void TearDown() override { TlsfDestroy(m_Heap); }

    std::unique_ptr<uint64_t[]> m_Region;
    TlsfHeap* m_Heap = nullptr;
};
}

TEST(Tlsf, CreateRefusesRegionsTooSmallForControlAndOneBlock)
{
    std::unique_ptr<uint64_t[]> region(new uint64_t[4096]);
    EXPECT_EQ(TlsfCreate(nullptr, 4096), nullptr);
    // Exactly the control size leaves nothing for a block, while 64 bytes more are enough for one.
    // The buffer itself holds 32 KiB, so the refusal rests on the size passed in.
    EXPECT_EQ(TlsfCreate(region.get(), TlsfControlSize()), nullptr);
    EXPECT_EQ(TlsfCreate(region.get(), 16), nullptr);
    TlsfHeap* heap = TlsfCreate(region.get(), TlsfControlSize() + 64);
    ASSERT_NE(heap, nullptr);
    EXPECT_TRUE(TlsfCheck(heap));
    TlsfDestroy(heap);
}

TEST_F(TlsfHeapTest, NewHeapIsOneFreeBlockOfItsCapacity)
{
    std::vector<WalkedBlock> blocks = Walk(m_Heap);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(blocks[0].size, TlsfCapacity(m_Heap));
    // Besides the control structure, fewer than 64 bytes may be lost to block overhead.
    EXPECT_GT(TlsfCapacity(m_Heap), kRegionBytes - TlsfControlSize() - 64);
    EXPECT_TRUE(TlsfCheck(m_Heap));
}

TEST_F(TlsfHeapTest, BlocksAreAlignedDistinctAndAtLeastTheRequest)
{
    std::vector<std::pair<char*, size_t>> blocks;
    // The sizes sit on both sides of rounding steps, such as 24 and 25 or 255 to 257. A request of
    // 0 must also yield a block of its own.
    for (size_t size : {0, 1, 7, 8, 24, 25, 100, 255, 256, 257, 1000, 4097})
    {
        char* p = static_cast<char*>(TlsfMalloc(m_Heap, size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << size;
        EXPECT_GE(TlsfBlockSize(p), size);
        // Two ranges are apart when one ends at or before the start of the other. Block sizes are
        // compared, not requests, so the bytes added by rounding count too.
        for (const auto& other : blocks)
            EXPECT_TRUE(p + TlsfBlockSize(p) <= other.first || other.first + other.second <= p) << "overlap at " << size;
        blocks.push_back({p, TlsfBlockSize(p)});
    }
    EXPECT_TRUE(TlsfCheck(m_Heap));
}

TEST_F(TlsfHeapTest, WalkerReportsSizeAndUseOfEveryBlockInAddressOrder)
{
    void* a = TlsfMalloc(m_Heap, 100);
    void* b = TlsfMalloc(m_Heap, 200);
    void* c = TlsfMalloc(m_Heap, 300);
    TlsfFree(m_Heap, b);

    std::vector<WalkedBlock> blocks = Walk(m_Heap);
    // b lies between two used blocks, so its hole cannot merge. The fourth block is the free rest
    // of the region.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].block, a);
    EXPECT_TRUE(blocks[0].used);
    // 100 is rounded up to 104 and, below, 300 to 304; 200 is already a multiple of 8.
    EXPECT_EQ(blocks[0].size, 104u);
    EXPECT_EQ(blocks[1].block, b);
    EXPECT_FALSE(blocks[1].used);
    EXPECT_EQ(blocks[1].size, 200u);
    EXPECT_EQ(blocks[2].block, c);
    EXPECT_TRUE(blocks[2].used);
    EXPECT_EQ(blocks[2].size, 304u);
    EXPECT_FALSE(blocks[3].used);

    // Every block costs one 8-byte size word beyond the first.
    size_t total = 0;
    for (const WalkedBlock& w : blocks)
        total += w.size;
    // Four blocks have three counted size words: 104 + 200 + 304, the rest and 24 bytes make up
    // the capacity.
    EXPECT_EQ(total + 8 * (blocks.size() - 1), TlsfCapacity(m_Heap));
}

TEST_F(TlsfHeapTest, FreeingEverythingCoalescesBackIntoOneBlock)
{
    // Freed in an order that merges with the previous, the next and both.
    void* p[6];
    for (void*& q : p)
        q = TlsfMalloc(m_Heap, 500);
    // 1 and 3 have used neighbours on both sides, and 2 then joins them. 0 merges with the block
    // after it, 5 with the free rest of the region, and 4 closes the last gap.
    for (int i : {1, 3, 2, 0, 5, 4})
    {
        TlsfFree(m_Heap, p[i]);
        ASSERT_TRUE(TlsfCheck(m_Heap));
    }
    std::vector<WalkedBlock> blocks = Walk(m_Heap);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, TlsfCapacity(m_Heap));
}

TEST_F(TlsfHeapTest, FreedBlockServesTheNextRequestOfItsSize)
{
    // 1,024 starts a size class, so the search does not round past its list.
    void* a = TlsfMalloc(m_Heap, 1024);
    // The blocks on either side stay in use, so the freed hole keeps its size and its list instead
    // of merging into something larger.
    void* hole = TlsfMalloc(m_Heap, 1024);
    void* b = TlsfMalloc(m_Heap, 1024);
    TlsfFree(m_Heap, hole);
    EXPECT_EQ(TlsfMalloc(m_Heap, 1024), hole);
    TlsfFree(m_Heap, a);
    TlsfFree(m_Heap, b);
}

TEST_F(TlsfHeapTest, RequestBeyondTheHeapFailsAndChangesNothing)
{
    void* a = TlsfMalloc(m_Heap, 64);
    std::vector<WalkedBlock> before = Walk(m_Heap);
    EXPECT_EQ(TlsfMalloc(m_Heap, kRegionBytes), nullptr);
    EXPECT_EQ(TlsfMalloc(m_Heap, size_t(1) << 40), nullptr);
    // Rounding SIZE_MAX up to a multiple of 8 would wrap to 0, so this must be refused rather than
    // served as a tiny block.
    EXPECT_EQ(TlsfMalloc(m_Heap, SIZE_MAX), nullptr);
    std::vector<WalkedBlock> after = Walk(m_Heap);
    ASSERT_EQ(after.size(), before.size());
    // The last block is the free rest; an equal size shows that the failed requests cut nothing
    // from it.
    EXPECT_EQ(after.back().size, before.back().size);
    TlsfFree(m_Heap, a);
}

TEST_F(TlsfHeapTest, HeapCanBeFilledToTheLastBlock)
{
    std::vector<void*> blocks;
    while (void* p = TlsfMalloc(m_Heap, 256))
        blocks.push_back(p);
    // Each block takes 256 bytes and an 8-byte size word, 264 in all. The 2 allows for overhead
    // and for a rest too small to serve.
    EXPECT_GT(blocks.size(), (kRegionBytes - TlsfControlSize()) / 264 - 2);
    EXPECT_TRUE(TlsfCheck(m_Heap));
    for (void* p : blocks)
        TlsfFree(m_Heap, p);
    EXPECT_EQ(Walk(m_Heap).size(), 1u);
}

TEST_F(TlsfHeapTest, ReallocGrowsInPlaceIntoAFreeNeighbour)
{
    void* a = TlsfMalloc(m_Heap, 100);
    FillBytePattern(a, 100, 3, kPatternStep);
    void* grown = TlsfRealloc(m_Heap, a, 2000);
    // The free rest of the region follows directly, so growing only takes bytes from it and the
    // pointer must stay the same.
    EXPECT_EQ(grown, a);
    EXPECT_GE(TlsfBlockSize(grown), 2000u);
    EXPECT_TRUE(HoldsBytePattern(grown, 100, 3, kPatternStep));
    EXPECT_TRUE(TlsfCheck(m_Heap));
}

TEST_F(TlsfHeapTest, ReallocMovesWhenTheNeighbourIsUsedAndKeepsTheContents)
{
    void* a = TlsfMalloc(m_Heap, 100);
    // Sits right behind the first block and stays in use, which leaves no room to grow in place.
    void* wall = TlsfMalloc(m_Heap, 16);
    FillBytePattern(a, 100, 9, kPatternStep);
    void* moved = TlsfRealloc(m_Heap, a, 3000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_TRUE(HoldsBytePattern(moved, 100, 9, kPatternStep));
    EXPECT_TRUE(TlsfCheck(m_Heap));
    // The old place is free again and is reused for its size.
    EXPECT_EQ(TlsfMalloc(m_Heap, 100), a);
    TlsfFree(m_Heap, wall);
}

TEST_F(TlsfHeapTest, ReallocShrinksInPlaceAndReturnsTheTail)
{
    void* a = TlsfMalloc(m_Heap, 4000);
    // Separates the first block from the free rest of the region, so the tail cut off below stays
    // a block of its own with a size that can be checked.
    void* wall = TlsfMalloc(m_Heap, 16);
    FillBytePattern(a, 64, 1, kPatternStep);
    void* shrunk = TlsfRealloc(m_Heap, a, 64);
    EXPECT_EQ(shrunk, a);
    EXPECT_TRUE(HoldsBytePattern(shrunk, 64, 1, kPatternStep));
    std::vector<WalkedBlock> blocks = Walk(m_Heap);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].size, 64u);
    EXPECT_FALSE(blocks[1].used);
    // The tail gives up 8 bytes for its own size word: 4000 - 64 - 8 = 3928.
    EXPECT_EQ(blocks[1].size, 4000u - 64u - 8u);
    TlsfFree(m_Heap, wall);
    EXPECT_TRUE(TlsfCheck(m_Heap));
}

TEST_F(TlsfHeapTest, FailedReallocKeepsTheOldBlock)
{
    void* a = TlsfMalloc(m_Heap, 200);
    FillBytePattern(a, 200, 42, kPatternStep);
    // As with the standard realloc, a null result leaves the old block with the caller, contents
    // included.
    EXPECT_EQ(TlsfRealloc(m_Heap, a, kRegionBytes * 2), nullptr);
    EXPECT_TRUE(HoldsBytePattern(a, 200, 42, kPatternStep));
    std::vector<WalkedBlock> blocks = Walk(m_Heap);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].block, a);
    EXPECT_TRUE(blocks[0].used);
    EXPECT_TRUE(TlsfCheck(m_Heap));
}

TEST_F(TlsfHeapTest, ReallocOfNullAllocatesAndToZeroFrees)
{
    void* a = TlsfRealloc(m_Heap, nullptr, 50);
    ASSERT_NE(a, nullptr);
    // Null means freed here, not failed; the walk below tells the two apart.
    EXPECT_EQ(TlsfRealloc(m_Heap, a, 0), nullptr);
    EXPECT_EQ(Walk(m_Heap).size(), 1u);
}

TEST_F(TlsfHeapTest, SecondFreeOfABlockLeavesTheHeapConsistent)
{
    void* a = TlsfMalloc(m_Heap, 64);
    void* b = TlsfMalloc(m_Heap, 64);
    void* c = TlsfMalloc(m_Heap, 64);
    TlsfFree(m_Heap, b);
    // b still stands as a free block between two used ones. Entered in a free list twice, it could
    // be handed out twice, so this call must change nothing.
    TlsfFree(m_Heap, b);
    EXPECT_TRUE(TlsfCheck(m_Heap));
    TlsfFree(m_Heap, a);
    TlsfFree(m_Heap, c);
    EXPECT_EQ(Walk(m_Heap).size(), 1u);
}

#if !ORVEL_MEMORY_POISONING
// Joined into the free block before it, a block's size word stays behind
// inside the joined block; it must still read as free, so that a second free
// (here, and in the dynamic heap above) is told apart from a live block.
TEST_F(TlsfHeapTest, SecondFreeOfABlockJoinedIntoTheBlockBeforeItIsIgnored)
{
    void* a = TlsfMalloc(m_Heap, 64);
    void* b = TlsfMalloc(m_Heap, 64);
    void* c = TlsfMalloc(m_Heap, 64);
    TlsfFree(m_Heap, a);
    TlsfFree(m_Heap, b);
    EXPECT_FALSE(TlsfBlockIsUsed(b));
    TlsfFree(m_Heap, b);
    EXPECT_TRUE(TlsfCheck(m_Heap));
    std::vector<WalkedBlock> blocks = Walk(m_Heap);
    // The joined a and b, then c, then the free rest of the region.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].block, a);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(blocks[1].block, c);
    TlsfFree(m_Heap, c);
    EXPECT_EQ(Walk(m_Heap).size(), 1u);
}
#endif

// The in-place split and join tell a block's list from the list's bounds:
// those must be the bounds the size mapping draws, at every list.
TEST(TlsfLists, FloorAndCeilingAreTheBoundsOfEachList)
{
    std::vector<size_t> sizes;
    // Block sizes are multiples of 8, so this covers each possible size in the range.
    for (size_t size = 24; size < 70000; size += 8)
        sizes.push_back(size);
    for (int bit = 8; bit < 32; ++bit)
    {
        const size_t power = size_t(1) << bit;
        // Larger sizes are sampled at the edges: around the power of two, at its middle, and
        // around the end of its first list, which is 1/32 of the power wide. For 4096 that is 128
        // bytes.
        for (size_t size : {power - 8, power, power + 8, power + power / 2, power + power / 32 - 8, power + power / 32})
            sizes.push_back(size);
    }
    for (size_t size : sizes)
    {
        int fl, sl;
        TlsfDetail::Mapping(size, fl, sl);
        const size_t floor = TlsfDetail::ListFloor(fl, sl);
        const size_t ceiling = TlsfDetail::ListCeiling(fl, sl);
        // The floor belongs to the list and the ceiling is the first size past it. 8104 lies 4008
        // above 4096, in the list numbered 31, so its bounds are 4096 + 31 * 128 = 8064 and 8192.
        ASSERT_LE(floor, size) << size;
        ASSERT_LT(size, ceiling) << size;
        int floorFl, floorSl, belowFl, belowSl, ceilingFl, ceilingSl;
        TlsfDetail::Mapping(floor, floorFl, floorSl);
        // The largest possible size below the floor. It and the ceiling must map to other lists,
        // which shows that the bounds are exact and not merely wide enough.
        TlsfDetail::Mapping(floor - 8, belowFl, belowSl);
        TlsfDetail::Mapping(ceiling, ceilingFl, ceilingSl);
        ASSERT_TRUE(floorFl == fl && floorSl == sl) << size;
        ASSERT_FALSE(belowFl == fl && belowSl == sl) << size;
        ASSERT_FALSE(ceilingFl == fl && ceilingSl == sl) << size;
    }
}

TEST_F(TlsfHeapTest, CheckFindsACorruptedSizeWord)
{
    void* a = TlsfMalloc(m_Heap, 64);
    void* b = TlsfMalloc(m_Heap, 64);
    ASSERT_TRUE(TlsfCheck(m_Heap));
    // A block's size word occupies the 8 bytes just before the pointer the caller holds.
    size_t* sizeWord = reinterpret_cast<size_t*>(b) - 1;
    // Kept so that each kind of damage can be undone; the heap must be whole again before the
    // frees at the end.
    size_t saved = *sizeWord;
    *sizeWord = saved + 8;
    // With 72 in place of 64, the next block seems to start 8 bytes too late and the chain of
    // blocks no longer fits.
    EXPECT_FALSE(TlsfCheck(m_Heap));
    *sizeWord = saved | 1; // claims to be free but is in no list
    EXPECT_FALSE(TlsfCheck(m_Heap));
    *sizeWord = saved;
    EXPECT_TRUE(TlsfCheck(m_Heap));
    TlsfFree(m_Heap, a);
    TlsfFree(m_Heap, b);
}

// A split whose rest stays in the list of the block it came from, and a free
// that joins a block with the free neighbour heading its list, keep the
// joined or cut block at the head of that list, before the list's other
// blocks: the next small request is cut from the same block again.
TEST_F(TlsfHeapTest, SplitsAndJoinsWithinOneListKeepTheBlockAtItsHead)
{
    // Two free blocks of one list (8064 to 8191 bytes), the later freed at its head.
    char* first = static_cast<char*>(TlsfMalloc(m_Heap, 8104));
    // This block and the guard stay in use, so the two freed blocks merge neither with each other
    // nor with the rest of the region.
    void* separator = TlsfMalloc(m_Heap, 24);
    char* second = static_cast<char*>(TlsfMalloc(m_Heap, 8112));
    void* guard = TlsfMalloc(m_Heap, 24);
    ASSERT_TRUE(first && separator && second && guard);
    TlsfFree(m_Heap, first);
    TlsfFree(m_Heap, second);
    ASSERT_TRUE(TlsfCheck(m_Heap));

    // Cut twice from the head block: its rest stays at the head each time.
    char* a = static_cast<char*>(TlsfMalloc(m_Heap, 24));
    char* b = static_cast<char*>(TlsfMalloc(m_Heap, 24));
    EXPECT_EQ(a, second);
    // 24 bytes and an 8-byte size word put the second piece 32 bytes on, cut from the 8080 bytes
    // the first cut left of 8112.
    EXPECT_EQ(b, second + 32);
    ASSERT_TRUE(TlsfCheck(m_Heap));

    // Freed in reverse, each joins the rest after it back into the head block.
    TlsfFree(m_Heap, b);
    ASSERT_TRUE(TlsfCheck(m_Heap));
    TlsfFree(m_Heap, a);
    ASSERT_TRUE(TlsfCheck(m_Heap));
    // Whole again at 8112 bytes, second shares a list with first, so getting it back shows that it
    // heads that list.
    EXPECT_EQ(TlsfMalloc(m_Heap, 24), second);

    std::vector<WalkedBlock> blocks = Walk(m_Heap);
    // first, the separator, the new 24-byte block, its rest and the guard make five. first must
    // still be uncut.
    ASSERT_GE(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].block, first);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(blocks[0].size, 8104u);
}

TEST_F(TlsfHeapTest, RandomSequenceKeepsContentsAndStaysConsistent)
{
    // The fixed seed gives the same sequence on every run, so a failing step can be repeated.
    std::mt19937 random(1234);
    // A model of the heap: each live pointer with its requested size and the seed of its pattern.
    std::map<char*, std::pair<size_t, uint8_t>> live;
    for (int step = 0; step < 4000; ++step)
    {
        int action = static_cast<int>(random() % 3);
        // An empty model forces an allocation, which also keeps the modulo by live.size() below
        // from dividing by 0.
        if (action == 0 || live.empty())
        {
            size_t size = random() % 700;
            char* p = static_cast<char*>(TlsfMalloc(m_Heap, size));
            // A heap too full to serve the request is no failure; the step ends with nothing
            // recorded.
            if (p == nullptr)
                continue;
            uint8_t seed = static_cast<uint8_t>(random());
            FillBytePattern(p, size, seed, kPatternStep);
            live[p] = {size, seed};
        }
        else
        {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            char* p = it->first;
            auto [size, seed] = it->second;
            ASSERT_TRUE(HoldsBytePattern(p, size, seed, kPatternStep)) << "step " << step;
            // Erased before the heap is called, because a free or a moving resize makes p stale.
            // The size and seed were copied out above.
            live.erase(it);
            if (action == 1)
            {
                TlsfFree(m_Heap, p);
            }
            else
            {
                // The 1 added keeps the new size above 0: a resize to 0 frees the block and
                // returns null, which the branch below would take for a failed resize and record a
                // dead block as live.
                size_t newSize = random() % 1500 + 1;
                char* q = static_cast<char*>(TlsfRealloc(m_Heap, p, newSize));
                if (q == nullptr)
                {
                    // A failed resize leaves the block as it was, so it returns to the model and
                    // later steps can still verify its contents.
                    live[p] = {size, seed};
                    continue;
                }
                // Only the smaller of the two sizes is kept: growing from 300 to 900 bytes or
                // shrinking from 900 to 300 both leave 300 to compare.
                ASSERT_TRUE(HoldsBytePattern(q, size < newSize ? size : newSize, seed, kPatternStep)) << "step " << step;
                FillBytePattern(q, newSize, seed, kPatternStep);
                live[q] = {newSize, seed};
            }
        }
        if (step % 50 == 0)
        {
            ASSERT_TRUE(TlsfCheck(m_Heap)) << "step " << step;
        }
    }
    for (auto& [p, info] : live)
        TlsfFree(m_Heap, p);
    EXPECT_TRUE(TlsfCheck(m_Heap));
    EXPECT_EQ(Walk(m_Heap).size(), 1u);
}

// A sanitizer build of either compiler marks the pools' freed memory.
#if defined(ORVEL_SANITIZE) && ORVEL_SANITIZE
static_assert(ORVEL_MEMORY_POISONING, "the address sanitizer of this compiler is seen");
#endif

#if ORVEL_MEMORY_POISONING
TEST_F(TlsfHeapTest, UseAfterFreeIsCaughtBySanitizer)
{
    void* wall = TlsfMalloc(m_Heap, 64);
    char* p = static_cast<char*>(TlsfMalloc(m_Heap, 64));
    void* wall2 = TlsfMalloc(m_Heap, 64);
    p[0] = 1;
    TlsfFree(m_Heap, p);
    // EXPECT_DEATH makes the write in a child process, so this process carries on and can try a
    // second offset. Both the start and the middle of the freed block must be caught.
    EXPECT_DEATH(p[0] = 2, "use-after-poison");
    EXPECT_DEATH(p[40] = 2, "use-after-poison");
    TlsfFree(m_Heap, wall);
    TlsfFree(m_Heap, wall2);
}
#endif
