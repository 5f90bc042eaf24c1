// A camera drawing into a four-sample render texture on the real OpenGL ES
// 3.0 device: a white quad turned by 45 degrees over black, shown by a
// second camera on a quad that fills the screen texel for pixel. The
// turned quad's edges reach the screen resolved, between black and white;
// from a one-sample texture none do.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Texture.h"

namespace
{
#define ORVEL_MSAA_TEST_PROGRAMS(fragment)                                                                             \
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n" ORVEL_MSAA_TEST_TEXT(fragment) "\" }"                        \
    " SubProgram \"gles3 \" { \"!!GLES3\n" ORVEL_MSAA_TEST_TEXT(fragment) "\" } }\n"
#define ORVEL_MSAA_TEST_TEXT(fragment)                                                                                 \
    "#ifdef VERTEX\n"                                                                                                  \
    "attribute vec4 _glesVertex;\n"                                                                                    \
    "attribute vec4 _glesMultiTexCoord0;\n"                                                                            \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                         \
    "varying highp vec2 uv;\n"                                                                                         \
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"                   \
    "#endif\n"                                                                                                         \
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

class MultisampledTargetPixelTest : public CameraTargetTest
{
public:
    static constexpr int kSize = 64;

protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraTargetTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraTargetTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_ES3.Start(kSize, 3));
        RenderEnvironment environment = GetRenderEnvironment();
        environment.screenHeight = [] { return kSize; };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();
    }
    void TearDown() override
    {
        DeleteMadeObjects();
        DestroyTempRenderTexturePool();
        for (ClassID classId : {Material::kClassID, Shader::kClassID, Mesh::kClassID, RenderTexture::kClassID})
        {
            std::vector<Object*> objects;
            FindAllObjectsOfClass(classId, &objects, false);
            for (Object* object : objects)
                DestroyObjectImmediate(object);
        }
        m_ES3.Stop(&*m_Device);
        CameraTargetTest::TearDown();
    }

    // A quad of side `side` in the xy plane, texture coordinates 0..1.
    Mesh& MakeQuad(float side)
    {
        Mesh& mesh = Make<Mesh>();
        const float h = side / 2;
        const Vector3f corners[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
        const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetVertices(corners, 4);
        mesh.SetUv(0, uv, 4);
        mesh.SetTriangles(triangles, 6, 0);
        mesh.RecalculateBounds();
        return mesh;
    }
    GameObject& Place(Mesh& mesh, Material& material, int layer)
    {
        GameObject& gameObject = MakeGameObject("Quad", false);
        gameObject.SetLayer(layer);
        AddComponent<MeshFilter>(gameObject).SetSharedMesh(mesh.GetInstanceID());
        MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
        renderer.SetMaterial(PPtr<Material>(&material), 0);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        AddToScene(renderer);
        return gameObject;
    }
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
        Material* white = Material::CreateWithShader(&MakeShader(kMultisampleWhiteShader), 0);
        Material* shown = Material::CreateWithShader(&MakeShader(kMultisampleShownShader), 0);
        EXPECT_NE(white, nullptr);
        EXPECT_NE(shown, nullptr);
        if (white == nullptr || shown == nullptr)
            return -1;
        GameObject& turned = Place(MakeQuad(1.0F), *white, kMultisampleTurnedLayer);
        TransformOf(turned).SetLocalEulerAngles(Vector3f(0, 0, 45));
        RenderTexture& texture = MakeRenderTexture(kSize, kSize, samples);
        texture.SetFilterMode(0);
        OrthographicCamera("Offscreen", 5.0F, kMultisampleTurnedLayer).SetTargetTexture(&texture);
        shown->SetTexture(FastPropertyName("_MainTex"), &texture);
        Place(MakeQuad(2.0F), *shown, kMultisampleShownLayer);
        OrthographicCamera("Screen", 0.0F, kMultisampleShownLayer);

        GfxDeviceGLES20& device = *m_ES3.Device();
        device.BeginFrame();
        RenderFrame();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        device.EndFrame();
        int blended = 0;
        for (int i = 0; i < kSize * kSize; ++i)
            blended += pixels[i * 4] > 8 && pixels[i * 4] < 247 ? 1 : 0;
        EXPECT_EQ(pixels[(kSize / 2 * kSize + kSize / 2) * 4], 255) << "the turned quad's middle";
        EXPECT_EQ(pixels[0], 0) << "the background";
        return blended;
    }

    GLESDeviceScope m_ES3;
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
