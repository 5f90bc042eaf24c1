// The deferred lighting path on the real OpenGL ES 3.0 device: the lit cube
// of the forward pixel tests, drawn once forward and once deferred (base
// pass, depth copied from the depth buffer, light volumes into the light
// buffer, final pass), reads back alike.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/EffectShaders.h"
#include "Runtime/Camera/LightVolumeMeshes.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/PrePassShaders.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/Camera/Tests/VisibilityNoticeTrigger.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"

namespace
{
class DeferredPixelTest : public LitPixelTest
{
protected:
    int DeviceLevel() const override { return 3; }
    void SetUp() override
    {
        LitPixelTest::SetUp();
        // The white cookie of spot lights and the textures the passes fall back on.
        InitBuiltinTextures();
        ASSERT_NE(GetBuiltinWhiteTexture(), nullptr);
        CreateTempRenderTexturePool();
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        const std::pair<const char*, const char*> shaders[] = {
            {"Internal-PrePassLighting.shader", kInternalPrePassLightingShaderText},
            {"Internal-PrePassCollectShadows.shader", kInternalPrePassCollectShadowsShaderText},
            {"Internal-CombineDepthNormals.shader", kInternalCombineDepthNormalsShaderText},
            {"Internal-BlitCopy.shader", kLitPixelBlitCopyShader},
        };
        for (const auto& [file, text] : shaders)
        {
            Shader& shader = Make<Shader>();
            ASSERT_TRUE(shader.SetScriptText(WithGles3Programs(text).c_str())) << file;
            m_Builtins->Add(file, shader);
        }
        for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"})
        {
            Mesh& mesh = Make<Mesh>();
            ASSERT_TRUE(BuildLightVolumeMesh(mesh, name));
            m_Builtins->Add(name, mesh);
        }
    }
    void TearDown() override
    {
        DestroyScene();
        ReleaseAllTempRenderTextures();
        DestroyTempRenderTexturePool();
        m_Builtins.reset();
        CleanupBuiltinTextures();
        LitPixelTest::TearDown();
    }
    Camera& MainCamera()
    {
        std::vector<Object*> cameras;
        FindAllObjectsOfClass(Camera::kClassID, &cameras, false);
        EXPECT_EQ(cameras.size(), 1u);
        return *static_cast<Camera*>(cameras.front());
    }
    // The frame on the forward path, then on the deferred one.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> ForwardAndDeferred()
    {
        Camera& camera = MainCamera();
        camera.SetRenderingPath(Camera::kRenderPathForward);
        std::vector<uint8_t> forward = Frame();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathForward);
        camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
        std::vector<uint8_t> deferred = Frame();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathDeferred);
        return {std::move(forward), std::move(deferred)};
    }
    // Every pixel of the two frames within the tolerance; answers how many
    // pixels the cube covers (brighter than the black background).
    static int ExpectFramesAlike(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance)
    {
        int covered = 0;
        int reported = 0;
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const std::array<int, 3> p = Pixel(a, x, y);
                const std::array<int, 3> q = Pixel(b, x, y);
                if (p[0] + p[1] + p[2] > 30)
                    ++covered;
                for (int c = 0; c < 3; ++c)
                {
                    if (std::abs(p[c] - q[c]) > tolerance && reported++ < 8)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": forward " << p[c]
                                      << ", deferred " << q[c];
                }
            }
        }
        return covered;
    }

    std::unique_ptr<FakeBuiltinResources> m_Builtins;
};

constexpr int kFrontX = 26;
constexpr int kSideX = 39;
constexpr int kMidY = LitPixelTest::kSize / 2;

TEST_F(DeferredPixelTest, ADirectionalLightReadsBackAsOnTheForwardPath)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.SetColor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
    const auto [forward, deferred] = ForwardAndDeferred();
    const PrePassStats& stats = GetOutermostRenderLoop().GetLastPrePassStats();
    EXPECT_EQ(stats.lighting.lights, 1);
    EXPECT_EQ(stats.lighting.lightDraws, 1) << "one quad";
    EXPECT_EQ(stats.lighting.markDraws, 0) << "a directional light never marks";
    EXPECT_GT(stats.base.drawnInstances, 0);
    EXPECT_GT(stats.final.drawnInstances, 0);
    EXPECT_EQ(GetOutermostRenderLoop().GetLastWithoutPrePassCount(), 0u);
    EXPECT_GT(ExpectFramesAlike(forward, deferred, 4), 200) << "the cube covers the middle of the frame";
    // The light still shows: the lit front face against ambient alone.
    EXPECT_GT(Pixel(deferred, kFrontX, kMidY)[0], 200);
    EXPECT_NEAR(Pixel(deferred, kSideX, kMidY)[2], 87, 4);
}

TEST_F(DeferredPixelTest, APointLightReadsBackAsOnTheForwardPath)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.SetColor(ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F));
    // Far enough that the forward-add pass, which lights per vertex, and the
    // light volume, which lights per pixel, agree across each face.
    Light& blue = MakeLight("Blue", kLightPoint, Vector3f(0, 0, -10));
    blue.SetColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    blue.SetRange(40.0F);
    blue.SetRenderMode(kLightRenderImportant);
    const auto [forward, deferred] = ForwardAndDeferred();
    const PrePassStats& stats = GetOutermostRenderLoop().GetLastPrePassStats();
    EXPECT_EQ(stats.lighting.lights, 2);
    EXPECT_GT(ExpectFramesAlike(forward, deferred, 4), 200);
    const std::array<int, 3> front = Pixel(deferred, kFrontX, kMidY);
    EXPECT_GT(front[2], front[0] + 40) << "the point light adds blue";
}

