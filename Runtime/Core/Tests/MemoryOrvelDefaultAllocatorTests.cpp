// The general allocator: block header, statistics, ownership by address,
// size limits, and blocks spread over many 4 GiB regions.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/OrvelDefaultAllocatorImpl.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"

namespace
{
// The allocator over its regular low-level heap. Tests that need to choose addresses use
// RegionHeap in its place.
typedef OrvelDefaultAllocator<LowLevelAllocator> DefaultAllocator;

// Reads a header word in front of a block: the size word is 4 bytes below the pointer and the pad
// count, if there is one, 8 bytes below. Copying with memcpy keeps this valid for blocks of
// alignment 1, where the word may not be aligned.
uint32_t WordAtBytesBelow(const void* p, int bytes)
{
    uint32_t word;
    std::memcpy(&word, static_cast<const char*>(p) - bytes, 4);
    return word;
}

// A low-level heap over memory mapped at chosen addresses, one area per
// 4 GiB region, so a test decides which region each block lands in.
// Freed memory is not reused; the areas live for the whole process.
struct RegionHeap
{
    // Five regions fit before the allocator reports a further one, so eight leave three to go
    // beyond that limit.
    static const int kRegions = 8;
    static const size_t kAreaSize = 1 << 20;
    // Region i starts at (0x3a00 + i) << 32, so blocks in different regions differ in the upper 32
    // bits of their address. Region 5, for example, starts at 0x3a0500000000.
    static const uintptr_t kBase = uintptr_t(0x3a00) << 32;

