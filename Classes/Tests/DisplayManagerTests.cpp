// The display manager on the headless screens: the main connection, screens
// that come and go, secondary displays built on first use, and the small
// display services.
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/Orvel/RenderPluginDelegate.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/OrvelView.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Misc/DisplayShell.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// The fixture adds no state: the launch, the controller and the teardown come from the headless
// player base. The death test at the end runs on an alias of it.
class DisplayManagerTest : public HeadlessPlayerTest
{
};
} // namespace

TEST_F(DisplayManagerTest, AnEmptyScreenListStillGivesTheMainConnection)
{
    // The player is not launched here, so the connection counted below comes from the manager
    // alone and not from the shell's start.
    UIScreen::SetScreens({});
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 1);
    ASSERT_NE(DisplayManager::Instance().MainDisplay(), nullptr);
    EXPECT_EQ(DisplayManager::Instance().MainDisplay()->Screen(), UIScreen::MainScreen());
    EXPECT_EQ(OrvelCountDisplays(), 1);
}

TEST_F(DisplayManagerTest, ASecondaryScreenGetsItsWindowViewAndSurfaceOnFirstUse)
{
    Launch();
    // A screen is given in points and a scale: 960 x 540 at scale 2 is 1920 x 1080 pixels. It
    // lives on the stack and the manager looks it up by address, so the test disconnects it before
    // returning.
    UIScreen second(960, 540, 2);
    UIScreen::Connect(&second);
    EXPECT_EQ(OrvelCountDisplays(), 2);
    EXPECT_EQ(OrvelIsDisplayAvailable(&second), 1);
    // Looking up the connection builds nothing: its view and its surface stay null until something
    // asks for the surface.
    DisplayConnection* connection = DisplayManager::Instance().Display(&second);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->View(), nullptr);
    EXPECT_EQ(connection->Surface(), nullptr);

    int32_t width = 0, height = 0;
    // This first size query builds the window, the view and the surface, and then answers in
    // pixels.
    OrvelDisplaySurfaceSize(&second, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    ASSERT_NE(connection->View(), nullptr);
    EXPECT_TRUE(connection->WindowVisible());
    // The same pointer is read again after the resolution change, so the rebuild has to update
    // this record in place and not replace it.
    const OrvelDisplaySurfaceGLES* surface = connection->SurfaceGLES();
    EXPECT_NE(surface->systemFramebuffer, 0u);
    EXPECT_EQ(surface->msaaSamples, 0);
    EXPECT_EQ(surface->targetWidth, 1920u);
    EXPECT_EQ(surface->allowScreenshot, 0) << "only the main display captures";
    // Building a secondary surface works in a context of its own but must leave the main one
    // current, or the engine's next GL calls would land in the wrong context. The common
    // sharegroup lets both contexts use the same textures and renderbuffers.
    EXPECT_EQ(EAGLContext::CurrentContext(), OrvelMainDisplayContextGLES());
    EXPECT_NE(surface->context, OrvelMainDisplayContextGLES());
    EXPECT_EQ(surface->context->Sharegroup(), OrvelMainDisplayContextGLES()->Sharegroup());

    RenderSurfaceBase* color = nullptr;
    // Either output may be null when the caller wants just one of the two buffers.
    OrvelDisplayRenderBuffers(&second, &color, nullptr);
    EXPECT_EQ(color, surface->renderColorBuffer);

    // A secondary display's requested resolution waits for its present.
    OrvelDisplayRequestRenderingResolution(&second, 960, 540);
    EXPECT_EQ(surface->targetWidth, 1920u);
    DisplayManager::Instance().Present();
    EXPECT_EQ(surface->targetWidth, 960u);
    // The 960 x 540 target no longer matches the 1920 x 1080 screen, so there has to be a
    // framebuffer for the smaller size.
    EXPECT_NE(surface->targetFramebuffer, 0u);

    UIScreen::Disconnect(&second);
    EXPECT_EQ(OrvelCountDisplays(), 1);
}

