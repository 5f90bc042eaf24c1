#include <gtest/gtest.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Text/GlyphRasterizer.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"
#include "Runtime/Text/TextGenerator.h"

using texttest::TextLayoutTest;

namespace
{
// The sizes glyphs were rendered at, in order, each once.
std::vector<int32_t>& RenderedSizes()
{
    static std::vector<int32_t> sizes;
    return sizes;
}

// Glyphs of one texel whose advance is half the pixel size.
GlyphRenderResult RasterizeHalfWidthGlyphs(Font&, uint16_t, int32_t size, int32_t, RenderedGlyph& out)
{
    static const uint8_t pixel = 255;
    if (std::find(RenderedSizes().begin(), RenderedSizes().end(), size) == RenderedSizes().end())
        RenderedSizes().push_back(size);
    out = RenderedGlyph();
    out.pixels = &pixel;
    out.width = 1;
    out.rows = 1;
    out.pitch = 1;
    out.vert = Rectf(0.0F, 0.0F, 1.0F, -1.0F);
    out.advance = static_cast<float>(size) * 0.5F;
    return GlyphRenderResult::kRendered;
}

class TextGeneratorTest : public TextLayoutTest
{
protected:
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        RenderedSizes().clear();
        SetGlyphRasterizer(&RasterizeHalfWidthGlyphs);
    }

    // A dynamic font whose lines are as high as the pixel size. Lines of
    // another size than the font's own move down by the ascent's growth.
    Font& NewScalingFont(int32_t fontSize = 10)
    {
        Font& font = NewFont();
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(fontSize);
        font.GetFontNames().push_back("Stub");
        font.SetTexture(PPtr<Texture>(&NewTexture()));
        font.AwakeAfterLoad(kAwakeFromCode);
        font.SetLineSpacing(static_cast<float>(fontSize));
        font.SetAscent(8.0F);
        return font;
    }

    static TextGenerationRequest Request(Font& font, int32_t size, Vector2f extents)
    {
        TextGenerationRequest request;
        request.font = &font;
        request.fontSize = size;
        request.extents = extents;
        request.pivot = Vector2f(0.0F, 1.0F);
        return request;
    }

    TextGeneratorData m_Generator;
};

TEST_F(TextGeneratorTest, TheScaleFactorScalesTheSizeAndTheExtents)
{
    Font& font = NewScalingFont();
    TextGenerationRequest request = Request(font, 14, Vector2f(100.0F, 30.0F));
    request.scaleFactor = 2.0F;
    EXPECT_TRUE(m_Generator.Populate("ab", request));
    EXPECT_TRUE(std::find(RenderedSizes().begin(), RenderedSizes().end(), 28) != RenderedSizes().end());
    EXPECT_EQ(m_Generator.extentsWidth, 200.0001F);
    EXPECT_EQ(m_Generator.extentsHeight, 60.0001F);
    EXPECT_EQ(m_Generator.bestFitSize, 28);
    // Scale 0 or less counts as 1.
    request.scaleFactor = -3.0F;
    m_Generator.Populate("ab", request);
    EXPECT_EQ(m_Generator.bestFitSize, 14);
    EXPECT_EQ(m_Generator.extentsWidth, 100.0001F);
}

TEST_F(TextGeneratorTest, AScaleFactorThatIsNotFiniteCountsAsOne)
{
    Font& font = NewScalingFont();
    struct Case
    {
        float scaleFactor;
        Vector2f extents;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{inf, Vector2f(0.0F, 0.0F)}, Case{inf, Vector2f(100.0F, 30.0F)},
                          Case{std::numeric_limits<float>::quiet_NaN(), Vector2f(0.0F, 0.0F)}})
    {
        TextGenerationRequest request = Request(font, 14, c.extents);
        request.anchor = 4;
        request.scaleFactor = c.scaleFactor;
        m_Generator.Populate("ab", request);
        EXPECT_EQ(m_Generator.bestFitSize, 14) << c.scaleFactor << " " << c.extents.x;
        EXPECT_EQ(m_Generator.extentsWidth, c.extents.x + 0.0001F) << c.scaleFactor << " " << c.extents.x;
        EXPECT_EQ(m_Generator.extentsHeight, c.extents.y + 0.0001F) << c.scaleFactor << " " << c.extents.x;
        ASSERT_EQ(m_Generator.characters.Size(), 3u) << c.scaleFactor << " " << c.extents.x;
        for (const UICharInfo& character : m_Generator.characters)
        {
            EXPECT_TRUE(std::isfinite(character.cursorPos.x) && std::isfinite(character.cursorPos.y))
                << c.scaleFactor << " " << c.extents.x;
        }
        for (const UIVertex& vertex : m_Generator.vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y))
                << c.scaleFactor << " " << c.extents.x;
        }
    }
}

