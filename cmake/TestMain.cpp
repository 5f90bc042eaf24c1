// The main of every test executable: gtest's run, with a run in which every
// case skipped itself told apart from one that passed. CTest shows exit code
// 77 as "skipped" (the entries' SKIP_RETURN_CODE), so a case that could not
// run on this machine is not counted as passing.
#include <gtest/gtest.h>

namespace
{
constexpr int kAllSkipped = 77;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result != 0)
        return result;
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (run.skipped_test_count() > 0 && run.successful_test_count() == 0)
        return kAllSkipped;
    return 0;
}