TEST_F(DisplayManagerTest, ADisconnectReachesTheEngineOnlyWithASurface)
{
    Launch();
    // The two screens are alike, so the different outcome of their disconnects can only come from
    // the surface built for one of them.
    UIScreen bare(800, 600, 1);
    UIScreen built(800, 600, 1);
    UIScreen::Connect(&bare);
    UIScreen::Connect(&built);
    // Both outputs are null: the call is made for its side effect of building the surface.
    OrvelDisplaySurfaceSize(&built, nullptr, nullptr);
    // The count is taken after the surface was built, so work done while building it cannot be
    // mistaken for the disconnect's.
    const int finishes = Device().m_Finishes;
    UIScreen::Disconnect(&bare);
    EXPECT_EQ(Device().m_Finishes, finishes) << "no record, no engine call";
    EXPECT_EQ(OrvelIsDisplayAvailable(&bare), 0);
    UIScreen::Disconnect(&built);
    EXPECT_EQ(Device().m_Finishes, finishes + 1) << "the engine waited for the GPU before detaching cameras";
    EXPECT_EQ(OrvelCountDisplays(), 1);
}

TEST_F(DisplayManagerTest, CaptureAuthorizationOfAnUnknownKindIsRefused)
{
    EXPECT_EQ(OrvelCaptureAuthorizationStatus(3), 2);
    EXPECT_EQ(OrvelCaptureAuthorizationStatus(0), 2);
    // Kind 1 gets a different answer, which shows that 2 is not simply returned for everything.
    EXPECT_EQ(OrvelCaptureAuthorizationStatus(1), 1);
}

