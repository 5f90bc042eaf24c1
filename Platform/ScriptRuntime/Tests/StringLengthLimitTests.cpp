// A string longer than the heap makes raises OutOfMemoryException wherever
// script code asks for one; script code is promised a string or an
// exception, never null.
#include <gtest/gtest.h>
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptText.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
class StringLengthLimitTest : public RuntimeTest
{
};

constexpr int32_t kAsciiCodePage = 20127;
constexpr int32_t kLatin1CodePage = 28591;
} // namespace

// The maker refuses a length past the limit before it reads a unit, so a few
// units stand in for all of them.
TEST_F(StringLengthLimitTest, MakingAStringPastTheLimitRaisesOutOfMemory)
{
    const char16_t units[] = {u'a', u'b', u'c', u'd'};
    // Just past the limit, half of the int range (what a concatenation
    // checks against) and the whole of it.
    for (int32_t length : {System::String::kMaxLength + 1, INT32_MAX / 2, INT32_MAX})
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(RaisedClass([&] { NewStringUtf16(units, length); }), ClassOf<System::OutOfMemoryException>());
    }
    EXPECT_EQ(StringToUtf8(NewStringUtf16(units, 4)), "abcd");
}

// One byte more than a string holds, decoded one unit a byte. The array is
// left unfilled: it takes its 1 GB of address space, and no page of it is
// touched, as the length alone tells the result.
TEST_F(StringLengthLimitTest, DecodingMoreSingleByteCharactersThanAStringHoldsRaisesOutOfMemory)
{
    Ref<Array<uint8_t>> bytes = Array<uint8_t>::NewToFill(System::String::kMaxLength + 1);
    ASSERT_NE(bytes.Get(), nullptr);
    for (int32_t codePage : {kAsciiCodePage, kLatin1CodePage})
    {
        SCOPED_TRACE(codePage);
        Ref<System::Text::Encoding> encoding = System::Text::Encoding::GetEncoding(codePage);
        EXPECT_EQ(RaisedClass([&] { encoding->GetString(bytes); }), ClassOf<System::OutOfMemoryException>());
        EXPECT_EQ(RaisedClass([&] { encoding->GetString(bytes, 0, bytes->Length()); }),
                  ClassOf<System::OutOfMemoryException>());
        // A part of it that a string holds still decodes.
        bytes->Data()[0] = 'h';
        bytes->Data()[1] = 'i';
        EXPECT_EQ(StringToUtf8(encoding->GetString(bytes, 0, 2)), "hi");
    }
}
