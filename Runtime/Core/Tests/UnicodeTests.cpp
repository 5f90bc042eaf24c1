#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Strings/Unicode.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
struct Utf16Result
{
    bool ok;
    std::vector<UTF16> units;
};

// Converts with an output of exactly byteCount units (the documented size)
// plus guard units that must stay untouched.
Utf16Result ToUtf16(const std::string& bytes)
{
    const UTF16 kGuard = 0xBEEF;
    std::vector<UTF16> out(bytes.size() + 4, kGuard);
    size_t count = 12345;
    const bool ok = Utf8ToUtf16(bytes.data(), bytes.size(), out.data(), count);
    for (size_t i = bytes.size(); i < out.size(); ++i)
        EXPECT_EQ(kGuard, out[i]) << "wrote past the output";
    EXPECT_LE(count, bytes.size());
    out.resize(count);
    return {ok, out};
}

std::string ToUtf8(const std::vector<UTF16>& units)
{
    std::string out(units.size() * 4 + 4, '\xAA');
    size_t count = 12345;
    EXPECT_TRUE(Utf16ToUtf8(units.data(), units.size(), out.data(), count));
    EXPECT_LE(count, units.size() * 4);
    for (size_t i = units.size() * 4; i < out.size(); ++i)
        EXPECT_EQ('\xAA', out[i]) << "wrote past the output";
    out.resize(count);
    return out;
}
} // namespace

