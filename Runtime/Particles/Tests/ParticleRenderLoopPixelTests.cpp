// Particle systems drawn by a camera's render loop on the real OpenGL ES 2.0
// device over a headless EGL context: white billboards in an unlit white
// material before an orthographic camera on a black background, read back.
#include <gtest/gtest.h>
#include <array>
#include <string>
#include <vector>
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSceneFixture.h"

namespace
{
using particle_test::FrameDelta;
using particle_test::ParticleSceneTest;
using particle_test::SystemSpec;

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

class ParticleRenderLoopPixelTest : public ParticleSceneTest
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

    ParticleSystem& MakeBillboards(const char* name, const Vector3f& position, const SystemSpec& base)
    {
        SystemSpec spec = base;
        spec.position = position;
        spec.withRenderer = true;
        ParticleSystem& system = MakeSystem(name, spec);
        system.GetRenderer()->SetMaterial(PPtr<Material>(m_Material), 0);
        return system;
    }

    // One player frame: the particle steps and renderer update, then the cameras.
    std::vector<uint8_t> Frame(float delta)
    {
        RunFrame(delta);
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

TEST_F(ParticleRenderLoopPixelTest, BurstBillboardsAppearWhiteAtTheirPlacesWithBlackBetween)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 1}};
    spec.size = 1.5F;
    const Vector3f places[] = {{-3, 0, 0}, {0, 2.5F, 0}, {3, -2.5F, 0}};
    for (const Vector3f& place : places)
        MakeBillboards("Billboard", place, spec).Play();
    const std::vector<uint8_t> pixels = Frame(0.02F);
    for (const Vector3f& place : places)
        EXPECT_EQ(At(pixels, place), kWhite) << place.x << ", " << place.y;
    for (const Vector3f& gap : {Vector3f(-1.5F, 0, 0), Vector3f(1.5F, 0, 0), Vector3f(0, 0, 0), Vector3f(0, -3.5F, 0), Vector3f(-4, 4, 0)})
        EXPECT_EQ(At(pixels, gap), kBlack) << gap.x << ", " << gap.y;
}

TEST_F(ParticleRenderLoopPixelTest, AOneShotBurstShowsTheFrameAfterPlayAndIsGoneAfterItsLifetime)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 1}};
    spec.size = 2.0F;
    spec.looping = false;
    spec.length = 0.5F;
    spec.lifetime = 0.4F;
    ParticleSystem& system = MakeBillboards("OneShot", Vector3f(0, 0, 0), spec);
    EXPECT_EQ(At(Frame(0.1F), Vector3f(0, 0, 0)), kBlack) << "nothing before Play";
    system.Play();
    EXPECT_EQ(At(Frame(0.1F), Vector3f(0, 0, 0)), kWhite);
    std::vector<uint8_t> pixels;
    for (int frame = 0; frame < 8; ++frame)
        pixels = Frame(0.1F);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(At(pixels, Vector3f(0, 0, 0)), kBlack);
}

TEST_F(ParticleRenderLoopPixelTest, TheSizeModuleDrawsABillboardTwiceAsLargeAndANegativeSizeNotAtAll)
{
    SystemSpec spec;
    spec.bursts = {{0.0F, 1}};
    spec.size = 1.0F;
    ParticleSystem& doubled = MakeBillboards("Doubled", Vector3f(-2.5F, 0, 0), spec);
    doubled.GetSizeModule().SetEnabled(true);
    particle_test::SetConstant(doubled.GetSizeModule().curve, 2.0F);
    ParticleSystem& plain = MakeBillboards("Plain", Vector3f(2.5F, 0, 0), spec);
    ParticleSystem& negative = MakeBillboards("Negative", Vector3f(0, 3, 0), spec);
    negative.GetSizeModule().SetEnabled(true);
    particle_test::SetLine(negative.GetSizeModule().curve, -1.0F, -2.0F);
    for (ParticleSystem* system : {&doubled, &plain, &negative})
        system->Play();
    const std::vector<uint8_t> pixels = Frame(0.02F);
    // A unit billboard reaches 0.5 from its centre; doubled, 1.
    EXPECT_EQ(At(pixels, Vector3f(-2.5F + 0.8F, 0, 0)), kWhite);
    EXPECT_EQ(At(pixels, Vector3f(-2.5F, 0.8F, 0)), kWhite);
    EXPECT_EQ(At(pixels, Vector3f(-2.5F + 1.3F, 0, 0)), kBlack);
    EXPECT_EQ(At(pixels, Vector3f(2.5F, 0, 0)), kWhite);
    EXPECT_EQ(At(pixels, Vector3f(2.5F + 0.8F, 0, 0)), kBlack);
    EXPECT_EQ(At(pixels, Vector3f(0, 3, 0)), kBlack) << "a negative size draws nothing";
    ASSERT_EQ(negative.GetParticleCount(), 1u);
    EXPECT_EQ(negative.GetParticles().size[0], 1.0F);
}
} // namespace
