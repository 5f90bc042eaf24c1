// Lines, trails and legacy particles drawn by a camera's render loop on the
// real OpenGL ES 2.0 device over a headless EGL context: white strips and
// quads in an unlit white material before an orthographic camera on a black
// background, read back.
#include <gtest/gtest.h>
#include <array>
#include <vector>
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
#include "Runtime/Particles/Tests/LegacySceneFixture.h"

namespace
{
using particle_test::FrameDelta;
using particle_test::ParticleSceneTest;

const char kUnlitWhiteShader[] = "Shader \"Unlit/White\" { SubShader { Pass { Cull Off\n"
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

constexpr int kSize = 64;
// The camera shows 10 x 10 world units: 6.4 pixels per unit.
constexpr float kPixelsPerUnit = kSize / 10.0F;

using Pixel = std::array<uint8_t, 4>;
const Pixel kWhite = {255, 255, 255, 255};
const Pixel kBlack = {0, 0, 0, 255};

class LinesAndLegacyPixelTest : public ParticleSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        ParticleSceneTest::RegisterExtraClassCallbacks();
        legacy_test::RegisterLegacyClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        GetGlobalCallbacks()[kLevelLoadedCallbacks].Invoke();
        m_Previous = GetActiveGfxDevice();
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(kSize));
        m_Device20 = m_ES2.Device();
        Teolin::PropertySheet::InitGlobals();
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
        camera.SetOrthographicSize(5.0F);
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        cameraObject.Activate();
        m_Made.push_back(&cameraObject);
    }
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectForTest(**it);
        m_Made.clear();
        for (ClassID classId : {Material::kClassID, Shader::kClassID})
        {
            std::vector<Object*> objects;
            FindAllObjectsOfClass(classId, &objects, false);
            for (Object* object : objects)
                DestroyObjectImmediate(object);
        }
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        m_ES2.Stop(m_Previous);
        m_Device20 = nullptr;
        SetCameraRenderLoop(nullptr);
        ParticleSceneTest::TearDown();
    }

    template<class... Components>
    GameObject& MakeWith(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        TransformOf(gameObject).SetLocalPosition(position);
        (gameObject.AddComponentInternal(&Make<Components>()), ...);
        gameObject.Activate();
        m_Made.push_back(&gameObject);
        return gameObject;
    }

    // One player frame: the legacy pass, the renderer update, then the cameras.
    std::vector<uint8_t> Frame(float delta)
    {
        FrameDelta() = delta;
        UpdateLegacyParticleEmitters();
        UpdateAllRenderers();
        m_Device20->BeginFrame();
        GetCullingScene().NotifyInvisible();
        GetCameraRegistry().RenderScreenCameras();
        GetCullingScene().ClearGlobalIntermediateRenderers();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_Device20->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        m_Device20->EndFrame();
        return pixels;
    }

    static Pixel At(const std::vector<uint8_t>& pixels, const Vector3f& world)
    {
        const int x = static_cast<int>(kSize / 2 + world.x * kPixelsPerUnit);
        const int y = static_cast<int>(kSize / 2 + world.y * kPixelsPerUnit);
        const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    ES2DeviceScope m_ES2;
    GfxDeviceGLES20* m_Device20 = nullptr;
    GfxDevice* m_Previous = nullptr;
    Material* m_Material = nullptr;
};

TEST_F(LinesAndLegacyPixelTest, AWhiteLineLightsThePixelsBetweenItsPointsWithinItsWidth)
{
    GameObject& gameObject = MakeWith<LineRenderer>("Line", Vector3f(0, 0, 0));
    LineRenderer* line = static_cast<LineRenderer*>(gameObject.FindComponent(LineRenderer::kClassID));
    line->SetMaterial(PPtr<Material>(m_Material), 0);
    line->SetPositions({Vector3f(-3, 1, 0), Vector3f(3, 1, 0)});
    line->SetWidths(1.0F, 1.0F);
    const std::vector<uint8_t> pixels = Frame(0.02F);
    for (const Vector3f& on : {Vector3f(0, 1, 0), Vector3f(-2.5F, 1, 0), Vector3f(2.5F, 1, 0), Vector3f(0, 1.3F, 0), Vector3f(0, 0.7F, 0)})
        EXPECT_EQ(At(pixels, on), kWhite) << on.x << ", " << on.y;
    for (const Vector3f& off : {Vector3f(0, 2, 0), Vector3f(0, 0, 0), Vector3f(-3.8F, 1, 0), Vector3f(3.8F, 1, 0)})
        EXPECT_EQ(At(pixels, off), kBlack) << off.x << ", " << off.y;
}

TEST_F(LinesAndLegacyPixelTest, ATrailLightsThePathOfAnObjectMovedForTenFrames)
{
    GameObject& gameObject = MakeWith<TrailRenderer>("Trail", Vector3f(-3, -2, 0));
    TrailRenderer* trail = static_cast<TrailRenderer*>(gameObject.FindComponent(TrailRenderer::kClassID));
    trail->SetMaterial(PPtr<Material>(m_Material), 0);
    trail->SetWidths(0.8F, 0.8F);
    std::vector<uint8_t> pixels;
    for (int frame = 0; frame <= 10; ++frame)
    {
        m_Clock.SetTime(0.05 * frame);
        TransformOf(gameObject).SetLocalPosition(Vector3f(-3.0F + 0.6F * static_cast<float>(frame), -2, 0));
        pixels = Frame(0.05F);
    }
    EXPECT_EQ(trail->GetPoints().size(), 11u);
    for (const Vector3f& on : {Vector3f(-2.5F, -2, 0), Vector3f(0, -2, 0), Vector3f(2.5F, -2, 0)})
        EXPECT_EQ(At(pixels, on), kWhite) << on.x;
    for (const Vector3f& off : {Vector3f(0, -3, 0), Vector3f(0, 0, 0), Vector3f(-4, -2, 0), Vector3f(4, -2, 0)})
        EXPECT_EQ(At(pixels, off), kBlack) << off.x << ", " << off.y;
}

TEST_F(LinesAndLegacyPixelTest, ALegacyEmitterAnimatorAndRendererLightPixelsRoundTheEmitter)
{
    GameObject& gameObject = MakeWith<EllipsoidParticleEmitter, ParticleAnimator, ParticleRenderer>("Legacy", Vector3f(2, 2, 0));
    auto* emitter = static_cast<EllipsoidParticleEmitter*>(gameObject.FindComponent(EllipsoidParticleEmitter::kClassID));
    emitter->SetEllipsoid(Vector3f(0.3F, 0.3F, 0.3F));
    ParticleEmitter::Settings& s = emitter->GetSettings();
    s.minSize = s.maxSize = 1.0F;
    s.minEmission = s.maxEmission = 100.0F;
    auto* renderer = static_cast<ParticleRenderer*>(gameObject.FindComponent(ParticleRenderer::kClassID));
    renderer->SetMaterial(PPtr<Material>(m_Material), 0);
    std::vector<uint8_t> pixels = Frame(0.1F);
    for (int frame = 0; frame < 3; ++frame)
        pixels = Frame(0.1F);
    EXPECT_GT(emitter->GetParticles().size(), 20u);
    EXPECT_EQ(At(pixels, Vector3f(2, 2, 0)), kWhite);
    for (const Vector3f& off : {Vector3f(0, 0, 0), Vector3f(-2, 2, 0), Vector3f(2, -2, 0), Vector3f(2, 4, 0)})
        EXPECT_EQ(At(pixels, off), kBlack) << off.x << ", " << off.y;
}
} // namespace
