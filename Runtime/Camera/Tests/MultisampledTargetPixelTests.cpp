// A camera drawing into a four-sample render texture on the real OpenGL ES
// 3.0 device: a white quad turned by 45 degrees over black, shown by a
// second camera on a quad that fills the screen texel for pixel. The
// turned quad's edges reach the screen resolved, between black and white;
// from a one-sample texture none do.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/Tests/CameraPixelTargetSupport.h"
#include "Runtime/Graphics/Texture.h"

namespace
{
// The same shader body goes out under both subprogram names, so the pass has a program whichever
// of the two the device picks. The argument is a string literal that joins its neighbours by
// literal concatenation; the inner macro may be defined further down because it is expanded only
// where this one is used.
#define ORVEL_MSAA_TEST_PROGRAMS(fragment)                                                                             \
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_MSAA_TEST_TEXT(fragment) "\" }"                        \
    " SubProgram \"gles3 \" { \"!!GLES3\n" ORVEL_MSAA_TEST_TEXT(fragment) "\" } }\n"
#define ORVEL_MSAA_TEST_TEXT(fragment)                                                                                 \
    ORVEL_PIXEL_TEST_VERTEX_PROGRAM                                                                                    \
    "#ifdef FRAGMENT\n"                                                                                                \
    "uniform sampler2D _MainTex;\n"                                                                                    \
    "varying highp vec2 uv;\n"                                                                                         \
    "void main() { gl_FragColor = " fragment "; }\n"                                                                   \
    "#endif\n"

const char kMultisampleWhiteShader[] = "Shader \"Test/White\" { SubShader { Pass { Cull Off\n"
                                       ORVEL_MSAA_TEST_PROGRAMS("vec4(1.0)") "} } }";
const char kMultisampleShownShader[] = "Shader \"Test/Shown\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                                       " SubShader { Pass { Cull Off\n"
                                       ORVEL_MSAA_TEST_PROGRAMS("texture2D(_MainTex, uv)") "} } }";

constexpr int kMultisampleTurnedLayer = 8;
constexpr int kMultisampleShownLayer = 9;

class MultisampledTargetPixelTest : public CameraPixelTargetTest
{
protected:
    // The four-sample target needs the ES 3.0 device, hence 3 here.
    MultisampledTargetPixelTest() : CameraPixelTargetTest(3) {}

    // Sets a view 2 units high around the origin on a black background. The mask holds one layer
    // bit, 1 << 8 = 256 for the turned quad, so neither camera draws the other's quad.
    Camera& OrthographicCamera(const char* name, float depth, int layer)
    {
        Camera& camera = MakeCamera(name, depth, Vector3f(0, 0, -10));
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(1.0F);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F));
        camera.SetCullingMask(1U << layer);
        return camera;
    }
    // The screen's pixels between black and white.
    int BlendedScreenPixels(int samples)
    {
        // If a material is missing the result is -1, which fails both tests: it is neither greater
        // than 16 nor equal to 0.
        Material* white = Material::CreateWithShader(&MakeShader(kMultisampleWhiteShader), 0);
        Material* shown = Material::CreateWithShader(&MakeShader(kMultisampleShownShader), 0);
        EXPECT_NE(white, nullptr);
        EXPECT_NE(shown, nullptr);
        if (white == nullptr || shown == nullptr)
            return -1;
        // Turned by 45 degrees, the unit quad reaches about 0.71 from the middle. It therefore
        // stays inside the view's half height of 1 and leaves the corner pixel black.
        MeshRenderer& turned = MakeMeshRenderer(MakeQuad(1.0F), *white, Vector3f(0, 0, 0), kMultisampleTurnedLayer);
        TransformOf(turned.GetGameObject()).SetLocalEulerAngles(Vector3f(0, 0, 45));
        RenderTexture& texture = MakeRenderTexture(kSize, kSize, samples);
        // The filter mode is pinned because a grey pixel must come from resolving samples, not
        // from mixing neighbouring texels.
        texture.SetFilterMode(0);
        OrthographicCamera("Offscreen", 5.0F, kMultisampleTurnedLayer).SetTargetTexture(&texture);
        shown->SetTexture(FastPropertyName("_MainTex"), &texture);
        MakeMeshRenderer(MakeQuad(2.0F), *shown, Vector3f(0, 0, 0), kMultisampleShownLayer);
        OrthographicCamera("Screen", 0.0F, kMultisampleShownLayer);

        const std::vector<uint8_t> pixels = RenderAndRead();
        // Reads the red byte of each four-byte pixel. Values 9 to 246 count as blended, so an edge
        // pixel with two of four samples covered, about 128, counts, while rounding near black or
        // white does not.
        int blended = 0;
        for (int i = 0; i < kSize * kSize; ++i)
            blended += pixels[i * 4] > 8 && pixels[i * 4] < 247 ? 1 : 0;
        // The middle and corner checks keep a blank picture from passing as one with hard edges.
        EXPECT_EQ(pixels[(kSize / 2 * kSize + kSize / 2) * 4], 255) << "the turned quad's middle";
        EXPECT_EQ(pixels[0], 0) << "the background";
        return blended;
    }
};
} // namespace

TEST_F(MultisampledTargetPixelTest, AFourSampleTextureReachesTheScreenWithSmoothedEdges)
{
    EXPECT_GT(BlendedScreenPixels(4), 16);
}

TEST_F(MultisampledTargetPixelTest, AOneSampleTextureReachesTheScreenWithHardEdges)
{
    EXPECT_EQ(BlendedScreenPixels(1), 0);
}
