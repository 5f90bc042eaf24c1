/*
 * Takes fonts through their life as an asset: written to bytes, read back, awakened, then asked
 * for glyphs, advances and line spacing. A test fills a font through its setters and the
 * containers it returns, then calls AwakeAfterLoad or RebuildCharacterCache so that lookups see
 * the records put in by hand. Further tests follow the FreeType library's memory on the font label
 * and compare the type tree with the stream order. Messages logged on the way are read through the
 * fixture's Errors().
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

using namespace fonttest;

namespace
{
std::vector<uint8_t> WriteFont(Font& font)
{
    return WriteBytes(0, [&](BinaryWriteTransfer& transfer) { font.WriteObjectData(transfer); });
}

bool ReadFont(const std::vector<uint8_t>& bytes, Font& font)
{
    return ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { font.ReadObjectData(transfer); });
}

// The caller's u becomes the left edge of the texture rectangle, so a test can tell by uv.x which
// record a lookup returned. Both rectangles have a negative height.
CharacterInfo Glyph(int32_t index, float advance, float u = 0.0F)
{
    CharacterInfo record;
    record.index = index;
    record.width = advance;
    record.uv = Rectf(u, 0.5F, 0.25F, -0.5F);
    record.vert = Rectf(1.0F, -2.0F, 8.0F, -10.0F);
    return record;
}

// A running total for the whole label, so tests compare readings taken before and after a step
// instead of expecting a fixed number.
size_t FontLabelBytes()
{
    return AccessMemoryManager().AllocatorForLabel(kMemFont)->UsedBytes();
}

// The byte offset of a float field: the first place the value's bytes occur.
size_t FindFloat(const std::vector<uint8_t>& bytes, float value)
{
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, raw, 4) == 0)
            return i;
    // The caller has to rule this value out before it uses the result as an offset.
    return std::string::npos;
}
} // namespace

class FontAsset : public FontTest
{
};

TEST_F(FontAsset, WritingReadingAndWritingAgainGivesTheSameBytes)
{
    Font& font = NewFont();
    font.SetName("Pixel");
    font.SetAsciiStartOffset(32);
    font.SetFontSize(12);
    font.SetAscent(9.5F);
    font.SetLineSpacing(14.0F);
    font.SetCharacterPadding(2);
    font.SetDefaultStyle(1);
    font.SetFontRenderingMode(3);
    font.GetCharacterRects().push_back(Glyph(1, 6.0F, 0.1F));
    font.GetCharacterRects().push_back(Glyph(-1, 7.0F, 0.2F));
    // Out of key order on purpose: the stored order is kept.
    font.GetKerningValues().push_back({66, 65, -1.5F});
    font.GetKerningValues().push_back({65, 86, -2.0F});
    font.GetFontNames().push_back("Pixel Sans");
    font.GetFontNames().push_back("Helvetica");
    font.GetFontData().assign({'a', 'b', 'c'});

    const std::vector<uint8_t> first = WriteFont(font);
    Font& copy = NewFont();
    ASSERT_TRUE(ReadFont(first, copy));
    // Comparing a second write covers stored fields that have no check of their own below, such as
    // the line spacing and the padding.
    EXPECT_EQ(WriteFont(copy), first);

    EXPECT_STREQ(copy.GetName(), "Pixel");
    ASSERT_EQ(copy.GetKerningValues().size(), 2u);
    EXPECT_EQ(copy.GetKerningValues()[0].first, 66);
    EXPECT_EQ(copy.GetKerningValues()[1].second, 86);
    EXPECT_FLOAT_EQ(copy.GetKerningValues()[1].offset, -2.0F);
    ASSERT_EQ(copy.GetCharacterRects().size(), 2u);
    EXPECT_EQ(copy.GetCharacterRects()[1].index, -1) << "the index goes out as unsigned and comes back as -1";
    EXPECT_EQ(copy.GetFontNames().size(), 2u);
    EXPECT_EQ(copy.GetFontData().size(), 3u);
    EXPECT_EQ(copy.GetFontRenderingMode(), 3);
    EXPECT_EQ(copy.GetDefaultStyle(), 1u);
}

TEST_F(FontAsset, TheFontSizeIsStoredAsAFloatAndReadBackTruncated)
{
    Font& font = NewFont();
    font.SetFontSize(12);
    // An unusual value, because FindFloat stops at the first match: if the same four bytes
    // occurred earlier in the stream, the size would be looked for in the wrong place.
    font.SetAscent(-77.25F);
    std::vector<uint8_t> bytes = WriteFont(font);
    // The size is the float right before the ascent.
    const size_t ascent = FindFloat(bytes, -77.25F);
    ASSERT_NE(ascent, std::string::npos);
    float stored = 0.0F;
    std::memcpy(&stored, bytes.data() + ascent - 4, 4);
    EXPECT_EQ(stored, 12.0F);

    struct Case
    {
        float stored;
        int32_t read;
    };
    // Fractions are cut towards zero, so -3.9 gives -3 where rounding down would give -4. Values
    // beyond the range of int32 stop at its limits, and NaN becomes 0. The lowest limit is written
    // as a subtraction because 2147483648 does not fit an int, so its negation would have a wider
    // type.
    const Case cases[] = {{12.7F, 12}, {-3.9F, -3}, {1e20F, 2147483647}, {-1e20F, -2147483647 - 1}, {NAN, 0}};
    for (const Case& c : cases)
    {
        // Only the four bytes of the size change, so the rest of the stream still parses and the
        // read has to succeed, even for NaN.
        std::memcpy(bytes.data() + ascent - 4, &c.stored, 4);
        Font& copy = NewFont();
        ASSERT_TRUE(ReadFont(bytes, copy));
        EXPECT_EQ(copy.GetFontSize(), c.read) << c.stored;
    }
}

TEST_F(FontAsset, ADynamicFontWritesNoGlyphRecordsAndReadsNone)
{
    Font& bitmap = NewFont();
    bitmap.GetCharacterRects().push_back(Glyph(5, 3.0F));
    const std::vector<uint8_t> withGlyph = WriteFont(bitmap);
    bitmap.GetCharacterRects().clear();
    const size_t emptySize = WriteFont(bitmap).size();
    // Shows that a record does add bytes for a bitmap font; without this the equal sizes below
    // would prove little.
    EXPECT_GT(withGlyph.size(), emptySize);

    Font& dynamic = NewFont();
    dynamic.SetConvertCase(Font::kDynamicFont);
    dynamic.GetCharacterRects().push_back(Glyph(5, 3.0F));
    const std::vector<uint8_t> written = WriteFont(dynamic);
    // The bitmap font was emptied above, so once it is dynamic too it differs from the other font
    // only in having no record. Equal sizes then mean that the record was not written.
    bitmap.SetConvertCase(Font::kDynamicFont);
    EXPECT_EQ(written.size(), WriteFont(bitmap).size()) << "an empty array in place of the records";

    // A file that stores records for a dynamic font: they are discarded.
    Font& source = NewFont();
    source.SetConvertCase(Font::kDynamicFont);
    Font& reader = NewFont();
    // Put in before the read, so the empty list afterwards shows that reading replaces what the
    // font already held.
    reader.GetCharacterRects().push_back(Glyph(9, 1.0F));
    std::vector<uint8_t> bytes = WriteFont(source);
    ASSERT_TRUE(ReadFont(bytes, reader));
    EXPECT_TRUE(reader.GetCharacterRects().empty());
}

TEST_F(FontAsset, DamagedBytesNeverCrashTheRead)
{
    Font& font = NewFont();
    font.GetFontNames().push_back("Name");
    font.GetCharacterRects().push_back(Glyph(1, 1.0F));
    const std::vector<uint8_t> bytes = WriteFont(font);
    // Steps of three make the cuts fall at changing places within four-byte fields: 0, 3, 6 and 9
    // leave remainders 0, 3, 2 and 1. The result of the read is ignored, since a cut may or may
    // not be noticed; what counts is that reading, and awakening a half-filled font, both return.
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
    {
        std::vector<uint8_t> shortened(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        Font& copy = NewFont();
        ReadFont(shortened, copy);
        copy.AwakeAfterLoad(kAwakeFromCode);
    }
    std::vector<uint8_t> huge = bytes;
    // Each round starts from the intact bytes and overwrites one aligned word with 2147483632.
    // Where that word is an array length, the read meets a count far larger than the data left and
    // must not allocate or loop by it.
    for (size_t i = 0; i + 4 <= huge.size(); i += 4)
    {
        std::vector<uint8_t> damaged = bytes;
        const int32_t count = 0x7FFFFFF0;
        std::memcpy(damaged.data() + i, &count, 4);
        Font& copy = NewFont();
        ReadFont(damaged, copy);
    }
}

struct LookupCase
{
    // Printed when a case fails; it has no part in the check.
    const char* what;
    int32_t convertCase;
    uint16_t character;
    int32_t expectedIndex;
};

class FontCharacterIndex : public FontTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(FontCharacterIndex, ConvertsTheCharacter)
{
    Font& font = NewFont();
    font.SetConvertCase(GetParam().convertCase);
    // With a start offset of zero the expected index is the converted character alone.
    font.SetAsciiStartOffset(0);
    EXPECT_EQ(font.CharacterToIndex(GetParam().character), GetParam().expectedIndex) << GetParam().what;
}

// U+0141 has the low byte 0x41, which is 'A', so mode 2 lowers it to 'a', while mode 0 keeps all
// of 0x141. The byte 0xE9 is 233, and read as a signed byte it is 233 - 256 = -23. That index is a
// valid key, as the lookup test below shows.
INSTANTIATE_TEST_SUITE_P(Cases, FontCharacterIndex,
                         ::testing::Values(LookupCase{"mode 1 raises a", 1, 'a', 'A'},
                                           LookupCase{"mode 1 keeps A", 1, 'A', 'A'},
                                           LookupCase{"mode 2 lowers A", 2, 'A', 'a'},
                                           LookupCase{"mode 2 takes the low byte of U+0141", 2, 0x141, 'a'},
                                           LookupCase{"mode 1 reads a high byte as signed", 1, 0xE9, -23},
                                           LookupCase{"no conversion keeps the full code", 0, 0x141, 0x141},
                                           LookupCase{"dynamic keeps the full code", -2, 'a', 'a'}));

TEST_F(FontAsset, LookupsFindRecordsInTheAsciiTableAndTheGlyphCache)
{
    Font& font = NewFont();
    font.SetConvertCase(1);
    CharacterInfo upperA = Glyph('A', 7.0F, 0.3F);
    CharacterInfo high = Glyph(-23, 9.0F, 0.6F);
    CharacterInfo blank = Glyph('B', 0.0F);
    font.GetCharacterRects().assign({upperA, high, blank});
    // The record for 'A' has an advance of 7, so the expected advance is 7 * 2 = 14.
    font.SetKerning(2.0F);
    font.AwakeAfterLoad(kAwakeFromCode);

    EXPECT_TRUE(font.IsGlyphCached('a', 0, 0)) << "'a' is found under 'A'";
    EXPECT_FLOAT_EQ(font.GlyphAdvance('a', 0, 0), 14.0F) << "the advance times the kerning";
    EXPECT_TRUE(font.IsGlyphCached(0xE9, 0, 0)) << "a high byte is a negative index, found in the glyph cache";
    Rectf vert, uv;
    // Starts as true so that the false expected below can only come from the lookup.
    bool flipped = true;
    font.LookupGlyphQuad(0xE9, 0, 0, vert, uv, flipped);
    EXPECT_FLOAT_EQ(uv.x, 0.6F);
    EXPECT_FALSE(flipped);
    EXPECT_FALSE(font.IsGlyphCached('B', 0, 0)) << "an ASCII record with no advance is absent";
    EXPECT_FALSE(font.HasCharacter('Z', 0, 0));
    // The rectangles still hold the quad of 0xE9, so an empty vert shows that a miss clears the
    // output instead of leaving the last glyph in it.
    font.LookupGlyphQuad('Z', 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(FontAsset, TheLaterRecordWinsInTheAsciiTableAndTheEarlierInTheGlyphCache)
{
    Font& font = NewFont();
    font.SetConvertCase(Font::kDynamicFont);
    CharacterInfo firstA = Glyph('A', 1.0F);
    CharacterInfo secondA = Glyph('A', 2.0F);
    CharacterInfo firstBig = Glyph(0x4E00, 3.0F);
    CharacterInfo secondBig = Glyph(0x4E00, 4.0F);
    // Each index occurs twice with different advances, which tells the two stores apart: 'A' must
    // give the second record's 2, and 0x4E00, far outside ASCII, the first record's 3.
    font.GetCharacterRects().assign({firstA, secondA, firstBig, secondBig});
    // The tables are rebuilt directly because awakening a dynamic font without names would also
    // add Arial and log an error.
    font.RebuildCharacterCache();
    EXPECT_FLOAT_EQ(font.GlyphAdvance('A', 0, 0), 2.0F);
    EXPECT_FLOAT_EQ(font.GlyphAdvance(0x4E00, 0, 0), 3.0F);
}

TEST_F(FontAsset, OverridesOnABitmapFontAreRefusedWithAMessage)
{
    Font& font = NewFont();
    font.SetFontSize(16);
    font.GetCharacterRects().push_back(Glyph('x', 5.0F));
    font.AwakeAfterLoad(kAwakeFromCode);
    // The log is checked between the two lookups, so the single message counted below must come
    // from the second one, with size 20 and style 2. That lookup still finds the glyph: an
    // override is reported and then dropped.
    EXPECT_TRUE(font.IsGlyphCached('x', 16, 0)) << "the font's own size is no override";
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(font.IsGlyphCached('x', 20, 2)) << "looked up with the defaults";
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Font size and style overrides are only supported for dynamic fonts.");
}

TEST_F(FontAsset, LineSpacingScalesWithTheSize)
{
    Font& font = NewFont();
    font.SetLineSpacing(20.0F);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(0), 20.0F);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(30), 20.0F) << "no font size: the stored spacing";
    font.SetFontSize(10);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(0), 20.0F);
    // The spacing grows with the ratio of the sizes: 20 * 30 / 10 = 60. SizeForLineHeight goes the
    // other way: a height of 40 is twice the stored 20, which gives twice the font size, 20.
    EXPECT_FLOAT_EQ(font.GetLineSpacing(30), 60.0F);
    EXPECT_FLOAT_EQ(font.SizeForLineHeight(40.0F), 20.0F);
}

TEST_F(FontAsset, AnOlderLayoutIsConvertedWithTheTextureWidth)
{
    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.InitTexture(128, 64, Alpha8, 0, 1));
    Font& font = NewFont();
    font.SetTexture(PPtr<Texture>(&texture));
    // A negative pixel scale marks the older layout. Its magnitude over the texture width, 64 /
    // 128, is the new scale 0.5, and lengths are multiplied by the reciprocal 2: the spacing goes
    // from 2 to 4 and the advance from 3 to 6.
    font.SetPixelScale(-64.0F);
    font.SetLineSpacing(2.0F);
    font.GetCharacterRects().push_back(Glyph('A', 3.0F));
    font.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_FLOAT_EQ(font.GetPixelScale(), 0.5F);
    EXPECT_FLOAT_EQ(font.GetLineSpacingField(), 4.0F);
    EXPECT_FLOAT_EQ(font.GlyphAdvance('A', 0, 0), 6.0F);
    Rectf vert, uv;
    bool flipped = false;
    font.LookupGlyphQuad('A', 0, 0, vert, uv, flipped);
    // Not the vert that Glyph() stores: the conversion gives a unit quad, 1 by -1 at a scale of
    // one, here enlarged by the same factor 2.
    EXPECT_EQ(vert, Rectf(0.0F, 0.0F, 2.0F, -2.0F));

    Font& untextured = NewFont();
    // With no texture there is no width to divide by, so the scale becomes 1.
    untextured.SetPixelScale(-5.0F);
    untextured.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_FLOAT_EQ(untextured.GetPixelScale(), 1.0F);
}

TEST_F(FontAsset, AnOlderLayoutScaleTooSmallToDivideByFallsBackToOneWithAnError)
{
    // Width 128: a denormal pixel scale underflows to 0; a tiny normal one
    // leaves a reciprocal that fits but a line spacing or advance that does not.
    struct Case
    {
        float pixelScale;
        float lineSpacing;
        float advance;
    };
    // The smallest float over 128 rounds to 0. 1e-40 / 128 is about 7.8e-43, whose reciprocal is
    // past the largest float, about 3.4e38. 1e-30 / 128 has the reciprocal 1.28e32, which fits,
    // but times 1e7 it gives 1.28e39, which does not; the last two cases put that 1e7 in the
    // spacing and in the advance.
    for (const Case& c : {Case{-1.0e-45F, 2.0F, 3.0F}, Case{-1.0e-40F, 2.0F, 3.0F}, Case{-1.0e-30F, 1.0e7F, 3.0F},
                          Case{-1.0e-30F, 2.0F, 1.0e7F}})
    {
        // Each case expects exactly one error, so those of the case before must go.
        m_Log.Clear();
        Texture2D& texture = NewTexture();
        ASSERT_TRUE(texture.InitTexture(128, 64, Alpha8, 0, 1));
        Font& font = NewFont();
        font.SetTexture(PPtr<Texture>(&texture));
        font.SetPixelScale(c.pixelScale);
        font.SetLineSpacing(c.lineSpacing);
        font.GetCharacterRects().push_back(Glyph('A', c.advance));
        font.AwakeAfterLoad(kAwakeFromCode);
        // Exact comparisons, because a fallback must leave the values as they were set. In the
        // last case the spacing could be scaled and only the advance overflows, so a conversion
        // that stopped halfway would show here.
        EXPECT_EQ(font.GetPixelScale(), 1.0F) << c.pixelScale;
        EXPECT_EQ(font.GetLineSpacingField(), c.lineSpacing) << c.pixelScale;
        EXPECT_EQ(font.GlyphAdvance('A', 0, 0), c.advance) << c.pixelScale;
        Rectf vert, uv;
        bool flipped = false;
        font.LookupGlyphQuad('A', 0, 0, vert, uv, flipped);
        EXPECT_EQ(vert, Rectf(0.0F, 0.0F, 1.0F, -1.0F)) << c.pixelScale;
        const std::vector<std::string> errors = Errors();
        EXPECT_EQ(errors.size(), 1u) << c.pixelScale;
        // The count above is not a fatal check, so an empty list has to be kept from being
        // indexed.
        if (!errors.empty())
        {
            EXPECT_NE(errors[0].find("Font m_PixelScale of the older layout"), std::string::npos) << errors[0];
        }
    }
}

TEST_F(FontAsset, ADynamicFontWithoutNamesGetsArial)
{
    Font& font = NewFont();
    font.SetConvertCase(Font::kDynamicFont);
    // Awakening adds the name and logs the message. Later messages are allowed, as only the first
    // is compared.
    font.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_EQ(font.GetFontNames().size(), 1u);
    EXPECT_EQ(font.GetFontNames()[0], "Arial");
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0], "Font does not contain font names!");
    EXPECT_TRUE(font.HasCharacter(' ', 0, 0));
    EXPECT_TRUE(font.HasCharacter(0x4E00, 0, 0)) << "a dynamic font renders on request";
    EXPECT_FALSE(font.HasCharacter('\t', 0, 0));
}

TEST_F(FontAsset, FreeTypeMemoryOnTheFontLabelReturnsToItsStartAfterCleanup)
{
    // The fixture's engine made the library already: take it down first.
    CleanupFreeType();
    // Read while no library exists, so that the reading after the second cleanup is taken in the
    // same state.
    const size_t start = FontLabelBytes();
    InitializeFreeType();
    ASSERT_NE(GetFreeTypeLibrary(), nullptr);
    EXPECT_GT(FontLabelBytes(), start) << "the library lives on the font label";
    {
        Font& font = NewDynamicFont(kDejaVuSans, 16);
        EXPECT_TRUE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(u"Hg"), 2, 0, 0));
        // The fixture's list would otherwise keep a pointer to a destroyed font. The font has to
        // go before the cleanup below, because FreeType frees a library's open faces together with
        // the library.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &font));
        DestroyObjectImmediate(&font);
    }
    CleanupFreeType();
    EXPECT_EQ(FontLabelBytes(), start);
    // Leaves a library in place again, as the test found it.
    InitializeFreeType();
}

TEST_F(FontAsset, ALibraryFreeTypeCannotMakeGivesItsErrorNoLibraryAndFreesTheMemoryRecord)
{
    // A memory record whose allocations all fail: FreeType cannot make the library itself.
    FT_MemoryRec_ refusing;
    refusing.user = nullptr;
    refusing.alloc = [](FT_Memory, long) -> void* { return nullptr; };
    refusing.free = &FreeTypeFree;
    refusing.realloc = &FreeTypeRealloc;
    // Read while the process library exists, so a difference later can only come from the failed
    // library and its record.
    const size_t start = FontLabelBytes();
    // Starts with a valid library so that the null expected below shows that a failed creation
    // clears the output. Only this local copy of the pointer is overwritten.
    FT_Library library = GetFreeTypeLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(CreateFreeTypeLibrary(&library, refusing), FT_Err_Out_Of_Memory);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(FontLabelBytes(), start) << "the memory record goes with the failed library";
    DestroyFreeTypeLibrary(nullptr);
    EXPECT_EQ(FontLabelBytes(), start) << "destroying no library frees nothing";
    EXPECT_NE(GetFreeTypeLibrary(), nullptr) << "the process library is untouched";
}

TEST_F(FontAsset, TheTypeTreeListsTheFieldsInStreamOrderAtLayoutVersion4)
{
    Font& font = NewFont();
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &font, static_cast<int32_t>(sizeof(Font)));
    font.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "Font");
    EXPECT_EQ(root.m_Version, 4);
    std::vector<std::string> names;
    // Collects the children in tree order, so the comparison fails on a field that is added,
    // missing, renamed or moved. A change to the stream has to be made in this list too.
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name.c_str());
    const std::vector<std::string> expected = {"m_Name", "m_AsciiStartOffset", "m_Kerning", "m_LineSpacing",
                                               "m_CharacterSpacing", "m_CharacterPadding", "m_ConvertCase",
                                               "m_DefaultMaterial", "m_CharacterRects", "m_Texture", "m_KerningValues",
                                               "m_PixelScale", "m_FontData", "m_FontSize", "m_Ascent", "m_DefaultStyle",
                                               "m_FontNames", "m_FallbackFonts", "m_FontRenderingMode"};
    EXPECT_EQ(names, expected);
    const TypeTree* kerning = root.FindChild("m_KerningValues");
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(std::string(kerning->m_Type.c_str()), "map");
    EXPECT_EQ(kerning->m_MetaFlag & 1, 1);
    const TypeTree* fontSize = root.FindChild("m_FontSize");
    ASSERT_NE(fontSize, nullptr);
    EXPECT_EQ(std::string(fontSize->m_Type.c_str()), "float");
    const TypeTree* rects = root.FindChild("m_CharacterRects");
    ASSERT_NE(rects, nullptr);
    // The layout of one element lies two levels down, as the last child of the field's first
    // child.
    const TypeTree& record = rects->m_Children.front().m_Children.back();
    EXPECT_EQ(std::string(record.m_Type.c_str()), "CharacterInfo");
    EXPECT_EQ(record.m_Version, 2);
    // The index is listed as unsigned although a font gives it back signed, which is why -1
    // survives the round trip tested above.
    EXPECT_EQ(std::string(record.m_Children.front().m_Type.c_str()), "unsigned int");
}
