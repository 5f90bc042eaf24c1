// A secondary display whose OpenGL ES context the platform refuses (EGL
// answers so when the driver is out of memory or has lost its device): the
// engine's queries build nothing, the main display's context is left as it
// was, and the display's frames and its disconnect are quiet.
#include <gtest/gtest.h>
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <ostream>
#include <string>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/EGL/EAGLContext.h"
#include "Runtime/Misc/DisplayShell.h"

namespace
{
// Contexts made in a share group (every display's) that EGL is to refuse
// from now on, and how many it refused.
int s_ContextRefusalsLeft = 0;
int s_ContextsRefused = 0;

class DisplayContextRefusalTest : public shell_test::HeadlessPlayerTest
{
protected:
    void TearDown() override
    {
        s_ContextRefusalsLeft = 0;
        SetDisplayShellFunctions(nullptr);
        shell_test::HeadlessPlayerTest::TearDown();
    }
};

// What a context's GL state shows of work done in it: its bindings (the
// display's steps bind their buffers, or 0 when they free them).
struct DisplayContextRefusalGLState
{
    GLint framebuffer = -1;
    GLint renderbuffer = -1;
    bool operator==(const DisplayContextRefusalGLState& other) const
    {
        return framebuffer == other.framebuffer && renderbuffer == other.renderbuffer;
    }
};

void PrintTo(const DisplayContextRefusalGLState& state, std::ostream* out)
{
    *out << "framebuffer " << state.framebuffer << ", renderbuffer " << state.renderbuffer;
}

using DisplayContextRefusalDeathTest = DisplayContextRefusalTest;

DisplayContextRefusalGLState ReadDisplayContextRefusalGLState(EAGLContext* context)
{
    EAGLContextScope scope(context);
    DisplayContextRefusalGLState state;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &state.framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &state.renderbuffer);
    return state;
}
} // namespace

// The platform's context creation, refused while a case asks for it (the
// shell's own context, made in no group, is never refused).
extern "C" EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share, const EGLint* attributes)
{
    typedef EGLContext (*CreateContextFn)(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
    static const CreateContextFn platform = reinterpret_cast<CreateContextFn>(dlsym(RTLD_NEXT, "eglCreateContext"));
    if (share != EGL_NO_CONTEXT && s_ContextRefusalsLeft > 0)
    {
        --s_ContextRefusalsLeft;
        ++s_ContextsRefused;
        return EGL_NO_CONTEXT;
    }
    return platform(display, config, share, attributes);
}

TEST_F(DisplayContextRefusalTest, ASecondaryDisplayWithoutAContextIsReportedAndDrawsNothing)
{
    Launch();
    // As the launch installs them: the engine's display calls reach the shell.
    InstallDisplayFunctions();
    const DisplayShellFunctions* shell = GetDisplayShellFunctions();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->surfaceSize, nullptr);
    ASSERT_NE(shell->renderBuffers, nullptr);
    EAGLContext* mainContext = OrvelMainDisplayContextGLES();
    ASSERT_NE(mainContext, nullptr);
    UIScreen second(960, 540, 2);
    UIScreen::Connect(&second);
    DisplayConnection* connection = DisplayManager::Instance().Display(&second);
    ASSERT_NE(connection, nullptr);
    const DisplayContextRefusalGLState mainBefore = ReadDisplayContextRefusalGLState(mainContext);

    // The engine's first query about the display builds its surface.
    s_ContextsRefused = 0;
    s_ContextRefusalsLeft = 1;
    int32_t width = 0, height = 0;
    testing::internal::CaptureStderr();
    shell->surfaceSize(&second, &width, &height);
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(s_ContextsRefused, 1) << "the display's context was asked of the platform";
    EXPECT_NE(printed.find("got no OpenGL ES context (eglCreateContext refused OpenGL ES"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("nothing is drawn on it"), std::string::npos) << printed;
    EXPECT_EQ(width, 1920) << "the screen's size is still the display's";
    EXPECT_EQ(height, 1080);
    const OrvelDisplaySurfaceGLES* surface = connection->SurfaceGLES();
    EXPECT_EQ(surface->context, nullptr);
    EXPECT_EQ(surface->systemFramebuffer, 0u);
    EXPECT_EQ(surface->systemColorRenderbuffer, 0u);
    EXPECT_EQ(surface->depthRenderbuffer, 0u);

    // No buffers to give: the engine draws the display's cameras on the main one.
    void* color = &second;
    void* depth = &second;
    shell->renderBuffers(&second, &color, &depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(depth, nullptr);
    EXPECT_EQ(EAGLContext::CurrentContext(), mainContext);
    EXPECT_EQ(ReadDisplayContextRefusalGLState(mainContext), mainBefore)
        << "nothing of the display was made or bound in the main display's context";

    // Frames go on, a requested resolution is kept quiet, and the display's
    // disconnect frees nothing it never had.
    const uint64_t mainPresents = mainContext->PresentCount();
    ASSERT_NE(shell->requestRenderingResolution, nullptr);
    shell->requestRenderingResolution(&second, 480, 270);
    OrvelFrameStep();
    OrvelFrameStep();
    EXPECT_EQ(mainContext->PresentCount(), mainPresents + 2) << "the main display still shows its frames";
    EXPECT_EQ(surface->systemFramebuffer, 0u);
    EXPECT_EQ(surface->targetFramebuffer, 0u);
    const DisplayContextRefusalGLState mainBeforeDisconnect = ReadDisplayContextRefusalGLState(mainContext);
    UIScreen::Disconnect(&second);
    EXPECT_EQ(OrvelCountDisplays(), 1);
    EXPECT_EQ(ReadDisplayContextRefusalGLState(mainContext), mainBeforeDisconnect)
        << "the display's teardown did no GL work in the main display's context";
}

// The main display's context refused: the device has no context to start
// in, and the launch stops (status 1) as a device that cannot be made stops it.
TEST_F(DisplayContextRefusalDeathTest, WithoutAContextForTheMainDisplayTheLaunchStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ORVEL_BUNDLE", m_Bundle.Path().c_str(), 1);
            s_ContextRefusalsLeft = 1;
            InstallShellGraphics();
            EngineSetCommandLine(1, kProgramArguments);
            m_Launched = true;
            m_Controller = std::make_unique<OrvelAppController>();
            m_Controller->SetHeadless(true);
            UIApplication::Shared().SetDelegate(m_Controller.get());
            m_Controller->ApplicationDidFinishLaunching(ApplicationLaunchOptions());
            UIApplication::Shared().BecomeActive();
            RunLoop::Main().RunOnce();
        },
        ::testing::ExitedWithCode(1),
        "The main display got no OpenGL ES context \\(eglCreateContext refused OpenGL ES [23][^\n]*\\): nothing is "
        "drawn on it\n");
}
