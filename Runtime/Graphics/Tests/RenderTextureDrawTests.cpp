// End to end on the real OpenGL ES 2.0 and ES 3.0 devices: a render texture drawn into
// and then sampled by a sprite on the back buffer, and a camera frame
// registered under a camera texture's id, both checked in the read-back.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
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

// Holds what a draw on the real device needs: a started device, one program sampling a texture, a
// quad and a read-back. Subclasses choose the device through Level(), which SetUp calls once the
// object is fully built.
class RenderTextureDrawFixture : public TextureTest
{
protected:
    static constexpr int kSize = 64;

    void RegisterExtraClassCallbacks() override
    {
        TextureTest::RegisterExtraClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        WebCamTexture::RegisterClassCallbacks();
    }
    // The graphics level of the device the scene runs on.
    virtual int Level() const = 0;

    void SetUp() override
    {
        TextureTest::SetUp();
        // Set before the device starts, so compiled programs are cached in this test's temporary
        // folder and not taken from an earlier run.
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, Level()));
        m_GL = m_Scope.Device();
        RenderTextureCameraHooks hooks;
        hooks.backBufferViewport = [](GfxIntRect& rect) {
            rect = GfxIntRect{0, 0, kSize, kSize};
            return true;
        };
        SetRenderTextureCameraHooks(hooks);

        m_Program.reset(m_GL->CreateGpuProgram(ProgramTextForLevel(kSampleMainTex, Level()).c_str(), m_Status));
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
        // The 16 extra bytes keep the vector from being empty, so DrawSprite hands the device a
        // real address even if the program has no parameters.
        m_Values.assign(static_cast<size_t>(m_Status.GetParameters().GetValuesSize()) + 16, 0);
    }
    void TearDown() override
    {
        // Textures and the program own GL objects, so both are released before the device stops;
        // m_GL is cleared once it has.
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        m_Program.reset();
        m_Scope.Stop(&m_Device);
        m_GL = nullptr;
        SetProgramBinaryCacheBaseFolder("");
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
        // Positions are in pixels around the centre; divided by the 32 pixels per unit they become
        // -0.5 to 0.5. Texture row 0 lies at the lower edge.
        rd.vertices = {{Vector3f(-16, -16, 0), Vector2f(0, 0)},
                       {Vector3f(16, -16, 0), Vector2f(1, 0)},
                       {Vector3f(16, 16, 0), Vector2f(1, 1)},
                       {Vector3f(-16, 16, 0), Vector2f(0, 1)}};
        // Two triangles that share the diagonal from corner 0 to corner 2.
        rd.indices = {0, 1, 2, 0, 2, 3};
        sprite.AwakeAfterLoad(kAwakeFromCode);
        return sprite;
    }
    // Draws the sprite's geometry sampling the texture; the sprite covers
    // clip space -0.5..0.5 (pixels 16..47).
    void DrawSprite(const Sprite& sprite, TextureID texture)
    {
        GpuShaderPrograms programs;
        // The device gets pointers to the program, its parameters and its values, all held by the
        // fixture so that they last beyond this function.
        programs.programs[kShaderVertex] = m_Program.get();
        programs.params[kShaderVertex] = &m_Status.GetParameters();
        programs.values[kShaderVertex] = m_Values.data();
        m_GL->SetShadersRenderThread(programs);
        m_GL->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0F);
        const SpriteRenderData& rd = sprite.GetRenderData();
        const float unitsPerPixel = 1.0F / sprite.GetPixelsToUnits();
        m_GL->ImmediateBegin(kPrimitiveTriangles);
        // Immediate mode takes no indices, so each one is looked up and the four corners go out as
        // six vertices.
        for (uint16_t index : rd.indices)
        {
            const SpriteVertex& vertex = rd.vertices[index];
            // The texture coordinate is set before the position, because giving the position
            // completes the vertex with the coordinate then current.
            m_GL->ImmediateTexCoordAll(vertex.uv.x, vertex.uv.y, 0.0F);
            m_GL->ImmediateVertex(vertex.pos.x * unitsPerPixel, vertex.pos.y * unitsPerPixel, 0.0F);
        }
        m_GL->ImmediateEnd();
    }
    // The tests call this before EndFrame, while the back buffer still holds what was drawn.
    std::vector<uint8_t> Screen()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_GL->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    static std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Rows of 64 pixels follow one another at 4 bytes a pixel, row 0 at the bottom: (4, 4)
        // starts at byte (4 * 64 + 4) * 4 = 1040.
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    RenderTexture& NewRenderTexture(int width, int height)
    {
        RenderTexture& texture = Make<RenderTexture>();
        m_Objects.push_back(&texture);
        texture.SetWidth(width);
        texture.SetHeight(height);
        // Point filtering returns single texels unblended, which lets the tests compare colours
        // exactly.
        texture.SetFilterMode(kTexFilterPoint);
        texture.AwakeAfterLoad(kAwakeFromCode);
        return texture;
    }

    GLESDeviceScope m_Scope;
    TestSupport::TempDirectory m_CacheFolder{"orvel-render-texture-draw"};
    GfxDeviceGLES20* m_GL = nullptr;
    // DrawSprite passes the address of the parameters kept in here, so it has to live as long as
    // the program is drawn with.
    GpuProgramCreateStatus m_Status;
    std::unique_ptr<GpuProgram> m_Program;
    std::vector<uint8_t> m_Values;
};

