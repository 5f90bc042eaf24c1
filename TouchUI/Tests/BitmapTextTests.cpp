// The text component on the kit's player bench with the generated grid font
// (see GridFontAssets.h for its measures: with glyph height 1, one texel is 1/16
// world unit, a glyph is 0.5 wide and 1 high and advances 0.625): texts on
// objects of their own whose renderers draw a real font material (a
// 256 x 256 texture), under a real main camera of one hundredth of a unit
// per pixel; their meshes read back from the engine's, their uploads
// counted on the way (MeshUploadCounts.h).
#include <gtest/gtest.h>
#include <malloc.h>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/KitAliases.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/TestSupport/MeshUploadCounts.h"
#include "TouchUI/Tests/TextPlayerBench.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace BitmapTextTests
{
using OrvelEngine::Color;
using OrvelEngine::Vector3;

namespace
{
using namespace kit_test;

// One sixteenth is exact in binary, so products with whole texel counts carry no rounding error.
// Expected positions are written as counts of texels: 18 of them make 1.125 units, the width of
// "AB".
constexpr float kTexel = 1.0F / 16.0F;
// A world size of a pixel measured through a real camera's projection.
constexpr float kProjectedTolerance = 2e-6F;

// Colours the kit computes compare to a float's step; colours read back
// from the engine's mesh (stored as bytes) to a byte's.
::testing::AssertionResult SameColor(const Color& a, const Color& b, float eps = 1e-5F)
{
    // The comparisons are strict, so a channel that is NaN on either side makes the colours differ
    // instead of slipping through.
    if (std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps && std::fabs(a.a - b.a) < eps)
        return ::testing::AssertionSuccess();
    // Returning both colours with the failure lets a plain EXPECT_TRUE print the eight channels,
    // which a bool could not do.
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") vs (" << b.r << ", " << b.g
                                         << ", " << b.b << ", " << b.a << ")";
}
::testing::AssertionResult SameStoredColor(const Color& stored, const Color& expected)
{
    // A channel of 0.5 has no exact byte: 127/255 and 128/255 each miss it by about 0.002, far
    // more than the default step of 1e-5. Colours read from the mesh therefore need this wider
    // tolerance, while glyphColors can keep the narrow one.
    return SameColor(stored, expected, kEngineColorTolerance + 1e-6F);
}

// Keeps the low byte of each UTF-16 unit, so the result is right for ASCII text alone. It serves
// to compare with narrow literals and to label traces.
std::string Narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

// Shared fixture. A test makes an inactive text with NewText, sets raw fields on it and then calls
// SetText, which runs the set-up and the layout. Results are read at two levels: the component's
// own vertices and glyphColors, and the contents of the engine's mesh, which prove that the upload
// happened too.
class BitmapTextTest : public kit_player::TextPlayerBench
{
protected:
    BitmapTextTest() : TextPlayerBench("bitmap-text") {}

    void SetUp() override
    {
        // A fatal failure inside the bench would end just that function; the macro makes SetUp
        // return as well. Counting begins after it, so uploads made while the bench starts are
        // left out.
        ASSERT_NO_FATAL_FAILURE(StartTextBench({}));
        MeshUploadCounts::Start();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: counting ends before the bench is taken down, so uploads
        // during the take-down are not counted. GoogleTest runs TearDown even after a fatal
        // failure in SetUp, so this can run without a matching Start.
        MeshUploadCounts::Stop();
        StopTextBench();
    }

    // A started text showing `s`.
    BitmapText* Show(std::u16string_view s, const std::string& name = "Label")
    {
        // The object is not activated here. SetText starts the component by itself, so the layout
        // can be checked straight away. Tests that depend on the engine's enable and disable calls
        // use Activate afterwards.
        BitmapText* text = NewText(name);
        text->SetText(s);
        return text;
    }
    // Activation is what makes the engine enable the component. Hiding, host and animation tests
    // need it; pure layout tests do not.
    static void Activate(BitmapText& text) { text.get_ownerGameObject()->SetActive(true); }
    static void MoveTo(BitmapText& text, Vector3 position) { text.get_transform()->set_position(position); }
    static Durnex::Ref<OrvelEngine::MeshRenderer> RendererOf(BitmapText& text)
    {
        return text.GetComponent<OrvelEngine::MeshRenderer>();
    }
    static Vector3 Corner(const BitmapText& text, int character, int corner)
    {
        // `character` counts in the display text, so spaces, newlines and inserted wrap breaks
        // take an index too: in "AB\nA" the last A is character 3 and owns vertices 12 to 15.
        // Corners run top-left, bottom-left, bottom-right, top-right. The positions are in the
        // object's local space.
        return text.vertices[static_cast<size_t>(character * 4 + corner)];
    }
    // Bottom-right x minus top-left x: 0.5 for a whole glyph at height 1, and 0 for a quad that
    // was collapsed by the clip or has no glyph.
    static float QuadWidth(const BitmapText& text, int character) { return Corner(text, character, 2).x - Corner(text, character, 0).x; }
};

TEST_F(BitmapTextTest, SetTextBeforeStartRunsTheSetUpAndShowsTheTextOnTheObjectsOwnMesh)
{
    BitmapText* text = NewText();
    // Guards the premise: if the bench had already woken the text, the checks below would no
    // longer show that SetText runs the set-up.
    ASSERT_FALSE(text->awakeDone);
    text->SetText(u"AB");

    EXPECT_TRUE(text->awakeDone);
    EXPECT_TRUE(text->started);
    EXPECT_EQ(Narrow(text->get_DisplayText()), "AB");
    ASSERT_TRUE(HasEngineMesh(*text));
    EXPECT_TRUE(NativeMeshOf(text->mesh)->IsDynamic());
    // Read from the engine rather than from text->vertices, so a layout that was computed but not
    // uploaded would fail here.
    const EngineMeshContents mesh = MeshContentsOf(*text);
    // The default text laid out at start made room for four characters;
    // the spare quads are zero.
    ASSERT_EQ(mesh.vertices.size(), 16U);
    for (size_t i = 8; i < 16; ++i)
        EXPECT_TRUE(mesh.vertices[i].x == 0.0F && mesh.vertices[i].y == 0.0F) << i;
    // A: at the origin, 2 texels down; B: one advance on, 1 texel right of the pen.
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, 0.0F);
    // y runs downwards from the origin: the top edge is at -2/16 = -0.125 and the bottom edge one
    // glyph height lower, at -1.125.
    EXPECT_FLOAT_EQ(mesh.vertices[0].y, -2.0F * kTexel);
    EXPECT_FLOAT_EQ(mesh.vertices[1].y, -2.0F * kTexel - 1.0F);
    EXPECT_FLOAT_EQ(mesh.vertices[2].x, 0.5F);
    // The terms add up to 10 texels, or 0.625. A starts at 0 and is 8 texels wide, which leaves a
    // gap of 2 texels before B.
    EXPECT_FLOAT_EQ(mesh.vertices[4].x, (-1.0F + 10.0F + 1.0F) * kTexel);
    // UVs follow the glyph's rectangle: corner 0 top-left, 2 bottom-right.
    const BitmapFontChar* glyph = text->font->GetChar(u'A');
    ASSERT_EQ(mesh.uv.size(), 16U);
    EXPECT_FLOAT_EQ(mesh.uv[0].x, glyph->uv.get_minX());
    // Corner 0 is the top of the glyph and takes the largest v, since v grows upwards while the
    // rows of the text grow downwards.
    EXPECT_FLOAT_EQ(mesh.uv[0].y, glyph->uv.get_maxY());
    EXPECT_FLOAT_EQ(mesh.uv[2].x, glyph->uv.get_maxX());
    EXPECT_FLOAT_EQ(mesh.uv[2].y, glyph->uv.get_minY());
    // Compared with an empty list rather than by size, so a failure prints the unexpected warnings
    // themselves.
    EXPECT_EQ(Logged(kLogKindWarning), std::vector<std::string>());
}

TEST_F(BitmapTextTest, EachCharacterOwnsFourVerticesAndTwoTrianglesInTheFixedPattern)
{
    // Seven characters are more than the start text's room for four, so the buffers grow to
    // exactly seven. No spare quads follow, and the last six indices belong to G.
    BitmapText* text = Show(u"ABCDEFG");
    const std::vector<uint32_t> triangles = MeshContentsOf(*text).triangles;
    ASSERT_EQ(text->bufferChars, 7);
    ASSERT_EQ(triangles.size(), 42U);
    // Quad n uses the pattern 0, 3, 1 and 3, 2, 1 with 4n added. For n = 2 that gives 8, 11, 9 and
    // 11, 10, 9; for the seventh quad, n = 6, it gives 24, 27, 25 and 27, 26, 25. Changing the
    // order of the indices would turn the triangles' facing round.
    const std::vector<uint32_t> firstThree = {0, 3, 1, 3, 2, 1, 4, 7, 5, 7, 6, 5, 8, 11, 9, 11, 10, 9};
    EXPECT_EQ(std::vector<uint32_t>(triangles.begin(), triangles.begin() + 18), firstThree);
    const std::vector<uint32_t> last = {24, 27, 25, 27, 26, 25};
    EXPECT_EQ(std::vector<uint32_t>(triangles.end() - 6, triangles.end()), last);
}

TEST_F(BitmapTextTest, ATabIsLaidOutAsFourSpacesWhileTheTextKeepsIt)
{
    BitmapText* tabbed = Show(u"A\tB", "Tabbed");
    BitmapText* spaced = Show(u"A    B", "Spaced");

    EXPECT_EQ(tabbed->get_Text(), u"A\tB");
    EXPECT_EQ(tabbed->get_DisplayText(), u"A    B");
    ASSERT_EQ(tabbed->vertices.size(), spaced->vertices.size());
    for (size_t i = 0; i < tabbed->vertices.size(); ++i)
        EXPECT_FLOAT_EQ(tabbed->vertices[i].x, spaced->vertices[i].x) << i;
    // B has index 5 in the display text although it is the third character of the text. Its left
    // edge is at -1 + 10 + 20 + 1 = 30 texels, or 1.875: one advance for A and four spaces of 5
    // texels.
    EXPECT_FLOAT_EQ(Corner(*tabbed, 5, 0).x, (-1.0F + 10.0F + 4 * 5.0F + 1.0F) * kTexel);
}

TEST_F(BitmapTextTest, WrapWidthZeroNeverWrapsWhileAPositiveWidthDoes)
{
    // Twelve words of 25 texels, less the last one's trailing space and gap, make 293 texels, or
    // about 18.3 units. That is far beyond the 3 units used below, so the unwrapped result comes
    // from the zero width and not from a text that happens to fit.
    const std::u16string longText = u"AB AB AB AB AB AB AB AB AB AB AB AB";
    BitmapText* unlimited = Show(longText, "Unlimited");
    EXPECT_EQ(unlimited->get_DisplayText(), longText);
    EXPECT_TRUE(unlimited->get_WrapBreaks().empty());

    BitmapText* limited = NewText("Limited");
    // A raw field does not lay the text out again by itself, so it is set before SetText. On a
    // text already laid out, a setter such as SetWrapWidth does both.
    limited->wrapWidth = 3.0F;
    limited->SetText(longText);
    EXPECT_NE(limited->get_DisplayText().find(u'\n'), std::u16string::npos);
}

TEST_F(BitmapTextTest, WordWrapTurnsTheLastSpaceBeforeTheOverflowIntoANewline)
{
    BitmapText* text = NewText();
    // Three units are 48 texels. "AB AB" takes 10 + 10 + 5 + 10 + 8 = 43 and fits; with the third
    // word the line would take 68, so the space at index 5 becomes the break.
    text->wrapWidth = 3.0F;
    text->SetText(u"AB AB AB");

    EXPECT_EQ(text->get_DisplayText(), u"AB AB\nAB");
    ASSERT_EQ(text->get_WrapBreaks().size(), 1U);
    EXPECT_EQ(text->get_WrapBreaks()[0].position, 5);
    // `inserted` is the number of characters the break adds to the display text: 0 when it takes
    // the place of a space, 1 when it is put between two glyphs. The index conversions depend on
    // it.
    EXPECT_EQ(text->get_WrapBreaks()[0].inserted, 0);
    // A replaced space moves no index.
    EXPECT_EQ(text->DisplayIndexOf(7), 7);
    // Two lines: the second one line distance lower, back at the left edge.
    EXPECT_FLOAT_EQ(Corner(*text, 6, 0).x, 0.0F);
    // The line distance is 20 texels times 1.1, or 1.375 units, so character 6 stands that much
    // lower than character 0.
    EXPECT_FLOAT_EQ(Corner(*text, 6, 0).y, Corner(*text, 0, 0).y - text->get_LineDistance());
    EXPECT_FLOAT_EQ(text->get_LineDistance(), kTexel * 1.1F * 20.0F);
    // The newline's quad is collapsed.
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_FLOAT_EQ(Corner(*text, 5, corner).x, 0.0F);
}

TEST_F(BitmapTextTest, AWordLongerThanTheLineBreaksInsideWithAnInsertedBreak)
{
    BitmapText* text = NewText();
    // The limit is 32 texels: three glyphs end at 10 + 10 + 8 = 28, a fourth would end at 38.
    text->wrapWidth = 2.0F; // three glyphs fit (0.5 + 2 x 0.625 + ...), four do not
    text->SetText(u"AAAAAAAAAA");

    const std::u16string& display = text->get_DisplayText();
    EXPECT_EQ(display, u"AAA\nAAA\nAAA\nA");
    ASSERT_EQ(text->get_WrapBreaks().size(), 3U);
    EXPECT_EQ(text->get_WrapBreaks()[0].position, 3);
    EXPECT_EQ(text->get_WrapBreaks()[0].inserted, 1);
    EXPECT_EQ(text->DisplayIndexOf(2), 2);
    EXPECT_EQ(text->DisplayIndexOf(3), 4);
    EXPECT_EQ(text->DisplayIndexOf(4), 5);
    // Breaks were inserted in front of stripped characters 3, 6 and 9, so character 9 has three of
    // them ahead of it: 9 + 3 = 12.
    EXPECT_EQ(text->DisplayIndexOf(9), 12);
    // Going to the display index and back must return the same character on both sides of each
    // break. Otherwise a caret or selection would drift by one for each wrapped line.
    for (int p = 0; p < 10; ++p)
        EXPECT_EQ(text->StrippedIndexOf(text->DisplayIndexOf(p)), p) << p;
    EXPECT_EQ(text->GetDisplayIndex(4), 5);
    EXPECT_EQ(text->GetTextIndex(5), 4);
    EXPECT_EQ(text->get_StrippedText(), u"AAAAAAAAAA");
    // No glyph reaches past the wrap width.
    for (const Vector3& v : text->vertices)
        EXPECT_LE(v.x, 2.0F + 1e-5F);
}

TEST_F(BitmapTextTest, WithoutLineBreaksOnlyTheFirstLineShowsFollowedByTheMarker)
{
    BitmapText* text = NewText();
    text->allowLineBreaks = false;
    text->SetText(u"AB\nCD");
    EXPECT_EQ(text->get_DisplayText(), u"AB...");
    // Only the display text is cut. The stripped text keeps the second line, so turning line
    // breaks on again loses nothing.
    EXPECT_EQ(text->get_StrippedText(), u"AB\nCD");

    // A line too wide for the wrap width is cut so that it and the marker fit.
    BitmapText* cut = NewText("Cut");
    cut->allowLineBreaks = false;
    cut->wrapWidth = 2.0F;
    cut->SetText(u"AAAAAA");
    // Two glyphs advance 20 of the 32 texels and leave 12 for the marker. After a third one just 2
    // texels would remain, although three glyphs without a marker would fit.
    EXPECT_EQ(cut->get_DisplayText(), u"AA...");
}

// A malformed tag still counts as a tag: it is taken out of the display text and sets the text
// colour back, instead of appearing as characters.
TEST_F(BitmapTextTest, ColourTagsColourTheFollowingCharactersTimesTheTextColour)
{
    struct Case
    {
        const char16_t* text;
        Color expected; // of the "A" after the tag, with text colour white
    };
    const Color white = Color::get_white();
    const Case cases[] = {
        {u"[#00FF00]A", Color{0.0F, 1.0F, 0.0F, 1.0F}},              // 6 digits: alpha 1
        {u"[#00FF0080]A", Color{0.0F, 1.0F, 0.0F, 128.0F / 255.0F}}, // 8 digits: alpha given
        {u"[#12345]A", white},                                      // 5 characters: the text colour
        {u"[#GG0000]A", white},                                     // not hex: the text colour
        {u"#(0.5,0.25,1,1)A", Color{0.5F, 0.25F, 1.0F, 1.0F}},      // four floats
        {u"#(0.5,0.25,1)A", white},                                 // three parts: the text colour
        {u"#(0.5,x,1,1)A", white},                                  // not a number: the text colour
        {u"[#FF0000][#0000FF]A", Color{0.0F, 0.0F, 1.0F, 1.0F}},    // the later of two tags holds
    };
    for (const Case& c : cases)
    {
        BitmapText* text = Show(c.text);
        SCOPED_TRACE(Narrow(c.text));
        // Checked for malformed tags as well, and fatal because the next line reads
        // glyphColors[0], which needs a character on display.
        ASSERT_EQ(text->get_DisplayText(), u"A");
        EXPECT_TRUE(SameColor(text->glyphColors[0], c.expected));
        const EngineMeshContents mesh = MeshContentsOf(*text);
        ASSERT_GE(mesh.colors.size(), 4U);
        // The colour must reach the four corners of the quad; a corner that missed it would show a
        // gradient across the glyph.
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_TRUE(SameStoredColor(mesh.colors[static_cast<size_t>(corner)], c.expected));
    }

    // The text colour multiplies the tag's.
    BitmapText* tinted = NewText("Tinted");
    tinted->textColor = Color{1.0F, 0.5F, 1.0F, 0.5F};
    tinted->SetText(u"A[#FF00FF]B");
    EXPECT_TRUE(SameColor(tinted->glyphColors[0], Color{1.0F, 0.5F, 1.0F, 0.5F}));
    // Multiplied channel by channel, alpha included: (1, 0.5, 1, 0.5) times (1, 0, 1, 1) gives (1,
    // 0, 1, 0.5).
    EXPECT_TRUE(SameColor(tinted->glyphColors[1], Color{1.0F, 0.0F, 1.0F, 0.5F}));
    EXPECT_EQ(tinted->get_StrippedText(), u"AB");
}

TEST_F(BitmapTextTest, ATextOfOnlyColourTagsShowsNothing)
{
    // A visible text comes first, so the mesh holds quads that the empty text has to overwrite
    // with zeros. Otherwise "AB" would stay on screen.
    BitmapText* text = Show(u"AB");
    text->SetText(u"[#FF0000]#(1,0,0,1)");
    EXPECT_TRUE(text->get_DisplayText().empty());
    EXPECT_TRUE(text->get_StrippedText().empty());
    for (const Vector3& v : MeshContentsOf(*text).vertices)
        EXPECT_TRUE(v.x == 0.0F && v.y == 0.0F && v.z == 0.0F);
    EXPECT_FLOAT_EQ(text->get_UpperLeft().x, 0.0F);
    EXPECT_FLOAT_EQ(text->get_LowerRight().x, 0.0F);

    // A tag without its closing character runs to the end.
    text->SetText(u"[#FF0000AB");
    EXPECT_TRUE(text->get_DisplayText().empty());
}

TEST_F(BitmapTextTest, ColourStartsFollowAnInsertedWrapBreak)
{
    BitmapText* text = NewText();
    text->wrapWidth = 2.0F;
    // The tag stands before stripped character 3. Wrapping inserts a break at display index 3, so
    // the colour has to start at display index 4; without that shift the red would begin on the
    // newline.
    text->SetText(u"AAA[#FF0000]AB");
    ASSERT_EQ(text->get_DisplayText(), u"AAA\nAB");
    EXPECT_TRUE(SameColor(text->glyphColors[2], Color::get_white()));
    EXPECT_TRUE(SameColor(text->glyphColors[4], Color::get_pureRed()));
    EXPECT_TRUE(SameColor(text->glyphColors[5], Color::get_pureRed()));
}

TEST_F(BitmapTextTest, AnchorsPlaceTheBlockAndMiddleCentreCentresOneLine)
{
    BitmapText* text = NewText();
    // Anchors count row by row from the upper left: 0 is upper left, 2 upper right, 4 middle
    // centre and 8 lower right.
    text->anchorKind = 4;
    text->SetText(u"AB");
    // The width runs from the left edge of A to the right edge of B: one advance of 10 texels plus
    // a glyph of 8, or 1.125 units. The advance after B is not part of it, so half the block is
    // 0.5625.
    const float width = (8.0F + 10.0F) * kTexel;
    EXPECT_FLOAT_EQ(text->get_UpperLeft().x, -width / 2.0F);
    EXPECT_FLOAT_EQ(text->get_UpperLeft().y, 0.5F);
    EXPECT_FLOAT_EQ(text->get_LowerRight().x, width / 2.0F);
    EXPECT_FLOAT_EQ(text->get_LowerRight().y, -0.5F);
    EXPECT_NEAR(text->GetCenter().x, 0.0F, 1e-6F);
    EXPECT_NEAR(text->GetCenter().y, 0.0F, 1e-6F);
    EXPECT_FLOAT_EQ(Corner(*text, 0, 0).x, -width / 2.0F);

    text->SetAnchor(8); // lower right: the block ends at the origin
    EXPECT_FLOAT_EQ(text->get_LowerRight().x, 0.0F);
    EXPECT_FLOAT_EQ(text->get_LowerRight().y, 0.0F);
    // Only the anchor changed, yet the vertices moved too: SetAnchor lays the text out again, with
    // no need for SetText.
    EXPECT_FLOAT_EQ(Corner(*text, 0, 0).x, -width);
}

TEST_F(BitmapTextTest, LinesAlignInsideTheWidestLine)
{
    BitmapText* text = NewText();
    // Alignment 1 centres a line and 2 puts it at the right, within the widest line and
    // independently of the anchor.
    text->lineAlignment = 2;
    text->SetText(u"AB\nA");
    const float widest = 18.0F * kTexel;
    EXPECT_FLOAT_EQ(text->get_WidestLine(), widest);
    // The widest line is 1.125 and the lone A is 0.5 wide, so its left edge is at 0.625 when
    // aligned right and at 0.3125 when centred. Character 3 is that A, because the newline holds
    // index 2.
    EXPECT_FLOAT_EQ(Corner(*text, 3, 0).x, widest - 0.5F);
    text->SetAlignment(1);
    EXPECT_FLOAT_EQ(Corner(*text, 3, 0).x, (widest - 0.5F) / 2.0F);
    // Block height: two glyph heights and the gap between the lines.
    EXPECT_FLOAT_EQ(text->get_UpperLeft().y - text->get_LowerRight().y, 2.0F + (text->get_LineDistance() - 1.0F));
}

TEST_F(BitmapTextTest, AGlyphLeftOfTheClipCollapsesAndOneAcrossItsEdgeIsCut)
{
    BitmapText* text = Show(u"AB");
    const BitmapFontChar* glyph = text->font->GetChar(u'A');
    // A spans 0 to 0.5 and B starts at 0.625, so a clip edge at 0.6 falls in the gap between them:
    // A goes completely, B stays whole.
    text->SetClipRect(Rect3D::Make(OrvelEngine::Rect::FromMinMax(0.6F, -10.0F, 10.0F, 10.0F)));
    EXPECT_FLOAT_EQ(QuadWidth(*text, 0), 0.0F);
    // The collapsed quad lies on the glyph's own right edge, not on the clip edge at 0.6.
    EXPECT_FLOAT_EQ(Corner(*text, 0, 0).x, 0.5F);
    EXPECT_FLOAT_EQ(QuadWidth(*text, 1), 0.5F);
    // The upper left corner reports the visible block, which starts at the clip edge. The full
    // corner ignores the clip and stays at 0.
    EXPECT_FLOAT_EQ(text->get_UpperLeft().x, 0.6F);
    EXPECT_FLOAT_EQ(text->get_FullUpperLeft().x, 0.0F);

    // Half of A left of the clip: its left corners move to the edge and
    // their u to the middle of the glyph.
    text->SetClipRect(Rect3D::Make(OrvelEngine::Rect::FromMinMax(0.25F, -10.0F, 10.0F, 10.0F)));
    EXPECT_FLOAT_EQ(Corner(*text, 0, 0).x, 0.25F);
    EXPECT_FLOAT_EQ(Corner(*text, 0, 1).x, 0.25F);
    const std::vector<OrvelEngine::Vector2> uv = MeshContentsOf(*text).uv;
    ASSERT_GE(uv.size(), 4U);
    // The edge at 0.25 cuts half of the 0.5 wide glyph, so u moves half way too. Moving the
    // vertices alone would squeeze the whole letter into the visible half.
    EXPECT_FLOAT_EQ(uv[0].x, (glyph->uv.get_minX() + glyph->uv.get_maxX()) / 2.0F);
    EXPECT_FLOAT_EQ(uv[2].x, glyph->uv.get_maxX());

    // Setting the clip on twice leaves it on; clearing brings the glyph back.
    text->SetClipped(true);
    text->SetClipped(true);
    EXPECT_TRUE(text->IsClipped());
    text->ClearClip();
    EXPECT_FALSE(text->IsClipped());
    EXPECT_FLOAT_EQ(QuadWidth(*text, 0), 0.5F);

    // An exempt text ignores clipping requests.
    text->clipExempt = true;
    text->SetClipRect(Rect3D::Make(OrvelEngine::Rect::FromMinMax(0.6F, -10.0F, 10.0F, 10.0F)));
    EXPECT_FALSE(text->IsClipped());
}

TEST_F(BitmapTextTest, TheClipFollowsTheTextsObjectIntoLocalSpace)
{
    BitmapText* text = NewText();
    MoveTo(*text, Vector3{5.0F, 0.0F, 0.0F});
    text->SetText(u"AB");
    // The clip is given in world space. With the object at x = 5, the edge at 5.6 becomes 0.6 in
    // local space, the same cut through the gap as for a text at the origin.
    text->SetClipRect(Rect3D::Make(OrvelEngine::Rect::FromMinMax(5.6F, -10.0F, 20.0F, 10.0F)));
    EXPECT_FLOAT_EQ(QuadWidth(*text, 0), 0.0F);
    EXPECT_FLOAT_EQ(QuadWidth(*text, 1), 0.5F);
}

TEST_F(BitmapTextTest, EqualOrShorterTextsReuseTheBuffersAndAllocateNothing)
{
    BitmapText* text = Show(u"[#FF0000]The quick brown fox jumps");
    // Done before the counters are reset, because setting the wrap width lays the text out again
    // and uploads. It also brings wrapping into the path that must not allocate.
    text->SetWrapWidth(3.0F);
    const int32_t buffer = text->bufferChars;
    const Vector3* vertices = text->vertices.data();
    MeshUploadCounts::Reset();

    // 25 visible characters, as many as in the first text. Both strings are built before the heap
    // is read, as they are too long for the small string buffer and their own storage would
    // otherwise count.
    const std::u16string same = u"[#00FF00]Over the lazy dog in rows";
    const std::u16string shorter = u"[#0000FF]Over";
    // mallinfo2 reports the bytes in use in the main heap, so memory still held after the two
    // calls shows as a difference.
    const size_t heapBefore = mallinfo2().uordblks;
    text->SetText(same);
    text->SetText(shorter);
    const size_t heapAfter = mallinfo2().uordblks;

    EXPECT_EQ(heapAfter, heapBefore);
    EXPECT_EQ(text->bufferChars, buffer);
    // The same address shows that the vertex storage was kept, and not released and taken again at
    // the same size.
    EXPECT_EQ(text->vertices.data(), vertices);
    EXPECT_EQ(MeshUploadCounts::normals, 0);
    EXPECT_EQ(MeshUploadCounts::clears, 0);
    EXPECT_EQ(text->get_DisplayText(), u"Over");
    // The spare quads are zero.
    for (size_t i = 4 * 4; i < text->vertices.size(); ++i)
        EXPECT_TRUE(text->vertices[i].x == 0.0F && text->vertices[i].y == 0.0F) << i;

    // A longer text grows the buffers to exactly its length and recomputes normals.
    text->SetText(u"A much longer text than any before it");
    // Measured against the display text rather than the source: "longer" takes 58 texels and the
    // wrap width is 48, so a break is inserted that needs a quad of its own.
    EXPECT_EQ(text->bufferChars, static_cast<int32_t>(text->get_DisplayText().size()));
    EXPECT_EQ(MeshUploadCounts::normals, 1);
}

TEST_F(BitmapTextTest, ATextBeyondTheMeshIndexLimitDrawsWhatFitsWithOneWarning)
{
    // Four vertices a character, 16-bit indices: 16383 characters fit.
    constexpr size_t kFits = 16383;
    BitmapText* text = Show(std::u16string(kFits, u'A'));
    // 16383 x 4 = 65532 vertices, so the highest index is 65531 and fits in 16 bits. A text of
    // exactly this length gives no warning.
    EXPECT_EQ(MeshContentsOf(*text).vertices.size(), kFits * 4);
    EXPECT_TRUE(Logged(kLogKindWarning).empty());

    // One character over the limit, then far over it. Both lengths go through the same text, so
    // the single warning expected after the loop shows that it is not repeated when the text
    // changes.
    for (const size_t length : {kFits + 1, size_t{40000}})
    {
        SCOPED_TRACE(length);
        std::u16string tooLong(length, u'B');
        // An A among the Bs marks the last character that is still drawn.
        tooLong[kFits - 1] = u'A';
        text->SetText(tooLong);
        // The limit cuts the mesh alone; the display text keeps its full length.
        EXPECT_EQ(text->get_DisplayText().size(), length);
        const EngineMeshContents mesh = MeshContentsOf(*text);
        ASSERT_EQ(mesh.vertices.size(), kFits * 4);
        ASSERT_EQ(mesh.triangles.size(), kFits * 6);
        EXPECT_EQ(*std::max_element(mesh.triangles.begin(), mesh.triangles.end()), kFits * 4 - 1);
        // The last character that fits is drawn where it belongs.
        const float pen = static_cast<float>(kFits - 1) * 10.0F * kTexel;
        // The pen ends at 16382 x 0.625 = 10238.75. Neighbouring floats are about 0.001 apart
        // there, hence the wide tolerance.
        EXPECT_NEAR(mesh.vertices[(kFits - 1) * 4].x, pen, 0.01F);
        EXPECT_NE(mesh.vertices[(kFits - 1) * 4 + 2].x, mesh.vertices[(kFits - 1) * 4].x);
        EXPECT_TRUE(Logged(kLogKindError).empty());
    }
    const std::vector<std::string> warnings = Logged(kLogKindWarning);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("Label"), std::string::npos) << warnings[0];
}

