// Real pixels on the OpenGL ES 2.0 and ES 3.0 devices: sprites drawn through the sprite
// renderer with a program that multiplies the vertex colour into "_MainTex"
// (bound from the renderer's property block), alone and as one batch.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Graphics/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Graphics/Tests/TextureDrawSupport.h"

namespace
{
using namespace spritetest;

// Draws tinted white sprites into a 64 x 64 frame on a real OpenGL ES device and compares the
// pixels read back. SetUp starts the device and builds this program, whose two stages share one
// text and are picked by the VERTEX and FRAGMENT defines. Each test prepares its sprites, then
// passes a draw step to Frame, which clears, binds the program, runs the step and captures the
// result before the frame ends. Draw counts are read inside that step, since Frame resets the
// counters just before it. The whole set runs once for each graphics level.
const char kTintedSprite[] = "!!GLES"
                             "#ifdef VERTEX\n"
                             "attribute vec4 _glesVertex;\n"
                             "attribute vec4 _glesColor;\n"
                             "attribute vec4 _glesMultiTexCoord0;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\n"
                             "varying lowp vec4 tint;\n"
                             "varying highp vec2 uv;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor;"
                             " uv = _glesMultiTexCoord0.xy; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "uniform sampler2D _MainTex;\n"
                             "varying lowp vec4 tint;\n"
                             "varying highp vec2 uv;\n"
                             "void main() { gl_FragColor = texture2D(_MainTex, uv) * tint; }\n"
                             "#endif\n";

class SpriteRendererDrawGLTest : public SpriteRendererTest, public ::testing::WithParamInterface<int>
{
protected:
    // With an identity camera, clip space -1 to 1 covers 64 pixels, so one world unit is 32 pixels
    // and x = 0 falls at pixel 32.
    static constexpr int kSize = 64;

    void SetUp() override
    {
        SpriteRendererTest::SetUp();
        // The cache folder is set before the device starts and the program is created, so both
        // already run with the temporary folder. TearDown clears the setting.
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        // An assertion failing inside Start would only leave Start. The wrapper ends SetUp too,
        // before the device pointer is used.
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, GetParam()));
        m_GL = m_Scope.Device();
        // The program text is adapted to the level under test. The call also fills m_Status, from
        // which the size of the value buffer and the parameters bound in Frame are taken.
        m_Program.reset(m_GL->CreateGpuProgram(texturetest::ProgramTextForLevel(kTintedSprite, GetParam()).c_str(), m_Status));
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
        // The size is known only once the program has been created. The buffer starts as zeros,
        // with 16 bytes to spare.
        m_Values.assign(static_cast<size_t>(m_Status.GetParameters().GetValuesSize()) + 16, 0);
    }
    void TearDown() override
    {
        // Textures hold device objects: they go while the device is there.
        m_Program.reset();
        SpriteRendererTest::TearDown();
        // The device stops only after the program and the base fixture's objects are gone. m_GL
        // merely points at the scope's device, so it is cleared along with it.
        m_Scope.Stop(GetActiveGfxDevice());
        m_GL = nullptr;
        SetProgramBinaryCacheBaseFolder("");
    }

    // A 4 x 4 white texture uploaded to the device.
    Texture2D& WhiteTexture()
    {
        Texture2D& texture = NewTexture(4, 4);
        std::memset(texture.GetRawImageData(), 255, 4 * 4 * 4);
        // The upload takes the pixels as they are now, so it has to come after the fill of 4 x 4
        // texels of four bytes each.
        texture.UpdateImageData();
        return texture;
    }

    // Clears to blue, sets the tinting program and identity camera, runs
    // `draw`, reads back.
    template<class Draw>
    std::vector<uint8_t> Frame(Draw draw)
    {
        m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
        m_GL->BeginFrame();
        m_GL->Clear(7, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
        // View and projection are both identity, so a sprite's world position is its clip
        // position. The pixel numbers in the tests depend on this.
        m_GL->SetViewMatrix(Matrix4x4f::Identity());
        m_GL->SetProjectionMatrix(Matrix4x4f::Identity());
        GpuShaderPrograms programs;
        // The one GLES program holds both stages and goes into the vertex slot. The slots take raw
        // pointers to fixture members, so m_Program, m_Status and m_Values must stay in place, and
        // m_Values must not be resized, while the frame is drawn.
        programs.programs[kShaderVertex] = m_Program.get();
        programs.params[kShaderVertex] = &m_Status.GetParameters();
        programs.values[kShaderVertex] = m_Values.data();
        m_GL->SetShadersRenderThread(programs);
        // Reset after the set-up calls, so a count read at the end of the draw step covers that
        // step alone.
        m_GL->GetStats().ClearCounters();
        draw();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        // Read back before EndFrame, into 64 * 64 * 4 = 16384 bytes. This is an EXPECT because
        // gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(m_GL->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        m_GL->EndFrame();
        return pixels;
    }

    // Leaves alpha out, so the comparisons are on red, green and blue alone.
    static std::vector<int> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }
    // Allows a difference of one step per channel for rounding on the device. Both lists must hold
    // at least three values.
    static void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected, const char* what)
    {
        for (size_t i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(actual[i] - expected[i]), 1) << what << " channel " << i << ": " << actual[i] << " vs " << expected[i];
    }

    // Members are destroyed in reverse order, so the scope, declared first, outlives the program
    // even if that was not released earlier.
    GLESDeviceScope m_Scope;
    TestSupport::TempDirectory m_CacheFolder{"orvel-sprite-renderer-draw"};
    GfxDeviceGLES20* m_GL = nullptr;
    GpuProgramCreateStatus m_Status;
    std::unique_ptr<GpuProgram> m_Program;
    std::vector<uint8_t> m_Values;
};

