// Nested payload values: the platform-style conversions, dictionary order,
// JSON both ways and the refusal of bad JSON; byte buffers and their hex
// form; the in-process notification center.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Foundation/DataBuffer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PayloadValue.h"

namespace
{
// One row of the conversion table: a value and what its text, integer and boolean conversions must
// each give. The rows are filled by position, so the field order matters; the name is printed on
// failure because the rows share the same assertions.
struct ConversionCase
{
    const char* name;
    PayloadValue value;
    const char* text;
    int64_t integer;
    bool boolean;
};

TEST(PayloadValue, ConversionsAnswerLikeThePlatformsValueObjects)
{
    // The integer of a string skips leading spaces, takes a sign and stops at the first non-digit:
    // "  -42abc" gives -42, while the text stays untouched. The boolean is not simply "integer is
    // not 0": "YES", 0.1 and NaN are all true with integer 0. Containers, data and null answer
    // with empty text, 0 and false.
    const ConversionCase cases[] = {
        {"string", PayloadValue::String("Hi"), "Hi", 0, false},
        {"numeric string", PayloadValue::String("  -42abc"), "  -42abc", -42, true},
        {"plus sign", PayloadValue::String("+7"), "+7", 7, true},
        {"overlong digits saturate", PayloadValue::String("99999999999999999999"), "99999999999999999999",
         std::numeric_limits<int64_t>::max(), true},
        {"negative saturates", PayloadValue::String("-99999999999999999999"), "-99999999999999999999",
         std::numeric_limits<int64_t>::min(), true},
        {"YES", PayloadValue::String("YES"), "YES", 0, true},
        {"true", PayloadValue::String("true"), "true", 0, true},
        {"NO", PayloadValue::String("NO"), "NO", 0, false},
        {"zero text", PayloadValue::String("000"), "000", 0, false},
        {"leading zeros then digit", PayloadValue::String("007"), "007", 7, true},
        {"empty string", PayloadValue::String(""), "", 0, false},
        {"integer", PayloadValue::Integer(3), "3", 3, true},
        {"negative integer", PayloadValue::Integer(-5), "-5", -5, true},
        {"double truncates toward zero", PayloadValue::Double(-2.75), "-2.75", -2, true},
        {"double text is shortest", PayloadValue::Double(0.1), "0.1", 0, true},
        {"huge double clamps", PayloadValue::Double(1e30), "1e+30", std::numeric_limits<int64_t>::max(), true},
        {"NaN", PayloadValue::Double(std::nan("")), "0", 0, true},
        {"bool true", PayloadValue::Bool(true), "1", 1, true},
        {"bool false", PayloadValue::Bool(false), "0", 0, false},
        {"null", PayloadValue(), "", 0, false},
        {"list", PayloadValue::Array({PayloadValue::Integer(1)}), "", 0, false},
        {"dictionary", PayloadValue::Dictionary({{"a", PayloadValue::Integer(1)}}), "", 0, false},
        {"data", PayloadValue::Data(DataBuffer(std::vector<uint8_t>{1, 2})), "", 0, false},
    };
    for (const ConversionCase& c : cases)
    {
        EXPECT_EQ(c.value.TextValue(), c.text) << c.name;
        EXPECT_EQ(c.value.IntegerValue(), c.integer) << c.name;
        EXPECT_EQ(c.value.BoolValue(), c.boolean) << c.name;
    }
}

TEST(PayloadValue, DictionariesKeepInsertionOrderAndReplaceInPlace)
{
    // Starts as z, a. Setting the new key m appends it, and setting z again overwrites slot 0, so
    // the order ends as z, a, m with three entries.
    PayloadValue dictionary = PayloadValue::Dictionary({{"z", PayloadValue::Integer(1)}, {"a", PayloadValue::Integer(2)}});
    dictionary.Set("m", PayloadValue::String("x"));
    dictionary.Set("z", PayloadValue::Integer(9));
    ASSERT_EQ(dictionary.Entries().size(), 3u);
    EXPECT_EQ(dictionary.Entries()[0].key, "z");
    EXPECT_EQ(dictionary.Entries()[0].value.IntegerValue(), 9);
    EXPECT_EQ(dictionary.Entries()[1].key, "a");
    EXPECT_EQ(dictionary.Entries()[2].key, "m");
    EXPECT_EQ(dictionary.Find("q"), nullptr);
    // Looking up a key in a value that is no dictionary gives null, even when its text equals the
    // key.
    EXPECT_EQ(PayloadValue::String("z").Find("z"), nullptr);

    // A key given twice at construction keeps its first place, last value.
    const PayloadValue twice = PayloadValue::Dictionary({{"k", PayloadValue::Integer(1)}, {"j", PayloadValue()}, {"k", PayloadValue::Integer(2)}});
    // The JSON text shows order and values at once: k stays ahead of j but carries 2, and an entry
    // holding null is still written out.
    EXPECT_EQ(twice.ToJSON(), R"({"k":2,"j":null})");
}

TEST(PayloadValue, JsonRoundTripsAPushPayload)
{
    const char* text = R"({"aps":{"alert":{"body":"Line\n\"two\"","show-view":false},"badge":3,"sound":"a.caf"},)"
                       R"("ids":[1,-2,3.5,1e+100,true,null],"name":"Zo\u00eb \ud83d\ude00","empty":{},"none":[]})";
    std::string error;
    std::optional<PayloadValue> parsed = PayloadValue::ParseJSON(text, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    // The chained lookups dereference each result unchecked, so a key missing from the parsed
    // value would crash the test instead of failing it.
    EXPECT_EQ(parsed->Find("aps")->Find("alert")->Find("body")->StringPart(), "Line\n\"two\"");
    EXPECT_EQ(parsed->Find("aps")->Find("badge")->GetKind(), PayloadValue::kInteger);
    EXPECT_EQ(parsed->Find("ids")->Elements()[2].GetKind(), PayloadValue::kDouble);
    EXPECT_EQ(parsed->Find("name")->StringPart(), "Zo\xC3\xAB \xF0\x9F\x98\x80");
    // The second pass compares values, not text, so the writer may escape or format differently
    // from the input as long as nothing is lost.
    std::optional<PayloadValue> again = PayloadValue::ParseJSON(parsed->ToJSON(), &error);
    ASSERT_TRUE(again.has_value()) << error << " in " << parsed->ToJSON();
    EXPECT_TRUE(*again == *parsed);
    // JSON has no type for bytes, so data is written as a string of lower-case hex digits.
    EXPECT_EQ(PayloadValue::Data(*DataBuffer::FromHexString("00ff")).ToJSON(), R"("00ff")");
    EXPECT_EQ(PayloadValue::String(std::string("\x01", 1)).ToJSON(), R"("\u0001")");
}

