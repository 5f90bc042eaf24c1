// Grab passes through the camera code's services: the texture comes from the
// temporary render-texture pool at the current camera's size, the current
// target is copied into it with its texel size unflipped, and it is bound in
// the global sheet with the clip-to-texture matrix. A named grab is made once
// per camera; a named grab whose first acquisition failed grabs into the
// texture it gets later and keeps one entry.
#include <limits>
#include <memory>
#include <string>
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuilder.h"

namespace
{
// Records every copy of the current target.
class GrabRecordingDevice : public RecordingGfxDevice
{
public:
    struct Grab
    {
        RenderSurfaceHandle color;
        int x, y, width, height;
    };
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                               int height) override
    {
        grabs.push_back({color, x, y, width, height});
    }
    void SetOpenGLTextureCoords(bool opengl) { m_UsesOpenGLTextureCoords = opengl; }
    std::vector<Grab> grabs;
};

class GrabPassCameraTest : public CameraSceneTest
{
protected:
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        m_Previous = GetActiveGfxDevice();
        SetActiveGfxDevice(&m_GrabDevice);
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextures = 2;
        caps.hasGrabPass = true;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        CreateTempRenderTexturePool();
        Teolin::PropertySheet::InitGlobals();
        GetCameraRegistry().SetWindowRect(Rectf(0.0F, 0.0F, 128.0F, 64.0F));
    }
    void TearDown() override
    {
        Teolin::ReleaseGrabTextures();
        m_Shader.reset();
        m_Tree.reset();
        DestroyTempRenderTexturePool();
        Teolin::PropertySheet::ReleaseGlobals();
        SetActiveGfxDevice(m_Previous);
        CameraSceneTest::TearDown();
    }

    Teolin::ParsedShader* Build(const std::string& text)
    {
        Teolin::ParserShader* tree = nullptr;
        m_Shader.reset(Teolin::ParseAndBuildShader(text.data(), text.size(), Teolin::ShaderLinkResolver(), &tree, m_Errors,
                                                   m_GrabDevice.GetRenderer()));
        m_Tree.reset(tree);
        if (m_Shader != nullptr)
            m_Shader->PostLoad();
        return m_Shader.get();
    }
    Teolin::ShaderPass& Pass(size_t index) { return *m_Shader->subShaders.at(0)->GetPasses().at(index); }

    static RenderTexture* BoundGlobally(const char* name)
    {
        const Teolin::TexEnv* env = Teolin::PropertySheet::GetGlobal()->FindTexEnv(FastPropertyName(name));
        return env != nullptr ? dynamic_cast<RenderTexture*>(env->GetTexture()) : nullptr;
    }

    GrabRecordingDevice m_GrabDevice;
    GfxDevice* m_Previous = nullptr;
    ShaderErrors m_Errors;
    std::unique_ptr<Teolin::ParsedShader> m_Shader;
    std::unique_ptr<Teolin::ParserShader> m_Tree;
};
} // namespace

