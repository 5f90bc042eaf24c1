// The layout end to end: a scene written by our scene writer holds an
// overlay canvas whose scaler matches the screen to 800 x 600 half by width
// and half by height, and a column of 20 rows (coloured images, each with a
// text) laid out by a vertical group with padding and spacing and sized by
// a content size fitter. Read through the persistent manager and run by
// PlayerLoop on the OpenGL ES 2.0 and 3.0 devices, the read-back shows the
// rows in order at the group's padding and spacing, scaled by the factor
// the scaler computes; a new screen size gives the new factor and the new
// row widths in the next frame.
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelProbes.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/Layout/CanvasScaler.h"
#include "ScriptUI/Layout/LayoutElement.h"
#include "ScriptUI/Layout/LayoutGroups.h"
#include "ScriptUI/TestSupport/UISceneFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace LayoutSceneTests
{
using namespace UITestScene;
// Neither screen size used below, 400 x 480 and then 320 x 480, exceeds this in width or height.
constexpr int kSurface = 480;
constexpr int kRows = 20;
constexpr float kRowHeight = 24.0F;
constexpr float kSpacing = 8.0F;
// The four sides differ so that a swapped pair shows: left and right place the row edges, top
// places the first row, and top plus bottom enter the column height, 12 + 6 + 20 * 24 + 19 * 8 =
// 650 canvas units.
constexpr int kPadLeft = 10, kPadRight = 14, kPadTop = 12, kPadBottom = 6;

namespace
{
// Row i's colour, each channel a whole byte.
int RowRed(int i) { return 40 + 10 * i; }
// Over 20 rows red runs from 40 to 230, green from 220 down to 49 and blue from 90 to 147, so each
// channel fits a byte. Red is the first to overflow: a row index of 22 would give 260.
int RowGreen(int i) { return 220 - 9 * i; }
int RowBlue(int i) { return 90 + 3 * i; }

// The scaler's factor for a screen against 800 x 600, half by width and
// half by height: the geometric mean of the two ratios.
float ExpectedFactor(int width, int height)
{
    // 400 x 480 gives sqrt(0.5 * 0.8) = 0.632 and 320 x 480 gives sqrt(0.4 * 0.8) = 0.566. The
    // 800, the 600 and the equal weights repeat what WriteScene stores on the scaler, so the two
    // must change together.
    return std::sqrt((static_cast<float>(width) / 800.0F) * (static_cast<float>(height) / 600.0F));
}

// Adds a screen manager and a running player to the scene-file fixture. WriteScene stores the
// scene, RunOnDevice loads it and steps it with Frame, and CheckFrame compares the pixels with
// positions worked out from the constants above, which therefore feed both the scene and its
// expected picture.
class LayoutSceneTest : public SceneFileFixture
{
protected:
    LayoutSceneTest() : SceneFileFixture("layout-scene", "layout-scene-programs") {}

    void SetUp() override
    {
        StartSceneFiles();
        // A fatal assertion inside StartSceneFiles returns only from the function it stands in, so
        // the failure has to be tested here before more is started.
        if (HasFatalFailure())
            return;
        if (ScreenManager::Get() == nullptr)
        {
            CreateScreenManager();
            m_MadeScreen = true;
        }
        StartPlayer();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: player, screen manager, scene files.
        StopPlayer();
        if (m_MadeScreen)
            DestroyScreenManager();
        StopSceneFiles();
    }
    static void UseScreen(int width, int height)
    {
        // Both sizes get the same pair, so a pixel position computed from width and height applies
        // to the surface and to the rendering alike.
        SetIOSSurfaceSizeAndOrientation(width, height, 1);
        SetIOSRenderingSize(width, height);
    }

    ::Font* AddDynamicFont(SceneFileBuilder& scene)
    {
        // The machine needs the font at this absolute path. Without it the vector stays empty and
        // the expectation below fails, but the function still runs on: gtest's fatal ASSERT macros
        // cannot be used in a function that returns a value.
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty());
        // The objects are made from the bottom up: the material needs the shader and the texture,
        // and the font at the end points to the texture and the material.
        auto* fontTexture = SceneFileBuilder::Make<Texture2D>();
        scene.Keep(*fontTexture);
        EXPECT_TRUE(fontTexture->InitTexture(4, 4, Alpha8, 0, 1));
        scene.Add(*fontTexture);
        auto* fontShader = SceneFileBuilder::Make<Shader>();
        scene.Keep(*fontShader);
        EXPECT_TRUE(fontShader->SetScriptText(kCanvasDefaultFontShaderText));
        scene.Add(*fontShader);
        Material* fontMaterial = Material::CreateWithShader(fontShader, 0);
        scene.Keep(*fontMaterial);
        fontMaterial->SetTexture(FastPropertyName("_MainTex"), fontTexture);
        scene.Add(*fontMaterial);
        auto* font = SceneFileBuilder::Make<::Font>();
        scene.Keep(*font);
        font->SetName("DejaVu Sans");
        font->SetConvertCase(::Font::kDynamicFont);
        font->SetFontSize(16);
        // Both metrics are scaled to the font size of 16 set above, giving an ascent of about
        // 14.85 and a line spacing of 18.625. A different font size has to change the factor 16 in
        // both lines.
        font->SetAscent(16.0F * 1901.0F / 2048.0F);
        font->SetLineSpacing(16.0F * 2384.0F / 2048.0F);
        font->GetFontNames().push_back("DejaVu Sans");
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->SetTexture(PPtr<Texture>(fontTexture));
        font->SetMaterial(PPtr<Material>(fontMaterial));
        scene.Add(*font);
        return font;
    }

    void WriteScene()
    {
        SceneFileBuilder scene;
        ::Font* font = AddDynamicFont(scene);
        // HasFailure rather than HasFatalFailure, because the checks in AddDynamicFont are
        // EXPECTs, which a test for fatal failures would miss.
        ASSERT_FALSE(HasFailure());

        GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        auto* scaler = AddScript<ScriptUI::CanvasScaler>(scene, overlay, "CanvasScaler");
        ASSERT_NE(scaler, nullptr);
        scaler->scaleMode = static_cast<int32_t>(ScriptUI::CanvasScaleMode::ScreenRelative);
        scaler->referenceResolution = E::Vector2{800.0F, 600.0F};
        // A blend of 0.5 weighs the two ratios equally, which is what makes ExpectedFactor a plain
        // square root of their product.
        scaler->widthHeightBlend = 0.5F;

        // The column along the canvas's top edge, as wide as the canvas.
        GameObject& column = AddRect(scene, "Column", overlay);
        auto* columnRect = static_cast<RectTransform*>(column.GetTransform());
        // Anchors at x 0 and 1 with a width delta of 0 tie the width to the canvas, so a new
        // screen size reaches the rows through it. Anchors and pivot at y 1 pin the top edge, so
        // the column grows downwards when its height changes.
        columnRect->SetAnchorMin(Vector2f(0, 1));
        columnRect->SetAnchorMax(Vector2f(1, 1));
        columnRect->SetPivot(Vector2f(0, 1));
        columnRect->SetAnchoredPosition(Vector2f(0, 0));
        columnRect->SetSizeDelta(Vector2f(0, 10));
        auto* group = AddScript<ScriptUI::VerticalLayoutGroup>(scene, column, "VerticalLayoutGroup");
        ASSERT_NE(group, nullptr);
        group->spacing = kSpacing;
        group->expandChildHeight = false;
        group->padding = Durnex::New<E::RectOffset>(kPadLeft, kPadRight, kPadTop, kPadBottom);
        auto* fitter = AddScript<ScriptUI::ContentSizeFitter>(scene, column, "ContentSizeFitter");
        ASSERT_NE(fitter, nullptr);
        // The fitter replaces the height of 10 set above with the group's preferred height. The
        // width is left to the anchors; at 400 x 480 the canvas is 400 / 0.632 = 632.5 units wide,
        // which leaves 632.5 - 24 = 608.5 for a row.
        fitter->verticalFit = static_cast<int32_t>(ScriptUI::SizeFitMode::Preferred);

        for (int i = 0; i < kRows; ++i)
        {
            const std::string name = "Row" + std::to_string(i);
            GameObject& row = AddRect(scene, name.c_str(), column);
            scene.AddComponent<CanvasRenderer>(row);
            auto* image = AddScript<ScriptUI::Image>(scene, row, "Image");
            ASSERT_NE(image, nullptr);
            // Dividing whole bytes by 255 lets the read-back be compared with the same byte
            // values, within 1 for rounding.
            image->color = E::Color{RowRed(i) / 255.0F, RowGreen(i) / 255.0F, RowBlue(i) / 255.0F, 1.0F};
            auto* element = AddScript<ScriptUI::LayoutElement>(scene, row, "LayoutElement");
            ASSERT_NE(element, nullptr);
            // This height, not the content of the image, is what the group sums up for its own
            // preferred height.
            element->preferredHeight = kRowHeight;
            // The row's number in its left quarter.
            GameObject& label = AddRect(scene, (name + "Label").c_str(), row);
            auto* labelRect = static_cast<RectTransform*>(label.GetTransform());
            labelRect->SetAnchorMin(Vector2f(0, 0));
            labelRect->SetAnchorMax(Vector2f(0.25F, 1));
            labelRect->SetSizeDelta(Vector2f(0, 0));
            scene.AddComponent<CanvasRenderer>(label);
            auto* text = AddScript<ScriptUI::Text>(scene, label, "Text");
            ASSERT_NE(text, nullptr);
            text->fontSettings.font = ScriptOf<E::Font>(font);
            // By the font's ratio above, a line at size 18 takes about 21 canvas units (18 * 2384
            // / 2048), which fits the row height of 24.
            text->fontSettings.fontSize = 18;
            text->fontSettings.alignment = 4; // middle centre
            text->text = S(std::to_string(i).c_str());
        }

        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        ::Camera& camera = scene.AddComponent<::Camera>(cameraObject);
        camera.SetOrthographic(true);
        camera.SetClearFlags(::Camera::kClearSolidColor);
        // The black clear is the background that the gap and top-padding probes in CheckFrame
        // expect; another colour here would fail them.
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        ASSERT_TRUE(scene.Write(m_Folder.File("layout.scene")));
    }
    void Frame()
    {
        // The test moves the clock itself, a sixtieth of a second per frame, so the frames do not
        // depend on how fast the machine runs.
        m_RealTime.now += 1.0 / 60.0;
        EXPECT_TRUE(PlayerLoop());
    }

    // One screen's read-back against the layout the factor gives: every
    // row's colour at its middle, the background in every gap, the rows'
    // right edge at the right padding, and glyphs in each row's label.
    void CheckFrame(GLESDeviceScope& scope, int width, int height)
    {
        const float factor = ExpectedFactor(width, height);
        Ref<E::Canvas> canvas = ComponentOf<E::Canvas>("Overlay");
        ASSERT_TRUE(canvas);
        EXPECT_NEAR(canvas->get_scaleFactor(), factor, 1e-5F);
        const float columnHeight = static_cast<float>(kPadTop + kPadBottom) + kRows * kRowHeight + (kRows - 1) * kSpacing;
        // The rect is in canvas units, so 650 holds for both screen sizes; only the scale factor
        // differs. The column was saved with a height of 10, so this fails if the fitter did not
        // run.
        EXPECT_FLOAT_EQ(Durnex::As<E::RectTransform>(ComponentOf<E::Transform>("Column"))->get_rect().height, columnHeight)
            << "the fitter's preferred height of the group";

        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
        ASSERT_TRUE(scope.Device()->CaptureScreenshot(0, 0, width, height, pixels.data()));
        const auto at = [&](int x, int yFromTop) {
            // The captured rows start at the bottom of the screen while the layout counts from the
            // top, so y is flipped: with a height of 480, row 0 from the top is row 479 in the
            // buffer.
            const int y = height - 1 - yFromTop;
            return &pixels[(static_cast<size_t>(y) * width + x) * 4];
        };
        // At 60 percent of the width the probe is clear of the label, which covers only the left
        // quarter of the row, so no glyph can disturb the colour: x is 240 on the 400 wide screen.
        const int probeX = static_cast<int>(static_cast<float>(width) * 0.6F);
        for (int i = 0; i < kRows; ++i)
        {
            SCOPED_TRACE("row " + std::to_string(i));
            // Positions are in canvas units and turn into pixels by the factor. Row 0 at 0.632
            // spans 12 to 36 units, or pixels 7.6 to 22.8; its middle is read at 15 and the gap
            // below it, centred on 40 units, at 25.
            const float top = static_cast<float>(kPadTop) + static_cast<float>(i) * (kRowHeight + kSpacing);
            const int middle = static_cast<int>((top + kRowHeight * 0.5F) * factor);
            const int gap = static_cast<int>((top + kRowHeight + kSpacing * 0.5F) * factor);
            const uint8_t* p = at(probeX, middle);
            EXPECT_NEAR(p[0], RowRed(i), 1);
            EXPECT_NEAR(p[1], RowGreen(i), 1);
            EXPECT_NEAR(p[2], RowBlue(i), 1);
            // The last row has no spacing below it, only the bottom padding.
            if (i + 1 < kRows)
            {
                const uint8_t* g = at(probeX, gap);
                EXPECT_LE(g[0] + g[1] + g[2], 3) << "the spacing below the row shows the background";
            }
            // The row ends the right padding short of the screen's right edge.
            const auto rowColour = [&](const uint8_t* q) {
                return std::abs(q[0] - RowRed(i)) <= 2 && std::abs(q[1] - RowGreen(i)) <= 2 && std::abs(q[2] - RowBlue(i)) <= 2;
            };
            // The scan runs inwards from the screen edge and stops at the first pixel in the row's
            // colour. If none matches, -1 stays and the comparison below fails.
            int right = -1;
            for (int x = width - 1; x >= 0 && right < 0; --x)
                if (rowColour(at(x, middle)))
                    right = x;
            // right is the last coloured pixel, so one is added to get the edge. At 400 wide the
            // edge is due at 400 - 14 * 0.632 = 391.1; the tolerance of one pixel allows for edges
            // that fall between pixels.
            EXPECT_NEAR(static_cast<float>(right + 1), static_cast<float>(width) - kPadRight * factor, 1.0F);
            int left = -1;
            for (int x = 0; x < width && left < 0; ++x)
                if (rowColour(at(x, middle)))
                    left = x;
            EXPECT_NEAR(static_cast<float>(left), kPadLeft * factor, 1.0F);
            // White glyphs in the label's quarter, blended over the row's colour.
            const int rowSum = RowRed(i) + RowGreen(i) + RowBlue(i);
            // Blending white over the row can only raise its channels, so a glyph pixel has none
            // below the row's colour. The margin of 90 on the sum asks for roughly a quarter of
            // full white: row 0 sums to 350 against 765 for white. Black pixels left of the row
            // fail the channel tests.
            int glyphs = 0;
            for (int y = static_cast<int>(top * factor); y < static_cast<int>((top + kRowHeight) * factor); ++y)
                for (int x = 0; x < width / 4; ++x)
                {
                    const uint8_t* q = at(x, y);
                    glyphs += q[0] >= RowRed(i) && q[1] >= RowGreen(i) && q[2] >= RowBlue(i) && q[0] + q[1] + q[2] > rowSum + 90 ? 1 : 0;
                }
            EXPECT_GT(glyphs, 2) << "the row's number shows";
        }
        // Above the first row: the top padding.
        const uint8_t* above = at(probeX, static_cast<int>(kPadTop * factor * 0.5F));
        EXPECT_LE(above[0] + above[1] + above[2], 3);
    }

    void RunOnDevice(int level)
    {
        RunOnCanvasDevice(kSurface, level, [&](GLESDeviceScope& scope) {
            // The size is set before loading, so the scaler meets the first screen from its first
            // frame on.
            UseScreen(400, 480);
            LoadScene("layout.scene");
            if (HasFatalFailure())
                return;
            Ref<ScriptUI::VerticalLayoutGroup> group = ComponentOf<ScriptUI::VerticalLayoutGroup>("Column");
            ASSERT_TRUE(group);
            EXPECT_EQ(group->get_padding()->get_top(), kPadTop) << "the padding read back";
            EXPECT_EQ(group->get_padding()->get_right(), kPadRight);
            EXPECT_EQ(group->get_spacing(), kSpacing);

            // Two frames run after loading, but only one after the change of size below, since
            // taking effect in the very next frame is what that part checks.
            Frame();
            Frame();
            {
                SCOPED_TRACE("400 x 480");
                CheckFrame(scope, 400, 480);
            }
            // The screen turns into 320 x 480: the next frame has the new factor and layout.
            UseScreen(320, 480);
            // The factor falls from 0.632 to 0.566, so the canvas is now 565.7 units wide and the
            // rows shrink to 541.7 units, while their height in units stays the same.
            Frame();
            {
                SCOPED_TRACE("320 x 480");
                CheckFrame(scope, 320, 480);
            }
            EXPECT_TRUE(LoggedUIExceptions().empty()) << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);

            // The scene is deleted on the device that drew it, and the next graphics level loads
            // the file afresh.
            DeleteLoaded();
        });
    }

    // True only when SetUp created the screen manager, so TearDown leaves one that already existed
    // alone.
    bool m_MadeScreen = false;
};