TEST_F(BitmapTextTest, CharactersTheFontCannotDrawAreDroppedUnlessAsked)
{
    BitmapText* text = Show(u"A%B");
    // The character is taken out of the stored text too, and not just skipped in the layout.
    EXPECT_EQ(text->get_Text(), u"AB");

    BitmapText* kept = NewText("Kept");
    kept->dropUnknownGlyphs = false;
    kept->SetText(u"A%B");
    EXPECT_EQ(kept->get_DisplayText(), u"A%B");
    // No glyph: no quad, and the pen does not move for it.
    EXPECT_FLOAT_EQ(QuadWidth(*kept, 1), 0.0F);
    // B is character 2 in the text that keeps the unknown character and character 1 in the one
    // that drops it, yet both stand at the same x.
    EXPECT_FLOAT_EQ(Corner(*kept, 2, 0).x, Corner(*text, 1, 0).x);
}

TEST_F(BitmapTextTest, KerningMovesTheSecondGlyphOfAPair)
{
    BitmapText* pair = Show(u"AV", "Pair");
    BitmapText* plain = Show(u"AB", "Plain");
    // Both second glyphs follow an A, so the 2 texels of difference, 0.125 units, come from the
    // pair's kerning alone.
    EXPECT_FLOAT_EQ(Corner(*pair, 1, 0).x, Corner(*plain, 1, 0).x - 2.0F * kTexel);
}

