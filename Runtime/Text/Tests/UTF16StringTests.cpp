// The UTF-16 record of the text layout: owned copies and borrowed views.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Core/Memory.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
std::string AsciiOfUtf16Record(const UTF16String& record)
{
    std::string ascii;
    for (int32_t i = 0; i < record.Length(); ++i)
        ascii.push_back(static_cast<char>(record.Characters()[i]));
    return ascii;
}

// Assigning or copying into a record that owns its characters, from a view of
// those very characters or from another text: the new text is copied before
// the old block is freed (a view would read it freed), and the old block is
// freed rather than lost.
TEST(UTF16StringRecord, CopyingOverOwnedCharactersKeepsTheNewTextAndFreesTheOld)
{
    struct Case
    {
        const char* what;
        bool assign;
        bool fromOwnView;
    };
    const Case cases[] = {
        {"assigned from a view of its own characters", true, true},
        {"copied from a view of its own characters", false, true},
        {"assigned another text", true, false},
        {"copied another text", false, false},
    };
    const BaseAllocator* allocator = AccessMemoryManager().AllocatorForLabel(kMemUTF16String);
    ASSERT_NE(allocator, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t usedBefore = allocator->UsedBytes();
        {
        UTF16String record;
        record.FromUtf8("owned text");
        UTF16String other;
        if (c.fromOwnView)
            other.Borrow(record.Characters(), record.Length());
        else
            other.FromUtf8("another");
        if (c.assign)
            record.Assign(other);
        else
            record.Copy(other);
        EXPECT_TRUE(record.Owns());
        EXPECT_EQ(AsciiOfUtf16Record(record), c.fromOwnView ? "owned text" : "another");
        if (!c.fromOwnView)
        {
            EXPECT_EQ(AsciiOfUtf16Record(other), "another");
        }
        }
        EXPECT_EQ(allocator->UsedBytes(), usedBefore) << "every block of the records is freed with them";
    }
}
} // namespace
