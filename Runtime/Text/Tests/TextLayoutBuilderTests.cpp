#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"

using texttest::kLineHeight;
using texttest::TextLayoutTest;

namespace
{
// Adds nothing to the shared fixture; the separate name gives these tests a suite of their own.
class TextLayoutBuilderTest : public TextLayoutTest
{
};

// An empty text still gets a closing quad, which has vertices but no triangles, so a reader of
// lines, heights or positions finds one entry even here. The four corners coincide at the pen, and
// the rectangle has no width but is one line high.
TEST_F(TextLayoutBuilderTest, EmptyTextIsOneDegenerateQuadOnOneBaseLine)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder builder;
    EXPECT_TRUE(Layout(builder, font, "", Unbounded()));
    EXPECT_EQ(builder.GetQuadCount(), 1);
    ASSERT_EQ(m_Vertices.Size(), 4u);
    for (const UIVertex& vertex : m_Vertices)
        EXPECT_EQ(vertex.position, Vector3f(0, 0, 0));
    EXPECT_TRUE(builder.GetIndices(0).Empty());
    EXPECT_EQ(LineStarts(builder), std::vector<int32_t>{0});
    EXPECT_EQ(LineHeights(builder), std::vector<float>{kLineHeight});
    const Rectf rect = builder.GetTextRect();
    EXPECT_EQ(rect.width, 0.0F);
    EXPECT_EQ(rect.height, kLineHeight);
}

// Indices are 16 bits wide, which bounds the text. At 16382 characters there are 16383 quads with
// the closing one, so 65532 vertices, all within reach of such an index. The cases stand on both
// sides of the limit: 16382 is kept whole, 16383 loses one character.
TEST_F(TextLayoutBuilderTest, TextsBeyondTheIndexRangeAreCutAt16382Characters)
{
    Font& font = NewBitmapFont();
    struct Case
    {
        size_t length;
        int32_t laidOut;
    };
    for (const Case& c : {Case{16381, 16381}, Case{16382, 16382}, Case{16383, 16382}, Case{20000, 16382}})
    {
        TextLayoutBuilder builder;
        Layout(builder, font, std::string(c.length, 'a'), Unbounded());
        EXPECT_EQ(builder.GetCharacterLimit(), c.laidOut) << c.length;
        // One position for each character laid out, plus the pen's place after the last.
        EXPECT_EQ(builder.GetPositions().Size(), static_cast<size_t>(c.laidOut) + 1);
        // Two triangles, six indices, for each character; the closing quad adds none.
        EXPECT_EQ(builder.GetIndices(0).Size(), static_cast<size_t>(c.laidOut) * 6);
        uint16_t highest = 0;
        for (uint16_t index : builder.GetIndices(0))
            highest = std::max(highest, index);
        // The last drawn quad is number laidOut - 1, so its highest vertex is laidOut * 4 - 1,
        // which is 65527 for 16382 characters.
        EXPECT_EQ(highest, c.laidOut * 4 - 1);
        EXPECT_EQ(builder.GetTextRect().width, 10.0F * static_cast<float>(c.laidOut));
    }
}

TEST_F(TextLayoutBuilderTest, WidthZeroOrLessNeverWraps)
{
    Font& font = NewBitmapFont();
    for (float width : {0.0F, -5.0F})
    {
        TextLayoutBuilder builder;
        // The text is one word of 3000 pixels, then a space and a tab as places where a wrap could
        // happen. The large height keeps the box from ending the layout first.
        EXPECT_TRUE(Layout(builder, font, std::string(300, 'a') + " b\tc", Box(width, 1.0e6F)));
        EXPECT_EQ(LineStarts(builder), std::vector<int32_t>{0}) << width;
    }
}

// Wrapping inside a word: at 45 pixels four letters end at 40 and a fifth would end at 50, so
// lines start at 0, 4 and 8. The text leaves out 'i', which is only 5 wide in this font.
TEST_F(TextLayoutBuilderTest, ALongWordBreaksBeforeTheCharacterThatCrossesTheWidth)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder builder;
    EXPECT_TRUE(Layout(builder, font, "abcdefghjk", Box(45.0F, 1000.0F)));
    EXPECT_EQ(LineStarts(builder), (std::vector<int32_t>{0, 4, 8}));
    // The pen position of a wrapped character is its place on the new line, not the end of the old
    // one, so it agrees with the quad.
    EXPECT_EQ(builder.GetPositions()[4], Vector2f(0.0F, 16.0F));
    EXPECT_EQ(QuadTopLeft(4), Vector2f(0.0F, 16.0F));
    EXPECT_EQ(QuadTopLeft(7), Vector2f(30.0F, 16.0F));
    EXPECT_EQ(QuadTopLeft(8), Vector2f(0.0F, 32.0F));
    const Rectf rect = builder.GetTextRect();
    EXPECT_EQ(rect.width, 40.0F);
    EXPECT_EQ(rect.height, 48.0F);
}