// A huge scale times a finite extent, or a huge extent times the scale,
// passes the float range: the extent saturates there rather than turning
// every centred vertex into infinity less infinity. An extent that is not a
// number counts as 0.
TEST_F(TextGeneratorTest, ScaledExtentsPastTheFloatRangeSaturateAndNaNExtentsCountAsZero)
{
    Font& font = NewScalingFont();
    struct Case
    {
        float scaleFactor;
        Vector2f extents;
        float width;
        float height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{FLT_MAX, Vector2f(100.0F, 30.0F), FLT_MAX, FLT_MAX},
                          Case{200.0F, Vector2f(1.0F, 3.0e38F), 200.0001F, FLT_MAX},
                          Case{3.0e38F, Vector2f(-2.0F, 30.0F), -FLT_MAX, FLT_MAX},
                          Case{1.0F, Vector2f(nan, 30.0F), 0.0F, 30.0001F}})
    {
        TextGenerationRequest request = Request(font, 14, c.extents);
        request.anchor = 4;
        request.pivot = Vector2f(0.5F, 0.5F);
        request.scaleFactor = c.scaleFactor;
        EXPECT_TRUE(m_Generator.Populate("ab", request)) << c.scaleFactor << " " << c.extents.y;
        EXPECT_EQ(m_Generator.extentsWidth, c.width) << c.scaleFactor << " " << c.extents.y;
        EXPECT_EQ(m_Generator.extentsHeight, c.height) << c.scaleFactor << " " << c.extents.y;
        ASSERT_EQ(m_Generator.characters.Size(), 3u) << c.scaleFactor << " " << c.extents.y;
        for (const UICharInfo& character : m_Generator.characters)
        {
            EXPECT_TRUE(std::isfinite(character.cursorPos.x) && std::isfinite(character.cursorPos.y))
                << c.scaleFactor << " " << c.extents.y;
        }
        ASSERT_EQ(m_Generator.vertexCount, 12) << c.scaleFactor << " " << c.extents.y;
        for (const UIVertex& vertex : m_Generator.vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y))
                << c.scaleFactor << " " << c.extents.y;
        }
    }
}

