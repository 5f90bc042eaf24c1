// The style operations short of drawing: image and text rectangles for
// every image position and alignment, the state chosen from the interaction
// flags over live and missing backgrounds, the font with its fallbacks, and
// measuring over the bitmap test font.
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Text/TestSupport/BitmapTestFont.h"
#include "Runtime/Text/TestSupport/FakeFontTextureDevice.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Text/Font.h"

namespace
{
struct GUIStylePlacementCase
{
    const char* what;
    Rectf padded;
    Vector2f image;
    Vector2f text;
    Vector2f offset;
    int32_t position;
    int32_t alignment;
    Rectf imageRect;
    Rectf textRect;
    Vector2f content;
};

TEST(GUIStylePlacement, ImagesFitDownAndTheBlockSitsByItsAlignment)
{
    using P = GUIStyle::ImagePosition;
    const Rectf none(0, 0, 0, 0);
    const GUIStylePlacementCase cases[] = {
        // 100 x 50 image left of 20-wide text in 60 x 40: the image is scaled
        // by 0.4 to 40 x 20; the text one pixel after it, both centred.
        {"image left", Rectf(0, 0, 60, 40), Vector2f(100, 50), Vector2f(20, 16), Vector2f(), P::kImageLeft, 0,
         Rectf(0, 0, 40, 20), Rectf(41, 2, 20, 16), Vector2f(60, 20)},
        // Middle centre (4) in 100 x 100: the 30 x 10 block goes to (35, 45).
        {"text only, centred", Rectf(0, 0, 100, 100), Vector2f(), Vector2f(30, 10), Vector2f(), P::kTextOnly, 4, none,
         Rectf(35, 45, 30, 10), Vector2f(30, 10)},
        // Lower right (8), moved by the content offset.
        {"text only, lower right", Rectf(10, 10, 100, 100), Vector2f(), Vector2f(30, 10), Vector2f(2, 3), P::kTextOnly, 8,
         none, Rectf(82, 103, 30, 10), Vector2f(30, 10)},
        // A small image is never scaled up; the text below it, both centred
        // in the block's width.
        {"image above", Rectf(0, 0, 100, 100), Vector2f(10, 10), Vector2f(30, 16), Vector2f(), P::kImageAbove, 0,
         Rectf(10, 0, 10, 10), Rectf(0, 10, 30, 16), Vector2f(30, 26)},
        {"image only", Rectf(0, 0, 20, 100), Vector2f(40, 40), Vector2f(30, 16), Vector2f(), P::kImageOnly, 0,
         Rectf(0, 0, 20, 20), none, Vector2f(20, 20)},
        // Anchors past 8, or below 0, have factors 0 and 0: the block stays at
        // the upper left (moved by the offset only).
        {"anchor 9 counts as upper left", Rectf(10, 10, 100, 100), Vector2f(), Vector2f(30, 10), Vector2f(2, 3),
         P::kTextOnly, 9, none, Rectf(12, 13, 30, 10), Vector2f(30, 10)},
        {"anchor -1 counts as upper left", Rectf(10, 10, 100, 100), Vector2f(), Vector2f(30, 10), Vector2f(),
         P::kTextOnly, -1, none, Rectf(10, 10, 30, 10), Vector2f(30, 10)},
        {"no image, image left", Rectf(0, 0, 100, 100), Vector2f(), Vector2f(30, 16), Vector2f(), P::kImageLeft, 0, none,
         Rectf(0, 0, 30, 16), Vector2f(30, 16)},
        {"unknown position", Rectf(0, 0, 100, 100), Vector2f(10, 10), Vector2f(30, 16), Vector2f(), 7, 0, none, none,
         Vector2f(0, 0)},
        // A rectangle of no size: the factors are not numbers, taken as 0.
        {"zero-size rect", Rectf(0, 0, 0, 0), Vector2f(10, 0), Vector2f(), Vector2f(), P::kImageOnly, 4, none, none,
         Vector2f(0, 0)},
    };
    for (const GUIStylePlacementCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GUIStyle::Placement placed = GUIStyle::PlaceContent(c.padded, c.image, c.text, c.offset, c.position, c.alignment);
        EXPECT_EQ(placed.imageRect, c.imageRect);
        EXPECT_EQ(placed.textRect, c.textRect);
        EXPECT_EQ(Vector2f(placed.contentWidth, placed.contentHeight), c.content);
        EXPECT_TRUE(std::isfinite(placed.imageRect.x) && std::isfinite(placed.imageRect.width));
    }
}

TEST(GUIStylePlacement, ANewStateWritesInOpaqueBlack)
{
    const GUIStyle style;
    for (const GUIStyleState& state : style.m_States)
        EXPECT_EQ(state.m_TextColor, ColorRGBA(0, 0, 0, 1));
}

class GUIStyleRecordTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        ::Texture::RegisterClassCallbacks();
        ::Texture2D::RegisterClassCallbacks();
        Font::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        TextLayoutCache::Clear();
        SetBuiltinFontFinder(nullptr);
        GUIStyle::ForgetDefaultFonts();
        for (Object* object : m_Textures)
            DestroyObjectImmediate(object);
        m_Textures.clear();
        SceneTest::TearDown();
    }
    // The states named by their indices get a live background.
    void GiveBackgrounds(std::initializer_list<int> states)
    {
        for (int i : states)
        {
            ::Texture2D& texture = Make<::Texture2D>();
            m_Textures.push_back(&texture);
            m_Style.m_States[i].m_Background = texture.GetInstanceID();
        }
    }
    int Chosen(bool enabled, bool hover, bool active, bool on, bool focus) const
    {
        return static_cast<int>(&m_Style.SelectState(enabled, hover, active, on, focus) - m_Style.m_States);
    }

    GUIStyle m_Style;
    std::vector<Object*> m_Textures;
};

