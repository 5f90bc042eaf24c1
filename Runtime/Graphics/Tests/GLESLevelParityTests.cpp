// The same scenes drawn by the OpenGL ES 2.0 device (graphics level 2) and
// the OpenGL ES 3.0 device (level 3) on real contexts give the same pixels:
// a loaded texture drawn through a program, fixed-function colours with
// blending, and a render texture drawn into and then sampled on the back
// buffer. Volume textures,
// which only the ES 3.0 device has, sample back slice by slice.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/ReadbackPng.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"
#include "Runtime/Graphics/Texture3D.h"

namespace
{
using namespace texturetest;

// One string holds both stages, split by the VERTEX and FRAGMENT guards. UseSampler puts the
// scope's program prefix in front of it, so the same body serves both levels and a difference in
// pixels can't come from different shader text.
const char kSampleBody[] = "#ifdef VERTEX\n"
                           "attribute vec4 _glesVertex;\n"
                           "attribute vec4 _glesMultiTexCoord0;\n"
                           "uniform highp mat4 glstate_matrix_mvp;\n"
                           "varying highp vec2 uv;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "uniform sampler2D _MainTex;\n"
                           "varying highp vec2 uv;\n"
                           "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                           "#endif\n";

// A comparison test hands its scene to ExpectSamePixels, which runs it through Render once per
// level and keeps the ES 3.0 image for PixelAt. Scenes therefore run twice and must create their
// textures and programs anew each time, since nothing made on the first device may be used on the
// second.
class GLESLevelParityTest : public TextureFileTest
{
protected:
    // Side of the square back buffer in pixels. A scene coordinate c lands at pixel (c + 1) * 32,
    // so a quad from -0.75 to 0.75 covers pixels 8 to 56; the pixel checks in the tests rest on
    // this.
    static constexpr int kSize = 64;

    void RegisterExtraClassCallbacks() override
    {
        TextureFileTest::RegisterExtraClassCallbacks();
        Texture3D::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureFileTest::SetUp();
        RenderTextureCameraHooks hooks;
        // There is no camera here to give a viewport, so the hook reports the whole back buffer.
        // Its size has to stay that of the device started in Render.
        hooks.backBufferViewport = [](GfxIntRect& rect) {
            rect = GfxIntRect{0, 0, kSize, kSize};
            return true;
        };
        SetRenderTextureCameraHooks(hooks);
    }
    void TearDown() override
    {
        // Default hooks replace the ones from SetUp, so the lambda does not stay installed for
        // tests that run later.
        SetRenderTextureCameraHooks(RenderTextureCameraHooks());
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        // Cleared at once, so that no pointer to a destroyed object is left for the base class's
        // teardown.
        m_Objects.clear();
        TextureFileTest::TearDown();
    }

