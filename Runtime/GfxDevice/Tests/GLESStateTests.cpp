/*
 * Checks the helpers that track the current GL program and one texture unit, and the saving of a
 * framebuffer as a PNG. The program test counts the calls that get through to GL, which needs a
 * program that links, so one is built here from source. The texture unit test works on a plain
 * struct and needs no context. The frame test draws two colours, saves them and decodes the file
 * with libpng, so the row order is judged from the file itself.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/TestSupport/FakeGLDriver.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/TestSupport/ReadbackPng.h"
#include "Runtime/GfxDevice/opengles/GLESState.h"

namespace
{
using GLESStateTest = TestSupport::GLES2ContextTest;

// The rows of a PNG file, top row first.
std::vector<std::vector<uint8_t>> ReadPngRows(const std::string& path, int& width, int& height)
{
    std::vector<std::vector<uint8_t>> rows;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    // On failure the result is empty and width and height keep the caller's values. The caller
    // starts them at 0 and asserts both before it touches rows.front(), which is undefined on an
    // empty vector.
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return rows;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return rows;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    for (int row = 0; row < height; ++row)
        rows.emplace_back(pixels.begin() + row * width * 4, pixels.begin() + (row + 1) * width * 4);
    return rows;
}

// A linked program of the smallest shaders: GL refuses to make an unlinked one current.
GLuint GLESStateLinkedProgram()
{
    GLESFunctions& gl = GetGL();
    const char* const sources[2] = {"attribute vec4 p; void main() { gl_Position = p; }",
                                    "void main() { gl_FragColor = vec4(1.0); }"};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const GLuint program = gl.CreateProgram();
    for (int i = 0; i < 2; ++i)
    {
        const GLuint shader = gl.CreateShader(kinds[i]);
        gl.ShaderSource(shader, 1, &sources[i], nullptr);
        gl.CompileShader(shader);
        gl.AttachShader(program, shader);
        // Deleting an attached shader only marks it: GL keeps it for the link below and frees it
        // with the program.
        gl.DeleteShader(shader);
    }
    gl.LinkProgram(program);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != 0 ? program : 0;
}
} // namespace

TEST_F(GLESStateTest, TheCurrentProgramIsSetOnlyWhenItChanges)
{
    TestSupport::LogCapture log;
    const GLuint program = GLESStateLinkedProgram();
    ASSERT_NE(program, 0U);
    TestSupport::GLCallCounter calls;
    GLESCurrentObjects state;
    UseProgramGLES(state, program);
    UseProgramGLES(state, program);
    EXPECT_EQ(calls.Get().useProgram, 1);
    GetGraphicsCaps().needsProgramRebind = true;
    UseProgramGLES(state, program);
    EXPECT_EQ(calls.Get().useProgram, 3) << "a rebind is 0 then the program";
    // Program 0 goes in first because GL puts off deleting a program that is still current.
    UseProgramGLES(state, 0);
    EXPECT_EQ(state.program, 0);
    GetGL().DeleteProgram(program);
    EXPECT_EQ(log.CountContaining("OpenGL error"), 0U);
}

TEST(TextureUnitStateGLESTest, ResetAndTexGenModes)
{
    TextureUnitStateGLES unit;
    unit.texture = 5;
    unit.mipBias = 0.0F;
    unit.identityMatrix = false;
    ResetTextureUnitStateGLES(unit);
    EXPECT_EQ(unit.texture, -1);
    EXPECT_EQ(unit.target, -1);
    // -1 keeps a reset unit apart from one set to mode 0, which the table below treats as a mode
    // of its own.
    EXPECT_EQ(unit.texGenMode, -1);
    EXPECT_EQ(unit.mipBias, 1000000.0F);
    EXPECT_EQ(unit.constantColor[0], -1.0F);
    EXPECT_TRUE(unit.identityMatrix);
    EXPECT_TRUE(unit.textureMatrix.IsIdentity());
    const struct
    {
        int mode;
        bool position;
        bool normal;
    } modes[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, false}, {4, false, true}, {5, false, true}};
    for (const auto& m : modes)
    {
        // One unit goes through the modes in turn, so a flag left over from the previous mode
        // would show: mode 1 sets needsNormal, and mode 2 must clear it while setting
        // needsPosition.
        SetTexGenModeGLES(unit, m.mode);
        EXPECT_EQ(unit.texGenMode, m.mode);
        EXPECT_EQ(unit.needsPosition, m.position) << m.mode;
        EXPECT_EQ(unit.needsNormal, m.normal) << m.mode;
    }
}

TEST_F(GLESStateTest, AReadBackPngHasTheTopRowFirst)
{
    // Bottom half red, top half blue: GL reads the bottom row first.
    GLESFunctions& gl = GetGL();
    gl.Viewport(0, 0, kWidth, kHeight);
    gl.ClearColor(0.0F, 0.0F, 1.0F, 1.0F);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    auto enable = reinterpret_cast<PFNGLENABLEPROC>(GetGLProcAddress("glEnable"));
    auto scissor = reinterpret_cast<PFNGLSCISSORPROC>(GetGLProcAddress("glScissor"));
    enable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but obeys the scissor box, so the second clear leaves the rows
    // from kHeight / 2 up blue.
    scissor(0, 0, kWidth, kHeight / 2);
    gl.ClearColor(1.0F, 0.0F, 0.0F, 1.0F);
    gl.Clear(GL_COLOR_BUFFER_BIT);

    TestSupport::TempDirectory folder("orvel-readback");
    const std::string path = folder.Path() + "/frame.png";
    ASSERT_TRUE(TestSupport::SaveFramebufferPng(path, kWidth, kHeight));
    int width = 0;
    int height = 0;
    const auto rows = ReadPngRows(path, width, height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    EXPECT_EQ(rows.front()[2], 255) << "top row blue";
    EXPECT_EQ(rows.front()[0], 0);
    EXPECT_EQ(rows.back()[0], 255) << "bottom row red";
    EXPECT_EQ(rows.back()[2], 0);
    // 2 x 2 RGBA pixels take 16 bytes, so a 3-byte buffer must be refused.
    EXPECT_FALSE(TestSupport::WriteBottomUpRGBAPng(path, 2, 2, std::vector<uint8_t>(3)));
}
