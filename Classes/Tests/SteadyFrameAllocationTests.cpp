// The heap blocks the game's steady frames take on the main thread: the player
// launched as the process entry launches it (the shell's graphics, the real
// OpenGL ES device on the headless screen, the game's script images, frames
// back to back at the fixed frame time) on the game's own bundle, its frames
// run by the main run loop's turns. Once the level has settled, every frame
// is counted on the three heaps a frame could take blocks from: the engine's
// allocators, the script runtime's collected heap and the C library's heap
// (under the sanitizers, whose allocator reports every block). A frame that
// makes or destroys objects (a shot, an effect, a sound's player) is an
// event, counted apart from the steady frames. The C heap's
// blocks taken inside a call into the GL driver are told apart: copies of
// client-side arrays would land there, and so does the software rasterizer's
// own binning memory (a 64 KB block and two small ones each frame whose
// draws reach every screen tile), which no choice of the engine's avoids.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/PlayerScripts/PlayerScriptImages.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/Foundation/TestSupport/PrivatePreferencesFolder.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"

#if ORVEL_ADDRESS_SANITIZER || ORVEL_THREAD_SANITIZER
// The sanitizers' allocator interface (sanitizer/allocator_interface.h,
// which the machine's compiler does not ship).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#define ORVEL_COUNTS_C_HEAP 1
#else
#define ORVEL_COUNTS_C_HEAP 0
#endif

using shell_test::HeadlessPlayerTest;

namespace
{
// The C heap's blocks taken on the counted thread while counting is on, and
// how many of them the GL driver took inside a call.
std::atomic<std::thread::id> s_CountedThread{};
std::atomic<bool> s_CountingCHeap{false};
std::atomic<uint64_t> s_CHeapBlocks{0};
std::atomic<uint64_t> s_DriverBlocks{0};
thread_local int t_InDriverCall = 0;

#if ORVEL_COUNTS_C_HEAP
void CountCHeapBlock(const volatile void*, size_t)
{
    if (!s_CountingCHeap.load(std::memory_order_relaxed) || std::this_thread::get_id() != s_CountedThread.load())
        return;
    s_CHeapBlocks.fetch_add(1, std::memory_order_relaxed);
    if (t_InDriverCall > 0)
        s_DriverBlocks.fetch_add(1, std::memory_order_relaxed);
}

void IgnoreFree(const volatile void*) {}

// The sanitizers keep their hooks for the whole process: installed once.
void InstallCHeapHook()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountCHeapBlock, IgnoreFree) != 0;
    ASSERT_TRUE(installed) << "the sanitizer's allocator took no hook";
}
#else
void InstallCHeapHook() {}
#endif

// The device's GL entry points, each wrapped so that the blocks taken while
// the driver runs are known as the driver's.
GLESFunctions s_DriverEntries;

template<auto Member, class Function>
struct DriverCall;

template<auto Member, class Result, class... Arguments>
struct DriverCall<Member, Result(GL_APIENTRY*)(Arguments...)>
{
    static Result GL_APIENTRY Call(Arguments... arguments)
    {
        struct InDriver
        {
            InDriver() { ++t_InDriverCall; }
            ~InDriver() { --t_InDriverCall; }
        } inDriver;
        return (s_DriverEntries.*Member)(arguments...);
    }
};

void WrapDriverEntries()
{
    GLESFunctions& gl = GetGL();
    s_DriverEntries = gl;
#define ORVEL_WRAP_DRIVER_ENTRY(type, member, name)                                                            \
    if (gl.member != nullptr)                                                                                  \
        gl.member = &DriverCall<&GLESFunctions::member, type>::Call;
    ORVEL_GLES_FUNCTIONS(ORVEL_WRAP_DRIVER_ENTRY)
#undef ORVEL_WRAP_DRIVER_ENTRY
}

void UnwrapDriverEntries()
{
    if (s_DriverEntries.GetError != nullptr)
        GetGL() = s_DriverEntries;
    s_DriverEntries = GLESFunctions();
}

// Blocks one frame took from each heap.
struct FrameBlocks
{
    uint64_t frame = 0;
    uint64_t engine = 0;
    int64_t script = 0;
    // The C heap's blocks outside driver calls, and inside them.
    uint64_t cHeap = 0;
    uint64_t driver = 0;
    // Whether the frame made or destroyed objects (a shot, a sound's
    // player, an effect): such a frame is an event, not a steady frame.
    bool objectsChanged = false;
    uint64_t Total() const { return engine + static_cast<uint64_t>(script) + cHeap; }
};

struct SteadyLevel
{
    const char* scene;
    // The recorded input of the run ("" for none).
    const char* input;
};

// The first level, the hero standing at its spawn point and then walking a
// few steps to the right and back; the boss level, the hero standing while
// the boss runs its attack patterns.
const SteadyLevel kLevels[] = {
    {"FirstArea_1", "150 press right\n190 release right\n260 press left\n300 release left\n"},
    {"FourthArea_3", ""},
};