    // Runs the scene on a device of the level and returns the back buffer.
    std::vector<uint8_t> Render(int level, const std::function<void(GLESDeviceScope&)>& scene)
    {
        GLESDeviceScope scope;
        // A fatal assertion inside Start only returns from Start itself, hence the HasFatalFailure
        // check below. If the start failed, the scene is skipped and the zero-filled buffer is
        // returned. The check covers the whole test, so a fatal failure in the first level's scene
        // also skips the second one's.
        scope.Start(kSize, level);
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
        if (!HasFatalFailure())
        {
            GfxDeviceGLES20& device = *scope.Device();
            device.BeginFrame();
            device.SetViewport(GfxIntRect{0, 0, kSize, kSize});
            scene(scope);
            // The pixels are read while the frame is still open, after the scene's last draw. They
            // arrive as tightly packed RGBA with the bottom row first, the order PixelAt and the
            // PNG writer count on.
            EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
            device.EndFrame();
        }
        // The scene's objects go before the device stops, because their textures live on that
        // device. Emptying the list also lets the next Render start with none of them.
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        scope.Stop(&m_Device);
        return pixels;
    }
    void ExpectSamePixels(const std::string& name, const std::function<void(GLESDeviceScope&)>& scene)
    {
        const std::vector<uint8_t> es2 = Render(2, scene);
        const std::vector<uint8_t> es3 = Render(3, scene);
        // Counts bytes, not pixels: one pixel that differs in red and green adds 2. Both images
        // are kSize * kSize * 4 bytes, so one index serves for both.
        size_t differing = 0;
        for (size_t i = 0; i < es2.size(); ++i)
            differing += es2[i] != es3[i] ? 1 : 0;
        // A non-fatal check, so that after a mismatch both images are still written out and
        // m_LastPixels is still set.
        EXPECT_EQ(differing, 0u) << name << ": bytes that differ between the two devices";
        if (differing != 0)
        {
            TestSupport::WriteBottomUpRGBAPng(m_Folder.Path() + "/" + name + "-es2.png", kSize, kSize, es2);
            TestSupport::WriteBottomUpRGBAPng(m_Folder.Path() + "/" + name + "-es3.png", kSize, kSize, es3);
        }
        // Set on failure too, because PixelAt indexes this buffer without checking its size.
        m_LastPixels = es3;
    }
    std::vector<uint8_t> PixelAt(int x, int y) const
    {
        // Row 0 is the bottom row. PixelAt(9, 9) starts at byte (9 * 64 + 9) * 4 = 2340.
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return {m_LastPixels[at], m_LastPixels[at + 1], m_LastPixels[at + 2], m_LastPixels[at + 3]};
    }
    // Binds a program of the scope's kind that samples "_MainTex"; kept until the scene ends.
    void UseSampler(GLESDeviceScope& scope, TextureID texture)
    {
        // A status per program: its parameter list numbers the texture units.
        m_Status = std::make_unique<GpuProgramCreateStatus>();
        // The prefix must come first in the text, ahead of the guards in the body. The status
        // receives the parameter list that the binding below reads.
        m_Program.reset(
            scope.Device()->CreateGpuProgram((std::string(scope.ProgramPrefix()) + kSampleBody).c_str(), *m_Status));
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
        // Zeroed storage for the program's parameter values, with 16 bytes to spare. It is a
        // member because the device is handed a raw pointer to it and the draw comes after this
        // method has returned.
        m_Values.assign(static_cast<size_t>(m_Status->GetParameters().GetValuesSize()) + 16, 0);
        GpuShaderPrograms programs;
        // Only the vertex slot is filled, although the program has a fragment stage as well: the
        // single GpuProgram was built from the text of both.
        programs.programs[kShaderVertex] = m_Program.get();
        programs.params[kShaderVertex] = &m_Status->GetParameters();
        programs.values[kShaderVertex] = m_Values.data();
        scope.Device()->SetShadersRenderThread(programs);
        // Unit 0 of the fragment stage, for the one sampler the body declares.
        scope.Device()->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.0F);
    }
    // What an untextured fixed-function pass sets: no program, no texture stages.
    static void UseUntexturedFixedFunction(GfxDeviceGLES20& device)
    {
        GpuShaderPrograms none;
        device.SetShadersRenderThread(none);
        // A set of zero texture stages is created, applied and deleted on the spot; applying it is
        // what takes the texturing of an earlier pass away. Call this before drawing with vertex
        // colours alone.
        TextureCombinersHandle stages = device.CreateTextureCombiners(0, nullptr, nullptr, true, false);
        device.ApplyPassTexturesThreadable(stages, nullptr, nullptr);
        device.DeleteTextureCombiners(stages);
    }
    static void TexturedQuad(GfxDevice& device, float left, float bottom, float right, float top)
    {
        // Corners run counter-clockwise from the bottom left, with texture coordinate (0, 0) at
        // the bottom left and (1, 1) at the top right, so the texture's row 0 is drawn at the
        // bottom. Each coordinate is set before the vertex it belongs to.
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateTexCoordAll(0, 0, 0);
        device.ImmediateVertex(left, bottom, 0);
        device.ImmediateTexCoordAll(1, 0, 0);
        device.ImmediateVertex(right, bottom, 0);
        device.ImmediateTexCoordAll(1, 1, 0);
        device.ImmediateVertex(right, top, 0);
        device.ImmediateTexCoordAll(0, 1, 0);
        device.ImmediateVertex(left, top, 0);
        device.ImmediateEnd();
    }

