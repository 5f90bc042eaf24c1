// A script's "OnPreRender" destroying a light the camera's cull listed, on
// the real OpenGL ES 2.0 device: the frame goes on without that light, as
// the next frame draws it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"

namespace
{
// Renders one lit cube scene three times per case and compares the pixels: with both lights, with
// one light destroyed from inside the "OnPreRender" message, and with that light already gone. The
// second frame must match the third exactly, and the first must differ from it. The cases pair two
// rendering paths with two light types, each in a scene of its own.
class PreRenderLightDestroyPixelTest : public LitPixelTest
{
protected:
    Camera& TheCamera()
    {
        std::vector<Object*> cameras;
        FindAllObjectsOfClass(Camera::kClassID, &cameras, false);
        EXPECT_EQ(cameras.size(), 1u);
        return *static_cast<Camera*>(cameras.front());
    }
};

struct PreRenderLightDestroyCase
{
    const char* name;
    int renderingPath;
    int lightType;
};

TEST_F(PreRenderLightDestroyPixelTest, ALightDestroyedInPreRenderIsLeftOutOfThatFrame)
{
    const PreRenderLightDestroyCase cases[] = {
        {"forward, point light", Camera::kRenderPathForward, kLightPoint},
        {"forward, directional light", Camera::kRenderPathForward, kLightDirectional},
        {"vertex-lit, point light", Camera::kRenderPathVertexLit, kLightPoint},
        {"vertex-lit, directional light", Camera::kRenderPathVertexLit, kLightDirectional},
    };
    for (const PreRenderLightDestroyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(MakeLitCubeScene(kLitDiffuseShaderText), nullptr);
        Camera& camera = TheCamera();
        camera.SetRenderingPath(c.renderingPath);
        // A second light keeps the object's light list from being empty.
        Light& stays = MakeLight("Stays", kLightPoint, Vector3f(3, 0, -4));
        stays.SetColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
        stays.SetRange(30.0F);
        Light& doomed = MakeLight("Doomed", c.lightType, Vector3f(-3, 0, -4));
        doomed.SetColor(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
        doomed.SetRange(30.0F);
        doomed.SetRenderMode(kLightRenderImportant);
        // Taken before the recorder is attached, so no message can destroy the light yet.
        const std::vector<uint8_t> lit = Frame();

        // Static so that the captureless lambda below can reach it. The initialiser runs only
        // once, hence the separate assignment for each case.
        static Light* s_Doomed = nullptr;
        s_Doomed = &doomed;
        AddRecorder(camera).onMessage = [](const std::string& message) {
            if (message != "OnPreRender" || s_Doomed == nullptr)
                return;
            Light* light = s_Doomed;
            // Cleared before the destroy so the callback acts once: the third frame sends the
            // message again and must not touch the dead pointer.
            s_Doomed = nullptr;
            DestroyObjectImmediate(light);
        };
        // The doomed reference dangles once this frame has run.
        const std::vector<uint8_t> destroyedMeanwhile = Frame();
        EXPECT_EQ(s_Doomed, nullptr) << "the script ran";
        const std::vector<uint8_t> without = Frame();

        // Without this check, a light that never reached the cube would let the exact comparison
        // below pass trivially.
        EXPECT_GT(LargestDifference(lit, without), 20) << "the light lit the cube";
        EXPECT_EQ(LargestDifference(destroyedMeanwhile, without), 0);
        DestroyScene();
    }
}
} // namespace
