// Real pixels on the OpenGL ES 2.0 and ES 3.0 devices: a MeshFilter and
// MeshRenderer quad drawn through Material::SetPass and the renderer's
// Render, read back.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Graphics/Tests/RendererTestSupport.h"

namespace
{
using namespace renderertest;

// Binds two mesh channels, position and colour, and sets no colour of its own, so what the test
// reads back can only vary across the quad through the mesh's colours.
const char kVertexColorShaderText[] =
    "Shader \"VertexColors\" { SubShader { Pass { BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } } }";

// Each test runs once per parameter, which SetUp hands to the device scope as the graphics level.
// Tests build a quad and a material, then call Draw as often as they change something and compare
// single pixels.
class MeshRendererDrawTest : public RendererTest, public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        RendererTest::SetUp();
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        // A fatal failure inside Start returns from SetUp here with m_GL still null. GoogleTest
        // then skips the test body but still runs TearDown.
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, GetParam()));
        m_GL = m_Scope.Device();
    }
    void TearDown() override
    {
        // Materials, shaders and meshes hold device objects: they go first.
        RendererTest::TearDown();
        // Hands the base fixture's device back to the scope, so m_Device has to outlive
        // RendererTest::TearDown.
        m_Scope.Stop(&*m_Device);
        m_GL = nullptr;
        SetProgramBinaryCacheBaseFolder("");
    }

    // A quad covering the middle half of the target, with a colour per corner.
    Mesh& CentreQuad(const ColorRGBA (&colors)[4])
    {
        // With Draw's identity matrices, -0.5 to 0.5 lands on pixels 16 to 48 of 64: (-0.5 + 1) /
        // 2 * 64 = 16. The sample points in the tests rely on this span.
        Mesh& mesh = NewMesh();
        const Vector3f vertices[] = {{-0.5F, -0.5F, 0}, {0.5F, -0.5F, 0}, {0.5F, 0.5F, 0}, {-0.5F, 0.5F, 0}};
        mesh.SetVertices(vertices, 4);
        mesh.SetColors(colors, 4);
        // Clockwise as seen: the front faces.
        const uint32_t triangles[] = {0, 3, 2, 0, 2, 1};
        mesh.SetTriangles(triangles, 6, 0);
        return mesh;
    }

    // Clears to black, draws the renderer's slot 0 with the material's first pass, reads back.
    std::vector<uint8_t> Draw(MeshRenderer& renderer, Material& material)
    {
        m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
        m_GL->BeginFrame();
        m_GL->Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        m_GL->SetViewMatrix(Matrix4x4f::Identity());
        // Identity view and projection make world positions clip positions, so one world unit is
        // 32 pixels.
        m_GL->SetProjectionMatrix(Matrix4x4f::Identity());
        // Must come before GetTransformInfo is read, so that a SetPosition made since the last
        // Draw counts.
        renderer.RefreshTransformAndBounds();
        m_GL->SetWorldMatrixAndType(renderer.GetTransformInfo().worldMatrix, renderer.GetTransformInfo().transformType);
        const ChannelAssigns* channels = material.SetPass(0, 0);
        // An ASSERT can't be used in a function that returns a value, so the null check below
        // guards the dereference and the frame still ends.
        EXPECT_NE(channels, nullptr);
        if (channels != nullptr)
            renderer.Render(0, *channels);
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        // Read back before EndFrame, while the frame is still open.
        EXPECT_TRUE(m_GL->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        m_GL->EndFrame();
        return pixels;
    }

    static std::vector<int> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Four bytes per pixel, rows packed without padding: (32, 32) starts at (32 * 64 + 32) * 4
        // = 8320. There is no range check, so x and y must stay within 0 to 63.
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    // Allows a difference of one step per channel, for rounding when colours become bytes.
    static void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected, const char* what)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_LE(std::abs(actual[i] - expected[i]), 1) << what << " channel " << i << ": " << actual[i] << " vs " << expected[i];
    }

    GLESDeviceScope m_Scope;
    TestSupport::TempDirectory m_CacheFolder{"orvel-mesh-renderer-draw"};
    GfxDeviceGLES20* m_GL = nullptr;
};

