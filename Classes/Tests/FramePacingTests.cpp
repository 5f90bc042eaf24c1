// What paces the shell's frames: the display link waits for the display's
// refresh in a window and on the wall clock; a fixed-frame run without a
// window runs its frames back to back, the main run loop never sleeping
// between them, while its queued blocks, sources and due timers still get
// their turn between every two frames.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/EGL/ScreenWindow.h"

using shell_test::HeadlessPlayerTest;

namespace
{
struct PacingCase
{
    const char* name;
    bool window;
    bool fixedFrames;
    bool backToBack;
};

void PrintTo(const PacingCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr uint64_t kFrames = 12;

class FramePacingTest : public HeadlessPlayerTest, public ::testing::WithParamInterface<PacingCase>
{
protected:
    void SetUp() override
    {
        // SDL's "offscreen" driver gives a real window without a display.
        if (GetParam().window)
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        HeadlessPlayerTest::SetUp();
    }
    void TearDown() override
    {
        HeadlessPlayerTest::TearDown();
        ScreenWindow::Close();
        unsetenv("SDL_VIDEODRIVER");
    }

    // The launch as the player runs it: the fixed clock before the engine
    // starts, the window (if any) before the API, the run loop's sources.
    void LaunchForCase()
    {
        const PacingCase& c = GetParam();
        const TestSupport::LogCapture launching;
        EngineSetCommandLine(1, kProgramArguments);
        m_Controller = std::make_unique<OrvelAppController>();
        if (c.fixedFrames)
            m_Controller->UseFixedFrameTime(kFixedFrameSeconds);
        EngineStartWithoutGraphics(m_Bundle.Path().c_str());
        m_Launched = true;
        OrvelAppController::SetShared(m_Controller.get());
        if (c.window)
        {
            ASSERT_TRUE(m_Controller->OpenScreenWindow());
        }
        m_Controller->InstallRunLoopSources();
        StartGraphics();
    }

    // Runs the main loop until `frames` more frames were shown; false after
    // 20 s (sanitizer builds draw slowly).
    bool RunFrames(uint64_t frames)
    {
        const uint64_t target = m_Controller->Presents() + frames;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_Controller->Presents() < target && std::chrono::steady_clock::now() < deadline)
            RunLoop::Main().RunFor(0.02);
        return m_Controller->Presents() >= target;
    }

    // Whether every frame count from `first` to `last` was seen at least
    // once: something ran between each two frames.
    static bool SeesEveryFrame(const std::vector<uint64_t>& seen, uint64_t first, uint64_t last)
    {
        for (uint64_t frame = first; frame <= last; ++frame)
            if (std::find(seen.begin(), seen.end(), frame) == seen.end())
                return false;
        return true;
    }
};
} // namespace

TEST_P(FramePacingTest, FramesWaitForTheRefreshUnlessAFixedFrameRunHasNoWindow)
{
    LaunchForCase();
    ASSERT_NE(m_Controller->DisplayLink(), nullptr);
    EXPECT_EQ(m_Controller->FramesRunBackToBack(), GetParam().backToBack);
    EXPECT_EQ(m_Controller->DisplayLink()->IsPaced(), !GetParam().backToBack);

    RunLoop& loop = RunLoop::Main();
    const uint64_t waits = loop.Waits();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunFrames(kFrames));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (GetParam().backToBack)
        EXPECT_EQ(loop.Waits(), waits) << "the run loop slept between back-to-back frames";
    else
    {
        EXPECT_GT(loop.Waits(), waits) << "the run loop never waited for a refresh";
        // A paced link ticks at most once a period: the frames span at
        // least the periods between them, however fast they are.
        const double period = m_Controller->DisplayLink()->FrameInterval() / CADisplayLink::kRefreshRate;
        EXPECT_GE(elapsed, static_cast<double>(kFrames - 1) * period) << "frames came faster than the refresh";
    }
}

