#pragma once
// Cameras drawing real pixels on an OpenGL ES device over a headless EGL
// context: the device of the fixture's graphics level on a square window,
// the camera render loop installed, and the pieces the pixel tests build
// scenes of (mesh renderers on a layer, quads, cubes).
#include <array>
#include <vector>
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/PixelTestPrograms.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Texture2D.h"

// A shader drawing every pixel in the material's "_Color", both faces.
inline constexpr char kPixelTargetUnlitColorShader[] =
    "Shader \"Unlit/Color\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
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

class CameraPixelTargetTest : public CameraTargetTest
{
public:
    // The side of the square window the tests draw into.
    static constexpr int kSize = 64;

protected:
    // 2 the ES 2.0 device, 3 the ES 3.0 device.
    explicit CameraPixelTargetTest(int level) : m_Level(level) {}

    void RegisterExtraClassCallbacks() override
    {
        CameraTargetTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraTargetTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, m_Level));
        m_GL = m_Scope.Device();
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
        for (ClassID classId :
             {Material::kClassID, Shader::kClassID, Mesh::kClassID, RenderTexture::kClassID, Texture2D::kClassID})
        {
            std::vector<Object*> objects;
            FindAllObjectsOfClass(classId, &objects, false);
            for (Object* object : objects)
                DestroyObjectImmediate(object);
        }
        m_Scope.Stop(&*m_Device);
        m_GL = nullptr;
        CameraTargetTest::TearDown();
    }

    MeshRenderer& MakeMeshRenderer(Mesh& mesh, Material& material, const Vector3f& position, int layer)
    {
        return MakeMeshObject("Mesh", material, mesh, position, layer);
    }
    // A quad of side `side` in the xy plane, texture coordinates 0..1.
    Mesh& MakeQuad(float side = 1.0F)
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
    // One frame of every camera; the window's pixels, bottom row first.
    std::vector<uint8_t> RenderAndRead()
    {
        m_GL->BeginFrame();
        RenderFrame();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_GL->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        m_GL->EndFrame();
        return pixels;
    }
    // The RGBA of a pixel of a read-back window.
    static std::array<uint8_t, 4> RgbaAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    GfxDeviceGLES20* m_GL = nullptr;

private:
    int m_Level;
    GLESDeviceScope m_Scope;
};