TEST_F(GUIStyleRecordTest, OnlyStatesWithABackgroundAreChosen)
{
    enum
    {
        kNormal,
        kHover,
        kActive,
        kFocused,
        kOnNormal,
        kOnHover,
        kOnActive,
        kOnFocused
    };
    EXPECT_EQ(Chosen(true, true, true, false, true), kNormal) << "no background anywhere";
    GiveBackgrounds({kHover, kActive, kOnNormal, kOnActive});
    struct Case
    {
        bool enabled, hover, active, on, focus;
        int expected;
    };
    const Case cases[] = {
        {true, false, false, false, false, kNormal},  {true, true, false, false, false, kHover},
        {true, true, true, false, false, kActive},    {true, false, true, false, false, kNormal},
        // Keyboard focus without a focused background shows hover.
        {true, false, false, false, true, kHover},    {false, true, true, false, false, kNormal},
        {true, false, false, true, false, kOnNormal}, {true, true, true, true, false, kOnActive},
        // On, hovered, without an on-hover background: on-normal.
        {true, true, false, true, false, kOnNormal},  {false, true, true, true, false, kOnNormal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chosen(c.enabled, c.hover, c.active, c.on, c.focus), c.expected)
            << c.enabled << c.hover << c.active << c.on << c.focus;
    // A focused background wins over hover; a destroyed one counts as none.
    GiveBackgrounds({kFocused});
    EXPECT_EQ(Chosen(true, true, false, false, true), kFocused);
    DestroyObjectImmediate(m_Textures.back());
    m_Textures.pop_back();
    EXPECT_EQ(Chosen(true, true, false, false, true), kHover);
}
TEST_F(GUIStyleRecordTest, TheFontIsTheStylesOwnThenTheDefaultThenTheBuiltIn)
{
    static Font* s_Builtin = nullptr;
    s_Builtin = nullptr;
    SetBuiltinFontFinder([](ClassID, const char*) -> Object* { return s_Builtin; });
    TestSupport::LogCapture log;
    // Nothing at all: no font, logged at every ask, no line height.
    GUIStyle::SetDefaultFont(nullptr);
    EXPECT_EQ(m_Style.GetFont(), nullptr);
    EXPECT_EQ(m_Style.GetLineHeight(), 0.0F);
    EXPECT_EQ(log.CountMessage("Couldn't load default font or font material!"), 2u);

    Font& builtin = Make<Font>();
    Font& chosen = Make<Font>();
    Font& own = Make<Font>();
    for (Font* font : {&builtin, &chosen, &own})
        m_Textures.push_back(font);
    builtin.SetLineSpacing(16);
    own.SetLineSpacing(22);
    s_Builtin = &builtin;
    EXPECT_EQ(m_Style.GetFont(), &builtin) << "found and remembered";
    EXPECT_EQ(m_Style.GetLineHeight(), builtin.GetLineSpacing(0));
    GUIStyle::SetDefaultFont(&chosen);
    EXPECT_EQ(m_Style.GetFont(), &chosen);
    m_Style.m_Font = own.GetInstanceID();
    EXPECT_EQ(m_Style.GetFont(), &own);
    EXPECT_EQ(m_Style.GetLineHeight(), own.GetLineSpacing(0));
    // Null makes the built-in font the default again.
    GUIStyle::SetDefaultFont(nullptr);
    EXPECT_EQ(GUIStyle::GetDefaultFont(), &builtin);
    EXPECT_EQ(log.CountMessage("Couldn't load default font or font material!"), 2u);
}
// Measured with the bitmap test font: 10 pixels a character, lines 16 high.
TEST_F(GUIStyleRecordTest, MeasuringTakesTheTextThePaddingAndTheFixedSizes)
{
    Font& font = texttest::FillBitmapTestFont(Make<Font>());
    m_Textures.push_back(&font);
    m_Style.m_Font = font.GetInstanceID();
    m_Style.m_Padding.m_Left = 2;
    m_Style.m_Padding.m_Right = 3;
    m_Style.m_Padding.m_Top = 4;
    m_Style.m_Padding.m_Bottom = 5;
    const std::vector<uint16_t> units = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    GUIContent eight;
    eight.text.Borrow(units.data(), 8);
    const GUIContent empty;

    EXPECT_EQ(m_Style.CalcSize(eight), Vector2f(80 + 5, 16 + 9));
    EXPECT_EQ(m_Style.CalcSize(empty), Vector2f(5, 16 + 9)) << "no content: a line's height";
    m_Style.m_FixedWidth = 50;
    EXPECT_EQ(m_Style.CalcSize(eight), Vector2f(50, 16 + 9)) << "a fixed width alone keeps the content's height";
    m_Style.m_FixedHeight = 7;
    EXPECT_EQ(m_Style.CalcSize(eight), Vector2f(50, 7));
    EXPECT_EQ(m_Style.CalcHeight(eight, 100), 7.0F);
    float low = 0;
    float high = 0;
    m_Style.CalcMinMaxWidth(eight, low, high);
    EXPECT_EQ(Vector2f(low, high), Vector2f(50, 50));
    m_Style.m_FixedWidth = 0;
    m_Style.m_FixedHeight = 0;

    m_Style.CalcMinMaxWidth(eight, low, high);
    EXPECT_EQ(Vector2f(low, high), Vector2f(85, 85));
    m_Style.m_WordWrap = 1;
    m_Style.CalcMinMaxWidth(eight, low, high);
    EXPECT_EQ(Vector2f(low, high), Vector2f(32 + 5, 85)) << "wrapping text may go down to 32";
    // Wrapped at 45 (50 less the padding): two lines of four.
    EXPECT_EQ(m_Style.CalcHeight(eight, 50), 32.0F + 9);
    // The cursor after the fifth character opens the second line, moved by
    // the padding and the content offset.
    m_Style.m_ContentOffset = Vector2f(1, 1);
    const Vector2f fifth = m_Style.GetCursorPixelPosition(Rectf(0, 0, 50, 100), eight, 5);
    EXPECT_EQ(fifth.x, 2 + 10 + 1.0F);
    EXPECT_GT(fifth.y, m_Style.GetCursorPixelPosition(Rectf(0, 0, 50, 100), eight, 1).y) << "a line further down";
    m_Style.m_ContentOffset = Vector2f(0, 0);
    // An image-only style that wraps lays no text out: no cursor either.
    m_Style.m_ImagePosition = GUIStyle::kImageOnly;
    EXPECT_EQ(m_Style.LayoutForStyle(Rectf(0, 0, 50, 50), eight), nullptr);
    EXPECT_EQ(m_Style.GetCursorPixelPosition(Rectf(0, 0, 50, 50), eight, 3), Vector2f(0, 0));
    EXPECT_EQ(m_Style.CalcHeight(eight, 50), 9.0F);
    EXPECT_EQ(m_Style.CalcSize(eight), Vector2f(5, 9));
}

// Over a dynamic font the size matters to measuring: the minimum and
// maximum widths take the style's size only when the style names a font of
// its own, not when it measures with the GUI default font.
class GUIStyleDynamicFontTest : public GUIStyleRecordTest
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotTextures = 1;
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        GUIStyleRecordTest::SetUp();
    }
    void TearDown() override
    {
        GUIStyleRecordTest::TearDown();
        SetActiveGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
    }
    Font& MakeDynamicFont()
    {
        Font& font = Make<Font>();
        m_Textures.push_back(&font);
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(16);
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty());
        font.GetFontData().assign(bytes.begin(), bytes.end());
        font.GetFontNames().push_back("Arial");
        ::Texture2D& texture = Make<::Texture2D>();
        m_Textures.push_back(&texture);
        font.SetTexture(PPtr<::Texture>(&texture));
        font.AwakeAfterLoad(kAwakeFromCode);
        return font;
    }
    Vector2f MinMaxWidth(const GUIContent& content, int32_t fontSize)
    {
        m_Style.m_FontSize = fontSize;
        float low = 0;
        float high = 0;
        m_Style.CalcMinMaxWidth(content, low, high);
        return Vector2f(low, high);
    }

    FakeFontTextureDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    GraphicsCapabilities m_SavedCaps;
};

TEST_F(GUIStyleDynamicFontTest, MinMaxWidthsTakeTheSizeOnlyWithAFontOfTheStylesOwn)
{
    Font& font = MakeDynamicFont();
    ASSERT_TRUE(font.IsDynamic());
    const std::vector<uint16_t> units = {'W', 'i', 'd', 'e', 'r'};
    GUIContent text;
    text.text.Borrow(units.data(), static_cast<int32_t>(units.size()));

    // Measured with the default font: the size plays no part.
    GUIStyle::SetDefaultFont(&font);
    const Vector2f unsized = MinMaxWidth(text, 0);
    ASSERT_GT(unsized.y, 0.0F);
    EXPECT_EQ(MinMaxWidth(text, 48), unsized);

    // The same font as the style's own: the size does.
    m_Style.m_Font = font.GetInstanceID();
    EXPECT_EQ(MinMaxWidth(text, 0), unsized);
    EXPECT_GT(MinMaxWidth(text, 48).y, unsized.y * 2.0F);
}
} // namespace
