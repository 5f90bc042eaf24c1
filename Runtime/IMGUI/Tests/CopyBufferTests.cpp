#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/IMGUI/CopyBuffer.h"

namespace
{
// The copy buffer is process-wide: each test leaves it empty again.
class CopyBuffer : public ::testing::Test
{
protected:
    void TearDown() override { SetCopyBuffer(""); }
};
} // namespace

TEST_F(CopyBuffer, StartsEmptyAndKeepsTheLastTextSet)
{
    EXPECT_EQ(GetCopyBuffer(), "");
    SetCopyBuffer("first");
    SetCopyBuffer(std::string("zwei\0drei", 9));
    EXPECT_EQ(GetCopyBuffer(), std::string("zwei\0drei", 9));
    SetCopyBuffer("");
    EXPECT_EQ(GetCopyBuffer(), "");
}

TEST_F(CopyBuffer, ReadersNeverSeeATornText)
{
    const std::string a(4096, 'a');
    const std::string b(8192, 'b');
    SetCopyBuffer(a);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            SetCopyBuffer(i % 2 ? a : b);
    });
    for (int i = 0; i < 2000; ++i)
    {
        const std::string seen = GetCopyBuffer();
        ASSERT_TRUE(seen == a || seen == b);
    }
    writer.join();
}
