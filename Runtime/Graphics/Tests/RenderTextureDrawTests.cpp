// End to end on a real OpenGL ES 2.0 device: a render texture drawn into
// and then sampled by a sprite on the back buffer, and a camera frame
// registered under a camera texture's id, both checked in the read-back.
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Graphics/TestSupport/FakeCameraCapture.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Tests/TextureDrawSupport.h"
#include "Runtime/Graphics/VideoTextures.h"

namespace
{
using namespace texturetest;

class RenderTextureDrawTest : public TextureTest
{
protected:
    static constexpr int kSize = 64;

    void RegisterExtraClassCallbacks() override
    {
        TextureTest::RegisterExtraClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        WebCamTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureTest::SetUp();
        TestSupport::PinSoftwareRenderer();
        std::string error;
        ASSERT_TRUE(m_Context.Create(2, kSize, kSize, &error)) << error;
        ASSERT_TRUE(m_Context.MakeCurrent());
        EngineGLState::ResetEngineGLState();
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        RegisterGfxDeviceGLES20();
        GfxDeviceStartupInfo info;
        info.apiLevel = 2;
        info.processorCount = 2;
        info.physicalMemoryMB = 1024;
        ASSERT_TRUE(InitializeGfxDeviceWith(info));
        m_GL = dynamic_cast<GfxDeviceGLES20*>(GetActiveGfxDevice());
        ASSERT_NE(m_GL, nullptr);
        GetGraphicsCaps().hasProgramBinary = false;
        RenderTextureCameraHooks hooks;
        hooks.backBufferViewport = [](GfxIntRect& rect) {
            rect = GfxIntRect{0, 0, kSize, kSize};
            return true;
        };
        SetRenderTextureCameraHooks(hooks);

        m_Program.reset(m_GL->CreateGpuProgram(kSampleMainTex, m_Status));
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
        m_Values.assign(static_cast<size_t>(m_Status.GetParameters().GetValuesSize()) + 16, 0);
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        m_Program.reset();
        delete GetActiveGfxDevice();
        SetActiveGfxDevice(&m_Device);
        SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
        EngineGLState::ResetEngineGLState();
        SetProgramBinaryCacheBaseFolder("");
        EglContext::ReleaseCurrent();
        TextureTest::TearDown();
    }

    // A sprite of 32 x 32 pixels at 32 per unit, its texture coordinates spanning the texture.
    Sprite& QuadSprite()
    {
        Sprite& sprite = NewSprite();
        sprite.SetRect(Rectf(0, 0, 32, 32));
        sprite.SetPixelsToUnits(32.0F);
        SpriteRenderData& rd = sprite.GetRenderData();
        rd.settingsRaw = 0;
        rd.vertices = {{Vector3f(-16, -16, 0), Vector2f(0, 0)},
                       {Vector3f(16, -16, 0), Vector2f(1, 0)},
                       {Vector3f(16, 16, 0), Vector2f(1, 1)},
                       {Vector3f(-16, 16, 0), Vector2f(0, 1)}};
        rd.indices = {0, 1, 2, 0, 2, 3};
        sprite.AwakeAfterLoad(kAwakeFromCode);
        return sprite;
    }
    // Draws the sprite's geometry sampling the texture; the sprite covers
    // clip space -0.5..0.5 (pixels 16..47).
    void DrawSprite(const Sprite& sprite, TextureID texture)
    {
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = m_Program.get();
        programs.params[kShaderVertex] = &m_Status.GetParameters();
        programs.values[kShaderVertex] = m_Values.data();
        m_GL->SetShadersRenderThread(programs);
        m_GL->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0F);
        const SpriteRenderData& rd = sprite.GetRenderData();
        const float unitsPerPixel = 1.0F / sprite.GetPixelsToUnits();
        m_GL->ImmediateBegin(kPrimitiveTriangles);
        for (uint16_t index : rd.indices)
        {
            const SpriteVertex& vertex = rd.vertices[index];
            m_GL->ImmediateTexCoordAll(vertex.uv.x, vertex.uv.y, 0.0F);
            m_GL->ImmediateVertex(vertex.pos.x * unitsPerPixel, vertex.pos.y * unitsPerPixel, 0.0F);
        }
        m_GL->ImmediateEnd();
    }
    std::vector<uint8_t> Screen()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_GL->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    static std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    RenderTexture& NewRenderTexture(int width, int height)
    {
        RenderTexture& texture = Make<RenderTexture>();
        m_Objects.push_back(&texture);
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetFilterMode(kTexFilterPoint);
        texture.AwakeAfterLoad(kAwakeFromCode);
        return texture;
    }

