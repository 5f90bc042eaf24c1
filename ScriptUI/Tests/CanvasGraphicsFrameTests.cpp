// The canvas graphics in the real player loop: a scene written by our scene
// writer holds an overlay canvas with a nine-sliced image of a 64 x 64 PNG
// sprite with 8-pixel borders, a text in DejaVu Sans (a dynamic font with
// its material) with a shadow, a raw image of a 4 x 4 texture, and, on an
// inactive object, an image and a text whose stored settings are out of
// range. Loaded through the persistent manager, the out-of-range settings
// come back repaired; run by PlayerLoop on the OpenGL ES 2.0 and 3.0
// devices, the read-back shows the image's corners unstretched, the glyphs
// inside the text's rect with their shadow at its offset, and the raw
// image's texels.
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelProbes.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Effects/UIVertexEffects.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/RawImage.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/TestSupport/UISceneFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace CanvasGraphicsFrameTests
{
using namespace UITestScene;
// Side of the square frame in pixels. It is also the row stride of the read-back, so Capture,
// BoxOf and the probes must all use the same value. The positions in the checks are written out
// for 128 and have to be worked out anew if it changes.
constexpr int kFrame = 128;
// The shadow's offset, shared by the scene and the checks: 3 pixels to the right and, as y counts
// upwards in the read-back, 3 pixels down.
constexpr int kShadowX = 3;
constexpr int kShadowY = -3;

namespace
{
// The sprite's picture: red 8 x 8 corners, green edges, a blue centre.
std::vector<uint8_t> SlicedSpritePng()
{
    // Size and border must agree with the rect and border WriteScene gives the sprite, otherwise
    // the slices would cut through the colours.
    constexpr int kSize = 64;
    constexpr int kBorder = 8;
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // Both flags set is a corner, exactly one an edge, none the centre: (3, 60) is red,
            // (3, 30) green, (30, 30) blue. The picture is the same when mirrored or flipped, so
            // the row order of the PNG makes no difference to the probes.
            const bool edgeX = x < kBorder || x >= kSize - kBorder;
            const bool edgeY = y < kBorder || y >= kSize - kBorder;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = edgeX && edgeY ? 255 : 0;
            p[1] = edgeX != edgeY ? 255 : 0;
            p[2] = !edgeX && !edgeY ? 255 : 0;
            p[3] = 255;
        }
    // libpng's simplified API wants the structure zeroed, with its version set, before any call.
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer the call only works out the size the file needs; the second call does the
    // writing. Either failure gives an empty vector, which WriteScene asserts against.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) == 0)
        return {};
    std::vector<uint8_t> file(size);
    if (png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr) == 0)
        return {};
    // The second call puts the number of bytes really written into size, so any surplus at the end
    // is cut off.
    file.resize(size);
    return file;
}

// The raw image's texels, (x, y) from the bottom left.
ColorRGBA RawTexel(int x, int y)
{
    // Red marks the even columns, blue the right half, green the upper half: (0, 0) is pure red,
    // (3, 2) is green and blue. No two columns share a colour pair, so a mirrored, flipped or
    // shifted image fails the probes. Channels are 0 or 1 only, which leaves nothing to round in 8
    // bits.
    return ColorRGBA(x % 2 == 0 ? 1.0F : 0.0F, y >= 2 ? 1.0F : 0.0F, x >= 2 ? 1.0F : 0.0F, 1.0F);
}

// Writes the scene once, then loads and draws that same file on each device, so both devices are
// held to identical expectations.
class CanvasGraphicsFrameTest : public SceneFileFixture
{
protected:
    CanvasGraphicsFrameTest() : SceneFileFixture("canvas-graphics-frame", "canvas-graphics-programs", kFrame) {}