// What the engine's display script calls reach once the shell installed its functions.
TEST_F(DisplayManagerTest, TheInstalledDisplayFunctionsAreTheShells)
{
    Launch();
    InstallDisplayFunctions();
    const DisplayShellFunctions* functions = GetDisplayShellFunctions();
    ASSERT_NE(functions, nullptr);
    UIScreen second(960, 540, 2);
    UIScreen::Connect(&second);
    int32_t width = 0, height = 0;
    // Going through the table has the same effect as the direct call: the first size query builds
    // the surface that the checks below read.
    functions->surfaceSize(&second, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // The table hands buffers back as untyped pointers, so they are compared by address with those
    // of the connection's own surface.
    void* color = nullptr;
    void* depth = nullptr;
    functions->renderBuffers(&second, &color, &depth);
    DisplayConnection* connection = DisplayManager::Instance().Display(&second);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(color, connection->Surface()->renderColorBuffer);
    EXPECT_EQ(depth, connection->Surface()->renderDepthBuffer);
    functions->requestRenderingResolution(&second, 960, 540);
    DisplayManager::Instance().Present();
    EXPECT_EQ(connection->SurfaceGLES()->targetWidth, 960u);
    UIScreen::Disconnect(&second);
    // The table outlives the test's player, so it is cleared here; otherwise a later test in this
    // process would find these functions still installed.
    SetDisplayShellFunctions(nullptr);
}

TEST_F(DisplayManagerTest, ADisconnectedScreenGivesItsCamerasBackToTheBackBuffer)
{
    Launch();
    UIScreen second(800, 600, 1);
    UIScreen::Connect(&second);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // Asking for the buffers builds the surface, so the camera below gets real color and depth
    // buffers to hold.
    OrvelDisplayRenderBuffers(&second, &color, &depth);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // FindComponent returns the general component type, so the result is cast to the class whose
    // ID was asked for.
    auto makeCamera = [](const char* name) {
        return static_cast<Camera*>(
            CreateGameObjectWithComponents(name, {"Transform", "Camera"}).FindComponent(Camera::kClassID));
    };
    Camera* onSecond = makeCamera("on the second screen");
    Camera* onMain = makeCamera("on the main screen");
    ASSERT_NE(onSecond, nullptr);
    RenderTexture* noTexture[1] = {nullptr};
    // One color surface and the depth surface are given directly, with a null entry in the texture
    // array because no render texture stands behind them.
    onSecond->SetTargetSurfaces(nullptr, 1, &color, depth, noTexture);
    // The main camera's targets are noted before the disconnect, to be compared afterwards.
    const RenderSurfaceHandle mainColor = onMain->GetTargetColorSurface(0);
    const RenderSurfaceHandle mainDepth = onMain->GetTargetDepthSurface();
    // Had both cameras started on the same buffer, finding the main one unchanged later would
    // prove nothing.
    ASSERT_NE(mainColor, color);

    UIScreen::Disconnect(&second);
    EXPECT_EQ(onSecond->GetTargetColorSurface(0), GetActiveGfxDevice()->GetBackBufferColorSurface())
        << "it renders to the back buffer again";
    EXPECT_EQ(onSecond->GetTargetDepthSurface(), GetActiveGfxDevice()->GetBackBufferDepthSurface());
    EXPECT_EQ(onMain->GetTargetColorSurface(0), mainColor) << "another screen's camera is left alone";
    EXPECT_EQ(onMain->GetTargetDepthSurface(), mainDepth);
    DestroyObjectImmediate(onSecond->GetGameObjectPtr());
    DestroyObjectImmediate(onMain->GetGameObjectPtr());
}

// The engine may name a screen that has gone (or never had a display): each
// query says so and builds and returns nothing; no screen is the main display.
TEST_F(DisplayManagerTest, AQueryOfAScreenWithoutADisplayIsReportedAndChangesNothing)
{
    Launch();
    UIScreen gone(800, 600, 1);
    UIScreen::Connect(&gone);
    UIScreen::Disconnect(&gone);
    UIScreen never(640, 480, 1);
    // The count is taken once the first screen has come and gone, so any connection that a query
    // creates would show as a difference at the end.
    const int32_t displays = OrvelCountDisplays();
    for (UIScreen* screen : {&gone, &never})
    {
        SCOPED_TRACE(screen == &gone ? "gone" : "never connected");
        // Each name is also the expected start of the message, such as "OrvelDisplayRenderBuffers:
        // no display for screen".
        const struct
        {
            const char* name;
            std::function<void()> query;
        } queries[] = {
            {"OrvelDisplaySurfaceSize",
             [screen] {
                 // No screen has a size of -7, so an output left untouched can be told from one
                 // that was overwritten with zero.
                 int32_t width = -7, height = -7;
                 OrvelDisplaySurfaceSize(screen, &width, &height);
                 EXPECT_EQ(width, -7);
                 EXPECT_EQ(height, -7);
             }},
            {"OrvelDisplayRenderBuffers",
             [screen] {
                 RenderSurfaceBase* color = nullptr;
                 RenderSurfaceBase* depth = nullptr;
                 OrvelDisplayRenderBuffers(screen, &color, &depth);
                 EXPECT_EQ(color, nullptr);
                 EXPECT_EQ(depth, nullptr);
             }},
            {"OrvelDisplayRequestRenderingResolution", [screen] { OrvelDisplayRequestRenderingResolution(screen, 320, 240); }},
        };
        for (const auto& q : queries)
        {
            // Standard error is captured for each query separately, so one query's message cannot
            // satisfy the check of the next.
            testing::internal::CaptureStderr();
            q.query();
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_NE(printed.find(std::string(q.name) + ": no display for screen"), std::string::npos) << printed;
        }
        // A failed query must not leave a connection behind as a side effect of the lookup.
        EXPECT_EQ(DisplayManager::Instance().Display(screen), nullptr);
    }
    EXPECT_EQ(OrvelCountDisplays(), displays);

    int32_t width = 0, height = 0;
    OrvelDisplaySurfaceSize(nullptr, &width, &height);
    EXPECT_EQ(width, static_cast<int32_t>(MainSurface().systemWidth));
    EXPECT_EQ(height, static_cast<int32_t>(MainSurface().systemHeight));
}

// A screen reported again: the main display keeps its connection (its view
// is the main view); a secondary screen's new connection frees its old
// buffers only after the cameras drawing into them were given back.
TEST_F(DisplayManagerTest, AScreenReportedAgainLeavesNoneHoldingItsOldBuffers)
{
    Launch();
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    const OrvelDisplaySurfaceBase* mainSurface = main->Surface();
    UIScreen::Connect(UIScreen::MainScreen());
    // The notification is posted directly, so the manager hears of a disconnect of the main screen
    // without a call to UIScreen::Disconnect.
    NotificationCenter::Default().Post(kUIScreenDidDisconnectNotification, UIScreen::MainScreen());
    EXPECT_EQ(DisplayManager::Instance().MainDisplay(), main);
    EXPECT_EQ(DisplayManager::Instance().Display(UIScreen::MainScreen()), main);
    EXPECT_EQ(main->Surface(), mainSurface);
    EXPECT_EQ(OrvelCountDisplays(), 1);
    // A frame is drawn to show that the kept connection and its surface still work after both
    // reports.
    m_Controller->Repaint();

    UIScreen second(800, 600, 1);
    UIScreen::Connect(&second);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    OrvelDisplayRenderBuffers(&second, &color, &depth);
    ASSERT_NE(color, nullptr);
    GameObject& object = CreateGameObjectWithComponents("on the second screen", {"Transform", "Camera"});
    Camera* camera = static_cast<Camera*>(object.FindComponent(Camera::kClassID));
    ASSERT_NE(camera, nullptr);
    RenderTexture* noTexture[1] = {nullptr};
    camera->SetTargetSurfaces(nullptr, 1, &color, depth, noTexture);
    // The screen is connected again with no disconnect in between. The count stays at 2, the main
    // display and this one, because the new connection replaces the old and is not added to it.
    UIScreen::Connect(&second);
    EXPECT_EQ(OrvelCountDisplays(), 2);
    EXPECT_EQ(DisplayManager::Instance().Display(&second)->Surface(), nullptr) << "a new connection";
    EXPECT_EQ(camera->GetTargetColorSurface(0), GetActiveGfxDevice()->GetBackBufferColorSurface());
    EXPECT_EQ(camera->GetTargetDepthSurface(), GetActiveGfxDevice()->GetBackBufferDepthSurface());
    // The camera is still alive for this frame; if it held the replaced connection's buffers, it
    // would draw into freed ones.
    m_Controller->Repaint();
    DestroyObjectImmediate(camera->GetGameObjectPtr());
    UIScreen::Disconnect(&second);
}

namespace
{
// Counts the main surface's rebuilds.
class RebuildCounter : public RenderPluginDelegate
{
public:
    // The delegate claims just the one callback that it counts.
    bool RespondsTo(RenderPluginSelector selector) const override
    {
        return selector == RenderPluginSelector::kOnAfterMainDisplaySurfaceRecreate;
    }
    using RenderPluginDelegate::RespondsTo;
    void OnAfterMainDisplaySurfaceRecreate() override { ++rebuilds; }
    int rebuilds = 0;
};

// The limit is the smaller of the texture and the renderbuffer maximum, so that a buffer of either
// kind fits. With 16384 and 8192 it is 8192.
uint32_t LargestBufferSide()
{
    // glGetIntegerv needs a current context. If a query wrote nothing, the zero set below would
    // remain and the caller's check for a limit above 0 would fail.
    EAGLContextScope scope(OrvelMainDisplayContextGLES());
    GLint texture = 0;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    return static_cast<uint32_t>(std::min(texture, renderbuffer));
}
} // namespace

// A script may ask any display for any rendering size: a side beyond the
// GPU's largest buffer is rendered at the largest, said once per rebuild, and
// the main display is not rebuilt again at every frame for it.
TEST_F(DisplayManagerTest, ARenderingSizeBeyondTheLargestBufferIsRenderedAtTheLargest)
{
    RebuildCounter counter;
    // The delegate is set from the callback given to Launch, at a point where the controller
    // exists. The controller gets a plain pointer to a local object, so it is detached before the
    // test ends.
    Launch([&] { m_Controller->SetRenderDelegate(&counter); });
    const uint32_t largest = LargestBufferSide();
    ASSERT_GT(largest, 0u);
    UIScreen second(800, 600, 1);
    UIScreen::Connect(&second);
    OrvelDisplaySurfaceSize(&second, nullptr, nullptr);
    const OrvelDisplaySurfaceGLES* secondary = DisplayManager::Instance().Display(&second)->SurfaceGLES();
    // Two rows exceed the limit on one side and the last meets it exactly. With a limit of 8192,
    // 8193 x 64 becomes 8192 x 64, 48 x INT32_MAX becomes 48 x 8192, and 8192 x 32 stays as asked.
    const struct
    {
        int32_t width, height;
        uint32_t wantWidth, wantHeight;
    } requests[] = {
        {static_cast<int32_t>(largest) + 1, 64, largest, 64},
        {48, INT32_MAX, 48, largest},
        {static_cast<int32_t>(largest), 32, largest, 32},
    };
    for (const auto& r : requests)
    {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
        // The capture spans both the request and the present, because the request waits for the
        // present to be carried out.
        testing::internal::CaptureStderr();
        OrvelDisplayRequestRenderingResolution(&second, r.width, r.height);
        DisplayManager::Instance().Present();
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(secondary->targetWidth, r.wantWidth);
        EXPECT_EQ(secondary->targetHeight, r.wantHeight);
        EXPECT_NE(secondary->targetFramebuffer, 0u);
        // The message is expected exactly when a side was cut down, so the row that meets the
        // limit also checks that nothing is said.
        const bool bounded =
            r.wantWidth != static_cast<uint32_t>(r.width) || r.wantHeight != static_cast<uint32_t>(r.height);
        EXPECT_EQ(printed.find("is more than the largest buffer of") != std::string::npos, bounded) << printed;
    }
    UIScreen::Disconnect(&second);

    // The main display, held in portrait: the taller side is the height.
    OrvelDisplayRequestRenderingResolution(UIScreen::MainScreen(), 64, INT32_MAX);
    // The main display takes up its request in the course of a frame, so no explicit Present is
    // needed here.
    OrvelFrameStep();
    m_Controller->Repaint();
    EXPECT_EQ(MainSurface().targetWidth, 64u);
    EXPECT_EQ(MainSurface().targetHeight, largest);
    // The count is taken once the bounded size is in place. If each frame compared the surface's
    // bounded height with the INT32_MAX asked for, the two would never match and each repaint
    // would rebuild.
    const int rebuilds = counter.rebuilds;
    m_Controller->Repaint();
    m_Controller->Repaint();
    EXPECT_EQ(counter.rebuilds, rebuilds) << "the bounded size is the one asked for from then on";
    m_Controller->SetRenderDelegate(nullptr);
}

namespace
{
// Only the renderbuffer maximum counts here, because the screen buffer is a renderbuffer; the
// texture limit has no say in it.
uint32_t LargestScreenRenderbufferSide()
{
    EAGLContextScope scope(OrvelMainDisplayContextGLES());
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    return static_cast<uint32_t>(renderbuffer);
}
} // namespace

// A screen wider than the GPU's largest renderbuffer: its screen buffer gets
// no storage, and building it says so with the GL error and the sizes, where
// the display used to come up quietly with a buffer that holds nothing.
TEST_F(DisplayManagerTest, AScreenBeyondTheLargestRenderbufferIsReportedWhenItsBufferIsBuilt)
{
    Launch();
    const uint32_t largest = LargestScreenRenderbufferSide();
    ASSERT_GT(largest, 0u);
    // At scale 1 points equal pixels, so the width is exactly one pixel over the limit while the
    // height of 64 is well within it.
    UIScreen wide(static_cast<double>(largest) + 1, 64, 1);
    UIScreen::Connect(&wide);
    testing::internal::CaptureStdout();
    int32_t width = 0;
    OrvelDisplaySurfaceSize(&wide, &width, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The screen is disconnected before the checks, since a failed ASSERT returns at once and
    // would leave a dead stack object connected.
    UIScreen::Disconnect(&wide);
    // The size query still reports the screen's full width, although the buffer behind it got no
    // storage.
    EXPECT_EQ(width, static_cast<int32_t>(largest) + 1);
    // With a limit of 8192 the line names a buffer of 8193 x 64 pixels and a largest side of 8192.
    const std::string said = "The screen buffer of " + std::to_string(largest + 1) +
                             " x 64 pixels got no storage: the largest renderbuffer side is " + std::to_string(largest) +
                             "\n";
    const size_t at = printed.find(said);
    ASSERT_NE(at, std::string::npos) << printed;
    // Right after the GL error of the refused storage, in the usual form.
    const size_t errorLine = printed.rfind("OpenGLES error 0x0501 in ", at);
    ASSERT_NE(errorLine, std::string::npos) << printed;
    // The error line's newline must come right before the message, so nothing else was printed
    // between the two.
    EXPECT_EQ(printed.find('\n', errorLine) + 1, at) << printed;
}

using DisplayManagerDeathTest = DisplayManagerTest;

TEST_F(DisplayManagerDeathTest, TheMetalGetterOfAnOpenGLESRecordStops)
{
    // In this style the child process runs the test binary afresh instead of carrying on from a
    // fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The launch is part of the statement, so just the child process starts a player and then
    // stops at the assertion.
    EXPECT_DEATH(
        {
            Launch();
            DisplayManager::Instance().MainDisplay()->SurfaceMTL();
        },
        "Assertion failure: _surface->api == apiMetal");
}