// The break comes before the character even when it is the first of the text, so both lines start
// at character 0 and the first holds nothing. The second line takes the character although it is
// still too wide; otherwise the layout would go on breaking without end.
TEST_F(TextLayoutBuilderTest, AFirstCharacterWiderThanTheWidthFollowsAnEmptyLine)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder builder;
    Layout(builder, font, "W", Box(15.0F, 1000.0F));
    EXPECT_EQ(LineStarts(builder), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(QuadTopLeft(0), Vector2f(0.0F, 16.0F));
}

// Right alignment shifts a line by its width without trailing spaces, 20 here, so the letters end
// at x 0. The text rectangle counts the spaces too, 20 + 3 * 2.5 = 27.5, and therefore begins left
// of the first quad.
TEST_F(TextLayoutBuilderTest, TrailingSpacesStayOutOfTheAlignmentWidthButCountForTheWidest)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder::Settings settings = Box(45.0F, 1000.0F);
    settings.alignment = 2;
    TextLayoutBuilder builder;
    // "ab" ends at 20, the spaces at 27.5; "cd" does not fit after them.
    Layout(builder, font, "ab   cd", settings);
    // 'c' would end at 37.5 but 'd' at 47.5, past 45. The word moves as a whole, so the second
    // line starts at 'c', index 5, and the spaces stay on the first.
    EXPECT_EQ(LineStarts(builder), (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(QuadTopLeft(0).x, -20.0F);
    EXPECT_EQ(QuadTopLeft(1).x, -10.0F);
    EXPECT_EQ(QuadTopLeft(5), Vector2f(-20.0F, 16.0F));
    EXPECT_EQ(QuadTopLeft(6), Vector2f(-10.0F, 16.0F));
    const Rectf rect = builder.GetTextRect();
    EXPECT_EQ(rect.x, -27.5F);
    EXPECT_EQ(rect.width, 27.5F);
}

// A carriage return neither ends the line nor moves the pen back. It takes 10 pixels, which puts
// 'b' at 20, and it is drawn: 18 indices are three quads.
TEST_F(TextLayoutBuilderTest, ACarriageReturnIsDrawnAsAGlyph)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder builder;
    Layout(builder, font, "a\rb", Unbounded());
    EXPECT_EQ(LineStarts(builder), std::vector<int32_t>{0});
    EXPECT_EQ(QuadTopLeft(2), Vector2f(20.0F, 0.0F));
    EXPECT_EQ(builder.GetIndices(0).Size(), 18u);
    EXPECT_EQ(builder.GetAdvances()[1], 10.0F);
}

// Alignment 0 leaves x alone, 1 shifts by half the width and 2 by all of it. Rounding touches the
// halved shift alone, -11.25 to -11, while the right shift stays at -22.5. A value outside 0 to 2,
// such as 5, shifts nothing.
TEST_F(TextLayoutBuilderTest, CentreShiftsRoundWhenPixelCorrectRightNever)
{
    Font& font = NewBitmapFont();
    // "a a" is 22.5 wide: the space's advance is never rounded.
    struct Case
    {
        int32_t alignment;
        bool pixelCorrect;
        float firstX;
    };
    for (const Case& c : {Case{0, true, 0.0F}, Case{1, false, -11.25F}, Case{1, true, -11.0F}, Case{2, false, -22.5F},
                          Case{2, true, -22.5F}, Case{5, true, 0.0F}})
    {
        TextLayoutBuilder::Settings settings = Unbounded();
        settings.alignment = c.alignment;
        settings.pixelCorrect = c.pixelCorrect;
        TextLayoutBuilder builder;
        Layout(builder, font, "a a", settings);
        EXPECT_EQ(QuadTopLeft(0).x, c.firstX) << c.alignment << " " << c.pixelCorrect;
        // The positions must be shifted together with the quads, or a cursor placed from them
        // would stand away from its letter.
        EXPECT_EQ(builder.GetPositions()[0].x, c.firstX) << c.alignment << " " << c.pixelCorrect;
    }
}

