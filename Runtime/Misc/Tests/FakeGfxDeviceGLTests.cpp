// With a real GL context current the stand-in device draws its frame: the
// registered back buffer is cleared at the start of every frame, and read
// back through glReadPixels; the engine's extension query reads the
// context's extension string.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <string>
#include <vector>
#include "Platform/EGL/EglContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"

using engine_test::FakeGfxDevice;

namespace
{
class FakeGfxDeviceGLTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 8;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Context.Create(2, 4, 4, &error)) << error;
        ASSERT_TRUE(m_Context.MakeCurrent());
        ResetGLExtensionCache();
        SetActiveGfxDevice(&m_Device);
        // The shell's buffers: a colour renderbuffer and its framebuffer.
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* RGBA8 */, kWidth, kHeight);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void TearDown() override
    {
        EngineDestroyColorSurfaceGLES(3, m_Color);
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(1, &m_Renderbuffer);
        SetActiveGfxDevice(nullptr);
        ResetGLExtensionCache();
        EglContext::ReleaseCurrent();
    }

    std::vector<uint8_t> ReadBack()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0);
        EXPECT_TRUE(m_Device.CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

    EglContext m_Context;
    // Stands for the OpenGL ES 3.0 device, whose display records the shell's
    // buffers go into below.
    FakeGfxDevice m_Device{FakeGfxDevice::kRendererGLES30};
    GLuint m_Renderbuffer = 0;
    GLuint m_Framebuffer = 0;
    RenderSurfaceBase* m_Color = nullptr;
};
} // namespace

TEST_F(FakeGfxDeviceGLTest, EachFrameClearsTheRegisteredBackBufferAndReadBackSeesIt)
{
    // The OpenGL ES 3.0 records: the ES 2.0 device keeps its own, bound by itself.
    m_Color = EngineCreateColorSurfaceGLES(3, nullptr, 0, m_Renderbuffer, kWidth, kHeight, 1, 1, 1);
    EngineBindFramebufferGLES(3, m_Color, nullptr, m_Framebuffer);
    EngineSetBackbufferGLES(3, m_Color, nullptr);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), m_Framebuffer) << "setting the back buffer binds it";

    // Something else drawn into it first, then the frame starts.
    glClearColor(1.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_Device.BeginFrame();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), m_Framebuffer);
    const std::vector<uint8_t> pixels = ReadBack();
    for (size_t pixel = 0; pixel < pixels.size() / 4; ++pixel)
    {
        const std::vector<uint8_t> rgba(pixels.begin() + pixel * 4, pixels.begin() + pixel * 4 + 4);
        ASSERT_EQ(rgba, std::vector<uint8_t>(FakeGfxDevice::kClearColor, FakeGfxDevice::kClearColor + 4)) << pixel;
    }
    m_Device.EndFrame();
}

TEST_F(FakeGfxDeviceGLTest, TheExtensionQueryMatchesWholeNamesOfTheContext)
{
    // Mesa's ES contexts carry packed depth-stencil but no Apple multisampling.
    EXPECT_EQ(EngineGLHasExtension("GL_OES_packed_depth_stencil"), 1);
    EXPECT_EQ(EngineGLHasExtension("GL_APPLE_framebuffer_multisample"), 0);
    EXPECT_EQ(EngineGLHasExtension("GL_OES_packed"), 0) << "a part of a name is no name";
    EXPECT_EQ(EngineGLHasExtension(""), 0);
    EXPECT_EQ(EngineGLHasExtension(nullptr), 0);
}
