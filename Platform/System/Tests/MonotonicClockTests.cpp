#include <gtest/gtest.h>
#include <chrono>
#include <ctime>
#include <thread>
#include "Platform/System/PlatformSystem.h"

namespace
{
double ClockSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
} // namespace

TEST(GetMonotonicSeconds, StartsAtZeroOnTheFirstCall)
{
    const double first = GetMonotonicSeconds();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.001);
}

TEST(GetMonotonicSeconds, AdvancesWithTheMonotonicClock)
{
    const double origin = ClockSeconds();
    GetMonotonicSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double engine = GetMonotonicSeconds();
    const double elapsed = ClockSeconds() - origin;
    EXPECT_GE(engine, 0.05);
    // The engine's reading was taken inside the clock's interval.
    EXPECT_LE(engine, elapsed);
    EXPECT_GT(engine, elapsed - 0.01);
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
    double onOther = -1.0;
    std::thread([&] { onOther = GetMonotonicSeconds(); }).join();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Had this thread its own origin it would read about 0 now.
    EXPECT_GE(GetMonotonicSeconds(), onOther + 0.02);
}
