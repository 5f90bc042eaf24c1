// The package's JSON library: documents read and written, numbers in the
// invariant form under any locale, and malformed text refused with a reason.
#include <gtest/gtest.h>
#include <clocale>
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
    EXPECT_EQ(WriteJson(value), R"({"b":true,"a":[1,-25,"x)"
                                "\xC3\xA9"
                                R"(\n"],"n":null,"o":{}})");
}

// A process whose locale writes "1,5" must still read and write "1.5".
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

TEST(GameServiceJson, NumbersIgnoreTheLocale)
{
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    JsonValue value;
    ASSERT_TRUE(ParseJson("[1.5, 1500000000.25, 99]", &value, nullptr));
    EXPECT_EQ(value.items[0].number, 1.5);
    EXPECT_EQ(value.items[1].number, 1500000000.25);
    EXPECT_EQ(WriteJson(value), "[1.5,1500000000.25,99]");
    double number = 0;
    EXPECT_TRUE(ParseInvariantNumber("0.25", &number));
    EXPECT_EQ(number, 0.25);
    EXPECT_FALSE(ParseInvariantNumber("0,25", &number));
    EXPECT_FALSE(ParseInvariantNumber("", &number));
    EXPECT_FALSE(ParseInvariantNumber("1x", &number));
    std::locale::global(previous);
}

TEST(GameServiceJson, MalformedTextIsRefusedWithAReason)
{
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
    std::string deep(100000, '[');
    JsonValue value;
    EXPECT_FALSE(ParseJson(deep, &value, nullptr)) << "deep nesting is refused, not recursed into";
}
} // namespace
