/*
 * Checks a counting semaphore, a lock and the wrappers around the system's semaphore calls, using
 * real threads and real signals. That a thread blocks is shown by a flag or count that has not
 * moved after a short sleep; that it goes on, by WaitUntil or a join. Values that are not atomic
 * are read only after a join or after an atomic flag has published them. The failure paths end the
 * process, so they run in death tests, where a log handler copies the message to the standard
 * error that is matched.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SemaphoreCalls.h"

using TestSupport::LogCapture;
using TestSupport::WaitUntil;

TEST(Semaphore, CountsSignalsGivenBeforeTheWaits)
{
    Semaphore semaphore;
    for (int i = 0; i < 3; ++i)
        semaphore.Signal();
    std::atomic<int> passed{0};
    std::thread waiter([&] {
        for (int i = 0; i < 4; ++i)
        {
            semaphore.WaitForSignal();
            ++passed;
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return passed.load() == 3; }));
    // Gives a fourth wait that wrongly passes the time to show itself. A slow machine can make the
    // check miss that, but cannot make it fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(passed.load(), 3) << "a fourth wait must block: it starts at 0";
    // Also lets the waiter finish; without it the join would not return.
    semaphore.Signal();
    waiter.join();
    EXPECT_EQ(passed.load(), 4);
}

TEST(SemaphoreLock, ExcludesOtherThreadsUnderContention)
{
    SemaphoreLock lock;
    // A plain variable on purpose: only the lock keeps its updates apart.
    long counter = 0;
    const int kThreads = 4;
    const int kIncrements = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                lock.Lock();
                // Reading and writing back are separate steps, so two threads inside together
                // would read the same value and lose an increment. The yield, at i = 0, 256, 512
                // and so on, invites other threads to run while the lock is held. With no loss, 4
                // threads of 50000 give 200000.
                const long value = counter;
                if ((i & 255) == 0)
                    std::this_thread::yield();
                counter = value + 1;
                lock.Unlock();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kIncrements);
}

TEST(SemaphoreLock, TryLockTakesOnlyAFreeLock)
{
    SemaphoreLock lock;
    EXPECT_TRUE(lock.TryLock());
    // Starts as true, so the check below passes only if the other thread ran and its TryLock
    // returned false.
    std::atomic<bool> otherGotIt{true};
    std::thread other([&] { otherGotIt = lock.TryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt.load()) << "held by this thread";
    lock.Unlock();

    // A thread waiting in Lock gets the lock when it is released; TryLock
    // meanwhile fails and does not take the handover.
    lock.Lock();
    std::atomic<bool> waiterIn{false};
    std::atomic<bool> waiterLeaves{false};
    std::thread waiter([&] {
        lock.Lock();
        waiterIn = true;
        // The waiter keeps the lock until told to leave, so the second try is sure to meet a held
        // lock.
        while (!waiterLeaves)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.Unlock();
    });
    // Gives the waiter time to block in Lock, so that the release is a handover and not just a
    // free lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.Unlock();
    ASSERT_TRUE(WaitUntil([&] { return waiterIn.load(); }));
    std::thread tryer([&] { otherGotIt = lock.TryLock(); });
    tryer.join();
    EXPECT_FALSE(otherGotIt.load()) << "held by the waiter";
    waiterLeaves = true;
    waiter.join();
    EXPECT_TRUE(lock.TryLock()) << "free again";
    lock.Unlock();
}

TEST(SemaphoreLock, UnlockHandsTheLockToTheWaiter)
{
    SemaphoreLock lock;
    // Uncontended use first: it must leave nothing behind that lets a later
    // waiter through early.
    lock.Lock();
    lock.Unlock();

    lock.Lock();
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        lock.Lock();
        acquired = true;
        lock.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A signal left over from the uncontended use would have let the waiter in during the sleep.
    EXPECT_FALSE(acquired.load());
    lock.Unlock();
    waiter.join();
    EXPECT_TRUE(acquired.load());

    // Free again: a new holder gets it at once.
    std::thread later([&] {
        lock.Lock();
        lock.Unlock();
    });
    // A lock left taken by the handover would show as a hang here, not as a failed check.
    later.join();
}

namespace
{
// Changed in the handler, on the interrupted thread, and read on the test thread, hence atomic.
std::atomic<int> s_SignalsHandled{0};
void CountSignal(int)
{
    ++s_SignalsHandled;
}

// A handler without SA_RESTART, so a blocked sem_wait returns EINTR.
void InstallInterruptingHandler()
{
    // The handler holds for the whole process. Without one, SIGUSR1 would end the process instead
    // of interrupting the wait.
    struct sigaction action = {};
    action.sa_handler = &CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGUSR1, &action, nullptr), 0);
}

// Sends signals to the thread until the condition holds.
template<class Condition>
bool InterruptThreadUntil(pthread_t thread, Condition condition)
{
    // Sends a signal at every check, because one that arrives before the thread has blocked is
    // handled without interrupting anything.
    return WaitUntil([&] {
        pthread_kill(thread, SIGUSR1);
        return condition();
    });
}
} // namespace

TEST(Semaphore, WaitGoesOnWaitingWhenASignalInterruptsIt)
{
    InstallInterruptingHandler();

    // The set-up really interrupts a plain wait: without the retry the
    // engine's wait would return here too.
    {
        sem_t raw;
        sem_init(&raw, 0, 0);
        int result = 0;
        int error = 0;
        pthread_t handle = 0;
        std::atomic<bool> started{false};
        std::atomic<bool> returned{false};
        std::thread waiter([&] {
            // Stored before the flag is set, so the test thread may read the handle once it has
            // seen started.
            handle = pthread_self();
            started = true;
            result = sem_wait(&raw);
            // errno belongs to the thread, so the waiter has to save its own.
            error = errno;
            returned = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool interrupted = InterruptThreadUntil(handle, [&] { return returned.load(); });
        // If no signal got through, the post frees the waiter; otherwise the join would hang
        // before the failure could be reported.
        if (!interrupted)
            sem_post(&raw);
        waiter.join();
        ASSERT_TRUE(interrupted);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(error, EINTR);
        sem_destroy(&raw);
    }

    LogCapture log;
    Semaphore semaphore;
    std::atomic<bool> started{false};
    std::atomic<bool> passed{false};
    pthread_t handle = 0;
    std::thread waiter([&] {
        handle = pthread_self();
        started = true;
        semaphore.WaitForSignal();
        passed = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The plain wait above has already raised the count, so only signals from here on are counted.
    const int before = s_SignalsHandled.load();
    // Stops after three more handled signals, or early if the wait has returned; the check of
    // passed below tells the two apart.
    EXPECT_TRUE(InterruptThreadUntil(handle, [&] { return s_SignalsHandled.load() >= before + 3 || passed.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(passed.load()) << "an interrupted wait returned without a signal";
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(passed.load());
    // An interruption is no failure, so it must not be logged as one.
    EXPECT_TRUE(log.Messages().empty());
}

TEST(SemaphoreCalls, RetryOnlyWhileInterrupted)
{
    int calls = 0;
    RunSemaphoreCall("wait on", [&] {
        ++calls;
        // Calls 1 and 2 fail with EINTR and call 3 succeeds, so exactly 3 calls show that it
        // retries and then stops.
        if (calls < 3)
        {
            errno = EINTR;
            return -1;
        }
        return 0;
    });
    EXPECT_EQ(calls, 3);
}

namespace
{
// Death tests read the child's standard error; the console goes to standard output.
void LogToStandardError(LogKind, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
}
} // namespace

using SemaphoreCallsDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others. If the post returned, the
// block would run to its end and the test would fail, since the child has to die with the expected
// message.
TEST_F(SemaphoreCallsDeathTest, AFailedPostIsLoggedAndAborts)
{
    // This style starts the test program anew for the child instead of going on from a bare fork,
    // which is risky once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            AddLogHandler(&LogToStandardError);
            // A semaphore at its maximum value cannot be posted to (EOVERFLOW).
            sem_t full;
            sem_init(&full, 0, SEM_VALUE_MAX);
            PostSemaphore(&full);
            fprintf(stderr, "returned as if the post had succeeded\n");
        },
        "Failed to post to a semaphore \\(errno:75\\)");
}

TEST_F(SemaphoreCallsDeathTest, AFailedWaitIsLoggedAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The C library's wait fails only when interrupted, so the failure is made up.
    EXPECT_DEATH(
        {
            AddLogHandler(&LogToStandardError);
            RunSemaphoreCall("wait on", [] {
                // Any error but EINTR must not be retried. EINVAL is 22 on Linux, the number
                // expected in the message.
                errno = EINVAL;
                return -1;
            });
            fprintf(stderr, "returned as if the wait had succeeded\n");
        },
        "Failed to wait on a semaphore \\(errno:22\\)");
}
