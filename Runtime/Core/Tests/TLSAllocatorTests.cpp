/*
 * Checks an allocator that forwards each call to the StackAllocator attached to the calling
 * thread. Tests attach a stack, allocate and free through m_Temp, and compare the answers with the
 * stack's own state. Ownership depends on the calling thread, while the byte totals add up the
 * listed stacks of several threads. A stack is detached by the thread that attached it, after its
 * blocks are freed.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
// Stacks are attached the way the memory manager does it: allocated under
// "Manager", which is where the thread-temporary allocator frees them.
StackAllocator* NewStack(size_t size)
{
    void* memory = AllocateWithLabel(sizeof(StackAllocator), 16, kMemManager, 0, "", __LINE__);
    // The object is built in separately allocated memory, so a plain delete would not match:
    // destroying it and freeing the memory are two steps.
    return new (memory) StackAllocator(size, "ALLOC_TEMP_THREAD");
}

// The thread-local key is process-wide and only one instance may exist, and
// once the engine runs that instance is its temporary allocator: these tests
// need a process in which the engine was never started.
class TLSAllocatorIsolatedTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test and destroys the old one first, so there is one
    // instance at a time.
    TLSAllocator<StackAllocator> m_Temp{"ALLOC_TEMP_THREAD"};
};

// Lets a group of threads hold their state until the test has looked at it.
class ThreadReleaseGate
{
public:
    // The flag changes under the mutex, so a thread between its check and its sleep cannot miss
    // the wake-up. The gate stays open afterwards.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate covers spurious wake-ups and threads that arrive after Open, which do not
        // block.
        m_Changed.wait(lock, [this] { return m_Open; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Open = false;
};
}

TEST_F(TLSAllocatorIsolatedTest, ThreadWithoutAStackGetsNothing)
{
    EXPECT_FALSE(m_Temp.IsAvailableToThread());
    EXPECT_EQ(m_Temp.GetCurrentAllocator(), nullptr);
    EXPECT_EQ(m_Temp.Allocate(16, 16), nullptr);
    int local = 0;
    // The address of a local is a pointer that this allocator did not hand out. It must be refused
    // without being touched.
    EXPECT_EQ(m_Temp.Reallocate(&local, 32, 16), nullptr);
    EXPECT_FALSE(m_Temp.TryDeallocate(&local));
    EXPECT_FALSE(m_Temp.OwnsBlock(&local));
    EXPECT_EQ(m_Temp.UsedBytes(), 0u);
    EXPECT_EQ(m_Temp.ReservedBytes(), 0u);
}

TEST_F(TLSAllocatorIsolatedTest, AttachedStackServesItsThread)
{
    StackAllocator* stack = NewStack(8192);
    m_Temp.AttachThread(stack);
    EXPECT_TRUE(m_Temp.IsAvailableToThread());
    EXPECT_EQ(m_Temp.GetCurrentAllocator(), stack);

    char* a = static_cast<char*>(m_Temp.Allocate(100, 16));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(stack->InBlock(a));
    EXPECT_TRUE(m_Temp.OwnsBlock(a));
    EXPECT_EQ(m_Temp.BlockSize(a), 100u);
    EXPECT_EQ(m_Temp.BlockHeader(a), nullptr);
    EXPECT_TRUE(m_Temp.VerifyHeap());
    EXPECT_EQ(m_Temp.UsedBytes(), 100u);
    // The one live block adds 16 bytes of overhead: 100 + 16 = 116.
    EXPECT_EQ(m_Temp.UsedBytesWithOverhead(), 116u);
    EXPECT_EQ(m_Temp.ReservedBytes(), 8192u);

    char* grown = static_cast<char*>(m_Temp.Reallocate(a, 300, 16));
    // The only block on the stack grows in place: the pointer stays the same and the usage becomes
    // 300, not 100 + 300.
    EXPECT_EQ(grown, a);
    EXPECT_EQ(m_Temp.UsedBytes(), 300u);

    int local = 0;
    EXPECT_EQ(m_Temp.Reallocate(&local, 10, 16), nullptr) << "not the stack's block";
    EXPECT_FALSE(m_Temp.TryDeallocate(&local));
    EXPECT_TRUE(m_Temp.TryDeallocate(grown));
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_FALSE(m_Temp.OwnsBlock(grown)) << "nothing lives on the stack";

    m_Temp.DetachThread();
    EXPECT_FALSE(m_Temp.IsAvailableToThread());
    // A detached stack no longer counts towards the totals.
    EXPECT_EQ(m_Temp.ReservedBytes(), 0u);
}

TEST_F(TLSAllocatorIsolatedTest, OverflowBlocksAreFoundThroughTheStack)
{
    // The stack is far smaller than the blocks requested below, so they must be placed outside it.
    m_Temp.AttachThread(NewStack(256));
    void* big = m_Temp.Allocate(4000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(m_Temp.OwnsBlock(big));
    EXPECT_EQ(m_Temp.BlockSize(big), 4000u);
    void* bigger = m_Temp.Reallocate(big, 8000, 16);
    ASSERT_NE(bigger, nullptr);
    // 8000 and not 12000: after the move the old block no longer counts.
    EXPECT_EQ(m_Temp.GetCurrentAllocator()->OverflowBytes(), 8000);
    EXPECT_TRUE(m_Temp.TryDeallocate(bigger));
    EXPECT_EQ(m_Temp.GetCurrentAllocator()->OverflowBytes(), 0);
    m_Temp.DetachThread();
}

TEST_F(TLSAllocatorIsolatedTest, ABlockOfOneThreadIsNotOwnedFromAnother)
{
    m_Temp.AttachThread(NewStack(4096));
    void* mine = m_Temp.Allocate(64, 16);
    // Both start as true, so the checks fail unless the thread really stores false.
    bool otherOwns = true, otherFreed = true;
    std::thread other([&] {
        // The second thread gets a stack of its own, so the refusals below come from a lookup and
        // not from having no stack.
        m_Temp.AttachThread(NewStack(4096));
        otherOwns = m_Temp.OwnsBlock(mine);
        otherFreed = m_Temp.TryDeallocate(mine);
        m_Temp.DetachThread();
    });
    // The join also makes the thread's writes to the two flags visible, so they need not be
    // atomic.
    other.join();
    EXPECT_FALSE(otherOwns);
    EXPECT_FALSE(otherFreed);
    // The refused attempt must have left the block intact for its owner.
    EXPECT_TRUE(m_Temp.TryDeallocate(mine));
    m_Temp.DetachThread();
}

TEST_F(TLSAllocatorIsolatedTest, StatisticsSumTheFirst128ThreadsOnly)
{
    const int kListed = TLSAllocator<StackAllocator>::kMaxThreadSlots;
    const size_t kBlock = 1024;
    ThreadReleaseGate release;
    std::atomic<int> attached{0};
    std::vector<std::thread> threads;
    size_t expectedUsed = 0;
    for (int i = 0; i < kListed; ++i)
    {
        // Each thread allocates a different size, so a stack left out of the total shows. With 128
        // threads the sum is 128 * 129 / 2 = 8256.
        expectedUsed += i + 1;
        // `i` is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            m_Temp.AttachThread(NewStack(kBlock));
            void* p = m_Temp.Allocate(i + 1, 16);
            // Counted after the allocation, so the totals are complete once the count reaches
            // kListed.
            attached.fetch_add(1);
            release.Wait();
            m_Temp.TryDeallocate(p);
            m_Temp.DetachThread();
        });
    }
    // The extra thread must not start before every slot is taken, or it could get a listed one.
    while (attached.load() < kListed)
        std::this_thread::yield();
    EXPECT_EQ(m_Temp.UsedBytes(), expectedUsed);
    EXPECT_EQ(m_Temp.ReservedBytes(), kListed * kBlock);

    bool servedUnlisted = false;
    std::thread extra([&] {
        m_Temp.AttachThread(NewStack(kBlock));
        void* p = m_Temp.Allocate(500, 16);
        // Being unlisted affects only the statistics: the thread can still allocate and own
        // blocks.
        servedUnlisted = p != nullptr && m_Temp.OwnsBlock(p);
        EXPECT_EQ(m_Temp.UsedBytes(), expectedUsed) << "the 129th stack is not listed";
        EXPECT_EQ(m_Temp.ReservedBytes(), kListed * kBlock);
        m_Temp.TryDeallocate(p);
        m_Temp.DetachThread();
    });
    extra.join();
    EXPECT_TRUE(servedUnlisted);

    release.Open();
    // The gate must be open before the joins, as the threads wait on it before they finish.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(m_Temp.UsedBytes(), 0u);
    EXPECT_EQ(m_Temp.ReservedBytes(), 0u);
}

TEST(TLSAllocatorInstancesIsolatedTest, OnlyOneInstanceIsAllowed)
{
    TestSupport::LogCapture capture;
    const std::string message = "Only one instance of the TLS allocator is allowed because of TLS implementation";
    {
        TLSAllocator<StackAllocator> first("first");
        EXPECT_FALSE(capture.HasError(message));
        TLSAllocator<StackAllocator> second("second");
        EXPECT_TRUE(capture.HasError(message));
    }
    // The earlier error is still in the capture, so a new one can only be noticed by a growing
    // count. Both instances were destroyed at the end of the block above.
    size_t logged = capture.Count();
    TLSAllocator<StackAllocator> again("again");
    EXPECT_EQ(capture.Count(), logged) << "the count drops with each destroyed instance";
}
