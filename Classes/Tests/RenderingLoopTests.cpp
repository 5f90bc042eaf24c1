// The shell's rendering loop on the headless screen: which API the launch
// chooses, the display link's frame interval, ticks that never pile up,
// and the frame step's order and context.
#include <gtest/gtest.h>
#include <csignal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/MotionSensors.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Runtime/Misc/PlayerLoop.h"

using shell_test::HeadlessPlayerTest;

namespace
{
class RenderingLoopTest : public HeadlessPlayerTest
{
protected:
    void TearDown() override
    {
        SetFrameStepObserver(nullptr);
        SetMotionPollObserver(nullptr);
        HeadlessPlayerTest::TearDown();
    }
};

struct SelectionCase
{
    const char* systemVersion;
    int targetIOSGraphics;
    std::vector<int32_t> tried;
    int32_t selected;
};
} // namespace

TEST_F(RenderingLoopTest, TheApiIsTheFirstTheSystemAndTheSettingsAllowThatCanBeMade)
{
    const SelectionCase cases[] = {
        // Metal's bundle does not load here, so OpenGL ES 3.0 is chosen.
        {"9.3", -1, {4, 3}, 3},
        {"9.3", 3, {3}, 3},
        {"9.3", 2, {2}, 2},
        // Before 8.0 only OpenGL ES 2.0 is tried, whatever the settings say.
        {"7.1", -1, {2}, 2},
        {"7.1", 4, {2}, 2},
    };
    const TestSupport::LogCapture launching;
    StartWithoutGraphics();
    for (const SelectionCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.systemVersion) + " / " + std::to_string(c.targetIOSGraphics));
        InitSystemVersionFlags(c.systemVersion);
        PlayerSettings::Get()->SetTargetIOSGraphics(c.targetIOSGraphics);
        OrvelAppController controller;
        OrvelAppController::SetShared(&controller);
        controller.SelectRenderingAPI();
        EXPECT_EQ(controller.TriedRenderingAPIs(), c.tried);
        EXPECT_EQ(controller.RenderingAPI(), c.selected);
        EXPECT_EQ(OrvelSelectedRenderingAPI(), c.selected);
        ASSERT_NE(controller.Context(), nullptr);
        EXPECT_EQ(controller.Context()->API(), c.selected);
    }
    OrvelAppController::SetShared(m_Controller.get());
}

TEST_F(RenderingLoopTest, TheApiIsSelectedOnceOnly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OrvelAppController controller;
    controller.SelectRenderingAPI();
    EXPECT_DEATH(controller.SelectRenderingAPI(), "\\[OrvelAppController selectRenderingApi\\] called twice");
}

TEST_F(RenderingLoopTest, WithNoApiTheLaunchEndsWithTheCauseAndStatusOne)
{
    // Settings that allow no API at all: the graphics start-up fails
    // cleanly instead of an assertion stopping the process. The child is a
    // fresh process: the fixture's GL and worker threads do not survive a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetConsolePrintHook(&shell_test::PrintToStandardError);
            StartWithoutGraphics();
            PlayerSettings::Get()->SetTargetIOSGraphics(1);
            StartGraphics();
        },
        ::testing::ExitedWithCode(1),
        "No rendering API could be created: the player settings allow none\n(.|\n)*   gfx device intialization failed\n");
}

TEST_F(RenderingLoopTest, AForcedCrashStopsAtABreakpointTrapWithoutAWord)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OrvelForcedCrash(), ::testing::KilledBySignal(SIGTRAP), "^$");
}

TEST_F(RenderingLoopTest, TheFrameIntervalFollowsTheTargetFrameRate)
{
    // At start a rate of 0 or less means 30 frames per second.
    const struct
    {
        int rate;
        int interval;
    } atStart[] = {{60, 1}, {30, 2}, {0, 2}, {-1, 2}, {45, 1}, {20, 3}, {120, 1}};
    Launch();
    for (const auto& c : atStart)
    {
        SCOPED_TRACE(c.rate);
        SetTargetFrameRate(c.rate);
        OrvelAppController controller;
        controller.CreateDisplayLink();
        EXPECT_EQ(controller.DisplayLink()->FrameInterval(), c.interval);
    }
    // A rate set at run time: below 1 means every refresh.
    const struct
    {
        int rate;
        int interval;
    } atRunTime[] = {{20, 3}, {-1, 1}, {0, 1}, {120, 1}, {45, 1}, {30, 2}};
    for (const auto& c : atRunTime)
    {
        SCOPED_TRACE(c.rate);
        OrvelNotifyFramerateChange(c.rate);
        EXPECT_EQ(m_Controller->DisplayLink()->FrameInterval(), c.interval);
    }
}

