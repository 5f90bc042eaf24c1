// Real pixels from the OpenGL ES 2.0 and ES 3.0 devices: an overlay canvas
// drawn by the canvas manager's overlay hook through the canvas's own
// "UI/Default" shader. A quad of another material overlapping an earlier one
// draws on top, a mask clips its child to its own rectangle through the
// stencil, a group's alpha fades its element, and both devices give the same
// bytes; also when nothing clears the frame before the canvas, so that the
// back buffer's own frame-start clear comes at the canvas's first draw.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelProbes.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Tests/CanvasRendererTestSupport.h"

namespace
{
constexpr int kCanvasPixelSize = 64;

class CanvasDrawPixelTest : public canvastest::CanvasRendererSceneTest
{
protected:
    // The camera classes keep the window rectangle the overlay is fitted to.
    void RegisterMoreClassCallbacks() override
    {
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CanvasRendererSceneTest::SetUp();
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kCanvasPixelSize, kCanvasPixelSize));
    }
    void TearDown() override
    {
        CanvasRendererSceneTest::TearDown();
        SetProgramBinaryCacheBaseFolder("");
    }

    // A 4 x 4 white texture: the shader multiplies it with the vertex colour.
    Texture2D& WhiteTexture()
    {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(4, 4, RGBA32, 0, 1));
        std::memset(texture.GetRawImageData(), 255, 4 * 4 * 4);
        texture.UpdateImageData();
        return texture;
    }
    CanvasRenderer& Coloured(const char* name, Transform& parent, float x, float y, float size, PackedColorRGBA color,
                             Material& material, Texture2D& texture)
    {
        CanvasRenderer& renderer = MakeRenderer(name, parent, Quad(x, y, size, size, color));
        renderer.SetMaterial(&material, &texture);
        return renderer;
    }

    // The scene on a device of the level: canvas space runs from -32 to 32
    // on both axes around the window's centre. Returns the back buffer, row
    // 0 at the bottom.
    std::vector<uint8_t> RenderScene(int level, bool clearFirst)
    {
        std::vector<uint8_t> pixels(kCanvasPixelSize * kCanvasPixelSize * 4, 0);
        // Shaders build their passes for the device they first meet: the
        // scene is made anew for each one.
        DestroySceneObjects();
        GfxDevice* previous = GetActiveGfxDevice();
        GLESDeviceScope scope;
        scope.Start(kCanvasPixelSize, level);
        if (HasFatalFailure())
            return pixels;
        MapDefaultShader();
        Texture2D& white = WhiteTexture();
        Material& opaque = MakeUIMaterial("Opaque");
        Material& over = MakeUIMaterial("Over");
        Material& clipped = MakeUIMaterial("Clipped");
        // What the script side's stencil materials do for a mask's children:
        // draw where the stencil equals the mask's reference.
        clipped.SetFloat(FastPropertyName("_Stencil"), 1.0F);
        clipped.SetFloat(FastPropertyName("_StencilComp"), 3.0F);
        clipped.SetFloat(FastPropertyName("_StencilReadMask"), 1.0F);

        Canvas& canvas = MakeCanvas("Canvas");
        Transform& root = TransformOf(canvas);
        // Red, then a blue one of another material overlapping it, then red again
        // apart: both reds sort into one batch before the blue.
        Coloured("Red", root, -28, -28, 24, PackedColorRGBA(255, 0, 0, 255), opaque, white);
        Coloured("Blue", root, -12, -12, 16, PackedColorRGBA(0, 0, 255, 255), over, white);
        Coloured("RedAgain", root, 20, -30, 8, PackedColorRGBA(255, 0, 0, 255), opaque, white);
        // A mask over (-28..-12, 12..28) with a green child reaching beyond it.
        CanvasRenderer& mask = Coloured("Mask", root, -28, 12, 16, PackedColorRGBA(255, 255, 255, 255), opaque, white);
        mask.SetIsMask(true);
        Coloured("Child", TransformOf(mask), -32, 8, 24, PackedColorRGBA(0, 255, 0, 255), clipped, white);
        // A white quad faded to half by its group.
        RectTransform& faded = MakeRect("Faded", &root, false);
        CanvasGroup& group = Make<CanvasGroup>();
        group.SetAlpha(0.5F);
        faded.GetGameObject().AddComponentInternal(&group);
        Coloured("Grey", faded, 12, 12, 16, PackedColorRGBA(255, 255, 255, 255), opaque, white);
        canvas.FitToScreen(true);

        GfxDeviceGLES20& device = *scope.Device();
        device.BeginFrame();
        device.SetViewport(GfxIntRect{0, 0, kCanvasPixelSize, kCanvasPixelSize});
        if (clearFirst)
            device.Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        device.GetStats().ClearCounters();
        GetModuleLoopHooks().canvasDrawOverlays();
        m_DrawCalls = device.GetStats().drawCalls;
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kCanvasPixelSize, kCanvasPixelSize, pixels.data()));
        device.EndFrame();
        DestroySceneObjects();
        scope.Stop(previous);
        return pixels;
    }

    // The scene's probes on both devices, with or without a clear before the canvas.
    void CheckBothDevices(bool clearFirst);

    TestSupport::TempDirectory m_CacheFolder{"orvel-canvas-draw"};
    int m_DrawCalls = -1;
};
} // namespace