    // Builds the whole scene in memory and writes it as the last step. A failed assertion returns
    // early with no file written, which is why the test calls this inside ASSERT_NO_FATAL_FAILURE.
    void WriteScene()
    {
        SceneFileBuilder scene;
        // The sprite: its texture decoded from the PNG file's bytes.
        const std::vector<uint8_t> png = SlicedSpritePng();
        ASSERT_FALSE(png.empty());
        auto* spriteTexture = SceneFileBuilder::Make<Texture2D>();
        scene.Keep(*spriteTexture);
        ASSERT_TRUE(LoadImageIntoTexture(*spriteTexture, png.data(), png.size(), false));
        ASSERT_EQ(spriteTexture->GetDataWidth(), 64);
        spriteTexture->SetFilterMode(0);
        scene.Add(*spriteTexture);
        // The leading :: picks the engine's native class; the script-side type is E::Sprite, and
        // ScriptOf makes the step from one to the other further down.
        auto* sprite = SceneFileBuilder::Make<::Sprite>();
        scene.Keep(*sprite);
        sprite->SetRect(Rectf(0.0F, 0.0F, 64.0F, 64.0F));
        // The same 8 pixels as kBorder in SlicedSpritePng, equal on all four sides.
        sprite->SetBorder(Vector4f(8, 8, 8, 8));
        // Matches the canvas's usual 100 reference pixels per unit, so one sprite pixel covers one
        // canvas unit and the borders come out 8 pixels wide in the frame.
        sprite->SetPixelsToUnits(100.0F);
        // The sprite uses its whole texture, so the texture rect equals the rect set above.
        sprite->GetRenderData().textureRect = Rectf(0.0F, 0.0F, 64.0F, 64.0F);
        sprite->GetRenderData().texture = spriteTexture;
        scene.Add(*sprite);

        // The raw image's texture.
        auto* rawTexture = SceneFileBuilder::Make<Texture2D>();
        scene.Keep(*rawTexture);
        ASSERT_TRUE(rawTexture->InitTexture(4, 4, RGBA32, 0, 1));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                rawTexture->SetPixel(0, x, y, RawTexel(x, y));
        rawTexture->UpdateImageData();
        rawTexture->SetFilterMode(0);
        scene.Add(*rawTexture);

        // DejaVu Sans as a dynamic font, with the canvas font shader's material over its texture.
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration. A font file that cannot be opened gives an empty vector, caught by the next
        // assertion, so the test needs DejaVu Sans installed at this path.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        auto* fontTexture = SceneFileBuilder::Make<Texture2D>();
        scene.Keep(*fontTexture);
        // No glyph is put into this small texture here: the scene file carries no glyph pictures,
        // and whatever the frame shows has to come from the font data after loading.
        ASSERT_TRUE(fontTexture->InitTexture(4, 4, Alpha8, 0, 1));
        scene.Add(*fontTexture);
        auto* fontShader = SceneFileBuilder::Make<Shader>();
        scene.Keep(*fontShader);
        ASSERT_TRUE(fontShader->SetScriptText(kCanvasDefaultFontShaderText));
        scene.Add(*fontShader);
        Material* fontMaterial = Material::CreateWithShader(fontShader, 0);
        ASSERT_NE(fontMaterial, nullptr);
        scene.Keep(*fontMaterial);
        fontMaterial->SetTexture(FastPropertyName("_MainTex"), fontTexture);
        scene.Add(*fontMaterial);
        auto* font = SceneFileBuilder::Make<::Font>();
        scene.Keep(*font);
        font->SetName("DejaVu Sans");
        font->SetConvertCase(::Font::kDynamicFont);
        font->SetFontSize(16);
        // Ascent and line spacing are fractions of the font size 16 set above, about 14.85 and
        // exactly 18.625, and have to change along with it.
        font->SetAscent(16.0F * 1901.0F / 2048.0F);
        font->SetLineSpacing(16.0F * 2384.0F / 2048.0F);
        font->GetFontNames().push_back("DejaVu Sans");
        // The font file's bytes go into the scene itself, so the loaded font has its outlines at
        // hand.
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->SetTexture(PPtr<Texture>(fontTexture));
        font->SetMaterial(PPtr<Material>(fontMaterial));
        scene.Add(*font);

        // The elements below are placed by their centre's offset from the middle of the frame,
        // (64, 64). The image at (-32, 32) is thus centred on (32, 96), and half of 48 to each
        // side gives x 8..56 and y 72..120.
        GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);

