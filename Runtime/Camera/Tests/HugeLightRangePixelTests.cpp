// Point and spot lights whose range reaches far past the scene, drawn by the
// forward loop on the real OpenGL ES device: any range that large lights the
// lit cube as the limit of large ranges does, however many digits it has.
#include <gtest/gtest.h>
#include <limits>
#include <vector>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"

namespace
{
using HugeLightRangePixelTest = LitPixelTest;

constexpr int kHugeRangeFrontX = 26;
constexpr int kHugeRangeMidY = LitPixelTest::kSize / 2;

// The lamp 4 units in front of the cube, shining at it. At a range of 1e4 the
// falloff over those few units is below a millionth: the frame every longer
// range must give. A spot light's culling once kept the cube out from a range
// of 1e6 (a near plane at a fixed share of the range, 10 units out) and from
// 1e10 (a bounding box whose centre was too coarse to reach back to the lamp).
TEST_F(HugeLightRangePixelTest, ALightOfHugeRangeLightsAsTheLimitOfLargeRanges)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    const std::vector<uint8_t> dark = Frame();
    for (int type : {kLightSpot, kLightPoint})
    {
        Light& lamp = MakeLight("Lamp", type, Vector3f(0, 0, -4));
        lamp.SetSpotAngle(40.0F);
        lamp.SetRenderMode(kLightRenderImportant);
        lamp.SetRange(1e4F);
        const std::vector<uint8_t> limit = Frame();
        EXPECT_GT(Pixel(limit, kHugeRangeFrontX, kHugeRangeMidY)[0],
                  Pixel(dark, kHugeRangeFrontX, kHugeRangeMidY)[0] + 60)
            << "type " << type << ": the lamp lights the front face";
        for (float range : {1e6F, 1e10F, 1e22F, 1e30F, std::numeric_limits<float>::max()})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", range " << range);
            lamp.SetRange(range);
            EXPECT_LE(LargestDifference(Frame(), limit), 1);
        }
        lamp.SetEnabled(false);
    }
}

// A spot light beside the cube shining across the view at it: its screen
// rectangle, clipped a little past the near plane, once lost the whole cube
// from a range of 1e5 (the margin grew with the range to 10 units) and the
// light was left out of the frame.
TEST_F(HugeLightRangePixelTest, ASpotLightOfHugeRangeShiningAcrossTheViewKeepsItsRectangle)
{
    ASSERT_NE(MakeLitCubeScene(WithGles3Programs(kLitDiffuseShaderText)), nullptr);
    const std::vector<uint8_t> dark = Frame();
    Light& lamp = MakeLight("Lamp", kLightSpot, Vector3f(-3, 0, -1), QuaternionFromEuler(Vector3f(0, 1.5707964F, 0)));
    lamp.SetSpotAngle(40.0F);
    lamp.SetRenderMode(kLightRenderImportant);
    lamp.SetRange(1e3F);
    const std::vector<uint8_t> limit = Frame();
    EXPECT_GT(Pixel(limit, kHugeRangeFrontX, kHugeRangeMidY)[0], Pixel(dark, kHugeRangeFrontX, kHugeRangeMidY)[0] + 60);
    for (float range : {1e5F, 1e10F, 1e30F, std::numeric_limits<float>::max()})
    {
        SCOPED_TRACE(testing::Message() << "range " << range);
        lamp.SetRange(range);
        EXPECT_LE(LargestDifference(Frame(), limit), 1);
    }
}
} // namespace
