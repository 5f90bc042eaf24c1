/*
 * Exercises a stack allocator for temporary memory, first as an object of its own and then through
 * the labelled entry points that use the calling thread's stack. Entries form a chain: the header
 * before the data holds the previous top and a size word whose low bit marks a freed entry.
 * Freeing the top unwinds over marked entries, freeing a lower one just sets its mark, and
 * requests that do not fit go to an overflow allocator. The tests compare headers, counters and
 * the address of the next entry. Those on the thread's stack share it, so they must leave it
 * empty.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/TestSupport/BytePattern.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Reads the 32-bit word 8 bytes before the data: the size shifted left by one, with the freed mark
// in bit 0. A live entry of 40 bytes reads 80, and 81 once it is marked.
uint32_t SizeWordOf(const void* p)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const char*>(p) - 8, 4);
    return w;
}

// Reads the link stored 16 bytes before the data. It is null for the bottom entry, which ends the
// chain.
const void* PreviousTopOf(const void* p)
{
    const void* prev;
    std::memcpy(&prev, static_cast<const char*>(p) - 16, sizeof(prev));
    return prev;
}

using TestSupport::FillBytePattern;
using TestSupport::HoldsBytePattern;

// Gives each test its own 4096-byte stack, so counters start at zero and no entry carries over.
class StackAllocatorTest : public ::testing::Test
{
protected:
    StackAllocator m_Stack{4096, "ALLOC_TEMP_THREAD"};
};
}

TEST_F(StackAllocatorTest, NewStackReservesItsBlockAndIsEmpty)
{
    EXPECT_EQ(m_Stack.ReservedBytes(), 4096u);
    EXPECT_EQ(m_Stack.GetBlockSize(), 4096u);
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.UsedBytes(), 0u);
    EXPECT_STREQ(m_Stack.Name(), "ALLOC_TEMP_THREAD");
}

TEST_F(StackAllocatorTest, EntriesCarryPreviousTopAndSizeWord)
{
    char* a = static_cast<char*>(m_Stack.Allocate(40, 16));
    char* b = static_cast<char*>(m_Stack.Allocate(100, 16));
    EXPECT_EQ(SizeWordOf(a), 80u);
    EXPECT_EQ(PreviousTopOf(a), nullptr);
    EXPECT_EQ(SizeWordOf(b), 200u);
    EXPECT_EQ(PreviousTopOf(b), a);
    // The next entry starts at the aligned end of the previous one's data.
    EXPECT_EQ(b, a + 48 + 16);
    EXPECT_EQ(m_Stack.Top(), b);
    EXPECT_EQ(m_Stack.BlockSize(a), 40u);
    // Usage counts the bytes asked for, 40 + 100. The 8 bytes that pad the first entry to 48
    // appear neither here nor in the overhead, which is two 16-byte headers.
    EXPECT_EQ(m_Stack.UsedBytes(), 140u);
    EXPECT_EQ(m_Stack.UsedBytesWithOverhead(), 140u + 32u);
    EXPECT_EQ(m_Stack.BlockCount(), 2);
    EXPECT_EQ(m_Stack.BlockHeader(a), nullptr);
}

// Two one-byte entries of alignment A start 2A apart: the data is rounded up to A, then a header
// region of A follows. For 64 that is 64 + 64 = 128. The header region grows with the alignment so
// that the data after it stays aligned.
TEST_F(StackAllocatorTest, AlignedEntriesUseAHeaderRegionOfTheAlignment)
{
    struct Case { int align; size_t header; };
    for (Case c : std::vector<Case>{{16, 16}, {32, 32}, {64, 64}, {128, 128}})
    {
        StackAllocator stack(4096, "aligned");
        char* first = static_cast<char*>(stack.Allocate(1, c.align));
        char* second = static_cast<char*>(stack.Allocate(1, c.align));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % c.align, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % c.align, 0u);
        EXPECT_EQ(static_cast<size_t>(second - first), static_cast<size_t>(c.align) + c.header) << c.align;
    }
}

TEST_F(StackAllocatorTest, FreeingBThenCLeavesAOnTop)
{
    void* a = m_Stack.Allocate(32, 16);
    void* b = m_Stack.Allocate(32, 16);
    void* c = m_Stack.Allocate(32, 16);
    m_Stack.Deallocate(b);
    EXPECT_EQ(m_Stack.Top(), c) << "an inner free only marks its entry";
    EXPECT_EQ(SizeWordOf(b) & 1u, 1u);
    // Popping c also drops b, which is already marked, so the top moves down two entries to a.
    m_Stack.Deallocate(c);
    EXPECT_EQ(m_Stack.Top(), a);
    EXPECT_EQ(m_Stack.UsedBytes(), 32u);
    EXPECT_EQ(m_Stack.BlockCount(), 1);
    // The popped room is used again.
    EXPECT_EQ(m_Stack.Allocate(32, 16), b);
}

TEST_F(StackAllocatorTest, FreeingTheBottomFirstKeepsTheEndUntilAllAboveAreGone)
{
    char* a = static_cast<char*>(m_Stack.Allocate(32, 16));
    char* b = static_cast<char*>(m_Stack.Allocate(32, 16));
    char* c = static_cast<char*>(m_Stack.Allocate(32, 16));
    // Marks the bottom entry without lowering the end, because b and c are still live above it.
    m_Stack.Deallocate(a);
    EXPECT_EQ(m_Stack.Top(), c);
    // Lands above c although the 32 bytes of a are free: room below the top is not reused until
    // the top unwinds past it.
    char* d = static_cast<char*>(m_Stack.Allocate(32, 16));
    EXPECT_GT(d, c);
    m_Stack.Deallocate(d);
    m_Stack.Deallocate(b);
    EXPECT_EQ(m_Stack.Top(), c);
    // The last live entry goes, and the unwinding passes the marked b and a in one call, which
    // empties the stack.
    m_Stack.Deallocate(c);
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.UsedBytes(), 0u);
    EXPECT_EQ(m_Stack.OverheadBytes(), 0u);
    EXPECT_EQ(m_Stack.Allocate(32, 16), a);
}

TEST_F(StackAllocatorTest, SecondFreeOfAnInnerEntryCountsOnce)
{
    void* a = m_Stack.Allocate(32, 16);
    void* b = m_Stack.Allocate(48, 16);
    void* c = m_Stack.Allocate(64, 16);
    m_Stack.Deallocate(b);
    // The mark left by the first free keeps the second from being counted, so the 48 bytes of b
    // are subtracted once and 32 + 64 = 96 remain.
    m_Stack.Deallocate(b);
    EXPECT_EQ(m_Stack.UsedBytes(), 96u);
    EXPECT_EQ(m_Stack.BlockCount(), 2);
    m_Stack.Deallocate(c);
    m_Stack.Deallocate(a);
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.UsedBytes(), 0u);
    EXPECT_EQ(m_Stack.BlockCount(), 0);
}

TEST_F(StackAllocatorTest, OwnershipCoversTopEntriesInsideTheBlockAndOverflow)
{
    void* a = m_Stack.Allocate(32, 16);
    EXPECT_TRUE(m_Stack.OwnsBlock(a));
    int local = 0;
    EXPECT_FALSE(m_Stack.OwnsBlock(&local));
    EXPECT_FALSE(m_Stack.OwnsBlock(nullptr));
    // The address still lies inside the block afterwards, but ownership follows live entries and
    // not the address range alone.
    m_Stack.Deallocate(a);
    EXPECT_FALSE(m_Stack.OwnsBlock(a)) << "nothing lives on an empty stack";
}

TEST_F(StackAllocatorTest, RequestsThatDoNotFitGoToTempOverflow)
{
    void* inside = m_Stack.Allocate(3000, 16);
    // 3000 + 2000 bytes exceed the block of 4096, so this one is served by the allocator of
    // kMemTempOverflow. The stack still answers for it: it reports ownership and size, and takes
    // the free.
    char* big = static_cast<char*>(m_Stack.Allocate(2000, 16));
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(m_Stack.InBlock(big));
    BaseAllocator* overflow = AccessMemoryManager().AllocatorForLabel(kMemTempOverflow);
    EXPECT_TRUE(overflow->OwnsBlock(big));
    EXPECT_TRUE(m_Stack.OwnsBlock(big));
    EXPECT_EQ(m_Stack.BlockSize(big), 2000u);
    EXPECT_EQ(m_Stack.OverflowBytes(), 2000);
    EXPECT_EQ(m_Stack.UsedBytes(), 3000u) << "overflow blocks are not stack usage";
    FillBytePattern(big, 2000, 4);

    // The free has to reach the allocator that served the block. The live overflow count returns
    // to 0 while the peak keeps 2000.
    m_Stack.Deallocate(big);
    EXPECT_EQ(m_Stack.OverflowBytes(), 0);
    EXPECT_EQ(m_Stack.OverflowPeak(), 2000);
    EXPECT_EQ(m_Stack.Top(), inside);
    m_Stack.Deallocate(inside);
}

// The size word leaves 31 bits for the size beside the freed mark, and 2^31 doubled no longer fits
// in 32 bits. The request returns null and is not booked as overflow either.
TEST_F(StackAllocatorTest, SizesOfTwoToTheThirtyFirstNeverGoOnTheStack)
{
    StackAllocator stack(64, "tiny");
    EXPECT_EQ(stack.Allocate(size_t(1) << 31, 16), nullptr);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.OverflowBytes(), 0);
}

TEST_F(StackAllocatorTest, ReallocatingTheTopInPlaceWhileItFits)
{
    char* a = static_cast<char*>(m_Stack.Allocate(64, 16));
    char* top = static_cast<char*>(m_Stack.Allocate(64, 16));
    FillBytePattern(top, 64, 2);
    // Nothing lies above the top, so it can grow where it is as long as the block has room. Usage
    // becomes 64 + 1000 = 1064.
    EXPECT_EQ(m_Stack.Reallocate(top, 1000, 16), top);
    EXPECT_TRUE(HoldsBytePattern(top, 64, 2));
    EXPECT_EQ(m_Stack.BlockSize(top), 1000u);
    EXPECT_EQ(m_Stack.UsedBytes(), 1064u);
    EXPECT_EQ(m_Stack.PeakUsedBytes(), 1064u);

    EXPECT_EQ(m_Stack.Reallocate(top, 10, 16), top);
    EXPECT_EQ(m_Stack.UsedBytes(), 74u);
    // The end followed the shrunk top.
    EXPECT_EQ(static_cast<char*>(m_Stack.Allocate(8, 16)), top + 16 + 16);
    (void)a;
}

TEST_F(StackAllocatorTest, ReallocatingALowerEntryLargerMovesIt)
{
    char* a = static_cast<char*>(m_Stack.Allocate(64, 16));
    char* b = static_cast<char*>(m_Stack.Allocate(64, 16));
    FillBytePattern(a, 64, 8);
    // b sits right above a, so a cannot grow in place. Its bytes are copied to a new entry above b
    // and the old one is marked freed, which leaves 64 + 200 = 264 bytes in use.
    char* moved = static_cast<char*>(m_Stack.Reallocate(a, 200, 16));
    ASSERT_NE(moved, a);
    EXPECT_GT(moved, b);
    EXPECT_TRUE(HoldsBytePattern(moved, 64, 8));
    EXPECT_EQ(SizeWordOf(a) & 1u, 1u) << "the old entry is freed";
    EXPECT_EQ(m_Stack.UsedBytes(), 264u);

    // Shrinking a lower entry stays in place.
    EXPECT_EQ(m_Stack.Reallocate(b, 10, 16), b);
}

TEST_F(StackAllocatorTest, ReallocatingBeyondTheBlockMovesToOverflowAndBack)
{
    char* top = static_cast<char*>(m_Stack.Allocate(100, 16));
    FillBytePattern(top, 100, 6);
    // 10000 bytes cannot fit in the block of 4096, so the data moves to overflow and the old entry
    // is popped, leaving the stack empty.
    char* big = static_cast<char*>(m_Stack.Reallocate(top, 10000, 16));
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(m_Stack.InBlock(big));
    EXPECT_TRUE(HoldsBytePattern(big, 100, 6));
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.OverflowBytes(), 10000);

    // Both blocks are booked during the move, which is why the peak reaches 10000 + 20000 while
    // the live count ends at 20000.
    char* bigger = static_cast<char*>(m_Stack.Reallocate(big, 20000, 16));
    ASSERT_NE(bigger, nullptr);
    EXPECT_TRUE(HoldsBytePattern(bigger, 100, 6));
    EXPECT_EQ(m_Stack.OverflowBytes(), 20000);
    EXPECT_EQ(m_Stack.OverflowPeak(), 30000) << "the peak is taken before the old size goes";
    m_Stack.Deallocate(bigger);
    EXPECT_EQ(m_Stack.OverflowBytes(), 0);
}

// Growth needs two things at once: no live overflow block and an empty stack. The first two
// EndOfFrame calls each fail one of these and must leave the block alone.
TEST_F(StackAllocatorTest, EndOfFrameGrowsAnEmptyStackThatOverflowed)
{
    // Starting block, overflowing request and expected block. 5000 leads to 8192, a power of two,
    // but 2500000 leads to 3145728, which is 3 MiB and no power of two: large blocks are not
    // simply doubled.
    struct Case { size_t block; size_t overflow; size_t grown; };
    for (Case c : std::vector<Case>{{1024, 5000, 8192},
                                    {4096, 1500000, 2097152},
                                    {1024, 2500000, 3145728}})
    {
        StackAllocator stack(c.block, "growing");
        // Kept live past the free of the big block, so that the second EndOfFrame meets a stack in
        // use with no overflow left.
        void* inside = stack.Allocate(16, 16);
        void* big = stack.Allocate(c.overflow, 16);
        stack.EndOfFrame(false);
        EXPECT_EQ(stack.GetBlockSize(), c.block) << "not while blocks are live";
        stack.Deallocate(big);
        stack.EndOfFrame(false);
        EXPECT_EQ(stack.GetBlockSize(), c.block) << "not while the stack is in use";
        stack.Deallocate(inside);
        // By now no overflow block is live, so the growth has to rest on the recorded peak. That
        // peak starts again from 0 once the block has grown.
        stack.EndOfFrame(true);
        EXPECT_EQ(stack.GetBlockSize(), c.grown);
        EXPECT_EQ(stack.ReservedBytes(), c.grown);
        EXPECT_EQ(stack.OverflowPeak(), 0);
        EXPECT_NE(stack.Allocate(c.overflow, 16), nullptr);
        EXPECT_EQ(stack.OverflowBytes(), 0) << "the grown block holds the request";
    }
}

TEST_F(StackAllocatorTest, ResizeBlockOnlyWhileEmpty)
{
    TestSupport::LogCapture capture;
    m_Stack.ResizeBlock(262144);
    EXPECT_EQ(m_Stack.GetBlockSize(), 262144u);
    EXPECT_EQ(m_Stack.ReservedBytes(), 262144u);
    void* big = m_Stack.Allocate(200000, 16);
    EXPECT_TRUE(m_Stack.InBlock(big));

    // A live entry points into the current block, so replacing the block would leave that pointer
    // dangling. The call is refused with a log entry and the size stays as it was.
    m_Stack.ResizeBlock(1024);
    EXPECT_EQ(m_Stack.GetBlockSize(), 262144u);
    EXPECT_FALSE(capture.Entries().empty());
    m_Stack.Deallocate(big);
}

TEST(TempAllocThroughTheMemoryManager, FreeingBThenCLeavesAOnTop)
{
    RuntimeInitialize();
    char* a = static_cast<char*>(AllocateWithLabel(40, 16, kMemTempAlloc, 0, "", __LINE__));
    char* b = static_cast<char*>(AllocateWithLabel(40, 16, kMemTempAlloc, 0, "", __LINE__));
    char* c = static_cast<char*>(AllocateWithLabel(40, 16, kMemTempAlloc, 0, "", __LINE__));
    // The manager hands out the thread's allocator as a base type. The cast relies on it being a
    // TLSAllocator over StackAllocator, and GetCurrentAllocator then gives the stack of the
    // calling thread.
    auto* temp = static_cast<TLSAllocator<StackAllocator>*>(AccessMemoryManager().GetThreadTempAllocator());
    ASSERT_NE(temp, nullptr);
    StackAllocator* stack = temp->GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetBlockSize(), 512u * 1024) << "the main thread's stack";
    EXPECT_EQ(stack->Top(), c);
    FreeWithLabel(b, kMemTempAlloc);
    FreeWithLabel(c, kMemTempAlloc);
    EXPECT_EQ(stack->Top(), a);
    FreeWithLabel(a, kMemTempAlloc);
    EXPECT_TRUE(stack->IsEmpty());
}

// A second free (or a resize) of an entry that was already popped is reported
// and leaves the stack and the entry below it untouched.
TEST(TempAllocThroughTheMemoryManager, EntriesAlreadyPoppedAreReportedAndLeftAlone)
{
    RuntimeInitialize();
    StackAllocator* stack = static_cast<TLSAllocator<StackAllocator>*>(AccessMemoryManager().GetThreadTempAllocator())
                                ->GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    // Pairs a label for failure messages with one call on a stale pointer. The lambdas capture
    // nothing, so they convert to plain function pointers.
    struct Misuse
    {
        const char* what;
        void (*run)(void* stale);
    };
    const Misuse misuses[] = {
        {"free", [](void* stale) { FreeWithLabel(stale, kMemTempAlloc); }},
        {"realloc", [](void* stale) {
             EXPECT_EQ(ReallocateWithLabel(stale, 16, 16, kMemTempAlloc, 0, "", __LINE__), nullptr);
         }},
    };
    for (const Misuse& misuse : misuses)
    {
        char* a = static_cast<char*>(AllocateWithLabel(40, 16, kMemTempAlloc, 0, "", __LINE__));
        FillBytePattern(a, 40, 7);
        // Both counts are taken with a live and b not yet pushed, so they are the values to expect
        // after b is popped and again after the misuse.
        const size_t used = stack->UsedBytes();
        const int32_t blocks = stack->BlockCount();
        char* b = static_cast<char*>(AllocateWithLabel(24, 16, kMemTempAlloc, 0, "", __LINE__));
        FreeWithLabel(b, kMemTempAlloc);
        {
            // The capture opens after the regular pop and closes before the next push, so the one
            // expected message can come from the misuse alone.
            TestSupport::LogCapture capture;
            misuse.run(b);
            EXPECT_EQ(capture.CountContaining("which is not one of its blocks"), 1u) << misuse.what;
        }
        EXPECT_EQ(stack->Top(), a) << misuse.what;
        EXPECT_EQ(stack->UsedBytes(), used) << misuse.what;
        EXPECT_EQ(stack->BlockCount(), blocks) << misuse.what;
        EXPECT_TRUE(HoldsBytePattern(a, 40, 7)) << misuse.what;
        // The next entry goes where b was, as on a stack never misused.
        char* c = static_cast<char*>(AllocateWithLabel(24, 16, kMemTempAlloc, 0, "", __LINE__));
        EXPECT_EQ(c, b) << misuse.what;
        FreeWithLabel(c, kMemTempAlloc);
        FreeWithLabel(a, kMemTempAlloc);
    }
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->UsedBytes(), 0u);

    // With nothing left on the stack the address belongs to no allocator at
    // all; it still must not reach the C library's free or realloc.
    ASSERT_TRUE(stack->IsEmpty());
    for (const Misuse& misuse : misuses)
    {
        char* b = static_cast<char*>(AllocateWithLabel(24, 16, kMemTempAlloc, 0, "", __LINE__));
        // Confirms that b was placed on the stack and not in overflow, so the stale address below
        // lies inside the stack's block.
        ASSERT_TRUE(stack->InBlock(b));
        FreeWithLabel(b, kMemTempAlloc);
        {
            TestSupport::LogCapture capture;
            misuse.run(b);
            EXPECT_EQ(capture.CountContaining("which is not one of its blocks"), 1u) << misuse.what;
        }
        EXPECT_TRUE(stack->IsEmpty()) << misuse.what;
        char* c = static_cast<char*>(AllocateWithLabel(24, 16, kMemTempAlloc, 0, "", __LINE__));
        EXPECT_EQ(c, b) << misuse.what;
        FreeWithLabel(c, kMemTempAlloc);
    }
}

// 600 KiB exceed the main thread's block of 512 KiB, so the request is passed on, and its resize
// and free follow it there under the label kMemTempAlloc.
TEST(TempAllocThroughTheMemoryManager, OverflowIsServedUnderTempOverflow)
{
    RuntimeInitialize();
    MemoryManager& manager = AccessMemoryManager();
    void* big = AllocateWithLabel(600 * 1024, 16, kMemTempAlloc, 0, "", __LINE__);
    ASSERT_NE(big, nullptr);
    BaseAllocator* overflow = manager.AllocatorForLabel(kMemTempOverflow);
    EXPECT_STREQ(overflow->Name(), "ALLOC_DEFAULT");
    EXPECT_TRUE(overflow->OwnsBlock(big));
    // Taken while the 600 KiB block is live. Growing to 700 KiB therefore adds 100 KiB to it, and
    // the final free ends 600 KiB below it.
    size_t usedBefore = overflow->UsedBytes();
    char* grown = static_cast<char*>(ReallocateWithLabel(big, 700 * 1024, 16, kMemTempAlloc, 0, "", __LINE__));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(overflow->UsedBytes(), usedBefore + 100 * 1024);
    FreeWithLabel(grown, kMemTempAlloc);
    EXPECT_EQ(overflow->UsedBytes(), usedBefore - 600 * 1024);
}

#if ORVEL_MEMORY_POISONING
// EXPECT_DEATH runs its statement in a child process, so the faulting writes leave this process
// and its stack intact. An inner free has to poison the entry at once, even though its room cannot
// be reused yet.
TEST_F(StackAllocatorTest, UseAfterFreeIsCaughtBySanitizer)
{
    char* a = static_cast<char*>(m_Stack.Allocate(64, 16));
    char* b = static_cast<char*>(m_Stack.Allocate(64, 16));
    char* c = static_cast<char*>(m_Stack.Allocate(64, 16));
    m_Stack.Deallocate(b);
    EXPECT_DEATH(b[3] = 1, "use-after-poison");
    m_Stack.Deallocate(c);
    EXPECT_DEATH(c[0] = 1, "use-after-poison");
    // The last byte of the live entry has to stay writable after b and c are unwound, while 8
    // bytes past its end is poisoned ground.
    a[63] = 1;
    EXPECT_DEATH(a[64 + 8] = 1, "use-after-poison");
}
#endif

namespace
{
// Reaches the stack behind kMemTempAlloc on the calling thread, initialising the runtime first.
// The tests using it share this one stack, so each asserts that it is empty at the start and pops
// what it pushed.
StackAllocator& MainThreadStack()
{
    RuntimeInitialize();
    auto* temp = static_cast<TLSAllocator<StackAllocator>*>(AccessMemoryManager().GetThreadTempAllocator());
    StackAllocator* stack = temp != nullptr ? temp->GetCurrentAllocator() : nullptr;
    if (stack == nullptr)
        ADD_FAILURE() << "the main thread has no temporary stack";
    return *stack;
}

// Pushes with alignment 16, which gives a 16-byte header; the address sums below depend on that.
// Pop passes the same label so that the free reaches the same stack.
void* Push(size_t size) { return AllocateWithLabel(size, 16, kMemTempAlloc, 0, "", __LINE__); }
void Pop(void* p) { FreeWithLabel(p, kMemTempAlloc); }

// A snapshot of the three counters, compared as a whole so that one expectation covers them all.
struct StackCounts
{
    size_t used;
    size_t overhead;
    int32_t blocks;
    bool operator==(const StackCounts& o) const { return used == o.used && overhead == o.overhead && blocks == o.blocks; }
};

StackCounts CountsOf(const StackAllocator& stack)
{
    return {stack.UsedBytes(), stack.OverheadBytes(), stack.BlockCount()};
}
} // namespace

// Pushes and pops of the labelled entry points, in and out of order, keep the
// stack's counts, its top and where the next entry starts exactly as the
// entries say.
TEST(TempAllocThroughTheMemoryManager, CountsTopAndNextStartFollowEveryPushAndPop)
{
    StackAllocator& stack = MainThreadStack();
    ASSERT_TRUE(stack.IsEmpty());
    const StackCounts empty = CountsOf(stack);
    // Records where the first entry on the empty stack starts. Each step below must come back to
    // this address once its entries are gone.
    void* first = Push(24);
    Pop(first);
    EXPECT_TRUE(CountsOf(stack) == empty);

    struct Step
    {
        const char* what;
        std::vector<size_t> sizes;  // pushed in this order
        std::vector<int> freeOrder; // indices into the pushes
    };
    // In "middle, then top", freeing 1 marks it, freeing 3 moves the top to 2, and freeing 2
    // unwinds over 1 down to 0. The zero-sized entries still take a header and count as blocks.
    const Step steps[] = {
        {"in reverse", {16, 32, 200}, {2, 1, 0}},
        {"bottom first", {16, 32, 200}, {0, 1, 2}},
        {"middle, then top", {48, 1, 256, 17}, {1, 3, 2, 0}},
        {"zero bytes among others", {0, 64, 0}, {2, 0, 1}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        std::vector<char*> blocks;
        size_t used = 0;
        for (size_t size : step.sizes)
        {
            char* p = static_cast<char*>(Push(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            if (!blocks.empty())
            {
                EXPECT_GE(p, blocks.back() + stack.BlockSize(blocks.back()) + 16) << "entries never overlap";
            }
            std::memset(p, 0x5a, size);
            blocks.push_back(p);
            used += size;
            EXPECT_EQ(stack.Top(), p);
        }
        // Each push adds its requested size, one 16-byte header and one block. Padding is not
        // counted: the entry of 1 byte adds 1 to the usage, not 16.
        EXPECT_TRUE(CountsOf(stack) == (StackCounts{empty.used + used, empty.overhead + 16 * blocks.size(), empty.blocks + static_cast<int32_t>(blocks.size())}));
        std::vector<bool> live(blocks.size(), true);
        for (int index : step.freeOrder)
        {
            Pop(blocks[static_cast<size_t>(index)]);
            live[static_cast<size_t>(index)] = false;
            used -= step.sizes[static_cast<size_t>(index)];
            // The top is the highest entry still live.
            const void* expectedTop = nullptr;
            // Entries were pushed at rising addresses, so the last live index is the highest
            // entry. Null remains when none is live, matching an empty stack.
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                if (live[i])
                    expectedTop = blocks[i];
            }
            EXPECT_EQ(stack.Top(), expectedTop);
            // Usage falls with the free itself, even for an inner entry whose room stays taken
            // until the top unwinds over it.
            EXPECT_EQ(stack.UsedBytes(), empty.used + used);
        }
        EXPECT_TRUE(CountsOf(stack) == empty);
        EXPECT_TRUE(stack.IsEmpty());
        // Everything is back: the next push starts where the first did.
        void* again = Push(8);
        EXPECT_EQ(again, first);
        Pop(again);
    }
}

// A top grown or shrunk in place moves where the next entry starts.
TEST(TempAllocThroughTheMemoryManager, ReallocatedTopMovesTheNextStart)
{
    StackAllocator& stack = MainThreadStack();
    ASSERT_TRUE(stack.IsEmpty());
    char* a = static_cast<char*>(Push(40));
    char* grown = static_cast<char*>(ReallocateWithLabel(a, 400, 16, kMemTempAlloc, 0, "", __LINE__));
    ASSERT_EQ(grown, a) << "the top grows in place";
    char* b = static_cast<char*>(Push(16));
    // The end must have followed the growth: the 400 bytes are already a multiple of 16, and the
    // header of b takes 16 more. An end left at the old size of 40 would put b inside a.
    EXPECT_GE(b, a + 400 + 16);
    Pop(b);
    // b was popped first, so a is the top again and its shrink moves the end back. 8 bytes round
    // up to 16, and with a 16-byte header c starts 32 bytes after a.
    char* shrunk = static_cast<char*>(ReallocateWithLabel(a, 8, 16, kMemTempAlloc, 0, "", __LINE__));
    ASSERT_EQ(shrunk, a);
    char* c = static_cast<char*>(Push(16));
    EXPECT_EQ(c, a + 16 + 16) << "the entry after an 8-byte top";
    EXPECT_EQ(stack.UsedBytes(), 8u + 16u);
    Pop(c);
    Pop(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.UsedBytes(), 0u);
}

// The inline pop puts the next start back at the popped entry's header only
// while nothing below that entry has changed its end: after an entry below
// was shrunk in place, freed out of order, or when the popped entry itself
// was aligned past the next start, the next push starts where the entries say.
TEST(TempAllocThroughTheMemoryManager, PopAfterAChangeBelowTheTopStartsTheNextEntryWhereTheEntriesSay)
{
    StackAllocator& stack = MainThreadStack();
    ASSERT_TRUE(stack.IsEmpty());
    struct Case
    {
        const char* what;
        int change; // 0: shrink the bottom in place, 1: free the middle first, 2: the top aligned to 64
    };
    const Case cases[] = {{"bottom shrunk in place", 0}, {"middle freed first", 1}, {"top aligned to 64", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        char* bottom = static_cast<char*>(Push(200));
        char* middle = static_cast<char*>(Push(40));
        char* top = nullptr;
        // Follows the size the bottom entry has at the end of the case, from which the address of
        // the next push is worked out.
        size_t bottomSize = 200;
        if (c.change == 0)
        {
            // The middle entry was placed behind 200 bytes, at bottom + 224. After the shrink its
            // header no longer marks the end of the bottom entry, so popping it must not simply
            // put the next start there.
            ASSERT_EQ(ReallocateWithLabel(bottom, 8, 16, kMemTempAlloc, 0, "", __LINE__), bottom);
            bottomSize = 8;
            Pop(middle);
        }
        else if (c.change == 1)
        {
            // A third entry makes the middle an inner one. Its free leaves just a mark, and
            // popping the top then has to go back over two entries.
            top = static_cast<char*>(Push(24));
            Pop(middle);
            EXPECT_EQ(stack.Top(), top);
            Pop(top);
        }
        else
        {
            Pop(middle);
            // Alignment 64 can push the header past the end of the bottom entry. Returning to that
            // header on the pop would leave a gap before the next entry.
            top = static_cast<char*>(AllocateWithLabel(24, 64, kMemTempAlloc, 0, "", __LINE__));
            ASSERT_EQ(stack.Top(), top);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(top) % 64, 0u);
            Pop(top);
        }
        EXPECT_EQ(stack.Top(), bottom);
        EXPECT_EQ(stack.UsedBytes(), bottomSize);
        EXPECT_EQ(stack.BlockCount(), 1);
        char* next = static_cast<char*>(Push(16));
        // Rounds the bottom's size up to 16 and adds one header: 200 gives 208 + 16 = 224, and the
        // shrunk 8 gives 16 + 16 = 32.
        EXPECT_EQ(next, bottom + ((bottomSize + 15) & ~size_t(15)) + 16);
        Pop(next);
        Pop(bottom);
        EXPECT_TRUE(stack.IsEmpty());
        EXPECT_EQ(stack.UsedBytes(), 0u);
    }
}