TEST_P(SpriteRendererDrawGLTest, AWhiteSpriteTintedRedShowsRedOnTheClearColour)
{
    Texture2D& texture = WhiteTexture();
    Sprite& sprite = NewSprite(&texture, 1.0F, 1.0F);
    SpriteRenderer& renderer = SpriteObject("red", &sprite);
    renderer.SetColor(ColorRGBA(1, 0, 0, 1));
    const ChannelAssigns channels = SpriteChannels();
    const std::vector<uint8_t> pixels = Frame([&] {
        // The world matrix is read from the transform info, so the refresh comes first, and the
        // device needs that matrix before Render issues the draw.
        renderer.RefreshTransformAndBounds();
        m_GL->SetWorldMatrixAndType(renderer.GetTransformInfo().worldMatrix, renderer.GetTransformInfo().transformType);
        renderer.Render(0, channels);
    });
    // The sprite is one unit wide around the origin, which is pixels 16 to 48 on both axes. The
    // centre lies inside; column 4 and row 58 lie outside.
    ExpectNear(PixelAt(pixels, 32, 32), {255, 0, 0}, "centre");
    ExpectNear(PixelAt(pixels, 4, 32), {0, 0, 255}, "beside the sprite");
    ExpectNear(PixelAt(pixels, 32, 58), {0, 0, 255}, "above the sprite");
}

TEST_P(SpriteRendererDrawGLTest, ThreeTintedSpritesInOneBatchAreOneDrawWithEachColourInPlace)
{
    Texture2D& texture = WhiteTexture();
    Sprite& sprite = NewSprite(&texture, 0.4F, 0.4F);
    const struct
    {
        float x;
        ColorRGBA tint;
        int pixelX;
        // The pixel is (x + 1) * 32 rounded: -0.6 gives 12.8, so 13, and 0.6 gives 51.2, so 51.
        std::vector<int> expected;
    } sprites[] = {{-0.6F, {1, 0, 0, 1}, 13, {255, 0, 0}}, {0.0F, {0, 1, 0, 1}, 32, {0, 255, 0}}, {0.6F, {1, 1, 0, 1}, 51, {255, 255, 0}}};
    std::vector<BatchInstanceData> entries;
    for (const auto& s : sprites)
    {
        SpriteRenderer& renderer = SpriteObject("tinted", &sprite);
        renderer.SetColor(s.tint);
        Matrix4x4f at = Matrix4x4f::Identity();
        // Element (0, 3) is the x translation. Each entry carries its own matrix, which is why
        // this test sets no world matrix on the device.
        at.Get(0, 3) = s.x;
        entries.push_back(EntryOf(renderer, at));
    }
    const ChannelAssigns channels = SpriteChannels();
    // Starts at -1 so that a draw step that did not run cannot pass for a count.
    int drawCalls = -1;
    const std::vector<uint8_t> pixels = Frame([&] {
        SpriteRenderer::RenderBatch(entries.data(), entries.size(), channels);
        drawCalls = m_GL->GetStats().drawCalls;
    });
    EXPECT_EQ(drawCalls, 1);
    for (const auto& s : sprites)
        ExpectNear(PixelAt(pixels, s.pixelX, 32), s.expected, "sprite centre");
    // A width of 0.4 puts the first sprite at -0.8 to -0.4 and the second at -0.2 to 0.2. Pixel 22
    // is at about -0.3, in the gap between them; row 50 is at about 0.58, above the upper edge at
    // 0.2.
    ExpectNear(PixelAt(pixels, 22, 32), {0, 0, 255}, "between the first two");
    ExpectNear(PixelAt(pixels, 32, 50), {0, 0, 255}, "above the middle one");
}