TEST_F(BitmapTextTest, AMaskedTextShowsTheMaskGlyphForEveryCharacter)
{
    BitmapText* text = Show(u"AB");
    text->set_Masked(true);
    EXPECT_EQ(text->get_DisplayText(), u"**");
    // The mask changes the display text alone. The stripped text keeps the real characters, which
    // is how they come back once the mask is off.
    EXPECT_EQ(text->get_StrippedText(), u"AB");
    text->maskGlyph.clear();
    // An empty mask glyph has nothing to put in a character's place, so the layout sets the field
    // back to an asterisk.
    text->Refresh();
    EXPECT_EQ(text->maskGlyph, u"*");
    text->set_Masked(false);
    EXPECT_EQ(text->get_DisplayText(), u"AB");
}

TEST_F(BitmapTextTest, SetColorLaysTheTextOutAgainInTheNewColour)
{
    BitmapText* text = Show(u"AB");
    text->SetColor(Color{1.0F, 0.0F, 0.0F, 0.5F});
    EXPECT_TRUE(SameColor(text->get_Color(), Color{1.0F, 0.0F, 0.0F, 0.5F}));
    EXPECT_EQ(text->get_Text(), u"AB");
    const EngineMeshContents mesh = MeshContentsOf(*text);
    ASSERT_GE(mesh.colors.size(), 8U);
    // Eight vertices are the quads of A and B; the spare quads behind them are not checked.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(SameStoredColor(mesh.colors[static_cast<size_t>(i)], Color{1.0F, 0.0F, 0.0F, 0.5F}));
}

