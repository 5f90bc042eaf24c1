// OpenGL ES contexts over EGL: APIs 2 and 3 in one share group, a current
// context per thread, layer storage as a plain renderbuffer of the layer's
// pixel size, and presents that flush and count.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <thread>
#include "Platform/EGL/EAGLContext.h"

namespace
{
// Clears the current context after each test, so the next one starts with none on the main thread.
class EAGLContextTest : public ::testing::Test
{
protected:
    void TearDown() override { EAGLContext::SetCurrentContext(nullptr); }
};
} // namespace

TEST_F(EAGLContextTest, ContextsOfBothApisShareObjectsInOneGroup)
{
    std::string error;
    std::unique_ptr<EAGLContext> three = EAGLContext::Create(3, nullptr, &error);
    ASSERT_NE(three, nullptr) << error;
    // Joining the first context's group is what should let the second, of another API, see its
    // objects.
    std::unique_ptr<EAGLContext> two = EAGLContext::Create(2, three->Sharegroup(), &error);
    ASSERT_NE(two, nullptr) << error;
    EXPECT_EQ(three->API(), 3);
    EXPECT_EQ(two->API(), 2);
    EXPECT_EQ(two->Sharegroup(), three->Sharegroup());

    ASSERT_TRUE(EAGLContext::SetCurrentContext(three.get()));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A name from glGenTextures becomes a texture only when first bound, so without this
    // glIsTexture would be false even in the context that made it.
    glBindTexture(GL_TEXTURE_2D, texture);
    // From here the GL calls go to the other context, so the check below tests sharing and not
    // mere creation.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(two.get()));
    EXPECT_EQ(glIsTexture(texture), GL_TRUE) << "the texture is the group's";
    glDeleteTextures(1, &texture);

    // An unsupported API has to give null and an error text that names the number asked for.
    EXPECT_EQ(EAGLContext::Create(4, nullptr, &error), nullptr);
    EXPECT_NE(error.find("API 4"), std::string::npos) << error;
}

TEST_F(EAGLContextTest, EachThreadHasItsOwnCurrentContext)
{
    std::unique_ptr<EAGLContext> main = EAGLContext::Create(2);
    std::unique_ptr<EAGLContext> worker = EAGLContext::Create(2, main->Sharegroup());
    ASSERT_TRUE(EAGLContext::SetCurrentContext(main.get()));
    // Starts as a non-null pointer, so the null expected later can only come from the worker's own
    // reading.
    EAGLContext* seenOnWorker = main.get();
    std::thread thread([&] {
        seenOnWorker = EAGLContext::CurrentContext();
        // Sets and clears a context on the worker while the main thread keeps its own; the checks
        // after the join show that neither step disturbed it.
        EAGLContext::SetCurrentContext(worker.get());
        EAGLContext::SetCurrentContext(nullptr);
    });
    thread.join();
    EXPECT_EQ(seenOnWorker, nullptr);
    EXPECT_EQ(EAGLContext::CurrentContext(), main.get());
    EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
}

TEST_F(EAGLContextTest, LayerStorageIsARenderbufferOfThePixelSizeAndFormat)
{
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(2);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    // RGB565 has different red and green depths, so a mix-up of channels or a fixed RGBA8 format
    // would show.
    const struct
    {
        const char* format;
        GLint redBits, greenBits;
    } cases[] = {{"RGBA8", 8, 8}, {"RGB565", 5, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EAGLLayer layer;
        // Bounds are in points: 160 x 90 at a scale of 2 should give 320 x 180 pixels.
        layer.boundsWidth = 160;
        layer.boundsHeight = 90;
        layer.contentsScale = 2;
        layer.colorFormat = c.format;
        GLuint renderbuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        // Takes no renderbuffer name, so the one to receive the storage has to be bound first.
        ASSERT_TRUE(context->RenderbufferStorageFromDrawable(&layer));
        GLint width = 0, height = 0, red = 0, green = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_RED_SIZE, &red);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_GREEN_SIZE, &green);
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 180);
        EXPECT_EQ(red, c.redBits);
        EXPECT_EQ(green, c.greenBits);
        // The context serves both cases, so its count is compared with the value just before the
        // present, not with a fixed number.
        const uint64_t presents = context->PresentCount();
        EXPECT_TRUE(context->PresentRenderbuffer(renderbuffer));
        EXPECT_EQ(context->PresentCount(), presents + 1);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
}
