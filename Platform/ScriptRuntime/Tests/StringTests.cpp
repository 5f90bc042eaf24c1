// Script strings: layout, UTF-8 in and out, and the string operations.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Adds nothing of its own. The error counts in these tests rely on the base fixture, which clears
// the recorded log before each one.
class StringTest : public RuntimeTest
{
};
} // namespace

TEST_F(StringTest, LayoutLengthAtSixteenCharactersAtTwenty)
{
    System::String* s = NewString("Hé!").Get();
    ASSERT_NE(s, nullptr);
    int32_t length;
    // Reads the raw bytes instead of calling StringLength, so a field that moved would be noticed
    // even if the accessor moved with it.
    std::memcpy(&length, reinterpret_cast<char*>(s) + 16, 4);
    // The length counts UTF-16 units and not the bytes of the source text: three here, although
    // the accented letter takes two bytes in UTF-8.
    EXPECT_EQ(length, 3);
    const char16_t* chars = reinterpret_cast<const char16_t*>(reinterpret_cast<char*>(s) + 20);
    EXPECT_EQ(chars[0], u'H');
    EXPECT_EQ(chars[1], u'\u00e9');
    EXPECT_EQ(chars[2], u'!');
    EXPECT_EQ(chars[3], 0) << "a terminating unit follows the characters";
    // The accessor must point into the object itself and not to a copy.
    EXPECT_EQ(StringChars(s), chars);
    EXPECT_EQ(ObjectClass(s), ClassOf<System::String>());
    EXPECT_EQ(TypeKindOf(ClassType(ObjectClass(s))), kTypeString);
}

