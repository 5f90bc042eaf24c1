/*
 * Renders glyphs of the DejaVu faces through a Font and checks their sizes, advances, pixel
 * values, quads and failure results. Some tests call RenderGlyph directly or through the Render
 * helper, so no texture is involved. Others go the longer way: RequestCharacters places the glyphs
 * in the font's texture, and LookupGlyphQuad or GlyphAdvance then reads back what was placed. A
 * lookup therefore follows a successful request. The fixture supplies the fonts, the in-memory
 * font texture and the captured errors.
 */
#include <algorithm>
#include <set>
#include "Runtime/Text/Tests/FontTestSupport.h"

using namespace fonttest;

namespace
{
struct Rendered
{
    uint32_t width = 0;
    uint32_t rows = 0;
    float advance = 0.0F;
    bool rendered = false;
};

// Size 0 stands for the font's own size, so a font made at 64 renders at 64 here. The numbers are
// copied whatever the result was, so a failed render shows in the rendered flag and not in the
// sizes.
Rendered Render(Font& font, uint16_t character, int32_t size, int32_t style)
{
    RenderedGlyph glyph;
    Rendered result;
    result.rendered = font.RenderGlyph(character, size, style, glyph) == GlyphRenderResult::kRendered;
    result.width = glyph.width;
    result.rows = glyph.rows;
    result.advance = glyph.advance;
    return result;
}
} // namespace

class FontRendering : public FontTest
{
};

// Hinted pixels differ between FreeType versions: only sizes and value sets
// are checked, at sizes where a pixel of rounding is small.
TEST_F(FontRendering, SyntheticBoldIsAQuarterWiderAndItalicShearsByAQuarter)
{
    Font& font = NewDynamicFont(kDejaVuSans, 64);
    const Rendered regular = Render(font, 'H', 0, 0);
    const Rendered bold = Render(font, 'H', 0, 1);
    ASSERT_TRUE(regular.rendered && bold.rendered);
    // The ratio may run from 1.20 to 1.30: a regular glyph 40 pixels wide may become 48 to 52
    // wide.
    EXPECT_NEAR(static_cast<float>(bold.width) / static_cast<float>(regular.width), 1.25F, 0.05F);
    EXPECT_EQ(bold.rows, regular.rows);

    const Rendered upright = Render(font, 'l', 0, 0);
    const Rendered italic = Render(font, 'l', 0, 2);
    ASSERT_TRUE(upright.rendered && italic.rendered);
    // An upright glyph of 48 rows should gain 12 pixels, and 10 to 14 pass. The widths are
    // unsigned, so an italic narrower than the upright wraps to a huge number and fails as well.
    EXPECT_NEAR(static_cast<float>(italic.width - upright.width), 0.25F * static_cast<float>(upright.rows), 2.0F);

    // A face that is bold itself gets no synthetic widening.
    Font& boldFont = NewDynamicFont(kDejaVuSansBold, 64);
    const Rendered realBold = Render(boldFont, 'H', 0, 0);
    const Rendered realBoldAsked = Render(boldFont, 'H', 0, 1);
    EXPECT_EQ(realBold.width, realBoldAsked.width);
}

TEST_F(FontRendering, MonochromeModeGivesOnlyNoneOrFullCoverage)
{
    Font& font = NewDynamicFont(kDejaVuSans, 24);
    font.SetFontRenderingMode(2);
    ASSERT_TRUE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(u"@"), 1, 0, 0));
    Rectf vert, uv;
    bool flipped = false;
    font.LookupGlyphQuad('@', 0, 0, vert, uv, flipped);
    const FakeFontTextureDevice::Canvas& canvas = m_Device.CanvasOf(font.GetTexture2D()->GetTextureID());
    std::set<int> values;
    // The factor 256 turns texture coordinates into pixels and holds while the font's texture is
    // 256 pixels a side. Adding 0.5 before the cast rounds instead of truncating.
    const int x0 = static_cast<int>(uv.x * 256.0F + 0.5F);
    const int y1 = static_cast<int>(uv.y * 256.0F + 0.5F);
    // The height is negative, so y0 lies below y1 and the loop runs upwards. Rounding a negative
    // number takes minus 0.5: a height of -20 pixels gives -20.5, which the cast cuts to -20.
    const int y0 = y1 + static_cast<int>(uv.height * 256.0F - 0.5F);
    const int x1 = x0 + static_cast<int>(uv.width * 256.0F + 0.5F);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            values.insert(canvas.At(x, y));
    // Both values must occur: an empty area would give just 0, and smoothed edges would add values
    // in between.
    EXPECT_EQ(values, (std::set<int>{0, 255}));
}