// In linear colour space both paths light with the linear colours of the
// lights, the ambient and the material, and the deferred path's buffers keep
// what was written (no sRGB encoding of normals and encoded light): the
// deferred read-back matches the forward one there too.
TEST_F(DeferredPixelTest, InLinearColourSpaceTheLightsReadBackAsOnTheForwardPath)
{
    UseColorSpace(1);
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Light& sun = MakeLight("Sun", kLightDirectional);
    Light& blue = MakeLight("Blue", kLightPoint, Vector3f(0, 0, -10));
    blue.SetRange(40.0F);
    blue.SetRenderMode(kLightRenderImportant);
    struct Case
    {
        const char* label;
        ColorRGBA sun;
        ColorRGBA point;
        int lights;
    };
    // Two lights multiplied into one light buffer texel, and single lights,
    // dim and coloured.
    const Case cases[] = {
        {"warm sun and blue point", ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F), ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F), 2},
        {"dim grey sun", ColorRGBA(0.3F, 0.3F, 0.3F, 1.0F), ColorRGBA(0, 0, 0, 1), 1},
        {"point alone", ColorRGBA(0, 0, 0, 1), ColorRGBA(0.6F, 0.8F, 0.4F, 1.0F), 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        sun.SetColor(test.sun);
        sun.SetEnabled(test.sun.r + test.sun.g + test.sun.b > 0.0F);
        blue.SetColor(test.point);
        blue.SetEnabled(test.point.r + test.point.g + test.point.b > 0.0F);
        const auto [forward, deferred] = ForwardAndDeferred();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.lights, test.lights);
        EXPECT_GT(ExpectFramesAlike(forward, deferred, 4), 200);
    }
    // The half-float light buffer and camera target of HDR hold linear light too.
    MainCamera().SetHDR(true);
    {
        const auto [forward, deferred] = ForwardAndDeferred();
        ASSERT_TRUE(MainCamera().IsHDRActive());
        EXPECT_GT(ExpectFramesAlike(forward, deferred, 4), 200);
    }
    MainCamera().SetHDR(false);
    // The sun's green of 0.5 lights as about 0.21: the frames are linear.
    sun.SetColor(cases[0].sun);
    sun.SetEnabled(true);
    blue.SetEnabled(false);
    const auto [forward, deferred] = ForwardAndDeferred();
    EXPECT_NEAR(Pixel(deferred, kFrontX, kMidY)[1], 53, 4);
    EXPECT_GT(Pixel(deferred, kFrontX, kMidY)[0], 200);
}

TEST_F(DeferredPixelTest, WithoutLightsTheFinalPassReadsTheNeutralBuffer)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    const auto [forward, deferred] = ForwardAndDeferred();
    const PrePassStats& stats = GetOutermostRenderLoop().GetLastPrePassStats();
    EXPECT_EQ(stats.lighting.lights, 0);
    for (int value : Pixel(deferred, kFrontX, kMidY))
        EXPECT_NEAR(value, 51, 3) << "ambient alone";
    ExpectFramesAlike(forward, deferred, 4);
}
} // namespace

namespace
{
// The lit cube with a second material whose shader has no deferred passes.
const char kForwardOnlyShader[] = "Shader \"Test/ForwardOnly\" { SubShader { Pass { Tags { \"LightMode\" = "
                                  "\"ForwardBase\" } Cull Off Color (0, 1, 0, 1) } } }";

TEST_F(DeferredPixelTest, ASmallPointLightMarksItsVolumeAndLightsOnlyWithinItsRange)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Camera& camera = MainCamera();
    camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
    const std::vector<uint8_t> dark = Frame();
    // In front of the cube's left (front) face, its sphere clear of the camera and the far plane.
    Light& blue = MakeLight("Blue", kLightPoint, Vector3f(-0.6F, 0, -1.6F));
    blue.SetColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    blue.SetRange(1.5F);
    const std::vector<uint8_t> lit = Frame();
    const PrePassStats& stats = GetOutermostRenderLoop().GetLastPrePassStats();
    EXPECT_EQ(stats.lighting.lights, 1);
    EXPECT_EQ(stats.lighting.markDraws, 1) << "a volume cutting neither plane marks its pixels first";
    EXPECT_EQ(stats.lighting.lightDraws, 1);
    const std::array<int, 3> front = Pixel(lit, kFrontX, kMidY);
    EXPECT_GT(front[2], Pixel(dark, kFrontX, kMidY)[2] + 60) << "blue on the face near the light";
    EXPECT_NEAR(front[0], 51, 3);
    // The far side of the right face lies beyond the light's range.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Pixel(lit, 42, kMidY)[c], Pixel(dark, 42, kMidY)[c], 2) << c;
    EXPECT_EQ(Pixel(lit, 2, 2), (std::array<int, 3>{0, 0, 0})) << "the background stays unlit";
}

TEST_F(DeferredPixelTest, ASpotLightLightsInsideItsConeOnly)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Camera& camera = MainCamera();
    camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
    const std::vector<uint8_t> dark = Frame();
    // From in front of the cube, pointing at it (along +z), a narrow cone;
    // a white cookie leaves the light's pyramid to bound it.
    m_RenderSettings->SetSpotCookie(GetBuiltinWhiteTexture());
    Light& spot = MakeLight("Spot", kLightSpot, Vector3f(0, 0, -4));
    spot.SetColor(ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F));
    spot.SetRange(10.0F);
    spot.SetSpotAngle(20.0F);
    const std::vector<uint8_t> lit = Frame();
    const PrePassStats& stats = GetOutermostRenderLoop().GetLastPrePassStats();
    EXPECT_EQ(stats.lighting.lights, 1);
    EXPECT_EQ(stats.lighting.markDraws, 1);
    const int centre = Pixel(lit, kSize / 2, kMidY)[0];
    EXPECT_GT(centre, Pixel(dark, kSize / 2, kMidY)[0] + 60) << "the cone's centre on the cube";
    // The top and bottom rows of the cube lie outside a 20 degree cone.
    int outsideDiffering = 0;
    for (int x = 20; x < 44; ++x)
    {
        for (int y : {18, 45})
            outsideDiffering += std::abs(Pixel(lit, x, y)[0] - Pixel(dark, x, y)[0]) > 3 ? 1 : 0;
    }
    EXPECT_EQ(outsideDiffering, 0);
}

TEST_F(DeferredPixelTest, TheHdrLightBufferAddsWhatTheLowRangeOneMultiplies)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.SetColor(ColorRGBA(0.6F, 0.4F, 0.2F, 1.0F));
    Light& point = MakeLight("Point", kLightPoint, Vector3f(0, 0, -10));
    point.SetRange(40.0F);
    point.SetColor(ColorRGBA(0.0F, 0.3F, 0.3F, 1.0F));
    Camera& camera = MainCamera();
    camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
    const std::vector<uint8_t> low = Frame();
    camera.SetHDR(true);
    const std::vector<uint8_t> high = Frame();
    ASSERT_TRUE(camera.IsHDRActive()) << "the device renders half-float targets";
    EXPECT_GT(ExpectFramesAlike(low, high, 3), 200);
    EXPECT_GT(Pixel(high, kFrontX, kMidY)[0], 120);
}