    // Can be called by each test that needs the areas. Those already mapped are kept, and after a
    // failure a later call tries only the missing ones. On false the tests skip themselves.
    static bool Map()
    {
        for (int i = 0; i < kRegions; ++i)
        {
            if (s_Area[i] != nullptr)
                continue;
            void* want = reinterpret_cast<void*>(kBase + (uintptr_t(i) << 32));
            // MAP_FIXED_NOREPLACE makes the call fail when something already occupies the range,
            // where plain MAP_FIXED would replace it. A kernel that does not know the flag treats
            // the address as a hint and may map elsewhere, so the result is compared with the
            // wanted address.
            void* got = mmap(want, kAreaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (got != want)
            {
                if (got != MAP_FAILED)
                    munmap(got, kAreaSize);
                return false;
            }
            s_Area[i] = static_cast<char*>(got);
        }
        return true;
    }

    static void* Malloc(size_t n)
    {
        // Room for a 16-byte prefix, rounded up to 16 so that the next block is aligned as well. A
        // request of 119 bytes, for example, takes (119 + 31) & ~15 = 144 bytes of the area.
        const size_t need = (n + 16 + 15) & ~size_t(15);
        if (s_Used[s_Current] + need > kAreaSize)
            return nullptr;
        char* raw = s_Area[s_Current] + s_Used[s_Current];
        s_Used[s_Current] += need;
        // The prefix keeps the requested size, which Realloc needs for its copy and
        // HeaderForEveryAlignment's kind of check reads at the same distance of 16 bytes below the
        // raw block.
        const uint32_t size = static_cast<uint32_t>(n);
        std::memcpy(raw, &size, 4);
        return raw + 16;
    }
    // Always moves the block, and into the region s_Current names rather than the one p is in.
    // That is how a test sends a reallocated block to another region. If the area is full it
    // returns null and leaves p as it was.
    static void* Realloc(void* p, size_t n)
    {
        void* moved = Malloc(n);
        if (moved != nullptr && p != nullptr)
        {
            uint32_t old;
            std::memcpy(&old, static_cast<char*>(p) - 16, 4);
            std::memcpy(moved, p, std::min<size_t>(old, n));
        }
        return moved;
    }
    // Since nothing is reused, an old address can never turn into a new block, and checks that a
    // freed address is no longer owned stay meaningful. The cost is that all tests in the process
    // share the one 1 MiB per region.
    static void Free(void*) {}

    // Tests set this before they allocate. The value carries over from one test to the next, so a
    // test cannot count on starting in region 0.
    static int s_Current;
    static char* s_Area[kRegions];
    static size_t s_Used[kRegions];
};
int RegionHeap::s_Current = 0;
char* RegionHeap::s_Area[RegionHeap::kRegions] = {};
size_t RegionHeap::s_Used[RegionHeap::kRegions] = {};
} // namespace

// Instantiates every member for the test heap, including those no test calls. This needs the
// member definitions, which is why the Impl header is included.
template class OrvelDefaultAllocator<RegionHeap>;

TEST(MemoryOrvelDefaultAllocator, HeaderHoldsSizeAndPad)
{
    DefaultAllocator allocator("TEST");
    void* p = allocator.Allocate(100, 16);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(IsAligned(p, 16));
    // Raw blocks are 16-aligned, so 16-byte alignment needs 12 bytes of pad.
    EXPECT_EQ(100u * 2 + 1, WordAtBytesBelow(p, 4));
    // From a raw address that is a multiple of 16, the 4-byte size word and 12 bytes of pad bring
    // the block to raw + 16. The pad count is itself stored within the pad.
    EXPECT_EQ(12u, WordAtBytesBelow(p, 8));
    EXPECT_EQ(100u, allocator.BlockSize(p));
    EXPECT_EQ(p, allocator.BlockHeader(p));
    allocator.Deallocate(p);
}

TEST(MemoryOrvelDefaultAllocator, HeaderForEveryAlignment)
{
    DefaultAllocator allocator("TEST");
    const struct
    {
        int align;
        // Raw blocks are 16-aligned, so the address after the 4-byte size word already suits
        // alignments 1 and 4. From 8 upwards a pad is needed, and it is at least 4 bytes, which is
        // just enough to hold its own count.
        bool padded;
    } cases[] = {{1, false}, {4, false}, {8, true}, {16, true}, {32, true}, {64, true}, {4096, true}};
    for (const auto& c : cases)
    {
        for (size_t size : {size_t(0), size_t(1), size_t(33), size_t(1000)})
        {
            char* p = static_cast<char*>(allocator.Allocate(size, c.align));
            ASSERT_NE(nullptr, p);
            EXPECT_TRUE(IsAligned(p, c.align)) << c.align;
            // The word is the size shifted left by one, with the lowest bit telling whether a pad
            // count lies below it. Size 33 with a pad gives 67.
            const uint32_t word = WordAtBytesBelow(p, 4);
            EXPECT_EQ(size, word >> 1);
            EXPECT_EQ(c.padded, (word & 1) != 0) << c.align;
            // The pad count may be read only when the bit is set; otherwise those 4 bytes lie
            // before the raw start. With the pad known, p - 4 - pad is the raw start, and the heap
            // was asked for size + align - 1 + 4 bytes: 33 bytes at alignment 64 make 100.
            const uint32_t pad = (word & 1) ? WordAtBytesBelow(p, 8) : 0;
            EXPECT_LT(pad, static_cast<uint32_t>(c.align));
            // The raw start is where the low-level heap's block begins.
            EXPECT_EQ(size + c.align - 1 + 4, WordAtBytesBelow(p - 4 - pad, 16)) << c.align;
            std::memset(p, 0xEE, size);
            allocator.Deallocate(p);
        }
    }
}

TEST(MemoryOrvelDefaultAllocator, PaddingByMaskIsThePaddingByDivision)
{
    // Powers of two take a mask, other alignments the division itself.
    for (int align : {1, 2, 4, 8, 16, 32, 4096, 3, 12, 24})
    {
        // Steps through every address of two full cycles of the largest alignment, including odd
        // ones the real heap would not return. The addresses are only computed with, never read.
        for (uintptr_t raw = 0x10000; raw < 0x10000 + 2 * 4096; raw += 1)
        {
            const void* at = reinterpret_cast<const void*>(raw);
            // The pad makes raw + 4 + pad a multiple of the alignment. For raw 65536 and alignment
            // 12, the remainder of 65539 is 7, so the pad is 11 - 7 = 4, and 65544 is 12 * 5462.
            const uint32_t byDivision = static_cast<uint32_t>((align - 1) - ((raw + 3) % static_cast<uintptr_t>(align)));
            ASSERT_EQ(AllocationHeader::PadFor(at, align), byDivision)
                << "align " << align << " raw " << raw;
        }
    }
}

TEST(MemoryOrvelDefaultAllocator, StatisticsFollowTheBlocks)
{
    DefaultAllocator allocator("TEST");
    void* a = allocator.Allocate(100, 16);
    EXPECT_EQ(100u, allocator.UsedBytes());
    // Reserved bytes count what the low-level heap was asked for: 100 + 15 for the worst-case pad
    // + 4 for the size word. The 19 extra bytes are the same for each block of alignment 16,
    // whatever pad it really uses.
    EXPECT_EQ(119u, allocator.ReservedBytes());
    EXPECT_EQ(100u, allocator.PeakUsedBytes());
    EXPECT_EQ(1, allocator.BlockCount());
    // 19 per block plus the four tables of the block's first bit.
    EXPECT_EQ(19u + 1032 + 1032 + 264 + 136, allocator.OverheadBytes());
    // Here the overhead is 2483 bytes, which gives 2583 together with the block's 100.
    EXPECT_EQ(allocator.UsedBytes() + allocator.OverheadBytes(), allocator.UsedBytesWithOverhead());

    void* b = allocator.Allocate(50, 16);
    EXPECT_EQ(150u, allocator.UsedBytes());
    EXPECT_EQ(188u, allocator.ReservedBytes());
    EXPECT_EQ(2, allocator.BlockCount());

    allocator.Deallocate(a);
    EXPECT_EQ(50u, allocator.UsedBytes());
    // What remains is the second block alone, 50 + 19. The peak stays at 150, since frees never
    // lower it.
    EXPECT_EQ(69u, allocator.ReservedBytes());
    EXPECT_EQ(150u, allocator.PeakUsedBytes());
    EXPECT_EQ(1, allocator.BlockCount());

    allocator.Deallocate(b);
    EXPECT_EQ(0u, allocator.UsedBytes());
    EXPECT_EQ(0u, allocator.ReservedBytes());
    EXPECT_EQ(0, allocator.BlockCount());
    EXPECT_EQ(150u, allocator.PeakUsedBytes());
}

TEST(MemoryOrvelDefaultAllocator, SingleBlockLeavesOnlyTheUpperLevels)
{
    DefaultAllocator allocator("TEST");
    allocator.Deallocate(allocator.Allocate(64, 16));
    // With the last block gone, its 19 bytes and the 136-byte table are given back. The other
    // three tables stay, leaving 2328 bytes of overhead with no block alive.
    EXPECT_EQ(1032u + 1032 + 264, allocator.OverheadBytes());
}

TEST(MemoryOrvelDefaultAllocator, SizesOfTwoToTheThirtyFirstAreRefused)
{
    DefaultAllocator allocator("TEST");
    // The header shifts the size left by one in a 32-bit word, which leaves 31 bits for it. 2^31
    // is the first size that would lose its top bit.
    EXPECT_EQ(nullptr, allocator.Allocate(size_t(1) << 31, 16));
    EXPECT_EQ(nullptr, allocator.Allocate(size_t(1) << 40, 16));
    // Adding the 19 bytes for header and pad to this size would wrap around to 18, so the limit
    // has to be tested before the sum is made.
    EXPECT_EQ(nullptr, allocator.Allocate(~size_t(0), 16));
    EXPECT_EQ(0, allocator.BlockCount());
    EXPECT_EQ(0u, allocator.ReservedBytes());

    void* p = allocator.Allocate(64, 16);
    std::memset(p, 0x42, 64);
    // A refused reallocation leaves the old block alive, owned and unchanged, so the caller still
    // has to free it.
    EXPECT_EQ(nullptr, allocator.Reallocate(p, size_t(1) << 31, 16));
    EXPECT_TRUE(allocator.OwnsBlock(p));
    EXPECT_EQ(64u, allocator.BlockSize(p));
    EXPECT_EQ(0x42, static_cast<unsigned char*>(p)[63]);
    allocator.Deallocate(p);
}

TEST(MemoryOrvelDefaultAllocator, ReallocateKeepsContentsAndMovesThePad)
{
    DefaultAllocator allocator("TEST");
    // Reallocating null acts as an allocation, so the loop below can treat the first block like
    // any other.
    char* p = static_cast<char*>(allocator.Reallocate(nullptr, 40, 16));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 40; ++i)
        p[i] = static_cast<char>(i);
    // The steps grow, shrink and change alignment in turn. {400, 64} changes the alignment alone:
    // data that sat 16 bytes after the raw start may now have to sit 64 bytes after it, so keeping
    // the contents can mean shifting them within the block.
    const struct
    {
        size_t size;
        int align;
    } steps[] = {{400, 16}, {400, 64}, {100000, 32}, {40, 256}, {30, 16}};
    for (const auto& step : steps)
    {
        p = static_cast<char*>(allocator.Reallocate(p, step.size, step.align));
        ASSERT_NE(nullptr, p);
        EXPECT_TRUE(IsAligned(p, step.align));
        EXPECT_TRUE(allocator.OwnsBlock(p));
        EXPECT_EQ(step.size, allocator.BlockSize(p));
        // Equal to the new size alone, so the old size must have been taken off. Counting both
        // would give 800 after the second step.
        EXPECT_EQ(step.size, allocator.UsedBytes());
        EXPECT_EQ(1, allocator.BlockCount());
        // Compares 30 bytes because the last step shrinks the block to 30; beyond that there is
        // nothing left to compare.
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(static_cast<char>(i), p[i]) << "size " << step.size << " align " << step.align;
    }
    allocator.Deallocate(p);
    EXPECT_EQ(0, allocator.BlockCount());
}