TEST_F(FontRendering, AnUnknownModeLogsAndRendersWithoutHinting)
{
    Font& font = NewDynamicFont(kDejaVuSans, 24);
    // Taken before the mode changes, as the reference for the unknown mode.
    const Rendered unhinted = Render(font, 'g', 0, 0);
    font.SetFontRenderingMode(7);
    const Rendered unknown = Render(font, 'g', 0, 0);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(), "Unknown font rendering mode.");
    EXPECT_TRUE(unknown.rendered);
    EXPECT_EQ(unknown.width, unhinted.width);
    EXPECT_EQ(unknown.rows, unhinted.rows);
}

TEST_F(FontRendering, AdvanceAndQuadComeFromTheGlyph)
{
    Font& font = NewDynamicFont(kDejaVuSans, 32);
    font.SetAscent(30.0F);
    ASSERT_TRUE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(u"Ag"), 2, 0, 0));
    Rectf vertA, vertG, uv;
    bool flipped = false;
    font.LookupGlyphQuad('A', 0, 0, vertA, uv, flipped);
    font.LookupGlyphQuad('g', 0, 0, vertG, uv, flipped);
    // The expected top is -7, and -9 to -5 pass.
    EXPECT_NEAR(vertA.y, 23.0F - 30.0F, 2.0F) << "the cap height of 32 px DejaVu Sans above the baseline, minus the ascent";
    EXPECT_LT(vertA.height, 0.0F);
    // With a negative height, y is the top edge and y plus height the bottom, so this compares the
    // two bottom edges.
    EXPECT_LT(vertG.y + vertG.height, vertA.y + vertA.height) << "the descender reaches below the baseline";
    EXPECT_NEAR(font.GlyphAdvance('A', 0, 0), 22.0F, 1.0F);
}

TEST_F(FontRendering, ASizeBeyondTheTextureLimitIsNeverRasterised)
{
    Font& font = NewDynamicFont(kDejaVuSans, 16);
    RenderedGlyph glyph;
    // 5000 is above the fixture's texture limit of 4096. A negative size is a different result,
    // not a large one.
    EXPECT_EQ(font.RenderGlyph('A', 5000, 0, glyph), GlyphRenderResult::kTooLarge);
    EXPECT_EQ(font.RenderGlyph('A', -40, 0, glyph), GlyphRenderResult::kFailed);
    EXPECT_FALSE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(u"A"), 1, 2147483647, 0));
    ASSERT_FALSE(Errors().empty());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(Errors().back().rfind("Failed to generate dynamic font texture", 0), 0u);
}

TEST_F(FontRendering, AGlyphNoFaceHasFallsBackToTheBuiltinFont)
{
    // The finder below captures nothing, so it reaches the font through a static. The assignment
    // is a separate statement because a static's initialiser runs once, and a repeated test needs
    // its new font.
    static Font* s_Builtin = nullptr;
    s_Builtin = &NewDynamicFont(kDejaVuSans, 16);
    Font& font = NewFont();
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(16);
    font.GetFontNames().push_back("DejaVu Sans");
    font.SetTexture(PPtr<Texture>(&NewTexture()));
    font.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_FALSE(Render(font, 'A', 0, 0).rendered) << "no face, no built-in font";
    SetBuiltinFontFinder([](ClassID classId, const char* name) -> Object* {
        return classId == 128 && std::string(name) == "Arial.ttf" ? s_Builtin : nullptr;
    });
    // The same font succeeds now, so the failure above must not have been remembered as final.
    EXPECT_TRUE(Render(font, 'A', 0, 0).rendered);
    EXPECT_TRUE(font.GetFaceCache().find(FontRef{"DejaVu Sans", 0}) == font.GetFaceCache().end() ||
                font.GetFaceCache().at(FontRef{"DejaVu Sans", 0}) == nullptr)
        << "the built-in font's face is used, not stored";
}
