// Cameras drawing a scene on the real OpenGL ES 2.0 device over a headless
// EGL context: a camera clearing to a solid colour with a mesh renderer
// cube in an unlit colour material, and a second camera at a higher depth
// over the right half of the window. The read-back holds exact colours.
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/CameraPixelTargetSupport.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
class RenderLoopPixelTest : public CameraPixelTargetTest
{
protected:
    RenderLoopPixelTest() : CameraPixelTargetTest(2) {}
};

TEST_F(RenderLoopPixelTest, TwoCamerasAndAnUnlitCubeGiveExactColours)
{
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(kPixelTargetUnlitColorShader));
    Material* material = Material::CreateWithShader(&shader, 0);
    ASSERT_NE(material, nullptr);
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
    Mesh& cube = MakeCube();
    MakeMeshRenderer(cube, *material, Vector3f(-2.0F, 0.0F, 0.0F), 0);

    Camera& main = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    main.SetClearFlags(Camera::kClearSolidColor);
    main.SetBackgroundColor(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
    Camera& side = MakeCamera("Side", 1.0F, Vector3f(0, 0, -10));
    side.SetClearFlags(Camera::kClearSolidColor);
    side.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    side.SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
    side.SetCullingMask(0);

    const std::vector<uint8_t> pixels = RenderAndRead();

    const std::array<uint8_t, 4> red = {255, 0, 0, 255};
    const std::array<uint8_t, 4> green = {0, 255, 0, 255};
    const std::array<uint8_t, 4> blue = {0, 0, 255, 255};
    // The main camera's background at the left corners.
    EXPECT_EQ(RgbaAt(pixels, 1, 1), red);
    EXPECT_EQ(RgbaAt(pixels, 1, kSize - 2), red);
    // The cube's centre: x = -2 at 10 units is a third of the half-width left.
    EXPECT_EQ(RgbaAt(pixels, 21, kSize / 2), green);
    // The second camera cleared only its half.
    EXPECT_EQ(RgbaAt(pixels, kSize - 2, 1), blue);
    EXPECT_EQ(RgbaAt(pixels, kSize * 3 / 4, kSize / 2), blue);
    EXPECT_EQ(RgbaAt(pixels, kSize / 2 - 2, kSize / 2), red);
}
} // namespace
