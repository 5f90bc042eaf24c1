// The style and rect offset records through their one field list: the
// streamed form, reading it back, the references a remap visits, and a type
// tree that describes exactly the bytes written.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Serialize/TestSupport/OffsettingIdFunctor.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Serialize/TestSupport/TypeTreeWalk.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The tree describes exactly the bytes: its walk ends at their end, and
// every fixed-size field it places in the value holds the value's bytes.
template<class T>
void ExpectTreeMatchesBytes(T& value, const std::vector<uint8_t>& bytes)
{
    // The tree is made from the same value that was streamed, so one call checks both the layout
    // against the bytes and the placed fields against the value in memory.
    const TypeTree tree = DescribeFields(value);
    // Comparing the whole list with an empty one makes a failure print each mismatch, where a bare
    // count would not say which node is wrong.
    EXPECT_EQ(TypeTreeMismatches(tree, bytes, &value), std::vector<std::string>{});
}

// Neighbouring fields of one type get different values, so two fields swapped between writing and
// reading show up. The switches of each pair differ too: 1 then 0 for wrap and rich text, 0 then 1
// for the stretches.
GUIStyle FilledStyle()
{
    GUIStyle style;
    style.m_Name = "Heading";
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        // The eight states get backgrounds 10 to 17 and reds 0.0 to 0.7, so a state read into the
        // wrong slot fails on both members.
        style.m_States[i].m_Background = 10 + i;
        style.m_States[i].m_TextColor = ColorRGBA(0.1F * static_cast<float>(i), 0.2F, 0.3F, 1.0F);
    }
    style.m_Border = RectOffset{1, 2, 3, 4};
    style.m_Margin = RectOffset{5, 6, 7, 8};
    style.m_Padding = RectOffset{9, 10, 11, 12};
    style.m_Overflow = RectOffset{-1, -2, -3, -4};
    style.m_Font = 77;
    style.m_FontSize = 13;
    style.m_FontStyle = 2;
    style.m_Alignment = 4;
    style.m_WordWrap = 1;
    style.m_RichText = 0;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 3;
    style.m_ContentOffset = Vector2f(1.5F, -2.5F);
    style.m_FixedWidth = 100;
    style.m_FixedHeight = 20;
    style.m_StretchWidth = 0;
    style.m_StretchHeight = 1;
    return style;
}

bool SameOffset(const RectOffset& a, const RectOffset& b)
{
    return a.m_Left == b.m_Left && a.m_Right == b.m_Right && a.m_Top == b.m_Top && a.m_Bottom == b.m_Bottom;
}

// Only non-fatal checks are used, so one run reports every listed field that differs.
void ExpectSameStyle(const GUIStyle& read, const GUIStyle& written)
{
    EXPECT_STREQ(read.m_Name.c_str(), written.m_Name.c_str());
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        EXPECT_EQ(read.m_States[i].m_Background, written.m_States[i].m_Background) << "state " << i;
        // The colour is compared bit for bit, stricter than a float comparison: 0.0 and -0.0 would
        // count as different.
        EXPECT_EQ(std::memcmp(&read.m_States[i].m_TextColor, &written.m_States[i].m_TextColor, sizeof(ColorRGBA)), 0) << "state " << i;
    }
    EXPECT_TRUE(SameOffset(read.m_Border, written.m_Border));
    EXPECT_TRUE(SameOffset(read.m_Margin, written.m_Margin));
    EXPECT_TRUE(SameOffset(read.m_Padding, written.m_Padding));
    EXPECT_TRUE(SameOffset(read.m_Overflow, written.m_Overflow));
    EXPECT_EQ(read.m_Font, written.m_Font);
    EXPECT_EQ(read.m_FontSize, written.m_FontSize);
    EXPECT_EQ(read.m_FontStyle, written.m_FontStyle);
    EXPECT_EQ(read.m_Alignment, written.m_Alignment);
    EXPECT_EQ(read.m_WordWrap, written.m_WordWrap);
    EXPECT_EQ(read.m_RichText, written.m_RichText);
    EXPECT_EQ(read.m_TextClipping, written.m_TextClipping);
    EXPECT_EQ(read.m_ImagePosition, written.m_ImagePosition);
    EXPECT_EQ(read.m_ContentOffset.x, written.m_ContentOffset.x);
    EXPECT_EQ(read.m_ContentOffset.y, written.m_ContentOffset.y);
    EXPECT_EQ(read.m_FixedWidth, written.m_FixedWidth);
    EXPECT_EQ(read.m_FixedHeight, written.m_FixedHeight);
    EXPECT_EQ(read.m_StretchWidth, written.m_StretchWidth);
    EXPECT_EQ(read.m_StretchHeight, written.m_StretchHeight);
}

