// Texture caches on the headless screen: GL textures over BGRA pixel
// buffers in memory, made in the main display's context.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <vector>
#include "Classes/Orvel/CVTextureCache.h"
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/Video/VideoBuffers.h"

using shell_test::HeadlessPlayerTest;

namespace
{
using CVTextureCacheTest = HeadlessPlayerTest;
} // namespace

TEST_F(CVTextureCacheTest, APixelBufferBecomesATextureOfItsBytes)
{
    // This runs before Launch() on purpose: with no main display there is no context to build a
    // cache over, and the call must report that and return null.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CreateCVTextureCache(), nullptr) << "no main display context yet";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreate: -6661\n");
    Launch();
    EXPECT_EQ(OrvelHasCVTextureCache(), 1);
    CVTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    testing::internal::CaptureStdout();
    // A null image is a quiet failure, unlike the missing context above, which prints an error.
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, nullptr, 4, 4), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a missing image gives none and prints nothing";

    CVPixelBuffer* buffer = nullptr;
    // One call makes both the pixel buffer and a texture over it. The caller ends up holding both
    // and releases each of them at the end.
    CVCacheTexture* texture = CreateCacheTextureWithPixelBuffer(cache, 4, 2, &buffer);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(texture, nullptr);
    const uint32_t name = GetGLTextureFromCVTextureCache(texture);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(GetTextureFromCVTextureCache(texture), name);

    // Blue, green, red, alpha in memory: read back as red first.
    EXPECT_EQ(buffer->Attributes().count("OpenGLESCompatibility"), 1u);
    // The 4 by 2 buffer is written as 32 consecutive bytes, the second row starting at byte 16.
    // All eight pixels get the same colour, so the check below does not depend on which row comes
    // first.
    uint8_t* bytes = buffer->BaseAddress();
    for (int pixel = 0; pixel < 8; ++pixel)
    {
        bytes[pixel * 4 + 0] = 30;
        bytes[pixel * 4 + 1] = 20;
        bytes[pixel * 4 + 2] = 10;
        bytes[pixel * 4 + 3] = 255;
    }
    // A second texture is made now because the first was created before these bytes were written.
    CVCacheTexture* filled = CreateTextureFromCVTextureCache(cache, buffer, 4, 2);
    ASSERT_NE(filled, nullptr);
    {
        // The raw GL calls need the context that the cache's textures belong to, so it is made
        // current for this block.
        EAGLContextScope scope(OrvelMainDisplayContextGLES());
        GLuint framebuffer = 0;
        // OpenGL ES 2 cannot read a texture back directly, so the texture is attached to a
        // framebuffer and read from there.
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetGLTextureFromCVTextureCache(filled), 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        uint8_t rgba[4] = {};
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Memory holds 30, 20, 10 as blue, green, red; read as RGBA the same pixel is 10, 20, 30.
        // Swapped channels would give 30, 20, 10.
        EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
    }
    // Each create call is matched by one release, textures first, then the buffer under them, and
    // the cache last.
    ReleaseCacheTexture(filled);
    ReleaseCacheTexture(texture);
    ReleasePixelBuffer(buffer);
    ReleaseCVTextureCache(cache);
}

TEST_F(CVTextureCacheTest, ACacheBackedTargetRendersIntoTheCachesTexture)
{
    Launch();
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    RenderingSurfaceParams params;
    params.use32BitColor = true;
    params.useTextureCache = true;
    // The parameters take effect when the surface is recreated, which is why the same call serves
    // to switch the cache on here and off below.
    main->RecreateSurface(params);
    const OrvelDisplaySurfaceGLES& surface = MainSurface();
    ASSERT_NE(surface.textureCache, nullptr);
    ASSERT_NE(surface.cacheTexture, nullptr);
    // The surface must render into the cache's own texture and not into a separate one of the same
    // size.
    EXPECT_EQ(surface.targetTexture, GetGLTextureFromCVTextureCache(surface.cacheTexture));
    EXPECT_NE(surface.targetFramebuffer, 0u) << "a cache-backed target even at the screen's size";
    EXPECT_EQ(shell_test::DisplayFramebufferGLES30(surface.renderColorBuffer, surface.renderDepthBuffer), surface.targetFramebuffer);
    {
        // Completeness can only be asked with the surface's context current and its framebuffer
        // bound.
        EAGLContextScope scope(surface.context);
        glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFramebuffer);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    // Back to no cache: the cache and its texture go.
    params.useTextureCache = false;
    main->RecreateSurface(params);
    EXPECT_EQ(MainSurface().textureCache, nullptr);
    // Without a cache, a surface of the screen's size needs no framebuffer of its own, so the name
    // returns to 0.
    EXPECT_EQ(MainSurface().targetFramebuffer, 0u);
}

// A cache outliving the context it was made over (the displays torn down
// at shutdown) gives no more textures, and what it gave goes without GL.
TEST_F(CVTextureCacheTest, ACacheWhoseContextIsGoneGivesNoTexture)
{
    Launch();
    CVTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBuffer* buffer = nullptr;
    // Made while the context still exists, so that there is a texture to release after the context
    // has gone.
    CVCacheTexture* before = CreateCacheTextureWithPixelBuffer(cache, 4, 4, &buffer);
    ASSERT_NE(before, nullptr);
    {
        const TestSupport::LogCapture stopping;
        ShutdownPlayer(true, true);
    }
    // The player is already shut down; now the device goes, then the displays, and finally the
    // current context is cleared, so nothing below can borrow a context by accident.
    engine_test::FakeGfxDevice::DestroyActive();
    DisplayManager::Destroy();
    EAGLContext::SetCurrentContext(nullptr);
    testing::internal::CaptureStdout();
    // The buffer itself is still valid, so the refusal can only come from the lost context.
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, buffer, 4, 4), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\n");
    ReleaseCacheTexture(before);
    ReleasePixelBuffer(buffer);
    ReleaseCVTextureCache(cache);
    // Releasing must not have made any context current along the way.
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    // The rest of the shutdown, as the fixture makes it.
    m_Launched = false;
    DisplayManager::Destroy();
    m_Controller.reset();
    RunLoop::Main().Reset();
    ShutdownRuntime();
}
