// Routing of allocations, reallocations and frees through the memory manager
// once it is set up, and the global operator new and delete.
#include <gtest/gtest.h>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/OrvelDefaultAllocator.h"
#include "Runtime/Core/TestSupport/BytePattern.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Sets up the runtime before each test, so RuntimeInitialize has to accept repeated calls in one
// process. The manager is shared by the tests, and for that reason they free what they take and
// compare many counters with a baseline.
class MemoryManagerAllocation : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
    MemoryManager& Manager() { return AccessMemoryManager(); }
};

using TestSupport::FillBytePattern;
using TestSupport::HoldsBytePattern;
using TestSupport::kPatternStep;

// The 64-byte alignment pads the size from 100 to 128 and is above the usual default for operator
// new, so creating one goes through the overloads that take an alignment.
struct alignas(64) OverAligned
{
    char bytes[100];
};
} // namespace

TEST_F(MemoryManagerAllocation, AlignmentIsRoundedUpToSixteen)
{
    const struct
    {
        // Requests below 16 are expected to come back aligned to 16, and larger powers of two to
        // keep their own alignment.
        int asked;
        size_t atLeast;
    } alignments[] = {{1, 16}, {4, 16}, {8, 16}, {16, 16}, {32, 32}, {64, 64}, {256, 256}};
    // These labels are served by seven different allocators, so the rounding is checked behind
    // each of them.
    const MemoryLabel labels[] = {kMemDefault, kMemNewDelete, kMemTexture, kMemBaseObject, kMemProfiler,
                                  kMemStaticString, kMemTempAlloc};
    for (MemoryLabel label : labels)
    {
        for (const auto& a : alignments)
        {
            // Several blocks, so a lucky address does not pass by chance.
            void* blocks[8];
            for (void*& block : blocks)
            {
                block = AllocateWithLabel(24, a.asked, label, kAllocateOptionNone, "", __LINE__);
                ASSERT_NE(nullptr, block);
                EXPECT_TRUE(IsAligned(block, a.atLeast))
                    << GetMemoryLabelName(label) << " align " << a.asked << " gave " << block;
            }
            // Freed newest first, which suits the temporary label: its blocks are entries on a
            // stack.
            for (int i = 7; i >= 0; --i)
                FreeWithLabel(blocks[i], label);
        }
    }
}

TEST_F(MemoryManagerAllocation, RoundedAlignmentReachesTheAllocator)
{
    // The general allocator's header records the padding to the user
    // pointer: with 16-byte aligned raw blocks an alignment of 8 would need 4
    // bytes of padding, a rounded one 12.
    void* p = AllocateWithLabel(40, 8, kMemDefault, kAllocateOptionNone, "", __LINE__);
    uint32_t word;
    std::memcpy(&word, static_cast<char*>(p) - 4, 4);
    // The word in front of the user pointer holds the size doubled with the lowest bit set: 40 * 2
    // + 1 = 81.
    EXPECT_EQ(40u * 2 + 1, word);
    uint32_t pad;
    std::memcpy(&pad, static_cast<char*>(p) - 8, 4);
    // 12 bytes of padding plus the 4-byte size word put the user pointer 16 bytes into the raw
    // block. With an alignment of 8 it would be 4 + 4, and the pointer would sit at 8. Checking
    // the address alone could not tell the two apart whenever it happened to fall on 16 anyway.
    EXPECT_EQ(12u, pad);
    FreeWithLabel(p, kMemDefault);
}

