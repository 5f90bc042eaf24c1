// GUI textures drawn through the built-in "Internal-GUITexture.shader" the
// writer puts in the file: on the headless device the chunk sizes of the
// bordered grid and the plain quad and the refusals, on the real OpenGL ES
// 2.0 and 3.0 devices the pixels a GUITexture and DrawGUITexture cover.
#include "Runtime/Writers/BuiltinResourcesWriter/Tests/GUIDrawTestFixtures.h"

namespace builtin_test
{
namespace
{
// The inset starts 32 pixels before the centre of the 128 pixel frame, at 64, and is 64 wide, so
// the square runs from 32 to 96 on both axes. ExpectCovered takes those edges, not a position and
// a size.
TEST_P(GUITexturePixelTest, AnUnscaledElementWithAnInsetCoversTheCentredSquareInTheTexturesColour)
{
    // The element's grey 0.5 draws the texture as it is.
    Texture2D& texture = MakeTexture(4, 4, GUIDrawWhite);
    GUITexture& element = MakeElement(texture, Rectf(-32, -32, 64, 64));
    const std::vector<uint8_t> pixels = Frame([&] { element.DrawElement(Rectf(0, 0, kSize, kSize)); });
    ExpectCovered(pixels, 32, 32, 96, 96, {255, 255, 255});
}

TEST_P(GUITexturePixelTest, BordersKeepTheirPixelsWhileTheMiddleStretches)
{
    // A red left column and a yellow bottom row around green: borders of one
    // pixel keep one texel each at its own size, where stretching alone
    // would show each texel 16 pixels wide.
    Texture2D& texture = MakeTexture(4, 4, [](int x, int y) {
        // The column is tested before the row, so the shared corner texel (0, 0) is red. The probe
        // at (32, 32) relies on that.
        if (x == 0)
            return std::vector<uint8_t>{255, 0, 0, 255};
        if (y == 0)
            return std::vector<uint8_t>{255, 255, 0, 255};
        return std::vector<uint8_t>{0, 255, 0, 255};
    });
    GUITexture& element = MakeElement(texture, Rectf(-32, -32, 64, 64));
    // The order is left, right, top, bottom. Row y == 0 of the texture is the bottom one, so the
    // fourth argument keeps the yellow row and the first the red column.
    element.SetBorders(1, 0, 0, 1);
    const std::vector<uint8_t> pixels = Frame([&] { element.DrawElement(Rectf(0, 0, kSize, kSize)); });
    // Each probe sits on one side of an edge. (32, 64) is the red border and (33, 64) already the
    // stretched middle, which would still be red if the four texels were spread over 64 pixels.
    // (95, 95) is the last covered pixel, while x = 31, x = 96 and y = 96 show the blue clear
    // colour just outside.
    for (const auto& probe : std::vector<std::pair<std::pair<int, int>, std::vector<int>>>{
             {{32, 64}, {255, 0, 0}}, {{33, 64}, {0, 255, 0}}, {{95, 95}, {0, 255, 0}}, {{64, 32}, {255, 255, 0}},
             {{64, 33}, {0, 255, 0}}, {{32, 32}, {255, 0, 0}}, {{31, 64}, {0, 0, 255}},
             {{96, 64}, {0, 0, 255}}, {{64, 96}, {0, 0, 255}}})
    {
        const std::vector<int> actual = Rgb(pixels, probe.first.first, probe.first.second);
        // A tolerance of 2 per channel allows for rounding in the device's colour output, while
        // the colours compared here differ by 255 in at least one channel.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], probe.second[c], 2) << "(" << probe.first.first << ", " << probe.first.second << ") channel " << c;
    }
}

TEST_P(GUITexturePixelTest, APlainCallCoversItsRoundedRectangleTimesItsColour)
{
    Texture2D& texture = MakeTexture(4, 4, GUIDrawWhite);
    // (10.5, 20.4, 30.2, 40.3): columns floor(11) to floor(41.2), rows 20 to 61.
    const std::vector<uint8_t> pixels = Frame([&] {
        // The two edges are rounded, not the size: 20.4 + 0.5 gives row 20 and 20.4 + 40.3 + 0.5 =
        // 61.2 gives row 61, so 41 rows are covered. Rounding the height 40.3 by itself would give
        // 40 rows and end at 60.
        DrawGUITexture(Rectf(10.5F, 20.4F, 30.2F, 40.3F), &texture, PackedColorRGBA(255, 0, 255, 255), nullptr);
    });
    ExpectCovered(pixels, 11, 20, 41, 61, {255, 0, 255});
}

// A GUIText without font draws with the built-in "Arial.ttf" and its
// material: its glyph pixels, all of them inside its screen rectangle.
TEST_P(GUITexturePixelTest, ATextWithoutFontDrawsTheDefaultFontInsideItsScreenRectangle)
{
    // The screen rectangle is over the window the camera registry holds.
    CameraRegistry registry;
    // The registry's window has the size of the frame drawn below, so that the rectangle computed
    // for the text and the pixels read back use the same coordinates.
    registry.SetWindowRect(Rectf(0, 0, kSize, kSize));
    SetCameraRegistryPtr(&registry);
    GameObject& gameObject = CreateGameObjectWithHideFlags("GUI Text", false, 0, {"Transform"});
    m_Made.push_back(&gameObject);
    gameObject.GetTransform()->SetLocalPosition(Vector3f(0.25F, 0.5F, 0));
    auto* text = static_cast<GUIText*>(AddComponent(gameObject, GUIText::kClassID, nullptr, nullptr));
    text->SetText("Hello");
    text->SetColor(PackedColorRGBA(255, 0, 0, 255));
    gameObject.Activate();
    m_Log.emplace();
    const std::vector<uint8_t> pixels = Frame([&] { text->DrawElement(Rectf(0, 0, kSize, kSize)); });
    // Asked for with the same frame rectangle as the draw call. The two size checks that follow
    // keep an empty rectangle from making the pixel counts meaningless.
    const Rectf rect = text->ComputeScreenRect(Rectf(0, 0, kSize, kSize));
    ASSERT_GT(rect.width, 10.0F);
    ASSERT_GT(rect.height, 5.0F);
    int inside = 0, outside = 0, notRed = 0, reddest = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const std::vector<int> rgb = Rgb(pixels, x, y);
            // A pixel that is still nearly pure blue was not touched by a glyph. Whatever gets
            // past this line counts as text, including the blended pixels at glyph edges.
            if (rgb[0] < 32 && rgb[1] < 32 && rgb[2] > 224)
                continue;
            // The far edges are exclusive, so a pixel at exactly rect.x + rect.width counts as
            // outside.
            const bool within = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            (within ? inside : outside) += 1;
            // The text's red over the blue clear: no green at all.
            notRed += rgb[1] > 16 ? 1 : 0;
            // Glyph edges mix red with the blue behind them, so single pixels may be dim. The
            // strongest red over the frame shows whether any pixel was covered almost fully.
            reddest = std::max(reddest, rgb[0]);
        }
    EXPECT_GT(inside, 40) << "rect " << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
    EXPECT_EQ(notRed, 0) << "the text's own colour, from its vertices";
    EXPECT_GT(reddest, 200);
    EXPECT_EQ(outside, 0) << "rect " << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
    TextLayoutCache::Clear();
    SetCameraRegistryPtr(nullptr);
}

// Images of the immediate-mode GUI through the texture-clip material: only
// the part inside the clip rectangle the clip texture's matrix is set to.
TEST_P(GUITexturePixelTest, AClippedImageShowsOnlyInsideTheClipRectangle)
{
    Texture2D& texture = MakeTexture(4, 4, GUIDrawWhite);
    const std::vector<uint8_t> pixels = Frame([&] {
        // The clip rectangle is given as position and size, so it ends at 40 + 50 = 90 and 30 + 60
        // = 90. It is set inside the frame and before the image, because the draw reads the matrix
        // in force at that moment.
        SetGUIClipTextureMatrix(*m_Scope.Device(), Rectf(40, 30, 50, 60));
        DrawGUIImageClipped(Rectf(20, 20, 60, 60), &texture, ColorRGBA(0, 1, 0, 1), 0, 0, 0, 0);
    });
    // (20..80) x (20..80) within (40..90) x (30..90).
    ExpectCovered(pixels, 40, 30, 80, 80, {0, 255, 0});
}

// Each pixel test above runs twice, the parameter choosing between OpenGL ES 2.0 and 3.0.
INSTANTIATE_TEST_SUITE_P(Devices, GUITexturePixelTest, ::testing::Values(2, 3));

// The grid has 4 x 4 vertices and so 3 x 3 cells of two triangles: 9 * 6 = 54 indices. The plain
// quad needs 4 vertices and 6 indices. An element takes the grid even with no borders set, whereas
// a plain call takes it as soon as one border is not zero.
TEST_F(GUITextureChunkTest, AnElementAlwaysWritesTheSixteenVertexGridAndAPlainCallFourWithoutBorders)
{
    Texture2D& texture = MakeTexture(4, 4, GUIDrawWhite);
    GUITexture& element = MakeElement(texture, Rectf(-32, -32, 64, 64));
    const struct
    {
        const char* what;
        int left, right, top, bottom;
        uint32_t vertices, indices;
    } cases[] = {{"element without borders", -1, 0, 0, 0, 16, 54},
                 {"plain call without borders", 0, 0, 0, 0, 4, 6},
                 {"plain call with a left border", 2, 0, 0, 0, 16, 54},
                 {"plain call with every border", 1, 1, 1, 1, 16, 54}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A left border of -1 is only this table's mark for the element's own draw path and is
        // never passed on as a border.
        if (c.left < 0)
            element.DrawElement(Rectf(0, 0, 128, 128));
        else
            DrawGUITexture(Rectf(10, 10, 40, 20), &texture, c.left, c.right, c.top, c.bottom, PackedColorRGBA(255, 255, 255, 255),
                           nullptr);
        // The counts describe the latest chunk alone and do not add up: the second case reads 4
        // right after the first one drew 16.
        EXPECT_EQ(Chunks().GetChunkVertexCount(), c.vertices);
        EXPECT_EQ(Chunks().GetChunkIndexCount(), c.indices);
        EXPECT_EQ(Chunks().GetChunkStride(), 24u);
    }
    // The grid's first cell: (0, 4, 1) and (1, 4, 5); the quad's 0, 2, 1, 1, 2, 3.
    element.DrawElement(Rectf(0, 0, 128, 128));
    // Vertices are numbered in runs of four, so a cell starting at v has the corners v, v + 1, v +
    // 4 and v + 5. For v = 0 the two triangles share the diagonal from 1 to 4.
    EXPECT_EQ(std::vector<uint16_t>(Chunks().GetChunkIndices(), Chunks().GetChunkIndices() + 6),
              (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
    // The ninth cell begins at index 8 * 6 = 48 and starts at vertex 10, which makes its corners
    // 10, 11, 14 and 15. Checking both the first and the last cell pins the order of the whole
    // grid.
    EXPECT_EQ(std::vector<uint16_t>(Chunks().GetChunkIndices() + 48, Chunks().GetChunkIndices() + 54),
              (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));
    // Drawn again because the chunk still holds the element's grid, and this call without border
    // arguments has to give the four vertex quad.
    DrawGUITexture(Rectf(10, 10, 40, 20), &texture, PackedColorRGBA(255, 255, 255, 255), nullptr);
    EXPECT_EQ(std::vector<uint16_t>(Chunks().GetChunkIndices(), Chunks().GetChunkIndices() + 6),
              (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{});
}

TEST_F(GUITextureChunkTest, NoTextureIsAnErrorAndSizesWithoutPixelsDrawNothing)
{
    Texture2D& texture = MakeTexture(4, 4, GUIDrawWhite);
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, PackedColorRGBA(255, 255, 255, 255), nullptr);
    // The count is asserted, not just expected, because the next two lines read entry 0.
    ASSERT_EQ(m_Log->Entries().size(), 1u);
    EXPECT_EQ(m_Log->Entries()[0].message, "DrawGUITexture: texture is null");
    EXPECT_EQ(m_Log->Entries()[0].mode, kLogModeError);
    EXPECT_EQ(Chunks().GetChunkVertexCount(), 0u);
    // A fresh log drops the error just checked, so later checks do not see it.
    m_Log.emplace();

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Besides NaN and the infinities, 3.0e9 is finite but above 2147483647, the largest 32-bit
    // signed integer, so it cannot be turned into a pixel position either. Borders of 1 send these
    // calls down the grid path.
    for (const Rectf& rect : {Rectf(nan, 0, 10, 10), Rectf(0, 0, inf, 10), Rectf(0, -inf, 10, 10), Rectf(3.0e9F, 0, 1, 1)})
        DrawGUITexture(rect, &texture, 1, 1, 1, 1, PackedColorRGBA(255, 255, 255, 255), nullptr);
    // A texture without pixels: its border coordinates would be infinite.
    Texture2D& empty = *static_cast<Texture2D*>(CreateObjectOfClass(kTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
    empty.ResetToDefaults();
    DrawGUITexture(Rectf(0, 0, 10, 10), &empty, 1, 1, 1, 1, PackedColorRGBA(255, 255, 255, 255), nullptr);
    // The same pixel-less texture goes through the element as well, since an element builds the
    // grid by its own call and not through the plain one above.
    GUITexture& element = MakeElement(empty, Rectf(-32, -32, 64, 64));
    element.DrawElement(Rectf(0, 0, 128, 128));
    // An element whose inset lies beyond any pixel.
    MakeElement(texture, Rectf(nan, 0, 64, 64)).DrawElement(Rectf(0, 0, 128, 128));
    // A text element without text.
    GameObject& textObject = CreateGameObjectWithHideFlags("GUI Text", false, 0, {"Transform"});
    m_Made.push_back(&textObject);
    auto* text = static_cast<GUIText*>(AddComponent(textObject, GUIText::kClassID, nullptr, nullptr));
    // Restarting the log here means the message check at the end covers the draw of the empty text
    // only, and nothing logged while its component was added.
    m_Log.emplace();
    text->DrawElement(Rectf(0, 0, 128, 128));
    // No draw since the null texture may have left a chunk. As the count keeps the last one drawn,
    // this single check speaks for all of them.
    EXPECT_EQ(Chunks().GetChunkVertexCount(), 0u) << "nothing reached the device";
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{});
}

// The clip texture: 16 x 16 alpha, opaque inside a transparent ring, point
// filtered and clamped, bound once in the global sheet with eye-linear
// coordinates through the clip matrix; the two clipping materials of the
// built-in shaders share it.
TEST_F(GUITextureChunkTest, TheClipTextureIsAnAlphaSquareWithATransparentRingBoundGlobally)
{
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GetGUIClipTexture(), texture) << "made once";
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetTextureFormat(), Alpha8);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->GetHideFlags(), 13);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    // Clamping is what makes the small texture clip the whole screen: a coordinate outside 0 to 1
    // repeats the ring's alpha of 0, so everything beyond the square vanishes too. With repeat
    // wrapping, the opaque middle would show again further out.
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(texture->GetSettings().m_Aniso, 0);
    const uint8_t* texels = texture->GetRawImageData();
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The ring is one texel wide, which leaves 14 x 14 opaque texels in the middle.
            const bool ring = x == 0 || y == 0 || x == 15 || y == 15;
            // Mismatches are added up so that a wrong texture gives one failure with a count
            // instead of up to 256.
            wrong += texels[y * 16 + x] != (ring ? 0 : 255) ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
    // Looked up in the global sheet, not in a material, which is how both clipping materials can
    // use one texture without each being given it.
    const auto* env = Teolin::PropertySheet::GetGlobal()->FindTexEnv(FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexGen(), 3);
    EXPECT_EQ(env->GetMatrixProperty().index, FastPropertyName("_GUIClipTextureMatrix").index);
    Material* images = GetGUITextureClipMaterial();
    Material* text = GetGUITextClipMaterial();
    ASSERT_NE(images, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(images->GetShader(), FindBuiltinResource(Shader::kClassID, "Internal-GUITextureClip.shader"));
    EXPECT_EQ(text->GetShader(), FindBuiltinResource(Shader::kClassID, "Internal-GUITextureClipText.shader"));
    EXPECT_EQ(images->GetHideFlags(), 13);
    // A second request returns the same material, so a colour or texture set on it stays for the
    // next caller.
    EXPECT_EQ(GetGUITextureClipMaterial(), images);
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{});
}

// Corners are listed as left, top, right, bottom, and four times -1 stands for no chunk at all. In
// the first case 10.5 rounds to 11 and 10.5 + 20.4 = 30.9 to 31. A rectangle wholly left or right
// of the visible one is still drawn, while one above or below is skipped.
TEST_F(GUIStyleDrawTest, TheBackgroundCoversTheRoundedRectWithTheFixedSizesAndIsCulledOnlyVertically)
{
    const struct
    {
        const char* what;
        float fixedWidth;
        Rectf rect;
        std::vector<float> corners;
    } cases[] = {
        {"rounded to pixels", 0, Rectf(10.5F, 10.5F, 20.4F, 20.4F), {11, 11, 31, 31}},
        {"the fixed width over the rect's", 50, Rectf(0, 0, 200, 20), {0, 0, 50, 20}},
        {"left of the visible rect: drawn", 0, Rectf(-100, 10, 20, 20), {-100, 10, -80, 30}},
        {"right of it: drawn", 0, Rectf(200, 10, 20, 20), {200, 10, 220, 30}},
        {"above it: culled", 0, Rectf(10, -40, 20, 20), {-1, -1, -1, -1}},
        {"below it: culled", 0, Rectf(10, 130, 20, 20), {-1, -1, -1, -1}},
        {"a NaN size: nothing", 0, Rectf(10, 10, std::numeric_limits<float>::quiet_NaN(), 20), {-1, -1, -1, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set in every case so that the 50 does not carry over to the next one. Zero leaves the
        // width to the rectangle, as the first case shows.
        m_Style.m_FixedWidth = c.fixedWidth;
        EXPECT_EQ(Drawn(c.rect), c.corners);
    }
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{});
}

TEST_F(GUIStyleDrawTest, ADisabledGUIHalvesTheBackgroundsAlpha)
{
    m_GUI.backgroundColor = ColorRGBA(1, 0.5F, 0, 1);
    // The first corner being other than -1 proves that this call drew something, so the colour
    // read next belongs to it and not to an earlier draw.
    ASSERT_NE(Drawn(Rectf(10, 10, 20, 20))[0], -1);
    EXPECT_EQ(m_LastColor.a, 255);
    // 0.5 * 255 = 127.5 is rounded up to 128. The halved alpha below comes out the same way, and
    // the red of 255 there shows that only alpha is dimmed.
    EXPECT_EQ(m_LastColor.g, 128);
    m_GUI.enabled = 0;
    ASSERT_NE(Drawn(Rectf(10, 10, 20, 20))[0], -1);
    EXPECT_EQ(m_LastColor.a, 128);
    EXPECT_EQ(m_LastColor.r, 255);
}

// The toggle's table (the button shares its body): what each event does to
// the hot control, the event and the value.
TEST_F(GUIStyleDrawTest, TheToggleAnswersPressesReleasesDragsAndSpaceAsItsTableSays)
{
    // Spans 10 to 50 across and 10 to 30 down, so in the table (20, 20) is inside and (80, 20) is
    // outside.
    const Rectf rect(10, 10, 40, 20);
    const int32_t id = 77;
    // A press only takes the hot control, and the value flips at the release, provided the mouse
    // is still inside. A release outside gives up the hot control and uses the event but keeps the
    // value. Without the hot control a release is ignored. Space needs keyboard focus instead and
    // flips the value at once.
    const struct
    {
        const char* what;
        int64_t type;
        Vector2f mouse;
        uint16_t keyCode;
        int32_t hotBefore, keyboardControl;
        bool value, expected;
        int32_t hotAfter;
        bool used, changed;
    } cases[] = {
        {"press inside", kEventMouseDown, {20, 20}, 0, 0, 0, false, false, id, true, false},
        {"press outside", kEventMouseDown, {80, 20}, 0, 0, 0, false, false, 0, false, false},
        {"release inside after a press", kEventMouseUp, {20, 20}, 0, id, 0, false, true, 0, true, true},
        {"release outside after a press", kEventMouseUp, {80, 20}, 0, id, 0, true, true, 0, true, false},
        {"release of another's press", kEventMouseUp, {20, 20}, 0, 0, 0, false, false, 0, false, false},
        {"drag while pressed", kEventMouseDrag, {80, 20}, 0, id, 0, true, true, id, true, false},
        {"space with keyboard focus", kEventKeyDown, {0, 0}, 32, 0, id, false, true, 0, true, true},
        {"space without it", kEventKeyDown, {0, 0}, 32, 0, 0, false, false, 0, false, false},
        {"another key with focus", kEventKeyDown, {0, 0}, 13, 0, id, true, true, 0, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        NativeEvent& event = m_GUI.GetCurrentEvent();
        // The control overwrites the type with kEventUsed when it takes an event, and the
        // reference is to the GUI's own event, so type, mouse and key are filled in anew for each
        // case.
        event.type = c.type;
        event.mousePosition = c.mouse;
        event.keyCode = c.keyCode;
        m_GUI.idState->hotControl = c.hotBefore;
        m_GUI.keyboardControl = c.keyboardControl;
        // Cleared each time, or a change reported by an earlier case would still be seen in a case
        // that expects none.
        m_GUI.changed = 0;
        EXPECT_EQ(GUIControls::DoToggle(m_GUI, rect, c.value, m_Content, m_Style, id), c.expected);
        EXPECT_EQ(m_GUI.idState->hotControl, c.hotAfter);
        EXPECT_EQ(event.type == kEventUsed, c.used);
        EXPECT_EQ(m_GUI.changed, c.changed ? 1 : 0);
    }
    // The last case leaves keyboard focus on control 77, so both owners are set back to none.
    m_GUI.idState->hotControl = 0;
    m_GUI.keyboardControl = 0;
}

// A label draws only at the repaint and keeps its tooltip only for a mouse
// inside it and inside the visible rect.
TEST_F(GUIStyleDrawTest, ALabelDrawsAtTheRepaintAndKeepsItsTooltipOnlyInsideTheVisibleRect)
{
    const std::u16string tip = u"Tip";
    // The length is 3 UTF-16 units, without the terminator. The matching Release stands at the end
    // of the test.
    m_Content.tooltip.Borrow(reinterpret_cast<const uint16_t*>(tip.data()), 3);
    NativeEvent& event = m_GUI.GetCurrentEvent();
    event.type = kEventMouseDown;
    event.mousePosition = Vector2f(20, 20);
    GUIControls::DoLabel(m_GUI, Rectf(10, 10, 40, 20), m_Content, m_Style);
    // The mouse is inside the label already, so only the event type keeps the tooltip from being
    // taken.
    EXPECT_EQ(m_GUI.mouseTooltip, "");
    event.type = kEventRepaint;
    GUIControls::DoLabel(m_GUI, Rectf(10, 10, 40, 20), m_Content, m_Style);
    EXPECT_EQ(Chunks().GetChunkVertexCount(), 4u) << "the background";
    EXPECT_EQ(m_GUI.mouseTooltip, "Tip");
    // Emptied by hand, since the next label is expected to leave the tooltip alone and the old
    // "Tip" would otherwise still be there.
    m_GUI.mouseTooltip.clear();
    // A label reaching past the visible rect, the mouse on its outer part.
    event.mousePosition = Vector2f(130, 20);
    // The label spans 100 to 160 and does contain the mouse at 130, but the visible rect ends
    // before that, so being inside the label is not enough.
    GUIControls::DoLabel(m_GUI, Rectf(100, 10, 60, 20), m_Content, m_Style);
    EXPECT_EQ(m_GUI.mouseTooltip, "");
    m_Content.tooltip.Release();
}

// The text-clip material takes each label's text colour and font texture:
// again when consecutive labels share them, when the colour changes, and
// when the material was destroyed and is made anew with the same colour.
TEST_F(GUIStyleDrawTest, TheTextMaterialTakesEachLabelsColourAlsoWhenMadeAnew)
{
    const std::u16string text = u"Ab";
    m_Content.text.Borrow(reinterpret_cast<const uint16_t*>(text.data()), 2);
    m_GUI.GetCurrentEvent().type = kEventRepaint;
    // The order of the steps matters. The last one repeats the green of the step before on a new
    // material: code that only compared the colour with the last one set would skip the update and
    // leave the new material without it.
    const struct
    {
        const char* what;
        ColorRGBA textColor;
        bool remake;
    } steps[] = {
        {"red", ColorRGBA(1, 0, 0, 1), false},
        {"red again", ColorRGBA(1, 0, 0, 1), false},
        {"green", ColorRGBA(0, 1, 0, 1), false},
        {"green on a new material", ColorRGBA(0, 1, 0, 1), true},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.remake)
            DestroyObjectImmediate(GetGUITextClipMaterial());
        m_Style.m_States[0].m_TextColor = step.textColor;
        // Without this, the glyph count below could be met by the chunk of the previous step.
        EmptyTheChunk();
        GUIControls::DoLabel(m_GUI, Rectf(10, 10, 60, 20), m_Content, m_Style);
        EXPECT_GT(Chunks().GetChunkVertexCount(), 4u) << "the text's glyphs after the background";
        // Fetched after the draw and not kept across steps, because the remake step destroys the
        // material an earlier pointer would refer to.
        Material* material = GetGUITextClipMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetColor(FastPropertyName("_Color")), step.textColor);
        EXPECT_NE(material->GetTexture(FastPropertyName("_MainTex")), nullptr);
    }
    m_Content.text.Release();
    TextLayoutCache::Clear();
}

// The style's draw call as script code makes it: the style's address, the
// rect and the flags by reference, drawn on the GUI state; a null content
// warns and draws the background alone, a null style draws nothing.
TEST_F(GUIStyleDrawTest, TheScriptDrawCallDrawsTheStyleAtItsAddressOnTheGUIState)
{
    // Registration comes before the lookup, which finds the entry by its name.
    RegisterIMGUIInternalCalls();
    auto* draw = DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr, GUIStyleDrawArguments*)>("OrvelEngine.GUIStyle::Internal_Draw");
    ASSERT_NE(draw, nullptr);
    CreateGUIState();
    GUIState& gui = GetGUIState();
    // The clip stack is begun for the current event before a rectangle is pushed. The pushed one,
    // 128 x 128 at the origin, contains the whole style drawn below, so culling plays no part.
    gui.clipState.BeginOnGUI(gui.GetCurrentEvent());
    gui.clipState.Push(gui.GetCurrentEvent(), Rectf(0, 0, 128, 128), Vector2f(0, 0), Vector2f(0, 0), true);
    gui.backgroundColor = ColorRGBA(0, 1, 0, 1);
    GUIStyleDrawArguments arguments{&m_Style, Rectf(10.5F, 10.5F, 20.4F, 20.4F), 0, 0, 0, 0};
    EmptyTheChunk();
    draw(nullptr, &arguments);
    EXPECT_EQ(LastChunkCorners(), (std::vector<float>{11, 11, 31, 31}));
    // One number checks two channels: with bytes from 0 to 255 the sum is 255000 only for green
    // 255 and red 0.
    EXPECT_EQ(m_LastColor.g * 1000 + m_LastColor.r, 255000) << "the GUI state's background colour";
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"GUIContent is null. Use GUIContent.none."});
    arguments.target = nullptr;
    // Clears the chunk of the first call, so the corners of -1 below can only mean that the null
    // style drew nothing.
    EmptyTheChunk();
    draw(nullptr, &arguments);
    EXPECT_EQ(LastChunkCorners(), (std::vector<float>{-1, -1, -1, -1}));
    DestroyGUIState();
}

