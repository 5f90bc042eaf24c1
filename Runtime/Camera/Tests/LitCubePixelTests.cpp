// A lit cube on each real OpenGL ES device over a headless EGL context: a
// forward-base pass lit by the main directional light and ambient, and a
// forward-add pass per extra pixel light. The read-back shows the lighting.
// The shader text is the default bundle's, as its writer writes it: with
// ES 3.0 programs beside the ES 2.0 ones, so both devices draw it alike.
#include <gtest/gtest.h>
#include <array>
#include <vector>
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
class LitCubePixelTest : public LitPixelTest, public testing::WithParamInterface<int>
{
protected:
    int DeviceLevel() const override { return GetParam(); }
    void MakeLitScene()
    {
        ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    }
};

// The cube's faces on the middle row: the front face (turned 0.6 rad away
// from the view axis) on the left, a side face on the right.
constexpr int kFrontX = 26;
constexpr int kSideX = 39;
constexpr int kMidY = LitPixelTest::kSize / 2;

TEST_P(LitCubePixelTest, DirectionalLightLightsTheFacesItMeetsTintedByItsColour)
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

TEST_P(LitCubePixelTest, APointLightAddsAnAdditivePass)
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
INSTANTIATE_TEST_SUITE_P(Devices, LitCubePixelTest, testing::Values(2, 3),
                         [](const testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
} // namespace