// The scenes both devices draw alike: level 2 is the ES 2.0 device, level 3 the ES 3.0 device.
class RenderTextureDrawTest : public RenderTextureDrawFixture, public ::testing::WithParamInterface<int>
{
protected:
    int Level() const override { return GetParam(); }
};

// What only the ES 2.0 device on this driver shows.
class RenderTextureDrawES2Test : public RenderTextureDrawFixture
{
protected:
    int Level() const override { return 2; }
};

TEST_P(RenderTextureDrawTest, ARenderTextureDrawnIntoShowsItsColourThroughASpriteOnTheBackBuffer)
{
    RenderTexture& target = NewRenderTexture(32, 32);
    Sprite& sprite = QuadSprite();
    m_GL->BeginFrame();
    // Create has not been called on the target, so making it current has to create it; the next
    // line checks that.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(&target));
    ASSERT_TRUE(target.IsCreated());
    // The viewport follows the target: 32 for the texture, then 64 from the hook's rectangle once
    // the back buffer is current again.
    EXPECT_EQ(m_GL->GetViewport().width, 32);
    m_GL->Clear(1, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
    EXPECT_EQ(GetCurrentRenderTexture(), nullptr);
    EXPECT_EQ(m_GL->GetViewport().width, kSize) << "the back buffer takes the window's rectangle";
    DrawSprite(sprite, target.GetTextureID());
    const std::vector<uint8_t> pixels = Screen();
    m_GL->EndFrame();
    EXPECT_EQ(PixelAt(pixels, 32, 32), (std::vector<uint8_t>{0, 255, 0, 255}));
    // The sprite covers pixels 16 to 47 both ways, so (20, 44) lies near its upper left corner and
    // (4, 4) beyond it.
    EXPECT_EQ(PixelAt(pixels, 20, 44), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 4, 4), (std::vector<uint8_t>{0, 0, 0, 255})) << "outside the sprite";
}