using GUITextFileTest = GUITextureDrawFixture;

TEST_F(GUITextFileTest, ATextsThirteenFieldsSurviveAFileRoundTrip)
{
    {
        // The builder lives only in this block, so it is gone before the file is loaded and the
        // checks read what came from the file.
        SceneFileBuilder scene;
        auto& font = static_cast<Font&>(scene.Keep(*SceneFileBuilder::Make<Font>()));
        font.SetName("Round Trip Font");
        scene.Add(font);
        auto& material = static_cast<Material&>(scene.Keep(*SceneFileBuilder::Make<Material>()));
        material.SetName("Round Trip Material");
        scene.Add(material);
        GameObject& gameObject = scene.MakeGameObject("Saved Text");
        GUIText& text = scene.AddComponent<GUIText>(gameObject);
        // The escapes are the two UTF-8 bytes of one accented letter, so the round trip also
        // covers text beyond ASCII.
        text.SetText("Saved, with \xc3\xa9");
        text.SetAlignment(2);
        text.SetAnchor(4);
        text.SetLineSpacing(1.5F);
        text.SetTabSize(8.0F);
        text.SetPixelCorrect(false);
        text.SetRichText(false);
        text.SetPixelOffset(Vector2f(10.4F, -20.6F));
        text.SetFontSize(24);
        text.SetFontStyle(3);
        // Four different channel values, so that a swapped channel order would show.
        text.SetColor(PackedColorRGBA(1, 2, 3, 4));
        text.SetFont(PPtr<Font>(&font));
        text.SetMaterial(PPtr<Material>(&material));
        ASSERT_TRUE(scene.Write(m_Bundle.File("Data/gui-text.scene")));
    }
    const std::string file = m_Bundle.File("Data/gui-text.scene");
    const std::vector<InstanceID> ids = LoadSceneFile(file);
    GUIText* text = nullptr;
    for (InstanceID id : ids)
    {
        // The file also holds a font and a material. The cast gives null for those, which leaves
        // the one game object.
        if (auto* gameObject = dynamic_cast<GameObject*>(ObjectFromInstanceId(id)))
        {
            m_Made.push_back(gameObject);
            text = static_cast<GUIText*>(gameObject->FindComponent(GUIText::kClassID));
        }
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Saved, with \xc3\xa9");
    EXPECT_EQ(text->GetAlignment(), 2);
    EXPECT_EQ(text->GetAnchor(), 4);
    EXPECT_EQ(text->GetLineSpacing(), 1.5F);
    EXPECT_EQ(text->GetTabSize(), 8.0F);
    EXPECT_FALSE(text->GetPixelCorrect());
    EXPECT_FALSE(text->GetRichText());
    // Exact comparison is right here: the same float literal was stored, and the file has to
    // return it unchanged, without rounding to whole pixels.
    EXPECT_EQ(text->GetPixelOffset().x, 10.4F);
    EXPECT_EQ(text->GetPixelOffset().y, -20.6F);
    EXPECT_EQ(text->GetFontSize(), 24);
    EXPECT_EQ(text->GetFontStyle(), 3);
    EXPECT_EQ(text->GetColor().r, 1);
    EXPECT_EQ(text->GetColor().g, 2);
    EXPECT_EQ(text->GetColor().b, 3);
    EXPECT_EQ(text->GetColor().a, 4);
    // Both references must lead to objects loaded from the file, and each is asserted before its
    // name is read through it.
    ASSERT_NE(text->GetFont().Get(), nullptr);
    EXPECT_STREQ(text->GetFont()->GetName(), "Round Trip Font");
    ASSERT_NE(text->GetMaterial().Get(), nullptr);
    EXPECT_STREQ(text->GetMaterial()->GetName(), "Round Trip Material");
    // The game object is deactivated first, so the text is out of use when its font is destroyed.
    // It still exists at that point, which the next line needs to reach the font.
    m_Made.back()->Deactivate(kDeactivateWithGameObject);
    DestroyObjectImmediate(text->GetFont().Get());
    m_Manager->UnloadFile(file);
}
} // namespace
} // namespace builtin_test
