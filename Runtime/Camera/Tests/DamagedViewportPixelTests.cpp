// A script's "OnPreCull" giving its camera a viewport that is not a number
// (a division by a zero extent) on the real OpenGL ES 2.0 device over a
// headless EGL context: the cull already under way ends without drawing, the
// frame goes on with the other cameras, and the camera draws again once its
// viewport is sound.
#include <gtest/gtest.h>
#include <array>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Camera/Tests/CameraPixelTargetSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using ViewportPixel = std::array<uint8_t, 4>;
const ViewportPixel kViewportBlue = {0, 0, 255, 255};
const ViewportPixel kViewportRed = {255, 0, 0, 255};
const ViewportPixel kViewportGreen = {0, 255, 0, 255};

class DamagedViewportPixelTest : public CameraPixelTargetTest
{
protected:
    DamagedViewportPixelTest() : CameraPixelTargetTest(2) {}

    static int CountOf(const std::vector<uint8_t>& pixels, const ViewportPixel& colour)
    {
        int count = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                count += RgbaAt(pixels, x, y) == colour ? 1 : 0;
        return count;
    }
};

TEST_F(DamagedViewportPixelTest, AViewportSetToNotANumberInPreCullDrawsNothingAndTheFrameGoesOn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Rectf viewport;
    };
    const Case cases[] = {
        {"height not a number", Rectf(0, 0, 1, nan)},
        {"every edge not a number", Rectf(nan, nan, nan, nan)},
        {"endless upwards from below", Rectf(0, -inf, 1, inf)},
    };
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(kPixelTargetUnlitColorShader));
    Material* material = Material::CreateWithShader(&shader, 0);
    ASSERT_NE(material, nullptr);
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
    MakeMeshRenderer(MakeCube(), *material, Vector3f(0, 0, 0), 0);
    Camera& back = MakeCamera("Back", -1.0F, Vector3f(0, 0, -10));
    back.SetClearFlags(Camera::kClearSolidColor);
    back.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    back.SetCullingMask(0);
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
    static Rectf s_DamagedViewport;
    static bool s_Armed = false;
    AddRecorder(camera).onMessage = [&camera](const std::string& message) {
        if (message != "OnPreCull" || !s_Armed)
            return;
        s_Armed = false;
        camera.SetNormalizedViewportRect(s_DamagedViewport);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_DamagedViewport = c.viewport;
        s_Armed = true;
        const std::vector<uint8_t> damaged = RenderAndRead();
        EXPECT_FALSE(s_Armed) << "the script ran";
        EXPECT_FALSE(camera.IsRendering());
        EXPECT_EQ(CountOf(damaged, kViewportBlue), kSize * kSize) << "only the other camera drew";

        camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
        const std::vector<uint8_t> sound = RenderAndRead();
        EXPECT_EQ(RgbaAt(sound, 1, 1), kViewportRed);
        EXPECT_EQ(RgbaAt(sound, kSize / 2, kSize / 2), kViewportGreen);
    }
}
} // namespace