TEST_F(BitmapTextTest, CaretPositionsAndNearestCharacterFollowTheLayoutInWorldSpace)
{
    BitmapText* text = NewText();
    MoveTo(*text, Vector3{10.0F, 0.0F, 0.0F});
    text->SetText(u"AB");
    // The baseline lies 12 texels below the top of the line, at y = -0.75. Carets are placed on it
    // and not at the top of the glyph.
    const float baseline = -12.0F * kTexel;
    EXPECT_FLOAT_EQ(text->CaretPosition(0).x, 10.0F);
    // The caret after A stands at A's right edge, 10 + 0.5, and not at the start of B, which is at
    // 10.625.
    EXPECT_FLOAT_EQ(text->CaretPosition(1).x, 10.5F);
    EXPECT_FLOAT_EQ(text->CaretPosition(2).x, 10.0F + 18.0F * kTexel);
    // An index past the end gives the caret behind the last character, the same place as index 2.
    EXPECT_FLOAT_EQ(text->CaretPosition(7).x, 10.0F + 18.0F * kTexel);
    EXPECT_FLOAT_EQ(text->CaretPosition(1).y, baseline);
    // The controls' names reach the same members.
    EXPECT_FLOAT_EQ(text->GetInsertionPointPos(1).x, 10.5F);
    EXPECT_EQ(text->GetNearestInsertionPoint(Vector3{10.3F, -0.5F, 0.0F}), 1);

    // The nearest caret wins, not the glyph under the point: 10.3 lies within A but is 0.2 from
    // caret 1 and 0.3 from caret 0. At 10.1 caret 0 is nearer.
    EXPECT_EQ(text->NearestCharIndex(Vector3{10.3F, -0.5F, 0.0F}), 1);
    EXPECT_EQ(text->NearestCharIndex(Vector3{10.1F, -0.5F, 0.0F}), 0);
    EXPECT_EQ(text->NearestCharIndex(Vector3{15.0F, -0.5F, 0.0F}), 2);
    int32_t index = -1;
    const Vector3 caret = text->NearestCaret(Vector3{10.3F, -0.5F, 0.0F}, index);
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(caret.x, 10.5F);

    // Two lines: the second line's caret sits one line distance lower, and
    // a point near it picks it.
    text->SetText(u"AB\nA");
    int32_t line = 0, start = 0, end = 0;
    EXPECT_EQ(text->LocateLine(4, line, start, end), 2);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
    EXPECT_FLOAT_EQ(text->CaretPosition(4).y, baseline - text->get_LineDistance());
    EXPECT_EQ(text->NearestCharIndex(Vector3{15.0F, baseline - text->get_LineDistance(), 0.0F}), 4);
}

