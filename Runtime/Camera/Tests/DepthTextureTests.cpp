// The camera's depth and depth-normals textures on the recording device:
// their clear colours and global names, the soft-particles keyword, the
// deferred path's own depth, and the ES devices binding the camera's
// target again afterwards.
#include <gtest/gtest.h>
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"

namespace
{
// The tests run a camera through its cull and then its depth texture step, and read the result
// back from the recording device's clears, the global property sheet, the keyword mask and the
// current render texture. Both shader texts are registered in SetUp, before a test makes its
// camera. The textures stay with the camera until ReleaseDepthTextures, so the tests look at them
// before that call. Capabilities, the keyword mask and the device's renderer are shared state,
// which the tests with several cases set anew for each round.
const char kDepthShader[] = "Shader \"Hidden/Camera-DepthTexture\" {\n"
                            " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }";
const char kDepthNormalsShader[] = "Shader \"Hidden/Camera-DepthNormalTexture\" {\n"
                                   " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }";

class DepthTextureTest : public CameraTargetTest
{
protected:
    void SetUp() override
    {
        CameraTargetTest::SetUp();
        // The shaders are registered under their file names, not under the "Hidden/" names in
        // their texts.
        AddBuiltinShader("Camera-DepthTexture.shader", kDepthShader);
        AddBuiltinShader("Camera-DepthNormalTexture.shader", kDepthNormalsShader);
    }
    // Gives null both for a name with no entry in the global sheet and for an entry whose texture
    // is not a render texture, so a match with a non-null camera texture proves that it was
    // published.
    static RenderTexture* Global(const char* name)
    {
        const Teolin::TexEnv* env = Teolin::PropertySheet::GetGlobal()->FindTexEnv(FastPropertyName(name));
        return env != nullptr ? dynamic_cast<RenderTexture*>(env->GetTexture()) : nullptr;
    }
    static bool SoftParticlesOn()
    {
        return (GlobalShaderKeywordMask & ShaderKeywordBit(GetShaderKeywordIndex("SOFTPARTICLES_ON"))) != 0;
    }
    // The cull comes first because the depth textures are drawn from its output. Nothing is
    // released here: the caller reads the textures and then calls ReleaseDepthTextures.
    void Render(Camera& camera)
    {
        CameraCullOutput output;
        camera.Cull(output);
        camera.RenderDepthTextures(output);
    }
};

TEST_F(DepthTextureTest, EachTextureIsClearedToItsColourAndPublishedUnderItsName)
{
    Camera& camera = MakeCamera("Camera");
    // Mode 3 is 1 and 2 together. Mode 1 alone is enough for a depth texture in the tests below;
    // with 3 the depth-normals texture is expected as well.
    camera.SetDepthTextureMode(3);
    Render(camera);
    RenderTexture* depth = camera.GetDepthTexture();
    RenderTexture* depthNormals = camera.GetDepthNormalsTexture();
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(depthNormals, nullptr);
    EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);
    EXPECT_EQ(depthNormals->GetColorFormat(), kRTFormatRGBA8);
    EXPECT_EQ(depth->GetWidth(), 640);
    EXPECT_EQ(depth->GetHeight(), 480);
    // Point filtering matters for depth: a blend of two neighbouring texels would be a depth that
    // lies on neither surface.
    EXPECT_EQ(depth->GetSettings().m_FilterMode, kTexFilterPoint);
    EXPECT_EQ(Global("_CameraDepthTexture"), depth);
    EXPECT_EQ(Global("_CameraDepthNormalsTexture"), depthNormals);

    // The count is asserted before the records are indexed. It also fixes the order: the depth
    // texture is cleared first, depth-normals second, and nothing else is cleared.
    ASSERT_EQ(m_Device->m_Clears.size(), 2u);
    const RecordingGfxDevice::ClearRecord& depthClear = m_Device->m_Clears[0];
    EXPECT_EQ(depthClear.flags, 7u);
    EXPECT_EQ(depthClear.color.r, 1.0F);
    EXPECT_EQ(depthClear.color.g, 1.0F);
    EXPECT_EQ(depthClear.color.b, 1.0F);
    EXPECT_EQ(depthClear.color.a, 1.0F);
    const RecordingGfxDevice::ClearRecord& normalsClear = m_Device->m_Clears[1];
    EXPECT_EQ(normalsClear.flags, 7u);
    // Red and green differ from the depth clear, so swapped clears would fail. Exact comparison
    // works because 0.5 and 1 have exact float values.
    EXPECT_EQ(normalsClear.color.r, 0.5F);
    EXPECT_EQ(normalsClear.color.g, 0.5F);
    EXPECT_EQ(normalsClear.color.b, 1.0F);
    EXPECT_EQ(normalsClear.color.a, 1.0F);

    // Both go back to the pool when the camera has rendered.
    camera.ReleaseDepthTextures();
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
}

