// A camera that draws into an intermediate (the deferred path always does)
// on the real OpenGL ES 2.0 device over a headless EGL context, with no copy
// shader among the built-in resources: the copy to the camera's destination
// is skipped with one logged error, and the destination is still the target
// when the GUI layer draws over the camera and after the frame, never the
// pooled intermediate the camera gave back.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/Tests/CameraPixelTargetSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// What the GUI layer saw as the device's colour target 0, per camera render.
std::vector<void*> s_MissingCopyGUITargets;

void RecordMissingCopyGUITarget(Camera&)
{
    s_MissingCopyGUITargets.push_back(GetActiveGfxDevice()->GetActiveRenderTexture());
}

class MissingCopyShaderPixelTest : public CameraPixelTargetTest
{
protected:
    MissingCopyShaderPixelTest() : CameraPixelTargetTest(2) {}

    void SetUp() override
    {
        CameraPixelTargetTest::SetUp();
        s_MissingCopyGUITargets.clear();
        SetCameraGUILayerRenderer(&RecordMissingCopyGUITarget);
    }
    void TearDown() override
    {
        SetCameraGUILayerRenderer(nullptr);
        RenderTexture::MakeCurrentTarget(nullptr);
        CameraPixelTargetTest::TearDown();
    }
};

TEST_F(MissingCopyShaderPixelTest, TheDestinationStaysTheTargetAndOneErrorIsLogged)
{
    struct Case
    {
        const char* name;
        bool toTexture;
    };
    const Case cases[] = {{"drawing to the screen", false}, {"drawing to a target texture", true}};
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(kPixelTargetUnlitColorShader));
    Material* material = Material::CreateWithShader(&shader, 0);
    ASSERT_NE(material, nullptr);
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
    MakeMeshRenderer(MakeCube(), *material, Vector3f(0, 0, 0), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetImageFilterErrorForTests();
        s_MissingCopyGUITargets.clear();
        Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
        camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
        RenderTexture* target = c.toTexture ? &MakeRenderTexture(kSize, kSize) : nullptr;
        camera.SetTargetTexture(target);
        TestSupport::LogCapture log;
        for (int frame = 0; frame < 2; ++frame)
        {
            m_GL->BeginFrame();
            RenderFrame();
            EXPECT_EQ(GetActiveGfxDevice()->GetActiveRenderTexture(), target) << "after frame " << frame;
            m_GL->EndFrame();
        }
        ASSERT_EQ(s_MissingCopyGUITargets.size(), 2u) << "the GUI layer drew over the camera each frame";
        for (void* guiTarget : s_MissingCopyGUITargets)
            EXPECT_EQ(guiTarget, target) << "the GUI layer draws into the camera's destination";
        const std::vector<std::string> messages = log.Messages();
        ASSERT_EQ(messages.size(), 1u) << "one error for both frames";
        EXPECT_NE(messages[0].find("Hidden/BlitCopy"), std::string::npos) << messages[0];
        DeleteMadeObjects();
        RenderTexture::MakeCurrentTarget(nullptr);
        MakeMeshRenderer(MakeCube(), *material, Vector3f(0, 0, 0), 0);
    }
}
} // namespace
