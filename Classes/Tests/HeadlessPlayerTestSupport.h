#pragma once
// A player launched through the real shell on the headless OpenGL ES
// screen (Mesa's llvmpipe over EGL): a bundle with one scene, the shell's
// launch steps in their order, and (unless a test installs the shell's
// graphics) the stand-in graphics device whose frame clears the registered
// back buffer.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include "Classes/Orvel/DisplayManager.h"
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/OrvelAppController.h"
#include "Classes/PlayerScripts/PlayerScriptImages.h"
#include "Classes/UI/KeyboardDelegate.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/UIKit/DeviceFacts.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"

namespace shell_test
{
inline int PrintToStandardError(int, const char* format, va_list arguments)
{
    std::vfprintf(stderr, format, arguments);
    return 0;
}

// The GL framebuffer the shell registered with the OpenGL ES 3.0 device for
// a display pair (0 when none).
inline uint32_t DisplayFramebufferGLES30(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    FramebufferAttachmentsGLES30 key;
    key.colorCount = 1;
    key.colors[0] = ToSurfaceGLES30(color);
    key.depth = ToSurfaceGLES30(depth);
    const FramebufferObjectGLES30* object = GetFramebufferCacheGLES30().Find(key);
    return object != nullptr ? object->GetName() : 0;
}

// The display pair the OpenGL ES 3.0 device renders the back buffer into.
inline RenderSurfaceHandle BackBufferColorGLES30()
{
    const FramebufferObjectGLES30* object = GetBackBufferFramebufferGLES30();
    return object != nullptr ? object->GetKey().colors[0] : nullptr;
}

class HeadlessPlayerTest : public ::testing::Test
{
protected:
    static constexpr const char* kProgramArguments[] = {"player"};

    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("LP_NUM_THREADS", "0", 0);
        UIScreen::ResetScreens();
        RunLoop::Main().Reset();
        InitSystemVersionFlags("9.3");
        SetTargetFrameRate(-1);
        HoldPortrait();
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        WriteBundle();
    }

    void TearDown() override
    {
        if (m_Launched)
        {
            const TestSupport::LogCapture stopping;
            ShutdownPlayer(true, true);
            engine_test::FakeGfxDevice::DestroyActive();
            DisplayManager::Destroy();
            EAGLContext::SetCurrentContext(nullptr);
            m_Controller.reset();
            // The main loop's storage came from this engine run: it goes
            // back before the run's allocators do.
            RunLoop::Main().Reset();
            ShutdownRuntime();
        }
        DisplayManager::Destroy();
        m_Controller.reset();
        KeyboardDelegate::Destroy();
        OnScreenKeyboard::Shared().Reset();
        engine_test::FakeGfxDevice::RemoveFactory();
        RunLoop::Main().Reset();
        InitSystemVersionFlags("9.3");
        SetTargetFrameRate(-1);
        HoldPortrait();
        UIScreen::ResetScreens();
    }

    // The device and the status bar are the process's: a case that turned
    // them (or had the engine turn them) must not launch the next in landscape.
    static void HoldPortrait()
    {
        SetDeviceOrientation(1);
        SetStatusBarOrientation(1);
    }

    // One scene with a game object named "Camera" (no components).
    virtual DataFolderDescription DescribeBundle()
    {
        DataFolderDescription description;
        DataFolderScene first;
        first.path = "Assets/Scenes/Title.scene";
        first.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {}, true}};
        description.scenes = {first};
        return description;
    }

    // The bundle's data, written with the player's classes.
    void WriteBundle()
    {
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        {
            const TestSupport::LogCapture writing;
            EXPECT_TRUE(WriteDataFolder(m_Bundle.File("Data"), DescribeBundle()));
        }
        ShutdownEngine();
    }

    // Launch steps 1-2: the command line and the engine without graphics.
    void StartWithoutGraphics()
    {
        EngineSetCommandLine(1, kProgramArguments);
        EngineStartWithoutGraphics(m_Bundle.Path().c_str());
        m_Launched = true;
        m_Controller = std::make_unique<OrvelAppController>();
        OrvelAppController::SetShared(m_Controller.get());
    }

    // A launch as the process entry makes it from `switches` (marked as the
    // process entry's): the shell's graphics and the game's images, the
    // launch, the first activation and the run-loop turn that starts the
    // engine. What the engine logs while it starts is not the test's.
    void LaunchFromProcessEntry(ShellSwitches switches)
    {
        switches.fromProcessEntry = true;
        SetShellSwitches(switches);
        const TestSupport::LogCapture launching;
        InstallPlayerScriptImages();
        InstallShellGraphics();
        EngineSetCommandLine(1, kProgramArguments);
        m_Launched = true;
        m_Controller = std::make_unique<OrvelAppController>();
        UIApplication::Shared().SetDelegate(m_Controller.get());
        ASSERT_TRUE(m_Controller->ApplicationDidFinishLaunching(ApplicationLaunchOptions()));
        UIApplication::Shared().BecomeActive();
        RunLoop::Main().RunOnce();
        ASSERT_TRUE(m_Controller->IsEngineReady());
    }

    // The rest of the launch as the shell runs it: the API, the main view on
    // the main display, the view hierarchy, graphics, the display list, the first scene, one
    // suppressed frame, the display link and focus.
    void StartGraphics()
    {
        m_Controller->SelectRenderingAPI();
        m_Controller->InitOrvelView();
        DisplayManager::Instance().MainDisplay()->CreateView(true);
        m_Controller->CreateViewHierarchy();
        engine_test::FakeGfxDevice::InstallFactory();
        EngineStartGraphics();
        DisplayManager::Instance().UpdateDisplayListInOrvel();
        EngineLoadFirstScene();
        m_Controller->ShowGameUI();
        m_Controller->CreateDisplayLink();
        EngineSetFocus(1);
    }

    void Launch(const std::function<void()>& beforeGraphics = nullptr)
    {
        const TestSupport::LogCapture launching;
        StartWithoutGraphics();
        if (beforeGraphics)
            beforeGraphics();
        StartGraphics();
    }

    static engine_test::FakeGfxDevice& Device() { return *engine_test::FakeGfxDevice::Active(); }
    static OrvelDisplaySurfaceGLES& MainSurface() { return *DisplayManager::Instance().MainDisplay()->SurfaceGLES(); }

    TestSupport::TempDirectory m_Bundle{"shell-player"};
    std::unique_ptr<OrvelAppController> m_Controller;
    bool m_Launched = false;
};
} // namespace shell_test