TEST(MemoryOrvelDefaultAllocator, OwnsOnlyItsOwnBlocks)
{
    DefaultAllocator allocator("TEST");
    DefaultAllocator other("OTHER");
    IphoneNewLabelAllocator cHeap("C");
    int onStack = 0;
    void* mine = allocator.Allocate(32, 16);
    void* theirs = other.Allocate(32, 16);
    void* fromC = cHeap.Allocate(32, 16);
    void* plain = std::malloc(32);

    EXPECT_TRUE(allocator.OwnsBlock(mine));
    // Lies inside the block and is aligned like a block start, yet is not owned. Only the exact
    // address that Allocate returned counts.
    EXPECT_FALSE(allocator.OwnsBlock(static_cast<char*>(mine) + 16));
    EXPECT_FALSE(allocator.OwnsBlock(theirs));
    EXPECT_FALSE(allocator.OwnsBlock(fromC));
    EXPECT_FALSE(allocator.OwnsBlock(plain));
    EXPECT_FALSE(allocator.OwnsBlock(&onStack));
    EXPECT_FALSE(allocator.OwnsBlock(nullptr));
    // Addresses in regions it has never seen (never touched, only looked up).
    for (uintptr_t region = 0x100; region < 0x110; ++region)
        EXPECT_FALSE(allocator.OwnsBlock(reinterpret_cast<void*>((region << 32) | 0x1230)));

    // The bytes may still be mapped after this, so the next check shows that ownership comes from
    // the allocator's own records and not from what is in memory.
    allocator.Deallocate(mine);
    EXPECT_FALSE(allocator.OwnsBlock(mine));
    other.Deallocate(theirs);
    cHeap.Deallocate(fromC);
    std::free(plain);
}

