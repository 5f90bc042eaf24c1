/*
 * Checks a recursive mutex and its scope guard, both from the holding thread and from others. A
 * recursive mutex answers its holder differently, so two helpers put their question on a
 * short-lived thread and join it before returning. Each test has its own mutex, and no state
 * passes between them.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// Answers TryLock/IsLocked as seen from a thread that does not hold the mutex.
bool TryLockFromOtherThread(Mutex& mutex)
{
    bool taken = false;
    std::thread other([&] {
        taken = mutex.TryLock();
        // A successful try is undone on the thread that made it, so the probe leaves the mutex as
        // it found it.
        if (taken)
            mutex.Unlock();
    });
    other.join();
    return taken;
}

bool IsLockedFromOtherThread(Mutex& mutex)
{
    bool locked = false;
    std::thread other([&] { locked = mutex.IsLocked(); });
    other.join();
    return locked;
}
} // namespace

TEST(Mutex, IsRecursiveAndFreeOnlyAfterAsManyUnlocksAsLocks)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());  // a third time, without waiting
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    mutex.Unlock();
    mutex.Unlock();
    // Three holds less two unlocks leave one, so others are still refused.
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(Mutex, IsLockedIsTrueOnlyWhileAnotherThreadHoldsIt)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());

    mutex.Lock();
    EXPECT_FALSE(mutex.IsLocked()) << "the holder itself must see false";
    EXPECT_TRUE(IsLockedFromOtherThread(mutex));
    mutex.Unlock();

    EXPECT_FALSE(IsLockedFromOtherThread(mutex));
    // Asking must not leave the mutex taken.
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(Mutex, LockWaitsForTheHolder)
{
    Mutex mutex;
    std::atomic<bool> acquired{false};
    mutex.Lock();
    std::thread waiter([&] {
        mutex.Lock();
        acquired = true;
        mutex.Unlock();
    });
    // Gives the waiter time to reach Lock. A slow start cannot fail the test, only make it prove
    // less.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired.load());
    mutex.Unlock();
    waiter.join();
    EXPECT_TRUE(acquired.load());
}

TEST(Mutex, MutexLockGuardsACounterAcrossThreads)
{
    Mutex mutex;
    long counter = 0;
    const int kThreads = 4;
    const int kIncrements = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                MutexLock lock(mutex);
                // A read, a pause and a write: lost updates show without the lock.
                const long value = counter;
                if ((i & 1023) == 0)
                    std::this_thread::yield();
                counter = value + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 50000 steps must give exactly 200000; one lost update makes it less.
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kIncrements);
    EXPECT_TRUE(TryLockFromOtherThread(mutex)) << "the guard must unlock when it goes out of scope";
}