// The rectangle's x is the shift of the line, and the shift does not change its width. Half of 25
// shows how a tie rounds: -12.5 becomes -13, not -12. For alignment 7 the rectangle has no width,
// though its height is still that of the line.
TEST_F(TextLayoutBuilderTest, TextRectangleFollowsTheAlignment)
{
    Font& font = NewBitmapFont();
    struct Case
    {
        int32_t alignment;
        bool pixelCorrect;
        Rectf rect;
    };
    // "aai" is 25 wide.
    for (const Case& c : {Case{0, false, Rectf(0, 0, 25, 16)}, Case{1, false, Rectf(-12.5F, 0, 25, 16)},
                          Case{1, true, Rectf(-13, 0, 25, 16)}, Case{2, true, Rectf(-25, 0, 25, 16)},
                          Case{7, false, Rectf(0, 0, 0, 16)}})
    {
        TextLayoutBuilder::Settings settings = Unbounded();
        settings.alignment = c.alignment;
        settings.pixelCorrect = c.pixelCorrect;
        TextLayoutBuilder builder;
        Layout(builder, font, "aai", settings);
        const Rectf rect = builder.GetTextRect();
        EXPECT_EQ(rect.x, c.rect.x) << c.alignment;
        EXPECT_EQ(rect.width, c.rect.width) << c.alignment;
        EXPECT_EQ(rect.height, c.rect.height) << c.alignment;
    }
}

// The image is 12 high and 24 wide. The line grows to the width, not the height, from 16 to 24, so
// image and letters both drop by 8.
TEST_F(TextLayoutBuilderTest, AnImageQuadRaisesTheLineToItsWidth)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder::Settings settings = Unbounded();
    settings.richText = true;
    TextLayoutBuilder builder;
    const std::string tag = "<quad width=2 height=1>";
    Layout(builder, font, "a" + tag + "b", settings);
    // Height = the ascent at the base size, width twice that.
    EXPECT_EQ(LineHeights(builder), std::vector<float>{24.0F});
    // 'a' is character 0 and the tag's 23 characters are 1 to 23, so the tag's length is also the
    // index of its closing '>'. That character's quad carries the image, and 'b' follows at 24.
    const int32_t slot = static_cast<int32_t>(tag.size());
    const UIVertex* quad = &m_Vertices[static_cast<size_t>(slot) * 4];
    EXPECT_EQ(quad[1].position.x - quad[0].position.x, 24.0F);
    EXPECT_EQ(quad[2].position.y - quad[0].position.y, 12.0F);
    EXPECT_EQ(quad[0].position.x, 10.0F);
    // The taller line moves its content down by the difference.
    EXPECT_EQ(quad[0].position.y, 8.0F);
    // The image moves the pen on by its width: 10 + 24 = 34.
    EXPECT_EQ(QuadTopLeft(slot + 1), Vector2f(34.0F, 8.0F));
    EXPECT_EQ(quad[0].uv0, Vector2f(0.0F, 1.0F));
    EXPECT_EQ(quad[2].uv0, Vector2f(2.0F, 0.0F));
    std::vector<uint16_t> indices(builder.GetIndices(0).begin(), builder.GetIndices(0).end());
    const uint16_t v = static_cast<uint16_t>(slot * 4);
    // The quad's first vertex lies on the edge its two triangles share, so a drawn image names it
    // twice; zero would mean that the quad never reached the index list.
    EXPECT_EQ(std::count(indices.begin(), indices.end(), v), 2);
    EXPECT_EQ(builder.GetTextRect().height, 24.0F);
}

