#pragma once
// Lit scenes drawn by the camera render loop on a real OpenGL ES device (the
// ES 2.0 one unless a fixture names the ES 3.0 one) over a headless EGL context: a 64 x 64 frame, the scene's ambient at 0.2,
// boxes with one normal per face, the ground and cube the shadow tests light,
// and the frame read back.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

// The copy of a camera's intermediate onto the back buffer (the deferred
// path always draws into one).
inline constexpr char kLitPixelBlitCopyShader[] =
    "Shader \"Hidden/BlitCopy\" {\n"
    "Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
    "SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
    "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "varying highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
    "uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "varying highp vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
    "#endif\n"
    "\" } } } }\n"
    "Fallback Off }\n";

class LitPixelTest : public LightingSceneTest
{
public:
    static constexpr int kSize = 64;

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
    // What a fixture adds to the render environment (the screen's height is set).
    virtual void ConfigureEnvironment(RenderEnvironment&) {}
    // The device's graphics level: 2 for the ES 2.0 device, 3 for the ES 3.0 one.
    virtual int DeviceLevel() const { return 2; }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Device.Start(kSize, DeviceLevel()));
        m_Device20 = m_Device.Device();
        Teolin::PropertySheet::InitGlobals();
        RenderEnvironment environment;
        environment.screenHeight = [] { return kSize; };
        ConfigureEnvironment(environment);
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();
        m_RenderSettings->SetAmbientLight(ColorRGBA(0.2F, 0.2F, 0.2F, 1.0F));
    }
    void TearDown() override
    {
        DestroyScene();
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        m_Device.Stop(&m_LightDevice);
        m_Device20 = nullptr;
        LightingSceneTest::TearDown();
    }

    // The game objects, then every material, shader and mesh (with the
    // buffers the active device gave the meshes).
    void DestroyScene()
    {
        DeleteMadeObjects();
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID, Mesh::kClassID});
    }
    // The lit cube: a unit box turned 0.6 rad about y, so that the camera 6
    // units in front of it (clearing to black) sees the front face and the
    // left one, drawn with the shader text; null when the shader fails.
    Material* MakeLitCubeScene(const std::string& shaderText)
    {
        Shader& shader = Make<Shader>();
        if (!shader.SetScriptText(shaderText.c_str()))
            return nullptr;
        Material* material = Material::CreateWithShader(&shader, 0);
        if (material == nullptr)
            return nullptr;
        Mesh& cube = MakeBox(Vector3f(1, 1, 1));
        GameObject& gameObject = MakeGameObject("Cube", false);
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
        return material;
    }
    // Ground (a flat box) and a cube above it in the material, seen from
    // above and behind by a camera clearing to black.
    Camera& MakeGroundAndCube(Material& material)
    {
        MakeMeshObject("Ground", material, MakeBox(Vector3f(6, 0.05F, 6)), Vector3f(0, 0, 0));
        MakeMeshObject("Cube", material, MakeBox(Vector3f(1, 1, 1)), Vector3f(0, 2, 0));
        Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 7, -7));
        TransformOf(camera.GetGameObject()).SetLocalRotation(QuaternionFromEuler(Vector3f(0.785398F, 0, 0)));
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        camera.SetFar(60.0F);
        return camera;
    }
    // The sun over that ground, shining down and a little forward.
    Light& MakeSunOverGround()
    {
        return MakeLight("Sun", kLightDirectional, Vector3f(0, 10, 0),
                         QuaternionFromEuler(Vector3f(0.9F, 1.5707964F, 0)));
    }
    // A box of those half extents with one normal per face (24 vertices).
    Mesh& MakeBox(const Vector3f& half)
    {
        Mesh& mesh = Make<Mesh>();
        FillBox(mesh, half);
        return mesh;
    }
    static void FillBox(Mesh& mesh, const Vector3f& half)
    {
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
                    const Vector3f p = n + u * a + v * b;
                    vertices.push_back(Vector3f(p.x * half.x, p.y * half.y, p.z * half.z));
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
    // The largest difference of any channel of any pixel between two frames.
    static int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int largest = 0;
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const std::array<int, 3> p = Pixel(a, x, y);
                const std::array<int, 3> q = Pixel(b, x, y);
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(p[c] - q[c]));
            }
        }
        return largest;
    }

    GLESDeviceScope m_Device;
    GfxDeviceGLES20* m_Device20 = nullptr;
};
