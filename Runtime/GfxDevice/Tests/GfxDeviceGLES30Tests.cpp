// The OpenGL ES 3.0 device over a real ES 3.0 context: creation, its own
// state rules (depth-only targets, textures, frames) and immediate mode.
#include <cmath>
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/Tests/GLES30CallLog.h"
#include "Runtime/GfxDevice/Tests/GLES30DeviceFixture.h"

using namespace GLES30TestSupport;

namespace
{
// A quad in clip space through immediate mode.
void ImmediateQuad(GfxDevice& device, float left, float bottom, float right, float top)
{
    // Mode 2 takes the vertices four at a time as quads. The corners must go round the rectangle
    // in order, as they do here, because the device draws each quad as two triangles through
    // shared indices.
    device.ImmediateBegin(2);
    device.ImmediateVertex(left, bottom, 0);
    device.ImmediateVertex(right, bottom, 0);
    device.ImmediateVertex(right, top, 0);
    device.ImmediateVertex(left, top, 0);
    device.ImmediateEnd();
}

// Opaque black is what the clear in BeginFrame leaves, so it marks a pixel that no draw has
// touched.
const Pixel kBlack = {0, 0, 0, 255};
} // namespace

TEST_F(GfxDeviceGLES30Test, CreationAnnouncesTheDeviceAndAnswersItsOwnDefaults)
{
    EXPECT_NE(m_CreationConsole.find("Creating OpenGL ES 3.0 graphics device\n"), std::string::npos) << m_CreationConsole;
    EXPECT_EQ(m_CreationConsole.find("OpenGLES2.0"), std::string::npos);
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererGLES30);
    EXPECT_EQ(m_Device->GetDefaultRenderTextureFormat(), 0);
    EXPECT_EQ(m_Device->GetDefaultHDRRenderTextureFormat(), 2);
    EXPECT_EQ(GetGraphicsCaps().shaderCapsLevel, 30);
    EXPECT_TRUE(GetGraphicsCaps().gpuSkinning);

    // The back buffer stands for the display, whose size the shell hands in.
    RenderSurfaceHandle color = m_Device->GetBackBufferColorSurface();
    RenderSurfaceHandle depth = m_Device->GetBackBufferDepthSurface();
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // The colour surface is a dummy: it stands for the display and has no storage of its own.
    EXPECT_TRUE(ToSurfaceGLES30(color)->IsDummy());
    EXPECT_TRUE(color->colorSurface && color->backBuffer);
    EXPECT_TRUE(!depth->colorSurface && depth->backBuffer);
    // Both handles were fetched before this call and are read after it, so the size has to be
    // updated in the existing surfaces. Code that keeps a back buffer handle relies on that.
    m_Platform->HandInDisplay();
    EXPECT_EQ(color->width, kWidth);
    EXPECT_EQ(depth->height, kHeight);
    ASSERT_NE(GetBackBufferFramebufferGLES30(), nullptr);
    EXPECT_EQ(GetBackBufferFramebufferGLES30()->GetName(), m_Platform->Framebuffer());
}