TEST(PayloadValue, BadJsonIsRefusedWithTheOffset)
{
    // The tab entry is an ordinary literal, so it holds a real tab byte, which JSON forbids inside
    // a string; the raw literals beside it hold backslashes. "{} {}" checks that text after a
    // complete value is refused too.
    const char* bad[] = {
        "",           "{",         R"({"a"})",    R"({"a":})",     R"({"a":1,})", "[1,]",        R"({a:1})",
        "01",         "1.",        "-",           "1e",            "tru",         R"("open)",    R"("\x")",
        R"("\u12")",  "{} {}",     "[1 2]",       "\"tab\there\"", "nul",
    };
    for (const char* text : bad)
    {
        std::string error;
        EXPECT_FALSE(PayloadValue::ParseJSON(text, &error).has_value()) << text;
        EXPECT_NE(error.find("at offset"), std::string::npos) << text << ": " << error;
    }
    // Integers beyond int64 become doubles rather than wrapping.
    std::optional<PayloadValue> big = PayloadValue::ParseJSON("123456789012345678901234");
    ASSERT_TRUE(big.has_value());
    // The number is about 1.2e23, while int64 ends near 9.2e18.
    EXPECT_EQ(big->GetKind(), PayloadValue::kDouble);
}

TEST(PayloadValue, DeepNestingIsRefusedNotOverflowed)
{
    // The brackets are never closed, so the text is also incomplete; checking the message proves
    // that the depth limit stopped the parser, not the end of the input. A parser recursing once
    // per bracket without a limit could exhaust the stack here.
    std::string deep(100000, '[');
    std::string error;
    EXPECT_FALSE(PayloadValue::ParseJSON(deep, &error).has_value());
    EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
    // The limit must still let 500 nested lists through.
    std::string fine = std::string(500, '[') + std::string(500, ']');
    EXPECT_TRUE(PayloadValue::ParseJSON(fine).has_value());
}