// A script's pivot that is not a finite number counts as 0, as an extent
// that is no number does: the text lies where pivot 0 puts it. A finite pivot
// far outside 0..1 (or any pivot but 0 and 1 beside a saturated extent)
// moves the text to the float range's end instead of past it.
TEST_F(TextGeneratorTest, APivotThatIsNotFiniteCountsAsZeroAndHugePivotsSaturate)
{
    Font& font = NewScalingFont();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector2f pivot;
        Vector2f extents;
        int32_t anchor;
        // The pivot whose output this one gives exactly; NaN where none does.
        Vector2f sameAs;
    };
    const Case cases[] = {
        {Vector2f(nan, 0.5F), Vector2f(100.0F, 30.0F), 4, Vector2f(0.0F, 0.5F)},
        {Vector2f(0.5F, -inf), Vector2f(100.0F, 30.0F), 4, Vector2f(0.5F, 0.0F)},
        {Vector2f(inf, nan), Vector2f(100.0F, 30.0F), 8, Vector2f(0.0F, 0.0F)},
        {Vector2f(3.0e38F, 0.5F), Vector2f(100.0F, 30.0F), 4, Vector2f(nan, nan)},
        {Vector2f(0.5F, -3.0e38F), Vector2f(100.0F, 30.0F), 0, Vector2f(nan, nan)},
        {Vector2f(-1.0F, 2.0F), Vector2f(inf, inf), 8, Vector2f(nan, nan)},
    };
    for (const Case& c : cases)
    {
        TextGenerationRequest request = Request(font, 14, c.extents);
        request.anchor = c.anchor;
        request.pivot = c.pivot;
        EXPECT_TRUE(m_Generator.Populate("ab\ncd", request)) << c.pivot.x << " " << c.pivot.y;
        ASSERT_EQ(m_Generator.vertexCount, 24) << c.pivot.x << " " << c.pivot.y;
        ASSERT_EQ(m_Generator.characters.Size(), 6u) << c.pivot.x << " " << c.pivot.y;
        const std::vector<UIVertex> vertices(m_Generator.vertices.begin(), m_Generator.vertices.end());
        for (const UIVertex& vertex : vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y))
                << c.pivot.x << " " << c.pivot.y;
        }
        for (const UICharInfo& character : m_Generator.characters)
        {
            EXPECT_TRUE(std::isfinite(character.cursorPos.x) && std::isfinite(character.cursorPos.y))
                << c.pivot.x << " " << c.pivot.y;
        }
        if (std::isnan(c.sameAs.x))
            continue;
        request.pivot = c.sameAs;
        TextGeneratorData reference;
        EXPECT_TRUE(reference.Populate("ab\ncd", request)) << c.pivot.x << " " << c.pivot.y;
        ASSERT_EQ(reference.vertexCount, 24) << c.pivot.x << " " << c.pivot.y;
        for (size_t v = 0; v < vertices.size(); ++v)
        {
            EXPECT_EQ(vertices[v].position, reference.vertices[v].position)
                << c.pivot.x << " " << c.pivot.y << " " << v;
        }
    }
}

// A dynamic font's ascent set from code past the float range (or to no
// number) skips the load-time check: a line of larger text would drop by
// infinity (or NaN), and a quad tag's image would be that high. The drop
// holds at the float range's end (none for NaN) and the image is a point,
// with the glyph warning.
TEST_F(TextGeneratorTest, AnAscentSetPastTheFloatRangeGivesFiniteLinesAndImages)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float ascent : {3.0e38F, -3.0e38F, inf, nan})
    {
        Font& font = NewScalingFont();
        font.SetAscent(ascent);
        for (const char* text : {"a<size=20>b</size>\nc", "a<size=900><quad width=2 height=1></size>\nc"})
        {
            const size_t warningsBefore = Warnings().size();
            TextGenerationRequest request = Request(font, 10, Vector2f(300.0F, 3000.0F));
            request.richText = true;
            request.anchor = 4;
            request.pivot = Vector2f(0.5F, 0.5F);
            EXPECT_TRUE(m_Generator.Populate(text, request)) << ascent << " " << text;
            ASSERT_GT(m_Generator.vertexCount, 0) << ascent << " " << text;
            for (int32_t v = 0; v < m_Generator.vertexCount; ++v)
            {
                const Vector3f& position = m_Generator.vertices[static_cast<size_t>(v)].position;
                EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y))
                    << ascent << " " << text << " " << v;
            }
            for (const UICharInfo& character : m_Generator.characters)
            {
                EXPECT_TRUE(std::isfinite(character.cursorPos.x) && std::isfinite(character.cursorPos.y))
                    << ascent << " " << text;
            }
            // The builder's own positions, before the generator places them.
            const std::vector<uint16_t> units = texttest::Units(text);
            UTF16String record;
            record.Borrow(units.data(), static_cast<int32_t>(units.size()));
            TextLayoutBuilder::Settings settings;
            settings.extents = Vector2f(0.0F, 3000.0F);
            settings.richText = true;
            TextLayoutBuilder builder;
            builder.Init(record, font, settings, m_Vertices);
            builder.Prepare();
            builder.Run();
            for (const Vector2f& position : builder.GetPositions())
            {
                EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << ascent << " " << text;
            }
            for (const UIVertex& vertex : m_Vertices)
            {
                EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y))
                    << ascent << " " << text;
            }
            if (std::string(text).find("quad") != std::string::npos)
            {
                const std::vector<std::string> warnings = Warnings();
                ASSERT_GT(warnings.size(), warningsBefore) << ascent;
                EXPECT_EQ(warnings[warningsBefore],
                          "A glyph's metrics carry the text past the float range; it is drawn as a point with no "
                          "width.")
                    << ascent;
            }
        }
    }
}

