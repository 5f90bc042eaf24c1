// A lit cube on the real OpenGL ES 2.0 device over a headless EGL context:
// a forward-base pass lit by the main directional light and ambient, and a
// forward-add pass per extra pixel light. The read-back shows the lighting.
#include <gtest/gtest.h>
#include <array>
#include <vector>
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Math/EulerAngles.h"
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
constexpr int kSize = 64;

class LitCubePixelTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(kSize));
        m_Device20 = m_ES2.Device();
        Teolin::PropertySheet::InitGlobals();
        RenderEnvironment environment;
        environment.screenHeight = [] { return kSize; };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();
        m_RenderSettings->SetAmbientLight(ColorRGBA(0.2F, 0.2F, 0.2F, 1.0F));
    }
    void TearDown() override
    {
        DeleteMadeObjects();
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
        m_ES2.Stop(&m_LightDevice);
        m_Device20 = nullptr;
        LightingSceneTest::TearDown();
    }

    // A unit cube with one normal per face (24 vertices).
    Mesh& MakeLitCube()
    {
        Mesh& mesh = Make<Mesh>();
        std::vector<Vector3f> vertices;
        std::vector<Vector3f> normals;
        std::vector<uint32_t> triangles;
        const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int axis = 0; axis < 3; ++axis)
        {
            for (float sign : {-1.0F, 1.0F})
            {
                const Vector3f n = axes[axis] * sign;
                const Vector3f u = axes[(axis + 1) % 3];
                const Vector3f v = axes[(axis + 2) % 3];
                const uint32_t base = static_cast<uint32_t>(vertices.size());
                for (const auto& [a, b] : std::vector<std::pair<float, float>>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                {
                    vertices.push_back(n + u * a + v * b);
                    normals.push_back(n);
                }
                for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u})
                    triangles.push_back(base + index);
            }
        }
        mesh.SetVertices(vertices.data(), vertices.size());
        mesh.SetNormals(normals.data(), normals.size());
        mesh.SetTriangles(triangles.data(), triangles.size(), 0);
        mesh.RecalculateBounds();
        return mesh;
    }
    void MakeLitScene()
    {
        Shader& shader = Make<Shader>();
        ASSERT_TRUE(shader.SetScriptText(kLitDiffuseShaderText));
        Material* material = Material::CreateWithShader(&shader, 0);
        ASSERT_NE(material, nullptr);
        Mesh& cube = MakeLitCube();
        GameObject& gameObject = MakeGameObject("Cube", false);
        // Turned so that the camera sees the front face and the left face.
        TransformOf(gameObject).SetLocalRotation(QuaternionFromEuler(Vector3f(0, 0.6F, 0)));
        MeshFilter& filter = AddComponent<MeshFilter>(gameObject);
        filter.SetSharedMesh(cube.GetInstanceID());
        MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
        renderer.SetMaterial(PPtr<Material>(material), 0);
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        AddToScene(renderer);
        Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -6));
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    }
    std::vector<uint8_t> Frame()
    {
        m_Device20->BeginFrame();
        RenderFrame();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_Device20->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        m_Device20->EndFrame();
        return pixels;
    }
    static std::array<int, 3> Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    ES2DeviceScope m_ES2;
    GfxDeviceGLES20* m_Device20 = nullptr;
};

// The cube's faces on the middle row: the front face (turned 0.6 rad away
// from the view axis) on the left, a side face on the right.
constexpr int kFrontX = 26;
constexpr int kSideX = 39;
constexpr int kMidY = kSize / 2;

TEST_F(LitCubePixelTest, DirectionalLightLightsTheFacesItMeetsTintedByItsColour)
{
    MakeLitScene();
    // Shining along +z: the front face (normal -z, turned by 0.6 rad) meets it.
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.SetColor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
    const std::vector<uint8_t> lit = Frame();
    const std::array<int, 3> front = Pixel(lit, kFrontX, kMidY);
    const std::array<int, 3> side = Pixel(lit, kSideX, kMidY);
    const std::array<int, 3> background = Pixel(lit, 1, 1);
    EXPECT_EQ(background, (std::array<int, 3>{0, 0, 0}));
    // Ambient 0.2 everywhere, plus the light's colour times the cosine of
    // its angle to the face: cos 0.6 = 0.825 on the front, sin 0.6 = 0.565 on the side.
    const std::array<int, 3> wantFront = {255, 156, 104};
    const std::array<int, 3> wantSide = {195, 123, 87};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(front[c], wantFront[c], 3) << c;
        EXPECT_NEAR(side[c], wantSide[c], 3) << c;
    }

    sun.SetEnabled(false);
    const std::vector<uint8_t> dark = Frame();
    for (int x : {kFrontX, kSideX})
        for (int value : Pixel(dark, x, kMidY))
            EXPECT_NEAR(value, 51, 3) << "only ambient remains at x " << x;
}

TEST_F(LitCubePixelTest, APointLightAddsAnAdditivePass)
{
    MakeLitScene();
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.SetColor(ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F));
    const std::vector<uint8_t> before = Frame();
    const int baseSetups = GetOutermostRenderLoop().GetLastStats().passSetups;

    Light& blue = MakeLight("Blue", kLightPoint, Vector3f(0, 0, -3));
    blue.SetColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    blue.SetRange(20.0F);
    blue.SetRenderMode(kLightRenderImportant);
    const std::vector<uint8_t> after = Frame();
    EXPECT_GT(GetOutermostRenderLoop().GetLastStats().passSetups, baseSetups) << "one more pass per pixel light";
    const std::array<int, 3> a = Pixel(before, kFrontX, kMidY);
    const std::array<int, 3> b = Pixel(after, kFrontX, kMidY);
    EXPECT_NEAR(b[0], a[0], 2);
    EXPECT_NEAR(b[1], a[1], 2);
    EXPECT_GT(b[2], a[2] + 40) << "the point light adds blue";
}
} // namespace