    // Owns the parameter list whose address UseSampler gives to the device. It is declared before
    // m_Program, so it is destroyed after it.
    std::unique_ptr<GpuProgramCreateStatus> m_Status;
    // Scenes reset this themselves as their last step: the member outlives the device that Render
    // stops, and a program has to be deleted while its device still exists.
    std::unique_ptr<GpuProgram> m_Program;
    std::vector<uint8_t> m_Values;
    std::vector<uint8_t> m_LastPixels;
};
} // namespace

TEST_F(GLESLevelParityTest, ALoadedTextureDrawsTheSameTexelsOnBothDevices)
{
    ExpectSamePixels("texture", [&](GLESDeviceScope& scope) {
        TextureFields fields;
        fields.width = 8;
        fields.height = 8;
        fields.completeSize = 8 * 8 * 4;
        fields.filter = 0;
        fields.data.resize(8 * 8 * 4);
        for (int i = 0; i < 64; ++i)
        {
            const int x = i % 8, y = i / 8;
            // Red follows the column and green the row, so no two texels are alike and a flipped,
            // swapped or shifted image shows up. Texel (7, 7) gets 7 * 32 = 224 in red and green,
            // and (7 ^ 7) * 16 = 0 in blue.
            fields.data[static_cast<size_t>(i) * 4 + 0] = static_cast<uint8_t>(x * 32);
            fields.data[static_cast<size_t>(i) * 4 + 1] = static_cast<uint8_t>(y * 32);
            fields.data[static_cast<size_t>(i) * 4 + 2] = static_cast<uint8_t>((x ^ y) * 16);
            fields.data[static_cast<size_t>(i) * 4 + 3] = 255;
        }
        Texture2D* texture = LoadTexture(fields);
        ASSERT_NE(texture, nullptr);
        // Loading leaves the upload pending; it has to be carried out before the texture can be
        // sampled.
        Texture2D::UploadPendingTextures();
        ASSERT_TRUE(texture->IsUploaded());
        // The assertions in UseSampler only leave that method. The wrapper makes the scene stop as
        // well instead of drawing without a program.
        ASSERT_NO_FATAL_FAILURE(UseSampler(scope, texture->GetTextureID()));
        TexturedQuad(*scope.Device(), -0.75F, -0.75F, 0.75F, 0.75F);
        m_Program.reset();
    });
    // The quad covers 48 pixels for 8 texels, 6 pixels each from pixel 8 on. Pixel 9 lies in texel
    // (9.5 - 8) / 6 = 0.25, so texel 0, and pixel 54 in 46.5 / 6 = 7.75, so texel 7.
    EXPECT_EQ(PixelAt(9, 9), (std::vector<uint8_t>{0, 0, 0, 255})) << "texel (0, 0)";
    EXPECT_EQ(PixelAt(54, 54), (std::vector<uint8_t>{224, 224, 0, 255})) << "texel (7, 7)";
    EXPECT_EQ(PixelAt(2, 2), (std::vector<uint8_t>{0, 0, 0, 255})) << "outside the quad";
}