TEST_F(BitmapTextTest, PixelExactTextsTakeTheirScaleFromTheCamera)
{
    kit_player::SetWorldPerPixel(*mainCamera, 0.02F);
    BitmapText* text = NewText();
    text->pixelExact = true;
    text->SetText(u"AB");
    // The camera's world size of a pixel comes out of its projection: within
    // a millionth of a unit.
    EXPECT_NEAR(text->worldPerPixel, 0.02F, kProjectedTolerance);
    // The height of 16 pixels becomes 0.32 units. An error in the size of a pixel is multiplied by
    // the number of pixels, so the tolerance is scaled in the same way.
    EXPECT_NEAR(text->glyphHeight, 16.0F * 0.02F, 16.0F * kProjectedTolerance);
    EXPECT_NEAR(QuadWidth(*text, 0), 8.0F * 0.02F, 8.0F * kProjectedTolerance);
    // Sizes in pixels do not depend on the camera: 10 + 8 = 18 texels wide, one pixel for each
    // texel.
    EXPECT_FLOAT_EQ(text->WidthInPixels(), 18.0F);
    EXPECT_FLOAT_EQ(text->GetWidthInPixels(u"AB"), 18.0F);
    EXPECT_FLOAT_EQ(text->SizeInPixels().x, 18.0F);
    EXPECT_FLOAT_EQ(text->SizeInPixels().y, 16.0F);

    // A glyph height set by hand ends pixel exactness.
    text->SetGlyphHeight(2.0F);
    // If the flag stayed on, the next layout would take the height from the camera again and
    // discard the value set by hand.
    EXPECT_FALSE(text->pixelExact);
    EXPECT_FLOAT_EQ(QuadWidth(*text, 0), 1.0F);
    EXPECT_FLOAT_EQ(text->get_LineDistance(), 2.0F / 16.0F * 1.1F * 20.0F);
}