TEST_F(TextGeneratorTest, SizesStopAtOneThousandAfterScaling)
{
    Font& font = NewScalingFont();
    TextGenerationRequest request = Request(font, 2000, Vector2f(10.0F, 10.0F));
    request.horizontalOverflow = 1;
    request.verticalOverflow = 1;
    m_Generator.Populate("a", request);
    EXPECT_EQ(m_Generator.bestFitSize, 1000);
    EXPECT_EQ(RenderedSizes(), std::vector<int32_t>{1000});
    request.fontSize = 600;
    request.scaleFactor = 2.0F;
    m_Generator.Populate("a", request);
    EXPECT_EQ(m_Generator.bestFitSize, 1000);
}

TEST_F(TextGeneratorTest, BestFitSearchesFromTheStartSizeByHalvingTheRange)
{
    Font& font = NewScalingFont();
    // A line is as high as its size: up to 25 fits the box.
    TextGenerationRequest request = Request(font, 30, Vector2f(1000.0F, 25.0F));
    request.bestFit = true;
    request.bestFitMinSize = 10;
    request.bestFitMaxSize = 40;
    EXPECT_TRUE(m_Generator.Populate("aaaa", request));
    EXPECT_EQ(RenderedSizes(), (std::vector<int32_t>{30, 20, 25, 27, 26}));
    EXPECT_EQ(m_Generator.bestFitSize, 25);
    EXPECT_EQ(m_Generator.lines.Size(), 1u);
    EXPECT_EQ(m_Generator.lines[0].height, 25);
    // Pixel-correct advances: 12.5 rounds to 13.
    EXPECT_EQ(m_Generator.characters[4].cursorPos.x, 52.0F);
}

