// A style drawn at the repaint on the headless device, read back from the
// quads it hands the device's dynamic buffer: the draw rect rounded to
// pixels with the fixed sizes and grown by the overflow, culled only
// vertically, the state the interaction picks (each background texture has
// its own width, which shows in the texture coordinates of the border
// column), the disabled look, clipped content, and plain GUI textures.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TestSupport/BitmapTestFont.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
// One textured pass, as the built-in GUI shaders have.
const char kGUIStyleDrawShader[] = "Shader \"Test/GUIDraw\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                                   " SubShader { Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
                                   " SetTexture [_MainTex] { combine texture * primary } } } }";

// What DrawGUITexture writes per vertex.
struct GUIStyleDrawVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(GUIStyleDrawVertex) == 24, "position, packed colour, one texture coordinate");

class GUIStyleDrawingTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        ::Texture::RegisterClassCallbacks();
        ::Texture2D::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        Font::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        SetActiveGfxDevice(&m_Device);
        Teolin::PropertySheet::InitGlobals();
        Shader& shader = Make<Shader>();
        ASSERT_TRUE(shader.SetScriptText(kGUIStyleDrawShader));
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        for (const char* name :
             {"Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader", "Internal-GUITexture.shader"})
            m_Builtins->Add(name, shader);
        m_Normal = &MakeTexture(8);
        m_Hover = &MakeTexture(16);
        m_Active = &MakeTexture(32);
        m_Style.m_States[0].m_Background = m_Normal->GetInstanceID();
        m_Style.m_States[1].m_Background = m_Hover->GetInstanceID();
        m_Style.m_States[2].m_Background = m_Active->GetInstanceID();
        // A left border makes the border column's u tell the texture's width.
        m_Style.m_Border.m_Left = 2;

        NativeEvent& event = m_GUI.GetCurrentEvent();
        event.type = kEventRepaint;
        event.mousePosition = Vector2f(-500, -500);
        m_GUI.clipState.BeginOnGUI(event);
        m_GUI.clipState.Push(event, Rectf(0, 0, 100, 100), Vector2f(), Vector2f(), false);
    }
    void TearDown() override
    {
        TextLayoutCache::Clear();
        m_GUI.clipState.ReleaseStorage();
        GetGUIIDState().hotControl = 0;
        GetGUIIDState().hoverAllowed = 1;
        // Materials, shaders and textures hold device objects and sheets:
        // they go while the device is there.
        TestSupport::DestroyAllObjectsOfClasses(
            {Material::kClassID, Shader::kClassID, Font::kClassID, ::Texture::kClassID});
        m_Builtins.reset();
        SceneTest::TearDown();
        SetActiveGfxDevice(nullptr);
        Teolin::PropertySheet::ReleaseGlobals();
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    }

    ::Texture2D& MakeTexture(int width)
    {
        ::Texture2D& texture = Make<::Texture2D>();
        EXPECT_TRUE(texture.InitTexture(width, 4, RGBA32, 0, 1));
        std::memset(texture.GetRawImageData(), 255, static_cast<size_t>(width) * 4 * 4);
        texture.UpdateImageData();
        return texture;
    }
    // A new pass with the mouse there, inside the visible rect's area.
    void MouseAt(const Vector2f& mouse)
    {
        NativeEvent& event = m_GUI.GetCurrentEvent();
        m_GUI.clipState.Pop(event);
        m_GUI.clipState.EndOnGUI(event);
        event.mousePosition = mouse;
        m_GUI.clipState.BeginOnGUI(event);
        m_GUI.clipState.Push(event, Rectf(0, 0, 100, 100), Vector2f(), Vector2f(), false);
    }
    int DrawCount() { return m_Device.GetStats().drawCalls; }
    std::vector<GUIStyleDrawVertex> LastQuad()
    {
        NullDynamicVBO& chunks = m_Device.GetNullDynamicVBO();
        std::vector<GUIStyleDrawVertex> out(chunks.GetChunkVertexCount());
        if (!out.empty())
            std::memcpy(out.data(), chunks.GetChunkVertices(), out.size() * sizeof(GUIStyleDrawVertex));
        return out;
    }
    // The rect (y down) the last bordered background covered: its grid's
    // outer columns and rows.
    Rectf LastGridRect()
    {
        const std::vector<GUIStyleDrawVertex> grid = LastQuad();
        if (grid.size() != 16)
            return Rectf(-1, -1, -1, -1);
        return Rectf(grid[0].x, grid[15].y, grid[3].x - grid[0].x, grid[0].y - grid[15].y);
    }
    // Which background the last grid drew, by the u of its border column.
    const char* LastBackground()
    {
        const std::vector<GUIStyleDrawVertex> grid = LastQuad();
        if (grid.size() != 16)
            return "no grid";
        const float u = grid[1].u;
        return u == 2.0F / 8 ? "normal" : u == 2.0F / 16 ? "hover" : u == 2.0F / 32 ? "active" : "other";
    }

    NullGfxDevice m_Device;
    std::unique_ptr<FakeBuiltinResources> m_Builtins;
    int m_SavedMaxTextureSize = 0;
    GUIState m_GUI;
    GUIStyle m_Style;
    GUIContent m_Empty;
    ::Texture2D* m_Normal = nullptr;
    ::Texture2D* m_Hover = nullptr;
    ::Texture2D* m_Active = nullptr;
};

