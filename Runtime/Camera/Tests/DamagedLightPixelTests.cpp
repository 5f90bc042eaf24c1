// Lights whose file holds values that are not usable numbers, drawn by the
// forward loop on the real OpenGL ES 2.0 device: once loaded, such a light
// draws the frame of the value that replaces it, not NaN shading or a lost
// shadow.
#include <gtest/gtest.h>
#include <limits>
#include <vector>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"

namespace
{
class DamagedLightPixelTest : public LitPixelTest
{
protected:
    void ConfigureEnvironment(RenderEnvironment& environment) override
    {
        environment.qualityShadows = [] { return 1; };
        environment.qualityShadowDistance = [] { return 40.0F; };
        environment.qualityShadowProjection = [] { return 1; };
        environment.qualityShadowResolution = [] { return 3; };
    }
    void SetUp() override
    {
        LitPixelTest::SetUp();
        CreateTempRenderTexturePool();
    }
    void TearDown() override
    {
        DestroyScene();
        RenderTexture::MakeCurrentTarget(nullptr);
        ReleaseAllTempRenderTextures();
        DestroyTempRenderTexturePool();
        LitPixelTest::TearDown();
    }

    // Ground and a cube above it, seen from above and behind, under a sun
    // that casts hard shadows and shines down and a little forward.
    Light& MakeShadowedScene()
    {
        Shader& shader = Make<Shader>();
        EXPECT_TRUE(shader.SetScriptText(kLitDiffuseShaderText));
        MakeGroundAndCube(*Material::CreateWithShader(&shader, 0));
        Light& sun = MakeSunOverGround();
        sun.GetShadowsForWrite().m_Type = 1;
        sun.GetShadowsForWrite().m_Bias = 0.2F;
        return sun;
    }
    // What the loader does with a light read from a file.
    static void AsLoaded(Light& light)
    {
        light.CheckConsistency();
        light.AwakeAfterLoad(kAwakeLoadedFromFile);
    }
};

struct DamagedLightCase
{
    const char* name;
    void (*damage)(Light&);
    void (*asDefault)(Light&);
};

// The sun's shadow strength takes its default; an unusable brightness
// leaves the sun dark.
const DamagedLightCase kDamagedSunCases[] = {
    {"infinite shadow strength",
     [](Light& l) { l.GetShadowsForWrite().m_Strength = std::numeric_limits<float>::infinity(); },
     [](Light& l) { l.GetShadowsForWrite().m_Strength = 1.0F; }},
    {"NaN shadow strength",
     [](Light& l) { l.GetShadowsForWrite().m_Strength = std::numeric_limits<float>::quiet_NaN(); },
     [](Light& l) { l.GetShadowsForWrite().m_Strength = 1.0F; }},
    {"infinite intensity", [](Light& l) { l.SetIntensity(std::numeric_limits<float>::infinity()); },
     [](Light& l) { l.SetIntensity(0.0F); }},
};

TEST_F(DamagedLightPixelTest, ALoadedSunWithUnusableNumbersDrawsAsTheValuesThatReplaceThem)
{
    ASSERT_TRUE(DeviceSupportsShadows());
    for (const DamagedLightCase& c : kDamagedSunCases)
    {
        SCOPED_TRACE(c.name);
        DestroyScene();
        Light& sun = MakeShadowedScene();
        c.asDefault(sun);
        AsLoaded(sun);
        const std::vector<uint8_t> expected = Frame();
        c.damage(sun);
        TestSupport::LogCapture log;
        AsLoaded(sun);
        EXPECT_EQ(log.Entries().size(), 1u) << "the value is reported";
        EXPECT_LE(LargestDifference(Frame(), expected), 1);
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
    }
}

// A point light of infinite range lights the cube as the longest finite
// range does; its loaded range needs no report.
TEST_F(DamagedLightPixelTest, ALoadedPointLightOfInfiniteRangeLightsAsTheLongestFiniteRange)
{
    ASSERT_NE(MakeLitCubeScene(kLitDiffuseShaderText), nullptr);
    for (int type : {kLightPoint, kLightSpot})
    {
        SCOPED_TRACE(type);
        Light& lamp = MakeLight("Lamp", type, Vector3f(0, 0, -4));
        lamp.SetSpotAngle(40.0F);
        lamp.SetRenderMode(kLightRenderImportant);
        lamp.SetRange(std::numeric_limits<float>::max());
        const std::vector<uint8_t> limit = Frame();
        lamp.SetRange(std::numeric_limits<float>::infinity());
        TestSupport::LogCapture log;
        AsLoaded(lamp);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_LE(LargestDifference(Frame(), limit), 1);
        lamp.SetEnabled(false);
    }
}
} // namespace
