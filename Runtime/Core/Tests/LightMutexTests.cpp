#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "Runtime/Core/Threads/LightMutex.h"

namespace
{
// Compiles only while the lock is constant-initialised: it must be usable by
// static constructors that run before it would otherwise be built.
constinit LightMutex g_StaticLock;

bool TryLockFromOtherThread(LightMutex& mutex)
{
    bool taken = false;
    std::thread other([&] {
        taken = mutex.TryLock();
        if (taken)
            mutex.Unlock();
    });
    other.join();
    return taken;
}

bool IsLockedFromOtherThread(LightMutex& mutex)
{
    bool locked = false;
    std::thread other([&] { locked = mutex.IsLocked(); });
    other.join();
    return locked;
}
} // namespace

TEST(LightMutex, IsRecursiveAndFreeOnlyAfterAsManyUnlocksAsLocks)
{
    LightMutex& mutex = g_StaticLock;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock()); // a third time, without waiting
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
    // Free again for this thread too, from the start.
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST(LightMutex, IsLockedIsTrueOnlyWhileAnotherThreadHoldsIt)
{
    LightMutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    EXPECT_FALSE(mutex.IsLocked()) << "the holder itself must see false";
    EXPECT_TRUE(IsLockedFromOtherThread(mutex));
    mutex.Unlock();
    EXPECT_FALSE(IsLockedFromOtherThread(mutex));
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

// Held long enough for the waiters to stop spinning and sleep: the release
// must wake every one of them in turn.
TEST(LightMutex, SleepingWaitersAreWokenByTheRelease)
{
    LightMutex mutex;
    std::atomic<int> acquired{0};
    mutex.Lock();
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            LightMutexLock lock(mutex);
            acquired.fetch_add(1);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(acquired.load(), 0);
    mutex.Unlock();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(acquired.load(), 3);
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(LightMutex, GuardsACounterAcrossThreadsWithNestedLocks)
{
    LightMutex mutex;
    long counter = 0;
    const int kThreads = 4;
    const int kIncrements = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                LightMutexLock outer(mutex);
                // A read, a pause and a write under a nested lock: lost
                // updates show when an inner unlock frees the lock too early.
                const long value = counter;
                {
                    LightMutexLock inner(mutex);
                    if ((i & 1023) == 0)
                        std::this_thread::yield();
                }
                counter = value + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kIncrements);
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}