// A target whose colour surface is a dummy has depth and stencil as its only real storage. The
// device must then drop the colour part of a clear and override the blend state's write mask, and
// must stop doing so once the display is bound again.
TEST_F(GfxDeviceGLES30Test, ADepthOnlyTargetClearsDepthAndStencilOnlyAndMasksAllColour)
{
    TestSupport::LogCapture capture;
    // No texture stands behind this colour surface, and it comes out as a dummy.
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(), 32, 32, 1, 0, kTexDim2D, 0, 64);
    RenderSurfaceHandle depth =
        m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 32, 32, 1, kTexDim2D, 2, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(ToSurfaceGLES30(color)->IsDummy());
    m_Device->SetRenderTargets(1, &color, depth, 0, 0);
    ASSERT_NE(m_Device->GetBoundFramebuffer(), nullptr);
    EXPECT_EQ(capture.CountContaining("Framebuffer is not complete"), 0u);

    GLES30CallLog log;
    // Colour, depth and stencil are all asked for, yet one GL call with only the depth and stencil
    // bits may come out.
    m_Device->Clear(1 | 2 | 4, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    ASSERT_EQ(log.Named("Clear").size(), 1u);
    EXPECT_EQ(log.Named("Clear")[0].args[0], GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    log.Clear();
    GfxBlendState everything;
    // Mask 15 enables all four channels, so the four zeros expected below can only come from the
    // bound target and not from the state.
    everything.renderTargetWriteMask = 15;
    m_Device->SetBlendState(m_Device->CreateBlendState(everything), 0.0F);
    ASSERT_EQ(log.Named("ColorMask").size(), 1u);
    EXPECT_EQ(log.Named("ColorMask")[0].args, (std::vector<long long>{0, 0, 0, 0}));

    // Back on the display the state's mask applies again.
    log.Clear();
    RenderSurfaceHandle backColor = m_Device->GetBackBufferColorSurface();
    m_Device->SetRenderTargets(1, &backColor, m_Device->GetBackBufferDepthSurface(), 0, 0);
    // The description is the same as before, but the effective mask has changed with the target. A
    // device that skipped this as a redundant state would leave colour writes off on the display.
    // One ColorMask call is allowed for the target switch and the state together.
    m_Device->SetBlendState(m_Device->CreateBlendState(everything), 0.0F);
    ASSERT_EQ(log.Named("ColorMask").size(), 1u);
    EXPECT_EQ(log.Named("ColorMask")[0].args, (std::vector<long long>{1, 1, 1, 1}));
    // The back buffer is bound by now, so neither surface is destroyed while it is the current
    // target.
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(GfxDeviceGLES30Test, ImmediateQuadsDrawWithOneCallAndSmallBatchesStayInClientMemory)
{
    m_Device->BeginFrame();
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    const float red[4] = {1, 0, 0, 1};
    // A fatal assertion inside a helper only returns from that helper, so this wrapper is needed
    // to stop the test when the program could not be set up.
    ASSERT_NO_FATAL_FAILURE(UseSolidColor(red));
    // The log starts after the program is set, so it holds only what immediate mode itself issues.
    GLES30CallLog log;
    m_Device->ImmediateBegin(2);
    // 511 quads of four vertices make 2044 vertices, which must gather in one batch without an
    // early draw.
    for (int quad = 0; quad < 511; ++quad)
    {
        // Tiny quads along the bottom row of pixels.
        const float x = -1.0F + quad * (2.0F / 511.0F);
        m_Device->ImmediateVertex(x, -1.0F, 0);
        m_Device->ImmediateVertex(x + 0.001F, -1.0F, 0);
        m_Device->ImmediateVertex(x + 0.001F, -0.999F, 0);
        m_Device->ImmediateVertex(x, -0.999F, 0);
    }
    EXPECT_EQ(m_Device->GetImmediateVertexCount(), 2044u) << "2044 vertices stay one batch";
    m_Device->ImmediateEnd();
    ASSERT_EQ(log.Named("DrawElements").size(), 1u);
    // Each quad takes six indices, so 511 quads give 3066, and 16-bit indices are enough for
    // vertex numbers up to 2043.
    EXPECT_EQ(log.Named("DrawElements")[0].args, (std::vector<long long>{GL_TRIANGLES, 511 * 6, GL_UNSIGNED_SHORT}));
    bool vertexUpload = false;
    // The upload must hold at least 2044 x 412 = 842128 bytes. The test is "at least" because a
    // pooled buffer may be larger than the data.
    for (const GLCall& call : log.Named("BufferData"))
        vertexUpload = vertexUpload || (call.args[0] == GL_ARRAY_BUFFER && call.args[1] >= 2044 * 412);
    EXPECT_TRUE(vertexUpload) << "2044 x 412 bytes go through a pooled buffer";
    ASSERT_NE(m_Device->GetQuadIndexBuffer(), nullptr);
    // With two-byte indices, 6144 bytes hold 3072 of them, which is 512 quads: one more than the
    // batch above.
    EXPECT_EQ(m_Device->GetQuadIndexBuffer()->GetSize(), 6144);

    // One quad: 1648 bytes are drawn from client memory, no buffer taken.
    log.Clear();
    ImmediateQuad(*m_Device, -0.5F, -0.5F, 0.5F, 0.5F);
    // Any of these three calls would mean that the four vertices went through a buffer object.
    EXPECT_EQ(log.Count("GenBuffers"), 0);
    EXPECT_EQ(log.Count("BufferData"), 0);
    EXPECT_EQ(log.Count("BufferSubData"), 0);
    ASSERT_EQ(log.Named("DrawElements").size(), 1u);
    EXPECT_EQ(log.Named("DrawElements")[0].args[1], 6);
    const std::vector<uint8_t> pixels = ReadAll();
    EXPECT_EQ(PixelAt(pixels, 32, 32), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 40), kBlack);
    // The checks above do not end the test, so a failing run still gets here and saves the image
    // for inspection before the frame is closed.
    if (PixelAt(pixels, 32, 32) != (Pixel{255, 0, 0, 255}))
        SavePng("immediate-quad", pixels);
    m_Device->EndFrame();
}

// Float colours are turned into bytes, where NaN and infinities have no direct value. NaN and
// minus infinity must give 0, 1e30 must give 255, and 1.0 gives 255, so the pixel reads 0, 255, 0,
// 255.
TEST_F(GfxDeviceGLES30Test, ImmediateColoursThatAreNaNOrOutOfRangeDrawAsTheByteEnds)
{
    const char* vertexColour = "!!GLES3#version 300 es\n"
                               "#ifdef VERTEX\n"
                               "in vec4 _glesVertex;\n"
                               "in lowp vec4 _glesColor;\n"
                               "out lowp vec4 colour;\n"
                               "uniform highp mat4 glstate_matrix_mvp;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; colour = _glesColor; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "in lowp vec4 colour;\n"
                               "out lowp vec4 fragColor;\n"
                               "void main() { fragColor = colour; }\n"
                               "#endif\n";
    m_Program.reset(m_Device->CreateGpuProgram(vertexColour, m_Status));
    ASSERT_NE(m_Program, nullptr);
    ASSERT_TRUE(m_Program->IsSupported());
    // The size is known only after CreateGpuProgram has filled the status. The block starts
    // zeroed, with 16 bytes to spare.
    m_Values.assign(static_cast<size_t>(m_Status.GetParameters().GetValuesSize()) + 16, 0);
    GpuShaderPrograms programs;
    // The one source holds both stages behind VERTEX and FRAGMENT, so filling the vertex slot is
    // enough. The slots are raw pointers into the fixture's members, which must stay alive and
    // unresized until the draw is done.
    programs.programs[kShaderVertex] = m_Program.get();
    programs.params[kShaderVertex] = &m_Status.GetParameters();
    programs.values[kShaderVertex] = m_Values.data();

    m_Device->BeginFrame();
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->SetShadersRenderThread(programs);
    // The colour is set before the quad begins because ImmediateQuad sends positions only. All
    // four vertices take this colour, so the quad is flat and any inner pixel can be read.
    m_Device->ImmediateColor(std::nanf(""), 1e30F, -HUGE_VALF, 1.0F);
    ImmediateQuad(*m_Device, -0.5F, -0.5F, 0.5F, 0.5F);
    const std::vector<uint8_t> pixels = ReadAll();
    EXPECT_EQ(PixelAt(pixels, 32, 32), (Pixel{0, 255, 0, 255}));
    m_Device->EndFrame();
}

// The three blocks depend on their order: the first needs a device that has bound no framebuffer
// yet, and the last one's BeginFrame binds one.
TEST_F(GfxDeviceGLES30Test, EndFrameDiscardsDepthOnlyWithoutABoundFramebufferObject)
{
    GLESFunctions& gl = GetGL();
    const uint32_t frame = DataBufferPoolGLES30::Get().GetFrame();
    {
        // Nothing bound yet: the display framebuffer the shell left bound loses its depth.
        GLES30CallLog log;
        ASSERT_EQ(m_Device->GetBoundFramebuffer(), nullptr);
        // The bind goes straight to GL, so the device still believes that nothing is bound and
        // EndFrame has to work with whatever GL has current.
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_Platform->Framebuffer());
        m_Device->EndFrame();
        ASSERT_EQ(log.Named("InvalidateFramebuffer").size(), 1u);
        EXPECT_EQ(log.Named("InvalidateFramebuffer")[0].args,
                  (std::vector<long long>{GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT}));
    }
    {
        // The context's own framebuffer names its buffers, not attachment points.
        GLES30CallLog log;
        // This takes out an error left by earlier calls, so the check at the end of the block
        // speaks for this EndFrame alone.
        gl.GetError();
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        m_Device->EndFrame();
        ASSERT_EQ(log.Named("InvalidateFramebuffer").size(), 1u);
        // For framebuffer 0 the name must be GL_DEPTH. GL_DEPTH_ATTACHMENT is valid only for
        // framebuffer objects and would raise a GL error here.
        EXPECT_EQ(log.Named("InvalidateFramebuffer")[0].args, (std::vector<long long>{GL_FRAMEBUFFER, GL_DEPTH}));
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    {
        GLES30CallLog log;
        m_Device->BeginFrame();
        EXPECT_EQ(m_Device->GetBoundFramebuffer(), GetBackBufferFramebufferGLES30());
        m_Device->EndFrame();
        EXPECT_EQ(log.Count("InvalidateFramebuffer"), 0) << "the back buffer's object is bound";
    }
    // Three EndFrame calls advance the buffer pool by three frames, although only one of them had
    // a matching BeginFrame.
    EXPECT_EQ(DataBufferPoolGLES30::Get().GetFrame(), frame + 3);
    EXPECT_FALSE(m_Device->IsInsideFrame());
}

// The first frame ends with a small viewport, colour writes off and a scissor set. The next
// BeginFrame must clear everything in spite of these, then give the viewport and the scissor back.
TEST_F(GfxDeviceGLES30Test, BeginFrameClearsTheWholeBackBufferAndKeepsTheViewport)
{
    m_Device->BeginFrame();
    m_Device->SetViewport(GfxIntRect{8, 8, 16, 16});
    m_Device->SetScissorRect(GfxIntRect{8, 8, 16, 16});
    // The scissor is lifted for this clear so that green fills the whole buffer. Black found later
    // can then come only from the second frame's clear.
    m_Device->DisableScissor();
    m_Device->Clear(1, ColorRGBA(0, 1, 0, 1), 1.0F, 0);
    GfxBlendState noColor;
    noColor.renderTargetWriteMask = 0;
    m_Device->SetBlendState(m_Device->CreateBlendState(noColor), 0.0F);
    m_Device->SetScissorRect(GfxIntRect{8, 8, 16, 16});
    m_Device->EndFrame();

    {
        // The clear covers any back buffer the shell may hand in, whatever its size.
        GLES30CallLog log;
        m_Device->BeginFrame();
        // The loop keeps the last viewport set before the first clear. With no Viewport call
        // before it the list stays empty and the check fails.
        std::vector<long long> viewportAtClear;
        for (const GLCall& call : log.Calls())
        {
            if (call.name == "Viewport")
                viewportAtClear = call.args;
            if (call.name == "Clear")
                break;
        }
        EXPECT_EQ(viewportAtClear, (std::vector<long long>{0, 0, 4096, 4096}));
    }
    EXPECT_TRUE(m_Device->IsInsideFrame());
    const std::vector<uint8_t> pixels = ReadAll();
    // Pixel (10, 10) lies inside the 8 to 24 scissor box, so it turns black only if colour writes
    // were back on. Pixel (63, 63) lies outside the box, so it also needs the scissor to be off.
    EXPECT_EQ(PixelAt(pixels, 10, 10), kBlack) << "a mask left off or a scissor does not keep the clear out";
    EXPECT_EQ(PixelAt(pixels, 63, 63), kBlack);
    GLint viewport[4] = {};
    GetGL().GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{8, 8, 16, 16}));
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    m_Device->EndFrame();
}