TEST_F(MemoryManagerAllocation, InvalidAlignmentIsALoggedErrorNotACrash)
{
    TestSupport::LogCapture capture;
    void* zero = AllocateWithLabel(16, 0, kMemDefault, kAllocateOptionNone, "", __LINE__);
    void* odd = AllocateWithLabel(16, 48, kMemDefault, kAllocateOptionNone, "", __LINE__);
    // Each bad alignment logs one error and the request is still served.
    EXPECT_EQ(2u, capture.Count());
    ASSERT_NE(nullptr, zero);
    ASSERT_NE(nullptr, odd);
    EXPECT_TRUE(IsAligned(zero, 16));
    // 48 is not a power of two and is taken up to the next one, 64. Zero falls back to the minimum
    // of 16.
    EXPECT_TRUE(IsAligned(odd, 64));
    FreeWithLabel(zero, kMemDefault);
    FreeWithLabel(odd, kMemDefault);

    // Beyond what any allocator can align: refused, logged, no crash.
    void* live = AllocateWithLabel(32, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    // The count starts again from zero, so the two errors above are not mixed with the two
    // expected below.
    capture.Clear();
    // The next power of two above INT_MAX is 2^31, which does not fit in an int. The same holds
    // for (1 << 30) + 1 in the next call, the smallest value with that problem.
    EXPECT_EQ(nullptr, AllocateWithLabel(16, INT_MAX, kMemDefault, kAllocateOptionNone, "", __LINE__));
    EXPECT_EQ(nullptr, ReallocateWithLabel(live, 16, (1 << 30) + 1, kMemDefault, kAllocateOptionNone, "", __LINE__));
    EXPECT_EQ(2u, capture.Count());
    // A refused reallocation returns null but leaves the old block alive with its owner, so the
    // caller still has to free it.
    EXPECT_STREQ("ALLOC_DEFAULT", OwnerName(live));
    FreeWithLabel(live, kMemDefault);
}

TEST_F(MemoryManagerAllocation, GlobalNewAndDeleteAreTheEngines)
{
    BaseAllocator* newDelete = Manager().AllocatorForLabel(kMemNewDelete);
    ASSERT_STREQ("IOS new_delete", newDelete->Name());

    int* single = new int(5);
    int* array = new int[100];
    OverAligned* aligned = new OverAligned;
    OverAligned* alignedArray = new OverAligned[3];
    int* nothrow = new (std::nothrow) int(6);
    // The vector, the string and the shared string are large enough to need heap storage. A short
    // string could keep its characters inside the object, and data() would then point at the
    // stack.
    std::vector<double> vector(1000, 1.5);
    std::string text(200, 'x');
    auto shared = std::make_shared<std::string>(300, 'y');

    // The casts give the list one element type. For the containers it is the storage they manage
    // that is looked up, not the container objects.
    for (const void* p : {static_cast<const void*>(single), static_cast<const void*>(array),
                          static_cast<const void*>(aligned), static_cast<const void*>(alignedArray),
                          static_cast<const void*>(nothrow), static_cast<const void*>(vector.data()),
                          static_cast<const void*>(text.data()), static_cast<const void*>(shared->data())})
        EXPECT_EQ(newDelete, Manager().FindOwningAllocator(p)) << p;
    EXPECT_TRUE(IsAligned(aligned, 64));
    EXPECT_TRUE(IsAligned(alignedArray, 64));

    // All deletes come before the ownership checks, with no allocation in between: a new block
    // could take over one of these addresses and be reported as owned. After this the pointers
    // serve just as numbers.
    delete single;
    delete[] array;
    delete aligned;
    delete[] alignedArray;
    delete nothrow;
    // The deletes went through the engine too: its bitmap no longer has them.
    EXPECT_FALSE(newDelete->OwnsBlock(single));
    EXPECT_FALSE(newDelete->OwnsBlock(array));
    EXPECT_FALSE(newDelete->OwnsBlock(aligned));
    EXPECT_FALSE(newDelete->OwnsBlock(alignedArray));
    EXPECT_FALSE(newDelete->OwnsBlock(nothrow));
}

TEST_F(MemoryManagerAllocation, NewOfZeroBytesGivesDistinctBlocks)
{
    BaseAllocator* newDelete = Manager().AllocatorForLabel(kMemNewDelete);
    // The four blocks stay live together. If they were freed one by one, the allocator could hand
    // out the same address again and the comparison below would mean nothing.
    void* blocks[4];
    for (void*& p : blocks)
    {
        p = ::operator new(0);
        ASSERT_NE(nullptr, p);
        EXPECT_TRUE(IsAligned(p, 16));
        EXPECT_EQ(newDelete, Manager().FindOwningAllocator(p));
        // The request became 4 bytes: they are usable.
        EXPECT_GE(newDelete->BlockSize(p), 4u);
        // Writes the whole promised range, so a block that is too small can show up as an overrun
        // in a sanitizer run.
        std::memset(p, 0xAB, 4);
    }
    void* arrayBlock = ::operator new[](0);
    void* nothrowBlock = ::operator new(0, std::nothrow);
    EXPECT_NE(nullptr, arrayBlock);
    EXPECT_NE(nullptr, nothrowBlock);
    for (int i = 0; i < 4; ++i)
    {
        // Starting at i + 1 compares each pair once, 6 pairs for 4 blocks, and never a block with
        // itself.
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(blocks[i], blocks[j]);
        EXPECT_NE(arrayBlock, blocks[i]);
        EXPECT_NE(nothrowBlock, blocks[i]);
    }
    // The array and nothrow blocks go back through the matching forms of operator delete, which
    // also covers those overloads.
    for (void* p : blocks)
        ::operator delete(p);
    ::operator delete[](arrayBlock);
    ::operator delete(nothrowBlock, std::nothrow);
}

TEST_F(MemoryManagerAllocation, EachLabelIsServedByItsAllocator)
{
    const struct
    {
        // The table fixes which allocator stands behind a label. Several labels may share one:
        // Default, String and TempOverflow all lead to ALLOC_DEFAULT. The entry for kMemTempAlloc
        // holds only on a thread that has a temporary stack, as the test's thread does after
        // set-up.
        MemoryLabel label;
        const char* allocator;
    } cases[] = {
        {kMemDefault, "ALLOC_DEFAULT"},         {kMemString, "ALLOC_DEFAULT"},     {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemNewDelete, "IOS new_delete"},      {kMemTexture, "ALLOC_GFX"},        {kMemVertexData, "ALLOC_GFX"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"},   {kMemProfiler, "ALLOC_PROFILER"},
        {kMemStaticString, "ALLOC_FALLBACK"},   {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
    };
    for (const auto& c : cases)
    {
        void* p = AllocateWithLabel(72, 16, c.label, kAllocateOptionNone, "", __LINE__);
        ASSERT_NE(nullptr, p);
        // The owner is looked up by address, so this has to happen while the block is live.
        EXPECT_STREQ(c.allocator, OwnerName(p)) << GetMemoryLabelName(c.label);
        FreeWithLabel(p, c.label);
    }
}

TEST_F(MemoryManagerAllocation, TempAllocOnAThreadWithoutAStackUsesDefault)
{
    BaseAllocator* defaultAllocator = Manager().AllocatorForLabel(kMemDefault);
    const int blocks = defaultAllocator->BlockCount();
    std::string owner;
    int during = 0;
    int after = 0;
    // The thread never calls MemoryManagerThreadInitialize, so it has no temporary stack. The
    // object std::thread needs for itself comes from operator new, which another allocator serves,
    // and leaves the count of the default allocator alone.
    std::thread([&] {
        void* p = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        owner = OwnerName(p);
        during = defaultAllocator->BlockCount();
        // Reallocating and freeing under the temporary label must also find the default allocator.
        // If either one assumed a stack, the final count would not return to the baseline.
        p = ReallocateWithLabel(p, 128, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        FreeWithLabel(p, kMemTempAlloc);
        after = defaultAllocator->BlockCount();
    }).join();
    // The results were written by the other thread and can be read here because join has
    // completed.
    EXPECT_EQ("ALLOC_DEFAULT", owner);
    EXPECT_EQ(blocks + 1, during);
    EXPECT_EQ(blocks, after);
}

TEST_F(MemoryManagerAllocation, TempAllocUsesTheCallingThreadsStack)
{
    void* a = AllocateWithLabel(100, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    void* b = AllocateWithLabel(100, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    EXPECT_STREQ("ALLOC_TEMP_THREAD", OwnerName(a));
    EXPECT_STREQ("ALLOC_TEMP_THREAD", OwnerName(b));
    // 100 + 100 = 200: usage counts the requested sizes, without headers or alignment padding.
    EXPECT_EQ(200u, Manager().GetThreadTempAllocator()->UsedBytes());
    // Reallocating the top entry in place keeps it where it is.
    EXPECT_EQ(b, ReallocateWithLabel(b, 150, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));
    // The top entry goes first, then the one beneath it, and usage must drop back to zero.
    FreeWithLabel(b, kMemTempAlloc);
    FreeWithLabel(a, kMemTempAlloc);
    EXPECT_EQ(0u, Manager().GetThreadTempAllocator()->UsedBytes());
}

TEST_F(MemoryManagerAllocation, ReallocateWithinTheAllocatorKeepsTheContents)
{
    const MemoryLabel labels[] = {kMemDefault, kMemNewDelete, kMemTexture, kMemStaticString, kMemTempAlloc};
    for (MemoryLabel label : labels)
    {
        void* p = AllocateWithLabel(100, 16, label, kAllocateOptionNone, "", __LINE__);
        FillBytePattern(p, 100, 3, kPatternStep);
        const char* owner = OwnerName(p);
        // The sizes grow from 100 up to 70000 and then shrink to 64. Since 64 is the smallest size
        // in the chain, those are the bytes that must survive all four steps, and the check
        // compares exactly that many.
        for (size_t size : {size_t(300), size_t(5000), size_t(70000), size_t(64)})
        {
            p = ReallocateWithLabel(p, size, 16, label, kAllocateOptionNone, "", __LINE__);
            ASSERT_NE(nullptr, p);
            // The same label must keep the block with the same allocator at all sizes, for the
            // temporary stack too, even at 70000 bytes.
            EXPECT_STREQ(owner, OwnerName(p)) << GetMemoryLabelName(label);
            EXPECT_TRUE(HoldsBytePattern(p, 64, 3, kPatternStep)) << GetMemoryLabelName(label) << " size " << size;
        }
        FreeWithLabel(p, label);
    }
}

TEST_F(MemoryManagerAllocation, ReallocateNullAllocates)
{
    // With no old block there is no owner to ask, so the label alone decides who serves the
    // request.
    void* p = ReallocateWithLabel(nullptr, 80, 16, kMemTexture, kAllocateOptionNone, "", __LINE__);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("ALLOC_GFX", OwnerName(p));
    FreeWithLabel(p, kMemTexture);
}

TEST_F(MemoryManagerAllocation, ReallocateUnderAnotherAllocatorsLabelMovesTheBlock)
{
    const struct
    {
        size_t oldSize;
        size_t newSize;
        // In each row the two labels belong to different allocators, so the block cannot stay
        // where it is. Growing, shrinking and equal sizes are all covered.
        MemoryLabel from;
        MemoryLabel to;
        const char* newOwner;
    } cases[] = {
        {256, 64, kMemDefault, kMemNewDelete, "IOS new_delete"},
        {64, 256, kMemDefault, kMemTexture, "ALLOC_GFX"},
        {500, 500, kMemNewDelete, kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {1000, 10, kMemStaticString, kMemDefault, "ALLOC_DEFAULT"},
        {32, 3000, kMemTempAlloc, kMemProfiler, "ALLOC_PROFILER"},
    };
    for (const auto& c : cases)
    {
        void* old = AllocateWithLabel(c.oldSize, 16, c.from, kAllocateOptionNone, "", __LINE__);
        FillBytePattern(old, c.oldSize, 11, kPatternStep);
        // Looked up before the move, because the old address has no owner to find afterwards.
        BaseAllocator* oldOwner = Manager().FindOwningAllocator(old);
        const size_t oldOwnerUsed = oldOwner->UsedBytes();
        void* moved = ReallocateWithLabel(old, c.newSize, 16, c.to, kAllocateOptionNone, "", __LINE__);
        ASSERT_NE(nullptr, moved);
        EXPECT_STREQ(c.newOwner, OwnerName(moved));
        // The smaller of the two sizes is what must be copied: 64 bytes when going from 256 to 64,
        // and 64 again when going from 64 to 256.
        EXPECT_TRUE(HoldsBytePattern(moved, std::min(c.oldSize, c.newSize), 11, kPatternStep)) << c.newOwner;
        // The old block was freed by its owner (new_delete keeps no statistics).
        if (c.from != kMemNewDelete)
        {
            // The new block lives in another allocator, so the old owner's usage falls by exactly
            // the old size, 256 in the first case.
            EXPECT_EQ(oldOwnerUsed - c.oldSize, oldOwner->UsedBytes()) << oldOwner->Name();
        }
        else
        {
            EXPECT_FALSE(oldOwner->OwnsBlock(old));
        }
        FreeWithLabel(moved, c.to);
    }
}

TEST_F(MemoryManagerAllocation, FreeUnderTheWrongLabelReachesTheOwner)
{
    const struct
    {
        MemoryLabel allocated;
        MemoryLabel freed;
    } cases[] = {
        {kMemTexture, kMemDefault},  {kMemDefault, kMemTexture},     {kMemNewDelete, kMemBaseObject},
        {kMemBaseObject, kMemTempAlloc}, {kMemStaticString, kMemProfiler}, {kMemProfiler, kMemNewDelete},
    };
    for (const auto& c : cases)
    {
        void* p = AllocateWithLabel(96, 16, c.allocated, kAllocateOptionNone, "", __LINE__);
        // The owner is remembered while the block is live, since the usage and ownership checks
        // after the free need it.
        BaseAllocator* owner = Manager().FindOwningAllocator(p);
        ASSERT_NE(nullptr, owner);
        const size_t used = owner->UsedBytes();
        // The label given here is wrong on purpose. The free has to go by the address, or the
        // block would be handed to an allocator that never made it.
        FreeWithLabel(p, c.freed);
        // new_delete keeps no statistics; its bitmap tells instead.
        if (c.allocated == kMemNewDelete)
        {
            EXPECT_FALSE(owner->OwnsBlock(p));
        }
        else
        {
            // A drop of exactly 96 in the real owner shows that the block reached it and was
            // released once.
            EXPECT_EQ(used - 96, owner->UsedBytes())
                << GetMemoryLabelName(c.allocated) << " freed as " << GetMemoryLabelName(c.freed);
        }
    }
}

TEST_F(MemoryManagerAllocation, FreeOfNullIsIgnored)
{
    // Start-up callbacks of the linked modules may hold blocks of their own.
    const int blocks = Manager().AllocatorForLabel(kMemBaseObject)->BlockCount();
    FreeWithLabel(nullptr, kMemDefault);
    FreeWithLabel(nullptr, kMemTempAlloc);
    // LabelledDelete takes null as well. The block count of its label's allocator must be the same
    // before and after.
    LabelledDelete(nullptr, kMemBaseObject);
    EXPECT_EQ(blocks, Manager().AllocatorForLabel(kMemBaseObject)->BlockCount());
}

TEST_F(MemoryManagerAllocation, BlockNoAllocatorOwnsGoesToTheCLibrary)
{
    // A block made by plain malloc (as a C library would) is freed with
    // free(): the sanitizer run sees a bad free if it is not.
    void* cBlock = std::malloc(64);
    // The rest makes sense only if the manager does not recognise the address, so the test stops
    // here otherwise.
    ASSERT_EQ(nullptr, Manager().FindOwningAllocator(cBlock));
    FreeWithLabel(cBlock, kMemDefault);

    void* grown = std::malloc(32);
    FillBytePattern(grown, 32, 5, kPatternStep);
    // The block moves from the C library into the default allocator. The manager made no record of
    // its old size, yet the original 32 bytes have to arrive. The other bytes of the 4096 have no
    // defined contents and are not compared.
    grown = ReallocateWithLabel(grown, 4096, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    ASSERT_NE(nullptr, grown);
    EXPECT_STREQ("ALLOC_DEFAULT", OwnerName(grown));
    EXPECT_TRUE(HoldsBytePattern(grown, 32, 5, kPatternStep));
    FreeWithLabel(grown, kMemDefault);
}

TEST_F(MemoryManagerAllocation, LabelledNewUsesTheLabelAndAlignment)
{
    // Start-up callbacks of the linked modules may hold blocks of their own.
    const size_t used = Manager().AllocatorForLabel(kMemBaseObject)->UsedBytes();
    void* p = LabelledNew(200, kMemBaseObject, true, 64, "", __LINE__);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(IsAligned(p, 64));
    EXPECT_STREQ("ALLOC_GAMEOBJECT", OwnerName(p));
    // Usage rises by the 200 bytes requested. The padding needed for an alignment of 64 is not
    // counted.
    EXPECT_EQ(used + 200u, Manager().AllocatorForLabel(kMemBaseObject)->UsedBytes());
    LabelledDelete(p, kMemBaseObject);
    EXPECT_EQ(used, Manager().AllocatorForLabel(kMemBaseObject)->UsedBytes());
}

TEST_F(MemoryManagerAllocation, LabelWithoutAnAllocatorIsServedAsDefault)
{
    TestSupport::LogCapture capture;
    // 87 is the first number after the named labels, 500 lies far beyond them and -3 lies below.
    // None has an allocator registered.
    for (int label : {int(kMemLabelCount), 500, -3})
    {
        // Cleared in each round, so that a count of 1 means one error for this label's allocation.
        capture.Clear();
        void* p = AllocateWithLabel(40, 16, static_cast<MemoryLabel>(label), kAllocateOptionNone, "", __LINE__);
        ASSERT_NE(nullptr, p) << label;
        EXPECT_STREQ("ALLOC_DEFAULT", OwnerName(p));
        ASSERT_EQ(1u, capture.Count());
        EXPECT_EQ(kLogModeError, capture.Entries()[0].mode);
        FreeWithLabel(p, static_cast<MemoryLabel>(label));
        // The free accepts the same unknown label and still releases the block, after which the
        // address has no owner.
        EXPECT_EQ(nullptr, Manager().FindOwningAllocator(p));
    }
}

TEST_F(MemoryManagerAllocation, CustomLabelsUseTheirRegisteredAllocator)
{
    const MemoryLabel custom = static_cast<MemoryLabel>(100);
    // The lookup itself answers null for an unregistered label. Falling back to the default
    // allocator happens when memory is requested.
    EXPECT_EQ(nullptr, Manager().AllocatorForLabel(custom));

    TestSupport::LogCapture capture;
    // This allocator lives on the test's stack while the manager refers to it by address, so it
    // has to be unregistered before the test ends.
    OrvelDefaultAllocator<LowLevelAllocator> allocator("CUSTOM_TEST");
    // Registration is refused for kMemLabelCount itself and for named labels, each time with an
    // error. A custom label has to lie above kMemLabelCount, as 100 does.
    EXPECT_FALSE(MemoryManager::RegisterCustomLabelAllocator(kMemLabelCount, &allocator));
    EXPECT_FALSE(MemoryManager::RegisterCustomLabelAllocator(kMemTexture, &allocator));
    EXPECT_EQ(2u, capture.Count());
    EXPECT_EQ(nullptr, Manager().AllocatorForLabel(kMemLabelCount));
    // The refused call must not have replaced the allocator that already serves textures.
    EXPECT_STREQ("ALLOC_GFX", Manager().AllocatorForLabel(kMemTexture)->Name());

    ASSERT_TRUE(MemoryManager::RegisterCustomLabelAllocator(custom, &allocator));
    EXPECT_EQ(&allocator, Manager().AllocatorForLabel(custom));
    void* p = AllocateWithLabel(50, 16, custom, kAllocateOptionNone, "", __LINE__);
    EXPECT_EQ(&allocator, Manager().FindOwningAllocator(p));
    EXPECT_EQ(50u, allocator.UsedBytes());
    // Found by address under any label.
    FreeWithLabel(p, kMemDefault);
    EXPECT_EQ(0u, allocator.UsedBytes());

    // Taken back out, the label is served as "Default" again.
    EXPECT_TRUE(MemoryManager::UnregisterCustomLabelAllocator(custom));
    // The second call finds nothing registered and reports that by returning false.
    EXPECT_FALSE(MemoryManager::UnregisterCustomLabelAllocator(custom));
    EXPECT_EQ(nullptr, Manager().AllocatorForLabel(custom));
    void* q = AllocateWithLabel(50, 16, custom, kAllocateOptionNone, "", __LINE__);
    EXPECT_STREQ("ALLOC_DEFAULT", OwnerName(q));
    // The new block must not reach the former allocator, whose usage stays at zero.
    EXPECT_EQ(0u, allocator.UsedBytes());
    FreeWithLabel(q, custom);
}

TEST_F(MemoryManagerAllocation, ThreadsAllocateUnderEveryLabelAtOnce)
{
    const MemoryLabel labels[] = {kMemDefault, kMemTempAlloc, kMemNewDelete, kMemTexture, kMemBaseObject,
                                  kMemStaticString, kMemProfiler};
    std::vector<BaseAllocator*> counted;
    for (int i = 0; i < Manager().GetAllocatorCount(); ++i)
        counted.push_back(Manager().GetAllocator(i));
    // The fallback allocator is fetched through its own call and added here, so the usage of
    // kMemStaticString blocks is compared as well.
    counted.push_back(Manager().GetFallbackAllocator());
    std::vector<size_t> usedBefore;
    // Taken before any thread starts. The vectors used for this allocate through operator new,
    // whose allocator reports zero usage at all times, so they do not upset the comparison.
    for (BaseAllocator* allocator : counted)
        usedBefore.push_back(allocator->UsedBytes());

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            // Gives the thread its own temporary stack. Without it, kMemTempAlloc would be served
            // by the default allocator and the stack would go untested here.
            MemoryManagerThreadInitialize();
            struct Live
            {
                unsigned char* p;
                size_t size;
                MemoryLabel label;
            };
            std::vector<Live> live;
            // Fixed seeds, 1234 to 1237, make each thread's choices the same in every run. Just
            // the interleaving between threads varies.
            unsigned state = 1234u + t;
            for (int i = 0; i < 3000; ++i)
            {
                // A linear congruential step that relies on unsigned wrap-around. The low bits of
                // such a generator repeat quickly, so the choices below use shifted, higher bits.
                state = state * 1103515245u + 12345u;
                // While fewer than 20 blocks are live, three draws in four allocate and the fourth
                // frees. At 20 a block is always freed, which keeps the list short and the
                // allocators busy.
                if (live.size() < 20 && (state >> 8) % 4 != 0)
                {
                    const MemoryLabel label = labels[(state >> 12) % 7];
                    // The size runs from 1 to 2000. It is never zero, so the check of the last
                    // byte, size - 1, stays inside the block.
                    const size_t size = 1 + (state >> 16) % 2000;
                    auto* p = static_cast<unsigned char*>(AllocateWithLabel(size, 16, label, kAllocateOptionNone, "", __LINE__));
                    // Filled with 1 to 4 depending on the thread. Should two threads be given
                    // overlapping memory, one of them can find the other's value when it frees.
                    std::memset(p, t + 1, size);
                    live.push_back({p, size, label});
                }
                else if (!live.empty())
                {
                    // Mostly the newest block, as temporary memory is used.
                    const size_t at = (state >> 12) % 3 == 0 ? (state >> 14) % live.size() : live.size() - 1;
                    // Copied out because the list entry is erased after the free. About one draw
                    // in three may pick an older block, so the temporary stack also sees frees
                    // that are not of its top entry.
                    const Live block = live[at];
                    if (block.p[0] != t + 1 || block.p[block.size - 1] != t + 1)
                        ++failures;
                    FreeWithLabel(block.p, block.label);
                    live.erase(live.begin() + at);
                }
            }
            // Every remaining block must go before the thread's cleanup, since some of them lie on
            // the stack that ends with it.
            while (!live.empty())
            {
                FreeWithLabel(live.back().p, live.back().label);
                live.pop_back();
            }
            MemoryManagerThreadCleanup();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Corruption is counted inside the threads and reported once here. The usage comparison that
    // follows would reveal a block that was lost or freed into the wrong allocator.
    EXPECT_EQ(0, failures.load());
    for (size_t i = 0; i < counted.size(); ++i)
        EXPECT_EQ(usedBefore[i], counted[i]->UsedBytes()) << counted[i]->Name();
}

TEST_F(MemoryManagerAllocation, TheHeapAllocationCountSeesEveryBlockButTemporaryStackPushes)
{
    // The calling thread's count: threads an earlier test left running may
    // add to the process-wide one at any moment. The sizes go round once
    // first: the allocator logs once when a block lands beyond the address
    // regions it covers (under the sanitizers each size class has a region of
    // its own), and that log's own blocks count too.
    int* warmSingle = new int(4);
    void* warm = AllocateWithLabel(100, 16, kMemDefault, kAllocateOptionNone, "", 0);
    warm = ReallocateWithLabel(warm, 5000, 16, kMemDefault, kAllocateOptionNone, "", 0);
    FreeWithLabel(warm, kMemDefault);
    delete warmSingle;
    FreeWithLabel(AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", 0), kMemTempAlloc);
    // The baseline for exact counting. From here on, any heap block this thread takes between two
    // readings would shift the results, whoever asks for it.
    const uint64_t start = GetThreadHeapAllocationCount();
    int* single = new int(5);
    EXPECT_EQ(GetThreadHeapAllocationCount(), start + 1);
    void* block = AllocateWithLabel(100, 16, kMemDefault, kAllocateOptionNone, "", 0);
    EXPECT_EQ(GetThreadHeapAllocationCount(), start + 2);
    // Growing from 100 to 5000 bytes counts as one more heap allocation, the same as a fresh
    // block.
    block = ReallocateWithLabel(block, 5000, 16, kMemDefault, kAllocateOptionNone, "", 0);
    EXPECT_EQ(GetThreadHeapAllocationCount(), start + 3);
    // Frees are not counted; a scratch push onto the thread's stack is not a heap block.
    FreeWithLabel(block, kMemDefault);
    delete single;
    void* scratch = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", 0);
    FreeWithLabel(scratch, kMemTempAlloc);
    // Still 3: one new, one allocation and one reallocation. The two frees and the scratch push
    // and pop changed nothing.
    EXPECT_EQ(GetThreadHeapAllocationCount(), start + 3);
}

TEST_F(MemoryManagerAllocation, EachThreadsHeapAllocationCountSeesOnlyItsOwnBlocks)
{
    // The thread is made (which takes a block here) before this thread's
    // count is read; it allocates only once told to.
    std::atomic<bool> go{false};
    uint64_t otherCounted = 0;
    std::thread other([&go, &otherCounted] {
        MemoryManagerThreadInitialize();
        // Waits for the signal so that the three blocks fall between the main thread's two
        // readings.
        while (!go.load())
            std::this_thread::yield();
        // Read after the thread's own initialisation, so blocks taken during start-up are left out
        // of the difference.
        const uint64_t before = GetThreadHeapAllocationCount();
        // Each block is freed at once, yet the result is 3: the count goes up with allocations and
        // never comes down with frees.
        for (int i = 0; i < 3; ++i)
            delete new int(i);
        otherCounted = GetThreadHeapAllocationCount() - before;
        MemoryManagerThreadCleanup();
    });
    const uint64_t all = GetHeapAllocationCount();
    const uint64_t mine = GetThreadHeapAllocationCount();
    go = true;
    other.join();
    // Read directly after the join and before the checks, so nothing they might allocate can be
    // mistaken for the other thread's blocks.
    const uint64_t mineAfter = GetThreadHeapAllocationCount();
    EXPECT_EQ(otherCounted, 3u) << "the other thread counted its own three blocks";
    EXPECT_EQ(mineAfter, mine) << "none of them is this thread's";
    // A lower bound, because other threads in the process may have allocated in the meantime.
    EXPECT_GE(GetHeapAllocationCount(), all + 3) << "the process-wide count has them all";
    // Shows that this thread's count does move for a block of its own. Without this, a counter
    // stuck at one value would also pass the equality check above.
    const uint64_t before = GetThreadHeapAllocationCount();
    int* single = new int(1);
    const uint64_t after = GetThreadHeapAllocationCount();
    delete single;
    EXPECT_EQ(after, before + 1);
}