TEST_F(BitmapTextTest, WithoutAnyCameraLinesStillStandOneLineDistanceApart)
{
    ::DestroyObjectImmediate(mainCamera->GetGameObjectPtr());
    ASSERT_EQ(OrvelEngine::Camera::get_main().Get(), nullptr);
    BitmapText* text = Show(u"AB\nAB");
    EXPECT_EQ(text->get_Camera(), nullptr);
    // The value is the one seen with a camera, 1.375: for a text that is not pixel exact the
    // distance follows from the glyph height, not from the size of a pixel.
    EXPECT_FLOAT_EQ(text->get_LineDistance(), kTexel * 1.1F * 20.0F);
    EXPECT_FLOAT_EQ(Corner(*text, 3, 0).y, Corner(*text, 0, 0).y - text->get_LineDistance());
}

TEST_F(BitmapTextTest, WrapWidthInPixelsIsScaledByTheWorldSizeOfAPixel)
{
    kit_player::SetWorldPerPixel(*mainCamera, 0.01F);
    BitmapText* text = NewText();
    text->wrapWidthInPixels = true;
    // 300 pixels of 0.01 units give the same 48 texels as a wrap width of 3 in world units, so the
    // break falls on the same space.
    text->wrapWidth = 300.0F; // 3 world units
    text->SetText(u"AB AB AB");
    EXPECT_EQ(text->get_DisplayText(), u"AB AB\nAB");
}