TEST_F(GfxDeviceGLES30Test, TexturesBindOnlyWithANameAndDeletionResetsEveryUnitThatHeldThem)
{
    // This is a reference to the live state, so the checks below see each later change.
    const DeviceStateGLES& state = m_Device->GetStateGLES();
    const TextureID never = m_Device->CreateTextureID();
    m_Device->SetTexture(kShaderFragment, 2, 2, never, kTexDim2D, 0.0F);
    EXPECT_EQ(state.unitsInUse, 0) << "a texture never uploaded binds nothing";

    const TextureID texture = m_Device->CreateTextureID();
    m_Device->SetTextureParams(texture, kTexDim2D, 1, 1, 1, false, false);
    const unsigned name = static_cast<unsigned>(TextureIdMap::Lookup(texture));
    ASSERT_NE(name, 0u) << "the parameters make the name";
    // The texture has a name by now, so only the dimension can be the reason that unit 1 stays
    // without it.
    m_Device->SetTexture(kShaderFragment, 1, 1, texture, kTexDim1D, 0.0F);
    EXPECT_NE(state.textures[1].texture, static_cast<int>(name)) << "one-dimensional textures do not bind";

    m_Device->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, 0.5F);
    m_Device->SetTexture(kShaderFragment, 3, 3, texture, kTexDim2D, 0.25F);
    EXPECT_EQ(state.textures[3].texture, static_cast<int>(name));
    EXPECT_FLOAT_EQ(state.textures[3].mipBias, 0.25F);
    // The value is the highest used unit plus one, not a count: units 0 and 3 are bound, which
    // gives 4.
    EXPECT_EQ(state.unitsInUse, 4);
    GLint bound = 0;
    // GL answers for the active unit, so this also shows that the last SetTexture left the texture
    // bound there.
    GetGL().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), name);

    GLES30CallLog log;
    m_Device->DeleteTexture(texture);
    EXPECT_EQ(log.Count("DeleteTextures"), 1);
    // Both units must forget the name, since GL may hand the same number to a new texture and a
    // stale entry would then pass for a binding already made.
    EXPECT_NE(state.textures[0].texture, static_cast<int>(name));
    EXPECT_NE(state.textures[3].texture, static_cast<int>(name));
    EXPECT_EQ(TextureIdMap::Lookup(texture), 0u);
    log.Clear();
    // The first deletion removed the mapping, so the second finds no name and must not reach GL.
    m_Device->DeleteTexture(texture);
    EXPECT_EQ(log.Count("DeleteTextures"), 0);
}