TEST_F(DeferredPixelTest, ObjectsWithoutDeferredPassesAreDrawnByTheForwardLoop)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Shader& forwardOnly = Make<Shader>();
    ASSERT_TRUE(forwardOnly.SetScriptText(kForwardOnlyShader));
    Mesh& box = MakeBox(Vector3f(0.3F, 0.3F, 0.3F));
    GameObject& other = MakeGameObject("Green", false);
    TransformOf(other).SetLocalPosition(Vector3f(-2.0F, 0, -1.0F));
    AddComponent<MeshFilter>(other).SetSharedMesh(box.GetInstanceID());
    MeshRenderer& renderer = AddComponent<MeshRenderer>(other);
    renderer.SetMaterial(PPtr<Material>(Material::CreateWithShader(&forwardOnly, 0)), 0);
    m_Made.push_back(&other);
    other.Activate();
    AddToScene(renderer);
    MakeLight("Sun", kLightDirectional);
    MainCamera().SetRenderingPath(Camera::kRenderPathDeferredLighting);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathDeferred);
    EXPECT_EQ(GetOutermostRenderLoop().GetLastWithoutPrePassCount(), 1u);
    EXPECT_GT(GetOutermostRenderLoop().GetLastStats().drawnInstances, 0) << "the forward loop drew it";
    // The small box left of the cube is solid green.
    int green = 0;
    for (int x = 0; x < 20; ++x)
        green += Pixel(frame, x, kMidY) == std::array<int, 3>{0, 255, 0} ? 1 : 0;
    EXPECT_GT(green, 2);
    EXPECT_GT(Pixel(frame, kFrontX, kMidY)[0], 150) << "the cube is still lit by the prepass";
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0) << "the prepass gave its textures back";
}
} // namespace

namespace
{
int s_DeferredShadows = 1;

// Ground and a cube above it, seen from above and behind, on the deferred
// path: the sun's shadow map is collected on the screen and read by the
// light's quad.
class DeferredShadowPixelTest : public DeferredPixelTest
{
protected:
    void ConfigureEnvironment(RenderEnvironment& environment) override
    {
        environment.qualityShadows = [] { return s_DeferredShadows; };
        environment.qualityShadowDistance = [] { return 40.0F; };
        environment.qualityShadowProjection = [] { return 1; };
        environment.qualityShadowResolution = [] { return 3; };
        environment.qualityShadowCascades = [] { return s_DeferredCascades; };
    }
    void SetUp() override
    {
        s_DeferredShadows = 1;
        s_DeferredCascades = 1;
        DeferredPixelTest::SetUp();
        m_ScreenSpaceShadows = GetGraphicsCaps().hasScreenSpaceShadows;
    }
    void TearDown() override
    {
        GetGraphicsCaps().hasScreenSpaceShadows = m_ScreenSpaceShadows;
        DeferredPixelTest::TearDown();
    }
    // Pixels the shadow made dark, those it made brighter and the dark ones
    // left of the cube (where the lit ground has no shadow to get).
    struct ShadowCount
    {
        int darkened = 0;
        int brightened = 0;
        int leftOfCube = 0;
    };
    ShadowCount CountShadow(const std::vector<uint8_t>& unshadowed, const std::vector<uint8_t>& shadowed)
    {
        ShadowCount count;
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const std::array<int, 3> before = Pixel(unshadowed, x, y);
                const std::array<int, 3> after = Pixel(shadowed, x, y);
                if (before[0] > 120 && after[0] < 70)
                {
                    ++count.darkened;
                    count.leftOfCube += x < kSize / 2 - 4 ? 1 : 0;
                }
                if (after[0] > before[0] + 8)
                    ++count.brightened;
            }
        }
        return count;
    }
    void CastHardShadows(Light& sun)
    {
        sun.GetShadowsForWrite().m_Type = 1;
        sun.GetShadowsForWrite().m_Strength = 1.0F;
        sun.GetShadowsForWrite().m_Bias = 0.2F;
    }
    static int s_DeferredCascades;
    bool m_ScreenSpaceShadows = false;
    Material* m_Material = nullptr;
    Light& MakeShadowScene()
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(WithGles3Programs(kLitDiffuseShaderText).c_str()));
        m_Material = Material::CreateWithShader(&shader, 0);
        MakeGroundAndCube(*m_Material).SetRenderingPath(Camera::kRenderPathDeferredLighting);
        Light& sun = MakeSunOverGround();
        sun.SetColor(ColorRGBA(1, 1, 1, 1));
        return sun;
    }
};

int DeferredShadowPixelTest::s_DeferredCascades = 1;

// Where the device collects shadows on the screen, the collect step looks
// each pixel up in the cascade that holds it: with two and four cascades
// the cube's shadow falls where the single map put it.
TEST_F(DeferredShadowPixelTest, SeveralCascadesCollectTheShadowWhereOneDid)
{
    Light& sun = MakeShadowScene();
    const std::vector<uint8_t> unshadowed = Frame();
    CastHardShadows(sun);
    const ShadowCount single = CountShadow(unshadowed, Frame());
    ASSERT_GT(single.darkened, 20);
    GetGraphicsCaps().hasScreenSpaceShadows = true;
    for (int cascades : {2, 4})
    {
        SCOPED_TRACE(cascades);
        s_DeferredCascades = cascades;
        const std::vector<uint8_t> shadowed = Frame();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, 1);
        const ShadowCount count = CountShadow(unshadowed, shadowed);
        EXPECT_GT(count.darkened, single.darkened / 2) << "the cube's shadow on the ground";
        EXPECT_LT(count.darkened, single.darkened * 2);
        EXPECT_EQ(count.brightened, 0);
        EXPECT_EQ(count.leftOfCube, 0);
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
    }
}