TEST_P(FramePacingTest, TheRunLoopsBlocksSourcesAndDueTimersRunBetweenEveryTwoFrames)
{
    LaunchForCase();
    // A source notes the frames shown at each poll; at each new frame it
    // queues a block and a perform due at once, which note them too.
    std::vector<uint64_t> polled;
    std::vector<uint64_t> queued;
    std::vector<uint64_t> performed;
    RunLoop& loop = RunLoop::Main();
    const int64_t source = loop.AddSource([&] {
        const uint64_t shown = m_Controller->Presents();
        if (polled.empty() || polled.back() != shown)
        {
            loop.DispatchAsync([&] { queued.push_back(m_Controller->Presents()); });
            loop.PerformAfterDelay(0.0, [&] { performed.push_back(m_Controller->Presents()); });
        }
        polled.push_back(shown);
        return 0;
    });
    const uint64_t first = m_Controller->Presents();
    ASSERT_TRUE(RunFrames(kFrames));
    const uint64_t last = m_Controller->Presents();
    loop.RemoveSource(source);
    EXPECT_TRUE(SeesEveryFrame(polled, first, last)) << "a source missed its turn between two frames";
    EXPECT_TRUE(SeesEveryFrame(queued, first, last - 1)) << "a queued block waited past a frame";
    EXPECT_TRUE(SeesEveryFrame(performed, first, last)) << "a due perform waited past a frame";
}

TEST_P(FramePacingTest, NoFrameRunsAfterTheFrameLimitsLastOne)
{
    LaunchForCase();
    const int ran = Device().m_BeginFrames;
    m_Controller->SetFrameLimit(m_Controller->Presents() + kFrames);
    // The limit's termination stops the main run loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!RunLoop::Main().IsStopped() && std::chrono::steady_clock::now() < deadline)
        RunLoop::Main().RunFor(0.1);
    ASSERT_TRUE(UIApplication::Shared().IsTerminating());
    EXPECT_EQ(Device().m_BeginFrames, ran + static_cast<int>(kFrames)) << "a frame queued behind the termination ran";
    UIApplication::Shared().Reset();
}

INSTANTIATE_TEST_SUITE_P(Screens, FramePacingTest,
                         ::testing::Values(PacingCase{"HeadlessFixedFrames", false, true, true},
                                           PacingCase{"HeadlessWallClock", false, false, false},
                                           PacingCase{"WindowFixedFrames", true, true, false},
                                           PacingCase{"WindowWallClock", true, false, false}),
                         [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

namespace
{
class InactiveFramePacingTest : public FramePacingTest
{
};
} // namespace

TEST_P(InactiveFramePacingTest, WhileInactiveBackToBackFramesKeepTheRefreshsRhythmInsteadOfSpinning)
{
    LaunchForCase();
    CADisplayLink& link = *m_Controller->DisplayLink();
    ASSERT_TRUE(m_Controller->FramesRunBackToBack());
    ASSERT_TRUE(RunFrames(2));

    m_Controller->SetInactive(true);
    const uint64_t presents = m_Controller->Presents();
    const uint64_t ticks = link.TickCount();
    const auto started = std::chrono::steady_clock::now();
    RunLoop::Main().RunFor(0.2);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(m_Controller->Presents(), presents) << "no frame runs while inactive";
    EXPECT_TRUE(link.IsPaced());
    // One tick may come at once (the link was unpaced), then one a period.
    const double period = link.FrameInterval() / CADisplayLink::kRefreshRate;
    EXPECT_LE(link.TickCount() - ticks, static_cast<uint64_t>(elapsed / period) + 2) << "the link spun while inactive";

    m_Controller->SetInactive(false);
    ASSERT_TRUE(RunFrames(2));
    EXPECT_FALSE(link.IsPaced()) << "active again, the frames run back to back";
}

INSTANTIATE_TEST_SUITE_P(Headless, InactiveFramePacingTest,
                         ::testing::Values(PacingCase{"HeadlessFixedFrames", false, true, true}),
                         [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });
