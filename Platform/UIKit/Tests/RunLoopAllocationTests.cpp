// The main run loop lives as long as the process, across every engine run a
// test process makes, and the engine's operator new serves its storage from
// the allocators of the run in force. An idle turn must allocate nothing, and
// a reset must give back what the loop held: a block kept from one run and
// freed in a later one is never returned (that allocator is gone).
//
// This executable has the C++ runtime's operator new (the engine's is linked
// only above the platform layer): it is replaced here by a counting one.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include "Platform/UIKit/RunLoop.h"

namespace
{
std::atomic<long> s_Allocations{0};

void* CountedAllocation(size_t size)
{
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

long Allocations()
{
    return s_Allocations.load(std::memory_order_relaxed);
}
} // namespace

void* operator new(size_t size)
{
    return CountedAllocation(size);
}
void* operator new[](size_t size)
{
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace
{
class RunLoopAllocationTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Loop.Reset(); }
    void TearDown() override { m_Loop.Reset(); }
    RunLoop m_Loop;
};
} // namespace

TEST_F(RunLoopAllocationTest, AnIdleTurnAllocatesNothing)
{
    const long before = Allocations();
    EXPECT_EQ(m_Loop.RunOnce(), 0);
    EXPECT_EQ(m_Loop.RunOnce(), 0);
    EXPECT_EQ(Allocations(), before);
}

TEST_F(RunLoopAllocationTest, AfterATurnRanTheQueueTheNextIdleTurnAllocatesNothing)
{
    int ran = 0;
    m_Loop.DispatchAsync([&ran] { ++ran; });
    EXPECT_EQ(m_Loop.RunOnce(), 1);
    const long before = Allocations();
    EXPECT_EQ(m_Loop.RunOnce(), 0);
    EXPECT_EQ(Allocations(), before);
    EXPECT_EQ(ran, 1);
}

TEST_F(RunLoopAllocationTest, AResetLeavesNothingForTheNextTurnToFree)
{
    int ran = 0;
    m_Loop.DispatchAsync([&ran] { ++ran; });
    m_Loop.PerformAfterDelay(60.0, [&ran] { ++ran; });
    const int64_t source = m_Loop.AddSource([] { return 0; });
    EXPECT_NE(source, 0);
    m_Loop.Reset();
    // Nothing was left to run, and refilling starts from no storage: the
    // first block queued allocates the queue's storage anew.
    EXPECT_EQ(m_Loop.RunOnce(), 0);
    EXPECT_EQ(ran, 0);
    const long before = Allocations();
    m_Loop.DispatchAsync([&ran] { ++ran; });
    EXPECT_GT(Allocations(), before);
    EXPECT_EQ(m_Loop.RunOnce(), 1);
    EXPECT_EQ(ran, 1);
}
