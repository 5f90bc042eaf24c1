// The C-library allocator behind operator new and delete.
#include <gtest/gtest.h>
#include <malloc.h>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/OrvelDefaultAllocator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"

namespace
{
// Expects zero from all the counters whether or not blocks are live. Callers use it in both
// states, so a counter that moves up and back down again is caught too.
void ExpectNoStatistics(const IphoneNewLabelAllocator& allocator)
{
    EXPECT_EQ(0u, allocator.UsedBytes());
    EXPECT_EQ(0u, allocator.ReservedBytes());
    EXPECT_EQ(0u, allocator.PeakUsedBytes());
    EXPECT_EQ(0u, allocator.UsedBytesWithOverhead());
    EXPECT_EQ(0, allocator.BlockCount());
}
} // namespace

TEST(MemoryIphoneNewLabelAllocator, OwnsBlockIsSafeForAnyAddress)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    OrvelDefaultAllocator<LowLevelAllocator> general("GENERAL");
    void* mine = allocator.Allocate(40, 16);
    // This block comes from the same C library heap that serves the allocator, so ownership cannot
    // be told from the address range alone.
    void* plain = std::malloc(40);
    void* generalBlock = general.Allocate(40, 16);
    int onStack = 0;
    static int inData = 0;

    EXPECT_TRUE(allocator.OwnsBlock(mine));
    EXPECT_FALSE(allocator.OwnsBlock(plain));
    EXPECT_FALSE(allocator.OwnsBlock(generalBlock));
    EXPECT_FALSE(allocator.OwnsBlock(&onStack));
    EXPECT_FALSE(allocator.OwnsBlock(&inData));
    EXPECT_FALSE(allocator.OwnsBlock(nullptr));
    // Small and arbitrary numbers may point at unmapped memory. The answer therefore cannot come
    // from reading a header in front of the address, which could fault.
    EXPECT_FALSE(allocator.OwnsBlock(reinterpret_cast<void*>(uintptr_t(0x10))));
    EXPECT_FALSE(allocator.OwnsBlock(reinterpret_cast<void*>(uintptr_t(0x7ff0deadbee0))));
    // Size queries on addresses the allocator does not own answer 0 instead of passing them on to
    // the C library.
    EXPECT_EQ(0u, allocator.BlockSize(plain));
    EXPECT_EQ(0u, allocator.MallocBlockSize(&onStack));

    // After this call the address is used just as a number. It must stop counting as owned once
    // the block is given back.
    allocator.Deallocate(mine);
    EXPECT_FALSE(allocator.OwnsBlock(mine));
    general.Deallocate(generalBlock);
    std::free(plain);
}

TEST(MemoryIphoneNewLabelAllocator, KeepsNoStatistics)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    std::vector<void*> blocks;
    for (size_t size : {1, 16, 100, 5000, 300000})
        blocks.push_back(allocator.Allocate(size, 16));
    // Growing from 1 to 64 bytes may move the block, so the slot takes the returned address before
    // the clean-up loop runs.
    blocks[0] = allocator.Reallocate(blocks[0], 64, 16);
    ExpectNoStatistics(allocator);
    for (void* p : blocks)
        allocator.Deallocate(p);
    ExpectNoStatistics(allocator);
}

TEST(MemoryIphoneNewLabelAllocator, BlockSizeIsTheCLibrarysUsableSize)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    // The list covers alignments below, at and above 16, up to 4096, so that over-aligned blocks
    // are held to the same size rule.
    for (int align : {4, 8, 16, 64, 4096})
    {
        void* p = allocator.Allocate(100, align);
        ASSERT_NE(nullptr, p);
        EXPECT_TRUE(IsAligned(p, align));
        EXPECT_EQ(malloc_usable_size(p), allocator.BlockSize(p));
        EXPECT_EQ(allocator.BlockSize(p), allocator.MallocBlockSize(p));
        // The usable size may exceed the 100 bytes requested, hence a lower bound instead of
        // equality.
        EXPECT_GE(allocator.BlockSize(p), 100u);
        allocator.Deallocate(p);
    }
}

TEST(MemoryIphoneNewLabelAllocator, ReallocateToZeroGoesThroughRealloc)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    for (int align : {8, 16})
    {
        void* p = allocator.Allocate(64, align);
        // Like realloc(p, 0) in the C library: the block is released, null comes back.
        EXPECT_EQ(nullptr, allocator.Reallocate(p, 0, align));
        EXPECT_FALSE(allocator.OwnsBlock(p));
    }
    // realloc(null, 0) is malloc(0): a block of its own.
    void* fresh = allocator.Reallocate(nullptr, 0, 8);
    // The C library may answer a request for zero bytes with null or with a block. Both are
    // accepted, but a block must be owned and has to be released.
    if (fresh != nullptr)
    {
        EXPECT_TRUE(allocator.OwnsBlock(fresh));
        allocator.Deallocate(fresh);
    }
}

