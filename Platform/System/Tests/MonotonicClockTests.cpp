#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include "Platform/System/MonotonicClock.h"
#include "Platform/System/PlatformSystem.h"

namespace
{
// The source the MonotonicClock tests drive; a test sets it before use.
std::atomic<int64_t> s_SourceNanoseconds{0};
// While false the test source cannot be read.
std::atomic<bool> s_SourceReadable{true};

bool ReadTestSource(int64_t& nanoseconds)
{
    if (!s_SourceReadable.load())
        return false;
    nanoseconds = s_SourceNanoseconds.load();
    return true;
}

double ClockSeconds()
{
    int64_t nanoseconds = 0;
    EXPECT_TRUE(ReadMonotonicNanoseconds(nanoseconds));
    return static_cast<double>(nanoseconds) * 1e-9;
}
} // namespace

TEST(MonotonicClock, StartsAtZeroOnTheFirstReading)
{
    s_SourceNanoseconds = 5000000000;
    MonotonicClock clock(&ReadTestSource);
    EXPECT_EQ(clock.Seconds(), 0.0);
    EXPECT_EQ(clock.Seconds(), 0.0);
}

TEST(MonotonicClock, AdvancesExactlyWithItsSource)
{
    // An origin after a year of uptime: the difference still has nanoseconds.
    const int64_t yearOfUptime = int64_t(365) * 24 * 3600 * 1000000000;
    s_SourceNanoseconds = yearOfUptime;
    MonotonicClock clock(&ReadTestSource);
    clock.Seconds();
    struct Case
    {
        int64_t sinceOrigin;
        double seconds;
    };
    for (const Case& c : {Case{1, 1e-9}, Case{50000000, 0.05}, Case{1500000007, 1.500000007},
                          Case{int64_t(86400) * 1000000000, 86400.0}})
    {
        s_SourceNanoseconds = yearOfUptime + c.sinceOrigin;
        EXPECT_DOUBLE_EQ(clock.Seconds(), c.seconds) << c.sinceOrigin;
    }
}

TEST(MonotonicClock, OneOriginForAllThreads)
{
    s_SourceNanoseconds = 1000;
    MonotonicClock clock(&ReadTestSource);
    double onOther = -1.0;
    std::thread([&] { onOther = clock.Seconds(); }).join();
    EXPECT_EQ(onOther, 0.0);
    // Had this thread its own origin it would read 0 now.
    s_SourceNanoseconds = 1000 + 20000000;
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.02);
}

TEST(MonotonicClock, KeepsItsLastReadingWhileTheSourceFails)
{
    s_SourceNanoseconds = 7000000000;
    s_SourceReadable = true;
    MonotonicClock clock(&ReadTestSource);
    clock.Seconds();
    s_SourceNanoseconds = 7000000000 + 250000000;
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.25);
    s_SourceReadable = false;
    s_SourceNanoseconds = 0;
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.25);
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.25);
    // Once the source reads again the clock follows it from the same origin.
    s_SourceReadable = true;
    s_SourceNanoseconds = 7000000000 + 400000000;
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.4);
}

TEST(MonotonicClock, AFailedReadingAnswersNoLessThanTheThreadsOwnLastOrAnothersLater)
{
    s_SourceNanoseconds = 9000000000;
    s_SourceReadable = true;
    MonotonicClock clock(&ReadTestSource);
    clock.Seconds();
    // Readings a few microseconds apart, as a polling loop makes them.
    s_SourceNanoseconds = 9000000000 + 250000000;
    clock.Seconds();
    s_SourceNanoseconds = 9000000000 + 250004000;
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.250004);
    s_SourceReadable = false;
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.250004);

    // A later reading on another thread is answered to this one too.
    s_SourceReadable = true;
    s_SourceNanoseconds = 9000000000 + 400000000;
    double onOther = 0.0;
    std::thread([&] { onOther = clock.Seconds(); }).join();
    EXPECT_DOUBLE_EQ(onOther, 0.4);
    s_SourceReadable = false;
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.4);
    s_SourceReadable = true;
}