TEST_F(DeferredShadowPixelTest, TheSunsCollectedShadowDarkensTheGroundUnderTheCube)
{
    Light& sun = MakeShadowScene();
    const std::vector<uint8_t> unshadowed = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, 0);
    sun.GetShadowsForWrite().m_Type = 1;
    sun.GetShadowsForWrite().m_Strength = 1.0F;
    sun.GetShadowsForWrite().m_Bias = 0.2F;
    const std::vector<uint8_t> shadowed = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathDeferred);
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, 1);

    int darkened = 0;
    int brightened = 0;
    int leftOfCube = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const std::array<int, 3> before = Pixel(unshadowed, x, y);
            const std::array<int, 3> after = Pixel(shadowed, x, y);
            if (before[0] > 120 && after[0] < 70)
            {
                ++darkened;
                leftOfCube += x < kSize / 2 - 4 ? 1 : 0;
            }
            if (after[0] > before[0] + 8)
                ++brightened;
        }
    }
    EXPECT_GT(darkened, 20) << "the cube's shadow on the ground";
    EXPECT_LT(darkened, kSize * kSize / 3);
    EXPECT_EQ(brightened, 0);
    EXPECT_EQ(leftOfCube, 0) << "no self-shadowing speckles on the lit ground";
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0) << "map, screen shadows and buffers went back";

    // Soft shadows without the blur shader keep the collected ones (filtered
    // at their edges), not an undrawn texture.
    s_DeferredShadows = 2;
    sun.GetShadowsForWrite().m_Type = 2;
    const std::vector<uint8_t> soft = Frame();
    int softDarkened = 0;
    int softBrightened = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            softDarkened += Pixel(unshadowed, x, y)[0] > 120 && Pixel(soft, x, y)[0] < 70 ? 1 : 0;
            softBrightened += Pixel(soft, x, y)[0] > Pixel(unshadowed, x, y)[0] + 8 ? 1 : 0;
        }
    }
    EXPECT_GT(softDarkened, darkened / 2);
    EXPECT_LT(softDarkened, darkened * 2);
    EXPECT_EQ(softBrightened, 0);
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
    sun.GetShadowsForWrite().m_Type = 1;

    // Shadows off in the quality level: the unshadowed frame again.
    s_DeferredShadows = 0;
    const std::vector<uint8_t> off = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, 0);
    int differing = 0;
    for (size_t i = 0; i < off.size(); ++i)
        differing += std::abs(static_cast<int>(off[i]) - static_cast<int>(unshadowed[i])) > 3 ? 1 : 0;
    EXPECT_EQ(differing, 0);
}
} // namespace

namespace
{
// A receiver without deferred passes, drawn green only: lit by the sun and
// ambient, and with the screen shadows the prepass collected read at its own
// screen position.
const char kForwardScreenShadowShader[] =
    "Shader \"Test/ForwardScreenShadow\" { Properties { _Color (\"Color\", Color) = (0, 1, 0, 1) } SubShader {\n"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off\n"
    " Program \"vp\" {\n" ORVEL_LIT_BASE_PROGRAM("", "", "", "", "", "1.0")
    ORVEL_LIT_BASE_PROGRAM("Keywords { \"SHADOWS_SCREEN\" } ", ORVEL_LIT_SCREEN_SHADOW_VERTEX_DECLARATIONS,
                           ORVEL_LIT_SCREEN_SHADOW_VERTEX_LINES, "", ORVEL_LIT_SCREEN_SHADOW_DECLARATIONS,
                           ORVEL_LIT_SCREEN_SHADOW_LOOKUP) " } } } }";

// A thin plate without deferred passes lying on the deferred ground under
// the cube: the forward loop after the prepass reads the sun's shadows the
// prepass collected on the screen (from the ground's depth just below the
// plate) instead of drawing the map again, and leaves the texture to the
// loop that owns it.
TEST_F(DeferredShadowPixelTest, TheForwardLoopAfterThePrePassReadsItsScreenShadows)
{
    GetGraphicsCaps().hasScreenSpaceShadows = true;
    Light& sun = MakeShadowScene();
    Shader& receiver = Make<Shader>();
    ASSERT_TRUE(receiver.SetScriptText(WithGles3Programs(kForwardScreenShadowShader).c_str()));
    MakeMeshObject("Plate", *Material::CreateWithShader(&receiver, 0), MakeBox(Vector3f(4, 0.01F, 4)),
                  Vector3f(0, 0.08F, 0));
    // Plate pixels (green only) the shadow darkened, and those it brightened.
    const auto countPlateShadow = [](const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
        std::pair<int, int> count{0, 0};
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const std::array<int, 3> p = Pixel(before, x, y);
                const std::array<int, 3> q = Pixel(after, x, y);
                if (p[0] != 0 || q[0] != 0 || p[2] != 0 || q[2] != 0)
                    continue;
                count.first += p[1] > 120 && q[1] < 70 ? 1 : 0;
                count.second += q[1] > p[1] + 8 ? 1 : 0;
            }
        }
        return count;
    };
    const std::vector<uint8_t> unshadowed = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastWithoutPrePassCount(), 1u) << "the plate";
    int plate = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            plate += Pixel(unshadowed, x, y)[0] == 0 && Pixel(unshadowed, x, y)[1] > 120 ? 1 : 0;
    ASSERT_GT(plate, kSize * kSize / 4) << "the lit plate covers the ground";

    CastHardShadows(sun);
    const std::vector<uint8_t> shadowed = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathDeferred);
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, 1);
    const auto [darkened, brightened] = countPlateShadow(unshadowed, shadowed);
    EXPECT_GT(darkened, 20) << "the cube's shadow on the forward-drawn plate";
    EXPECT_LT(darkened, plate / 2);
    EXPECT_EQ(brightened, 0);
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0) << "the screen shadows went back once";

    // A second frame reads the shadows of its own prepass again.
    const std::vector<uint8_t> again = Frame();
    EXPECT_EQ(countPlateShadow(unshadowed, again), std::make_pair(darkened, brightened));
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
}
} // namespace

namespace
{
// The same path on the OpenGL ES 2.0 device, which cannot read the depth it
// drew: the base passes draw again into a depth texture of their own.
class DeferredPixelTestES20 : public DeferredPixelTest
{
protected:
    int DeviceLevel() const override { return 2; }
};

TEST_F(DeferredPixelTestES20, TheDepthTextureIsDrawnAgainAndLightsReadBackAsForward)
{
    ASSERT_NE(MakeLitCubeScene(kLitDiffuseShaderText), nullptr);
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.SetColor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
    Light& blue = MakeLight("Blue", kLightPoint, Vector3f(0, 0, -10));
    blue.SetColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    blue.SetRange(40.0F);
    blue.SetRenderMode(kLightRenderImportant);
    const auto [forward, deferred] = ForwardAndDeferred();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.lights, 2);
    EXPECT_GT(ExpectFramesAlike(forward, deferred, 4), 200);
}

