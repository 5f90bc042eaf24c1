// The canvas text on DejaVu Sans as a dynamic font (and a fixed-size bitmap
// font): its setters and what they mark, the generation settings and pixels
// per unit, glyph quads inside the rect by alignment, the pixel snap of the
// aligned corner, a colour change without a new layout, the vertex limit,
// the layout sizes of texts and images, and the font rebuild tracker with
// real glyph-texture rebuilds.
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TestSupport/FakeFontTextureDevice.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace TextTests
{
using namespace UITestScene;
using ScriptUI::FontRebuildTracker;
using ScriptUI::Text;

namespace
{
// Read from disk by each font the tests make. If the file is missing, MakeDynamicFont reports this
// path but goes on, so the failures that follow come from a font without data.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// How many handlers the engine's font-rebuilt event has.
int32_t RebuildHandlers()
{
    Ref<E::Font::TextureRebuiltHandler> handlers = E::Font::s_TextureRebuilt;
    if (handlers.Get() == nullptr)
        return 0;
    // An event with several handlers keeps them in its delegates array, while one holding a single
    // handler has no array and is itself that handler. So a missing array counts as 1, and the
    // null case above must be ruled out first.
    return handlers->delegates.Get() != nullptr ? handlers->delegates->get_Length() : 1;
}

// The callback is bound as a template argument and so is a plain function with no state of its
// own; it counts into this static. The value outlives a test, so a test that reads it must set it
// to 0 first.
int32_t s_LayoutMarks = 0;
void CountLayoutMark() { ++s_LayoutMarks; }

// Set-up installs a fake graphics device and known capabilities, then builds a canvas, a font and
// one text. A test drives the text in one of two ways: SendWillRender runs the queued rebuilds
// into the canvas renderer, and Fill asks the text for its vertices directly. Native objects made
// along the way go into m_Natives, which TearDown empties.
class TextTest : public Fixture
{
protected:
    // A canvas with one text 200 x 50 in DejaVu Sans at 16, pivot in the middle.
    void SetUp() override
    {
        // The whole capability record is copied before two of its fields are overwritten. Both the
        // capabilities and the device are in place before the base set-up and before the font and
        // its texture are made.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotTextures = 1;
        m_PreviousDevice = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        Fixture::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so without this
        // check the canvas and text would be built on a half-made scene.
        if (HasFatalFailure())
            return;
        MapCanvasShaders();
        m_Font = MakeDynamicFont(16);
        m_CanvasObject = MakeCanvas("Canvas");
        m_Text = MakeText("Text", E::Vector2{200.0F, 50.0F});
        ASSERT_TRUE(m_Text);
    }
    // The order matters: the fixture lets go of its references, the scene with its components goes
    // next, then the fonts, textures and materials those components used. The device and the
    // capabilities come back last, so all of this still runs against the fake device.
    void TearDown() override
    {
        m_Text = nullptr;
        m_Font = nullptr;
        m_CanvasObject = nullptr;
        EngineScriptStartup::DestroyScene();
        // Newest first, so an object made for an earlier one, such as a font's texture, goes
        // before the object that refers to it.
        for (auto it = m_Natives.rbegin(); it != m_Natives.rend(); ++it)
            DestroyObjectImmediate(*it);
        std::vector<::Object*>().swap(m_Natives);
        Fixture::TearDown();
        SetActiveGfxDevice(m_PreviousDevice);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // The object belongs to the fixture once it is in m_Natives, and TearDown destroys it. A test
    // must not destroy it as well.
    template<class T>
    T* MakeNative()
    {
        auto* made = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Natives.push_back(made);
        return made;
    }
    // Builds the native font by hand from the bytes of the file and returns its script object. A
    // missing file is a non-fatal failure, so a Ref comes back in that case too.
    Ref<E::Font> MakeDynamicFont(int32_t size)
    {
        std::ifstream file(kDejaVuSans, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty()) << kDejaVuSans;
        auto* font = MakeNative<::Font>();
        font->SetConvertCase(::Font::kDynamicFont);
        font->SetFontSize(size);
        // The metrics an imported DejaVu Sans carries: lines 1.164 and ascent 0.928 of its size.
        font->SetLineSpacing(std::round(static_cast<float>(size) * 1.164F));
        // Both metrics are rounded to whole pixels. At size 16 the line is 18.624, so 19, and the
        // ascent 14.848, so 15; at size 20 they are 23 and 19.
        font->SetAscent(std::round(static_cast<float>(size) * 0.928F));
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->GetFontNames().push_back("DejaVu Sans");
        font->SetTexture(PPtr<Texture>(MakeNative<Texture2D>()));
        // Comes after the size, metrics, data, name and texture are set, so that the font wakes
        // with all of them in place.
        font->AwakeAfterLoad(kAwakeFromCode);
        return Ref<E::Font>(static_cast<E::Font*>(GetOrCreateScriptObject(font)));
    }
    // The component is added before it has a font, and a text without a font is not tracked. It is
    // therefore the set_font call that brings the new text into the FontRebuildTracker list of
    // m_Font.
    Ref<Text> MakeText(const char* name, E::Vector2 size)
    {
        Ref<E::GameObject> holder = MakeRect(name, m_CanvasObject);
        RectOf(holder)->set_sizeDelta(size);
        Ref<Text> text = AddGraphic<Text>(holder);
        Script([&] { text->set_font(m_Font); });
        return text;
    }
    // Calls the text directly with a new list, outside SendWillRender. This shows what the text
    // would draw now, whatever the renderer still holds from the last pass.
    Ref<ScriptUI::VertexList> Fill(Ref<Text> text)
    {
        Ref<ScriptUI::VertexList> list = Durnex::New<ScriptUI::VertexList>();
        Script([&] { text->FillVertices(list); });
        return list;
    }
    // Looks in the graphic queue alone. Layout marks are not seen here, which is why the setter
    // test counts them through a callback.
    bool Queued(Ref<Text> text)
    {
        return ScriptUI::CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->Contains(Ref<System::Object>(text.Get()));
    }
    // Goes from the script component to its native object and returns a reference without a null
    // check, so the text must have a live canvas renderer.
    static ::CanvasRenderer& NativeRenderer(Ref<Text> text)
    {
        return *static_cast<::CanvasRenderer*>(static_cast<::Object*>(GetScriptObjectNativePtr(text->GetCanvasRenderer().Get())));
    }
    // The quads that cover pixels (a generation ends with an empty one).
    struct Bounds
    {
        // The limits start inverted, so the first vertex replaces all four. With no quad counted
        // they stay inverted and quads is 0, so a test should check the count before it relies on
        // the limits.
        float x0 = 1e9F, y0 = 1e9F, x1 = -1e9F, y1 = -1e9F;
        int quads = 0;
    };
    static Bounds GlyphBounds(Ref<ScriptUI::VertexList> list)
    {
        Bounds b;
        // Four vertices make a quad, and the q + 3 test keeps the loop from reading a partial one
        // at the end.
        for (int32_t q = 0; q + 3 < list->get_Count(); q += 4)
        {
            const E::Vector3 a = list->get_Item(q).position;
            const E::Vector3 c = list->get_Item(q + 2).position;
            // Vertices 0 and 2 are opposite corners, so an equal x or y means the quad has no
            // area. "Hello" gives 24 vertices in six quads, of which the closing one is skipped
            // here and five are counted.
            if (a.x == c.x || a.y == c.y)
                continue;
            ++b.quads;
            for (int32_t i = 0; i < 4; ++i)
            {
                const E::Vector3 p = list->get_Item(q + i).position;
                b.x0 = std::min(b.x0, p.x);
                b.y0 = std::min(b.y0, p.y);
                b.x1 = std::max(b.x1, p.x);
                b.y1 = std::max(b.y1, p.y);
            }
        }
        return b;
    }

    FakeFontTextureDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    GraphicsCapabilities m_SavedCaps;
    // In order of creation, which TearDown relies on when it walks the list backwards. Objects a
    // test gets by other means, such as the bitmap font, are added by hand.
    std::vector<::Object*> m_Natives;
    Ref<E::Font> m_Font;
    Ref<E::GameObject> m_CanvasObject;
    Ref<Text> m_Text;
};

TEST_F(TextTest, SettersMarkWhatTheyChangeAndEmptyingATextLeavesItsLayout)
{
    int32_t& layoutMarks = s_LayoutMarks;
    layoutMarks = 0;
    Script([&] { m_Text->AddLayoutDirtyCallback(ScriptUI::DirtyCallback::Create<&CountLayoutMark>()); });
    // Clears the marks left by set-up. Without it the text would still be queued for its first
    // build, and the checks that nothing was marked would fail.
    SendWillRender();
    EXPECT_EQ(m_Text->get_text()->get_Length(), 0) << "a new text is empty, never none";

    // None on an empty text: nothing at all.
    Script([&] { m_Text->set_text(Ref<System::String>()); });
    EXPECT_FALSE(Queued(m_Text));
    EXPECT_EQ(layoutMarks, 0);

    Script([&] { m_Text->set_text(S("Hello")); });
    EXPECT_TRUE(Queued(m_Text) && m_Text->m_VertsDirty);
    EXPECT_EQ(layoutMarks, 1) << "a new string changes the layout";
    SendWillRender();
    Script([&] { m_Text->set_text(S("Hello")); });
    EXPECT_FALSE(Queued(m_Text)) << "the same string marks nothing";

    // None on a non-empty text: the vertices only.
    Script([&] { m_Text->set_text(Ref<System::String>()); });
    // A null string is stored as an empty one, so readers of the text can take its length without
    // a null check.
    EXPECT_EQ(m_Text->get_text()->get_Length(), 0);
    EXPECT_TRUE(Queued(m_Text) && m_Text->m_VertsDirty);
    EXPECT_FALSE(m_Text->m_MaterialDirty);
    EXPECT_EQ(layoutMarks, 1);
    SendWillRender();

    // Each setting marks the vertices and the layout, once per real change.
    const std::vector<std::function<void(int32_t)>> setters = {
        [&](int32_t v) { m_Text->set_fontSize(20 + v); },
        [&](int32_t v) { m_Text->set_fontStyle(1 + v); },
        [&](int32_t v) { m_Text->set_autoSize(v == 0); },
        [&](int32_t v) { m_Text->set_autoSizeMin(5 + v); },
        [&](int32_t v) { m_Text->set_autoSizeMax(50 + v); },
        [&](int32_t v) { m_Text->set_alignment(4 + v); },
        [&](int32_t v) { m_Text->set_richText(v != 0); },
        [&](int32_t v) { m_Text->set_horizontalOverflowMode(1 + v); },
        [&](int32_t v) { m_Text->set_verticalOverflowMode(1 + v); },
        [&](int32_t v) { m_Text->set_lineSpacingFactor(2.0F + static_cast<float>(v)); },
    };
    // Argument 0 has to give a value that differs from the current one, or the first call would
    // mark nothing. That is why the auto size setter turns 0 into true, while the rich text
    // setter, whose setting starts as true, turns it into false.
    for (size_t i = 0; i < setters.size(); ++i)
    {
        layoutMarks = 0;
        Script([&] { setters[i](0); });
        EXPECT_TRUE(Queued(m_Text)) << "setter " << i;
        EXPECT_EQ(layoutMarks, 1) << "setter " << i;
        // Empties the queue, so that the repeated call with the same value can be judged by Queued
        // alone. The mark count is not reset here and has to stay at 1.
        SendWillRender();
        Script([&] { setters[i](0); });
        EXPECT_FALSE(Queued(m_Text)) << "setter " << i << " with the same value";
        EXPECT_EQ(layoutMarks, 1) << "setter " << i;
    }
}

TEST_F(TextTest, TheGenerationSettingsAndPixelsPerUnitFollowTheFontKind)
{
    Script([&] {
        m_Text->set_fontSize(24);
        m_Text->set_alignment(5);
        m_Text->set_autoSizeMin(7);
        m_Text->set_autoSizeMax(33);
        m_Text->SetColor(E::Color{0.5F, 0.25F, 1.0F, 1.0F});
    });
    E::TextSettingsRecord s{};
    Script([&] { s = m_Text->GenerationSettingsFor(E::Vector2{200.0F, 50.0F}); });
    EXPECT_EQ(s.fontSize, 24) << "a dynamic font takes the text's size";
    EXPECT_EQ(s.bestFitMinSize, 7);
    EXPECT_EQ(s.bestFitMaxSize, 33);
    EXPECT_EQ(s.textAnchor, 5);
    EXPECT_TRUE(s.richText);
    EXPECT_FALSE(s.generateOutOfBounds);
    EXPECT_EQ(s.color.g, 0.25F);
    EXPECT_EQ(s.pivot.x, 0.5F);
    EXPECT_EQ(s.scaleFactor, 1.0F) << "a dynamic font's pixels are the canvas's scale";

    // A fixed-size font of size 32 in a text of size 16.
    Ref<E::Font> fixed = MakeBitmapTestFont();
    auto* nativeFixed = static_cast<::Font*>(static_cast<::Object*>(GetScriptObjectNativePtr(fixed.Get())));
    // Registered by hand because this font was not made by MakeNative; TearDown then destroys it
    // after the scene that uses it.
    m_Natives.push_back(nativeFixed);
    nativeFixed->SetFontSize(32);
    // The ratio is the font's own size over the text's size: 32 / 16 is 2 and 32 / 64 is 0.5. A
    // text size of 0 cannot be divided by and falls back to 1.
    const struct
    {
        int32_t textSize;
        float pixelsPerUnit;
    } cases[] = {{16, 2.0F}, {0, 1.0F}, {64, 0.5F}};
    for (const auto& c : cases)
    {
        Script([&] {
            m_Text->set_font(fixed);
            m_Text->set_fontSize(c.textSize);
            s = m_Text->GenerationSettingsFor(E::Vector2{200.0F, 50.0F});
            EXPECT_FLOAT_EQ(m_Text->PixelsPerUnit(), c.pixelsPerUnit) << c.textSize;
        });
        EXPECT_EQ(s.fontSize, 0) << "a fixed-size font keeps its own size";
        EXPECT_EQ(s.bestFitMinSize, 0);
        EXPECT_EQ(s.bestFitMaxSize, 0);
        EXPECT_FLOAT_EQ(s.scaleFactor, c.pixelsPerUnit);
    }
    // No canvas above: one pixel per unit.
    Ref<E::GameObject> loose = MakeRect("Loose");
    Ref<Text> alone = AddGraphic<Text>(loose);
    Script([&] { EXPECT_EQ(alone->PixelsPerUnit(), 1.0F); });

    // For 0 to 8 the column (alignment % 3) gives x in steps of a half, and the row (alignment /
    // 3) gives y from 1 at the top down to 0. Alignment 5 is column 2 in row 1, so (1, 0.5).
    // Values outside the range, here 9 and -1, give (0, 0).
    const struct
    {
        int32_t alignment;
        float x, y;
    } pivots[] = {{0, 0, 1}, {1, 0.5F, 1}, {2, 1, 1}, {3, 0, 0.5F}, {4, 0.5F, 0.5F}, {5, 1, 0.5F},
                  {6, 0, 0},  {7, 0.5F, 0}, {8, 1, 0}, {9, 0, 0},    {-1, 0, 0}};
    for (const auto& c : pivots)
    {
        const E::Vector2 p = Text::AnchorPivot(c.alignment);
        EXPECT_EQ(p.x, c.x) << c.alignment;
        EXPECT_EQ(p.y, c.y) << c.alignment;
    }
}

TEST_F(TextTest, GlyphQuadsLieInsideTheRectWhereTheAlignmentPutsThem)
{
    // Rect 200 x 50 around the pivot: x -100..100, y -25..25.
    const struct
    {
        int32_t alignment;
        bool left, right, top, bottom; // which edges the block hugs
    } cases[] = {
        {0, true, false, true, false}, {2, false, true, true, false}, {4, false, false, false, false},
        {6, true, false, false, true}, {8, false, true, false, true},
    };
    for (const auto& c : cases)
    {
        Script([&] {
            m_Text->set_text(S("Hello"));
            m_Text->set_alignment(c.alignment);
        });
        const Bounds b = GlyphBounds(Fill(m_Text));
        EXPECT_EQ(b.quads, 5) << c.alignment;
        EXPECT_GE(b.x0, -100.0F) << c.alignment;
        EXPECT_LE(b.x1, 100.0F) << c.alignment;
        EXPECT_GE(b.y0, -25.0F) << c.alignment;
        EXPECT_LE(b.y1, 25.0F) << c.alignment;
        const float centreX = (b.x0 + b.x1) / 2.0F;
        if (c.left)
        {
            // The block may stand up to 5 units off the edge, because the first glyph's quad need
            // not start exactly where the line does.
            EXPECT_LT(b.x0, -95.0F) << c.alignment;
        }
        if (c.right)
        {
            EXPECT_GT(b.x1, 95.0F) << c.alignment;
        }
        if (!c.left && !c.right)
        {
            EXPECT_NEAR(centreX, 0.0F, 3.0F) << c.alignment;
        }
        if (c.top)
        {
            // Vertically 8 units are allowed: the line touches the edge, but its glyphs are lower
            // than the line, so their quads stay some way inside.
            EXPECT_GT(b.y1, 25.0F - 8.0F) << c.alignment;
        }
        if (c.bottom)
        {
            EXPECT_LT(b.y0, -25.0F + 8.0F) << c.alignment;
        }
    }
    // Wrapped into a narrow rect: more lines, still inside its width.
    Script([&] {
        m_Text->set_alignment(0);
        m_Text->set_text(S("one two three four five six"));
        m_Text->GetRectTransform()->set_sizeDelta(E::Vector2{60.0F, 200.0F});
    });
    const Bounds wrapped = GlyphBounds(Fill(m_Text));
    // The line count is read from the generator that the Fill above has just run, so the order of
    // the two matters.
    Script([&] { EXPECT_GE(m_Text->GetGenerator()->get_lineCount(), 3); });
    // The rect is now 60 wide around its middle, so it spans -30..30; the extra 0.01 takes up
    // rounding in the vertex positions.
    EXPECT_GE(wrapped.x0, -30.01F);
    EXPECT_LE(wrapped.x1, 30.01F);
}

TEST_F(TextTest, ThePixelSnapUsesTheMaximumXOnlyForRightAlignment)
{
    // A pixel-perfect canvas and a rect whose edges fall between pixels differently.
    Script([&] {
        Ref<E::Canvas> canvas = m_CanvasObject->GetComponent<E::Canvas>();
        auto* native = static_cast<::Canvas*>(static_cast<::Object*>(GetScriptObjectNativePtr(canvas.Get())));
        native->SetRenderMode(::Canvas::kRenderModeScreenSpaceOverlay);
        native->SetPixelPerfect(true);
        m_Text->GetRectTransform()->set_sizeDelta(E::Vector2{100.5F, 40.0F});
        m_Text->GetRectTransform()->set_anchoredPosition(E::Vector2{0.3F, 0.2F});
        m_Text->set_text(S("Snap"));
    });
    // Names the corner each alignment should snap by. Centred text (1 and 7) takes the left edge
    // just as left-aligned text does, and the bottom row takes the lower edge instead of the
    // upper.
    const struct
    {
        int32_t alignment;
        bool maxX;
        bool minY;
    } cases[] = {{1, false, false}, {2, true, false}, {7, false, true}, {0, false, false}};
    for (const auto& c : cases)
    {
        Script([&] { m_Text->set_alignment(c.alignment); });
        Ref<ScriptUI::VertexList> list = Fill(m_Text);
        ASSERT_GT(list->get_Count(), 0);
        E::Rect r{};
        E::Vector2 expected{}, other{};
        E::Vector3 raw{};
        // Works out the shift by hand for two corners of the same height: ref is the one the text
        // should use, alt the one on the other side. A shift is the snapped point less the point
        // itself. The raw vertex comes from the generator, before any shift, so it has to be read
        // after Fill has laid the text out.
        Script([&] {
            r = m_Text->GetRectTransform()->get_rect();
            const E::Vector2 ref{c.maxX ? r.x + r.width : r.x, c.minY ? r.y : r.y + r.height};
            const E::Vector2 alt{c.maxX ? r.x : r.x + r.width, ref.y};
            const E::Vector2 a = m_Text->SnapPointToPixels(ref);
            const E::Vector2 b = m_Text->SnapPointToPixels(alt);
            expected = E::Vector2{a.x - ref.x, a.y - ref.y};
            other = E::Vector2{b.x - alt.x, b.y - alt.y};
            raw = m_Text->GetGenerator()->get_verts()->get_Item(0).position;
        });
        // The width of 100.5 puts the two edges half a pixel out of step at scale 1. With a whole
        // width both could snap by the same amount, and a text using the wrong corner would pass.
        EXPECT_NE(expected.x, other.x) << "the two corners snap apart, so the test can tell them apart";
        EXPECT_FLOAT_EQ(list->get_Item(0).position.x, raw.x + expected.x) << c.alignment;
        EXPECT_FLOAT_EQ(list->get_Item(0).position.y, raw.y + expected.y) << c.alignment;
    }
}

TEST_F(TextTest, AColourChangeRecoloursTheLaidOutTextWithoutANewLayout)
{
    Script([&] { m_Text->set_text(S("Colour me")); });
    Ref<ScriptUI::VertexList> first = Fill(m_Text);
    ASSERT_GT(first->get_Count(), 8);
    // A mark in the generator's cached vertices survives only when nothing is laid out again.
    Script([&] {
        Ref<E::TextGenerator::VertexList> cached = m_Text->GetGenerator()->get_verts();
        E::UIVertex marked = cached->get_Item(0);
        // The layout puts no 7 into z, so finding it later shows that these very vertices were
        // used again.
        marked.position.z = 7.0F;
        // The item was copied into a local, so the mark has to be written back to reach the list.
        cached->set_Item(0, marked);
        m_Text->SetColor(E::Color{1.0F, 0.0F, 0.5F, 0.5F});
    });
    Ref<ScriptUI::VertexList> recoloured = Fill(m_Text);
    ASSERT_EQ(recoloured->get_Count(), first->get_Count());
    EXPECT_EQ(recoloured->get_Item(0).position.z, 7.0F) << "the colour change laid nothing out";

    // The same text made in that colour from the start.
    Ref<Text> fresh = MakeText("Fresh", E::Vector2{200.0F, 50.0F});
    Script([&] {
        fresh->SetColor(E::Color{1.0F, 0.0F, 0.5F, 0.5F});
        fresh->set_text(S("Colour me"));
    });
    Ref<ScriptUI::VertexList> made = Fill(fresh);
    ASSERT_EQ(made->get_Count(), recoloured->get_Count());
    // The bound i + 4 leaves out the last four vertices, which are the closing quad. With 40
    // vertices the loop ends at 35.
    for (int32_t i = 0; i + 4 < made->get_Count(); ++i)
    {
        // i - i % 4 is the first vertex of the quad that holds i: for vertex 6 that is 4, and its
        // opposite corner is 6.
        const E::Vector3 corner = made->get_Item(i - i % 4).position;
        const E::Vector3 opposite = made->get_Item(i - i % 4 + 2).position;
        if (corner.x == opposite.x || corner.y == opposite.y)
            continue; // an empty quad (a space) keeps whatever its slot held
        const E::Color32 a = recoloured->get_Item(i).color;
        const E::Color32 b = made->get_Item(i).color;
        EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << "vertex " << i;
        EXPECT_EQ(recoloured->get_Item(i).uv0.x, made->get_Item(i).uv0.x) << "vertex " << i;
    }
    EXPECT_EQ(made->get_Item(0).color.g, 0);
    // Half alpha is 127.5 in bytes and is rounded up to 128.
    EXPECT_EQ(made->get_Item(0).color.a, 128);

    // Markup can colour parts of a text: a new colour lays it out again.
    Script([&] { m_Text->set_text(S("<color=#00ff00ff>green</color> rest")); });
    Fill(m_Text);
    Script([&] {
        Ref<E::TextGenerator::VertexList> cached = m_Text->GetGenerator()->get_verts();
        E::UIVertex marked = cached->get_Item(0);
        marked.position.z = 7.0F;
        cached->set_Item(0, marked);
        m_Text->SetColor(E::Color{0.0F, 0.0F, 1.0F, 1.0F});
    });
    Ref<ScriptUI::VertexList> tagged = Fill(m_Text);
    EXPECT_NE(tagged->get_Item(0).position.z, 7.0F) << "laid out again";
    EXPECT_EQ(tagged->get_Item(0).color.g, 255) << "the tag's colour stays";
    // The last four vertices are the closing quad, so count - 8 is the first vertex of the last
    // letter, which stands outside the tag.
    EXPECT_EQ(tagged->get_Item(tagged->get_Count() - 8).color.b, 255) << "the rest takes the new colour";
}

TEST_F(TextTest, AFontlessTextKeepsItsLastVerticesAndTooManyCharactersDrawNothing)
{
    Script([&] { m_Text->set_text(S("Kept")); });
    SendWillRender();
    // The number the renderer must still show once the font is gone. It has to be above 0, or
    // keeping the old vertices could not be told from having none.
    const int shown = NativeRenderer(m_Text).GetVertexCount();
    EXPECT_GT(shown, 0);
    Script([&] {
        m_Text->set_font(Ref<E::Font>());
        m_Text->set_text(S("Other"));
    });
    EXPECT_EQ(Fill(m_Text)->get_Count(), 0) << "no font: nothing filled";
    SendWillRender();
    EXPECT_EQ(NativeRenderer(m_Text).GetVertexCount(), shown) << "the renderer keeps the last vertices";

    // 16,384 visible characters are more vertices than a canvas mesh holds.
    Script([&] {
        m_Text->set_font(m_Font);
        // With both overflow modes at 1 the 200 x 50 rect holds no characters back, so each one
        // gives its quad and the vertex count follows from the length of the string.
        m_Text->set_horizontalOverflowMode(1);
        m_Text->set_verticalOverflowMode(1);
        m_Text->set_text(Durnex::NewString(std::string(16384, 'x').c_str()));
    });
    SendWillRender();
    // 16384 * 4 is 65536, one above the limit of 65535 even before the closing quad. The mesh is
    // dropped whole instead of being cut short, with a single warning.
    EXPECT_EQ(NativeRenderer(m_Text).GetVertexCount(), 0);
    EXPECT_EQ(WarningsContaining("Mesh can not have more than 65535 vertices"), 1u);
    // The longest text a mesh holds: its quads and the closing one make 65532 vertices.
    Script([&] { m_Text->set_text(Durnex::NewString(std::string(16382, 'x').c_str())); });
    SendWillRender();
    // One more character would make 16383 * 4 + 4 = 65536 and be refused.
    EXPECT_EQ(NativeRenderer(m_Text).GetVertexCount(), 16382 * 4 + 4);

    // Data that stored no string draws nothing and measures nothing.
    m_Text->text = Ref<System::String>();
    // The field was written directly, past the setter that turns null into an empty string, so
    // generating and measuring both have to cope with a null string themselves.
    Script([&] {
        EXPECT_EQ(Fill(m_Text)->get_Count(), 4) << "only the closing quad";
        EXPECT_EQ(m_Text->GetPreferredWidth(), 0.0F);
    });
    EXPECT_EQ(m_Text->get_text()->get_Length(), 0);
}

TEST_F(TextTest, TheMainTextureIsTheFontMaterialsThenTheTextMaterialsThenWhite)
{
    ASSERT_FALSE(m_Shaders.empty());
    // A null texture is allowed and gives a material that has the property but nothing in it,
    // which the last step needs. Each call makes a new material and hands it to m_Natives.
    const auto materialOver = [&](Texture2D* texture) {
        Material* made = Material::CreateWithShader(m_Shaders.front(), 0);
        m_Natives.push_back(made);
        made->SetTexture(FastPropertyName("_MainTex"), texture);
        return made;
    };
    auto* glyphs = MakeNative<Texture2D>();
    ASSERT_TRUE(glyphs->InitTexture(4, 4, Alpha8, 0, 1));
    auto* own = MakeNative<Texture2D>();
    ASSERT_TRUE(own->InitTexture(4, 4, RGBA32, 0, 1));
    auto* native = static_cast<::Font*>(static_cast<::Object*>(GetScriptObjectNativePtr(m_Font.Get())));
    // Compares by the native object's instance id, with 0 for no texture. This lets the first
    // check hold whether or not a white texture exists.
    const auto textureId = [&] {
        Ref<E::Texture> shown;
        Script([&] { shown = m_Text->GetMainTexture(); });
        return shown ? static_cast<::Object*>(GetScriptObjectNativePtr(shown.Get()))->GetInstanceID() : 0;
    };
    // No material anywhere: the graphic's white texture (none here, where the engine made no built-in textures).
    Ref<E::Texture2D> white = ScriptUI::UIGraphic::s_WhiteTexture;
    EXPECT_EQ(textureId(), white ? static_cast<::Object*>(GetScriptObjectNativePtr(white.Get()))->GetInstanceID() : 0);
    Script([&] { m_Text->SetMaterial(Ref<E::Material>(static_cast<E::Material*>(GetOrCreateScriptObject(materialOver(own))))); });
    EXPECT_EQ(textureId(), own->GetInstanceID()) << "the text's own material";
    // Set on the native font, past all setters of the text. The next GetMainTexture therefore has
    // to ask the font again and cannot rely on an earlier answer.
    native->SetMaterial(PPtr<Material>(materialOver(glyphs)));
    EXPECT_EQ(textureId(), glyphs->GetInstanceID()) << "the font's material comes first";
    native->SetMaterial(PPtr<Material>(materialOver(nullptr)));
    EXPECT_EQ(textureId(), own->GetInstanceID()) << "a font material without a texture passes to the text's";
}

TEST_F(TextTest, TextsAndImagesAnswerTheLayoutsSizeQuestions)
{
    float preferredWide = 0.0F, preferredHigh = 0.0F, narrowHigh = 0.0F;
    Script([&] {
        m_Text->set_text(S("a fairly long line of text"));
        preferredWide = m_Text->GetPreferredWidth();
        preferredHigh = m_Text->GetPreferredHeight();
        m_Text->GetRectTransform()->set_sizeDelta(E::Vector2{50.0F, 50.0F});
        // The preferred height depends on the width the rect has at the time of the call, so the
        // rect must be narrowed between the two measurements.
        narrowHigh = m_Text->GetPreferredHeight();
        EXPECT_EQ(m_Text->GetMinWidth(), 0.0F);
        EXPECT_EQ(m_Text->GetMinHeight(), 0.0F);
        EXPECT_EQ(m_Text->GetFlexibleWidth(), -1.0F);
        EXPECT_EQ(m_Text->GetFlexibleHeight(), -1.0F);
        EXPECT_EQ(m_Text->GetLayoutPriority(), 0);
    });
    EXPECT_GT(preferredWide, 100.0F) << "one unwrapped line";
    EXPECT_GT(preferredHigh, 10.0F);
    // The factor asks for at least three lines: if one line is 19 high the limit is 47.5, which
    // two lines (38) miss and three (57) pass.
    EXPECT_GT(narrowHigh, preferredHigh * 2.5F) << "wrapped to the narrow rect";
    EXPECT_FALSE(m_Text->GetGenerator()->m_HasGenerated) << "measuring leaves the drawing generator alone";

    // An image: the sprite's size over its pixels per unit, the minimum size when sliced or tiled.
    auto* texture = MakeNative<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(200, 100, RGBA32, 0, 1));
    auto* sprite = MakeNative<::Sprite>();
    sprite->SetRect(Rectf(0.0F, 0.0F, 200.0F, 100.0F));
    sprite->SetBorder(Vector4f(10, 20, 30, 40));
    sprite->SetPixelsToUnits(50.0F);
    sprite->GetRenderData().textureRect = Rectf(0.0F, 0.0F, 200.0F, 100.0F);
    sprite->GetRenderData().texture = texture;
    Ref<E::Sprite> scriptSprite(static_cast<E::Sprite*>(GetOrCreateScriptObject(sprite)));
    Ref<ScriptUI::Image> image = AddGraphic<ScriptUI::Image>(MakeRect("Image", m_CanvasObject));
    // Stretch and Fill take the sprite's size: 200 / 0.5 = 400 and 100 / 0.5 = 200. NineSlice and
    // Tile take the borders alone: (10 + 30) / 0.5 = 80 and (20 + 40) / 0.5 = 120.
    const struct
    {
        ScriptUI::ImageDrawMode mode;
        float width, height;
    } cases[] = {{ScriptUI::ImageDrawMode::Stretch, 400.0F, 200.0F},
                 {ScriptUI::ImageDrawMode::Fill, 400.0F, 200.0F},
                 {ScriptUI::ImageDrawMode::NineSlice, 80.0F, 120.0F},
                 {ScriptUI::ImageDrawMode::Tile, 80.0F, 120.0F}};
    Script([&] {
        EXPECT_EQ(image->GetPreferredWidth(), 0.0F) << "no sprite";
        EXPECT_EQ(image->GetPreferredHeight(), 0.0F);
        image->set_sourceSprite(scriptSprite);
        for (const auto& c : cases)
        {
            image->set_drawMode(static_cast<int32_t>(c.mode));
            // 50 sprite pixels per unit over 100 reference pixels: half a unit per pixel.
            EXPECT_FLOAT_EQ(image->GetPreferredWidth(), c.width) << static_cast<int>(c.mode);
            EXPECT_FLOAT_EQ(image->GetPreferredHeight(), c.height) << static_cast<int>(c.mode);
        }
        EXPECT_EQ(image->GetMinWidth(), 0.0F);
        EXPECT_EQ(image->GetFlexibleHeight(), -1.0F);
        EXPECT_EQ(image->GetLayoutPriority(), 0);
    });
    // The layout finds both through the interface.
    Durnex::Class* source = Durnex::FindClass(Durnex::FindOpenImage(kScriptUIImageName), kScriptUINamespace, "ILayoutSizeSource");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(Durnex::ClassDerivesFrom(Durnex::ObjectClass(image.Get()), source));
    EXPECT_TRUE(Durnex::ClassDerivesFrom(Durnex::ObjectClass(m_Text.Get()), source));
}

TEST_F(TextTest, TheTrackerKeepsOneEntryPerTextAndListensOnlyWhileItTracks)
{
    // Clears the event behind the tracker's back, so that handlers left from before cannot enter
    // the counts below. The tracker still lists the fixture's text and would not subscribe again
    // until its last text is removed.
    Script([&] { E::Font::s_TextureRebuilt = Ref<E::Font::TextureRebuiltHandler>(); });
    // The fixture's text was tracked before the event was cleared: start over.
    Script([&] {
        FontRebuildTracker::UntrackText(m_Text);
        EXPECT_EQ(FontRebuildTracker::Tracked()->get_Count(), 0);
        FontRebuildTracker::TrackText(m_Text);
        FontRebuildTracker::TrackText(m_Text);
    });
    Ref<ScriptUI::TrackedTexts> texts;
    Script([&] { EXPECT_TRUE(FontRebuildTracker::Tracked()->TryGetValue(m_Font, texts)); });
    // Stands outside the lambda because a fatal assertion returns just from the function it is in;
    // inside, the test would go on with a null list.
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->get_Count(), 1) << "one entry per text";
    EXPECT_EQ(RebuildHandlers(), 1);

    Ref<Text> second = MakeText("Second", E::Vector2{100.0F, 20.0F});
    // texts is the tracker's own list and not a copy, so it grows when the new text gets its font.
    EXPECT_EQ(texts->get_Count(), 2) << "enabled under its font";
    EXPECT_EQ(RebuildHandlers(), 1) << "one subscription for all texts";
    Script([&] {
        FontRebuildTracker::UntrackText(second);
        FontRebuildTracker::UntrackText(m_Text);
    });
    EXPECT_EQ(FontRebuildTracker::Tracked()->get_Count(), 0) << "the font's entry goes with its last text";
    EXPECT_EQ(RebuildHandlers(), 0) << "unsubscribed";
    Script([&] { FontRebuildTracker::TrackText(m_Text); });
    EXPECT_EQ(RebuildHandlers(), 1) << "subscribed once again";

    // Texts without a font are neither tracked nor untracked.
    Ref<E::GameObject> bare = MakeRect("Bare", m_CanvasObject);
    Ref<Text> fontless = AddGraphic<Text>(bare);
    Script([&] {
        FontRebuildTracker::TrackText(fontless);
        FontRebuildTracker::UntrackText(fontless);
    });
    EXPECT_EQ(FontRebuildTracker::Tracked()->get_Count(), 1);

    // A font change moves the text to the new font's list; disabling untracks it.
    Ref<E::Font> other = MakeDynamicFont(20);
    // m_Text is the last text under m_Font, so the move also has to remove that font's entry, not
    // merely add one for the new font.
    Script([&] { m_Text->set_font(other); });
    Ref<ScriptUI::TrackedTexts> otherTexts;
    Script([&] {
        EXPECT_FALSE(FontRebuildTracker::Tracked()->ContainsKey(m_Font));
        EXPECT_TRUE(FontRebuildTracker::Tracked()->TryGetValue(other, otherTexts));
    });
    ASSERT_TRUE(otherTexts);
    EXPECT_EQ(otherTexts->get_Count(), 1);
    Script([&] { m_Text->set_enabled(false); });
    EXPECT_EQ(FontRebuildTracker::Tracked()->get_Count(), 0);
    EXPECT_EQ(RebuildHandlers(), 0);
}

TEST_F(TextTest, ARebuildRefreshesTheFontsTextsAndSkipsDestroyedOnes)
{
    Ref<Text> doomed = MakeText("Doomed", E::Vector2{100.0F, 20.0F});
    Ref<Text> after = MakeText("After", E::Vector2{100.0F, 20.0F});
    Script([&] {
        m_Text->set_text(S("first"));
        doomed->set_text(S("doomed"));
        after->set_text(S("after"));
    });
    SendWillRender();
    Ref<ScriptUI::TrackedTexts> texts;
    Script([&] { FontRebuildTracker::Tracked()->TryGetValue(m_Font, texts); });
    ASSERT_TRUE(texts);
    // The list keeps the order in which the texts got their font: m_Text, doomed, after. The steps
    // below rely on doomed standing at index 1.
    ASSERT_EQ(texts->get_Count(), 3);
    ASSERT_EQ(texts->get_Item(1).Get(), doomed.Get());
    // Destroyed without its disable reaching the tracker.
    Script([&] { FontRebuildTracker::UntrackText(doomed); });
    // Puts doomed back between two live texts. When it is dropped during the walk, the text behind
    // it moves to index 1, and a walk that simply stepped on would pass it over.
    Script([&] { texts->Insert(1, doomed); });
    DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(doomed.Get())));
    Script([&] { FontRebuildTracker::RebuildForFont(m_Font); });
    EXPECT_EQ(texts->get_Count(), 2) << "the destroyed text was untracked";
    EXPECT_EQ(texts->get_Item(1).Get(), after.Get());
    EXPECT_TRUE(Queued(m_Text));
    EXPECT_TRUE(Queued(after)) << "the text after the destroyed one was still refreshed";
    EXPECT_FALSE(after->GetGenerator()->m_HasGenerated) << "its layout is stale";
    // Builds the two queued texts again, so that m_Text is out of the queue and has fresh vertices
    // for the next part.
    SendWillRender();

    // A rebuild during the graphic pass regenerates at once (a mark would be refused).
    int32_t before = NativeRenderer(m_Text).GetVertexCount();
    ASSERT_GT(before, 0);
    // Plays the part of a running graphic pass. The flag has to be cleared again right after the
    // call, since marks are refused while it is set.
    ScriptUI::CanvasRebuildRegistry::get_Instance()->m_PerformingGraphicUpdate = true;
    // Empties the renderer, so the old vertex count can come back only if the rebuild generated
    // the text again.
    NativeRenderer(m_Text).SetVertices(nullptr, 0);
    Script([&] { FontRebuildTracker::RebuildForFont(m_Font); });
    ScriptUI::CanvasRebuildRegistry::get_Instance()->m_PerformingGraphicUpdate = false;
    EXPECT_EQ(NativeRenderer(m_Text).GetVertexCount(), before) << "regenerated during the pass";
    EXPECT_FALSE(Queued(m_Text));
    EXPECT_EQ(ErrorsContaining("Trying to add"), 0u);

    // A rebuild caused by the text's own generation is its own doing.
    m_Text->suppressFontRebuild = true;
    Script([&] { m_Text->OnFontTextureRebuilt(); });
    // With suppressFontRebuild set, the call must leave the generated layout valid; dropping it
    // would undo the generation that caused the rebuild.
    EXPECT_TRUE(m_Text->GetGenerator()->m_HasGenerated);
    m_Text->suppressFontRebuild = false;
}

