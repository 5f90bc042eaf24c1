#include <gtest/gtest.h>
#include <cmath>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Utilities/DownloadTime.h"

TEST(DownloadTimeRemaining, EstimatesFromTheRateSoFar)
{
    struct Case
    {
        int32_t received;
        int32_t total;
        double elapsed;
        double seconds;
    };
    const Case cases[] = {
        {250, 1000, 0.5, 1.5},   // 500 bytes/s, 750 left
        {100, 1100, 0.02, 1.0},  // the first 0.1 s counts as 0.1
        {100, 1100, 0.1, 1.0},   // exactly 0.1 stays
        {1000, 1000, 2.0, 0.0},  // all arrived
        {1500, 1000, 2.0, 0.0},  // more than expected
        {500, 1000, -5.0, 0.1},  // a start time after now counts as 0.1 s
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DownloadTimeRemainingAt(c.received, c.total, 10.0, 10.0 + c.elapsed), c.seconds)
            << c.received << " of " << c.total << " after " << c.elapsed;
}

TEST(DownloadTimeRemaining, NothingReceivedGivesInfinityOrNaN)
{
    EXPECT_TRUE(std::isinf(DownloadTimeRemainingAt(0, 1000, 0.0, 1.0)));
    EXPECT_GT(DownloadTimeRemainingAt(0, 1000, 0.0, 1.0), 0.0);
    EXPECT_TRUE(std::isnan(DownloadTimeRemainingAt(0, 0, 0.0, 1.0)));
}

TEST(DownloadTimeRemaining, ReadsTheMonotonicClock)
{
    // Started long ago at 1000 bytes/s: 1000 bytes left take about a second.
    const double start = GetMonotonicSeconds() - 1000.0;
    const double left = DownloadTimeRemaining(1000000, 1001000, start);
    EXPECT_NEAR(left, 1.0, 0.01);
}