TEST(MonotonicClock, AThreadsReadingOfOneClockIsNotAnsweredForAnother)
{
    s_SourceReadable = true;
    s_SourceNanoseconds = 1000000000;
    {
        MonotonicClock first(&ReadTestSource);
        first.Seconds();
        s_SourceNanoseconds = 1000000000 + 600000000;
        EXPECT_DOUBLE_EQ(first.Seconds(), 0.6);
    }
    // A new clock, perhaps at the same address, whose origin another thread
    // read: this thread has read nothing of it.
    MonotonicClock second(&ReadTestSource);
    std::thread([&] { second.Seconds(); }).join();
    s_SourceReadable = false;
    EXPECT_EQ(second.Seconds(), 0.0);
    s_SourceReadable = true;
}

TEST(MonotonicClock, TakesItsOriginFromTheFirstGoodReading)
{
    s_SourceReadable = false;
    s_SourceNanoseconds = 3000000000;
    MonotonicClock clock(&ReadTestSource);
    EXPECT_EQ(clock.Seconds(), 0.0);
    s_SourceReadable = true;
    EXPECT_EQ(clock.Seconds(), 0.0);
    s_SourceNanoseconds = 3000000000 + 10000000;
    EXPECT_DOUBLE_EQ(clock.Seconds(), 0.01);
}

TEST(GetMonotonicSeconds, AdvancesWithTheMonotonicClock)
{
    // The engine's readings are bracketed by readings of CLOCK_MONOTONIC, so
    // the time between two of them lies between the inner and the outer
    // brackets' spans however long the machine keeps this thread waiting.
    const double before = ClockSeconds();
    const double first = GetMonotonicSeconds();
    const double afterFirst = ClockSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double beforeSecond = ClockSeconds();
    const double second = GetMonotonicSeconds();
    const double after = ClockSeconds();
    EXPECT_GE(second - first, 0.05);
    EXPECT_GE(second - first, beforeSecond - afterFirst - 1e-9);
    EXPECT_LE(second - first, after - before + 1e-9);
}

TEST(GetMonotonicSeconds, NeverGoesBackwardsAcrossThreads)
{
    GetMonotonicSeconds();
    auto check = [] {
        double previous = GetMonotonicSeconds();
        for (int i = 0; i < 100000; ++i)
        {
            const double now = GetMonotonicSeconds();
            if (now < previous)
                return false;
            previous = now;
        }
        return true;
    };
    bool otherOk = false;
    std::thread other([&] { otherOk = check(); });
    EXPECT_TRUE(check());
    other.join();
    EXPECT_TRUE(otherOk);
}

TEST(GetMonotonicSeconds, OneOriginForAllThreads)
{
    // A reading on a new thread and a later one here differ by what passed on
    // CLOCK_MONOTONIC between them; an origin of its own would put the new
    // thread's reading near 0 instead.
    double before = 0.0;
    double onOther = -1.0;
    double afterOther = 0.0;
    std::thread([&] {
        before = ClockSeconds();
        onOther = GetMonotonicSeconds();
        afterOther = ClockSeconds();
    }).join();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double beforeHere = ClockSeconds();
    const double here = GetMonotonicSeconds();
    const double after = ClockSeconds();
    EXPECT_GE(here, onOther + 0.02);
    EXPECT_GE(here - onOther, beforeHere - afterOther - 1e-9);
    EXPECT_LE(here - onOther, after - before + 1e-9);
}

// The process clock counts from its first reading, so this needs a process
// in which nothing has read it yet.
TEST(GetMonotonicSecondsIsolatedTest, StartsAtZeroOnTheFirstCall)
{
    const double before = ClockSeconds();
    const double first = GetMonotonicSeconds();
    const double after = ClockSeconds();
    EXPECT_GE(first, 0.0);
    // The origin was read after `before` and the reading before `after`.
    EXPECT_LE(first, after - before + 1e-9);
}
