/*
 * Checks how ParseRichText turns UTF-16 text with tags into a list of FormatChange records in text
 * order. A record gives the start and length of a tag within the unchanged text, so the expected
 * numbers can be counted off the literals. An opening tag yields one record and its closing tag
 * another with kClosing added to the flags, while a quad yields both by itself. If the tags do not
 * balance or one is unknown, the list is empty and the whole text is plain. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Text/RichText.h"

namespace
{
// char16_t and uint16_t are distinct types of the same width here, hence the cast. The length is
// passed along, so the parser does not have to depend on a terminator.
std::vector<FormatChange> Parse(const std::u16string& text)
{
    std::vector<FormatChange> changes;
    ParseRichText(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), changes);
    return changes;
}

constexpr int32_t kClosing = FormatChange::kClosing;

struct ColorCase
{
    const char* text;
    PackedColorRGBA color;
};

class RichTextColor : public ::testing::TestWithParam<ColorCase>
{
};
} // namespace

TEST(RichText, BoldGivesAnOpeningAndAClosingRecord)
{
    const std::vector<FormatChange> changes = Parse(u"<b>bold</b>");
    ASSERT_EQ(changes.size(), 2u);
    // The opening tag takes positions 0 to 2 and "bold" 3 to 6, so the closing tag starts at 7 and
    // is 4 long.
    EXPECT_EQ(changes[0].start, 0);
    EXPECT_EQ(changes[0].length, 3);
    EXPECT_EQ(changes[0].flags, FormatChange::kBold);
    EXPECT_EQ(changes[1].start, 7);
    EXPECT_EQ(changes[1].length, 4);
    EXPECT_EQ(changes[1].flags, kClosing | FormatChange::kBold);
}

TEST(RichText, NestedTagsKeepTextOrder)
{
    const std::vector<FormatChange> changes = Parse(u"a<i>b<size=20>c</size></i>");
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].flags, FormatChange::kItalic);
    EXPECT_EQ(changes[1].flags, FormatChange::kSize);
    EXPECT_EQ(changes[1].size, 20);
    // "a" is at 0, the italic tag at 1 to 3 and "b" at 4, so the size tag starts at 5. The inner
    // tag closes first, which puts its closing record before the italic one.
    EXPECT_EQ(changes[1].start, 5);
    EXPECT_EQ(changes[1].length, 9);
    EXPECT_EQ(changes[2].flags, kClosing | FormatChange::kSize);
    EXPECT_EQ(changes[3].flags, kClosing | FormatChange::kItalic);
}

TEST_P(RichTextColor, ParsesTheValue)
{
    // Widens the characters one by one, which is right only for plain ASCII; a case with other
    // characters would need a char16_t literal.
    const std::u16string text = std::u16string(GetParam().text, GetParam().text + std::char_traits<char>::length(GetParam().text));
    const std::vector<FormatChange> changes = Parse(text + u"x</color>");
    // Holds for the bad colours too: a value that cannot be read turns white but does not make the
    // text plain.
    ASSERT_EQ(changes.size(), 2u) << GetParam().text;
    EXPECT_EQ(changes[0].flags, FormatChange::kColor);
    const PackedColorRGBA expected = GetParam().color;
    EXPECT_EQ(changes[0].color, expected) << GetParam().text << ": " << int(changes[0].color.r) << ","
                                          << int(changes[0].color.g) << "," << int(changes[0].color.b) << ","
                                          << int(changes[0].color.a);
}

// Short forms double each digit, so the 8 in #0f08 becomes 0x88 = 136, and a missing alpha is 255.
// Quotes are dropped, but a trailing space is not, so "red " is no known name. Letters beyond f
// are not rejected: z counts as 122 - 87 = 35, 35 * 16 = 560 keeps only its low byte 48, and 48 |
// 35 gives a red of 51.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextColor,
    ::testing::Values(ColorCase{"<color=#ff000080>", PackedColorRGBA(255, 0, 0, 128)},
                      ColorCase{"<color=#f00>", PackedColorRGBA(255, 0, 0, 255)},
                      ColorCase{"<color=#0f08>", PackedColorRGBA(0, 255, 0, 136)},
                      ColorCase{"<color=#00FF00>", PackedColorRGBA(0, 255, 0, 255)},
                      ColorCase{"<COLOR=Red>", PackedColorRGBA(255, 0, 0, 255)},
                      ColorCase{"<color='red'>", PackedColorRGBA(255, 0, 0, 255)},
                      ColorCase{"<color=\"navy\">", PackedColorRGBA(0, 0, 128, 255)},
                      ColorCase{"<color=red >", PackedColorRGBA(255, 255, 255, 255)},
                      ColorCase{"<color=nosuch>", PackedColorRGBA(255, 255, 255, 255)},
                      ColorCase{"<color=#12345>", PackedColorRGBA(255, 255, 255, 255)},
                      ColorCase{"<color=''>", PackedColorRGBA(255, 255, 255, 255)},
                      ColorCase{"<color=#zz0000>", PackedColorRGBA(static_cast<uint8_t>((122 - 87) * 16) | (122 - 87), 0, 0, 255)}));

TEST(RichText, TheNamedColoursAreTheTwentyTwoOfTheTable)
{
    int32_t count = 0;
    const NamedRichTextColor* colors = GetNamedRichTextColors(count);
    // Fatal on a mismatch, because count also bounds the index into the expected list, whose order
    // has to match the table's.
    ASSERT_EQ(count, 22);
    const std::vector<std::pair<std::string, PackedColorRGBA>> expected = {
        {"red", {255, 0, 0, 255}},        {"cyan", {0, 255, 255, 255}},     {"blue", {0, 0, 255, 255}},
        {"darkblue", {0, 0, 160, 255}},   {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
        {"yellow", {255, 255, 0, 255}},   {"lime", {0, 255, 0, 255}},       {"fuchsia", {255, 0, 255, 255}},
        {"white", {255, 255, 255, 255}},  {"silver", {192, 192, 192, 255}}, {"grey", {128, 128, 128, 255}},
        {"black", {0, 0, 0, 255}},        {"orange", {255, 165, 0, 255}},   {"brown", {165, 42, 42, 255}},
        {"maroon", {128, 0, 0, 255}},     {"green", {0, 128, 0, 255}},      {"olive", {128, 128, 0, 255}},
        {"navy", {0, 0, 128, 255}},       {"teal", {0, 128, 128, 255}},     {"aqua", {0, 255, 255, 255}},
        {"magenta", {255, 0, 255, 255}}};
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(colors[i].name, expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(colors[i].color, expected[static_cast<size_t>(i)].second) << colors[i].name;
        // Every name is found ignoring case, through a tag.
        std::string upper = colors[i].name;
        // Taking 32 off turns a lowercase ASCII letter into its capital, as 'r' 114 becomes 'R'
        // 82. It works because the names hold nothing but such letters.
        for (char& c : upper)
            c = static_cast<char>(c - 32);
        EXPECT_EQ(ParseRichTextColor(upper), colors[i].color) << upper;
    }
}

TEST(RichText, UnbalancedOrForbiddenTagsMakeTheTextPlain)
{
    // In order: tags closed crosswise, one never closed, a closing tag for the quad that closes
    // itself, an unknown name, an unknown name after a correct pair, a closing tag with no
    // opening, and a quad attribute used as a tag. The fifth shows that one bad tag also discards
    // the good ones before it.
    const char16_t* const plainTexts[] = {u"<b><i>x</b></i>", u"<b>never closed", u"a stray </quad>", u"<x>", u"<b>x</b><y>",
                                          u"</b>", u"<width=3>"};
    for (const char16_t* text : plainTexts)
        EXPECT_TRUE(Parse(text).empty()) << std::string(text, text + std::char_traits<char16_t>::length(text));
}

TEST(RichText, BoldWithAValueCoversOnlyItsNameAndTheEqualsSign)
{
    const std::vector<FormatChange> changes = Parse(u"<b=1>x</b>");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].start, 0);
    EXPECT_EQ(changes[0].length, 3) << "\"1>\" stays text";
    // The text left between the tags is "1>x" at 3 to 5, so the closing tag starts at 6.
    EXPECT_EQ(changes[1].start, 6);
}

TEST(RichText, ASpaceBeforeTheEqualsSignIsNoTag)
{
    EXPECT_TRUE(Parse(u"<size =20>x</size>").empty());
    EXPECT_TRUE(Parse(u"x<").empty()) << "a '<' at the end is never a tag";
}

TEST(RichText, QuadsReadTheirAttributesAndCloseThemselves)
{
    const std::vector<FormatChange> changes = Parse(u"a<quad material=1 x=0.5 y=0 width=0.5 height=0.5>b");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].start, 1);
    EXPECT_EQ(changes[0].flags, FormatChange::kQuad | FormatChange::kMaterial);
    EXPECT_EQ(changes[0].materialIndex, 1);
    EXPECT_FLOAT_EQ(changes[0].x, 0.5F);
    EXPECT_FLOAT_EQ(changes[0].y, 0.0F);
    EXPECT_FLOAT_EQ(changes[0].width, 0.5F);
    EXPECT_FLOAT_EQ(changes[0].height, 0.5F);
    EXPECT_EQ(changes[0].length, 48) << "from the < to the > inclusive";
    // The closing record repeats the start and flags with no length, so code that pairs opening
    // and closing records can treat a quad like any other tag.
    EXPECT_EQ(changes[1].start, 1);
    EXPECT_EQ(changes[1].length, 0);
    EXPECT_EQ(changes[1].flags, kClosing | FormatChange::kQuad | FormatChange::kMaterial);

    // The b attribute is ignored and does not turn on bold. Only size, colour and material add a
    // flag; position and extent are stored without one.
    const std::vector<FormatChange> sized = Parse(u"<quad size=24 color=#00ff00 x=abc b=1>");
    ASSERT_EQ(sized.size(), 2u);
    EXPECT_EQ(sized[0].size, 24);
    EXPECT_EQ(sized[0].color, PackedColorRGBA(0, 255, 0, 255));
    EXPECT_FLOAT_EQ(sized[0].x, 0.0F) << "a value that is no number leaves the field";
    EXPECT_EQ(sized[0].flags, FormatChange::kQuad | FormatChange::kSize | FormatChange::kColor);
}

TEST(RichText, AQuadWithoutItsEndCoversTheTextAndOneBeyond)
{
    const std::u16string text = u"ab<quad x=1";
    const std::vector<FormatChange> changes = Parse(text);
    ASSERT_EQ(changes.size(), 2u);
    // The text is 11 long and the record ends at 12, as if the missing bracket were there. Code
    // that cuts records out of the text has to allow for that.
    EXPECT_EQ(changes[0].start + changes[0].length, static_cast<int32_t>(text.size()) + 1);
}

TEST(RichText, SizesAreReadAsIntegersThatStopAtTheirRange)
{
    struct Case
    {
        const char16_t* text;
        int32_t size;
    };
    // A space and a sign may come first, reading stops at the first character that is no digit,
    // and no digits at all give 0. Numbers too large stop at the 32-bit limits instead of
    // wrapping. The lowest one is written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {{u"<size=abc>x</size>", 0},
                          {u"<size= -12px>x</size>", -12},
                          {u"<size=+7>x</size>", 7},
                          {u"<size=99999999999999999999>x</size>", 2147483647},
                          {u"<size=-99999999999999999999>x</size>", -2147483647 - 1}};
    for (const Case& c : cases)
    {
        const std::vector<FormatChange> changes = Parse(c.text);
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].size, c.size);
    }
}

TEST(RichText, MaterialTagsReadTheirIndex)
{
    const std::vector<FormatChange> changes = Parse(u"<material=3>x</material>");
    ASSERT_EQ(changes.size(), 2u);
    // The same flag a quad sets for its material, here without kQuad.
    EXPECT_EQ(changes[0].flags, FormatChange::kMaterial);
    EXPECT_EQ(changes[0].materialIndex, 3);
}
