// Text of the immediate-mode GUI through the built-in text-clip material on
// the real OpenGL ES 2.0 and 3.0 devices: a label's glyph pixels in the text
// colour, none past the visible rect's edge, and none past the content rect
// of a clipping style whose text does not fit.
#include "Runtime/Writers/BuiltinResourcesWriter/Tests/GUIDrawTestFixtures.h"

namespace builtin_test
{
namespace
{
class GUITextClipPixelTest : public GUITexturePixelTest
{
protected:
    void TearDown() override
    {
        m_Text.Release();
        TextLayoutCache::Clear();
        GUIStyle::ForgetDefaultFonts();
        GUITexturePixelTest::TearDown();
    }
    // Glyph pixels (anything not the blue clear colour) inside and outside
    // the rect, and how far from white the brightest one is.
    struct Counted
    {
        int inside = 0;
        int outside = 0;
        int brightest = 0;
    };
    static Counted CountText(const std::vector<uint8_t>& pixels, const Rectf& within)
    {
        Counted counted;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const std::vector<int> rgb = Rgb(pixels, x, y);
                if (rgb[0] < 16 && rgb[1] < 16 && rgb[2] > 240)
                    continue;
                const bool in = x >= within.x && x < within.x + within.width && y >= within.y && y < within.y + within.height;
                (in ? counted.inside : counted.outside) += 1;
                counted.brightest = std::max(counted.brightest, std::min(rgb[0], rgb[1]));
            }
        return counted;
    }

    const std::u16string m_Units = u"WWWWWWWWWWWW";
    UTF16String m_Text;
};

TEST_P(GUITextClipPixelTest, ALabelsTextIsMaskedByTheVisibleRectAndAClippingStylesContentRect)
{
    m_Text.Borrow(reinterpret_cast<const uint16_t*>(m_Units.data()), static_cast<int32_t>(m_Units.size()));
    const struct
    {
        const char* what;
        Rectf visible;
        Rectf label;
        int32_t clipping;
        // Where the glyph pixels may be.
        Rectf allowed;
    } cases[] = {
        {"cut by the visible rect", Rectf(0, 0, 40, 128), Rectf(4, 40, 120, 40), 0, Rectf(0, 0, 40, 128)},
        {"cut by the clipping style's content rect", Rectf(0, 0, 128, 128), Rectf(10, 40, 30, 40), 1, Rectf(10, 40, 30, 40)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIState gui;
        NativeEvent& event = gui.GetCurrentEvent();
        gui.clipState.BeginOnGUI(event);
        gui.clipState.Push(event, c.visible, Vector2f(0, 0), Vector2f(0, 0), true);
        GUIStyle style;
        style.m_States[0].m_TextColor = ColorRGBA(1, 1, 1, 1);
        style.m_TextClipping = c.clipping;
        GUIContent content;
        content.text.Borrow(m_Text.Characters(), m_Text.Length());
        event.type = kEventRepaint;
        const std::vector<uint8_t> pixels = Frame([&] { GUIControls::DoLabel(gui, c.label, content, style); });
        const Counted counted = CountText(pixels, c.allowed);
        EXPECT_GT(counted.inside, 30) << "glyphs drawn";
        EXPECT_EQ(counted.outside, 0) << "nothing past the clip";
        EXPECT_GT(counted.brightest, 200) << "in the state's white text colour";
        // Unclipped, the same text reaches past the clip's right edge.
        GUIState open;
        NativeEvent& openEvent = open.GetCurrentEvent();
        open.clipState.BeginOnGUI(openEvent);
        open.clipState.Push(openEvent, Rectf(0, 0, kSize, kSize), Vector2f(0, 0), Vector2f(0, 0), true);
        style.m_TextClipping = 0;
        openEvent.type = kEventRepaint;
        const std::vector<uint8_t> whole = Frame([&] { GUIControls::DoLabel(open, c.label, content, style); });
        EXPECT_GT(CountText(whole, c.allowed).outside, 30) << "the text is wider than the clip";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, GUITextClipPixelTest, ::testing::Values(2, 3));
} // namespace
} // namespace builtin_test
