/*
 * Pins the exact results of the string helpers: printf-style formatting with a length cap,
 * joining, number parsing, comparison and hex conversion. Several tests walk a table of cases and
 * print the failing input. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "Runtime/Core/Utilities/PlayerPlatformCode.h"
#include "Runtime/Core/Utilities/StringUtility.h"

TEST(StringUtilityTest, FormatStringFormatsPrintfStyle)
{
    EXPECT_EQ("7 abc 2.50 0x1f", FormatString("%d %s %.2f 0x%x", 7, "abc", 2.5, 31));
    EXPECT_EQ("", FormatString("%s", ""));
}

TEST(StringUtilityTest, FormatStringCutsLongOutputAt10239Characters)
{
    const std::string longText(12000, 'x');
    const std::string result = FormatString("%s", longText.c_str());
    EXPECT_EQ(10239u, result.size());
    EXPECT_EQ(longText.substr(0, 10239), result);

    // The boundary from both sides: 10,239 characters pass uncut, while 10,240 lose exactly one.
    const std::string exact(10239, 'y');
    EXPECT_EQ(exact, FormatString("%s", exact.c_str()));
    const std::string oneMore(10240, 'z');
    EXPECT_EQ(10239u, FormatString("%s", oneMore.c_str()).size());
}

// Turns variadic arguments into the va_list that FormatStringV takes. The result is stored first
// so that va_end runs before the function returns.
static std::string CallFormatStringV(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

TEST(StringUtilityTest, FormatStringVTakesAnArgumentList)
{
    EXPECT_EQ("a-1-b", CallFormatStringV("%s-%d-%c", "a", 1, 'b'));
    const std::string longText(20000, 'q');
    EXPECT_EQ(10239u, CallFormatStringV("%s", longText.c_str()).size());
}

TEST(StringUtilityTest, FormatStringCutsLongOutputBeforeAWholeLetter)
{
    // The kept length is 10,239 bytes; each text is padded so that its letter starts `lead` bytes before the cut.
    struct Case
    {
        const char* name;
        std::string letter;
        // Bytes of the letter that lie before the cut. A lead equal to the letter's size means
        // that it ends exactly there and is kept.
        size_t lead;
        // Expected result size: 10239 - lead for a split letter, because its leading bytes are
        // dropped too, and 10239 for one that fits.
        size_t keptLength;
    };
    const Case cases[] = {
        {"2-byte letter split after 1", "\xC3\xA9", 1, 10238},
        {"3-byte letter split after 1", "\xE2\x82\xAC", 1, 10238},
        {"3-byte letter split after 2", "\xE2\x82\xAC", 2, 10237},
        {"4-byte letter split after 1", "\xF0\x9F\x98\x80", 1, 10238},
        {"4-byte letter split after 2", "\xF0\x9F\x98\x80", 2, 10237},
        {"4-byte letter split after 3", "\xF0\x9F\x98\x80", 3, 10236},
        {"2-byte letter ending at the cut", "\xC3\xA9", 2, 10239},
        {"4-byte letter ending at the cut", "\xF0\x9F\x98\x80", 4, 10239},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Example: with a 3-byte letter and lead 2 the padding is 10,237 bytes, so the letter
        // takes bytes 10237 to 10239. The last of these is past the cut, and the result ends after
        // the padding.
        const std::string padding(10239 - c.lead, 'a');
        // Pushes the text over the limit even where the letter ends at the cut: 10235 + 4 + 500 =
        // 10739.
        const std::string tail(500, 'b');
        const std::string full = padding + c.letter + tail;
        const std::string result = FormatString("%s%s%s", padding.c_str(), c.letter.c_str(), tail.c_str());
        EXPECT_EQ(full.substr(0, c.keptLength), result);
        // One long argument must be cut at the same place as three joined ones: the limit applies
        // to the output, not to an argument.
        EXPECT_EQ(full.substr(0, c.keptLength), CallFormatStringV("%s", full.c_str()));
    }

    // Below the limit, multi-byte letters pass through unchanged.
    const std::string shortText = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(shortText, FormatString("%s", shortText.c_str()));
}

TEST(StringUtilityTest, JoinsTexts)
{
    EXPECT_EQ("foobar", JoinCStrings("foo", "bar"));
    EXPECT_EQ("foo", JoinCStrings("foo", ""));
    EXPECT_EQ("bar", JoinCStrings("", "bar"));
    EXPECT_EQ("path/file", StringPlusCString(std::string("path/"), "file"));
    EXPECT_EQ("path/", StringPlusCString(std::string("path/"), ""));
}

TEST(StringUtilityTest, FormatsAndParsesIntegers)
{
    EXPECT_EQ("0", FormatInt(0));
    EXPECT_EQ("-42", FormatInt(-42));
    EXPECT_EQ("2147483647", FormatInt(INT32_MAX));
    EXPECT_EQ("-2147483648", FormatInt(INT32_MIN));
    // Parsing skips leading spaces and stops at the first character that is not a digit. Text
    // without digits gives 0, so the result alone cannot tell "abc" from "0".
    EXPECT_EQ(123, ParseInt("123abc"));
    EXPECT_EQ(-5, ParseInt("  -5"));
    EXPECT_EQ(0, ParseInt("abc"));
}

TEST(StringUtilityTest, ParseFloatPrefixReadsSignDigitsAndFraction)
{
    // `used` is the number of characters consumed. A lone "-" consumes its sign but yields 0, so a
    // non-zero count does not prove that a number was read. In "10." the point is consumed as
    // well.
    struct Case { const char* text; float value; int used; };
    const Case cases[] = {
        {"1.5", 1.5f, 3},
        {"-2.25rest", -2.25f, 5},
        {"+3", 3.0f, 2},
        {"10.", 10.0f, 3},
        {".5", 0.5f, 2},
        {"1e5", 1.0f, 1},   // no exponent
        {"abc", 0.0f, 0},   // no digits
        {"", 0.0f, 0},
        {"-", 0.0f, 1},
        {"007.125x", 7.125f, 7},
    };
    for (const Case& c : cases)
    {
        // Starts at a value that no case expects, so the cases with 0 used characters also prove
        // that the function writes it.
        int used = -1;
        EXPECT_FLOAT_EQ(c.value, ParseFloatPrefix(c.text, &used)) << c.text;
        EXPECT_EQ(c.used, used) << c.text;
    }
    // The count argument may be left out.
    EXPECT_FLOAT_EQ(0.1f, ParseFloatPrefix("0.1"));
}

TEST(StringUtilityTest, HasPrefixNeedsTheWholePrefix)
{
    EXPECT_TRUE(HasPrefix("foobar", "foo"));
    EXPECT_TRUE(HasPrefix("foo", "foo"));
    EXPECT_TRUE(HasPrefix("foo", ""));
    EXPECT_FALSE(HasPrefix("fo", "foo"));
    EXPECT_FALSE(HasPrefix("Foobar", "foo"));
    EXPECT_TRUE(HasPrefix(std::string("-batchmode"), "-batch"));
}

TEST(StringUtilityTest, ComparesCStringsBytewiseAsSignedCharacters)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1}, {"", "", 0},
        {"abc", "ABC", 1},
        {"\x80", "a", -1}, // 0x80 is negative as a signed character
    };
    for (const Case& c : cases)
    {
        const int result = CompareCString(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since the table gives only the sign: "abc" against
        // "ABC" yields 97 - 65 = 32, which becomes 1.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " vs " << c.b;
    }
    // The result is the difference of the first bytes that differ, not just a sign: 99 - 100 = -1
    // here and -128 - 97 = -225 below.
    EXPECT_EQ('c' - 'd', CompareCString("abc", "abd"));
    EXPECT_EQ(static_cast<signed char>('\x80') - 'a', CompareCString("\x80", "a"));
}

TEST(StringUtilityTest, CompareCaseInsensitiveFoldsAsciiLettersOnly)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"abc", "ABC", 0}, {"abc", "ABD", -1}, {"ABD", "abc", 1}, {"Hello", "hELLO", 0}, {"a", "AB", -1},
        {"[", "{", -1},   // '[' (0x5B) and '{' (0x7B) are not letters: compared unfolded
        {"@", "`", -1},
    };
    for (const Case& c : cases)
    {
        const int result = CompareCaseInsensitive(c.a, c.b);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " vs " << c.b;
    }
    // Folding by setting bit 0x20 on every character would make these two equal. The expected
    // result is 91 - 123 = -32.
    EXPECT_EQ('[' - '{', CompareCaseInsensitive("[", "{"));
}

TEST(StringUtilityTest, ConvertsBetweenHexAndBytes)
{
    uint8_t bytes[2] = {};
    // The count is in bytes, not digits: 2 reads four characters. Digits are accepted in both
    // cases, while the output below is lower case.
    HexToBytes("0aFF", 2, bytes);
    EXPECT_EQ(0x0A, bytes[0]);
    EXPECT_EQ(0xFF, bytes[1]);

    // Four digits and a terminator. The array starts zeroed, so the text is terminated even if
    // only the digits are written.
    char text[5] = {};
    BytesToHex(bytes, 2, text);
    EXPECT_STREQ("0aff", text);
    EXPECT_EQ("0aff", BytesToHexString(bytes, 2));
    EXPECT_EQ("", BytesToHexString(bytes, 0));

    // A round trip over every byte value. The digits of byte i start at i * 2, so 0x7F is found at
    // 254.
    uint8_t all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    const std::string hex = BytesToHexString(all, 256);
    ASSERT_EQ(512u, hex.size());
    EXPECT_EQ("00", hex.substr(0, 2));
    EXPECT_EQ("7f", hex.substr(0x7F * 2, 2));
    EXPECT_EQ("ff", hex.substr(0xFF * 2, 2));
    uint8_t back[256] = {};
    HexToBytes(hex.c_str(), 256, back);
    EXPECT_EQ(0, std::memcmp(all, back, 256));
}

TEST(StringUtilityTest, HexToBytesDoesNotValidate)
{
    // 'Z' gives 'Z' - 55 = 35 and 'g' gives 'g' - 87 = 16: no range check.
    uint8_t byte = 0;
    HexToBytes("1Z", 1, &byte);
    // 16 + 35 = 51 still fits a byte. Below, 16 * 16 = 256 does not, and the cast wraps it to 0.
    EXPECT_EQ(static_cast<uint8_t>(1 * 16 + 35), byte);
    HexToBytes("g0", 1, &byte);
    EXPECT_EQ(static_cast<uint8_t>(16 * 16 + 0), byte);
}

TEST(StringUtilityTest, PlayerPlatformCodeIsEight)
{
    EXPECT_EQ(8, PlayerPlatformCode());
}