// A deferred shader whose base pass is cut out by the alpha test against
// "_Cutoff" (taken from the material's values when the pass is set up): the
// material cuts everything; only a renderer's block lets the cube through.
const char kDeferredCutoutShader[] =
    "Shader \"Test/DeferredCutout\" { Properties { _Cutoff (\"Cutoff\", Float) = 1\n"
    " _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
    " SubShader {\n"
    " Pass { Tags { \"LightMode\" = \"PrePassBase\" } Cull Off Lighting Off AlphaTest Greater [_Cutoff]\n"
    " Color (0.5, 0.5, 0, 1) }\n"
    " Pass { Tags { \"LightMode\" = \"PrePassFinal\" } Cull Off ZWrite Off ZTest LEqual\n"
    " Program \"vp\" {\n" ORVEL_LIT_FINAL_PROGRAM("", "-log2(max(texel.rgb, vec3(0.001)))")
    ORVEL_LIT_FINAL_PROGRAM("Keywords { \"HDR_LIGHT_PREPASS_ON\" } ", "texel.rgb") " }\n"
    " }\n"
    "} }";

// The base pass draws the cube with its renderer's block; the depth texture
// drawn again has to see it there too, or the point light finds nothing at
// the cube's pixels to light.
TEST_F(DeferredPixelTestES20, TheDepthTextureIsDrawnAgainWithEachRenderersPropertyBlock)
{
    Material* material = MakeLitCubeScene(kDeferredCutoutShader);
    ASSERT_NE(material, nullptr);
    const FastPropertyName cutoff("_Cutoff");
    ASSERT_TRUE(material->HasProperty(cutoff));
    std::vector<Object*> renderers;
    FindAllObjectsOfClass(MeshRenderer::kClassID, &renderers, false);
    ASSERT_EQ(renderers.size(), 1u);
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(renderers.front());
    renderer.GetOrCreatePropertyBlock().AddFloat(cutoff, 0.0F);
    renderer.UpdatePropertyBlockHash();
    Light& blue = MakeLight("Blue", kLightPoint, Vector3f(0, 0, -10));
    blue.SetColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    blue.SetRange(40.0F);
    blue.SetRenderMode(kLightRenderImportant);
    MainCamera().SetRenderingPath(Camera::kRenderPathDeferredLighting);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathDeferred);
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.lights, 1);
    EXPECT_GT(Pixel(frame, kSize / 2, kMidY)[2], 100) << "the point light lights the cube";
    EXPECT_EQ(material->GetPropertySheet()->GetFloat(cutoff), 1.0F) << "the material keeps its own value";
}
} // namespace

namespace
{
TEST_F(DeferredShadowPixelTest, ASpotLightsMapIsReadByItsVolume)
{
    Light& sun = MakeShadowScene();
    sun.SetEnabled(false);
    m_RenderSettings->SetSpotCookie(GetBuiltinWhiteTexture());
    // Straight above the cube, pointing down.
    Light& spot = MakeLight("Spot", kLightSpot, Vector3f(0, 8, 0), QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
    spot.SetColor(ColorRGBA(1, 1, 1, 1));
    spot.SetRange(30.0F);
    spot.SetSpotAngle(90.0F);
    const std::vector<uint8_t> unshadowed = Frame();
    spot.GetShadowsForWrite().m_Type = 1;
    spot.GetShadowsForWrite().m_Strength = 1.0F;
    // A perspective map's depth crowds towards its far end: a small bias.
    spot.GetShadowsForWrite().m_Bias = 0.02F;
    const std::vector<uint8_t> shadowed = Frame();
    EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, 1);
    int darkened = 0;
    int brightened = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const int before = Pixel(unshadowed, x, y)[0];
            const int after = Pixel(shadowed, x, y)[0];
            darkened += before > 120 && after < 70 ? 1 : 0;
            brightened += after > before + 8 ? 1 : 0;
        }
    }
    EXPECT_GT(darkened, 20) << "the cube's shadow straight below it";
    EXPECT_LT(darkened, kSize * kSize / 3);
    EXPECT_EQ(brightened, 0);
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
}
} // namespace

namespace
{
// A point light's cube map and a spot light's map shadow the same ground
// pixels on both paths: read by the light's volume on the deferred path, by
// the forward-add pass on the forward one.
TEST_F(DeferredShadowPixelTest, ALocalLightsMapShadowsTheGroundAsOnTheForwardPath)
{
    struct Case
    {
        const char* label;
        int type;
        Vector3f position;
        float range;
        float bias;
    };
    // Above the cube (the spot light pointing down): its shadow covers the
    // ground straight below it. A perspective map's depth crowds towards its
    // far end: a small bias.
    const Case cases[] = {{"point", kLightPoint, Vector3f(0, 6, 0), 20.0F, 0.05F},
                          {"spot", kLightSpot, Vector3f(0, 8, 0), 30.0F, 0.02F}};
    Light& sun = MakeShadowScene();
    sun.SetEnabled(false);
    m_RenderSettings->SetSpotCookie(GetBuiltinWhiteTexture());
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        Light& lamp = MakeLight(test.label, test.type, test.position, QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
        lamp.SetColor(ColorRGBA(1, 1, 1, 1));
        lamp.SetRange(test.range);
        lamp.SetSpotAngle(90.0F);
        lamp.SetRenderMode(kLightRenderImportant);
        const auto [forwardUnshadowed, deferredUnshadowed] = ForwardAndDeferred();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, 0);
        lamp.GetShadowsForWrite().m_Type = 1;
        lamp.GetShadowsForWrite().m_Strength = 1.0F;
        lamp.GetShadowsForWrite().m_Bias = test.bias;
        const auto [forwardShadowed, deferredShadowed] = ForwardAndDeferred();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, 1);
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0) << "the maps went back at once";
        MainCamera().SetRenderingPath(Camera::kRenderPathForward);
        Frame();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastStats().shadowMaps, 1) << "the forward path drew the light's map";
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);

        const ShadowCount deferred = CountShadow(deferredUnshadowed, deferredShadowed);
        const ShadowCount forward = CountShadow(forwardUnshadowed, forwardShadowed);
        EXPECT_GT(deferred.darkened, 20) << "the cube's shadow on the ground below it";
        EXPECT_LT(deferred.darkened, kSize * kSize / 3);
        EXPECT_EQ(deferred.brightened, 0);
        EXPECT_GT(forward.darkened, 20);
        EXPECT_EQ(forward.brightened, 0);
        // Pixels one path shadowed and the other did not: the edges at most.
        int onlyOne = 0;
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const bool a = Pixel(forwardShadowed, x, y)[0] < Pixel(forwardUnshadowed, x, y)[0] / 2;
                const bool b = Pixel(deferredShadowed, x, y)[0] < Pixel(deferredUnshadowed, x, y)[0] / 2;
                onlyOne += a != b ? 1 : 0;
            }
        }
        EXPECT_LT(onlyOne, deferred.darkened / 8);
        lamp.SetEnabled(false);
    }
}
} // namespace

