// Cameras drawing a scene on the real OpenGL ES 2.0 device over a headless
// EGL context: a camera clearing to a solid colour with a mesh renderer
// cube in an unlit colour material, and a second camera at a higher depth
// over the right half of the window. The read-back holds exact colours.
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <vector>
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const char kUnlitColorShader[] = "Shader \"Unlit/Color\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
                                 " SubShader { Pass { Cull Off\n"
                                 " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                                 "#ifdef VERTEX\n"
                                 "attribute vec4 _glesVertex;\n"
                                 "uniform highp mat4 glstate_matrix_mvp;\n"
                                 "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "uniform lowp vec4 _Color;\n"
                                 "void main() { gl_FragColor = _Color; }\n"
                                 "#endif\n"
                                 "\" } }\n"
                                 "} } }";

class RenderLoopPixelTest : public CameraSceneTest
{
public:
    // The side of the square window the tests draw into.
    static constexpr int kSize = 64;

protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(kSize));
        m_Device20 = m_ES2.Device();
        Teolin::PropertySheet::InitGlobals();
        RenderEnvironment environment;
        environment.screenHeight = [] { return kSize; };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Made)
            DeleteGameObjectForTest(*gameObject);
        m_Made.clear();
        for (ClassID classId : {Material::kClassID, Shader::kClassID, Mesh::kClassID})
        {
            std::vector<Object*> objects;
            FindAllObjectsOfClass(classId, &objects, false);
            for (Object* object : objects)
                DestroyObjectImmediate(object);
        }
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        m_ES2.Stop(&*m_Device);
        m_Device20 = nullptr;
        CameraSceneTest::TearDown();
    }

    Mesh& MakeCube()
    {
        Mesh& mesh = Make<Mesh>();
        const Vector3f corners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        const uint32_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                        3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
        mesh.SetVertices(corners, 8);
        mesh.SetTriangles(triangles, 36, 0);
        mesh.RecalculateBounds();
        return mesh;
    }
    MeshRenderer& MakeCubeRenderer(Mesh& mesh, Material& material, const Vector3f& position)
    {
        GameObject& gameObject = MakeGameObject("Cube", false);
        TransformOf(gameObject).SetLocalPosition(position);
        MeshFilter& filter = AddComponent<MeshFilter>(gameObject);
        filter.SetSharedMesh(mesh.GetInstanceID());
        MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
        renderer.SetMaterial(PPtr<Material>(&material), 0);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        AddToScene(renderer);
        return renderer;
    }
    std::array<uint8_t, 4> Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    ES2DeviceScope m_ES2;
    GfxDeviceGLES20* m_Device20 = nullptr;
};

TEST_F(RenderLoopPixelTest, TwoCamerasAndAnUnlitCubeGiveExactColours)
{
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(kUnlitColorShader));
    Material* material = Material::CreateWithShader(&shader, 0);
    ASSERT_NE(material, nullptr);
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
    Mesh& cube = MakeCube();
    MakeCubeRenderer(cube, *material, Vector3f(-2.0F, 0.0F, 0.0F));

    Camera& main = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    main.SetClearFlags(Camera::kClearSolidColor);
    main.SetBackgroundColor(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
    Camera& side = MakeCamera("Side", 1.0F, Vector3f(0, 0, -10));
    side.SetClearFlags(Camera::kClearSolidColor);
    side.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    side.SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
    side.SetCullingMask(0);

    m_Device20->BeginFrame();
    RenderFrame();
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    ASSERT_TRUE(m_Device20->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
    m_Device20->EndFrame();

    const std::array<uint8_t, 4> red = {255, 0, 0, 255};
    const std::array<uint8_t, 4> green = {0, 255, 0, 255};
    const std::array<uint8_t, 4> blue = {0, 0, 255, 255};
    // The main camera's background at the left corners.
    EXPECT_EQ(Pixel(pixels, 1, 1), red);
    EXPECT_EQ(Pixel(pixels, 1, kSize - 2), red);
    // The cube's centre: x = -2 at 10 units is a third of the half-width left.
    EXPECT_EQ(Pixel(pixels, 21, kSize / 2), green);
    // The second camera cleared only its half.
    EXPECT_EQ(Pixel(pixels, kSize - 2, 1), blue);
    EXPECT_EQ(Pixel(pixels, kSize * 3 / 4, kSize / 2), blue);
    EXPECT_EQ(Pixel(pixels, kSize / 2 - 2, kSize / 2), red);
}
} // namespace