// Such a width must be stopped before it is added to the pen, since one infinite or NaN step would
// spread to the positions after it. The image gets width 0 instead, so 'b' stands at 10 as if the
// tag were absent and the text is 20 wide.
TEST_F(TextLayoutBuilderTest, AnImageWhoseWidthIsNoFiniteNumberWarnsAndTakesNoRoom)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder::Settings settings = Unbounded();
    settings.richText = true;
    // Typed attributes: not numbers, infinite, and a ratio past the float range.
    for (const std::string tag :
         {"<quad width=nan height=1>", "<quad width=inf height=1>", "<quad width=1e30 height=1e-30>"})
    {
        // The log still holds the warnings of earlier cases, so the count is compared with its
        // value before this layout.
        const size_t warningsBefore = Warnings().size();
        TextLayoutBuilder builder;
        Layout(builder, font, "a" + tag + "b", settings);
        for (const UIVertex& vertex : m_Vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y)) << tag;
        }
        for (const Vector2f& position : builder.GetPositions())
        {
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << tag;
        }
        const int32_t slot = static_cast<int32_t>(tag.size());
        EXPECT_EQ(QuadTopLeft(slot + 1), Vector2f(10.0F, 0.0F)) << tag;
        // An image without width does not raise the line either.
        EXPECT_EQ(LineHeights(builder), std::vector<float>{kLineHeight}) << tag;
        EXPECT_EQ(builder.GetTextRect().width, 20.0F) << tag;
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), warningsBefore + 1) << tag;
        EXPECT_EQ(warnings.back(), "The width of a quad tag's image is not a finite number; it is drawn with no width.")
            << tag;
    }
}

// A line spacing (the settings' or the font's own) whose lines pass 1e30
// pixels, or that is not a number, would carry the pen out of the float range
// within a line or two: lines are kept within 1e30 (0 for no number), with
// one warning per layout.
TEST_F(TextLayoutBuilderTest, LineHeightsPastTheFloatRangeOrNotANumberAreBoundedWithAWarning)
{
    // The two spacings are multiplied: 3.0e38 * 16 passes the largest float, about 3.4e38, and is
    // cut to 1.0e30 with its sign kept. In the last case the product, 3.0e38, is still finite but
    // over the limit, and a second line of that height would overflow.
    struct Case
    {
        float settingsSpacing;
        float fontSpacing;
        float lineHeight;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{3.0e38F, kLineHeight, 1.0e30F}, Case{-3.0e38F, kLineHeight, -1.0e30F},
                          Case{nan, kLineHeight, 0.0F}, Case{1.0F, 3.0e38F, 1.0e30F}})
    {
        Font& font = NewBitmapFont();
        font.SetLineSpacing(c.fontSpacing);
        TextLayoutBuilder::Settings settings = Unbounded();
        settings.lineSpacing = c.settingsSpacing;
        const size_t warningsBefore = Warnings().size();
        TextLayoutBuilder builder;
        Layout(builder, font, "a\nb\nc", settings);
        EXPECT_EQ(builder.GetBaseLineHeight(), c.lineHeight) << c.settingsSpacing << " " << c.fontSpacing;
        // Five characters and the closing quad: bounding the spacing must not cost any of the
        // text.
        ASSERT_EQ(builder.GetQuadCount(), 6) << c.settingsSpacing << " " << c.fontSpacing;
        for (const UIVertex& vertex : m_Vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y))
                << c.settingsSpacing << " " << c.fontSpacing;
        }
        for (const Vector2f& position : builder.GetPositions())
        {
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y))
                << c.settingsSpacing << " " << c.fontSpacing;
        }
        EXPECT_TRUE(std::isfinite(builder.GetTextRect().height)) << c.settingsSpacing << " " << c.fontSpacing;
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), warningsBefore + 1) << c.settingsSpacing << " " << c.fontSpacing;
        EXPECT_EQ(warnings.back(), "The line spacing gives lines too high to lay out (or not a number); they are kept "
                                   "within 1e30 pixels.")
            << c.settingsSpacing << " " << c.fontSpacing;
    }
}