TEST_P(RenderTextureDrawTest, AGrabCopiesTheBackBufferIntoTheTexture)
{
    RenderTexture& target = NewRenderTexture(32, 32);
    Sprite& sprite = QuadSprite();
    m_GL->BeginFrame();
    m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
    m_GL->Clear(1, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    // The rectangle runs from -10 to 89 across and 0 to 99 up, past the 64 x 64 back buffer on
    // three sides and larger than the texture, so the grab has to cope with both limits.
    target.GrabFromCurrentTarget(-10, 0, 100, 100);
    // The red is wiped from the back buffer, so red in the read-back can only have come through
    // the texture.
    m_GL->Clear(1, ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    DrawSprite(sprite, target.GetTextureID());
    const std::vector<uint8_t> pixels = Screen();
    m_GL->EndFrame();
    EXPECT_EQ(PixelAt(pixels, 32, 32), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// A grab into the texture that is itself the current target would copy the
// surface onto itself (a feedback loop): refused with one error, the texture
// keeps what was drawn into it. Another texture still grabs from it.
TEST_P(RenderTextureDrawTest, AGrabIntoTheCurrentTargetItselfIsRefusedAndAnotherTextureStillGrabs)
{
    RenderTexture& target = NewRenderTexture(32, 32);
    RenderTexture& other = NewRenderTexture(32, 32);
    Sprite& sprite = QuadSprite();
    m_GL->BeginFrame();
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(&other));
    // Filled with blue first, so green found in it later proves that the second grab really
    // replaced its contents.
    m_GL->Clear(1, ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(&target));
    m_GL->Clear(1, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
    const int changesBefore = m_GL->GetStats().renderTargetChanges;
    // The log is emptied so that the refusal is entry 0 and the counts below are absolute.
    m_Log.Clear();
    target.GrabFromCurrentTarget(0, 0, 32, 32);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Cannot grab the current render target into its own render texture; nothing was grabbed");
    EXPECT_EQ(m_GL->GetStats().renderTargetChanges, changesBefore) << "nothing was grabbed";
    // The green target is still current here, which makes it the source; the error count staying
    // at 1 shows that this grab is accepted.
    other.GrabFromCurrentTarget(0, 0, 32, 32);
    EXPECT_EQ(Errors().size(), 1u);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
    m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
    m_GL->Clear(1, ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    DrawSprite(sprite, target.GetTextureID());
    const std::vector<uint8_t> own = Screen();
    // Cleared between the two draws, so the second read-back can't show the first sprite.
    m_GL->Clear(1, ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    DrawSprite(sprite, other.GetTextureID());
    const std::vector<uint8_t> grabbed = Screen();
    m_GL->EndFrame();
    EXPECT_EQ(PixelAt(own, 32, 32), (std::vector<uint8_t>{0, 255, 0, 255})) << "what was drawn into it";
    EXPECT_EQ(PixelAt(grabbed, 32, 32), (std::vector<uint8_t>{0, 255, 0, 255})) << "the other texture grabbed it";
}

TEST_F(RenderTextureDrawES2Test, MultisamplingAsksOnAnES2DriverWithoutItStayAtOneSample)
{
    ASSERT_FALSE(GetGraphicsCaps().hasMultiSample) << "llvmpipe offers no ES 2.0 multisample extension";
    RenderTexture& target = NewRenderTexture(32, 32);
    target.SetAntiAliasing(4);
    // The request for 4 samples must not make creation fail. Colour and depth both fall back to 1,
    // since attachments of one framebuffer need matching sample counts, and with nothing to
    // resolve there is no resolve surface.
    ASSERT_TRUE(target.Create());
    EXPECT_EQ(target.GetColorSurface()->samples, 1);
    EXPECT_EQ(target.GetDepthSurface()->samples, 1);
    EXPECT_EQ(target.GetResolveSurface(), nullptr);
    // The setting keeps the value asked for; the fallback shows in the surfaces alone.
    EXPECT_EQ(target.GetAntiAliasing(), 4);
}

TEST_P(RenderTextureDrawTest, ACameraFrameUnderACameraTexturesIdDrawsItsPattern)
{
    // A 2 x 2 frame: bottom row red, green; top row blue, white.
    GLESFunctions& gl = GetGL();
    // Made with direct GL calls, the way a camera would hand over a texture the device did not
    // create.
    GLuint frame = 0;
    gl.GenTextures(1, &frame);
    gl.BindTexture(GL_TEXTURE_2D, frame);
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The calls above changed the binding and the unpack alignment behind the device's back; its
    // remembered state has to be dropped or it could skip a bind it wrongly thinks is in place.
    m_GL->InvalidateState();

    FakeCameraCapture camera;
    // The camera has to be listed before Play, which needs a device to capture from.
    camera.devices = {{"Back Camera", false}};
    WebCamTexture& webcam = Make<WebCamTexture>();
    m_Objects.push_back(&webcam);
    webcam.Play();
    ASSERT_TRUE(webcam.IsCapturing());
    camera.DeliverFrame(2, 2, frame);
    // Delivering a frame just leaves it waiting; the refresh is what takes it up and puts it under
    // the webcam texture's id.
    RefreshVideoTextures();
    ASSERT_TRUE(webcam.IsUpdated());
    webcam.SetFilterMode(kTexFilterPoint);

    Sprite& sprite = QuadSprite();
    m_GL->BeginFrame();
    m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
    DrawSprite(sprite, webcam.GetTextureID());
    const std::vector<uint8_t> pixels = Screen();
    m_GL->EndFrame();
    // Each texel covers 16 pixels of the sprite, 16 to 31 and 32 to 47, so 20 and 44 fall well
    // inside the first and second texel in either direction. A flipped or swapped image would
    // change at least two of the four colours.
    EXPECT_EQ(PixelAt(pixels, 20, 20), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 44, 20), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 20, 44), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 44, 44), (std::vector<uint8_t>{255, 255, 255, 255}));
    // The texture's destructor stops the capture and deletes the GL texture.
}

// The scenes run once per level, with names ending in ES2 or ES3, so a failure tells which device
// it came from.
INSTANTIATE_TEST_SUITE_P(GraphicsLevels, RenderTextureDrawTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
} // namespace
