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
#include <vector>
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

TEST_F(RunLoopAllocationTest, ASteadyTurnOfBlocksSourcesTimersAndALinkAllocatesNothingOnceWarm)
{
    // What a frame's turns hold: a queued block per turn (queued again by
    // the link's tick, as the shell queues each frame), two sources with
    // captures too large to live inside their callables, a repeating timer
    // and a perform queued anew by each turn.
    int blocks = 0;
    int polls = 0;
    int timers = 0;
    int performs = 0;
    const double padding[4] = {1.0, 2.0, 3.0, 4.0};
    m_Loop.AddSource([&polls, padding] { polls += padding[0] > 0.0 ? 1 : 0; return 0; });
    m_Loop.AddSource([&polls, padding] { polls += padding[1] > 0.0 ? 1 : 0; return 0; });
    m_Loop.AddTimer(0.0, true, [&timers] { ++timers; });
    CADisplayLink link([this, &blocks](CADisplayLink&) { m_Loop.DispatchAsync([&blocks] { ++blocks; }); });
    link.SetPaced(false);
    link.AddToRunLoop(m_Loop);
    const auto turn = [&] {
        m_Loop.PerformAfterDelay(0.0, [&performs] { ++performs; });
        m_Loop.RunOnce();
    };
    for (int i = 0; i < 3; ++i)
        turn();
    const long before = Allocations();
    const int blocksBefore = blocks;
    for (int i = 0; i < 20; ++i)
        turn();
    EXPECT_EQ(Allocations(), before) << "the queue, the sources, the timer and the link ran from kept storage";
    EXPECT_EQ(blocks - blocksBefore, 20) << "one queued block ran each turn";
    EXPECT_EQ(polls, 2 * 23);
    EXPECT_EQ(timers, 23);
    EXPECT_EQ(performs, 23);
    link.Invalidate();
}

TEST_F(RunLoopAllocationTest, ASourceOrTimerThatRemovesItselfWhileItRunsFinishesItsCall)
{
    // The callables of a turn stay alive while they run: what they capture
    // is still theirs after they removed themselves.
    int64_t sourceToken = 0;
    int64_t timerToken = 0;
    std::vector<int> seen;
    const std::vector<int> sourceValues = {1, 2, 3};
    const std::vector<int> timerValues = {4, 5};
    sourceToken = m_Loop.AddSource([this, &sourceToken, &seen, sourceValues] {
        m_Loop.RemoveSource(sourceToken);
        seen.insert(seen.end(), sourceValues.begin(), sourceValues.end());
        return 1;
    });
    timerToken = m_Loop.AddTimer(0.0, true, [this, &timerToken, &seen, timerValues] {
        m_Loop.RemoveTimer(timerToken);
        seen.insert(seen.end(), timerValues.begin(), timerValues.end());
    });
    EXPECT_EQ(m_Loop.RunOnce(), 2);
    EXPECT_EQ(m_Loop.RunOnce(), 0) << "both removed themselves";
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
}