    EglContext m_Context;
    TestSupport::TempDirectory m_CacheFolder{"orvel-render-texture-draw"};
    GfxDeviceGLES20* m_GL = nullptr;
    GpuProgramCreateStatus m_Status;
    std::unique_ptr<GpuProgram> m_Program;
    std::vector<uint8_t> m_Values;
};

TEST_F(RenderTextureDrawTest, ARenderTextureDrawnIntoShowsItsColourThroughASpriteOnTheBackBuffer)
{
    RenderTexture& target = NewRenderTexture(32, 32);
    Sprite& sprite = QuadSprite();
    m_GL->BeginFrame();
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(&target));
    ASSERT_TRUE(target.IsCreated());
    EXPECT_EQ(m_GL->GetViewport().width, 32);
    m_GL->Clear(1, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
    EXPECT_EQ(GetCurrentRenderTexture(), nullptr);
    EXPECT_EQ(m_GL->GetViewport().width, kSize) << "the back buffer takes the window's rectangle";
    DrawSprite(sprite, target.GetTextureID());
    const std::vector<uint8_t> pixels = Screen();
    m_GL->EndFrame();
    EXPECT_EQ(PixelAt(pixels, 32, 32), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 20, 44), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 4, 4), (std::vector<uint8_t>{0, 0, 0, 255})) << "outside the sprite";
}

TEST_F(RenderTextureDrawTest, AGrabCopiesTheBackBufferIntoTheTexture)
{
    RenderTexture& target = NewRenderTexture(32, 32);
    Sprite& sprite = QuadSprite();
    m_GL->BeginFrame();
    m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
    m_GL->Clear(1, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    target.GrabFromCurrentTarget(-10, 0, 100, 100);
    m_GL->Clear(1, ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    DrawSprite(sprite, target.GetTextureID());
    const std::vector<uint8_t> pixels = Screen();
    m_GL->EndFrame();
    EXPECT_EQ(PixelAt(pixels, 32, 32), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(RenderTextureDrawTest, MultisamplingAsksOnAnES2DriverWithoutItStayAtOneSample)
{
    ASSERT_FALSE(GetGraphicsCaps().hasMultiSample) << "llvmpipe offers no ES 2.0 multisample extension";
    RenderTexture& target = NewRenderTexture(32, 32);
    target.SetAntiAliasing(4);
    ASSERT_TRUE(target.Create());
    EXPECT_EQ(target.GetColorSurface()->samples, 1);
    EXPECT_EQ(target.GetDepthSurface()->samples, 1);
    EXPECT_EQ(target.GetResolveSurface(), nullptr);
    EXPECT_EQ(target.GetAntiAliasing(), 4);
}

TEST_F(RenderTextureDrawTest, ACameraFrameUnderACameraTexturesIdDrawsItsPattern)
{
    // A 2 x 2 frame: bottom row red, green; top row blue, white.
    GLESFunctions& gl = GetGL();
    GLuint frame = 0;
    gl.GenTextures(1, &frame);
    gl.BindTexture(GL_TEXTURE_2D, frame);
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    m_GL->InvalidateState();

    FakeCameraCapture camera;
    camera.devices = {{"Back Camera", false}};
    WebCamTexture& webcam = Make<WebCamTexture>();
    m_Objects.push_back(&webcam);
    webcam.Play();
    ASSERT_TRUE(webcam.IsCapturing());
    camera.DeliverFrame(2, 2, frame);
    RefreshVideoTextures();
    ASSERT_TRUE(webcam.IsUpdated());
    webcam.SetFilterMode(kTexFilterPoint);

    Sprite& sprite = QuadSprite();
    m_GL->BeginFrame();
    m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
    DrawSprite(sprite, webcam.GetTextureID());
    const std::vector<uint8_t> pixels = Screen();
    m_GL->EndFrame();
    EXPECT_EQ(PixelAt(pixels, 20, 20), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 44, 20), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 20, 44), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 44, 44), (std::vector<uint8_t>{255, 255, 255, 255}));
    // The texture's destructor stops the capture and deletes the GL texture.
}
} // namespace