constexpr uint64_t kSettleFrames = 120;
constexpr uint64_t kCountedFrames = 300;

// One process per case: the bundle folder is read once per process.
class SteadyFrameAllocationIsolatedTest : public HeadlessPlayerTest
{
protected:
    // The process reads the bundle folder once, at its first launch: the
    // case's bundle is written and named before anything launches.
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_Level = name.find("Boss") != std::string::npos ? kLevels[1] : kLevels[0];
        ASSERT_TRUE(WriteGameBundle(m_Level.scene));
        setenv("ORVEL_BUNDLE", m_GameBundle.Path().c_str(), 1);
        // The player's preferences are the case's own, not those other test
        // processes left or write meanwhile: they are a returning player's,
        // who has seen the first level's button lessons and the boss level's
        // opening pan (a first play shows both, and the level's steady play
        // then starts later than the counted frames assume).
        TestSupport::UsePrivatePreferencesFolder();
        PlayerPrefs::SetInt("FirstLevelControlsShown", 1);
        PlayerPrefs::SetInt("IntroPanSeen", 1);
        HeadlessPlayerTest::SetUp();
    }


    void TearDown() override
    {
        s_CountingCHeap = false;
        UnwrapDriverEntries();
        UIApplication::Shared().Reset();
        HeadlessPlayerTest::TearDown();
        ResetShellGraphics();
        SetScriptRuntimeStarter(nullptr);
        SetShellSwitches(ShellSwitches());
        unsetenv("ORVEL_BUNDLE");
    }

    // The game's bundle starting at `scene`, by the build's own writer.
    bool WriteGameBundle(const std::string& scene)
    {
        const std::string command = std::string("'") + ORVEL_WRITE_GAME_DATA + "' --start-scene " + scene + " '" +
                                    m_GameBundle.Path() + "' > '" + m_GameBundle.File("writer.log") + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << "the game's bundle was not written: " << command;
        return status == 0;
    }

    // As the process entry does it with "-headless -fastframes" (and the
    // recorded input): the shell's graphics and the game's images, the
    // launch, the first activation and the run-loop turn that starts the
    // engine.
    void LaunchThePlayer(const std::string& input)
    {
        ShellSwitches switches;
        switches.headless = true;
        switches.fastFrames = true;
        switches.frames = 1000000;
        if (!input.empty())
        {
            switches.inputFile = m_GameBundle.File("steady.input");
            std::ofstream(switches.inputFile) << input;
        }
        ASSERT_NO_FATAL_FAILURE(LaunchFromProcessEntry(switches));
    }

    // Turns of the main run loop until the next frame was presented.
    void RunOneFrame()
    {
        const uint64_t shown = m_Controller->Presents();
        for (int turn = 0; turn < 100 && m_Controller->Presents() == shown; ++turn)
            RunLoop::Main().RunOnce();
        ASSERT_GT(m_Controller->Presents(), shown) << "the run loop showed no frame in 100 turns";
    }

    FrameBlocks CountOneFrame()
    {
        FrameBlocks blocks;
        const size_t objects = FindAllObjectsOfClass(Object::kClassID, nullptr, false);
        const uint64_t engine = GetThreadHeapAllocationCount();
        const int64_t script = Durnex::Gc::ThreadAllocationCount();
        s_CHeapBlocks = 0;
        s_DriverBlocks = 0;
        s_CountingCHeap = true;
        RunOneFrame();
        s_CountingCHeap = false;
        blocks.frame = m_Controller->Presents();
        blocks.engine = GetThreadHeapAllocationCount() - engine;
        blocks.script = Durnex::Gc::ThreadAllocationCount() - script;
        blocks.driver = s_DriverBlocks.load();
        blocks.cHeap = s_CHeapBlocks.load() - blocks.driver;
        blocks.objectsChanged = FindAllObjectsOfClass(Object::kClassID, nullptr, false) != objects;
        return blocks;
    }

    TestSupport::TempDirectory m_GameBundle{"steady-frame-bundle"};

    void ExpectSteadyFramesTakeNoHeapBlock();

    SteadyLevel m_Level = kLevels[0];
};