TEST_F(StringTest, Utf8RoundTrips)
{
    const char* texts[] = {"", "plain", "Grüße", "日本語", "emoji \xF0\x9F\x98\x80 pair", "tab\tand\nnewline"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        Ref<System::String> s = NewString(text);
        EXPECT_EQ(StringToUtf8(s), text);
        // The length passed is in bytes, so strlen is right for texts with multi-byte characters
        // too.
        EXPECT_EQ(StringToUtf8(NewStringWithLength(text, static_cast<int32_t>(std::strlen(text)))), text);
    }
    // A surrogate pair is two units.
    EXPECT_EQ(StringLength(NewString("\xF0\x9F\x98\x80").Get()), 2);
    // With a length, embedded NULs and bytes past the length count as given.
    EXPECT_EQ(StringLength(NewStringWithLength("a\0b", 3).Get()), 3);
    EXPECT_EQ(StringToUtf8(NewStringWithLength("abcdef", 2)), "ab");
    const char16_t units[] = {u'x', u'y'};
    EXPECT_EQ(StringToUtf8(NewStringUtf16(units, 2)), "xy");
    // Texts of every size around the conversion's stack buffer (256 units),
    // in one-, two- and four-byte characters, and an invalid one past it.
    const char* pieces[] = {"a", "\xC3\xA9", "\xF0\x9F\x98\x80"};
    // One-byte pieces produce 254 to 257 units and so hit both sides of the buffer's limit
    // exactly. The longer pieces pass it only at 1000 bytes, with about 500 units.
    for (const char* piece : pieces)
        for (size_t bytes : {254u, 255u, 256u, 257u, 1000u})
        {
            std::string text;
            // Stops before a piece would exceed the target, so no character is cut. Four-byte
            // pieces reach 252 bytes for a target of 254.
            while (text.size() + std::strlen(piece) <= bytes)
                text += piece;
            SCOPED_TRACE(text.size());
            EXPECT_EQ(StringToUtf8(NewStringWithLength(text.data(), static_cast<int32_t>(text.size()))), text);
        }
    // Checked before the invalid text, so that the single error counted at the end can only come
    // from it.
    EXPECT_EQ(ErrorCount(), 0);
    std::string invalid(300, 'a');
    // A lead byte followed by one that cannot continue it. This one bad spot among 300 bytes turns
    // the whole result into an empty string.
    invalid[150] = '\xC3';
    invalid[151] = '\x28';
    EXPECT_EQ(StringLength(NewStringWithLength(invalid.data(), 300).Get()), 0);
    EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(StringTest, NullAndBadInput)
{
    EXPECT_EQ(StringToUtf8(static_cast<System::String*>(nullptr)), "");
    EXPECT_EQ(StringLength(nullptr), 0);
    EXPECT_EQ(StringChars(nullptr), nullptr);
    // Null without a length counts as empty text and logs nothing, unlike null with a count of 4
    // further down.
    EXPECT_EQ(StringLength(NewString(nullptr).Get()), 0);
    EXPECT_EQ(ErrorCount(), 0);

    const struct
    {
        const char* bytes;
        int32_t count;
    } bad[] = {{"\xC3\x28", 2}, {"\xED\xA0\x80", 3}, {"ok", -1}, {nullptr, 4}};
    for (const auto& input : bad)
    {
        // Emptied for each input, so the check for exactly one error applies to this input alone.
        LoggedLines().clear();
        Ref<System::String> s = NewStringWithLength(input.bytes, input.count);
        ASSERT_NE(s.Get(), nullptr) << "bad input still gives a string";
        EXPECT_EQ(StringLength(s.Get()), 0);
        EXPECT_EQ(ErrorCount(), 1);
    }
}

TEST_F(StringTest, Operations)
{
    Ref<System::String> hello = NewString("hello");
    Ref<System::String> world = NewString(" world");
    EXPECT_EQ(StringToUtf8(System::String::Concat(hello.Get(), world.Get())), "hello world");
    // With one side null the other string itself comes back; the comparison is by address, so a
    // copy would fail.
    EXPECT_EQ(System::String::Concat(hello.Get(), nullptr).Get(), hello.Get());
    // Two nulls give an empty string. StringToUtf8 would show null as empty too, so this compares
    // the text only.
    EXPECT_EQ(StringToUtf8(System::String::Concat(nullptr, nullptr)), "");
    EXPECT_EQ(StringToUtf8(hello->Substring(1, 3)), "ell");
    // A start equal to the length is allowed as long as nothing is taken; the same length of 0
    // from 6 is refused below.
    EXPECT_EQ(StringToUtf8(hello->Substring(5, 0)), "");
    EXPECT_TRUE(hello->StartsWith(NewString("he").Get()));
    EXPECT_FALSE(hello->StartsWith(world.Get()));
    EXPECT_EQ(hello->IndexOf(u'l'), 2);
    EXPECT_EQ(hello->IndexOf(u'z'), -1);
    EXPECT_EQ(hello->get_Chars(4), u'o');

    EXPECT_TRUE(System::String::Equals(hello.Get(), NewString("hello").Get()));
    EXPECT_FALSE(System::String::Equals(hello.Get(), nullptr));
    EXPECT_TRUE(System::String::Equals(nullptr, nullptr));
    // The cast selects the overload that takes any object, which must compare the text and not the
    // address.
    EXPECT_TRUE(hello->Equals(static_cast<System::Object*>(NewString("hello").Get())));
    EXPECT_EQ(hello->GetHashCode(), NewString("hello")->GetHashCode());
    // Only the sign of the result is promised, so no exact value is tested.
    EXPECT_LT(System::String::CompareOrdinal(NewString("abc").Get(), NewString("abd").Get()), 0);
    // When one text begins with the other, the longer one sorts later.
    EXPECT_GT(System::String::CompareOrdinal(NewString("abcd").Get(), NewString("abc").Get()), 0);
    EXPECT_TRUE(System::String::IsNullOrEmpty(nullptr));
    EXPECT_TRUE(System::String::IsNullOrEmpty(System::String::Empty().Get()));
    EXPECT_EQ(StringToUtf8(hello->ToString()), "hello");

    const struct
    {
        int32_t start;
        // For a length of 5: a negative start, a start past the end, a range ending at 2 + 4 = 6,
        // and a negative length.
        int32_t length;
    } outOfRange[] = {{-1, 1}, {6, 0}, {2, 4}, {0, -1}};
    for (const auto& range : outOfRange)
        EXPECT_THROW(hello->Substring(range.start, range.length), DurnexExceptionWrapper);
    // Index 5 is where the terminating unit lies in memory, yet it is not a character that script
    // code may read.
    EXPECT_THROW(hello->get_Chars(5), DurnexExceptionWrapper);
    EXPECT_THROW(hello->get_Chars(-1), DurnexExceptionWrapper);
}

TEST_F(StringTest, LiteralsAreSharedPerText)
{
    System::String* a = Literal("shared");
    // Compares addresses: asking twice for the same text must give the same object, not merely an
    // equal one.
    EXPECT_EQ(a, Literal("shared"));
    EXPECT_NE(a, Literal("other"));
    EXPECT_EQ(StringToUtf8(a), "shared");
}

TEST_F(StringTest, LowerCaseIsTheInvariantMappingOfTheCapitals)
{
    const struct
    {
        const char* text;
        const char* lower;
    } cases[] = {
        {"PAGE Up", "page up"},
        {"F12", "f12"},
        {"[+]#^&%$", "[+]#^&%$"},
        {"\xC3\x80\xC3\x9E \xC3\x97 \xC3\x9F \xC5\xB8", "\xC3\xA0\xC3\xBE \xC3\x97 \xC3\x9F \xC3\xBF"}, // Latin-1; the sign and sharp s stay
        {"\xCE\x91\xCE\xA9", "\xCE\xB1\xCF\x89"},                                              // Greek
        {"\xD0\x90\xD0\xAF\xD0\x80\xD0\x8F", "\xD0\xB0\xD1\x8F\xD1\x90\xD1\x9F"},              // Cyrillic
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"", ""},
    };
    for (const auto& entry : cases)
    {
        Ref<System::String> text = NewString(entry.text);
        EXPECT_EQ(StringToUtf8(text->ToLowerInvariant()), entry.lower) << entry.text;
        // Going up and down again must end at the same lower-case text, so a character whose
        // capital does not map back to it would fail.
        EXPECT_EQ(StringToUtf8(NewString(entry.lower)->ToUpperInvariant()->ToLowerInvariant()), entry.lower) << entry.text;
    }
    // A text without capitals is answered as it is, without a copy.
    Ref<System::String> lower = NewString("escape");
    // Compared by address, since an equal copy would pass a comparison of the text.
    EXPECT_EQ(lower->ToLowerInvariant().Get(), lower.Get());
    // This result has the same text as lower but must be a separate object, as a mapped string is
    // newly made and not looked up.
    EXPECT_NE(NewString("Escape")->ToLowerInvariant().Get(), lower.Get());
}