TEST(GUIStyleTransfer, StyleRecordHasItsDocumentedSize)
{
    GUIStyle style;
    style.m_Name = "ab";
    // The name "ab" takes 8 bytes: 4 for the length, 2 letters and 2 of padding. The whole record
    // is 316 bytes, 4 more than an unnamed style's.
    const std::vector<uint8_t> bytes = WriteFields(style);
    // name 8, states 8 x 24, offsets 64, font 8, three ints 12, two bools
    // padded 4, two ints 8, content offset 8, two floats 8, two bools padded 4.
    EXPECT_EQ(bytes.size(), 8u + 192u + 64u + 8u + 12u + 4u + 8u + 8u + 8u + 4u);
    GUIStyle read;
    EXPECT_FALSE(ReadFields(bytes, read).outOfRange);
    EXPECT_STREQ(read.m_Name.c_str(), "ab");
    EXPECT_EQ(read.m_RichText, style.m_RichText);
    EXPECT_EQ(read.m_StretchWidth, style.m_StretchWidth);
}

// Every field comes back, over block sizes that cut the record anywhere,
// and the read record writes the same bytes again.
TEST(GUIStyleTransfer, StyleRoundTripsAndItsTreeMatchesTheBytes)
{
    GUIStyle written = FilledStyle();
    // "Heading" has 7 letters and one byte of padding. Its 4-byte length is already part of the
    // minimum size, so the record is 312 + 8 = 320 bytes.
    const std::vector<uint8_t> bytes = WriteFields(written);
    // An unnamed style's 312 bytes and "Heading" padded to 8.
    EXPECT_EQ(bytes.size(), GUIStyle::kMinStreamedSize + 8u);
    // Blocks of 4 end between any two four-byte values and blocks of 12 inside the states. Blocks
    // of 256 cut the 320 bytes once: the states end at 12 + 192 = 204, so the cut is 52 bytes on,
    // inside the fourth rect offset.
    for (size_t blockSize : {4u, 12u, 256u})
    {
        // A new style for each block size keeps values read in an earlier round from hiding a
        // field that this round missed.
        GUIStyle read;
        const ReadOutcome outcome = ReadFields(bytes, read, blockSize);
        EXPECT_FALSE(outcome.outOfRange);
        // Stopping short would not count as out of range, so the end position is checked as well.
        EXPECT_EQ(outcome.end, bytes.size());
        ExpectSameStyle(read, written);
        // This also catches a streamed field that ExpectSameStyle does not list, when its value
        // differs from a new style's.
        EXPECT_EQ(WriteFields(read), bytes);
    }
    ExpectTreeMatchesBytes(written, bytes);
    // With an empty name the string has a length but no characters, the shortest record the tree
    // walk has to follow.
    GUIStyle unnamed;
    ExpectTreeMatchesBytes(unnamed, WriteFields(unnamed));
}

TEST(GUIStyleTransfer, RectOffsetRoundTripsAndItsTreeMatchesTheBytes)
{
    // The values cover both signs, and 900 and -1000 do not fit in one byte, so a lost sign or a
    // narrowed field would show.
    RectOffset written{-7, 8, 900, -1000};
    const std::vector<uint8_t> bytes = WriteFields(written);
    EXPECT_EQ(bytes.size(), RectOffset::kMinStreamedSize);
    RectOffset read;
    EXPECT_FALSE(ReadFields(bytes, read).outOfRange);
    EXPECT_TRUE(SameOffset(read, written));
    ExpectTreeMatchesBytes(written, bytes);
    const TypeTree tree = DescribeFields(written);
    // Each child becomes "name:type" in tree order, so the comparison fixes the order of the sides
    // as well as their names and types.
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Left:int", "m_Right:int", "m_Top:int", "m_Bottom:int"}));
}