struct HexCase
{
    std::vector<uint8_t> bytes;
    const char* hex;
};

TEST(DataBuffer, HexFormBothWays)
{
    // Each byte takes two digits, so 0x0a must keep its leading zero; the empty buffer and the
    // empty string map to each other.
    const HexCase cases[] = {
        {{}, ""},
        {{0x00}, "00"},
        {{0x0a, 0x1b, 0x2c, 0x3d}, "0a1b2c3d"},
        {{0xde, 0xad, 0xbe, 0xef, 0x00, 0xff, 0x10, 0x01}, "deadbeef00ff1001"},
    };
    for (const HexCase& c : cases)
    {
        const DataBuffer buffer(c.bytes);
        EXPECT_EQ(buffer.HexString(), c.hex);
        std::optional<DataBuffer> back = DataBuffer::FromHexString(c.hex);
        ASSERT_TRUE(back.has_value()) << c.hex;
        EXPECT_TRUE(*back == buffer) << c.hex;
    }
    // The spaced, upper-case form devices print tokens in reads back too.
    std::optional<DataBuffer> spaced = DataBuffer::FromHexString("DEADBEEF 00FF1001");
    ASSERT_TRUE(spaced.has_value());
    EXPECT_EQ(spaced->HexString(), "deadbeef00ff1001");
    // A space may separate whole bytes but not the two digits of one: "0 a" fails although its
    // digits alone would make 0a. Odd digit counts, angle brackets and a 0x prefix fail as well.
    for (const char* bad : {"0", "abc", "0g", "0 a", "<00>", "0x00"})
        EXPECT_FALSE(DataBuffer::FromHexString(bad).has_value()) << bad;
    // A null pointer with a nonzero length gives an empty buffer instead of being read.
    EXPECT_TRUE(DataBuffer(nullptr, 4).Empty());
}

TEST(NotificationCenter, ObserversHearTheirNamesInOrderAndStopWhenRemoved)
{
    NotificationCenter center;
    std::vector<std::string> heard;
    int object = 0;
    const int64_t first = center.AddObserver("ping", [&](const PostedNotification& n) {
        // The cast throws unless the notification carries a std::string, so each "ping" posted
        // while this observer is registered must bring one; "pong" carries none and does not reach
        // it.
        heard.push_back("first " + n.name + " " + std::any_cast<std::string>(n.userInfo));
        EXPECT_EQ(n.object, &object);
    });
    int64_t second = 0;
    // An empty name subscribes to every notification.
    second = center.AddObserver("", [&](const PostedNotification& n) {
        heard.push_back("all " + n.name);
        // Removing an observer during a post: it hears nothing more.
        center.RemoveObserver(first);
    });
    // Identifiers are never 0 here, so 0 can stand for "not registered".
    EXPECT_NE(first, 0);
    center.Post("ping", &object, std::string("a"));
    center.Post("pong", &object);
    center.Post("ping", &object, std::string("b"));
    center.RemoveObserver(second);
    center.Post("ping", &object, std::string("c"));
    // The first post reaches both observers in the order they were added, and the second then
    // removes the first. "pong" and the next "ping" reach the second alone, repeating a removal
    // that must do no harm; after its own removal the last post is heard by nobody.
    const std::vector<std::string> expected = {"first ping a", "all ping", "all pong", "all ping"};
    EXPECT_EQ(heard, expected);
}
} // namespace
