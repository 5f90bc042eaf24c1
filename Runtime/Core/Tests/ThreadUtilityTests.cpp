#include <gtest/gtest.h>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <pthread.h>
#include <thread>
#include <vector>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Threads/SleepRequest.h"
#include "Runtime/Core/TestSupport/RecordingSleeper.h"
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace
{
// The main thread record is process-wide and the engine's memory manager goes
// by it: a test that moved it to another thread (which may be gone, its id
// then reused by a new thread) gives it back to the test thread, which is
// the process's main thread.
class ThreadUtility : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (MainThreadId() != 0)
            RecordMainThread();
    }
};
} // namespace

TEST_F(ThreadUtility, CurrentThreadIdIsTheCallersHandle)
{
    EXPECT_TRUE(pthread_equal(CurrentThreadId(), pthread_self()));
    ThreadId other = 0;
    std::thread([&] { other = CurrentThreadId(); }).join();
    EXPECT_FALSE(pthread_equal(other, CurrentThreadId()));
}

TEST(ThreadUtilityIsolatedTest, NoThreadIsTheMainThreadBeforeItIsRecorded)
{
    EXPECT_EQ(MainThreadId(), ThreadId(0));
    EXPECT_FALSE(CurrentThreadIsMainThread());
}

TEST_F(ThreadUtility, OnlyTheRecordedThreadIsTheMainThread)
{
    RecordMainThread();
    EXPECT_TRUE(pthread_equal(MainThreadId(), pthread_self()));
    EXPECT_TRUE(CurrentThreadIsMainThread());

    bool otherIsMain = true;
    bool otherSeesRecord = false;
    std::thread([&] {
        otherIsMain = CurrentThreadIsMainThread();
        otherSeesRecord = pthread_equal(MainThreadId(), CurrentThreadId()) == 0 && MainThreadId() != 0;
    }).join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(otherSeesRecord);
}

TEST_F(ThreadUtility, RecordingFromAnotherThreadMovesTheRecord)
{
    RecordMainThread();
    std::thread([] { RecordMainThread(); }).join();
    EXPECT_FALSE(CurrentThreadIsMainThread());
}

TEST(SleepRequest, WholeSecondsAndMicrosecondsOfTheRequest)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {0.0000004, 0, 0},           // below a microsecond
        {0.0000019, 0, 1000},        // microseconds are truncated, not rounded
        {1.5, 1, 500000000},
        {0.25, 0, 250000000},
        {3.0, 3, 0},
        {-0.5, -1, 500000000},       // negative values round the whole seconds down
        {-2.25, -3, 750000000},
        {-1.0, -1, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
    {
        const timespec request = SleepRequestForSeconds(c.seconds);
        EXPECT_EQ(request.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(request.tv_nsec, c.nanoseconds) << c.seconds;
    }
}

TEST(SleepRequest, WholeSecondsGoThroughSinglePrecision)
{
    // 16777217 has no float: it becomes 16777216 and the second left over
    // lands in the microseconds.
    const timespec request = SleepRequestForSeconds(16777217.0);
    EXPECT_EQ(request.tv_sec, 16777216);
    EXPECT_EQ(request.tv_nsec, 1000000000);
}

TEST(SleepSeconds, HandsItsRequestToTheInstalledSleeper)
{
    TestSupport::RecordingSleeper sleeper;
    SleepSeconds(0.05);
    SleepSeconds(-0.5);
    const std::vector<timespec> requests = sleeper.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].tv_sec, 0);
    EXPECT_EQ(requests[0].tv_nsec, 50000000);
    EXPECT_EQ(requests[1].tv_sec, -1);
    EXPECT_EQ(requests[1].tv_nsec, 500000000);
}

TEST(SleepSeconds, SleepsAtLeastTheTimeAskedWithTheRealSleepByDefault)
{
    {
        TestSupport::RecordingSleeper replaced;
    }
    const double start = GetMonotonicSeconds();
    SleepSeconds(0.05);
    EXPECT_GE(GetMonotonicSeconds() - start, 0.05);
}

TEST(SleepSeconds, TheRealSleepRefusesANegativeRequestSoItReturnsAtOnce)
{
    const timespec request = SleepRequestForSeconds(-0.5);
    errno = 0;
    EXPECT_EQ(nanosleep(&request, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}