TEST(MemoryIphoneNewLabelAllocator, ReallocateKeepsContentsAndMovesOwnership)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    const struct
    {
        int align;
        size_t from;
        // The cases grow, shrink and keep the size, under small and large alignments. Alignment 64
        // goes beyond what plain realloc promises, so the result's address is checked as well as
        // its contents.
        size_t to;
    } cases[] = {{16, 100, 5000}, {16, 5000, 50}, {64, 200, 200}, {8, 100, 100000}, {4, 3000, 30}};
    for (const auto& c : cases)
    {
        unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(c.from, c.align));
        // The pattern is i * 13 cut to a byte, so index 20 holds 260 - 256 = 4. As 13 is odd, the
        // values repeat only after 256 bytes, and contents shifted by less than that are noticed.
        for (size_t i = 0; i < c.from; ++i)
            p[i] = static_cast<unsigned char>(i * 13);
        unsigned char* q = static_cast<unsigned char*>(allocator.Reallocate(p, c.to, c.align));
        ASSERT_NE(nullptr, q);
        EXPECT_TRUE(IsAligned(q, c.align));
        EXPECT_TRUE(allocator.OwnsBlock(q));
        // The block may be resized in place. Then p and q are the same address, which is still
        // owned, so the check applies only after a move.
        if (q != p)
        {
            EXPECT_FALSE(allocator.OwnsBlock(p));
        }
        // Only the bytes present in both sizes are defined: 100 when growing from 100 to 5000, 50
        // when shrinking from 5000 to 50.
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(static_cast<unsigned char>(i * 13), q[i]) << "align " << c.align << " at " << i;
        allocator.Deallocate(q);
    }
}

TEST(MemoryIphoneNewLabelAllocator, ForeignAddressesAreRefusedWithAnError)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    void* plain = std::malloc(32);
    TestSupport::LogCapture capture;
    allocator.Deallocate(plain);
    EXPECT_EQ(nullptr, allocator.Reallocate(plain, 64, 8));
    // One error for the refused free and one for the refused reallocation. Neither call may
    // release the block.
    EXPECT_EQ(2u, capture.Count());
    // Still the C library's block: the sanitizer run reports a double free otherwise.
    std::free(plain);
}

TEST(MemoryIphoneNewLabelAllocator, ThreadsShareOneAllocator)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    std::vector<std::thread> threads;
    // Each thread writes its own element and the main thread reads them after the joins, so plain
    // integers are enough. The failures are counted here and checked on the main thread.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop changes it while earlier threads are running.
        threads.emplace_back([&, t] {
            std::vector<void*> live;
            for (int i = 0; i < 3000; ++i)
            {
                live.push_back(allocator.Allocate(16 + (i % 200), 16));
                // Every second round frees a block from the middle of the list, so blocks are not
                // released in the order they were made. Of the 3000 allocated, 1500 are left for
                // the loop below.
                if (i % 2 == 1)
                {
                    void* p = live[live.size() / 2];
                    failures[t] += allocator.OwnsBlock(p) ? 0 : 1;
                    allocator.Deallocate(p);
                    live.erase(live.begin() + live.size() / 2);
                }
            }
            for (void* p : live)
            {
                failures[t] += allocator.OwnsBlock(p) ? 0 : 1;
                allocator.Deallocate(p);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(0, failures[t]) << "thread " << t;
}

TEST(MemoryIphoneNewLabelAllocator, DeallocateIfOwnedFreesOnlyItsOwnBlocksAndReportsNothing)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    void* mine = allocator.Allocate(48, 16);
    void* plain = std::malloc(48);
    ASSERT_NE(nullptr, mine);

    TestSupport::LogCapture capture;
    EXPECT_FALSE(allocator.DeallocateIfOwned(plain));
    EXPECT_FALSE(allocator.DeallocateIfOwned(nullptr));
    // The two refused calls must have left the allocator's own block alone.
    EXPECT_TRUE(allocator.OwnsBlock(mine));
    EXPECT_TRUE(allocator.DeallocateIfOwned(mine));
    EXPECT_FALSE(allocator.OwnsBlock(mine));
    // The address is no longer owned, so a repeated call answers false and does not free it a
    // second time.
    EXPECT_FALSE(allocator.DeallocateIfOwned(mine));
    EXPECT_EQ(0u, capture.Count());
    ExpectNoStatistics(allocator);
    // Still the C library's: the sanitizer run reports a double free otherwise.
    std::free(plain);
}