// Glyph metrics that are finite yet carry the pen or a quad past the float
// range (a huge advance, or one times a huge kerning factor, summed along the
// line) draw that glyph as a point with no width, with one warning per layout.
TEST_F(TextLayoutBuilderTest, AGlyphWhoseMetricsPassTheFloatRangeIsAPointWithAWarning)
{
    struct Case
    {
        const char* what;
        float advance;
        float quadX;
        float kerningFactor;
    };
    // Each case overflows by its own path. One advance of 3.0e38 still fits, two make 6.0e38; 10 *
    // 3.0e38 fails on the first glyph. In the last case the quad fits at pen 0, but at the second
    // glyph 1.0e38 + 3.0e38 does not, so a quad's corners need a check of their own besides the
    // pen's.
    const Case cases[] = {
        {"huge advances", 3.0e38F, 1.0F, 1.0F},
        {"advances times the kerning", 10.0F, 1.0F, 3.0e38F},
        {"negative advances", -3.0e38F, 1.0F, 1.0F},
        {"a huge quad offset after huge advances", 1.0e38F, 3.0e38F, 1.0F},
    };
    for (const Case& c : cases)
    {
        Font& font = NewBitmapFont();
        font.SetKerning(c.kerningFactor);
        for (CharacterInfo& record : font.GetCharacterRects())
        {
            record.width = c.advance;
            record.vert.x = c.quadX;
        }
        // The records are edited in place, so the character cache is rebuilt before the layout
        // uses them.
        font.RebuildCharacterCache();
        TextLayoutBuilder::Settings settings = Unbounded();
        // Centring takes its shift from the line's width, so the shift and the rectangle are tried
        // with these sums as well.
        settings.alignment = 1;
        const size_t warningsBefore = Warnings().size();
        TextLayoutBuilder builder;
        Layout(builder, font, "ab cd ef", settings);
        // Eight characters and the closing quad: a glyph reduced to a point keeps its slot, so the
        // indices of later characters do not move.
        ASSERT_EQ(builder.GetQuadCount(), 9) << c.what;
        for (const UIVertex& vertex : m_Vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y)) << c.what;
        }
        for (const Vector2f& position : builder.GetPositions())
        {
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << c.what;
        }
        const Rectf rect = builder.GetTextRect();
        EXPECT_TRUE(std::isfinite(rect.x) && std::isfinite(rect.width)) << c.what;
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), warningsBefore + 1) << c.what;
        EXPECT_EQ(warnings.back(),
                  "A glyph's metrics carry the text past the float range; it is drawn as a point with no width.")
            << c.what;
    }
}

// A glyph given from code a height or top near the float range still fits
// at its pen, but a tall image on its line drops the line past the range: the
// glyph's corners stay at the range's end. Glyphs of ordinary size on that
// line drop as before.
TEST_F(TextLayoutBuilderTest, AGlyphNearTheFloatRangeDroppedByATallLineStaysAtTheRangesEnd)
{
    struct Case
    {
        const char* what;
        float top;
        float height;
    };
    const float most = std::numeric_limits<float>::max();
    const Case cases[] = {{"a glyph reaching down", 0.0F, -most}, {"a glyph hanging low", -most, 0.0F}};
    // The image is 1e30 times as wide as it is high, and the size tag makes it high, so it raises
    // the line far beyond 1e30 pixels.
    const std::string text = "<size=1000><quad width=1e30 height=1>ab</size>";
    // The search finds the '>' that closes the quad tag; one more is the index of 'a' itself.
    const size_t a = text.find(">ab") + 1;
    for (const Case& c : cases)
    {
        Font& font = NewBitmapFont();
        // Font metrics count y upward and the layout counts it downward, so a top or height of
        // -most reaches to the largest y a float can hold. Any drop of this size added to it would
        // give infinity.
        CharacterInfo& record = font.GetCharacterRects()['a'];
        record.vert.y = c.top;
        record.vert.height = c.height;
        font.RebuildCharacterCache();
        TextLayoutBuilder::Settings settings = Unbounded();
        settings.richText = true;
        TextLayoutBuilder builder;
        Layout(builder, font, text, settings);
        // 'a' and 'b' must both have quads before their vertices are read by index.
        ASSERT_GT(builder.GetQuadCount(), static_cast<int32_t>(a + 1)) << c.what;
        for (const UIVertex& vertex : m_Vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y)) << c.what;
        }
        ASSERT_EQ(builder.GetLineHeights().Size(), 1u) << c.what;
        // A line's content drops by the line's growth over its plain height.
        const float drop = builder.GetLineHeights()[0] - kLineHeight;
        ASSERT_GT(drop, 1.0e30F) << c.what;
        // 'b' draws from its pen down, dropped with the line.
        EXPECT_EQ(QuadTopLeft(static_cast<int32_t>(a + 1)).y, drop) << c.what;
        // 'a's lower corners lie at the range's end.
        EXPECT_EQ(m_Vertices[a * 4 + 2].position.y, most) << c.what;
        EXPECT_EQ(m_Vertices[a * 4 + 3].position.y, most) << c.what;
    }
}