TEST(MemoryOrvelDefaultAllocator, ForeignAddressesAreRefusedWithAnError)
{
    DefaultAllocator allocator("TEST");
    void* plain = std::malloc(48);
    TestSupport::LogCapture capture;
    allocator.Deallocate(plain);
    EXPECT_EQ(nullptr, allocator.Reallocate(plain, 96, 16));
    // One entry for each of the two refused calls. The allocator's name in the text tells which
    // allocator was given the address.
    ASSERT_EQ(2u, capture.Count());
    for (const TestSupport::LoggedEntry& entry : capture.Entries())
    {
        EXPECT_EQ(kLogModeError, entry.mode);
        EXPECT_NE(std::string::npos, entry.message.find("TEST"));
    }
    EXPECT_EQ(0, allocator.BlockCount());
    // Still the C library's: the sanitizer run reports a double free otherwise.
    std::free(plain);
}

TEST(MemoryOrvelDefaultAllocator, LookupsInUnseenRegionsDoNotCrowdOutRealOnes)
{
    if (!RegionHeap::Map())
        GTEST_SKIP() << "could not map the test regions";
    OrvelDefaultAllocator<RegionHeap> allocator("REGIONS");
    TestSupport::LogCapture capture(TestSupport::LogCapture::AllocatorNote::kKept);
    // Ask about many regions first, as frees of other allocators' blocks do.
    for (uintptr_t region = 0x200; region < 0x220; ++region)
        EXPECT_FALSE(allocator.OwnsBlock(reinterpret_cast<void*>((region << 32) | 0x40)));

    // The 32 lookups above must not have taken up any of the five region places. If they had, the
    // allocations below would find none free and log the error.
    std::vector<void*> blocks;
    for (int region = 0; region < 5; ++region)
    {
        RegionHeap::s_Current = region;
        blocks.push_back(allocator.Allocate(64, 16));
    }
    for (void* p : blocks)
        EXPECT_TRUE(allocator.OwnsBlock(p)) << p;
    EXPECT_EQ(0u, capture.CountMessage(kFurtherRegionError));
    for (void* p : blocks)
        allocator.Deallocate(p);
}