TEST_F(TextGeneratorTest, BestFitBoundsAcrossTheWholeIntRangeStillEndTheSearch)
{
    // Lines as high as the size in a box 25 high: up to 25 fits, and so does
    // every size below zero. A font without a size of its own has lines 10
    // high whatever the size: nothing fits a box 5 high.
    struct Case
    {
        bool fixedLines;
        int32_t size;
        int32_t minSize;
        int32_t maxSize;
        float boxHeight;
        int32_t expectedSize;
    };
    const Case cases[] = {
        {false, 30, std::numeric_limits<int32_t>::min(), 40, 25.0F, 25},
        {true, 30, std::numeric_limits<int32_t>::min(), 40, 5.0F, 30},
        {true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::min(), 5.0F, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
    {
        Font& font = NewScalingFont();
        if (c.fixedLines)
            font.SetFontSize(0);
        TextGenerationRequest request = Request(font, c.size, Vector2f(1000.0F, c.boxHeight));
        request.bestFit = true;
        request.bestFitMinSize = c.minSize;
        request.bestFitMaxSize = c.maxSize;
        EXPECT_TRUE(m_Generator.Populate("aaaa", request)) << c.size << " in a box " << c.boxHeight << " high";
        EXPECT_EQ(m_Generator.bestFitSize, c.expectedSize) << c.size << " in a box " << c.boxHeight << " high";
    }
}

TEST_F(TextGeneratorTest, BestFitWithAStartSizeOfZeroRunsOnceWithoutBestFit)
{
    Font& font = NewScalingFont();
    TextGenerationRequest request = Request(font, 0, Vector2f(1000.0F, 25.0F));
    request.bestFit = true;
    request.bestFitMinSize = 0;
    request.bestFitMaxSize = 40;
    EXPECT_TRUE(m_Generator.Populate("aaaa", request));
    EXPECT_EQ(m_Generator.bestFitSize, 0);
    // The font's own size: 4 characters of 5 pixels.
    EXPECT_EQ(RenderedSizes(), std::vector<int32_t>{10});
    EXPECT_EQ(m_Generator.characters[4].cursorPos.x, 20.0F);
    for (const UICharInfo& character : m_Generator.characters)
        EXPECT_FALSE(std::isnan(character.cursorPos.x) || std::isnan(character.cursorPos.y));
}

TEST_F(TextGeneratorTest, AnchorOffsetsPlaceTheTextAroundThePivot)
{
    struct Case
    {
        int32_t anchor;
        Vector2f pivot;
        Vector2f extents;
        float slack;
        bool rounding;
        Vector2f offset;
    };
    for (const Case& c : {Case{4, Vector2f(0.5F, 0.5F), Vector2f(100, 50), 30, true, Vector2f(0, -10)},
                          Case{0, Vector2f(0, 1), Vector2f(100, 50), 30, true, Vector2f(0, 0)},
                          Case{8, Vector2f(0, 1), Vector2f(100, 50), 30, true, Vector2f(100, 30)},
                          Case{7, Vector2f(0, 0), Vector2f(9, 50), 3, true, Vector2f(5, -47)},
                          Case{7, Vector2f(0, 0), Vector2f(9, 50), 3.5F, false, Vector2f(4.5F, -46.5F)},
                          Case{12, Vector2f(0, 0), Vector2f(9, 50), 3, false, Vector2f(0, -50)}})
        EXPECT_EQ(ComputeAnchorOffset(c.extents, c.anchor, c.pivot, c.rounding, c.slack), c.offset) << c.anchor;
}

TEST_F(TextGeneratorTest, AMiddleAnchoredTextSitsInTheMiddleOfTheExtentsWithYUp)
{
    Font& font = NewScalingFont(20);
    // Size 20: one line 20 high, four characters 40 wide, in a 100 x 50 box: slack 30.
    TextGenerationRequest request = Request(font, 20, Vector2f(100.0F, 50.0F));
    request.anchor = 4;
    request.pivot = Vector2f(0.5F, 0.5F);
    EXPECT_TRUE(m_Generator.Populate("aaaa", request));
    ASSERT_EQ(m_Generator.characters.Size(), 5u);
    // Centred lines start at minus half their width; the top sits 10 above the pivot.
    EXPECT_NEAR(m_Generator.characters[0].cursorPos.x, -20.0F, 1e-3F);
    EXPECT_NEAR(m_Generator.characters[0].cursorPos.y, 10.0F, 1e-3F);
    EXPECT_NEAR(m_Generator.characters[4].cursorPos.x, 20.0F, 1e-3F);
    EXPECT_EQ(m_Generator.characters[1].charWidth, 10.0F);
    // The glyph's one-texel quad hangs from the top of the line.
    EXPECT_NEAR(m_Generator.vertices[0].position.x, -20.0F, 1e-3F);
    EXPECT_NEAR(m_Generator.vertices[0].position.y, 10.0F, 1e-3F);
    EXPECT_NEAR(m_Generator.vertices[2].position.y, 9.0F, 1e-3F);
    EXPECT_EQ(m_Generator.vertexCount, 20);
    EXPECT_EQ(m_Generator.vertices.Size(), 20u);
}

TEST_F(TextGeneratorTest, NCharactersGiveNPlusOneEntriesTheLastAtTheEnd)
{
    Font& font = NewScalingFont();
    TextGenerationRequest request = Request(font, 10, Vector2f(1000.0F, 1000.0F));
    EXPECT_TRUE(m_Generator.Populate("abc\nde", request));
    ASSERT_EQ(m_Generator.characters.Size(), 7u);
    EXPECT_EQ(m_Generator.characters[6].cursorPos, Vector2f(10.0F, -10.0F));
    ASSERT_EQ(m_Generator.lines.Size(), 2u);
    EXPECT_EQ(m_Generator.lines[1].startCharIdx, 4);
    EXPECT_EQ(m_Generator.lines[1].height, 10);
    // Multi-byte text: the character list follows the UTF-16 units.
    EXPECT_TRUE(m_Generator.Populate("\xC3\xA9t\xC3\xA9", request));
    EXPECT_EQ(m_Generator.characters.Size(), 4u);
}

TEST_F(TextGeneratorTest, ABoxTooLowForOneLineAnchorsTheTextToTheTopRow)
{
    Font& font = NewScalingFont();
    TextGenerationRequest request = Request(font, 10, Vector2f(100.0F, 5.0F));
    request.anchor = 4;
    request.pivot = Vector2f(0.5F, 0.5F);
    EXPECT_TRUE(m_Generator.Populate("aa", request));
    // Top row: the text's top at half the box above the pivot.
    EXPECT_NEAR(m_Generator.characters[0].cursorPos.y, 2.5F, 1e-3F);
    // With unlimited height the middle row stays: the 10-pixel line is
    // centred on the 5-pixel box (half the negative slack, rounded: -2).
    request.verticalOverflow = 1;
    EXPECT_TRUE(m_Generator.Populate("aa", request));
    EXPECT_NEAR(m_Generator.characters[0].cursorPos.y, 4.5F, 1e-3F);
}

TEST_F(TextGeneratorTest, OverflowModesDecideWrappingStoppingAndTheReportedExtents)
{
    Font& font = NewScalingFont();
    // Ten characters of 5 pixels in a 20 x 25 box: wrapped into lines of four.
    TextGenerationRequest request = Request(font, 10, Vector2f(20.0F, 25.0F));
    m_Generator.Populate("aaaa aaaa aaaa", request);
    EXPECT_EQ(m_Generator.lines.Size(), 2u) << "the third line leaves the box";
    request.keepLayingOut = true;
    m_Generator.Populate("aaaa aaaa aaaa", request);
    EXPECT_EQ(m_Generator.lines.Size(), 3u);
    request.keepLayingOut = false;
    request.verticalOverflow = 1;
    m_Generator.Populate("aaaa aaaa aaaa", request);
    EXPECT_EQ(m_Generator.lines.Size(), 3u);
    EXPECT_EQ(m_Generator.extentsHeight, 25.0001F);
    request.generateOutOfBounds = true;
    m_Generator.Populate("aaaa aaaa aaaa", request);
    EXPECT_EQ(m_Generator.extentsHeight, 30.0F);

    request.horizontalOverflow = 1;
    m_Generator.Populate("aaaa aaaa aaaa", request);
    EXPECT_EQ(m_Generator.lines.Size(), 1u);
    EXPECT_EQ(m_Generator.extentsWidth, 70.0F);
}

TEST_F(TextGeneratorTest, WithoutAFontNothingIsGeneratedAndTheListsStay)
{
    Font& font = NewScalingFont();
    TextGenerationRequest request = Request(font, 10, Vector2f(100.0F, 100.0F));
    EXPECT_TRUE(m_Generator.Populate("abc", request));
    request.font = nullptr;
    EXPECT_FALSE(m_Generator.Populate("abcdef", request));
    EXPECT_FALSE(m_Generator.generated);
    EXPECT_EQ(m_Generator.characters.Size(), 4u);
}

TEST_F(TextGeneratorTest, ALineWithLargerTextOfADynamicFontMovesDownByTheAscentsGrowth)
{
    Font& font = NewScalingFont();
    struct Case
    {
        std::string text;
        float lineHeight;
        float drop;
    };
    // Ascent 8 at the font's size 10: a 20-pixel line drops by 8 x (20 / 10 - 1).
    for (const Case& c : {Case{"ab", 10.0F, 0.0F}, Case{"a<size=20>b</size>", 20.0F, 8.0F}})
    {
        const std::vector<uint16_t> units = texttest::Units(c.text);
        UTF16String text;
        text.Borrow(units.data(), static_cast<int32_t>(units.size()));
        TextLayoutBuilder::Settings settings;
        settings.extents = Vector2f(0.0F, 1000.0F);
        settings.richText = true;
        TextLayoutBuilder builder;
        builder.Init(text, font, settings, m_Vertices);
        builder.Prepare();
        EXPECT_TRUE(builder.Run()) << c.text;
        ASSERT_EQ(builder.GetLineHeights().Size(), 1u) << c.text;
        EXPECT_EQ(builder.GetLineHeights()[0], c.lineHeight) << c.text;
        EXPECT_EQ(builder.GetPositions()[0].y, c.drop) << c.text;
    }
}

TEST_F(TextGeneratorTest, ALongScriptStringReservesVerticesOnlyForTheCharactersLaidOut)
{
    Font& font = NewScalingFont();
    const TextGenerationRequest request = Request(font, 10, Vector2f(0.0F, 3.0e38F));
    const size_t limitVertices = (static_cast<size_t>(TextLayoutBuilder::kMaxCharacters) + 1) * 4;
    struct Case
    {
        size_t length;
        int32_t vertexCount;
    };
    for (const Case& c : {Case{100, 404}, Case{16382, 65532}, Case{200000, 65532}})
    {
        TextGeneratorData generator;
        EXPECT_TRUE(generator.Populate(std::string(c.length, 'a').c_str(), request)) << c.length;
        EXPECT_EQ(generator.vertexCount, c.vertexCount) << c.length;
        EXPECT_EQ(generator.characters.Size(), std::min(c.length, limitVertices / 4 - 1) + 1) << c.length;
        // 60 bytes a vertex, four a byte: a long string must not reserve for all of its bytes.
        EXPECT_LE(generator.vertices.Capacity(), limitVertices) << c.length;
    }
}

TEST_F(TextGeneratorTest, AQuadTagWhoseAttributesAreNotFiniteGivesFiniteVerticesAndWarnsWhatWasWrong)
{
    Font& font = NewScalingFont();
    TextGenerationRequest request = Request(font, 10, Vector2f(1000.0F, 1000.0F));
    request.richText = true;
    const std::string widthWarning = "The width of a quad tag's image is not a finite number; it is drawn with no width.";
    const std::string textureWarning =
        "The texture rectangle of a quad tag's image is not finite; it is drawn with the whole texture.";
    // The image's texture coordinates, corners p0 to p3.
    using QuadUVs = std::vector<Vector2f>;
    const QuadUVs wholeTexture = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
    // A rectangle as wide as the width attribute: it sets both the texture's width and the image's.
    const auto wide = [](float width) {
        return QuadUVs{Vector2f(0, 1), Vector2f(width, 1), Vector2f(width, 0), Vector2f(0, 0)};
    };
    struct Case
    {
        std::string tag;
        std::string warning; // empty: none
        QuadUVs uvs;
        int32_t copies = 1; // of the tag, between "a" and "b"
        std::string between;
        int32_t overflow = 0; // both directions: 1 lays out past the box
    };
    const Case cases[] = {
        // Ordinary tags keep their rectangle as given.
        {"<quad x=0.25 y=0.5 width=0.5 height=0.25>", "",
         {Vector2f(0.25F, 0.75F), Vector2f(0.75F, 0.75F), Vector2f(0.75F, 0.5F), Vector2f(0.25F, 0.5F)}},
        {"<quad size=20 x=-2 y=3 width=4 height=2>", "", {Vector2f(-2, 5), Vector2f(2, 5), Vector2f(2, 3), Vector2f(-2, 3)}},
        {"<quad size=2147483647>", "", wholeTexture},
        {"<quad x=nan>", textureWarning, wholeTexture},
        {"<quad x=-inf width=2>", textureWarning, wholeTexture},
        {"<quad y=nan height=2>", textureWarning, wholeTexture},
        {"<quad y=1e39>", textureWarning, wholeTexture},
        {"<quad height=inf>", textureWarning, wholeTexture},
        {"<quad width=0 height=-inf>", textureWarning, wholeTexture},
        // Finite fields whose far edge lies past the float range.
        {"<quad x=3e38 width=3e38 height=3e38>", textureWarning, wholeTexture},
        {"<quad y=-3e38 height=-3e38 width=-3e38>", textureWarning, wholeTexture},
        // An image drawn with no width tells only that.
        {"<quad width=nan>", widthWarning, wholeTexture},
        {"<quad height=nan>", widthWarning, wholeTexture},
        {"<quad width=inf height=inf>", widthWarning, wholeTexture},
        // Finite widths whose line, drop or running width passes the float range. A single image keeps
        // its width: only the product in its line's drop is past the range.
        {"<quad width=2e37 height=1>", "", wide(2e37F), 1, "", 1},
        {"<quad width=2e37 height=1>", "", wide(2e37F), 2, "\n", 0},
        {"<quad width=1.5e37 height=1>", widthWarning, wide(1.5e37F), 3, "", 1},
        {"<quad width=-1.5e37 height=1>", widthWarning, wide(-1.5e37F), 3, "", 1},
        {"<quad width=1.5e37 height=1>", widthWarning, wide(1.5e37F), 3, " ", 0},
        {"<quad width=1.5e37 height=1>", widthWarning, wide(1.5e37F), 3, "\n", 1},
    };
    for (const Case& c : cases)
    {
        std::string text = "a" + c.tag;
        for (int32_t copy = 1; copy < c.copies; ++copy)
            text += c.between + c.tag;
        text += "b";
        request.horizontalOverflow = c.overflow;
        request.verticalOverflow = c.overflow;
        const size_t warningsBefore = Warnings().size();
        EXPECT_TRUE(m_Generator.Populate(text.c_str(), request)) << text;
        for (const UIVertex& vertex : m_Generator.vertices)
        {
            EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y) &&
                        std::isfinite(vertex.uv0.x) && std::isfinite(vertex.uv0.y))
                << c.tag;
        }
        for (const UICharInfo& character : m_Generator.characters)
        {
            EXPECT_TRUE(std::isfinite(character.cursorPos.x) && std::isfinite(character.cursorPos.y)) << c.tag;
        }
        // The image takes the slots of the tag's last character.
        const size_t image = c.tag.size() * 4;
        ASSERT_GE(m_Generator.vertices.Size(), image + 4) << c.tag;
        const QuadUVs uvs = {m_Generator.vertices[image].uv0, m_Generator.vertices[image + 1].uv0,
                             m_Generator.vertices[image + 2].uv0, m_Generator.vertices[image + 3].uv0};
        EXPECT_EQ(uvs, c.uvs) << c.tag;
        const std::vector<std::string> warnings = Warnings();
        const std::vector<std::string> added(warnings.begin() + static_cast<std::ptrdiff_t>(warningsBefore), warnings.end());
        EXPECT_EQ(added, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning}) << c.tag;
    }
}