// A grid whose file holds a constraint count below 1 (the setter never
// stores one, but data can) lays its cells out as for a count of 1.
TEST_F(LayoutSceneTest, AGridLoadedWithAConstraintCountBelowOneLaysOutAsForOne)
{
    const struct
    {
        const char* name;
        ScriptUI::GridConstraint constraint;
        ScriptUI::GridAxis startAxis;
        int32_t storedCount;
        // One column stacks the cells downwards and one row lines them up to the right, whichever
        // axis is filled first. That is why each constraint has a single step although the start
        // axis varies.
        float step[2]; // from one cell to the next, in anchored x and y
    } cases[] = {
        {"fixed columns 0, filled by rows", ScriptUI::GridConstraint::FixedColumns, ScriptUI::GridAxis::Horizontal, 0,
         {0.0F, -100.0F}},
        {"fixed columns -3, filled by columns", ScriptUI::GridConstraint::FixedColumns, ScriptUI::GridAxis::Vertical,
         -3, {0.0F, -100.0F}},
        {"fixed rows 0, filled by columns", ScriptUI::GridConstraint::FixedRows, ScriptUI::GridAxis::Vertical, 0,
         {100.0F, 0.0F}},
        {"fixed rows -3, filled by rows", ScriptUI::GridConstraint::FixedRows, ScriptUI::GridAxis::Horizontal, -3,
         {100.0F, 0.0F}},
    };
    constexpr int kCells = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // The builder has a block of its own and is destroyed before the file is loaded, so
            // what is checked afterwards comes from the file.
            SceneFileBuilder scene;
            GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
            scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
            GameObject& grid = AddRect(scene, "Grid", overlay, Vector2f(0, 0), Vector2f(300, 300));
            auto* group = AddScript<ScriptUI::GridLayoutGroup>(scene, grid, "GridLayoutGroup");
            ASSERT_NE(group, nullptr);
            group->constraint = static_cast<int32_t>(c.constraint);
            group->startAxis = static_cast<int32_t>(c.startAxis);
            // Assigning the field goes past the setter, which is how 0 and -3 get into the file.
            group->constraintCount = c.storedCount;
            for (int i = 0; i < kCells; ++i)
                AddRect(scene, ("Cell" + std::to_string(i)).c_str(), grid);
            ASSERT_TRUE(scene.Write(m_Folder.File("grid.scene")));
        }
        LoadScene("grid.scene");
        ASSERT_FALSE(HasFatalFailure());
        Ref<ScriptUI::GridLayoutGroup> group = ComponentOf<ScriptUI::GridLayoutGroup>("Grid");
        ASSERT_TRUE(group);
        // The getter still returns the stored 0 or -3, so the limit to 1 has to be applied during
        // layout and not on loading.
        EXPECT_EQ(group->get_constraintCount(), c.storedCount) << "the count as the file holds it";
        // Layout is triggered directly here; this test needs no graphics device and no player
        // frame.
        SendWillRender();
        for (int i = 0; i < kCells; ++i)
        {
            const std::string name = "Cell" + std::to_string(i);
            Ref<E::RectTransform> cell = Durnex::As<E::RectTransform>(ComponentOf<E::Transform>(name.c_str()));
            ASSERT_TRUE(cell);
            const E::Vector2 at = cell->get_anchoredPosition();
            // The first cell's position is half a cell of 100 in from the grid's top-left corner,
            // with y negative downwards. Cell 2 is then due at (50, -250) in one column and at
            // (250, -50) in one row.
            EXPECT_FLOAT_EQ(at.x, 50.0F + c.step[0] * static_cast<float>(i)) << name;
            EXPECT_FLOAT_EQ(at.y, -50.0F + c.step[1] * static_cast<float>(i)) << name;
        }
        EXPECT_TRUE(LoggedUIExceptions().empty())
            << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
        // The next case uses the same file and object names, so this case's objects must go first.
        DeleteLoaded();
    }
}

TEST_F(LayoutSceneTest, ALoadedColumnIsLaidOutAndScaledWithTheScreenOnBothDevices)
{
    // The file is written once and then read on both devices.
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    for (int level : {2, 3})
    {
        SCOPED_TRACE("graphics level " + std::to_string(level));
        RunOnDevice(level);
        // A fatal failure on one device ends the test, while failed EXPECTs let the second device
        // run as well.
        ASSERT_FALSE(HasFatalFailure());
    }
}
} // namespace
} // namespace LayoutSceneTests