void CanvasDrawPixelTest::CheckBothDevices(bool clearFirst)
{
    std::vector<uint8_t> byLevel[2];
    for (int level : {2, 3})
    {
        SCOPED_TRACE("graphics level " + std::to_string(level));
        const std::vector<uint8_t> pixels = RenderScene(level, clearFirst);
        ASSERT_FALSE(HasFatalFailure());
        // Window pixel = canvas position + 32.
        ExpectPixelProbes(pixels, kCanvasPixelSize,
                          {
                              {10, 10, 255, 0, 0, "the first red quad"},
                              {24, 24, 0, 0, 255, "the blue quad over the red one"},
                              {34, 34, 0, 0, 255, "the blue quad alone"},
                              {55, 5, 255, 0, 0, "the red quad batched with the first"},
                              {10, 52, 0, 255, 0, "the child inside its mask"},
                              {26, 52, 0, 0, 0, "the child beyond its mask"},
                              {2, 42, 0, 0, 0, "the child below and left of its mask"},
                              {52, 52, 128, 128, 128, "the quad at half alpha"},
                              {60, 60, 0, 0, 0, "the clear colour"},
                          });
        // Reds, blue, mask, child, unmask, grey: the grey shares the reds'
        // material but overlaps nothing of another, so it joins their batch.
        EXPECT_EQ(m_DrawCalls, 5);
        byLevel[level - 2] = pixels;
    }
    EXPECT_TRUE(byLevel[0] == byLevel[1]) << "the two devices drew different bytes";
}

TEST_F(CanvasDrawPixelTest, OverlapsMasksAndGroupsShowTheSameOnBothDevices)
{
    CheckBothDevices(true);
}

// The frame's first draw is the mask's (its stencil material sorts first):
// the pending clear of the back buffer must leave the mask's stencil writes
// in force.
TEST_F(CanvasDrawPixelTest, TheFramesFirstDrawKeepsItsStencilStateWhenTheBackBufferIsClearedForIt)
{
    CheckBothDevices(false);
}

namespace
{
// Two passes over the same quad: the vertex colour, then green from a pass
// that requires soft vegetation.
#define ORVEL_TEST_CANVAS_PASS(tags, colour)                                                         \
    "  Pass {\n" tags "   Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"                         \
    "#ifdef VERTEX\n"                                                                                \
    "attribute vec4 _glesVertex;\n"                                                                  \
    "attribute vec4 _glesColor;\n"                                                                   \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                       \
    "varying lowp vec4 tint;\n"                                                                      \
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; }\n"           \
    "#endif\n"                                                                                       \
    "#ifdef FRAGMENT\n"                                                                              \
    "varying lowp vec4 tint;\n"                                                                      \
    "void main() { gl_FragColor = " colour "; }\n"                                                   \
    "#endif\n"                                                                                       \
    "\" } }\n  }\n"
const char kSoftVegetationPassShader[] =
    "Shader \"Test/CanvasSoftVegetationPass\" {\n"
    " SubShader {\n"
    "  Cull Off Lighting Off ZWrite Off ZTest Always Fog { Mode Off }\n" ORVEL_TEST_CANVAS_PASS("", "tint")
        ORVEL_TEST_CANVAS_PASS("   Tags { \"RequireOptions\" = \"SoftVegetation\" }\n", "vec4(0.0, 1.0, 0.0, 1.0)")
    " }\n"
    "}\n";
#undef ORVEL_TEST_CANVAS_PASS
} // namespace

// The quality level has soft vegetation off (no quality settings): the
// overlay draws the quad with its first pass only.
TEST_F(CanvasDrawPixelTest, APassThatTheQualityLevelLeavesOutIsNotDrawn)
{
    DestroySceneObjects();
    GfxDevice* previous = GetActiveGfxDevice();
    GLESDeviceScope scope;
    ASSERT_NO_FATAL_FAILURE(scope.Start(kCanvasPixelSize, 2));
    Material* material = Material::CreateWithShader(&MakeShader(kSoftVegetationPassShader), 0);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->GetPassCount(), 2);
    Canvas& canvas = MakeCanvas("Canvas");
    MakeRenderer("Red", TransformOf(canvas), Quad(-16, -16, 32, 32, PackedColorRGBA(255, 0, 0, 255)), material);
    canvas.FitToScreen(true);

    GfxDeviceGLES20& device = *scope.Device();
    device.BeginFrame();
    device.SetViewport(GfxIntRect{0, 0, kCanvasPixelSize, kCanvasPixelSize});
    device.Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    device.GetStats().ClearCounters();
    GetModuleLoopHooks().canvasDrawOverlays();
    const int drawCalls = device.GetStats().drawCalls;
    std::vector<uint8_t> pixels(kCanvasPixelSize * kCanvasPixelSize * 4, 0);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, kCanvasPixelSize, kCanvasPixelSize, pixels.data()));
    device.EndFrame();
    DestroySceneObjects();
    scope.Stop(previous);

    EXPECT_EQ(drawCalls, 1);
    ExpectPixelProbes(pixels, kCanvasPixelSize,
                      {
                          {32, 32, 255, 0, 0, "the quad in its first pass's colour"},
                          {4, 4, 0, 0, 0, "the clear colour"},
                      });
}