TEST_F(GLESLevelParityTest, FixedFunctionColoursAndBlendingMatch)
{
    ExpectSamePixels("fixed-function", [&](GLESDeviceScope& scope) {
        GfxDeviceGLES20& device = *scope.Device();
        device.Clear(1, ColorRGBA(0.25F, 0.25F, 0.25F, 1), 1.0F, 0);
        UseUntexturedFixedFunction(device);
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {0.5F, -1}, {0.5F, 0.5F}, {-1, 0.5F}};
        // A different colour at each corner makes the devices interpolate across the quad, so the
        // byte comparison covers the gradient and not just flat fills.
        const float colours[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        for (int v = 0; v < 4; ++v)
        {
            device.ImmediateColor(colours[v][0], colours[v][1], colours[v][2], colours[v][3]);
            device.ImmediateVertex(corners[v][0], corners[v][1], 0);
        }
        device.ImmediateEnd();
        GfxBlendState alpha;
        alpha.srcBlend = kBlendSrcAlpha;
        alpha.dstBlend = kBlendOneMinusSrcAlpha;
        // Blending is switched on after the quad, so only the triangle mixes with what is already
        // there. Over the grey clear its half-transparent white gives 0.5 * 1 + 0.5 * 0.25 =
        // 0.625.
        device.SetBlendState(device.CreateBlendState(alpha), 0.0F);
        device.ImmediateBegin(kPrimitiveTriangles);
        device.ImmediateColor(1, 1, 1, 0.5F);
        device.ImmediateVertex(-0.5F, -0.5F, 0);
        device.ImmediateVertex(1, -0.5F, 0);
        device.ImmediateVertex(1, 1, 0);
        device.ImmediateEnd();
    });
    // The quad covers pixels 0 to 48 both ways and the triangle lies below the diagonal from (16,
    // 16) to (64, 64). So (2, 62) is touched by neither, (10, 10) only by the quad and (60, 40)
    // only by the triangle. The clear's 0.25 * 255 = 63.75 reads back as 64.
    const std::vector<uint8_t> background = PixelAt(2, 62);
    EXPECT_EQ(background, (std::vector<uint8_t>{64, 64, 64, 255}));
    EXPECT_NE(PixelAt(10, 10), background) << "the coloured quad drew";
    EXPECT_NE(PixelAt(60, 40), background) << "the blended triangle drew";
}

TEST_F(GLESLevelParityTest, ARenderTextureDrawnIntoAndThenSampledMatches)
{
    ExpectSamePixels("render-texture", [&](GLESDeviceScope& scope) {
        GfxDeviceGLES20& device = *scope.Device();
        RenderTexture& target = Make<RenderTexture>();
        // Listed so that Render destroys the target before it stops the device.
        m_Objects.push_back(&target);
        target.SetWidth(32);
        target.SetHeight(32);
        target.SetFilterMode(kTexFilterPoint);
        target.AwakeAfterLoad(kAwakeFromCode);

        // Into the texture: a blue clear, then a red-green-yellow quad over its left half.
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(&target));
        // Nothing in the scene creates the surface explicitly; making the texture the current
        // target must have done it.
        ASSERT_TRUE(target.IsCreated());
        device.Clear(1, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
        UseUntexturedFixedFunction(device);
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 1}};
        const float colours[4][3] = {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}};
        for (int v = 0; v < 4; ++v)
        {
            device.ImmediateColor(colours[v][0], colours[v][1], colours[v][2], 1);
            device.ImmediateVertex(corners[v][0], corners[v][1], 0);
        }
        device.ImmediateEnd();

        // Onto the back buffer through a sampling program.
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
        device.Clear(1, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        ASSERT_NO_FATAL_FAILURE(UseSampler(scope, target.GetTextureID()));
        TexturedQuad(device, -0.5F, -0.5F, 0.5F, 0.5F);
        m_Program.reset();
    });
    // The sampled quad covers pixels 16 to 48, one pixel for each of the 32 texels. Pixel (40, 32)
    // is thus texel (24, 16), right of the quad drawn into columns 0 to 15.
    EXPECT_EQ(PixelAt(40, 32), (std::vector<uint8_t>{0, 0, 255, 255})) << "the cleared right half";
    EXPECT_EQ(PixelAt(4, 4), (std::vector<uint8_t>{0, 0, 0, 255})) << "outside the sampled quad";
    // The quad's vertex colours, red at the bottom to yellow at the top:
    // not the white of a pass that lost its colour.
    const std::vector<uint8_t> bottom = PixelAt(20, 17), top = PixelAt(20, 46);
    // Pixel rows 17 and 46 show texel rows 1 and 30. Green climbs from 0 to 255 over 32 rows,
    // giving about 1.5 / 32 * 255 = 12 and 30.5 / 32 * 255 = 243; an upside-down texture would
    // swap the two and fail both bounds.
    EXPECT_EQ(bottom[0], 255);
    EXPECT_LT(bottom[1], 32) << "red at the bottom";
    EXPECT_GT(top[1], 224) << "yellow at the top";
    EXPECT_EQ(bottom[2], 0);
    EXPECT_EQ(top[2], 0);
}