namespace
{
// A long ground reaches far beyond the shadow distance (40): an additional
// point light lighting it draws its map on the forward path while some of
// its range lies within the shadow distance along the view, and none once
// the whole range lies beyond it.
TEST_F(DeferredShadowPixelTest, AnAdditionalLightBeyondTheShadowDistanceDrawsNoMap)
{
    Light& sun = MakeShadowScene();
    sun.SetEnabled(false);
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(WithGles3Programs(kLitDiffuseShaderText).c_str()));
    MakeMeshObject("Long ground", *Material::CreateWithShader(&shader, 0), MakeBox(Vector3f(4, 0.05F, 100)),
                  Vector3f(0, -0.5F, 0));
    MainCamera().SetRenderingPath(Camera::kRenderPathForward);
    MainCamera().SetFar(200.0F);
    Light& lamp = MakeLight("Lamp", kLightPoint);
    lamp.SetRange(20.0F);
    lamp.SetRenderMode(kLightRenderImportant);
    lamp.GetShadowsForWrite().m_Type = 1;
    lamp.GetShadowsForWrite().m_Strength = 1.0F;
    // The camera at (0, 7, -7) looks down at 45 degrees: a point (0, 1, z)
    // lies 0.7071 (z + 13) along the view.
    struct Case
    {
        float z;
        int maps;
    };
    for (const Case c : {Case{50.0F, 1}, Case{86.0F, 0}})
    {
        SCOPED_TRACE(c.z);
        TransformOf(lamp.GetGameObject()).SetLocalPosition(Vector3f(0, 1, c.z));
        Frame();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathForward);
        EXPECT_EQ(GetOutermostRenderLoop().GetLastStats().shadowMaps, c.maps);
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
    }
}
} // namespace

namespace
{
// The camera's depth shaders (the test reads only that they drew).
std::string DepthShaderText(const char* name)
{
    return std::string("Shader \"") + name + "\" { SubShader { Tags { \"RenderType\" = \"Transparent\" }\n"
           " Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(0.0); }\n"
           "#endif\n"
           "\" } } } } }";
}
const char kTransparentShader[] =
    "Shader \"Test/Transparent\" { SubShader { Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off ZWrite Off Blend One One Color (0, 0, 1, 1) } } }";

TEST_F(DeferredPixelTest, TransparentObjectsGoIntoTheDepthTexturesThePrePassMade)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Shader& depth = Make<Shader>();
    ASSERT_TRUE(depth.SetScriptText(WithGles3Programs(DepthShaderText("Hidden/Camera-DepthTexture")).c_str()));
    m_Builtins->Add("Camera-DepthTexture.shader", depth);
    Shader& depthNormals = Make<Shader>();
    ASSERT_TRUE(
        depthNormals.SetScriptText(WithGles3Programs(DepthShaderText("Hidden/Camera-DepthNormalTexture")).c_str()));
    m_Builtins->Add("Camera-DepthNormalTexture.shader", depthNormals);
    Shader& transparent = Make<Shader>();
    ASSERT_TRUE(transparent.SetScriptText(kTransparentShader));
    Mesh& box = MakeBox(Vector3f(0.4F, 0.4F, 0.4F));
    GameObject& glass = MakeGameObject("Glass", false);
    TransformOf(glass).SetLocalPosition(Vector3f(0, 0, -2.0F));
    AddComponent<MeshFilter>(glass).SetSharedMesh(box.GetInstanceID());
    MeshRenderer& renderer = AddComponent<MeshRenderer>(glass);
    renderer.SetMaterial(PPtr<Material>(Material::CreateWithShader(&transparent, 0)), 0);
    m_Made.push_back(&glass);
    glass.Activate();
    AddToScene(renderer);
    MakeLight("Sun", kLightDirectional);
    Camera& camera = MainCamera();
    camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
    struct Case
    {
        int mode;
        int additions;
        bool depthNormals;
    };
    // The opaque cube went through the prepass: only the transparent box is added.
    for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{2, 1, true}, Case{3, 2, true}})
    {
        camera.SetDepthTextureMode(c.mode);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_EQ(GetOutermostRenderLoop().GetDepthTextureAdditions(), c.additions) << "mode " << c.mode;
        EXPECT_EQ(GetOutermostRenderLoop().GetLastTransparentCount(), 1u);
        const Teolin::TexEnv* env =
            Teolin::PropertySheet::GetGlobal()->FindTexEnv(FastPropertyName("_CameraDepthNormalsTexture"));
        if (c.depthNormals)
        {
            ASSERT_NE(env, nullptr);
            EXPECT_NE(env->GetTexture(), nullptr) << "the prepass combined the depth-normals texture";
        }
        EXPECT_GT(Pixel(frame, kSize / 2, kMidY)[2], 100) << "the transparent box adds blue over the cube";
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
    }
}
} // namespace

namespace
{
// A deferred shader whose final pass takes the fixed-function colour from the
// material's values when the pass is set up: only the material brings a
// block's colour to it.
const char kDeferredFixedColorShader[] =
    "Shader \"Test/DeferredFixedColor\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
    " SubShader {\n"
    " Pass { Tags { \"LightMode\" = \"PrePassBase\" } Cull Off\n"
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(0.5, 0.5, 0.0, 0.0); }\n"
    "#endif\n"
    "\" } } }\n"
    " Pass { Tags { \"LightMode\" = \"PrePassFinal\" } Cull Off ZWrite Off ZTest LEqual Lighting Off Color [_Color] }\n"
    "} }";