TEST(MemoryOrvelDefaultAllocator, SixthRegionIsLoggedOnceAndItsBlocksStayOwned)
{
    if (!RegionHeap::Map())
        GTEST_SKIP() << "could not map the test regions";
    // Two allocators over the same heap, so that the end of the test can tell a report made once
    // per allocator from one made once per process.
    OrvelDefaultAllocator<RegionHeap> first("FIRST");
    OrvelDefaultAllocator<RegionHeap> second("SECOND");
    TestSupport::LogCapture capture(TestSupport::LogCapture::AllocatorNote::kKept);

    std::vector<void*> blocks;
    // Three rounds over eight regions make 24 blocks, 9 of them in regions 5 to 7. A report per
    // block would be logged 9 times, and one per further region 3 times.
    for (int round = 0; round < 3; ++round)
    {
        for (int region = 0; region < RegionHeap::kRegions; ++region)
        {
            RegionHeap::s_Current = region;
            blocks.push_back(first.Allocate(100, 16));
            ASSERT_NE(nullptr, blocks.back());
            // Region 4 is the fifth one used, the last that fits without a report.
            if (round == 0 && region == 4)
            {
                EXPECT_EQ(0u, capture.CountMessage(kFurtherRegionError)) << "five regions fit";
            }
        }
    }
    // Logged at the sixth region, and only there, not per block.
    EXPECT_EQ(1u, capture.CountMessage(kFurtherRegionError));
    for (const TestSupport::LoggedEntry& entry : capture.Entries())
        EXPECT_EQ(kLogModeError, entry.mode);

    for (void* p : blocks)
        EXPECT_TRUE(first.OwnsBlock(p)) << p;
    EXPECT_EQ(int(blocks.size()), first.BlockCount());

    // Reallocation into a further region keeps the block its own.
    RegionHeap::s_Current = 7;
    // The block moves from region 0, which has a regular place, to region 7, which is beyond the
    // limit. Ownership has to follow it: the new address is known and the old one forgotten.
    void* moved = first.Reallocate(blocks[0], 200, 16);
    ASSERT_NE(nullptr, moved);
    EXPECT_TRUE(first.OwnsBlock(moved));
    EXPECT_FALSE(first.OwnsBlock(blocks[0]));
    // Put in place of the old address so that the loop below frees the live block.
    blocks[0] = moved;
    for (void* p : blocks)
        first.Deallocate(p);
    EXPECT_EQ(0, first.BlockCount());
    EXPECT_EQ(0u, first.UsedBytes());

    // Each allocator tells once.
    for (int region = 0; region < 6; ++region)
    {
        RegionHeap::s_Current = region;
        // Each block is freed before the next region is used, so there is never more than one
        // alive. The report still comes at the sixth region, so a region goes on counting after
        // its last block is gone.
        second.Deallocate(second.Allocate(10, 16));
    }
    EXPECT_EQ(2u, capture.CountMessage(kFurtherRegionError));
}

