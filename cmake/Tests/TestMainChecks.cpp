// Cases whose outcomes the skip-entry check (SkipEntryTests.cmake) runs the
// test main over, one filter at a time. Not a test suite of its own: one case
// fails on purpose.
#include <gtest/gtest.h>

TEST(TestMainCheck, Skips)
{
    GTEST_SKIP() << "skipped on purpose";
}

TEST(TestMainCheck, Passes)
{
    EXPECT_EQ(1 + 1, 2);
}

TEST(TestMainCheck, Fails)
{
    FAIL() << "fails on purpose";
}