TEST_F(GrabPassCameraTest, UnnamedGrabsEveryTimeNamedOncePerCamera)
{
    ASSERT_NE(Build("Shader \"G\" { SubShader { GrabPass { } GrabPass { \"_Named\" } } }"), nullptr);
    ASSERT_EQ(m_Shader->subShaders.at(0)->GetPasses().size(), 2u);
    EXPECT_EQ(Pass(0).ApplyPass(0, nullptr), nullptr);
    EXPECT_TRUE(m_GrabDevice.grabs.empty()) << "no current camera, no grab";

    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    TempRenderTexturePool& pool = *TempRenderTexturePool::Get();

    EXPECT_EQ(Pass(0).ApplyPass(0, nullptr), nullptr) << "a grab pass draws nothing";
    RenderTexture* shared = BoundGlobally("_GrabTexture");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetWidth(), 128);
    EXPECT_EQ(shared->GetHeight(), 64);
    EXPECT_EQ(shared->GetSettings().m_FilterMode, kTexFilterBilinear);
    const Teolin::TexEnv* env = Teolin::PropertySheet::GetGlobal()->FindTexEnv(FastPropertyName("_GrabTexture"));
    EXPECT_EQ(env->GetTexGen(), Teolin::kTexGenEyeLinear);
    // Clip space to texture space: x and z halved and moved by half a unit.
    const Matrix4x4f expected = [&] {
        Matrix4x4f clipToTexture;
        clipToTexture.Get(0, 0) = 0.5F;
        clipToTexture.Get(0, 3) = 0.5F;
        clipToTexture.Get(1, 1) = m_GrabDevice.UsesOpenGLTextureCoords() ? 0.5F : -0.5F;
        clipToTexture.Get(1, 3) = 0.5F;
        clipToTexture.Get(2, 2) = 0.5F;
        clipToTexture.Get(2, 3) = 0.5F;
        return clipToTexture * camera.GetProjectionMatrix();
    }();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(env->GetMatrix()[i], expected.m_Data[i]) << i;
    ASSERT_EQ(m_GrabDevice.grabs.size(), 1u);
    EXPECT_EQ(m_GrabDevice.grabs[0].width, 128);
    EXPECT_EQ(m_GrabDevice.grabs[0].height, 64);

    Pass(0).ApplyPass(0, nullptr);
    EXPECT_EQ(m_GrabDevice.grabs.size(), 2u) << "the unnamed grab copies each time";
    EXPECT_EQ(pool.CountInUse(), 1) << "the previous shared texture went back to the pool";

    Pass(1).ApplyPass(0, nullptr);
    Pass(1).ApplyPass(0, nullptr);
    EXPECT_EQ(m_GrabDevice.grabs.size(), 3u) << "the named grab copies once";
    RenderTexture* named = BoundGlobally("_Named");
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named, BoundGlobally("_GrabTexture"));
    EXPECT_EQ(pool.CountInUse(), 2);

    // The camera finishing its drawing returns every grab texture.
    Teolin::ReleaseGrabTextures();
    EXPECT_EQ(pool.CountInUse(), 0);
    Pass(1).ApplyPass(0, nullptr);
    EXPECT_EQ(m_GrabDevice.grabs.size(), 4u) << "the next camera grabs the named texture afresh";
}

TEST_F(GrabPassCameraTest, ANamedGrabAfterAFailedAcquisitionGrabsIntoOneEntry)
{
    ASSERT_NE(Build("Shader \"G\" { SubShader { GrabPass { \"_Named\" } } }"), nullptr);
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    // Without the pool nothing can be acquired.
    DestroyTempRenderTexturePool();
    Pass(0).ApplyPass(0, nullptr);
    EXPECT_TRUE(m_GrabDevice.grabs.empty());
    EXPECT_EQ(BoundGlobally("_Named"), nullptr) << "nothing with undefined contents is bound";

    CreateTempRenderTexturePool();
    TempRenderTexturePool& pool = *TempRenderTexturePool::Get();
    Pass(0).ApplyPass(0, nullptr);
    Pass(0).ApplyPass(0, nullptr);
    ASSERT_EQ(m_GrabDevice.grabs.size(), 1u) << "grabbed into the new texture once, then reused";
    RenderTexture* named = BoundGlobally("_Named");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(pool.CountInUse(), 1) << "one entry, one texture";
    Teolin::ReleaseGrabTextures();
    EXPECT_EQ(pool.CountInUse(), 0);
}

TEST_F(GrabPassCameraTest, ACameraReturnsItsGrabTexturesWhenItHasRendered)
{
    ASSERT_NE(Build("Shader \"G\" { SubShader { GrabPass { \"_Named\" } } }"), nullptr);
    Camera& camera = MakeCamera("Main");
    // The render loop draws the grab pass while the camera renders.
    SetCameraRenderLoop([](Camera&, CameraCullOutput&, int) {});
    GetCameraRegistry().SetCurrentCamera(&camera);
    Pass(0).ApplyPass(0, nullptr);
    ASSERT_EQ(TempRenderTexturePool::Get()->CountInUse(), 1);
    RenderFrame();
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
}