TEST_F(GLESLevelParityTest, VolumeSlicesSampleBackOnTheES3Device)
{
    GLESDeviceScope scope;
    ASSERT_NO_FATAL_FAILURE(scope.Start(kSize, 3));
    Texture3D& volume = Make<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(4, 4, 4, RGBA32, false));
    for (int slice = 0; slice < 4; ++slice)
    {
        for (int i = 0; i < 16; ++i)
        {
            // Voxels are stored slice after slice, 16 to a slice and 4 bytes each. Red and green
            // run in opposite directions, 0/255, 80/175, 160/95 and 240/15, so each slice has a
            // colour of its own.
            uint8_t* voxel = volume.GetVoxels() + (slice * 16 + i) * 4;
            voxel[0] = static_cast<uint8_t>(slice * 80);
            voxel[1] = static_cast<uint8_t>(255 - slice * 80);
            voxel[2] = 7;
            voxel[3] = 255;
        }
    }
    volume.GetSettings().m_FilterMode = 0;
    volume.Apply(false);
    EXPECT_TRUE(volume.IsUploaded());
    // The raw GL calls below need the GL name behind the engine's texture ID. Name 0 is never a
    // texture object that GL generated, so it means the lookup found nothing.
    const GLuint name = static_cast<GLuint>(TextureIdMap::Lookup(volume.GetTextureID()));
    ASSERT_NE(name, 0u);

    // Four bands, each sampling one slice at its centre depth.
    GLESFunctions& gl = GetGL();
    const char* vertexText = "#version 300 es\nin vec2 p; out float z;\n"
                             "void main() { gl_Position = vec4(p, 0.0, 1.0); z = (floor((p.y + 1.0) * 2.0 - 0.001) + 0.5) / 4.0; }\n";
    const char* fragmentText = "#version 300 es\nprecision highp float; uniform highp sampler3D volume; in float z;\n"
                               "out vec4 color; void main() { color = texture(volume, vec3(0.5, 0.5, z)); }\n";
    // Compile errors are not looked at here. A shader that failed to compile makes the link fail,
    // which the link status check catches.
    auto compile = [&](GLenum kind, const char* text) {
        const GLuint shader = gl.CreateShader(kind);
        gl.ShaderSource(shader, 1, &text, nullptr);
        gl.CompileShader(shader);
        return shader;
    };
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, compile(GL_VERTEX_SHADER, vertexText));
    gl.AttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentText));
    // Attribute locations take effect at link time, so this has to come before LinkProgram.
    // Location 0 is the one the vertex array uses further down.
    gl.BindAttribLocation(program, 0, "p");
    gl.LinkProgram(program);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    gl.UseProgram(program);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_3D, name);
    // Uniform1i sets a value in the program in use, so it must follow UseProgram. The 0 is the
    // texture unit selected above, not the texture's name.
    gl.Uniform1i(gl.GetUniformLocation(program, "volume"), 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, kSize, kSize);
    const float strip[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no buffer bound, VertexAttribPointer takes strip as an address in client memory; with
    // one bound, the pointer would be read as an offset into that buffer.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.DisableVertexAttribArray(0);
    gl.DeleteProgram(program);
    for (int slice = 0; slice < 4; ++slice)
    {
        // Reads column 32 of rows 8, 24, 40 and 56, one for each slice.
        const size_t at = (static_cast<size_t>(slice * 16 + 8) * kSize + 32) * 4;
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + static_cast<long>(at), pixels.begin() + static_cast<long>(at) + 4),
                  (std::vector<uint8_t>{static_cast<uint8_t>(slice * 80), static_cast<uint8_t>(255 - slice * 80), 7, 255}))
            << "slice " << slice;
    }
    // Destroyed by hand while the device is still running, since this test does not go through
    // Render or m_Objects.
    DestroyObjectImmediate(&volume);
    scope.Stop(&m_Device);
}