// Three cubes share one material; the outer two bring their own colour in
// their property blocks. The final pass reads the colour (a program uniform,
// or the fixed-function colour): each cube shows its own, the middle one the
// material's, and the material holds its own values after the frame; a name
// no pass reads never reaches it.
TEST_F(DeferredPixelTest, RenderersSharingAMaterialDrawTheirOwnBlockColoursOnTheDeferredPath)
{
    struct Case
    {
        const char* label;
        const char* shaderText;
    };
    const Case cases[] = {{"program uniform", kLitDiffuseShaderText}, {"fixed-function colour", kDeferredFixedColorShader}};
    const FastPropertyName color("_Color");
    const FastPropertyName unread("_NotReadByAnyPass");
    MakeLight("Sun", kLightDirectional).SetColor(ColorRGBA(1, 1, 1, 1));
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -6));
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
    Mesh& cube = MakeBox(Vector3f(0.5F, 0.5F, 0.5F));
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        Shader& shader = Make<Shader>();
        ASSERT_TRUE(shader.SetScriptText(WithGles3Programs(test.shaderText).c_str()));
        Material* material = Material::CreateWithShader(&shader, 0);
        ASSERT_NE(material, nullptr);
        material->SetColor(color, ColorRGBA(1, 1, 1, 1));
        std::vector<GameObject*> cubes;
        std::vector<MeshRenderer*> renderers;
        for (float x : {-1.8F, 0.0F, 1.8F})
        {
            GameObject& gameObject = MakeGameObject("Cube", false);
            TransformOf(gameObject).SetLocalPosition(Vector3f(x, 0, 0));
            AddComponent<MeshFilter>(gameObject).SetSharedMesh(cube.GetInstanceID());
            MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
            renderer.SetMaterial(PPtr<Material>(material), 0);
            gameObject.Activate();
            AddToScene(renderer);
            cubes.push_back(&gameObject);
            renderers.push_back(&renderer);
        }
        renderers[0]->GetOrCreatePropertyBlock().AddColor(color, ColorRGBA(1, 0, 0, 1));
        renderers[0]->GetOrCreatePropertyBlock().AddFloat(unread, 3.0F);
        renderers[0]->UpdatePropertyBlockHash();
        renderers[2]->GetOrCreatePropertyBlock().AddColor(color, ColorRGBA(0, 0, 1, 1));
        renderers[2]->UpdatePropertyBlockHash();
        const Vector4f before = material->GetPropertySheet()->GetVector(color);

        // Two frames: the second plays whatever the first left cached.
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            const std::vector<uint8_t> pixels = Frame();
            EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathDeferred);
            EXPECT_EQ(GetOutermostRenderLoop().GetLastWithoutPrePassCount(), 0u);
            const std::array<int, 3> left = Pixel(pixels, 14, kMidY);
            const std::array<int, 3> middle = Pixel(pixels, kSize / 2, kMidY);
            const std::array<int, 3> right = Pixel(pixels, 50, kMidY);
            EXPECT_GT(left[0], 40);
            EXPECT_LE(left[1] + left[2], 2) << "the left block's red";
            EXPECT_GT(middle[0], 40);
            EXPECT_NEAR(middle[1], middle[0], 2) << "the material's white";
            EXPECT_NEAR(middle[2], middle[0], 2);
            EXPECT_GT(right[2], 40);
            EXPECT_LE(right[0] + right[1], 2) << "the right block's blue";
        }
        const Vector4f after = material->GetPropertySheet()->GetVector(color);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(after[k], before[k]) << k;
        EXPECT_FALSE(material->HasProperty(unread)) << "a name no pass reads never reaches the material";
        for (GameObject* gameObject : cubes)
            DestroyObjectImmediate(gameObject);
    }
}
} // namespace

namespace
{
class QueueRecorder : public Renderable
{
public:
    void DrawAtQueue(int queue, Camera&, const CameraCullOutput*) override { queues.push_back(queue); }
    std::vector<int> queues;
};

TEST_F(DeferredPixelTest, OpaqueQueueRenderablesDrawWhenEveryObjectWentThroughThePrePass)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    MainCamera().SetRenderingPath(Camera::kRenderPathDeferredLighting);
    QueueRecorder recorder;
    GetCameraRegistry().AddRenderable(&recorder, 2000);
    Frame();
    GetCameraRegistry().RemoveRenderable(&recorder);
    EXPECT_EQ(GetOutermostRenderLoop().GetLastWithoutPrePassCount(), 0u);
    EXPECT_EQ(recorder.queues, std::vector<int>{2000});
}
} // namespace

namespace
{
// A caster left of the view throws its shadow into it: only the sun's map
// tells it it became visible. Its notice destroys a light the camera culled
// (the sun itself, a lamp or a shadowed spot, or the light's game object)
// while the deferred lighting still lists it: nothing reads the freed light,
// every map goes back, and the frames after it are drawn without the light.
TEST_F(DeferredShadowPixelTest, ALightDestroyedByAShadowCastersNoticeIsLeftOut)
{
    struct Case
    {
        const char* name;
        int target;
        bool wholeObject;
        // The main light draws last: the others are in the light buffer
        // already when its map's notices destroy them.
        bool leftOutAtOnce;
    };
    // Targets: 0 the sun, 1 the lamp, 2 the spot.
    const Case cases[] = {{"the shadowed sun", 0, false, true},      {"the shadowed sun's game object", 0, true, true},
                          {"a lamp", 1, false, false},               {"a lamp's game object", 1, true, false},
                          {"a shadowed spot", 2, false, false},      {"a shadowed spot's game object", 2, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& sun = MakeShadowScene();
        CastHardShadows(sun);
        m_RenderSettings->SetSpotCookie(GetBuiltinWhiteTexture());
        Light& lamp = MakeLight("Lamp", kLightPoint, Vector3f(1, 2.5F, -1.5F));
        lamp.SetColor(ColorRGBA(1, 0, 0, 1));
        lamp.SetRange(8.0F);
        lamp.SetRenderMode(kLightRenderImportant);
        Light& spot =
            MakeLight("Spot", kLightSpot, Vector3f(0, 6, -1), QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
        spot.SetColor(ColorRGBA(0, 0, 1, 1));
        spot.SetRange(12.0F);
        spot.SetRenderMode(kLightRenderImportant);
        CastHardShadows(spot);
        Light* targets[] = {&sun, &lamp, &spot};
        MeshRenderer& caster =
            MakeMeshObject("Caster", *m_Material, MakeBox(Vector3f(0.5F, 0.5F, 0.5F)), Vector3f(-8, 5, 0));
        VisibilityNoticeTrigger trigger(VisibilityNoticeTrigger::Destroying(c.wholeObject), *targets[c.target], m_Made);
        trigger.Hook(caster);

        const std::vector<uint8_t> withLight = Frame();
        // A frame without shadows: the next one tells the caster again.
        s_DeferredShadows = 0;
        Frame();
        s_DeferredShadows = 1;
        trigger.armed = true;
        const std::vector<uint8_t> acted = Frame();
        ASSERT_TRUE(trigger.acted);
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0) << "every map went back to the pool";
        const std::vector<uint8_t> gone = Frame();

        EXPECT_FALSE(withLight == gone) << "the light shows in the frame";
        EXPECT_EQ(acted == gone, c.leftOutAtOnce) << "the frame of the notice";
        EXPECT_TRUE(gone == Frame()) << "the frames after it are alike";
        trigger.Unhook();
        // The scene's objects only: the builtin shaders stay for the next case.
        DeleteMadeObjects();
    }
}
} // namespace

namespace
{
void DeleteShaderNamedForDeferredTest(const char* name)
{
    std::vector<Object*> shaders;
    FindAllObjectsOfClass(Shader::kClassID, &shaders, false);
    for (Object* object : shaders)
    {
        if (static_cast<Shader*>(object)->GetParsedName() == name)
            DeleteObject(object);
    }
}

// Without the combine shader the prepass makes no depth-normals texture;
// without the collect shader too, the sun lights the scene unshadowed. Nothing
// else of the frame is left out, and every texture goes back to the pool.
TEST_F(DeferredShadowPixelTest, AMissingCollectOrCombineShaderLeavesOnlyThatStepOut)
{
    struct Case
    {
        const char* shader;
        bool shadowed;
        bool depthNormals;
    };
    // Each case deletes one more of the shaders.
    const Case cases[] = {{nullptr, true, true},
                          {"Hidden/Internal-CombineDepthNormals", true, false},
                          {"Hidden/Internal-PrePassCollectShadows", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shader != nullptr ? c.shader : "every shader there");
        Light& sun = MakeShadowScene();
        MainCamera().SetDepthTextureMode(2);
        const std::vector<uint8_t> unshadowed = Frame();
        CastHardShadows(sun);
        if (c.shader != nullptr)
            DeleteShaderNamedForDeferredTest(c.shader);
        Texture* const stale = GetBuiltinWhiteTexture();
        SetGlobalTexture(FastPropertyName("_CameraDepthNormalsTexture"), stale);
        TestSupport::LogCapture log;
        const std::vector<uint8_t> frame = Frame();
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), RenderLoop::kRenderPathDeferred);
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.lights, 1);
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.shadowedLights, c.shadowed ? 1 : 0);
        const ShadowCount count = CountShadow(unshadowed, frame);
        if (c.shadowed)
        {
            EXPECT_GT(count.darkened, 20) << "the cube's shadow on the ground";
        }
        else
        {
            EXPECT_EQ(count.darkened, 0);
            EXPECT_EQ(count.brightened, 0);
        }
        const Teolin::TexEnv* env =
            Teolin::PropertySheet::GetGlobal()->FindTexEnv(FastPropertyName("_CameraDepthNormalsTexture"));
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->GetTexture() != stale, c.depthNormals);
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
        DeleteMadeObjects();
    }
}
} // namespace