// A sprite whose last index is one past its four vertices: not drawn at all
// (on ES 3.0 the index would read past the vertices the chunk uploaded), so
// its frame is the clear colour alone, byte for byte, with one error; a good
// sprite drawn after it in the same frame shows as ever.
TEST_P(SpriteRendererDrawGLTest, ASpriteWithAnIndexPastItsVerticesLeavesTheFrameAsCleared)
{
    Texture2D& texture = WhiteTexture();
    Sprite& bad = NewSprite(&texture, 1.0F, 1.0F);
    bad.GetRenderData().indices = {0, 1, 2, 0, 2, 4};
    Sprite& good = NewSprite(&texture, 0.4F, 0.4F);
    SpriteRenderer& badRenderer = SpriteObject("bad", &bad);
    badRenderer.SetColor(ColorRGBA(1, 0, 0, 1));
    SpriteRenderer& goodRenderer = SpriteObject("good", &good);
    goodRenderer.SetColor(ColorRGBA(0, 1, 0, 1));
    const ChannelAssigns channels = SpriteChannels();
    auto draw = [&](SpriteRenderer& renderer) {
        renderer.RefreshTransformAndBounds();
        m_GL->SetWorldMatrixAndType(renderer.GetTransformInfo().worldMatrix, renderer.GetTransformInfo().transformType);
        renderer.Render(0, channels);
    };
    // An empty draw step gives the reference frame from the same device. The log is cleared after
    // it, so only errors from the bad sprite's draw are counted.
    const std::vector<uint8_t> cleared = Frame([] {});
    m_Log.Clear();
    int drawCalls = -1;
    const std::vector<uint8_t> badFrame = Frame([&] {
        draw(badRenderer);
        drawCalls = m_GL->GetStats().drawCalls;
    });
    EXPECT_EQ(drawCalls, 0);
    EXPECT_TRUE(badFrame == cleared) << "the bad sprite drew something";
    ASSERT_EQ(m_Log.Errors().size(), 1u);
    EXPECT_NE(m_Log.Errors()[0].find("Sprite '' has an index past its 4 vertices; sprite not drawn"), std::string::npos)
        << m_Log.Errors()[0];

    // The bad sprite is drawn a second time and is expected to log again. Clearing here makes the
    // final count of 1 mean one error from it and none from the good sprite.
    m_Log.Clear();
    const std::vector<uint8_t> both = Frame([&] {
        draw(badRenderer);
        draw(goodRenderer);
        drawCalls = m_GL->GetStats().drawCalls;
    });
    EXPECT_EQ(drawCalls, 1);
    ExpectNear(PixelAt(both, 32, 32), {0, 255, 0}, "the good sprite");
    ExpectNear(PixelAt(both, 8, 32), {0, 0, 255}, "where only the bad sprite would be");
    EXPECT_EQ(m_Log.Errors().size(), 1u);
}

// Level 2 is the ES 2.0 device, level 3 the ES 3.0 device: the same pixels from both.
INSTANTIATE_TEST_SUITE_P(GraphicsLevels, SpriteRendererDrawGLTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
} // namespace