TEST(MemoryOrvelDefaultAllocator, ThreadsShareOneAllocator)
{
    DefaultAllocator allocator("TEST");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value, because the loop changes its variable while the
        // threads run. It serves as random seed and as fill byte.
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            std::vector<std::pair<char*, size_t>> live;
            for (int i = 0; i < 4000; ++i)
            {
                // Allocates in about two of three steps, so the set of live blocks keeps growing
                // and frees pick from many candidates.
                if (live.empty() || random() % 3 != 0)
                {
                    // Sizes run from 1 to 512. Zero is left out because the check below reads the
                    // last byte at p[size - 1].
                    const size_t size = 1 + random() % 512;
                    char* p = static_cast<char*>(allocator.Allocate(size, 16));
                    std::memset(p, t, size);
                    live.push_back({p, size});
                }
                else
                {
                    const size_t at = random() % live.size();
                    auto [p, size] = live[at];
                    // A last byte other than t would mean that another thread was given
                    // overlapping memory. Failures are only counted here and judged after the
                    // threads have been joined.
                    if (!allocator.OwnsBlock(p) || allocator.BlockSize(p) != size || p[size - 1] != t)
                        ++failures;
                    allocator.Deallocate(p);
                    // Fills the gap with the last entry so that removal does not shift the rest.
                    // The pair was copied out before, so p and size do not change with it.
                    live[at] = live.back();
                    live.pop_back();
                }
            }
            for (auto [p, size] : live)
                allocator.Deallocate(p);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    // Exact zeros after thousands of interleaved calls show that no update of the counters was
    // lost between threads.
    EXPECT_EQ(0, allocator.BlockCount());
    EXPECT_EQ(0u, allocator.UsedBytes());
    EXPECT_EQ(0u, allocator.ReservedBytes());
}

