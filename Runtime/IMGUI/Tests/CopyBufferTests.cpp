/*
 * Checks that the copy buffer returns exactly the last text set, and that a read during another
 * thread's writes gets one whole text.
 */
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
    void TearDown() override { SetCopyBuffer(u""); }
};
} // namespace

TEST_F(CopyBuffer, StartsEmptyAndKeepsTheLastTextSet)
{
    EXPECT_EQ(GetCopyBuffer(), u"");
    SetCopyBuffer(u"first");
    // The explicit length 9 keeps the embedded null and the four letters after it.
    SetCopyBuffer(std::u16string(u"zwei\0drei", 9));
    EXPECT_EQ(GetCopyBuffer(), std::u16string(u"zwei\0drei", 9));
    SetCopyBuffer(u"");
    EXPECT_EQ(GetCopyBuffer(), u"");
}

TEST_F(CopyBuffer, ReadersNeverSeeATornText)
{
    // The texts differ in length and letter, so a mix of both equals neither.
    const std::u16string a(4096, u'a');
    const std::u16string b(8192, u'b');
    SetCopyBuffer(a);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            SetCopyBuffer(i % 2 ? a : b);
    });
    for (int i = 0; i < 2000; ++i)
    {
        const std::u16string seen = GetCopyBuffer();
        ASSERT_TRUE(seen == a || seen == b);
    }
    writer.join();
}
