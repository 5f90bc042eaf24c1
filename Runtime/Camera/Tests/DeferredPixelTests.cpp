// The deferred lighting path on the real OpenGL ES 3.0 device: the lit cube
// of the forward pixel tests, drawn once forward and once deferred (base
// pass, depth copied from the depth buffer, light volumes into the light
// buffer, final pass), reads back alike.
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <vector>
#include "Runtime/Camera/EffectShaders.h"
#include "Runtime/Camera/LightVolumeMeshes.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/PrePassShaders.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"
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
        CreateTempRenderTexturePool();
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        const std::pair<const char*, const char*> shaders[] = {
            {"Internal-PrePassLighting.shader", kInternalPrePassLightingShaderText},
            {"Internal-PrePassCollectShadows.shader", kInternalPrePassCollectShadowsShaderText},
            {"Internal-CombineDepthNormals.shader", kInternalCombineDepthNormalsShaderText},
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