TEST_P(MeshRendererDrawTest, TheQuadShowsThePassColourAndFollowsSetColor)
{
    const ColorRGBA white[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    MeshRenderer& renderer = MeshObject("quad", &CentreQuad(white));
    Material& material = MakeMaterial("Flat");
    material.SetColor(FastPropertyName("_Color"), ColorRGBA(0.8F, 0.4F, 0.2F, 1.0F));
    renderer.SetMaterial(material.GetInstanceID(), 0);

    std::vector<uint8_t> pixels = Draw(renderer, material);
    // 0.8, 0.4 and 0.2 times 255 give 204, 102 and 51.
    ExpectNear(PixelAt(pixels, 32, 32), {204, 102, 51, 255}, "centre");
    ExpectNear(PixelAt(pixels, 4, 4), {0, 0, 0, 255}, "outside the quad");
    ExpectNear(PixelAt(pixels, 20, 44), {204, 102, 51, 255}, "inside, off centre");

    material.SetColor(FastPropertyName("_Color"), ColorRGBA(0.0F, 0.6F, 1.0F, 1.0F));
    // The material isn't assigned again: the new colour has to arrive through SetPass alone.
    pixels = Draw(renderer, material);
    ExpectNear(PixelAt(pixels, 32, 32), {0, 153, 255, 255}, "after SetColor");

    // Moved right by half the target: the centre is now outside the quad.
    TransformOf(renderer.GetGameObject()).SetPosition(Vector3f(1.0F, 0, 0));
    pixels = Draw(renderer, material);
    // The quad now starts at pixel 48, so x = 20, inside it before, shows the clear colour and x =
    // 56 is covered.
    ExpectNear(PixelAt(pixels, 20, 32), {0, 0, 0, 255}, "left of the moved quad");
    ExpectNear(PixelAt(pixels, 56, 32), {0, 153, 255, 255}, "the moved quad");
}

TEST_P(MeshRendererDrawTest, VertexColoursReachThePixels)
{
    const ColorRGBA corners[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    MeshRenderer& renderer = MeshObject("coloured", &CentreQuad(corners));
    Material& material = MakeMaterial("VertexColors", &MakeShader(kVertexColorShaderText));
    renderer.SetMaterial(material.GetInstanceID(), 0);
    const std::vector<uint8_t> pixels = Draw(renderer, material);
    // Near each corner the corner's colour dominates; row 0 is the bottom.
    const std::vector<int> bottomLeft = PixelAt(pixels, 17, 17);
    const std::vector<int> bottomRight = PixelAt(pixels, 46, 17);
    const std::vector<int> topRight = PixelAt(pixels, 46, 46);
    // Blending keeps samples off the pure corner colour. Pixel 17 has its centre 1.5 of 32 pixels
    // into the quad, so about 95% red remains, near 243, with some 12 of blue from the opposite
    // corner. The limits of 200 and 40 leave room for that.
    EXPECT_GT(bottomLeft[0], 200);
    EXPECT_LT(bottomLeft[1], 40);
    EXPECT_LT(bottomLeft[2], 40);
    EXPECT_GT(bottomRight[1], 200);
    EXPECT_LT(bottomRight[0], 40);
    EXPECT_GT(topRight[2], 200);
    EXPECT_LT(topRight[0], 40);
    ExpectNear(PixelAt(pixels, 4, 60), {0, 0, 0, 255}, "outside");
}

// Level 2 is the ES 2.0 device, level 3 the ES 3.0 device: the same pixels from both.
INSTANTIATE_TEST_SUITE_P(GraphicsLevels, MeshRendererDrawTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
} // namespace