TEST_F(TextGeneratorTest, ResizingVerticesKeepsTheirContentsAndFillsTheDefaultVertex)
{
    m_Generator.vertices.ResizeInitialized(2, UIVertex());
    m_Generator.vertices[1].position = Vector3f(1, 2, 3);
    m_Generator.ResizeVertices(3);
    ASSERT_EQ(m_Generator.vertices.Size(), 16u);
    EXPECT_EQ(m_Generator.vertices[1].position, Vector3f(1, 2, 3));
    const UIVertex& added = m_Generator.vertices[15];
    EXPECT_EQ(added.normal, Vector3f(0, 0, -1));
    EXPECT_EQ(added.color, PackedColorRGBA(255, 255, 255, 255));
    EXPECT_EQ(added.tangent, Vector4f(1, 0, 0, -1));
}
// A script log handler runs inside the engine's logging: one that destroys
// the font at a warning of the layout leaves the generator nothing of it to
// read, however many tries its best fit still had to make.
TEST_F(TextGeneratorTest, AFontALogHandlerDestroysAtAWarningOfTheLayoutIsNotReadAgain)
{
    struct Case
    {
        const char* tag;
        const char* warning;
        bool bestFit;
    };
    const Case cases[] = {
        {"<quad width=nan>", "The width of a quad tag's image is not a finite number", false},
        {"<quad x=nan>", "The texture rectangle of a quad tag's image is not finite", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        Font& font = NewScalingFont();
        TextGenerationRequest request = Request(font, 10, Vector2f(30.0F, 12.0F));
        request.richText = true;
        request.bestFit = c.bestFit;
        request.bestFitMinSize = 2;
        request.bestFitMaxSize = 40;
        const InstanceID id = font.GetInstanceID();
        const size_t warned = m_Log.CountContaining(c.warning);
        {
            TestSupport::LogReaction reaction(kLogKindWarning, c.warning, [this, &font] {
                m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &font));
                DestroyObjectImmediate(&font);
            });
            m_Generator.Populate((std::string("a") + c.tag + "bcd efg hij").c_str(), request);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(id), nullptr);
        EXPECT_GE(m_Log.CountContaining(c.warning), warned + 1);
    }
}

} // namespace