TEST_F(RenderingLoopTest, TicksNeverPileUpAndWhileInactiveOnlyUnpause)
{
    Launch();
    CADisplayLink& link = *m_Controller->DisplayLink();
    ASSERT_EQ(link.FrameInterval(), 2);
    // Each frame takes longer than three refreshes.
    static bool s_PausedDuringFrame = true;
    static CADisplayLink* s_Link = nullptr;
    s_Link = &link;
    s_PausedDuringFrame = true;
    SetMotionPollObserver([] {
        s_PausedDuringFrame = s_PausedDuringFrame && s_Link->IsPaused();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    });
    // Run until three frames ran (a loaded machine may need longer than the
    // nominal 0.5 s); a frame takes at least 60 ms, so more frames than the
    // elapsed time allows means ticks piled up.
    const int framesBefore = Device().m_BeginFrames;
    const auto started = std::chrono::steady_clock::now();
    for (int slice = 0; slice < 100 && Device().m_BeginFrames - framesBefore < 3; ++slice)
        RunLoop::Main().RunFor(0.1);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int frames = Device().m_BeginFrames - framesBefore;
    EXPECT_GE(frames, 3);
    EXPECT_LE(frames, static_cast<int>(elapsed / 0.06) + 1) << "one frame per tick, ticks dropped while a frame runs";
    EXPECT_LE(link.TickCount(), static_cast<uint64_t>(frames) + 1);
    EXPECT_TRUE(s_PausedDuringFrame) << "the link waits for the queued frame";
    SetMotionPollObserver(nullptr);

    // Inactive: ticks come and unpause the link, but nothing runs or presents.
    m_Controller->SetInactive(true);
    const int framesWhileInactive = Device().m_BeginFrames;
    const uint64_t presents = m_Controller->Presents();
    const uint64_t ticks = link.TickCount();
    // A slice may end between a tick and the turn that unpauses the link
    // again (a loaded machine): the wait ends once a slice has seen both.
    for (int slice = 0; slice < 50 && (link.TickCount() <= ticks + 1 || link.IsPaused()); ++slice)
        RunLoop::Main().RunFor(0.1);
    EXPECT_GT(link.TickCount(), ticks + 1);
    EXPECT_EQ(Device().m_BeginFrames, framesWhileInactive);
    EXPECT_EQ(m_Controller->Presents(), presents);
    EXPECT_FALSE(link.IsPaused());
}

TEST_F(RenderingLoopTest, TheFrameStepRunsInTheMainContextAndGivesTheCallersBack)
{
    Launch();
    static std::vector<std::pair<std::string, EAGLContext*>> s_Steps;
    s_Steps.clear();
    SetFrameStepObserver([](const char* step, EAGLContext* current) { s_Steps.emplace_back(step, current); });
    static int s_PollsSeen = 0;
    s_PollsSeen = 0;
    SetMotionPollObserver([] { s_PollsSeen = static_cast<int>(s_Steps.size()) + 1; });

    std::unique_ptr<EAGLContext> callers = EAGLContext::Create(2);
    ASSERT_NE(callers, nullptr);
    EAGLContext::SetCurrentContext(callers.get());
    const int frames = Device().m_BeginFrames;
    const int presents = Device().m_Presents;
    OrvelFrameStep();
    EAGLContext* main = OrvelMainDisplayContextGLES();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main, callers.get());
    EXPECT_EQ(s_Steps, (std::vector<std::pair<std::string, EAGLContext*>>{
                           {"poll", main}, {"prepare", main}, {"run", main}, {"teardown", main}}));
    EXPECT_EQ(s_PollsSeen, 1) << "input is polled first";
    EXPECT_EQ(Device().m_BeginFrames, frames + 1);
    EXPECT_EQ(Device().m_Presents, presents + 1);
    EXPECT_EQ(shell_test::BackBufferColorGLES30(), MainSurface().renderColorBuffer)
        << "prepared: the main display renders";
    EXPECT_EQ(EAGLContext::CurrentContext(), callers.get());
    EAGLContext::SetCurrentContext(nullptr);
}