namespace
{
// Point and spot lights whose range is 0, not a number or infinite light
// nothing on either path; forty lights share the one light buffer.
TEST_F(DeferredPixelTest, OddLightRangesAreLeftOutAndManyLightsShareOneBuffer)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Camera& camera = MainCamera();
    camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
    const std::vector<uint8_t> dark = Frame();
    const float inf = std::numeric_limits<float>::infinity();
    for (int type : {kLightPoint, kLightSpot})
    {
        for (float range : {0.0F, std::numeric_limits<float>::quiet_NaN(), inf, -inf})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", range " << range);
            Light& light = MakeLight("Odd", type, Vector3f(0, 0, -3));
            light.SetRange(range);
            light.SetRenderMode(kLightRenderImportant);
            TestSupport::LogCapture log;
            const auto [forward, deferred] = ForwardAndDeferred();
            EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.lights, 0);
            EXPECT_TRUE(deferred == dark);
            EXPECT_TRUE(forward == dark);
            EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
            light.SetEnabled(false);
        }
    }
    for (int i = 0; i < 40; ++i)
    {
        Light& light = MakeLight("Many", kLightPoint, Vector3f(0.1F * static_cast<float>(i) - 2.0F, 0, -2));
        light.SetRange(3.0F);
        light.SetColor(ColorRGBA(0.02F, 0.02F, 0.02F, 1));
    }
    TestSupport::LogCapture log;
    const std::vector<uint8_t> lit = Frame();
    const PrePassStats& stats = GetOutermostRenderLoop().GetLastPrePassStats();
    EXPECT_EQ(stats.lighting.lights, 40);
    EXPECT_EQ(stats.lighting.lightDraws, 40);
    EXPECT_GT(Pixel(lit, kFrontX, kMidY)[0], Pixel(dark, kFrontX, kMidY)[0] + 40);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
}

// A deferred camera with a viewport of less than a pixel, or into a texture
// without depth, draws without an error; one on a device without the deferred
// path, or orthographic, draws forward.
TEST_F(DeferredPixelTest, OddCamerasDrawWithoutErrorsAndFallBackToForward)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    Camera& camera = MainCamera();
    camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
    MakeLight("Lamp", kLightPoint, Vector3f(0, 0, -3)).SetRange(30.0F);
    struct Case
    {
        const char* name;
        Rectf viewport;
        bool depthlessTarget;
        bool deferredSupported;
        bool orthographic;
        int path;
    };
    const Rectf whole(0, 0, 1, 1);
    const Case cases[] = {
        {"sub-pixel viewport", Rectf(0, 0, 0.005F, 0.005F), false, true, false, RenderLoop::kRenderPathDeferred},
        {"one-row viewport", Rectf(0, 0, 1, 0.01F), false, true, false, RenderLoop::kRenderPathDeferred},
        {"target without depth", whole, true, true, false, RenderLoop::kRenderPathDeferred},
        {"device without deferred lighting", whole, false, false, false, RenderLoop::kRenderPathForward},
        {"orthographic", whole, false, true, true, RenderLoop::kRenderPathForward},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetOrthographic(c.orthographic);
        GetGraphicsCaps().canRunHighEndPath = c.deferredSupported;
        RenderTexture* target = nullptr;
        if (c.depthlessTarget)
        {
            target = &Make<RenderTexture>();
            target->SetWidth(kSize);
            target->SetHeight(kSize);
            target->SetDepthFormat(kRTDepthNone);
            camera.SetTargetTexture(target);
        }
        TestSupport::LogCapture log;
        Frame();
        GetGraphicsCaps().canRunHighEndPath = true;
        EXPECT_EQ(GetOutermostRenderLoop().GetLastPath(), c.path);
        if (c.path == RenderLoop::kRenderPathDeferred)
        {
            EXPECT_EQ(GetOutermostRenderLoop().GetLastPrePassStats().lighting.lights, 1);
        }
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
        if (target != nullptr)
        {
            camera.SetTargetTexture(nullptr);
            DeleteObject(target);
        }
    }
}
} // namespace