// The visible rect is (0, 0, 100, 100).
TEST_F(GUIStyleDrawingTest, TheDrawRectIsRoundedSizedByTheFixedSizesGrownByTheOverflowAndCulledOnlyVertically)
{
    struct Case
    {
        const char* what;
        Rectf rect;
        float fixedWidth, fixedHeight;
        RectOffset overflow;
        bool drawn;
        Rectf covered;
    };
    const RectOffset none;
    RectOffset grown;
    grown.m_Left = 2;
    grown.m_Right = 3;
    grown.m_Top = 4;
    grown.m_Bottom = 5;
    const Case cases[] = {
        {"a fixed width from the left edge", Rectf(0, 10, 200, 20), 50, 0, none, true, Rectf(0, 10, 50, 20)},
        {"a fixed height from the top edge", Rectf(0, 10, 20, 80), 0, 30, none, true, Rectf(0, 10, 20, 30)},
        // round(30.9) - 11 = 20.
        {"half pixels round up", Rectf(10.5F, 10.5F, 20.4F, 20.4F), 0, 0, none, true, Rectf(11, 11, 20, 20)},
        {"the overflow grows the background", Rectf(10, 10, 20, 20), 0, 0, grown, true, Rectf(8, 6, 25, 29)},
        {"above the visible rect", Rectf(0, -30, 20, 20), 0, 0, none, false, Rectf()},
        {"its bottom on the visible top", Rectf(0, -20, 20, 20), 0, 0, none, true, Rectf(0, -20, 20, 20)},
        {"below the visible rect", Rectf(0, 101, 20, 20), 0, 0, none, false, Rectf()},
        {"its top on the visible bottom", Rectf(0, 100, 20, 20), 0, 0, none, true, Rectf(0, 100, 20, 20)},
        // Nothing culls sideways: the shader clips it.
        {"left of the visible rect", Rectf(-50, 10, 20, 20), 0, 0, none, true, Rectf(-50, 10, 20, 20)},
        {"right of the visible rect", Rectf(150, 10, 20, 20), 0, 0, none, true, Rectf(150, 10, 20, 20)},
        // A fixed height of the visible part's size keeps a tall rect in.
        {"a fixed height keeps the culling to the drawn part", Rectf(0, -40, 20, 200), 0, 30, none, false, Rectf()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Style.m_FixedWidth = c.fixedWidth;
        m_Style.m_FixedHeight = c.fixedHeight;
        m_Style.m_Overflow = c.overflow;
        const int before = DrawCount();
        m_Style.Draw(m_GUI, c.rect, m_Empty, false, false, false, false);
        EXPECT_EQ(DrawCount() - before, c.drawn ? 1 : 0);
        if (c.drawn)
        {
            EXPECT_EQ(LastGridRect(), c.covered);
        }
    }
}

// Hover only while the mouse is over the control and nothing else is hot;
// active while it is hot itself; neither while a window covers the mouse
// or the GUI is disabled, which also halves the alpha.
TEST_F(GUIStyleDrawingTest, TheControlIdPicksTheStateAndADisabledGUIDrawsNormalAtHalfAlpha)
{
    const Rectf rect(10, 10, 20, 20);
    const int32_t id = 7;
    struct Case
    {
        const char* what;
        Vector2f mouse;
        int32_t hot;
        uint8_t hoverAllowed;
        int32_t enabled;
        const char* background;
        uint8_t alpha;
    };
    const Case cases[] = {
        {"the mouse elsewhere", Vector2f(50, 50), 0, 1, 1, "normal", 255},
        {"hovered, nothing hot", Vector2f(15, 15), 0, 1, 1, "hover", 255},
        {"hovered while another control is hot", Vector2f(15, 15), 99, 1, 1, "normal", 255},
        {"hovered and hot itself", Vector2f(15, 15), id, 1, 1, "active", 255},
        {"hot itself, the mouse elsewhere", Vector2f(50, 50), id, 1, 1, "normal", 255},
        {"hovered under a window", Vector2f(15, 15), 0, 0, 1, "normal", 255},
        {"hovered with the GUI disabled", Vector2f(15, 15), 0, 1, 0, "normal", 128},
        {"hot with the GUI disabled", Vector2f(15, 15), id, 1, 0, "normal", 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MouseAt(c.mouse);
        GetGUIIDState().hotControl = c.hot;
        GetGUIIDState().hoverAllowed = c.hoverAllowed;
        m_GUI.enabled = c.enabled;
        GUIControls::DrawWithControlID(m_GUI, m_Style, rect, m_Empty, id, false);
        EXPECT_STREQ(LastBackground(), c.background);
        const std::vector<GUIStyleDrawVertex> grid = LastQuad();
        ASSERT_FALSE(grid.empty());
        EXPECT_EQ(grid[0].a, c.alpha);
        EXPECT_EQ(grid[0].r, 255);
    }
}

// Text 80 wide in a padded rect 20 wide does not fit: with clipping on it
// is drawn only where the padded rect (moved by the content offset) meets
// the visible rect, and not at all where they do not meet; the background
// is drawn either way.
TEST_F(GUIStyleDrawingTest, ClippedContentMovedOutOfSightIsNotDrawnWhileItsBackgroundIs)
{
    Font& font = texttest::FillBitmapTestFont(Make<Font>());
    m_Style.m_Font = font.GetInstanceID();
    m_Style.m_States[0].m_TextColor = ColorRGBA(1, 1, 1, 1);
    m_Style.m_TextClipping = 1;
    const std::vector<uint16_t> units = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    GUIContent text;
    text.text.Borrow(units.data(), static_cast<int32_t>(units.size()));
    const Rectf rect(10, 10, 20, 20);

    struct Case
    {
        const char* what;
        Vector2f offset;
        int clipping;
        int draws;
    };
    const Case cases[] = {
        {"clipped, in sight", Vector2f(0, 0), 1, 2},
        {"clipped, moved right of the visible rect", Vector2f(500, 0), 1, 1},
        {"clipped, moved above it", Vector2f(0, -500), 1, 1},
        // Without clipping the content is only masked by the visible rect.
        {"not clipped, moved right of it", Vector2f(500, 0), 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Style.m_ContentOffset = c.offset;
        m_Style.m_TextClipping = c.clipping;
        const int before = DrawCount();
        m_Style.Draw(m_GUI, rect, text, false, false, false, false);
        EXPECT_EQ(DrawCount() - before, c.draws);
    }
}

TEST_F(GUIStyleDrawingTest, AGUITextureIsOneQuadWithoutBordersNineCellsWithThemAndNothingWithoutATexture)
{
    const PackedColorRGBA white(255, 255, 255, 255);
    NullDynamicVBO& chunks = m_Device.GetNullDynamicVBO();
    DrawGUITexture(Rectf(10, 20, 30, 40), m_Normal, white, nullptr);
    ASSERT_EQ(chunks.GetChunkVertexCount(), 4u);
    ASSERT_EQ(chunks.GetChunkIndexCount(), 6u);
    const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
    EXPECT_EQ(std::memcmp(chunks.GetChunkIndices(), quad, sizeof(quad)), 0);
    std::vector<GUIStyleDrawVertex> v = LastQuad();
    // y grows downwards: the bottom edge first, with v 0.
    EXPECT_EQ(Vector2f(v[0].x, v[0].y), Vector2f(10, 60));
    EXPECT_EQ(Vector2f(v[3].x, v[3].y), Vector2f(40, 20));
    EXPECT_EQ(Vector2f(v[0].u, v[0].v), Vector2f(0, 0));
    EXPECT_EQ(Vector2f(v[3].u, v[3].v), Vector2f(1, 1));

    DrawGUITexture(Rectf(10, 20, 30, 40), m_Normal, 2, 0, 0, 0, white, nullptr);
    EXPECT_EQ(chunks.GetChunkVertexCount(), 16u);
    EXPECT_EQ(chunks.GetChunkIndexCount(), 54u);

    TestSupport::LogCapture log;
    const int before = DrawCount();
    DrawGUITexture(Rectf(10, 20, 30, 40), nullptr, white, nullptr);
    EXPECT_EQ(DrawCount(), before);
    EXPECT_EQ(log.CountMessage("DrawGUITexture: texture is null"), 1u);
}
} // namespace

// Content with a text and an image draws the text first and the image over
// it, whichever side the image sits on: the last quads the device got are
// the image's one quad, with the whole texture.
namespace
{
TEST_F(GUIStyleDrawingTest, TheContentsTextIsDrawnBeforeItsImage)
{
    Font& font = texttest::FillBitmapTestFont(Make<Font>());
    GUIStyle style;
    style.m_Font = font.GetInstanceID();
    style.m_States[0].m_TextColor = ColorRGBA(1, 1, 1, 1);
    const std::vector<uint16_t> units = {'A', 'B'};
    GUIContent content;
    content.text.Borrow(units.data(), static_cast<int32_t>(units.size()));
    content.image = m_Hover->GetInstanceID();
    for (const int32_t imagePosition : {int32_t(GUIStyle::kImageLeft), int32_t(GUIStyle::kImageAbove)})
    {
        SCOPED_TRACE(imagePosition);
        style.m_ImagePosition = imagePosition;
        const int before = DrawCount();
        style.Draw(m_GUI, Rectf(10, 10, 80, 40), content, false, false, false, false);
        EXPECT_EQ(DrawCount() - before, 2) << "no background: the text and the image";
        const std::vector<GUIStyleDrawVertex> last = LastQuad();
        ASSERT_EQ(last.size(), 4u);
        EXPECT_EQ(last[3].x - last[0].x, 16.0F) << "the image's width";
        EXPECT_EQ(last[0].y - last[3].y, 4.0F) << "the image's height";
        EXPECT_EQ(Vector2f(last[0].u, last[0].v), Vector2f(0, 0));
        EXPECT_EQ(Vector2f(last[3].u, last[3].v), Vector2f(1, 1));
    }
}
} // namespace