TEST_F(GfxDeviceGLES30Test, BuiltinMatricesReachProgramsThroughTheirUniformBlocks)
{
    const char* blockProgram = "!!GLES3#version 300 es\n"
                               "#ifdef VERTEX\n"
                               "in vec4 _glesVertex;\n"
                               "layout(std140) uniform OrvelPerDraw { highp mat4 glstate_matrix_mvp; };\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "out lowp vec4 fragColor;\n"
                               "void main() { fragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n"
                               "#endif\n";
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program(m_Device->CreateGpuProgram(blockProgram, status));
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_EQ(status.GetParameters().GetConstantBuffers().size(), 1u);
    // An index of zero or more means that the matrix was found inside a uniform block and not as a
    // plain uniform.
    EXPECT_GE(status.GetParameters().GetBuiltinParams().mat[kStateMatrixMVP].cbID, 0);
    std::vector<uint8_t> values(static_cast<size_t>(status.GetParameters().GetValuesSize()) + 16, 0);
    GpuShaderPrograms programs;
    programs.programs[kShaderVertex] = program.get();
    programs.params[kShaderVertex] = &status.GetParameters();
    programs.values[kShaderVertex] = values.data();

    m_Device->BeginFrame();
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    Matrix4x4f world;
    world.MakeTranslation(Vector3f(0.5F, 0.0F, 0.0F));
    m_Device->SetWorldMatrix(world);
    m_Device->SetShadersRenderThread(programs);
    // The translation moves the quad from -0.25..0.25 to 0.25..0.75 in x. On a 64 pixel wide
    // target that is columns 40 to 56, so column 48 is its centre and column 32 is left empty.
    ImmediateQuad(*m_Device, -0.25F, -0.25F, 0.25F, 0.25F);
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();
    EXPECT_EQ(PixelAt(pixels, 48, 32), (Pixel{0, 0, 255, 255})) << "moved right by the world matrix";
    EXPECT_EQ(PixelAt(pixels, 32, 32), kBlack);
    if (PixelAt(pixels, 48, 32) != (Pixel{0, 0, 255, 255}))
        SavePng("uniform-block", pixels);
    EXPECT_GE(m_Device->GetConstantBuffers().GetEntryCount(), 1);
}