TEST_F(GrabPassCameraTest, AGrabClearsTheTexelSizeFlipOfAPooledTexture)
{
    ASSERT_NE(Build("Shader \"G\" { SubShader { GrabPass { } GrabPass { \"_Named\" } } }"), nullptr);
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    struct Case
    {
        bool openGLCoords;
        size_t pass;
        const char* property;
        float texelY;
    };
    // Only a device with the other texture origin carries the flip in the sign.
    const Case cases[] = {{false, 0, "_GrabTexture", -1.0F / 64.0F},
                          {false, 1, "_Named", -1.0F / 64.0F},
                          {true, 0, "_GrabTexture", 1.0F / 64.0F},
                          {true, 1, "_Named", 1.0F / 64.0F}};
    for (const Case& c : cases)
    {
        DestroyTempRenderTexturePool();
        CreateTempRenderTexturePool();
        TempRenderTexturePool& pool = *TempRenderTexturePool::Get();
        m_GrabDevice.SetOpenGLTextureCoords(c.openGLCoords);
        // An image filter's intermediate, flipped and handed back to the pool.
        RenderTexture* pooled = pool.Acquire(128, 64, 2, kRTFormatDefault, 0, kTempRTReadWriteDefault, 1);
        ASSERT_NE(pooled, nullptr);
        pooled->GrabFromCurrentTarget(0, 0, 128, 64);
        Texture::SetTexelSizeFlip(pooled, true);
        pool.Release(pooled);

        Pass(c.pass).ApplyPass(0, nullptr);
        RenderTexture* grab = BoundGlobally(c.property);
        ASSERT_EQ(grab, pooled) << c.property;
        EXPECT_FLOAT_EQ(grab->GetTexelSizeY(), c.texelY) << c.property << " " << c.openGLCoords;
        Teolin::ReleaseGrabTextures();
    }
}

// A camera whose viewport came damaged from its data never renders, yet the
// frame still makes it the current camera, as it does one whose viewport is
// smaller than a pixel; a grab pass drawn after it (the GUI pass) takes its
// size from that camera: it grabs and binds nothing, and the same camera with
// a sound viewport grabs at its size again.
TEST_F(GrabPassCameraTest, AGrabAfterACameraWithADamagedViewportGrabsNothing)
{
    ASSERT_NE(Build("Shader \"G\" { SubShader { GrabPass { } GrabPass { \"_Named\" } } }"), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Rectf viewport;
    };
    const Case cases[] = {
        {"x not a number", Rectf(nan, 0, 1, 1)},
        {"width not a number", Rectf(0, 0, nan, 1)},
        {"height not a number", Rectf(0, 0, 1, nan)},
        {"endless both ways", Rectf(-inf, -inf, inf, inf)},
        {"smaller than a pixel", Rectf(0, 0, 2e-5F, 2e-5F)},
    };
    SetCameraRenderLoop([](Camera&, CameraCullOutput&, int) {});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Camera& camera = MakeCamera("Damaged");
        camera.SetNormalizedViewportRect(c.viewport);
        RenderFrame();
        ASSERT_EQ(GetCameraRegistry().GetCurrentCamera(), &camera);
        m_GrabDevice.grabs.clear();
        Pass(0).ApplyPass(0, nullptr);
        Pass(1).ApplyPass(0, nullptr);
        EXPECT_TRUE(m_GrabDevice.grabs.empty());
        EXPECT_EQ(BoundGlobally("_Named"), nullptr);
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);

        camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
        Pass(0).ApplyPass(0, nullptr);
        ASSERT_EQ(m_GrabDevice.grabs.size(), 1u);
        EXPECT_EQ(m_GrabDevice.grabs[0].width, 128);
        EXPECT_EQ(m_GrabDevice.grabs[0].height, 64);
        Teolin::ReleaseGrabTextures();
        DeleteMadeObjects();
    }
}