TEST_F(DepthTextureTest, TheSceneIsDrawnWithTheReplacementShaderByRenderType)
{
    Camera& camera = MakeCamera("Camera", 0.0F, Vector3f(0, 0, -10));
    camera.SetDepthTextureMode(1);
    MeshRenderer& renderer = MakeRenderer("Box", Vector3f(0, 0, 0));
    // The material's shader carries the same RenderType value, "Opaque", as the subshader in
    // kDepthShader; replacement rendering pairs the two by that tag.
    Shader& opaque = MakeShader("Shader \"O\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
    renderer.SetMaterial(PPtr<Material>(Material::CreateWithShader(&opaque, 0)), 0);
    AddToScene(renderer);
    // Culled by hand instead of through Render, so that the box is known to be visible before the
    // depth textures are drawn.
    CameraCullOutput output;
    camera.Cull(output);
    ASSERT_EQ(output.visibleNodes.size(), 1u);
    camera.RenderDepthTextures(output);
    EXPECT_NE(camera.GetDepthTexture(), nullptr);
}

TEST_F(DepthTextureTest, SoftParticlesFollowsTheQualitySettingAndThePath)
{
    GetGraphicsCaps().canRunHighEndPath = true;
    struct Case
    {
        bool softParticles;
        int path;
        int mode;
        bool expected;
    } cases[] = {
        {true, Camera::kRenderPathForward, 1, true},
        {true, Camera::kRenderPathForward, 0, false},
        {true, Camera::kRenderPathForward, 2, false},
        {false, Camera::kRenderPathForward, 1, false},
        // The deferred path always makes a depth texture here.
        {true, Camera::kRenderPathDeferredLighting, 0, true},
        {false, Camera::kRenderPathDeferredLighting, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "soft " << c.softParticles << " path " << c.path << " mode " << c.mode);
        s_SoftParticles = c.softParticles;
        // The keyword starts in the state opposite to the expected one. Row one expects it on and
        // starts from an empty mask; row two expects it off and starts with the bit set. Code that
        // left the mask alone would fail in each row.
        GlobalShaderKeywordMask = c.expected ? 0 : ShaderKeywordBit(GetShaderKeywordIndex("SOFTPARTICLES_ON"));
        Camera& camera = MakeCamera("Camera");
        camera.SetRenderingPath(c.path);
        camera.SetDepthTextureMode(c.mode);
        Render(camera);
        EXPECT_EQ(SoftParticlesOn(), c.expected);
        // The textures are given back while the camera still exists; the objects are then deleted
        // so that the next row starts with a camera of its own.
        camera.ReleaseDepthTextures();
        DeleteMadeObjects();
    }
}

TEST_F(DepthTextureTest, TheDeferredPathMakesNoDepthTextureWhenTheDeviceProvidesIt)
{
    GetGraphicsCaps().canRunHighEndPath = true;
    Camera& camera = MakeCamera("Camera");
    camera.SetRenderingPath(Camera::kRenderPathDeferredLighting);
    camera.SetDepthTextureMode(3);
    // The same camera is rendered twice and this capability is flipped in between. Here mode 3
    // asks for both textures, yet neither is made and the device records no clear.
    GetGraphicsCaps().deferredProvidesDepthTexture = true;
    Render(camera);
    EXPECT_EQ(camera.GetDepthTexture(), nullptr);
    EXPECT_EQ(camera.GetDepthNormalsTexture(), nullptr) << "the deferred path makes depth-normals itself";
    EXPECT_TRUE(m_Device->m_Clears.empty());

    GetGraphicsCaps().deferredProvidesDepthTexture = false;
    // Mode 0 asks for nothing, so the depth texture found below can only have been added for the
    // deferred path.
    camera.SetDepthTextureMode(0);
    Render(camera);
    EXPECT_NE(camera.GetDepthTexture(), nullptr) << "added when the device does not provide it";
    EXPECT_EQ(camera.GetDepthNormalsTexture(), nullptr);
}

TEST_F(DepthTextureTest, NothingIsRenderedWithoutTheDeviceOrTheShaderForIt)
{
    struct Case
    {
        const char* name;
        void (*breakIt)(GraphicsCapabilities& caps);
    } cases[] = {
        {"shader level", [](GraphicsCapabilities& caps) { caps.shaderCapsLevel = 10; }},
        {"render textures", [](GraphicsCapabilities& caps) { caps.hasRenderToTexture = false; }},
        {"depth format", [](GraphicsCapabilities& caps) { caps.supportsRenderTextureFormat[kRTFormatDepth] = false; }},
    };
    // A copy by value, because GetGraphicsCaps gives the shared object itself, which the cases
    // overwrite.
    const GraphicsCapabilities saved = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Restored before each break so that one capability is missing at a time: in the second
        // case the shader level is back at its saved value and only render textures are off.
        GetGraphicsCaps() = saved;
        c.breakIt(GetGraphicsCaps());
        Camera& camera = MakeCamera("Camera");
        camera.SetDepthTextureMode(3);
        Render(camera);
        EXPECT_EQ(camera.GetDepthTexture(), nullptr);
        // This holds for the depth format case too, although the depth-normals texture is itself
        // RGBA8.
        EXPECT_EQ(camera.GetDepthNormalsTexture(), nullptr);
        DeleteMadeObjects();
    }
    GetGraphicsCaps() = saved;
}

TEST_F(DepthTextureTest, TheESDevicesBindTheCamerasTargetAgain)
{
    for (int renderer : {kGfxRendererGLES20, kGfxRendererGLES30, kGfxRendererNull})
    {
        SCOPED_TRACE(renderer);
        m_Device->SetRendererForTest(renderer);
        Camera& camera = MakeCamera("Camera");
        RenderTexture& target = MakeRenderTexture(64, 64);
        camera.SetTargetTexture(&target);
        camera.SetDepthTextureMode(1);
        Render(camera);
        // Must hold before the comparison: on the null renderer a missing depth texture could
        // otherwise equal a null current target and pass.
        ASSERT_NE(camera.GetDepthTexture(), nullptr);
        const bool rebinds = renderer != kGfxRendererNull;
        EXPECT_EQ(GetCurrentRenderTexture(), rebinds ? &target : camera.GetDepthTexture());
        // Released only after the comparison above, which still reads the depth texture from the
        // camera.
        camera.ReleaseDepthTextures();
        DeleteMadeObjects();
    }
    m_Device->SetRendererForTest(kGfxRendererNull);
}
} // namespace
