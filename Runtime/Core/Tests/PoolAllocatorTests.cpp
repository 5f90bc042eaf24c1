/*
 * Exercises a fixed-size block pool by watching what it takes from and returns to the heap behind
 * it. Each memory label used here is registered to an allocator that counts, refuses or reports,
 * so a pool given that label reveals its chunk traffic through block counts, null results or text
 * on stderr. The counting heap outlives single tests, so tests compare against a baseline read at
 * their start. The last parts cover pools destroyed from the static list, by a direct call or at
 * process exit, and memory poisoning where it is compiled in.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"
#include "Runtime/Core/Memory/PoolAllocator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
const MemoryLabel kCountedLabel = static_cast<MemoryLabel>(300);
const MemoryLabel kRefusedLabel = static_cast<MemoryLabel>(301);
const MemoryLabel kReportedLabel = static_cast<MemoryLabel>(302);

// Refuses everything: a chunk request under its label fails.
class RefusingAllocator : public BaseAllocator
{
public:
    RefusingAllocator() : BaseAllocator("refusing") {}
    void* Allocate(size_t, int) override { return nullptr; }
    void Deallocate(void*) override {}
    bool OwnsBlock(const void*) const override { return false; }
};

// Says on stderr when a block of its label is freed, so a child process can
// show what its exit did.
class ReportingAllocator : public BaseAllocator
{
public:
    ReportingAllocator() : BaseAllocator("reporting") {}
    void* Allocate(size_t size, int align) override { return m_Heap.Allocate(size, align); }
    void Deallocate(void* p) override
    {
        // The exit test matches this text in the child's stderr, so the two strings have to change
        // together.
        std::fprintf(stderr, "reporting allocator freed a block\n");
        m_Heap.Deallocate(p);
    }
    bool OwnsBlock(const void* p) const override { return m_Heap.OwnsBlock(p); }

private:
    DynamicHeapAllocator<LowLevelAllocator> m_Heap{64 * 1024, 0, true, "reported"};
};

// Labels whose blocks the tests can count, served once the engine is set up.
class PoolAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        // The static locals are built on the first SetUp and not deleted, so the labels keep
        // pointing at live allocators after a fixture is gone. Registering them again for later
        // tests passes the same pointers.
        static DynamicHeapAllocator<LowLevelAllocator>* counted =
            new DynamicHeapAllocator<LowLevelAllocator>(1024 * 1024, 0, true, "counted");
        static RefusingAllocator* refusing = new RefusingAllocator();
        m_Counted = counted;
        MemoryManager::RegisterCustomLabelAllocator(kCountedLabel, counted);
        MemoryManager::RegisterCustomLabelAllocator(kRefusedLabel, refusing);
    }

    // Builds the pool by placement new in labelled memory, so plain delete is no match for it.
    // Callers hand it to the shutdown list and let DestroyStaticPoolList end it.
    static PoolAllocator* NewStaticPool(int blockSize, int chunkSize, MemoryLabel label)
    {
        void* memory = AllocateWithLabel(sizeof(PoolAllocator), 16, kMemPoolAlloc, 0, "", __LINE__);
        return new (memory) PoolAllocator(true, "static pool", blockSize, chunkSize, label);
    }

    BaseAllocator* m_Counted = nullptr;
};
}

// Sizes below 8 are raised to 8, yet 12 stays 12, so there is no rounding to a multiple of 8.
// Blocks per chunk is the whole quotient: 4096 / 12 gives 341 with 4 bytes left over.
TEST(PoolAllocatorLayout, SmallBlockSizesBecomeEight)
{
    struct Case { int requested; int stored; int perChunk; };
    for (Case c : std::vector<Case>{{0, 8, 512}, {1, 8, 512}, {4, 8, 512}, {8, 8, 512}, {12, 12, 341},
                                    {24, 24, 170}, {4096, 4096, 1}})
    {
        PoolAllocator pool(false, "layout", c.requested, 4096, kMemDefault);
        EXPECT_EQ(pool.GetBlockSize(), c.stored) << c.requested;
        EXPECT_EQ(pool.GetChunkSize(), 4096);
        EXPECT_EQ(pool.GetBlocksPerChunk(), c.perChunk) << c.requested;
        EXPECT_EQ(pool.GetChunkCount(), 0u) << "no memory before the first allocation";
        EXPECT_STREQ(pool.GetName(), "layout");
    }
    PoolAllocator unnamed(false, nullptr, 16, 4096, kMemDefault);
    EXPECT_STREQ(unnamed.GetName(), "");
}

TEST(PoolAllocatorLayout, ChunkSmallerThanABlockIsRaisedWithAnError)
{
    // The capture has to exist before the pool, because the error is logged while the pool is
    // constructed.
    TestSupport::LogCapture capture;
    PoolAllocator pool(false, "bad", 64, 32, kMemDefault);
    EXPECT_EQ(pool.GetChunkSize(), 64);
    EXPECT_EQ(pool.GetBlocksPerChunk(), 1);
    EXPECT_FALSE(capture.Entries().empty());
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    // A 64-byte chunk holds one 64-byte block, so two live blocks need two chunks.
    EXPECT_EQ(pool.GetChunkCount(), 2u);
}

// 170 blocks of 24 bytes take 4080 bytes; the 16 left over cannot hold another, so request 171
// needs a second chunk.
TEST_F(PoolAllocatorTest, TwentyFourByteBlocksFillA4096ByteChunkWith170)
{
    PoolAllocator pool(false, "events", 24, 4096, kCountedLabel);
    std::vector<char*> blocks;
    for (int i = 0; i < 170; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate()));
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    for (int i = 1; i < 170; ++i)
        EXPECT_EQ(blocks[i], blocks[0] + 24 * i) << "new blocks go out in address order";
    EXPECT_TRUE(m_Counted->OwnsBlock(blocks[0]));

    char* next = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    // The heap may place the new chunk below or above the first, so both sides of its 4096 bytes
    // are accepted.
    EXPECT_TRUE(next < blocks[0] || next >= blocks[0] + 4096) << "the 171st block comes from a new chunk";
}

TEST_F(PoolAllocatorTest, FreedBlocksComeBackLastInFirstOut)
{
    PoolAllocator pool(false, "lifo", 32, 4096, kCountedLabel);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Freeing null must leave the free list as it is: b, freed last, still comes back first, then
    // a.
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
    // c was not freed, so with the free list empty this has to be a block not handed out before.
    EXPECT_NE(pool.Allocate(), c);
}

TEST_F(PoolAllocatorTest, FreeingTheLastFreedBlockAgainIsRefused)
{
    TestSupport::LogCapture capture;
    PoolAllocator pool(false, "twice", 32, 4096, kCountedLabel);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(a);
    EXPECT_TRUE(capture.HasError("PoolAllocator 'twice': block freed twice"));
    // Had the second free been accepted, a would be on the list twice and both calls would return
    // it, giving two owners the same memory.
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a) << "the block went onto the free list once";
    EXPECT_NE(second, b);
}

TEST_F(PoolAllocatorTest, RequestsUpToTheBlockSizeAreServedLargerOnesRefused)
{
    TestSupport::LogCapture capture;
    PoolAllocator pool(false, "sized", 24, 4096, kCountedLabel);
    EXPECT_NE(pool.AllocateSize(1), nullptr);
    EXPECT_NE(pool.AllocateSize(24), nullptr);
    // Checked before the request for 25 bytes, since that refusal logs an error of its own.
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_EQ(pool.AllocateSize(25), nullptr);
    EXPECT_TRUE(capture.HasError("requested larger amount than block size! requested: 25, blocksize: 24"));
}

TEST_F(PoolAllocatorTest, ReleaseAllChunksReturnsEverythingAndStartsAfresh)
{
    size_t baseline = m_Counted->BlockCount();
    PoolAllocator pool(false, "release", 24, 4096, kCountedLabel);
    for (int i = 0; i < 171; ++i)
        pool.Allocate();
    EXPECT_EQ(m_Counted->BlockCount(), static_cast<int>(baseline) + 3) << "two chunks and the chunk array";
    pool.ReleaseAllChunks();
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    EXPECT_EQ(m_Counted->BlockCount(), static_cast<int>(baseline));

    // Releasing the chunks leaves the pool usable: the next request fetches a new chunk.
    void* fresh = pool.Allocate();
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    pool.Destroy();
    EXPECT_EQ(m_Counted->BlockCount(), static_cast<int>(baseline));
    // A second Destroy must give nothing back, and the destructor still runs on this pool at the
    // end of the test.
    pool.Destroy();
    EXPECT_EQ(m_Counted->BlockCount(), static_cast<int>(baseline));
}

TEST_F(PoolAllocatorTest, DestructorReturnsTheChunks)
{
    size_t baseline = m_Counted->BlockCount();
    {
        // 1000 / 100 gives 10 blocks a chunk, so 25 blocks need three. The inner scope ends the
        // pool before the count is read.
        PoolAllocator pool(false, "scoped", 100, 1000, kCountedLabel);
        for (int i = 0; i < 25; ++i)
            pool.Allocate();
        EXPECT_EQ(pool.GetChunkCount(), 3u);
    }
    EXPECT_EQ(m_Counted->BlockCount(), static_cast<int>(baseline));
}

TEST_F(PoolAllocatorTest, RefusedChunkLogsOutOfMemoryAndGivesNull)
{
    TestSupport::LogCapture capture;
    PoolAllocator pool(false, "refused", 24, 4096, kRefusedLabel);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_TRUE(capture.HasError("out of memory!"));
    // The failed request must not leave an entry behind for a chunk that does not exist.
    EXPECT_EQ(pool.GetChunkCount(), 0u);
}

TEST_F(PoolAllocatorTest, ShutdownCallbackDestroysTheStaticPools)
{
    size_t baseline = m_Counted->BlockCount();
    PoolAllocator* first = NewStaticPool(24, 4096, kCountedLabel);
    PoolAllocator* second = NewStaticPool(64, 32768, kCountedLabel);
    for (PoolAllocator* pool : {first, second})
    {
        PoolAllocator::AddToShutdownList(pool);
        pool->Allocate();
    }
    // Each pool holds one chunk and one chunk array, hence four blocks for the two.
    EXPECT_EQ(m_Counted->BlockCount(), static_cast<int>(baseline) + 4);
    DestroyStaticPoolList();
    EXPECT_EQ(m_Counted->BlockCount(), static_cast<int>(baseline)) << "both pools gave their chunks back";
    DestroyStaticPoolList(); // the list is gone: nothing to do
    CreateStaticPoolList();
    PoolAllocator::AddToShutdownList(NewStaticPool(24, 4096, kCountedLabel));
    DestroyStaticPoolList();
}

TEST(PoolAllocatorShutdown, ProcessExitDestroysTheStaticPools)
{
    // The statement runs in a child process, and its stderr must match the pattern. "exiting" is
    // printed just before std::exit, so a free reported after it comes from the exit itself; the
    // middle of the pattern lets other output pass between the two.
    EXPECT_EXIT(
        {
            RuntimeInitialize();
            MemoryManager::RegisterCustomLabelAllocator(kReportedLabel, new ReportingAllocator());
            void* memory = AllocateWithLabel(sizeof(PoolAllocator), 16, kMemPoolAlloc, 0, "", __LINE__);
            PoolAllocator* pool = new (memory) PoolAllocator(true, "static", 24, 4096, kReportedLabel);
            PoolAllocator::AddToShutdownList(pool);
            pool->Allocate();
            std::fprintf(stderr, "exiting\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "exiting\n(.|\n)*reporting allocator freed a block");
}

#if ORVEL_MEMORY_POISONING
TEST_F(PoolAllocatorTest, UseAfterFreeIsCaughtBySanitizer)
{
    PoolAllocator pool(false, "poisoned", 32, 4096, kCountedLabel);
    char* a = static_cast<char*>(pool.Allocate());
    char* b = static_cast<char*>(pool.Allocate());
    pool.Deallocate(a);
    // The last byte of b stays writable although its neighbour a has been freed.
    b[31] = 1;
    EXPECT_DEATH(a[0] = 1, "use-after-poison");
    EXPECT_DEATH(a[20] = 1, "use-after-poison");
    // b + 40 lies 8 bytes into the third block, which was not handed out. Each death check writes
    // in a child process, so the parent's blocks stay unchanged.
    EXPECT_DEATH(b[40] = 1, "use-after-poison") << "blocks never handed out are poisoned too";
}
#endif