TEST(UnicodeTest, ConvertsWellFormedSequencesBothWays)
{
    struct Case { std::string utf8; std::vector<UTF16> utf16; };
    const Case cases[] = {
        {"", {}},
        {"A", {0x41}},
        {std::string("\0", 1), {0x0000}},
        {"\x7F", {0x7F}},
        {"\xC2\x80", {0x80}},
        {"\xC3\xA9t\xC3\xA9", {0xE9, 0x74, 0xE9}},
        {"\xDF\xBF", {0x7FF}},
        {"\xE0\xA0\x80", {0x800}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xED\x9F\xBF", {0xD7FF}},
        {"\xEE\x80\x80", {0xE000}},
        {"\xEF\xBF\xBF", {0xFFFF}},
        {"\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"a\xF0\x9F\x98\x80z", {0x61, 0xD83D, 0xDE00, 0x7A}},
    };
    for (const Case& c : cases)
    {
        const Utf16Result r = ToUtf16(c.utf8);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(c.utf16, r.units);
        EXPECT_EQ(c.utf8, ToUtf8(c.utf16));
        EXPECT_TRUE(IsWellFormedUtf8(c.utf8.data(), c.utf8.size())) << testing::PrintToString(c.utf8);
    }
}

TEST(UnicodeTest, IllFormedUtf8FailsWithCountZero)
{
    const char* cases[] = {
        "\xED\xA0\x80",         // an encoded surrogate
        "\xED\xBF\xBF",
        "\xC0\x80",             // overlong lead bytes
        "\xC1\xBF",
        "\xF5\x80\x80\x80",     // above U+10FFFF
        "\xF4\x90\x80\x80",
        "\xE0\x80\x80",         // overlong three-byte form
        "\xE0\x9F\xBF",
        "\xF0\x80\x80\x80",     // overlong four-byte form
        "\xF0\x8F\xBF\xBF",
        "\x80",                 // a continuation byte as lead
        "ok\xBF",
        "\xC2\x41",             // a continuation byte out of range
        "\xE2\x82\xC0",
        "\xF8\x88\x80\x80\x80", // five- and six-byte forms
        "\xFC\x84\x80\x80\x80\x80",
        "good text then \xC0\xAF",
    };
    for (const char* text : cases)
    {
        const Utf16Result r = ToUtf16(text);
        EXPECT_FALSE(r.ok) << testing::PrintToString(std::string(text));
        EXPECT_TRUE(r.units.empty());
        EXPECT_FALSE(IsWellFormedUtf8(text, std::strlen(text))) << testing::PrintToString(std::string(text));
    }
}

// Each byte that starts no well-formed sequence becomes one U+FFFD and the
// rest of the text stays; well-formed text comes back as it was.
TEST(UnicodeTest, IllFormedBytesAreReplacedOneByOne)
{
    struct Case
    {
        std::string text;
        std::string expected;
        bool replaced;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", "", false},
        {"plain", "plain", false},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80", false},
        {std::string("a\0b", 3), std::string("a\0b", 3), false},
        {"a\xFF" "b", "a" + r + "b", true},                   // a stray byte
        {"a\x80\x80", "a" + r + r, true},                      // continuation bytes as leads
        {"ab\xE2\x82", "ab" + r + r, true},                    // cut off by the end
        {"\xC0\xAFx", r + r + "x", true},                      // overlong
        {"\xED\xA0\x80!", r + r + r + "!", true},              // an encoded surrogate
        {"\xF4\x90\x80\x80", r + r + r + r, true},            // above U+10FFFF
        {"\xE2\x82\xAC\xE2\x82", "\xE2\x82\xAC" + r + r, true}, // a whole sequence, then a cut one
    };
    for (const Case& c : cases)
    {
        bool replaced = !c.replaced;
        EXPECT_EQ(ReplaceIllFormedUtf8(c.text, replaced), c.expected) << testing::PrintToString(c.text);
        EXPECT_EQ(replaced, c.replaced) << testing::PrintToString(c.text);
        EXPECT_TRUE(IsWellFormedUtf8(c.expected.data(), c.expected.size()));
    }
}

// Text from UTF-16 reads back unit for unit, a lone surrogate half included;
// each other byte that starts no well-formed sequence is one U+FFFD.
TEST(UnicodeTest, SurrogateHalvesReadBackAsTheirUnitsAndOtherIllFormedBytesAsReplacements)
{
    struct Case
    {
        std::string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {"", u""},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},                             // a pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},                             // the last code point
        {"a\xED\xA0\x80z", std::u16string{u'a', char16_t(0xD800), u'z'}},   // a lone first half
        {"\xED\xBF\xBF", std::u16string{char16_t(0xDFFF)}},                // a lone second half
        {"\xED\xA0", u"\uFFFD\uFFFD"},                                     // a half cut off by the end
        {"a\xFF" "b", u"a\uFFFDb"},                                         // a stray byte
        {"\x80\xBF", u"\uFFFD\uFFFD"},                                     // continuation bytes as leads
        {"\xC0\xAFx", u"\uFFFD\uFFFDx"},                                   // overlong
        {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},                          // overlong of three bytes
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},               // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},    // five bytes
        {"\xE2\x82\xAC\xE2\x82", u"\u20AC\uFFFD\uFFFD"},                 // a whole sequence, then a cut one
        {"\xE2(\xAC", u"\uFFFD(\uFFFD"},                                   // a lead without its continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16KeepingSurrogateHalves(c.text), c.expected) << testing::PrintToString(c.text);
}

// A lone surrogate half (what a script string's unpaired half converts to)
// becomes U+FFFD at its own length; a log line also shows each NUL as "\0".
TEST(UnicodeTest, LoneSurrogateHalvesAndNulsForLogLines)
{
    struct Case
    {
        std::string text;
        std::string halvesReplaced;
        std::string logLine;
    };
    const std::string r = "\xEF\xBF\xBD";
    const std::string high = "\xED\xA0\x80";
    const std::string low = "\xED\xBF\xBF";
    const Case cases[] = {
        {"", "", ""},
        {"plain \\0 text", "plain \\0 text", "plain \\0 text"},
        {"a" + high + "b", "a" + r + "b", "a" + r + "b"},
        {low + high, r + r, r + r},
        {"x" + high, "x" + r, "x" + r},                  // a half at the very end
        {"x\xED\xA0", "x\xED\xA0", "x\xED\xA0"},       // cut short: not a half
        {"\xED\x9F\xBF", "\xED\x9F\xBF", "\xED\x9F\xBF"}, // U+D7FF is no half
        {std::string("a\0b\0", 4), std::string("a\0b\0", 4), "a\\0b\\0"},
        {std::string("\0", 1) + high, std::string("\0", 1) + r, "\\0" + r},
    };
    for (const Case& c : cases)
    {
        std::string replaced = c.text;
        ReplaceLoneSurrogateHalves(replaced);
        EXPECT_EQ(replaced, c.halvesReplaced) << testing::PrintToString(c.text);
        EXPECT_EQ(LogLineText(c.text), c.logLine) << testing::PrintToString(c.text);
    }
}

TEST(UnicodeTest, SequenceCutOffByTheEndKeepsTheTextBeforeIt)
{
    struct Case { std::string utf8; std::vector<UTF16> utf16; };
    const Case cases[] = {
        {"ab\xE2\x82", {0x61, 0x62}},
        {"ab\xE2", {0x61, 0x62}},
        {"x\xF0\x9F\x98", {0x78}},
        {"\xC3", {}},
        // The cut-off test comes before the well-formedness test.
        {"y\xFC\x84", {0x79}},
    };
    for (const Case& c : cases)
    {
        const Utf16Result r = ToUtf16(c.utf8);
        EXPECT_TRUE(r.ok) << testing::PrintToString(c.utf8);
        EXPECT_EQ(c.utf16, r.units);
        // Converting keeps what came before; the text itself is not well formed.
        EXPECT_FALSE(IsWellFormedUtf8(c.utf8.data(), c.utf8.size())) << testing::PrintToString(c.utf8);
    }
}

TEST(UnicodeTest, UnpairedSurrogatesInUtf16AreEncodedOnTheirOwn)
{
    struct Case { std::vector<UTF16> utf16; std::string utf8; };
    const Case cases[] = {
        {{0xD800}, "\xED\xA0\x80"},
        {{0xDC00}, "\xED\xB0\x80"},
        {{0xDBFF, 0x41}, "\xED\xAF\xBF" "A"},
        {{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"}, // reversed pair
        {{0xD83D, 0xD83D, 0xDE00}, "\xED\xA0\xBD\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.utf8, ToUtf8(c.utf16));
    // Such bytes do not come back: they are ill-formed UTF-8.
    EXPECT_FALSE(ToUtf16("\xED\xA0\x80").ok);
}

TEST(UnicodeTest, EveryCodePointRoundTrips)
{
    // Every scalar value through UTF-16 and UTF-8 and back, with the UTF-8
    // length each range must have (about two seconds under the sanitizers).
    for (uint32_t c = 0; c <= 0x10FFFF; ++c)
    {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::vector<UTF16> units;
        if (c < 0x10000)
            units.push_back(static_cast<UTF16>(c));
        else
        {
            units.push_back(static_cast<UTF16>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<UTF16>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        const std::string utf8 = ToUtf8(units);
        const size_t expectedLength = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(expectedLength, utf8.size()) << std::hex << c;
        const Utf16Result back = ToUtf16(utf8);
        ASSERT_TRUE(back.ok) << std::hex << c;
        ASSERT_EQ(units, back.units) << std::hex << c;
    }
}

TEST(UnicodeTest, RandomBytesNeverOverrunTheOutput)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 2000; ++round)
    {
        std::string bytes(random() % 24, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        const Utf16Result r = ToUtf16(bytes);
        if (!r.ok)
        {
            EXPECT_TRUE(r.units.empty());
        }
    }
}

class Utf16ArrayTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }
};

TEST_F(Utf16ArrayTest, ConvertsAnEngineStringIntoAnArray)
{
    DynamicArray<UTF16> array(kMemUTF16String);
    EXPECT_TRUE(Utf8ToUtf16Array(EngineString("a\xC3\xA9\xF0\x9F\x98\x80"), array));
    const std::vector<UTF16> expected = {0x61, 0xE9, 0xD83D, 0xDE00};
    EXPECT_EQ(expected, std::vector<UTF16>(array.begin(), array.end()));
    EXPECT_EQ(kMemUTF16String, array.Label());

    EXPECT_FALSE(Utf8ToUtf16Array(EngineString("ok\xED\xA0\x80"), array));
    EXPECT_EQ(0u, array.Size());

    EXPECT_TRUE(Utf8ToUtf16Array(EngineString("cut \xE2\x82"), array));
    EXPECT_EQ(4u, array.Size());

    EXPECT_TRUE(Utf8ToUtf16Array(EngineString(), array));
    EXPECT_EQ(0u, array.Size());
}
