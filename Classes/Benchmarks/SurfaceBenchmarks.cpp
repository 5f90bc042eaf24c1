// The headless player through the real shell: a steady frame with the main
// view's per-frame surface check against the same frame without it (the
// check must make no GL object), and a screenshot's capture on the main
// thread against a bare glReadPixels of the same size.
#include <benchmark/benchmark.h>
#include <GLES2/gl2.h>
#include <cstdlib>
#include <memory>
#include <vector>
#include "Classes/Orvel/DisplayManager.h"
#include "Classes/Orvel/GlesHelper.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/OrvelView.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/metal/MetalFrames.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"

namespace
{
// One launch for the whole run, as the shell makes it.
class HeadlessPlayer
{
public:
    // Brings the engine up twice. The first start goes only as far as the class registries,
    // managers and messages, which is enough to write a data folder holding one scene with a
    // camera. After the shutdown, the second start runs from that folder as a launch would.
    HeadlessPlayer()
    {
        // The last argument, 0, keeps a value already in the environment, so a run can be pointed
        // at another renderer from outside. Both are set ahead of all the other work because Mesa
        // reads them when its driver loads.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("LP_NUM_THREADS", "1", 0);
        CreateDirectoryRecursive(m_Bundle.File("Data"));
        RuntimeInitialize();
        RegisterPlayerClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        {
            // The inner block destroys the description and its scene before the engine that was up
            // when they were made is shut down.
            DataFolderDescription description;
            DataFolderScene first;
            first.path = "Assets/Scenes/Title.scene";
            first.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {}, true}};
            description.scenes = {first};
            WriteDataFolder(m_Bundle.File("Data"), description);
        }
        ShutdownEngine();

        static const char* const kArguments[] = {"player"};
        EngineSetCommandLine(1, kArguments);
        EngineStartWithoutGraphics(m_Bundle.Path().c_str());
        OrvelAppController::SetShared(&m_Controller);
        m_Controller.SelectRenderingAPI();
        m_Controller.InitOrvelView();
        DisplayManager::Instance().MainDisplay()->CreateView(true);
        // The factory has to be installed before graphics start, and the display's view already
        // exists by then.
        engine_test::FakeGfxDevice::InstallFactory();
        EngineStartGraphics();
        EngineLoadFirstScene();
        m_Controller.ShowGameUI();
    }

    OrvelAppController& Controller() { return m_Controller; }
    // Dereferences the display and its surface unchecked, so it holds only once the constructor
    // has created the view.
    OrvelDisplaySurfaceGLES& Surface() { return *DisplayManager::Instance().MainDisplay()->SurfaceGLES(); }
    TestSupport::TempDirectory& Folder() { return m_Bundle; }

private:
    TestSupport::TempDirectory m_Bundle{"surface-benchmarks"};
    OrvelAppController m_Controller;
};

HeadlessPlayer& Player()
{
    // Made on first use and never deleted, so no engine teardown runs among the static destructors
    // at exit. The first caller pays for the whole launch, which is why each benchmark calls this
    // ahead of its timed loop.
    static HeadlessPlayer* s_Player = new HeadlessPlayer();
    return *s_Player;
}

// The GL objects a steady frame must leave as they are.
std::vector<uint32_t> GLNames(const OrvelDisplaySurfaceGLES& surface)
{
    // The last entry is a count, not a GL name. With it in the list, one vector comparison also
    // notices a change in the number of Metal display surfaces.
    return {surface.systemFramebuffer, surface.systemColorRenderbuffer, surface.targetFramebuffer, surface.targetTexture,
            surface.msaaFramebuffer, surface.depthRenderbuffer,
            static_cast<uint32_t>(MetalDisplaySurfaceCount())};
}

void BM_HeadlessFrame_WithoutSurfaceCheck(benchmark::State& state)
{
    Player(); // started once for the file
    for (auto _ : state)
        OrvelFrameStep();
}
BENCHMARK(BM_HeadlessFrame_WithoutSurfaceCheck)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(10);

void BM_HeadlessFrame_WithSurfaceCheck(benchmark::State& state)
{
    HeadlessPlayer& player = Player();
    // The names are taken before the loop and compared after it, so the check itself adds nothing
    // to the measured time.
    const std::vector<uint32_t> before = GLNames(player.Surface());
    for (auto _ : state)
        player.Controller().Repaint();
    if (GLNames(player.Surface()) != before)
        state.SkipWithError("a steady frame rebuilt the surface");
}
BENCHMARK(BM_HeadlessFrame_WithSurfaceCheck)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(10);

void BM_Capture_BareReadPixels(benchmark::State& state)
{
    HeadlessPlayer& player = Player();
    const OrvelDisplaySurfaceGLES& surface = player.Surface();
    // Four bytes for each RGBA pixel. The cast makes the product a size_t: 2048 by 1536 gives
    // 12,582,912 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(surface.systemWidth) * surface.systemHeight * 4);
    // The context stays current until the function returns, as the GL calls below need it.
    EAGLContextScope scope(surface.context);
    glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (auto _ : state)
    {
        // Reading into client memory returns only when the pixels have arrived, so each pass
        // covers the complete transfer.
        glReadPixels(0, 0, static_cast<GLsizei>(surface.systemWidth), static_cast<GLsizei>(surface.systemHeight), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_Capture_BareReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

void BM_Capture_CompletePendingScreenshot(benchmark::State& state)
{
    HeadlessPlayer& player = Player();
    const OrvelDisplaySurfaceGLES& surface = player.Surface();
    const std::string path = player.Folder().File("shot.png");
    EAGLContextScope scope(surface.context);
    glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer);
    for (auto _ : state)
    {
        // The previous file is written off the main thread: not this frame's cost.
        state.PauseTiming();
        // Every pass writes the same path, so the previous file must be finished before the next
        // request. The request is made with the clock stopped too, which leaves only the
        // completion step measured.
        WaitForScreenshotWorker();
        RequestScreenshot(path.c_str(), 1);
        state.ResumeTiming();
        CompletePendingScreenshot();
    }
    // The last pass may leave its file still being written; waiting here keeps that work out of
    // whatever runs next.
    WaitForScreenshotWorker();
}
BENCHMARK(BM_Capture_CompletePendingScreenshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);
} // namespace