// A font's ascent set from code past the float range (or to no number), or
// scaled there by a size tag, would make a quad tag's image that high: the
// image is a point at the pen instead, with the glyph warning.
TEST_F(TextLayoutBuilderTest, AnAscentPastTheFloatRangeMakesAQuadTagsImageAPointWithAWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const char* const pointWarning =
        "A glyph's metrics carry the text past the float range; it is drawn as a point with no width.";
    // The warning tells which check caught the case. With ascent 3.0e38 the height fits and only
    // the width, 6.0e38, does not. The other ascents give a height that is itself no finite
    // number; the last does so through the size tag, as 1.0e37 * 1000 / 16 is 6.25e38.
    struct Case
    {
        float ascent;
        const char* text;
        const char* warning;
    };
    // An image as high as a finite ascent but twice as wide passes the range in its width alone.
    const Case cases[] = {
        {3.0e38F, "<quad width=2 height=1>x",
         "The width of a quad tag's image is not a finite number; it is drawn with no width."},
        {-std::numeric_limits<float>::infinity(), "<quad width=2 height=1>x", pointWarning},
        {nan, "<quad width=2 height=1>x", pointWarning},
        {1.0e37F, "<size=1000><quad width=1 height=1>x</size>", pointWarning}};
    for (const Case& c : cases)
    {
        Font& font = NewBitmapFont();
        font.SetAscent(c.ascent);
        TextLayoutBuilder::Settings settings = Unbounded();
        settings.richText = true;
        settings.alignment = 1;
        const size_t warningsBefore = Warnings().size();
        TextLayoutBuilder builder;
        Layout(builder, font, c.text, settings);
        for (const UIVertex& vertex : m_Vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y)) << c.ascent;
        }
        for (const Vector2f& position : builder.GetPositions())
        {
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << c.ascent;
        }
        EXPECT_TRUE(std::isfinite(builder.GetTextRect().height)) << c.ascent;
        const std::vector<std::string> warnings = Warnings();
        // One warning, not one for each check: an image caught for its height must not be reported
        // for its width too.
        ASSERT_EQ(warnings.size(), warningsBefore + 1) << c.ascent;
        EXPECT_EQ(warnings.back(), c.warning) << c.ascent;
    }
}

// Indices outside 0 to 7 are replaced, so -1 is caught as well as 8. Each tag warns for itself,
// and both letters land in material 0: 12 indices are two quads.
TEST_F(TextLayoutBuilderTest, MaterialIndicesAbove7WarnAndUseMaterial0)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder::Settings settings = Unbounded();
    settings.richText = true;
    {
        TextLayoutBuilder builder;
        Layout(builder, font, "<material=8>a</material><material=-1>b</material>", settings);
        EXPECT_EQ(m_Log.CountMessage("Only 8 materials are allowed per TextMesh."), 2u);
        EXPECT_EQ(Warnings().size(), 2u);
        EXPECT_EQ(builder.GetMaterialCount(), 1);
        EXPECT_EQ(builder.GetIndices(0).Size(), 12u);
    }
    // Drops the two warnings so that the count below speaks of the second layout alone.
    m_Log.Clear();
    TextLayoutBuilder builder;
    Layout(builder, font, "a<material=2>b</material>", settings);
    EXPECT_EQ(m_Log.Count(), 0u);
    // The count is the highest index used plus one, so material 1 is counted although no text uses
    // it.
    EXPECT_EQ(builder.GetMaterialCount(), 3);
    EXPECT_EQ(builder.GetIndices(0).Size(), 6u);
    ASSERT_EQ(builder.GetIndices(2).Size(), 6u);
    // The opening tag has 12 characters, so 'b' is character 13 and its vertices begin at 52. The
    // third index of a quad names its first vertex.
    EXPECT_EQ(builder.GetIndices(2)[2], 13 * 4);
}

