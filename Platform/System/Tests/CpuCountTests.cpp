/*
 * Compares GetCpuCount with the affinity mask the system reports, first as the process finds it
 * and then narrowed to a single processor.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>
#include "Platform/System/PlatformSystem.h"

TEST(GetCpuCount, CountsTheProcessorsTheProcessMayUse)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    const int allowed = CPU_COUNT(&set);
    EXPECT_GT(GetCpuCount(), 0);
    EXPECT_EQ(GetCpuCount(), allowed);
    EXPECT_LE(GetCpuCount(), sysconf(_SC_NPROCESSORS_CONF));
}

TEST(GetCpuCount, FollowsANarrowedAffinity)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    int first = 0;
    while (!CPU_ISSET(first, &set))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(GetCpuCount(), 1);
    // Gives the thread its full set back, so later tests in this process do not run on one
    // processor.
    sched_setaffinity(0, sizeof(set), &set);
}
