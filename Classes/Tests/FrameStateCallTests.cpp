// The GL state calls of the game's frames: the player launched as the
// process entry launches it (the shell's graphics, the real OpenGL ES
// device on the headless screen, the game's script images, frames back to
// back at the fixed frame time) on the game's own bundle. Once a level has
// settled (the first level, the hero walking; the boss level, the boss
// attacking), every state call of a few frames is checked against what GL
// holds right before it: none may set a state to the value it already has.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/RepeatedStateCalls.h"

using shell_test::HeadlessPlayerTest;

namespace
{
constexpr uint64_t kSettleFrames = 60;
constexpr int kCheckedFrames = 5;

// One process per case: the bundle folder is read once per process.
class FrameStateCallsIsolatedTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(WriteGameBundle(name.find("Boss") != std::string::npos ? "FourthArea_3" : "FirstArea_1"));
        setenv("ORVEL_BUNDLE", m_GameBundle.Path().c_str(), 1);
        HeadlessPlayerTest::SetUp();
    }

    void TearDown() override
    {
        UIApplication::Shared().Reset();
        HeadlessPlayerTest::TearDown();
        ResetShellGraphics();
        SetScriptRuntimeStarter(nullptr);
        SetShellSwitches(ShellSwitches());
        unsetenv("ORVEL_BUNDLE");
    }

    bool WriteGameBundle(const std::string& scene)
    {
        const std::string command = std::string("'") + ORVEL_WRITE_GAME_DATA + "' --start-scene " + scene + " '" +
                                    m_GameBundle.Path() + "' > '" + m_GameBundle.File("writer.log") + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << "the game's bundle was not written: " << command;
        return status == 0;
    }

    // As the process entry does it with "-headless -fastframes", the hero
    // walking right for a while so that the frames change what they draw.
    void LaunchThePlayer()
    {
        ShellSwitches switches;
        switches.headless = true;
        switches.fastFrames = true;
        switches.frames = 1000000;
        switches.inputFile = m_GameBundle.File("walk.input");
        std::ofstream(switches.inputFile) << "40 press right\n90 release right\n";
        ASSERT_NO_FATAL_FAILURE(LaunchFromProcessEntry(switches));
    }

    void RunOneFrame()
    {
        const uint64_t shown = m_Controller->Presents();
        for (int turn = 0; turn < 100 && m_Controller->Presents() == shown; ++turn)
            RunLoop::Main().RunOnce();
        ASSERT_GT(m_Controller->Presents(), shown) << "the run loop showed no frame in 100 turns";
    }

    void ExpectNoStateSetToTheValueItHolds();

    TestSupport::TempDirectory m_GameBundle{"frame-state-bundle"};
};

std::string Listed(const TestSupport::RepeatedStateCalls& calls)
{
    std::string text;
    for (const std::string& call : calls.Sequence())
        text += "  " + call + "\n";
    return text;
}
} // namespace

void FrameStateCallsIsolatedTest::ExpectNoStateSetToTheValueItHolds()
{
    ASSERT_NO_FATAL_FAILURE(LaunchThePlayer());
    ASSERT_NE(GetBackendGfxDevice(), nullptr);
    ASSERT_EQ(GetBackendGfxDevice()->GetRenderer(), kGfxRendererGLES30);
    while (m_Controller->Presents() < kSettleFrames)
        ASSERT_NO_FATAL_FAILURE(RunOneFrame());

    TestSupport::RepeatedStateCalls calls;
    for (int frame = 0; frame < kCheckedFrames; ++frame)
    {
        calls.Clear();
        ASSERT_NO_FATAL_FAILURE(RunOneFrame());
        std::printf("frame %llu: %d state calls, %d set the value GL held\n%s",
                    static_cast<unsigned long long>(m_Controller->Presents()), calls.Calls(), calls.Repeats(),
                    calls.Summary().c_str());
        // The frame draws: its viewport, its clears, its textures and buffers.
        EXPECT_GT(calls.Calls("glBindTexture") + calls.Calls("glBindBuffer"), 0);
        EXPECT_EQ(calls.Repeats(), 0) << "state calls of frame " << m_Controller->Presents() << ":\n"
                                      << Listed(calls);
    }
}

TEST_F(FrameStateCallsIsolatedTest, AFrameOfTheFirstLevelSetsNoGLStateToTheValueItHolds)
{
    ExpectNoStateSetToTheValueItHolds();
}

TEST_F(FrameStateCallsIsolatedTest, AFrameOfTheBossLevelSetsNoGLStateToTheValueItHolds)
{
    ExpectNoStateSetToTheValueItHolds();
}