TEST_F(BitmapTextTest, WithoutAFontTheTextWarnsAndStaysEmpty)
{
    BitmapText* text = NewText("Nameless");
    text->fontAsset = nullptr;
    text->SetText(u"AB");
    EXPECT_EQ(text->font, nullptr);
    // SetText gives up before storing, so the text still holds its default string.
    EXPECT_EQ(text->get_Text(), u"Text"); // not stored
    ASSERT_EQ(Logged(kLogKindWarning).size(), 1U);
    EXPECT_NE(Logged(kLogKindWarning)[0].find("Nameless"), std::string::npos);
    // Measuring without a font gives 0 and logs nothing: the total of two warnings below is one
    // for each of the two texts.
    EXPECT_FLOAT_EQ(text->GetWidth(u"AB"), 0.0F);

    BitmapText* broken = NewText("Broken");
    broken->fontAsset = assets->NewAsset("Garbled Font", "nothing a font reader understands");
    broken->SetText(u"AB");
    EXPECT_EQ(broken->font, nullptr);
    // The log adds up over the test, so the second text's warning is at index 1.
    const std::vector<std::string> warnings = Logged(kLogKindWarning);
    ASSERT_EQ(warnings.size(), 2U);
    EXPECT_NE(warnings[1].find("Broken"), std::string::npos);
    EXPECT_NE(warnings[1].find("Garbled Font"), std::string::npos);
}

TEST_F(BitmapTextTest, TheUIManagerLendsItsFontMaterialAndFirstCamera)
{
    // The scene's UI manager with its fallback font and material, its first
    // UI camera one that is not the main camera.
    Durnex::Ref<OrvelEngine::GameObject> ui = kit_player::NewInactiveObject("UI");
    // The component is added while its object is inactive, so the fallback fields are filled in
    // before activation starts it.
    UIManagerComponent* manager = ui->AddComponent<UIManagerComponent>().Get();
    ASSERT_NE(manager, nullptr);
    manager->fallbackFont = Durnex::Ref<OrvelEngine::TextAsset>(fontAsset);
    manager->fallbackFontMaterial = Durnex::Ref<OrvelEngine::Material>(material);
    ui->SetActive(true);
    ASSERT_NE(manager->GetManager(), nullptr);
    ::Camera* uiCamera = kit_player::AddCameraObject("UI Camera", Vector3f(0, 0, -10), 0.05F, false);
    ASSERT_NE(uiCamera, nullptr);
    // AddCameraObject returns the engine's native camera while the manager takes the script-side
    // one, so the cast is applied to the script object that belongs to the native camera.
    auto* uiScriptCamera = reinterpret_cast<OrvelEngine::Camera*>(GetOrCreateScriptObject(uiCamera));
    manager->GetManager()->AddCamera(uiScriptCamera, -1, 100.0F, 0);

    BitmapText* text = NewText("Label", false);
    text->fontAsset = nullptr;
    text->SetText(u"AB");
    EXPECT_EQ(text->fontAsset, fontAsset);
    EXPECT_EQ(RendererOf(*text)->get_sharedMaterial().Get(), material);
    EXPECT_EQ(text->get_Camera(), uiScriptCamera);
    // The main camera measures 0.01 units per pixel, so 0.05 shows that the manager's camera is in
    // use.
    EXPECT_NEAR(text->worldPerPixel, 0.05F, kProjectedTolerance);
    EXPECT_EQ(text->get_DisplayText(), u"AB");
}

TEST_F(BitmapTextTest, TheFiltersMeshIsHandedAsideAndDestroyedAtStartExceptOnAClone)
{
    // The two passes differ in the object's name alone. In both the filter stops using the mesh it
    // was given, but it is destroyed just for the name without "(Clone)".
    for (const char* name : {"Label", "Label(Clone)"})
    {
        BitmapText* text = NewText(name);
        Durnex::Ref<OrvelEngine::MeshFilter> filter = text->get_ownerGameObject()->AddComponent<OrvelEngine::MeshFilter>();
        ASSERT_NE(filter.Get(), nullptr);
        Durnex::Ref<OrvelEngine::Mesh> shared = Durnex::New<OrvelEngine::Mesh>();
        filter->set_sharedMesh(shared);
        text->SetText(u"A");
        // Destroyed at the end of the frame.
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_EQ(KitScriptApi::IsLive(shared.Get()), std::string(name) != "Label") << name;
        EXPECT_NE(filter->get_sharedMesh().Get(), shared.Get()) << name;
    }
}

