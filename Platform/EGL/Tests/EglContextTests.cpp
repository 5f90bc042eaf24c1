/*
 * Checks EGL contexts that draw to pbuffers: creation for client versions 2 and 3, refusals with
 * an error text, moves between threads and the lookup of entry points. GL functions are fetched by
 * name through GetEglProcAddress instead of being called directly. The fixture skips a test when
 * there is no EGL display and releases the thread's context after it.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include "Platform/EGL/EglContext.h"
#include "Platform/EGL/EglDisplay.h"
#include "Platform/EGL/EglProcAddress.h"

namespace
{
// Empty both when glGetString cannot be found and when it returns null, as it does with no context
// current; the thread test relies on the latter.
std::string GLText(GLenum name)
{
    auto getString = reinterpret_cast<const GLubyte* (*)(GLenum)>(GetEglProcAddress("glGetString"));
    const GLubyte* text = getString != nullptr ? getString(name) : nullptr;
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

class EglContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        if (EglDisplay::Get(&error) == nullptr)
            GTEST_SKIP() << error;
    }
    void TearDown() override { EglContext::ReleaseCurrent(); }
};
} // namespace

TEST_F(EglContextTest, BothClientVersionsGiveAnESContextWithAPbuffer)
{
    for (int version : {2, 3})
    {
        EglContext context;
        std::string error;
        ASSERT_TRUE(context.Create(version, 64, 32, &error)) << error;
        ASSERT_TRUE(context.MakeCurrent());
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(GLText(GL_VERSION).rfind("OpenGL ES ", 0), 0U) << GLText(GL_VERSION);
        auto getInteger = reinterpret_cast<void (*)(GLenum, GLint*)>(GetEglProcAddress("glGetIntegerv"));
        GLint bits[4] = {};
        getInteger(GL_RED_BITS, &bits[0]);
        getInteger(GL_ALPHA_BITS, &bits[1]);
        getInteger(GL_DEPTH_BITS, &bits[2]);
        getInteger(GL_STENCIL_BITS, &bits[3]);
        EXPECT_EQ(bits[0], 8);
        EXPECT_EQ(bits[1], 8);
        EXPECT_EQ(bits[2], 24);
        EXPECT_EQ(bits[3], 8);
    }
}

TEST_F(EglContextTest, RefusesOtherClientVersions)
{
    EglContext context;
    std::string error;
    EXPECT_FALSE(context.Create(1, 8, 8, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(context.IsValid());
    EXPECT_FALSE(context.MakeCurrent());
}

TEST_F(EglContextTest, ARefusedPbufferNamesEglsErrorCodeInHex)
{
    EglContext context;
    std::string error;
    // The version is a supported one, so the negative width is what gets refused.
    EXPECT_FALSE(context.Create(2, -1, 8, &error));
    EXPECT_FALSE(context.IsValid());
    // EGL_BAD_PARAMETER
    EXPECT_NE(error.find("(error 0x300C)"), std::string::npos) << error;
}

TEST_F(EglContextTest, AContextMovesBetweenThreads)
{
    EglContext context;
    ASSERT_TRUE(context.Create(3, 8, 8));
    ASSERT_TRUE(context.MakeCurrent());
    // A context can be current on one thread at a time, so it is released here before the worker
    // takes it.
    ASSERT_TRUE(EglContext::ReleaseCurrent());
    EXPECT_TRUE(GLText(GL_RENDERER).empty());
    std::string seenOnWorker;
    std::thread worker([&] {
        if (context.MakeCurrent())
            seenOnWorker = GLText(GL_RENDERER);
        // Released before the thread ends, so that the main thread can make it current again.
        EglContext::ReleaseCurrent();
    });
    worker.join();
    EXPECT_FALSE(seenOnWorker.empty());
    ASSERT_TRUE(context.MakeCurrent());
    EXPECT_EQ(GLText(GL_RENDERER), seenOnWorker);
}

TEST_F(EglContextTest, ExtensionEntryPointsComeFromEgl)
{
    EglContext context;
    ASSERT_TRUE(context.Create(2, 8, 8));
    ASSERT_TRUE(context.MakeCurrent());
    EXPECT_NE(GetEglProcAddress("glGetProgramBinaryOES"), nullptr);
    EXPECT_EQ(GetEglProcAddress(nullptr), nullptr);
}