TEST_F(TextTest, ARealGlyphTextureRebuildRefreshesTheTextsOfThatFont)
{
    Script([&] { m_Text->set_text(S("abc")); });
    SendWillRender();
    ASSERT_GT(NativeRenderer(m_Text).GetVertexCount(), 0);
    // Where the first glyph lies in the font's texture. The string does not change, so a different
    // value later can come only from the glyph having moved.
    const float firstU = NativeRenderer(m_Text).GetVertices()[0].uv0.x;
    Texture2D* fontTexture = static_cast<::Font*>(static_cast<::Object*>(GetScriptObjectNativePtr(m_Font.Get())))->GetTexture2D();
    ASSERT_NE(fontTexture, nullptr);
    const int widthBefore = fontTexture->GetDataWidth();

    // Large glyphs of many new characters no longer fit the font's texture.
    Ref<Text> big = MakeText("Big", E::Vector2{4000.0F, 4000.0F});
    std::string many;
    for (char c = 'A'; c <= 'Z'; ++c)
        many += c;
    for (char c = '0'; c <= '9'; ++c)
        many += c;
    Script([&] {
        big->set_fontSize(120);
        big->set_text(Durnex::NewString(many.c_str()));
    });
    // Just the new text is waiting in this pass, since m_Text was built above. Any change to the
    // vertices of m_Text therefore comes through the tracker.
    SendWillRender();
    EXPECT_NE(fontTexture->GetDataWidth(), widthBefore) << "the font's texture was rebuilt larger";
    // The rebuild came during the graphic pass: the other text was regenerated at once.
    EXPECT_FALSE(Queued(m_Text));
    ASSERT_GT(NativeRenderer(m_Text).GetVertexCount(), 0);
    // In a wider texture the same glyph has another u, so the old vertices would show the wrong
    // part of it.
    EXPECT_NE(NativeRenderer(m_Text).GetVertices()[0].uv0.x, firstU) << "its glyphs read their new place";
    EXPECT_FALSE(Queued(big)) << "the text whose generation rebuilt the texture ignored it";
    EXPECT_EQ(ErrorsContaining("Trying to add"), 0u);

    // Outside the pass a rebuild marks the texts for the next one.
    Ref<Text> later = MakeText("Later", E::Vector2{4000.0F, 4000.0F});
    // Leaves no text queued, so the mark found on m_Text at the end can come only from the
    // rebuild.
    SendWillRender();
    Script([&] {
        later->set_fontSize(200);
        later->set_text(Durnex::NewString(many.c_str()));
        // Called directly and not from SendWillRender, so no graphic pass is running when the
        // larger glyphs make the font rebuild its texture.
        later->FillVertices(Durnex::New<ScriptUI::VertexList>());
    });
    EXPECT_TRUE(Queued(m_Text)) << "marked, not regenerated, outside the pass";
}
} // namespace
} // namespace TextTests
