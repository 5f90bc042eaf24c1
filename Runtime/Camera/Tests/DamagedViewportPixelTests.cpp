// A script's "OnPreCull" giving its camera a viewport that is not a number
// (a division by a zero extent) on the real OpenGL ES 2.0 device over a
// headless EGL context: the cull already under way ends without drawing, the
// frame goes on with the other cameras, and the camera draws again once its
// viewport is sound. The same from "OnPreRender", after the render checked
// the viewport (the drawing set up goes on, the clear clears nothing), and a
// target texture without a usable size: the camera's rectangles stay empty,
// never a negative or NaN device rectangle.
#include <gtest/gtest.h>
#include <array>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Camera/Tests/CameraPixelTargetSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using ViewportPixel = std::array<uint8_t, 4>;
const ViewportPixel kViewportBlue = {0, 0, 255, 255};
const ViewportPixel kViewportRed = {255, 0, 0, 255};
const ViewportPixel kViewportGreen = {0, 255, 0, 255};

// What the main camera's script does once armed: at its message, give the
// camera this viewport, then disarm.
struct DamagedViewportScript
{
    Rectf viewport;
    bool armed = false;
};

struct DamagedViewportCase
{
    const char* name;
    Rectf viewport;
};

class DamagedViewportPixelTest : public CameraPixelTargetTest
{
protected:
    DamagedViewportPixelTest() : CameraPixelTargetTest(2) {}

    // A green cube, a blue "Back" camera that draws nothing over it, and a red
    // "Main" camera in front whose script sets the armed viewport at `message`.
    // The script lives as long as the test, as the camera's recorder may.
    void MakeDamagedViewportScene(const char* message, DamagedViewportScript& script, Camera*& main)
    {
        script.armed = false;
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
        AddRecorder(camera).onMessage = [&camera, &script, at = std::string(message)](const std::string& sent) {
            if (sent != at || !script.armed)
                return;
            script.armed = false;
            camera.SetNormalizedViewportRect(script.viewport);
        };
        main = &camera;
    }

    // The messages of the device's errors among those logged.
    static std::vector<std::string> DeviceErrors(const TestSupport::LogCapture& log)
    {
        std::vector<std::string> errors;
        for (const std::string& message : log.Messages())
        {
            if (message.find("OpenGL error") != std::string::npos)
                errors.push_back(message);
        }
        return errors;
    }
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
    const DamagedViewportCase cases[] = {
        {"height not a number", Rectf(0, 0, 1, nan)},
        {"every edge not a number", Rectf(nan, nan, nan, nan)},
        {"endless upwards from below", Rectf(0, -inf, 1, inf)},
    };
    static DamagedViewportScript s_Script;
    Camera* main = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeDamagedViewportScene("OnPreCull", s_Script, main));
    Camera& camera = *main;
    for (const DamagedViewportCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Script.viewport = c.viewport;
        s_Script.armed = true;
        const std::vector<uint8_t> damaged = RenderAndRead();
        EXPECT_FALSE(s_Script.armed) << "the script ran";
        EXPECT_FALSE(camera.IsRendering());
        EXPECT_EQ(CountOf(damaged, kViewportBlue), kSize * kSize) << "only the other camera drew";

        camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
        const std::vector<uint8_t> sound = RenderAndRead();
        EXPECT_EQ(RgbaAt(sound, 1, 1), kViewportRed);
        EXPECT_EQ(RgbaAt(sound, kSize / 2, kSize / 2), kViewportGreen);
    }
}

TEST_F(DamagedViewportPixelTest, AViewportSetToNotANumberInPreRenderClearsNothingAndTheFrameGoesOn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const DamagedViewportCase cases[] = {
        {"width not a number, right of the window", Rectf(3, 0, nan, 1)},
        {"width not a number, endlessly to the right", Rectf(inf, 0, nan, 1)},
        {"height not a number, above the window", Rectf(0, 180, 1, nan)},
        {"every edge not a number", Rectf(nan, nan, nan, nan)},
    };
    static DamagedViewportScript s_Script;
    Camera* main = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeDamagedViewportScene("OnPreRender", s_Script, main));
    Camera& camera = *main;
    for (const DamagedViewportCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Script.viewport = c.viewport;
        s_Script.armed = true;
        std::vector<uint8_t> damaged;
        {
            TestSupport::LogCapture log;
            damaged = RenderAndRead();
            EXPECT_EQ(DeviceErrors(log), std::vector<std::string>()) << "no device rectangle was refused";
        }
        EXPECT_FALSE(s_Script.armed) << "the script ran";
        // The drawing already set up goes on; the clear of the empty rectangle clears nothing.
        EXPECT_EQ(RgbaAt(damaged, 1, 1), kViewportBlue) << "the other camera's background stays";
        const Rectf pixels = camera.GetPixelRect();
        EXPECT_TRUE(pixels.width == 0.0F || pixels.height == 0.0F) << pixels.width << " x " << pixels.height;

        camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
        const std::vector<uint8_t> sound = RenderAndRead();
        EXPECT_EQ(RgbaAt(sound, 1, 1), kViewportRed);
        EXPECT_EQ(RgbaAt(sound, kSize / 2, kSize / 2), kViewportGreen);
    }
}

// A render texture whose creation failed on a negative size: a camera with a
// huge viewport drawing into it has an empty pixel rectangle, not one that
// starts past the target and has a negative width.
TEST_F(DamagedViewportPixelTest, ATargetTextureWithANegativeSizeGivesAnEmptyPixelRectangle)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
    };
    const Case cases[] = {{"negative width", -4, 8}, {"negative height", 8, -4}, {"both negative", -4, -4}};
    Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetNormalizedViewportRect(Rectf(-3e38F, -3e38F, 3e38F, 3e38F));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture& target = MakeRenderTexture(c.width, c.height);
        camera.SetTargetTexture(&target);
        TestSupport::LogCapture log;
        (void)RenderAndRead();
        EXPECT_EQ(DeviceErrors(log), std::vector<std::string>()) << "no device rectangle was refused";
        for (bool withoutOrigin : {false, true})
        {
            const Rectf pixels = camera.GetPixelRect(withoutOrigin);
            EXPECT_EQ(pixels.width, 0.0F);
            EXPECT_EQ(pixels.height, 0.0F);
        }
        camera.SetTargetTexture(nullptr);
        RenderTexture::MakeCurrentTarget(nullptr);
        DestroyObjectImmediate(&target);
    }
}
} // namespace