// Without overflow a break is taken only if the line it opens still ends inside the box. Lines end
// at 16, 32 and 48 here; 48 passes 40, so layout stops at the second line end, answers false and
// keeps two lines.
TEST_F(TextLayoutBuilderTest, WithoutOverflowLayoutStopsAtTheFirstBreakWhoseNextLineDoesNotFit)
{
    Font& font = NewBitmapFont();
    {
        TextLayoutBuilder builder;
        EXPECT_FALSE(Layout(builder, font, "a\nb\nc", Box(0.0F, 40.0F)));
        EXPECT_EQ(LineStarts(builder), (std::vector<int32_t>{0, 2}));
        EXPECT_EQ(builder.GetQuadCount(), 4);
        EXPECT_EQ(builder.GetTextRect().height, 32.0F);
    }
    {
        // The closing line end has no next line: it never counts.
        TextLayoutBuilder builder;
        // Two lines fill the 32 pixels exactly, and reaching the height is not crossing it.
        EXPECT_TRUE(Layout(builder, font, "a\nb", Box(0.0F, 32.0F)));
        EXPECT_EQ(LineStarts(builder), (std::vector<int32_t>{0, 2}));
    }
    {
        // A word wrap that would leave the box stops before the character.
        TextLayoutBuilder builder;
        EXPECT_FALSE(Layout(builder, font, "abcdef", Box(25.0F, 20.0F)));
        // 'c' would end at 30, past 25, and a second line would need 32 pixels of height where
        // there are 20. The two quads are 'a' and 'b'; a layout stopped here adds no closing quad.
        EXPECT_EQ(builder.GetQuadCount(), 2);
        EXPECT_EQ(LineStarts(builder), std::vector<int32_t>{0});
    }
    {
        TextLayoutBuilder::Settings settings = Box(0.0F, 40.0F);
        // With overflow the third line is laid out below the box, yet the answer is still false:
        // it tells whether the text fits, not whether it was cut.
        settings.overflow = true;
        TextLayoutBuilder builder;
        EXPECT_FALSE(Layout(builder, font, "a\nb\nc", settings));
        EXPECT_EQ(LineStarts(builder), (std::vector<int32_t>{0, 2, 4}));
        EXPECT_EQ(QuadTopLeft(4), Vector2f(0.0F, 32.0F));
    }
}

TEST_F(TextLayoutBuilderTest, PrepareAnswersWhetherTheFirstLineFits)
{
    Font& font = NewBitmapFont();
    for (float height : {15.0F, 16.0F})
    {
        // Borrow gets a bare pointer to these units. Declared first, they outlive the text and the
        // builder that read them.
        const std::vector<uint16_t> units = texttest::Units("a");
        UTF16String text;
        text.Borrow(units.data(), 1);
        TextLayoutBuilder builder;
        builder.Init(text, font, Box(100.0F, height), m_Vertices);
        // An exact fit counts: one line of 16 fits a height of 16 but not 15.
        EXPECT_EQ(builder.Prepare(), height >= 16.0F);
    }
}

// A tab goes to the next multiple of the tab width, strictly past the pen: 'ab' ends at 20, itself
// a stop, so 'c' lands at 30. With tab size 0 there is no multiple to go to; the pen returns to x
// 0 instead of taking the NaN that a division by zero could give.
TEST_F(TextLayoutBuilderTest, TabsAdvanceToTheNextStopAndATabWidthOfZeroGoesToTheLineStart)
{
    Font& font = NewBitmapFont();
    struct Case
    {
        int32_t tabSize;
        std::string text;
        float lastX;
    };
    // Stops every 4 space advances (10 pixels); a pen on a stop moves on.
    for (const Case& c : {Case{4, "ab\tc", 30.0F}, Case{4, "a\tc", 20.0F}, Case{0, "ab\tc", 0.0F}, Case{0, "\tc", 0.0F}})
    {
        TextLayoutBuilder::Settings settings = Unbounded();
        settings.tabSize = c.tabSize;
        TextLayoutBuilder builder;
        Layout(builder, font, c.text, settings);
        const int32_t last = static_cast<int32_t>(c.text.size()) - 1;
        EXPECT_EQ(QuadTopLeft(last).x, c.lastX) << c.text << " " << c.tabSize;
        EXPECT_FALSE(std::isnan(builder.GetPositions()[static_cast<size_t>(last)].x));
    }
}

// From 30 the next stop lies past 35, so the line breaks after the tab. The tab stays on the first
// line and the second begins at 'd', index 4.
TEST_F(TextLayoutBuilderTest, ATabBeyondTheWidthBreaksTheLine)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder builder;
    Layout(builder, font, "abc\td", Box(35.0F, 1000.0F));
    EXPECT_EQ(LineStarts(builder), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(QuadTopLeft(4), Vector2f(0.0F, 16.0F));
}