        // The image 48 x 48 at the top left: x 8..56, y 72..120 in the frame.
        GameObject& imageObject = AddElement(scene, "Image", overlay, Vector2f(-32, 32), Vector2f(48, 48));
        auto* image = AddScript<ScriptUI::Image>(scene, imageObject, "Image");
        ASSERT_NE(image, nullptr);
        // The script fields are written directly rather than through setters, so the file holds
        // just these values.
        image->sourceSprite = ScriptOf<E::Sprite>(sprite);
        image->drawMode = static_cast<int32_t>(ScriptUI::ImageDrawMode::NineSlice);

        // The raw image 32 x 32 at the top right: x 80..112, y 80..112.
        GameObject& rawObject = AddElement(scene, "Raw", overlay, Vector2f(32, 32), Vector2f(32, 32));
        auto* raw = AddScript<ScriptUI::RawImage>(scene, rawObject, "RawImage");
        ASSERT_NE(raw, nullptr);
        raw->texture = ScriptOf<E::Texture>(rawTexture);

        // The text 120 x 40 along the bottom: x 4..124, y 8..48; white with a blue shadow.
        GameObject& textObject = AddElement(scene, "Text", overlay, Vector2f(0, -36), Vector2f(120, 40));
        auto* text = AddScript<ScriptUI::Text>(scene, textObject, "Text");
        ASSERT_NE(text, nullptr);
        text->fontSettings.font = ScriptOf<E::Font>(font);
        text->fontSettings.fontSize = 28;
        // The glyph check in RunOnDevice relies on this alignment: it expects the text centred
        // about x 64.
        text->fontSettings.alignment = 4;
        text->text = S("HIT");
        auto* shadow = AddScript<ScriptUI::Shadow>(scene, textObject, "Shadow");
        ASSERT_NE(shadow, nullptr);
        shadow->shadowColor = E::Color{0.0F, 0.0F, 1.0F, 1.0F};
        shadow->shadowOffset = E::Vector2{static_cast<float>(kShadowX), static_cast<float>(kShadowY)};

        // Settings no setter would have stored, as damaged or older data holds them.
        GameObject& repairs = scene.MakeGameObject("Repairs", Vector3f(0, 0, 0), false, RectTransform::kClassID);
        SceneFileBuilder::SetParent(repairs, overlay);
        scene.AddComponent<CanvasRenderer>(repairs);
        auto* repairedImage = AddScript<ScriptUI::Image>(scene, repairs, "Image");
        ASSERT_NE(repairedImage, nullptr);
        // A valid fill kind that gives the next line its meaning: whether a start is in range
        // depends on the kind, so the two have to be looked at together when loaded.
        repairedImage->fillKind = static_cast<int32_t>(ScriptUI::ImageFillKind::AlongY);
        repairedImage->fillStart = 2;
        repairedImage->fillFraction = 1.5F;
        // Active itself but the child of an inactive object, so it stays inactive in the hierarchy
        // and adds nothing to the frame, while its stored settings are still loaded.
        GameObject& repairedTextObject = scene.MakeGameObject("RepairedText", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        SceneFileBuilder::SetParent(repairedTextObject, repairs);
        scene.AddComponent<CanvasRenderer>(repairedTextObject);
        auto* repairedText = AddScript<ScriptUI::Text>(scene, repairedTextObject, "Text");
        ASSERT_NE(repairedText, nullptr);
        // The three sizes lie outside 0..300 on either side: 500 and 301 come back as 300, -3 as
        // 0. The 301 probes the upper limit by a single step.
        repairedText->fontSettings.fontSize = 500;
        repairedText->fontSettings.autoSizeMin = -3;
        repairedText->fontSettings.autoSizeMax = 301;

        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        ::Camera& camera = scene.AddComponent<::Camera>(cameraObject);
        camera.SetOrthographic(true);
        // Half the frame's height, so one world unit of this camera is one pixel.
        camera.SetOrthographicSize(kFrame / 2);
        camera.SetClearFlags(::Camera::kClearSolidColor);
        // The black background is what the probe beside the image reads, and it keeps empty pixels
        // out of both the glyph and the shadow test.
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        ASSERT_TRUE(scene.Write(m_Folder.File("canvas.scene")));
    }
    // Reads the frame back as four bytes per pixel, rows from the bottom up. A failed read is
    // recorded with EXPECT_TRUE, because a function that returns a value cannot use the ASSERT_
    // macros; the pixels then start out as zeros.
    std::vector<uint8_t> Capture(GLESDeviceScope& scope)
    {
        std::vector<uint8_t> pixels(kFrame * kFrame * 4, 0);
        EXPECT_TRUE(scope.Device()->CaptureScreenshot(0, 0, kFrame, kFrame, pixels.data()));
        return pixels;
    }
    // Moves the test's clock on by a sixtieth of a second before the loop runs, so time passes in
    // equal steps whatever the machine's speed.
    void Frame()
    {
        m_RealTime.now += 1.0 / 60.0;
        EXPECT_TRUE(PlayerLoop());
    }