TEST(MemoryOrvelDefaultAllocator, DeallocateIfOwnedFreesOnlyItsOwnBlocksAndReportsNothing)
{
    DefaultAllocator allocator("TEST");
    DefaultAllocator other("OTHER");
    void* mine = allocator.Allocate(80, 16);
    void* kept = allocator.Allocate(30, 16);
    void* theirs = other.Allocate(80, 16);
    void* plain = std::malloc(80);
    ASSERT_NE(nullptr, mine);
    ASSERT_NE(nullptr, kept);
    ASSERT_NE(nullptr, theirs);

    TestSupport::LogCapture capture;
    // Unlike Deallocate, a refusal here is silent and leaves the statistics alone. A caller can
    // therefore offer a block to one allocator after another until one takes it.
    EXPECT_FALSE(allocator.DeallocateIfOwned(theirs));
    EXPECT_FALSE(allocator.DeallocateIfOwned(plain));
    EXPECT_FALSE(allocator.DeallocateIfOwned(nullptr));
    EXPECT_EQ(0u, capture.Count());
    EXPECT_EQ(110u, allocator.UsedBytes());
    EXPECT_EQ(2, allocator.BlockCount());
    EXPECT_TRUE(other.OwnsBlock(theirs));

    EXPECT_TRUE(allocator.DeallocateIfOwned(mine));
    EXPECT_FALSE(allocator.OwnsBlock(mine));
    EXPECT_EQ(30u, allocator.UsedBytes());
    // Only the kept block is left, 30 + 19 bytes.
    EXPECT_EQ(49u, allocator.ReservedBytes());
    EXPECT_EQ(1, allocator.BlockCount());
    // Freed once is no longer its own.
    EXPECT_FALSE(allocator.DeallocateIfOwned(mine));
    EXPECT_EQ(1, allocator.BlockCount());

    allocator.Deallocate(kept);
    other.Deallocate(theirs);
    std::free(plain);
    EXPECT_EQ(0u, capture.Count());
    EXPECT_EQ(0u, allocator.ReservedBytes());
}

