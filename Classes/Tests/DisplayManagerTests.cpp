// The display manager on the headless screens: the main connection, screens
// that come and go, secondary displays built on first use, and the small
// display services.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Classes/UI/OrvelView.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Misc/DisplayShell.h"

using shell_test::HeadlessPlayerTest;

namespace
{
class DisplayManagerTest : public HeadlessPlayerTest
{
};
} // namespace

TEST_F(DisplayManagerTest, AnEmptyScreenListStillGivesTheMainConnection)
{
    UIScreen::SetScreens({});
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 1);
    ASSERT_NE(DisplayManager::Instance().MainDisplay(), nullptr);
    EXPECT_EQ(DisplayManager::Instance().MainDisplay()->Screen(), UIScreen::MainScreen());
    EXPECT_EQ(OrvelCountDisplays(), 1);
}

TEST_F(DisplayManagerTest, ASecondaryScreenGetsItsWindowViewAndSurfaceOnFirstUse)
{
    Launch();
    UIScreen second(960, 540, 2);
    UIScreen::Connect(&second);
    EXPECT_EQ(OrvelCountDisplays(), 2);
    EXPECT_EQ(OrvelIsDisplayAvailable(&second), 1);
    DisplayConnection* connection = DisplayManager::Instance().Display(&second);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->View(), nullptr);
    EXPECT_EQ(connection->Surface(), nullptr);

    int32_t width = 0, height = 0;
    OrvelDisplaySurfaceSize(&second, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    ASSERT_NE(connection->View(), nullptr);
    EXPECT_TRUE(connection->WindowVisible());
    const OrvelDisplaySurfaceGLES* surface = connection->SurfaceGLES();
    EXPECT_NE(surface->systemFramebuffer, 0u);
    EXPECT_EQ(surface->msaaSamples, 0);
    EXPECT_EQ(surface->targetWidth, 1920u);
    EXPECT_EQ(surface->allowScreenshot, 0) << "only the main display captures";
    EXPECT_EQ(EAGLContext::CurrentContext(), OrvelMainDisplayContextGLES());
    EXPECT_NE(surface->context, OrvelMainDisplayContextGLES());
    EXPECT_EQ(surface->context->Sharegroup(), OrvelMainDisplayContextGLES()->Sharegroup());

    RenderSurfaceBase* color = nullptr;
    OrvelDisplayRenderBuffers(&second, &color, nullptr);
    EXPECT_EQ(color, surface->renderColorBuffer);

    // A secondary display's requested resolution waits for its present.
    OrvelDisplayRequestRenderingResolution(&second, 960, 540);
    EXPECT_EQ(surface->targetWidth, 1920u);
    DisplayManager::Instance().Present();
    EXPECT_EQ(surface->targetWidth, 960u);
    EXPECT_NE(surface->targetFramebuffer, 0u);

    UIScreen::Disconnect(&second);
    EXPECT_EQ(OrvelCountDisplays(), 1);
}

TEST_F(DisplayManagerTest, ADisconnectReachesTheEngineOnlyWithASurface)
{
    Launch();
    UIScreen bare(800, 600, 1);
    UIScreen built(800, 600, 1);
    UIScreen::Connect(&bare);
    UIScreen::Connect(&built);
    OrvelDisplaySurfaceSize(&built, nullptr, nullptr);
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
    functions->surfaceSize(&second, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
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
    SetDisplayShellFunctions(nullptr);
}

TEST_F(DisplayManagerTest, ADisconnectedScreenGivesItsCamerasBackToTheBackBuffer)
{
    Launch();
    UIScreen second(800, 600, 1);
    UIScreen::Connect(&second);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    OrvelDisplayRenderBuffers(&second, &color, &depth);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    auto makeCamera = [](const char* name) {
        return static_cast<Camera*>(
            CreateGameObjectWithComponents(name, {"Transform", "Camera"}).FindComponent(Camera::kClassID));
    };
    Camera* onSecond = makeCamera("on the second screen");
    Camera* onMain = makeCamera("on the main screen");
    ASSERT_NE(onSecond, nullptr);
    RenderTexture* noTexture[1] = {nullptr};
    onSecond->SetTargetSurfaces(nullptr, 1, &color, depth, noTexture);
    const RenderSurfaceHandle mainColor = onMain->GetTargetColorSurface(0);
    const RenderSurfaceHandle mainDepth = onMain->GetTargetDepthSurface();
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
    const int32_t displays = OrvelCountDisplays();
    for (UIScreen* screen : {&gone, &never})
    {
        SCOPED_TRACE(screen == &gone ? "gone" : "never connected");
        const struct
        {
            const char* name;
            std::function<void()> query;
        } queries[] = {
            {"OrvelDisplaySurfaceSize",
             [screen] {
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
            testing::internal::CaptureStderr();
            q.query();
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_NE(printed.find(std::string(q.name) + ": no display for screen"), std::string::npos) << printed;
        }
        EXPECT_EQ(DisplayManager::Instance().Display(screen), nullptr);
    }
    EXPECT_EQ(OrvelCountDisplays(), displays);

    int32_t width = 0, height = 0;
    OrvelDisplaySurfaceSize(nullptr, &width, &height);
    EXPECT_EQ(width, static_cast<int32_t>(MainSurface().systemWidth));
    EXPECT_EQ(height, static_cast<int32_t>(MainSurface().systemHeight));
}

using DisplayManagerDeathTest = DisplayManagerTest;

TEST_F(DisplayManagerDeathTest, TheMetalGetterOfAnOpenGLESRecordStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Launch();
            DisplayManager::Instance().MainDisplay()->SurfaceMTL();
        },
        "Assertion failure: _surface->api == apiMetal");
}
