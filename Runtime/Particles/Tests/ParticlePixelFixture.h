/*
 * Draws a scene into a 64 x 64 frame and lets a test ask which colour lies at a world position.
 * SetUp starts the device first, then installs the render environment and loop, and last builds
 * the white material and the camera. A test makes its systems, advances them with RunFrame, takes
 * the bytes from DrawCameras and looks points up with At. TearDown runs the other way: game
 * objects go before the material and shader, and those go before the device stops.
 */
#pragma once
// Particles, lines and trails drawn by a camera's render loop on the real
// OpenGL ES 2.0 device over a headless EGL context: an unlit white material,
// an orthographic camera showing 10 x 10 world units on a black background,
// and the frame read back.
#include <gtest/gtest.h>
#include <array>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace particle_test
{
// The fragment colour is a constant, so a covered pixel can be compared for exact equality with
// kWhite. Cull Off draws both faces, which makes the winding of the geometry irrelevant.
constexpr char kUnlitWhiteShader[] = "Shader \"Unlit/White\" { SubShader { Pass { Cull Off\n"
                                     " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                                     "#ifdef VERTEX\n"
                                     "attribute vec4 _glesVertex;\n"
                                     "uniform highp mat4 glstate_matrix_mvp;\n"
                                     "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }\n"
                                     "#endif\n"
                                     "\" } }\n"
                                 "} } }";

// The device surface, the window rectangle, the screen height, the read-back and the lookup in At
// all use this one size and have to agree.
inline constexpr int kSize = 64;
// The camera shows 10 x 10 world units: 6.4 pixels per unit.
inline constexpr float kPixelsPerUnit = kSize / 10.0F;

using Pixel = std::array<uint8_t, 4>;
inline const Pixel kWhite = {255, 255, 255, 255};
// The alpha of 255 comes from the camera's background colour, whose alpha is 1.
inline const Pixel kBlack = {0, 0, 0, 255};

class ParticlePixelTest : public ParticleSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        ParticleSceneTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        // Saved before the test device starts, so that TearDown can pass it to Stop.
        m_Previous = GetActiveGfxDevice();
        // A fatal failure inside Start returns from Start only; the wrapper makes it end SetUp
        // too, before the device pointer is used.
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(kSize));
        m_Device20 = m_ES2.Device();
        Teolin::PropertySheet::InitGlobals();
        // A fresh environment is handed over here, so frameDeltaTime is set again beside the
        // screen height instead of relying on the one the base SetUp installed.
        RenderEnvironment environment;
        environment.screenHeight = [] { return kSize; };
        environment.frameDeltaTime = [] { return FrameDelta(); };
        SetRenderEnvironment(environment);
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kSize, kSize));
        InstallCameraRenderLoop();

        Shader& shader = Make<Shader>();
        ASSERT_TRUE(shader.SetScriptText(kUnlitWhiteShader));
        m_Material = Material::CreateWithShader(&shader, 0);
        ASSERT_NE(m_Material, nullptr);

        GameObject& cameraObject = MakeGameObject("Camera", false);
        TransformOf(cameraObject).SetLocalPosition(Vector3f(0, 0, -10));
        Camera& camera = AddComponent<Camera>(cameraObject);
        camera.SetOrthographic(true);
        // The orthographic size is half the visible height: 5 gives 10 units, and the square
        // window makes the width 10 as well.
        camera.SetOrthographicSize(5.0F);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        cameraObject.Activate();
        // The camera is the first entry, so the reverse walk in TearDown deletes it after
        // everything the test made.
        m_Made.push_back(&cameraObject);
    }
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectForTest(**it);
        // The base TearDown walks the same list; emptying it here keeps those objects from being
        // deleted twice.
        m_Made.clear();
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID});
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        m_ES2.Stop(m_Previous);
        m_Device20 = nullptr;
        SetCameraRenderLoop(nullptr);
        ParticleSceneTest::TearDown();
    }

    // The screen cameras draw what the frame's steps left; the frame read back.
    std::vector<uint8_t> DrawCameras()
    {
        m_Device20->BeginFrame();
        GetCullingScene().NotifyInvisible();
        GetCameraRegistry().RenderScreenCameras();
        GetCullingScene().ClearGlobalIntermediateRenderers();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        // The frame is read before EndFrame. ASSERT_TRUE cannot be used in a function that returns
        // a value, so a failure is only recorded; a buffer left unwritten holds zeros, whose alpha
        // of 0 matches neither kWhite nor kBlack.
        EXPECT_TRUE(m_Device20->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        m_Device20->EndFrame();
        return pixels;
    }

    // World (-3, 0) gives x = 32 - 19.2 = 12.8, cut to 12, and y = 32, so the pixel starts at byte
    // (32 * 64 + 12) * 4 = 8240. Row 0 is the bottom of the view, and z is ignored. Both
    // coordinates must lie from -5 up to but not including 5, since 5 would give index 64.
    static Pixel At(const std::vector<uint8_t>& pixels, const Vector3f& world)
    {
        const int x = static_cast<int>(kSize / 2 + world.x * kPixelsPerUnit);
        const int y = static_cast<int>(kSize / 2 + world.y * kPixelsPerUnit);
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    ES2DeviceScope m_ES2;
    // Borrowed from m_ES2 and valid only between its Start and Stop.
    GfxDeviceGLES20* m_Device20 = nullptr;
    GfxDevice* m_Previous = nullptr;
    Material* m_Material = nullptr;
};
} // namespace particle_test
