// The package's JSON library: documents read and written, numbers in the
// invariant form under any locale, and malformed text refused with a reason.
#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <locale>
#include <string>
#include "Platform/GameServicePackage/GameServiceJson.h"

namespace
{
TEST(GameServiceJson, ReadsEveryKindInDocumentOrder)
{
    JsonValue value;
    std::string error;
    ASSERT_TRUE(ParseJson(R"( {"b":true,"a":[1,-2.5e1,"x\u00e9\n"],"n":null,"o":{}} )", &value, &error)) << error;
    ASSERT_EQ(value.type, JsonValue::kObject);
    ASSERT_EQ(value.members.size(), 4u);
    EXPECT_EQ(value.members[0].first, "b");
    EXPECT_EQ(value.members[1].first, "a");
    const JsonValue* list = value.Find("a");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_EQ(list->items[0].number, 1.0);
    EXPECT_EQ(list->items[1].number, -25.0);
    EXPECT_EQ(list->items[2].text, "x\xC3\xA9\n");
    EXPECT_EQ(value.Find("n")->type, JsonValue::kNull);
    EXPECT_EQ(value.Find("missing"), nullptr);
    // The two bytes sit in an ordinary literal between raw ones, as a raw literal would keep \xC3
    // as four characters.
    EXPECT_EQ(WriteJson(value), R"({"b":true,"a":[1,-25,"x)"
                                "\xC3\xA9"
                                R"(\n"],"n":null,"o":{}})");
}

// Escaped UTF-16: pairs make one character; a half without its partner
// becomes U+FFFD and costs nothing after it.
TEST(GameServiceJson, EscapedSurrogatesPairOrBecomeOneReplacementEach)
{
    // U+FFFD in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // U+1F600, which the first row spells as a pair: 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00
    // - 0xDC00) = 0x1F600.
    const std::string grin = "\xF0\x9F\x98\x80";
    const struct
    {
        const char* json;
        std::string text;
    } cases[] = {
        {R"(["\ud83d\ude00"])", grin},
        {R"(["\ud800\u0041"])", replacement + "A"},
        {R"(["\ud800\u000a!"])", replacement + "\n!"},
        {R"(["\ud800\ud83d\ude00"])", replacement + grin},
        {R"(["\ud800x"])", replacement + "x"},
        {R"(["\ude00\ud83d"])", replacement + replacement},
    };
    // The fourth row is the subtle one: after a lone first half, the next first half must still be
    // free to open a pair of its own.
    for (const auto& c : cases)
    {
        JsonValue value;
        std::string error;
        ASSERT_TRUE(ParseJson(c.json, &value, &error)) << c.json << ": " << error;
        ASSERT_EQ(value.items.size(), 1u) << c.json;
        EXPECT_EQ(value.items[0].text, c.text) << c.json;
    }
    JsonValue value;
    // A lone half is forgiven but broken escape syntax is not. The null shows that a caller may go
    // without the reason.
    EXPECT_FALSE(ParseJson(R"(["\ud800\u00"])", &value, nullptr)) << "a cut escape after a half is still refused";
}

// A process whose locale writes "1,5" must still read and write "1.5".
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

TEST(GameServiceJson, NumbersIgnoreTheLocale)
{
    // The locale owns the facet made with new and deletes it with its last copy. The old global
    // locale is kept because the change reaches the whole process.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    JsonValue value;
    ASSERT_TRUE(ParseJson("[1.5, 1500000000.25, 99]", &value, nullptr));
    EXPECT_EQ(value.items[0].number, 1.5);
    EXPECT_EQ(value.items[1].number, 1500000000.25);
    EXPECT_EQ(WriteJson(value), "[1.5,1500000000.25,99]");
    double number = 0;
    EXPECT_TRUE(ParseInvariantNumber("0.25", &number));
    EXPECT_EQ(number, 0.25);
    // With the comma locale in force this text would be a number to locale-aware reading; here the
    // comma is a stray character.
    EXPECT_FALSE(ParseInvariantNumber("0,25", &number));
    EXPECT_FALSE(ParseInvariantNumber("", &number));
    EXPECT_FALSE(ParseInvariantNumber("1x", &number));
    std::locale::global(previous);
}

// Numbers past a double's range read as the nearest value it has: an
// infinity for those too large, a zero (with its sign) for those too small.
TEST(GameServiceJson, NumbersOutOfRangeReadAsInfinityWhenLargeAndZeroWhenSmall)
{
    // This is 1e-401 written without an exponent, far below the smallest double of about 4.9e-324,
    // so smallness must also be noticed in plain digits.
    const std::string tinyDecimal = "0." + std::string(400, '0') + "1";
    const struct
    {
        std::string text;
        double number;
    } cases[] = {
        {"1e400", HUGE_VAL},      {"-1e400", -HUGE_VAL}, {"0.0001e400", HUGE_VAL}, {std::string(400, '9'), HUGE_VAL},
        {"1e-400", 0.0},          {"-1e-400", -0.0},     {"123e-500", 0.0},        {"1000E-1000", 0.0},
        {tinyDecimal, 0.0},       {"-" + tinyDecimal, -0.0},
    };
    // The exponent alone does not decide: 0.0001e400 is 1e396, still above the largest double of
    // about 1.8e308, and 1000E-1000 is 1e-997, still zero.
    for (const auto& c : cases)
    {
        JsonValue value;
        ASSERT_TRUE(ParseJson("[" + c.text + "]", &value, nullptr)) << c.text;
        const JsonValue& number = value.items[0];
        EXPECT_EQ(number.type, JsonValue::kNumber) << c.text;
        EXPECT_EQ(number.number, c.number) << c.text;
        // Needed beside the comparison above, since -0.0 == 0.0 holds and would hide a lost sign.
        EXPECT_EQ(std::signbit(number.number), std::signbit(c.number)) << c.text;
        EXPECT_EQ(number.text, c.text) << "the source text is kept";
    }
}

TEST(GameServiceJson, MalformedTextIsRefusedWithAReason)
{
    // Among the less obvious rows, "[1] 2" has text after a complete document, and the one with
    // \x01 holds a raw control character inside a string.
    const char* cases[] = {"", "[", "[1,]", "{\"a\" 1}", "{\"a\":}", "[1] 2", "tru", "\"open", "[01x]", "[\"\x01\"]",
                           "{1:2}", "[-]", "[1.]", "[1e]", "\"\\q\"", "\"\\u12\""};
    for (const char* text : cases)
    {
        JsonValue value;
        value.type = JsonValue::kArray;
        std::string error;
        EXPECT_FALSE(ParseJson(text, &value, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(value.type, JsonValue::kArray) << "a failed parse leaves the output alone: " << text;
    }
    // A reader that recurses once per bracket without a limit could run out of stack here.
    std::string deep(100000, '[');
    JsonValue value;
    EXPECT_FALSE(ParseJson(deep, &value, nullptr)) << "deep nesting is refused, not recursed into";
}
} // namespace