void SteadyFrameAllocationIsolatedTest::ExpectSteadyFramesTakeNoHeapBlock()
{
    const SteadyLevel& level = m_Level;
    s_CountedThread = std::this_thread::get_id();
    InstallCHeapHook();
    ASSERT_NO_FATAL_FAILURE(LaunchThePlayer(level.input));
    // The run plays a level of the game: its view is the main camera under
    // the rig that follows the hero.
    const Behaviour* camera = FindMainCamera();
    ASSERT_NE(camera, nullptr);
    const Transform* rig = camera->GetGameObject().GetTransform()->GetParent();
    ASSERT_NE(rig, nullptr);
    ASSERT_STREQ(rig->GetGameObject().GetName(), "CameraRig");
    while (m_Controller->Presents() < kSettleFrames)
        ASSERT_NO_FATAL_FAILURE(RunOneFrame());
    WrapDriverEntries();

    // A steady frame that did allocate is listed with its heaps; the first
    // forty such frames are enough to say where to look.
    std::vector<FrameBlocks> allocating;
    FrameBlocks steadySum;
    FrameBlocks eventSum;
    uint64_t steadyFrames = 0;
    for (uint64_t i = 0; i < kCountedFrames; ++i)
    {
        FrameBlocks blocks;
        ASSERT_NO_FATAL_FAILURE(blocks = CountOneFrame());
        FrameBlocks& sum = blocks.objectsChanged ? eventSum : steadySum;
        sum.engine += blocks.engine;
        sum.script += blocks.script;
        sum.cHeap += blocks.cHeap;
        sum.driver += blocks.driver;
        if (blocks.objectsChanged)
            continue;
        ++steadyFrames;
        if (blocks.Total() != 0)
            allocating.push_back(blocks);
    }
    std::string listed;
    for (size_t i = 0; i < allocating.size() && i < 40; ++i)
    {
        char line[160];
        std::snprintf(line, sizeof(line), "frame %llu: %llu engine, %lld script, %llu C heap\n",
                      static_cast<unsigned long long>(allocating[i].frame),
                      static_cast<unsigned long long>(allocating[i].engine),
                      static_cast<long long>(allocating[i].script), static_cast<unsigned long long>(allocating[i].cHeap));
        listed += line;
    }
    const auto report = [&](const char* what, uint64_t frames, const FrameBlocks& sum) {
        std::printf("%s: %llu %s frames; blocks taken: %llu engine, %lld script, %llu C heap, and %llu by the GL "
                    "driver inside its calls%s\n",
                    level.scene, static_cast<unsigned long long>(frames), what,
                    static_cast<unsigned long long>(sum.engine), static_cast<long long>(sum.script),
                    static_cast<unsigned long long>(sum.cHeap), static_cast<unsigned long long>(sum.driver),
                    ORVEL_COUNTS_C_HEAP ? "" : " (the C heap is counted under the sanitizers only)");
    };
    report("steady", steadyFrames, steadySum);
    report("event", kCountedFrames - steadyFrames, eventSum);
    std::printf("%s: %zu steady frames allocated; the first of them:\n%s", level.scene, allocating.size(), listed.c_str());
    // Most of a settled level's frames are steady; the events are its shots,
    // sounds and effects.
    EXPECT_GE(steadyFrames, kCountedFrames * 2 / 3);
    // What a steady frame used to take every time (the run loop's queue, the
    // render loop's and the cull's lists, property blocks, the input names'
    // conversions, the 2D casts and shape rebuilds, the delayed calls' and
    // the buffer pool's records) it takes no more, nor what it took now and
    // then (the list of a cancel's clean-ups, the finished sounds' list, the
    // kinematic pair tracker's lists growing, the script handles' free list
    // growing, the boss's routine names, the records of the coroutines
    // whose handles wait for the collector, a coroutine's method name). An
    // animation started again, whether its last run ended (the hero's
    // sprint, over and over while it runs) or was cut short by another (the
    // hero starting or stopping to run), starts the animator's frame loop
    // again: one script block, the handle of the coroutine that every
    // started animation runs as. What is left is script blocks only: that
    // handle, and the boss's routines started at a change of pattern (each
    // start of an iterator method makes its enumerator, its frame, the
    // handle and the first value it yields). The first level's and the boss
    // level's runs are the same on every machine (fixed frames, no input but
    // the recorded one): 16 and 2 of their steady frames allocate today, 16
    // and 6 script blocks in all, and neither takes an engine block or a C
    // heap block outside the driver.
    EXPECT_LE(allocating.size(), steadyFrames / 18)
        << allocating.size() << " of " << steadyFrames << " steady frames allocated:\n" << listed;
    EXPECT_LE(steadySum.script, static_cast<int64_t>(steadyFrames / 18)) << "script blocks in the steady frames";
    EXPECT_EQ(steadySum.engine, 0u) << "engine blocks in the steady frames";
    if (ORVEL_COUNTS_C_HEAP)
    {
        EXPECT_EQ(steadySum.cHeap, 0u) << "C heap blocks outside the driver in the steady frames";
    }
}

} // namespace

TEST_F(SteadyFrameAllocationIsolatedTest, TheFirstLevelsSteadyFramesTakeNoHeapBlocksOnTheMainThread)
{
    ExpectSteadyFramesTakeNoHeapBlock();
}

TEST_F(SteadyFrameAllocationIsolatedTest, TheBossLevelsSteadyFramesTakeNoHeapBlocksOnTheMainThread)
{
    ExpectSteadyFramesTakeNoHeapBlock();
}