namespace
{
// Script log receiver of the report cases: notes whether it ran while the
// test was still inside the allocator call.
bool g_AllocatorReportInsideCall = false;
// One delivery to the script handler: the text, and whether the allocator call was still running
// when it arrived.
struct AllocatorReportScriptEntry
{
    std::string message;
    bool insideCall;
};
// A global because the handler is a plain function pointer and has no other way to reach the
// test's data. It has to be cleared for each case.
std::vector<AllocatorReportScriptEntry> g_AllocatorReportScript;

void AllocatorReportScriptCallback(const char* message, const char*, LogKind)
{
    g_AllocatorReportScript.push_back({message, g_AllocatorReportInsideCall});
}

// Blocks in regions 0 to 4: the allocator's next block beyond them is in a
// sixth region and reports it.
std::vector<void*> FillFiveRegions(OrvelDefaultAllocator<RegionHeap>& allocator)
{
    std::vector<void*> blocks;
    for (int region = 0; region < 5; ++region)
    {
        RegionHeap::s_Current = region;
        blocks.push_back(allocator.Allocate(32, 16));
    }
    // Leaves the heap pointed at the sixth region, so the caller's next allocation triggers the
    // report. A caller that does not want this has to set another region.
    RegionHeap::s_Current = 5;
    return blocks;
}

// Looks for the text anywhere within a single printed piece; text split over two pieces is not
// found.
bool ConsoleHas(const TestSupport::LogCapture& capture, const std::string& text)
{
    for (const TestSupport::PrintedText& printed : capture.Console())
        if (printed.text.find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

// A script handler may destroy what the allocating code still uses, so an
// allocator's report reaches it only after the call has returned: at the
// thread's next entry or at the release of its last hold. The console and
// the log get it at once.
TEST(MemoryOrvelDefaultAllocator, ReportsReachScriptsOnlyAfterTheAllocatorCall)
{
    if (!RegionHeap::Map())
        GTEST_SKIP() << "could not map the test regions";
    // The address of a local variable serves as the foreign address, since no allocator can have
    // handed it out.
    int notABlock = 0;
    const struct
    {
        const char* name;
        std::string message;
        // A plain function pointer is enough because the lambdas capture nothing. All they work on
        // is passed in.
        void (*call)(OrvelDefaultAllocator<RegionHeap>& allocator, std::vector<void*>& blocks, void* foreign);
        // Chooses which of the two ways of delivery ends the case: releasing the last hold, or the
        // thread's next log entry. Each kind of report is tried with both.
        bool deliverByHold;
    } cases[] = {
        {"allocate in a sixth region", kFurtherRegionError,
         [](OrvelDefaultAllocator<RegionHeap>& allocator, std::vector<void*>& blocks, void*) {
             blocks.push_back(allocator.Allocate(64, 16));
         },
         false},
        {"reallocate into a sixth region", kFurtherRegionError,
         [](OrvelDefaultAllocator<RegionHeap>& allocator, std::vector<void*>& blocks, void*) {
             blocks[0] = allocator.Reallocate(blocks[0], 200, 16);
         },
         true},
        {"free a foreign address", "REPORTS was given the address",
         [](OrvelDefaultAllocator<RegionHeap>& allocator, std::vector<void*>&, void* foreign) {
             allocator.Deallocate(foreign);
         },
         false},
        {"reallocate a foreign address", "REPORTS was given the address",
         [](OrvelDefaultAllocator<RegionHeap>& allocator, std::vector<void*>&, void* foreign) {
             EXPECT_EQ(nullptr, allocator.Reallocate(foreign, 16, 16));
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh allocator for each case, because the report about a further region comes once
        // per allocator and the second case would otherwise see none.
        OrvelDefaultAllocator<RegionHeap> allocator("REPORTS");
        std::vector<void*> blocks = FillFiveRegions(allocator);
        // The cases with a foreign address go back to region 0, which already has its place, so
        // the only report they can cause is the one about the address.
        if (c.message != kFurtherRegionError)
            RegionHeap::s_Current = 0;
        TestSupport::LogCapture capture(TestSupport::LogCapture::AllocatorNote::kKept);
        g_AllocatorReportScript.clear();
        SetScriptLogCallback(&AllocatorReportScriptCallback, true);

        // The flag is up only during the call. The handler copies it on arrival, so a delivery
        // from inside the allocator would be recorded as such.
        g_AllocatorReportInsideCall = true;
        c.call(allocator, blocks, &notABlock);
        g_AllocatorReportInsideCall = false;

        // Written at once, the text as it was.
        EXPECT_EQ(1u, capture.CountErrorsStartingWith(c.message));
        EXPECT_TRUE(ConsoleHas(capture, c.message));
        EXPECT_TRUE(g_AllocatorReportScript.empty()) << "the script handler ran inside the allocator call";

        if (c.deliverByHold)
        {
            // Two nested holds: releasing the inner one must deliver nothing, as the outer one
            // still stands. The report is due when outer goes out of scope at the end of this
            // branch.
            ScriptLogCallbackHold outer;
            {
                ScriptLogCallbackHold inner;
            }
            EXPECT_TRUE(g_AllocatorReportScript.empty()) << "delivered before the last hold was released";
        }
        else
        {
            // A new entry first brings the waiting report to the handler and then itself, so the
            // report is expected at index 0 and this text at index 1.
            LogString("the next entry");
        }
        if (c.deliverByHold)
        {
            ASSERT_EQ(1u, g_AllocatorReportScript.size());
        }
        else
        {
            ASSERT_EQ(2u, g_AllocatorReportScript.size());
            EXPECT_EQ("the next entry", g_AllocatorReportScript[1].message);
            EXPECT_FALSE(g_AllocatorReportScript[1].insideCall);
        }
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // delivered text begins with the expected message.
        EXPECT_EQ(0u, g_AllocatorReportScript[0].message.rfind(c.message, 0)) << g_AllocatorReportScript[0].message;
        EXPECT_FALSE(g_AllocatorReportScript[0].insideCall);

        // Delivered once only.
        g_AllocatorReportScript.clear();
        // If the report were still waiting, this entry would bring it along and the handler would
        // see two messages instead of one.
        LogString("a later entry");
        ASSERT_EQ(1u, g_AllocatorReportScript.size());
        EXPECT_EQ("a later entry", g_AllocatorReportScript[0].message);

        // The handler is taken out before the blocks are freed, so nothing from this case's
        // clean-up reaches the script list.
        SetScriptLogCallback(nullptr, false);
        for (void* p : blocks)
            allocator.Deallocate(p);
    }
}