// The lookup ignores the high bytes: 0x141 and 0x156 end in 0x41 and 0x56, the codes of 'A' and
// 'V', and get that pair's offset. The order within a pair matters, so 'V' before 'A' finds
// nothing.
TEST_F(TextLayoutBuilderTest, KerningIsFoundByTheSignedLowBytesOfBothCodes)
{
    Font& font = NewBitmapFont();
    // The order the lookup expects: 0x80 reads as -128 and comes first.
    font.GetKerningValues() = {{0x80, 'A', -1.0F}, {'A', 'V', -2.0F}, {'A', 'W', -3.0F}};
    struct Case
    {
        uint16_t first;
        uint16_t second;
        float offset; // 0: not found
    };
    for (const Case& c : {Case{'A', 'V', -2.0F}, Case{0x141, 0x156, -2.0F}, Case{'A', 'W', -3.0F}, Case{'A', 'X', 0.0F},
                          Case{0x80, 'A', -1.0F}, Case{0x180, 0x241, -1.0F}, Case{'V', 'A', 0.0F}})
    {
        const KerningEntry* pair = font.FindKerning(c.first, c.second);
        EXPECT_EQ(pair != nullptr ? pair->offset : 0.0F, c.offset) << c.first << " " << c.second;
    }

    // Pairs apply across spaces and line breaks: the previous character is the last one drawn.
    struct LayoutCase
    {
        std::string text;
        int32_t index;
        Vector2f topLeft;
    };
    // 'V' stands at 10 - 2 = 8 right after 'A', and at 10 + 2.5 - 2 = 10.5 after a space. After a
    // line end the pen is at 0, so the pair puts 'V' at -2, left of the line's start.
    for (const LayoutCase& c : {LayoutCase{"AV", 1, Vector2f(8.0F, 0.0F)}, LayoutCase{"A V", 2, Vector2f(10.5F, 0.0F)},
                                LayoutCase{"A\nV", 2, Vector2f(-2.0F, 16.0F)}, LayoutCase{"AX", 1, Vector2f(10.0F, 0.0F)}})
    {
        TextLayoutBuilder builder;
        Layout(builder, font, c.text, Unbounded());
        EXPECT_EQ(QuadTopLeft(c.index), c.topLeft) << c.text;
    }
}

// Tag sizes take both factors, 1.5 * 2 = 3: size 10 becomes 30, and 2000000000 would pass the int
// range, so it stops at INT_MAX. Size 0 stands for the pixel size of 24, which the scale factor
// then doubles to 48.
TEST_F(TextLayoutBuilderTest, TagSizesScaleWithSaturationAndSizeZeroMeansThePixelSize)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder::Settings settings = Unbounded();
    settings.richText = true;
    settings.scaleFactor = 2.0F;
    settings.sizeMultiplier = 1.5F;
    TextLayoutBuilder builder;
    Layout(builder, font, "<size=0>a</size><size=10>b</size><size=2000000000>c</size>", settings);
    // The pixel size is 16 x 1.5 = 24.
    EXPECT_EQ(builder.GetPixelSize(), 24);
    // Closing tags are recorded as size changes too; skipping them leaves the three opening ones
    // in text order.
    std::vector<int32_t> sizes;
    for (const FormatChange& change : builder.GetFormatChanges())
        if ((change.flags & FormatChange::kSize) != 0 && (change.flags & FormatChange::kClosing) == 0)
            sizes.push_back(change.size);
    EXPECT_EQ(sizes, (std::vector<int32_t>{48, 30, INT_MAX}));
}

// The settings' colour holds until a tag replaces it, alpha included: six hex digits give an alpha
// of 255, not the 4 of the settings.
TEST_F(TextLayoutBuilderTest, ColoursComeFromTheFormatStack)
{
    Font& font = NewBitmapFont();
    TextLayoutBuilder::Settings settings = Unbounded();
    settings.richText = true;
    settings.color = PackedColorRGBA(1, 2, 3, 4);
    TextLayoutBuilder builder;
    Layout(builder, font, "a<color=#ff0000>b</color>", settings);
    EXPECT_EQ(m_Vertices[0].color, PackedColorRGBA(1, 2, 3, 4));
    // The opening tag takes characters 1 to 15, so 'b' is character 16.
    const size_t b = 16 * 4;
    EXPECT_EQ(m_Vertices[b].color, PackedColorRGBA(255, 0, 0, 255));
    EXPECT_EQ(m_Vertices[b + 3].color, PackedColorRGBA(255, 0, 0, 255));
}
} // namespace