// The nodes whose layout the field list states by hand: packed value
// types, one-byte switches named "bool", references, and the padding after
// the name and after each pair of switches.
TEST(GUIStyleTransfer, StyleTreeNamesItsValueTypesSwitchesAndPadding)
{
    GUIStyle style;
    const TypeTree tree = DescribeFields(style);
    // The 26 children are the name, 8 states, 4 offsets, the font, 3 ints, 2 switches, 2 ints, the
    // content offset, 2 floats and 2 switches.
    ASSERT_EQ(tree.m_Children.size(), 26u);
    EXPECT_STREQ(tree.m_Type.c_str(), "GUIStyle");
    const TypeTree* name = tree.FindChild("m_Name");
    // The lookups are asserted because the next line dereferences the result; a missing node ends
    // the test there.
    ASSERT_NE(name, nullptr);
    EXPECT_NE(name->m_MetaFlag & kAlignBytesFlag, 0u);
    const TypeTree* hover = tree.FindChild("m_Hover");
    ASSERT_NE(hover, nullptr);
    // A state is an 8-byte reference followed by four 4-byte colour channels: 8 + 16 = 24.
    EXPECT_EQ(hover->m_ByteSize, 24);
    const TypeTree* background = hover->FindChild("m_Background");
    ASSERT_NE(background, nullptr);
    EXPECT_STREQ(background->m_Type.c_str(), "PPtr<Texture2D>");
    const TypeTree* color = hover->FindChild("m_TextColor");
    ASSERT_NE(color, nullptr);
    EXPECT_STREQ(color->m_Type.c_str(), "ColorRGBA");
    // The flags are compared whole, so an extra one fails too. The channels below differ from
    // their parent in the lowest bit alone.
    EXPECT_EQ(color->m_MetaFlag, 0x200000u);
    for (const TypeTree& channel : color->m_Children)
        EXPECT_EQ(channel.m_MetaFlag, 0x200001u) << channel.m_Name.c_str();
    const TypeTree* content = tree.FindChild("m_ContentOffset");
    ASSERT_NE(content, nullptr);
    EXPECT_STREQ(content->m_Type.c_str(), "Vector2f");
    EXPECT_EQ(content->m_MetaFlag, 0x200000u);
    for (const char* field : {"m_WordWrap", "m_RichText", "m_StretchWidth", "m_StretchHeight"})
    {
        const TypeTree* flag = tree.FindChild(field);
        ASSERT_NE(flag, nullptr) << field;
        EXPECT_STREQ(flag->m_Type.c_str(), "bool") << field;
        EXPECT_EQ(flag->m_ByteSize, 1) << field;
        // Only the second switch of a pair carries the padding: 1 + 1 + 2 = 4 bytes. Padding after
        // the first as well would make the pair 8 bytes and move every later field.
        const bool padded = std::strcmp(field, "m_RichText") == 0 || std::strcmp(field, "m_StretchHeight") == 0;
        EXPECT_EQ((flag->m_MetaFlag & kAlignBytesFlag) != 0, padded) << field;
    }
}

// A switch keeps the byte it was given: a damaged value is not folded to 1.
TEST(GUIStyleTransfer, SwitchesReadBackTheirByte)
{
    GUIStyle style;
    // The field has to be a byte for this to hold 7; assigning 7 to a C++ bool would already store
    // 1.
    style.m_WordWrap = 7;
    GUIStyle read;
    EXPECT_FALSE(ReadFields(WriteFields(style), read).outOfRange);
    EXPECT_EQ(read.m_WordWrap, 7);
}

// The functor records each id it is handed and answers with the id plus its offset, so the test
// sees both the order of the visits and the ids written back.
TEST(GUIStyleTransfer, StyleReferencesComeAsEightStatesThenTheFont)
{
    ::GUIStyle style;
    for (int i = 0; i < ::GUIStyle::kStateCount; ++i)
        style.m_States[i].m_Background = 100 + i;
    style.m_Font = 900;
    OffsettingIdFunctor functor;
    functor.offset = 1000;
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    // The flag given for the whole style must reach each reference inside it, and must be gone
    // from the transfer's own flags once the call returns.
    transfer.Transfer(style, "style", 0x40);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{100, 101, 102, 103, 104, 105, 106, 107, 900}));
    for (FieldMetaFlags flags : functor.flags)
        EXPECT_EQ(flags & 0x40u, 0x40u);
    // State 3 held 103, and 103 + 1000 = 1103; the font goes from 900 to 1900 the same way.
    EXPECT_EQ(style.m_States[3].m_Background, 1103);
    EXPECT_EQ(style.m_Font, 1900);
    EXPECT_EQ(transfer.GetMetaFlags() & 0x40u, 0u);

    // With false as the second argument the ids stay as they are, although the same functor is
    // set: a second remap would have made the font 2900.
    ReferenceRemapTransfer reading(0, false);
    reading.SetGenerateIDFunctor(&functor);
    reading.Transfer(style);
    EXPECT_EQ(style.m_Font, 1900);
}
} // namespace