TEST_F(BitmapTextTest, HidingPersistenceAndDestructionReachTheRendererObjectAndMesh)
{
    BitmapText* text = Show(u"AB");
    Activate(*text);
    text->Hide(true);
    EXPECT_FALSE(RendererOf(*text)->get_enabled());
    EXPECT_TRUE(text->IsHidden());
    text->Hide(false);
    EXPECT_TRUE(RendererOf(*text)->get_enabled());

    // A persistent text's object, mesh and font outlive a level load;
    // another text's object does not.
    BitmapText* other = Show(u"AB", "Other");
    Activate(*other);
    // Taken before the level load, because `other` goes away with its object and must not be used
    // afterwards to ask about it.
    OrvelEngine::GameObject* otherObject = other->get_ownerGameObject().Get();
    text->SetPersistent(true);
    ASSERT_TRUE(SceneFileBuilder().Write(m_Folder.File("next.scene")));
    SceneLoadSupport::LoadScene("next.scene", "Next");
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_FALSE(KitScriptApi::IsLive(otherObject));
    ASSERT_TRUE(KitScriptApi::IsLive(text->get_ownerGameObject().Get()));
    ASSERT_TRUE(KitScriptApi::IsLive(text->mesh));
    // The font given in code is the text's to keep: the load's sweep of
    // unused assets leaves it.
    EXPECT_TRUE(KitScriptApi::IsLive(text->fontAsset.Get()));
    text->SetText(u"ABA");
    EXPECT_EQ(text->get_DisplayText(), u"ABA");

    // Destroying the text's object destroys its mesh at the end of the frame.
    OrvelEngine::Mesh* mesh = text->mesh;
    OrvelEngine::Object::Destroy(Durnex::Ref<OrvelEngine::Object>(text->get_ownerGameObject().Get()));
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_FALSE(KitScriptApi::IsLive(mesh));
}

// A host that counts rebuild notices and whose answers about visibility a test can change between
// two enables.
struct RecordingHost : BitmapTextHost
{
    int rebuilds = 0;
    bool lends = true;
    bool hostHidden = true;
    void OnHostedTextChanged(BitmapText&) override { ++rebuilds; }
    bool LendsVisibility() const override { return lends; }
    bool IsHostHidden() const override { return hostHidden; }
};

TEST_F(BitmapTextTest, AHostIsToldOfEveryRebuildAndLendsItsVisibilityOnEnable)
{
    RecordingHost host;
    BitmapText* text = Show(u"AB");
    // Attached after the first layout, so that one is not counted. The two rebuilds are those of
    // SetText and SetAnchor.
    text->set_Parent(&host);
    text->SetText(u"ABC");
    text->SetAnchor(4);
    EXPECT_EQ(host.rebuilds, 2);

    // Enabled by the engine as its object activates: the hidden host hides it.
    Activate(*text);
    EXPECT_TRUE(text->IsHidden());
    // A host that does not lend its visibility is not followed: it now reports itself visible, but
    // the text stays hidden through the disable and enable.
    host.lends = false;
    host.hostHidden = false;
    text->set_enabled(false);
    text->set_enabled(true);
    EXPECT_TRUE(text->IsHidden());
}

// The stopper is a plain function and can capture nothing, so it leaves the text it was called
// with here.
BitmapText* g_Stopped = nullptr;
void RecordStop(BitmapText& text)
{
    g_Stopped = &text;
}

TEST_F(BitmapTextTest, DisablingStopsTheTextsKitAnimationsWhilePlaying)
{
    BitmapText* text = Show(u"AB");
    Activate(*text);
    KitAnimationStopper previous = BitmapText::GetKitAnimationStopper();
    // The stopper is static and shared by the texts of later tests, so the previous one is put
    // back at the end. The checks in between are EXPECTs, which do not leave the function early
    // and so cannot skip that.
    BitmapText::SetKitAnimationStopper(&RecordStop);
    g_Stopped = nullptr;
    // The same call is made twice, with play mode off and then on; the recorder must stay empty
    // the first time.
    runMode.playing = false;
    text->set_enabled(false);
    EXPECT_EQ(g_Stopped, nullptr);
    text->set_enabled(true);
    runMode.playing = true;
    text->set_enabled(false);
    EXPECT_EQ(g_Stopped, text);
    BitmapText::SetKitAnimationStopper(previous);
}

TEST_F(BitmapTextTest, CopyFromTakesTheSettingsTextAndVisibilityOfAnother)
{
    BitmapText* source = NewText("Source");
    source->anchorKind = 4;
    source->wrapWidth = 3.0F;
    source->textColor = Color{0.0F, 1.0F, 0.0F, 1.0F};
    source->SetText(u"AB AB AB");
    source->Hide(true);

    BitmapText* copy = NewText("Copy");
    // With no font of its own, the copy can lay out the text just because CopyFrom brings the
    // source's font.
    copy->fontAsset = nullptr;
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->get_DisplayText(), source->get_DisplayText());
    EXPECT_EQ(copy->get_Anchor(), 4);
    EXPECT_TRUE(SameColor(copy->get_Color(), source->get_Color()));
    EXPECT_TRUE(copy->IsHidden());
    ASSERT_EQ(copy->vertices.size(), source->vertices.size());
    for (size_t i = 0; i < copy->vertices.size(); ++i)
        EXPECT_FLOAT_EQ(copy->vertices[i].x, source->vertices[i].x) << i;
}

TEST_F(BitmapTextTest, TheEditTimeMirrorLaysTheTextOutAgainWhenASettingChanges)
{
    runMode.playing = false;
    BitmapText* text = Show(u"AB");
    // Called once with no setting changed, so the move measured afterwards comes from the anchor
    // alone.
    text->EditorMirror();
    const float before = Corner(*text, 0, 0).x;
    text->anchorKind = 2;
    text->EditorMirror();
    // Anchor 2 puts the block's right edge at the origin, which moves the first corner left by the
    // block's width of 1.125.
    EXPECT_FLOAT_EQ(Corner(*text, 0, 0).x, before - 18.0F * kTexel);
    // While playing the mirror does nothing.
    runMode.playing = true;
    text->anchorKind = 0;
    text->EditorMirror();
    // Anchor 0 would have brought the corner back to its first place; it stays because the mirror
    // skipped the layout.
    EXPECT_FLOAT_EQ(Corner(*text, 0, 0).x, before - 18.0F * kTexel);
}

TEST_F(BitmapTextTest, PixelToUVUsesTheFontTextureSize)
{
    BitmapText* text = Show(u"A");
    EXPECT_FLOAT_EQ(text->PixelSizeToUV(64.0F, 32.0F).x, 0.25F);
    EXPECT_FLOAT_EQ(text->PixelSizeToUV(64.0F, 32.0F).y, 0.125F);
    // Pixel rows count from the top while v counts from the bottom, so row 0 maps to 255/256 and
    // not to 0.
    EXPECT_FLOAT_EQ(text->PixelToUV(0.0F, 0.0F).y, 255.0F / 256.0F);
    EXPECT_FLOAT_EQ(text->BaselineHeight(), 12.0F * kTexel);
}
} // namespace
} // namespace BitmapTextTests