    // The box of the frame's pixels that pass the test, within the area.
    struct Box
    {
        // Starts inside out, so the first matching pixel sets all four sides. With a count of 0
        // the sides mean nothing. x1 and y1 are the last matching pixels themselves, not one past
        // them.
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        int count = 0;
    };
    // The area's upper bounds are excluded, and it must lie within the frame since the index is
    // not checked. The test sees red, green and blue but not alpha.
    template<class Test>
    static Box BoxOf(const std::vector<uint8_t>& pixels, int ax0, int ay0, int ax1, int ay1, Test test)
    {
        Box box;
        for (int y = ay0; y < ay1; ++y)
            for (int x = ax0; x < ax1; ++x)
            {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * kFrame + x) * 4];
                if (!test(p[0], p[1], p[2]))
                    continue;
                ++box.count;
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
        return box;
    }

    // Expects only the bad values to change: the valid fill kind survives, while the start, the
    // fraction and the font sizes are brought to the nearest value or default their setting
    // allows.
    void CheckRepairs()
    {
        Ref<ScriptUI::Image> image = ComponentOf<ScriptUI::Image>("Repairs");
        Ref<ScriptUI::Text> text = ComponentOf<ScriptUI::Text>("RepairedText");
        ASSERT_TRUE(image && text);
        EXPECT_EQ(image->get_fillKind(), static_cast<int32_t>(ScriptUI::ImageFillKind::AlongY));
        EXPECT_EQ(image->get_fillStart(), 0) << "a vertical fill has no start 2";
        EXPECT_EQ(image->get_fillFraction(), 1.0F);
        EXPECT_EQ(text->get_fontSize(), 300);
        EXPECT_EQ(text->get_autoSizeMin(), 0);
        EXPECT_EQ(text->get_autoSizeMax(), 300);
    }

    // Loads the scene, checks the stored settings, then draws and compares a single capture. The
    // body is a lambda, so a failed assertion in it leaves only the lambda; the test looks at
    // HasFatalFailure afterwards.
    void RunOnDevice(int level)
    {
        RunOnCanvasDevice(kFrame, level, [&](GLESDeviceScope& scope) {
            LoadScene("canvas.scene");
            // A fatal failure inside LoadScene returns from LoadScene alone, so it is asked for
            // here before the loaded objects are used.
            if (HasFatalFailure())
                return;
            CheckRepairs();
            Ref<ScriptUI::Text> text = ComponentOf<ScriptUI::Text>("Text");
            ASSERT_TRUE(text);
            EXPECT_EQ(Durnex::StringToUtf8(text->get_text()), "HIT");
            ASSERT_TRUE(text->get_font());
            EXPECT_TRUE(text->get_font()->get_dynamic());

            Frame();
            Frame();
            const std::vector<uint8_t> pixels = Capture(scope);
            // The nine slices keep the sprite's 8-pixel corners in the 48-pixel
            // image; stretched, a corner would be 6 pixels.
            ExpectPixelProbes(pixels, kFrame,
                              {
                                  {9, 73, 255, 0, 0, "bottom-left corner"},
                                  {15, 79, 255, 0, 0, "bottom-left corner, its far pixel"},
                                  {16, 75, 0, 255, 0, "bottom edge just past the corner"},
                                  {55, 119, 255, 0, 0, "top-right corner"},
                                  {48, 113, 255, 0, 0, "top-right corner, its far pixel"},
                                  {10, 96, 0, 255, 0, "left edge"},
                                  {32, 96, 0, 0, 255, "centre"},
                                  {60, 100, 0, 0, 0, "beside the image"},
                              });
            // The raw image's texels, 8 pixels each.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const ColorRGBA c = RawTexel(x, y);
                    SCOPED_TRACE("texel " + std::to_string(x) + ", " + std::to_string(y));
                    // The raw image starts at 80 and each texel covers 8 pixels, so 84 + 8 * x is
                    // near a texel's middle: texel 3 covers 104..111 and is probed at 108.
                    ExpectPixelProbes(pixels, kFrame,
                                      {{84 + 8 * x, 84 + 8 * y, static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                                        static_cast<int>(c.b * 255), "raw image texel"}});
                }

            // The glyphs: white, inside the text's rect; the shadow: blue, at its offset beneath them.
            const Box glyphs = BoxOf(pixels, 0, 0, kFrame, 64, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
            // Only the lower 64 rows are searched, because the sliced image's blue centre, from y
            // 72 up, would also pass as shadow. Blended pixels at glyph edges, such as (128, 128,
            // 255), pass neither test.
            const Box shade = BoxOf(pixels, 0, 0, kFrame, 64, [](int r, int g, int b) { return b > 200 && r < 60 && g < 60; });
            // The counts are asserted first, as the sides of an empty box would make the
            // comparisons below meaningless.
            ASSERT_GT(glyphs.count, 30) << "the text's glyphs show";
            ASSERT_GT(shade.count, 10) << "the shadow shows";
            EXPECT_GE(glyphs.x0, 4);
            EXPECT_LE(glyphs.x1, 124);
            EXPECT_GE(glyphs.y0, 8);
            EXPECT_LE(glyphs.y1, 48);
            EXPECT_NEAR((glyphs.x0 + glyphs.x1) / 2.0F, 64.0F, 3.0F) << "centred";
            // The glyphs cover part of the shadow, so only its uncovered pixels are blue. Shifted
            // right and down, its rightmost and lowest pixels stay visible, and these sides can be
            // compared with the glyphs' own. One pixel is allowed for softened edges.
            EXPECT_NEAR(shade.x1 - glyphs.x1, kShadowX, 1) << "the shadow reaches past the glyphs on the right";
            EXPECT_NEAR(shade.y0 - glyphs.y0, kShadowY, 1) << "and below them";
            EXPECT_LE(shade.y1, glyphs.y1 + kShadowY + 1) << "but not above them";
            EXPECT_TRUE(LoggedUIExceptions().empty()) << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);

            // Clears the loaded objects while the device still exists, before the next level loads
            // the same file again.
            DeleteLoaded();
        });
    }
};

TEST_F(CanvasGraphicsFrameTest, ALoadedCanvasDrawsItsSlicedImageShadowedTextAndRawImageOnBothDevices)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    // Both levels read the one file written above; a fatal failure on the first stops the test
    // before the second.
    for (int level : {2, 3})
    {
        SCOPED_TRACE("graphics level " + std::to_string(level));
        RunOnDevice(level);
        ASSERT_FALSE(HasFatalFailure());
    }
}
} // namespace
} // namespace CanvasGraphicsFrameTests
