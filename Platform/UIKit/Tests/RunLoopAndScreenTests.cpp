// The main run loop (queued blocks, performs, timers, display links on a
// steady clock or unpaced) and the platform's screens.
#include <gtest/gtest.h>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIScreen.h"

namespace
{
class RunLoopTest : public ::testing::Test
{
protected:
    void TearDown() override { m_Loop.Reset(); }
    RunLoop m_Loop;
};
} // namespace

TEST_F(RunLoopTest, BlocksFromAnyThreadRunOnTheLoopInOrder)
{
    std::vector<int> ran;
    m_Loop.PerformAfterDelay(0.0, [&] { ran.push_back(3); });
    std::thread other([&] { m_Loop.DispatchAsync([&] { ran.push_back(1); }); });
    other.join();
    m_Loop.DispatchAsync([&] {
        ran.push_back(2);
        // Queued while the queue runs: the next turn.
        m_Loop.DispatchAsync([&] { ran.push_back(4); });
    });
    EXPECT_EQ(m_Loop.RunOnce(), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    m_Loop.RunOnce();
    EXPECT_EQ(ran.back(), 4);
    EXPECT_EQ(m_Loop.RunOnce(), 0);
}

TEST_F(RunLoopTest, ADisplayLinkTicksAtItsIntervalAndDropsMissedRefreshes)
{
    int ticks = 0;
    CADisplayLink link([&](CADisplayLink&) { ++ticks; });
    link.SetFrameInterval(3); // 20 per second
    link.AddToRunLoop(m_Loop);
    m_Loop.RunFor(0.5);
    // A loaded machine can starve the loop (missed refreshes are dropped, so
    // fewer ticks); more ticks than the interval allows is always a fault.
    EXPECT_GE(ticks, 4);
    EXPECT_LE(ticks, 11);

    // A loop that does not turn for a while makes up nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int before = ticks;
    const auto turnsStart = std::chrono::steady_clock::now();
    m_Loop.RunOnce();
    m_Loop.RunOnce();
    // One tick for all the missed refreshes; a second only if the machine
    // stalled past the next refresh between the two turns.
    if (std::chrono::steady_clock::now() - turnsStart < std::chrono::milliseconds(50))
        EXPECT_EQ(ticks, before + 1);
    else
        EXPECT_LE(ticks, before + 2);

    link.SetPaused(true);
    const int paused = ticks;
    m_Loop.RunFor(0.1);
    EXPECT_EQ(ticks, paused);
    link.SetFrameInterval(0);
    EXPECT_EQ(link.FrameInterval(), 1);
    link.Invalidate();
}

TEST_F(RunLoopTest, AnUnpacedLinkTicksAtEveryTurnAndTheLoopNeverSleepsForIt)
{
    int ticks = 0;
    CADisplayLink link([&](CADisplayLink&) { ++ticks; });
    link.SetFrameInterval(2);
    link.AddToRunLoop(m_Loop);
    link.SetPaced(false);
    EXPECT_FALSE(link.IsPaced());
    for (int turn = 0; turn < 50; ++turn)
        m_Loop.RunOnce();
    EXPECT_EQ(ticks, 50) << "one tick a turn, not one a refresh";
    const uint64_t waits = m_Loop.Waits();
    m_Loop.RunFor(0.05);
    EXPECT_EQ(m_Loop.Waits(), waits) << "nothing else due, yet the loop never sleeps";
    EXPECT_GT(ticks, 50);

    // Paused, it is never due: the loop sleeps and it does not tick.
    link.SetPaused(true);
    const int paused = ticks;
    m_Loop.RunFor(0.05);
    EXPECT_EQ(ticks, paused);
    link.SetPaused(false);

    // Paced again, it keeps the refresh's rhythm: no more ticks than the
    // periods that passed allow, and the loop sleeps between them.
    link.SetPaced(true);
    const int before = ticks;
    const uint64_t pacedWaits = m_Loop.Waits();
    const auto started = std::chrono::steady_clock::now();
    m_Loop.RunFor(0.2);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LE(ticks - before, static_cast<int>(elapsed * CADisplayLink::kRefreshRate / 2.0) + 1);
    EXPECT_GT(m_Loop.Waits(), pacedWaits);
    link.Invalidate();
    m_Loop.Reset();
    EXPECT_EQ(m_Loop.Waits(), 0U) << "a reset loop counts afresh";
}

TEST_F(RunLoopTest, RepeatingTimersFireUntilRemoved)
{
    int fired = 0;
    const int64_t token = m_Loop.AddTimer(0.01, true, [&] { ++fired; });
    m_Loop.RunFor(0.1);
    EXPECT_GE(fired, 3) << "repeats (fewer on a loaded machine)";
    EXPECT_LE(fired, 11);
    m_Loop.RemoveTimer(token);
    const int after = fired;
    m_Loop.RunFor(0.05);
    EXPECT_EQ(fired, after);
}

// A side too large for a 32-bit number must not wrap round into a small
// one the player would then open: 2^32 + 640 is no 640.
TEST(UIScreenTest, AScreenSidePastTheLimitIsRefusedHoweverLargeItIs)
{
    UIScreen::ResetScreens();
    for (const char* bad : {"4294967936x1136@2", "640x4294968432@2", "4294967296x4294967296@1",
                            "18446744073709552256x1136@2", "99999999999999999999999x1136@2", "-640x1136@2"})
    {
        EXPECT_FALSE(UIScreen::ConfigureMainScreen(bad)) << bad;
        EXPECT_EQ(UIScreen::MainScreen()->PixelWidth(), 640.0) << bad;
        EXPECT_EQ(UIScreen::MainScreen()->PixelHeight(), 1136.0) << bad;
    }
    EXPECT_TRUE(UIScreen::ConfigureMainScreen("16384x16384@1")) << "the largest screen is still taken";
    EXPECT_EQ(UIScreen::MainScreen()->PixelWidth(), 16384.0);
    UIScreen::ResetScreens();
}

// A repeated "-screen" is read like every other repeated switch: each value in
// order, a bad one reported and leaving the screen as it was, the last usable
// one winning.
TEST(UIScreenTest, EveryScreenArgumentIsAppliedInOrderAndTheLastUsableOneWins)
{
    const struct
    {
        std::vector<const char*> arguments;
        double pixelWidth;
        double pixelHeight;
        bool keepsShape;
        const char* reported; // a bad value named on stderr, or nullptr
    } cases[] = {
        {{"player", "-screen", "1536x2048@2", "-screen", "800x600@1"}, 800.0, 600.0, true, nullptr},
        {{"player", "-screen", "800x600@1", "-screen", "junk"}, 800.0, 600.0, true, "\"junk\""},
        {{"player", "-screen", "junk", "-screen", "800x600@1"}, 800.0, 600.0, true, "\"junk\""},
        {{"player", "-screen", "-screen", "800x600@1"}, 800.0, 600.0, true, nullptr},
        {{"player", "-screen", "0x0@1"}, 640.0, 1136.0, false, "\"0x0@1\""},
        {{"player", "-headless", "-screen"}, 640.0, 1136.0, false, nullptr},
    };
    for (const auto& c : cases)
    {
        UIScreen::ResetScreens();
        testing::internal::CaptureStderr();
        UIScreen::ConfigureMainScreenFromArguments(static_cast<int>(c.arguments.size()), c.arguments.data());
        const std::string reported = testing::internal::GetCapturedStderr();
        const std::string name = std::string(c.arguments.back()) + " after " + c.arguments[c.arguments.size() - 2];
        EXPECT_EQ(UIScreen::MainScreen()->PixelWidth(), c.pixelWidth) << name;
        EXPECT_EQ(UIScreen::MainScreen()->PixelHeight(), c.pixelHeight) << name;
        EXPECT_EQ(UIScreen::MainScreenKeepsItsShape(), c.keepsShape) << name;
        if (c.reported != nullptr)
        {
            EXPECT_NE(reported.find(c.reported), std::string::npos) << name << ": " << reported;
        }
        else
        {
            EXPECT_TRUE(reported.empty()) << name << ": " << reported;
        }
    }
    UIScreen::ResetScreens();
}

TEST(UIScreenTest, TheMainScreenComesFromTheCommandLineAndScreensComeAndGo)
{
    UIScreen::ResetScreens();
    EXPECT_EQ(UIScreen::MainScreen()->PixelWidth(), 640.0);
    EXPECT_EQ(UIScreen::MainScreen()->PixelHeight(), 1136.0);
    EXPECT_EQ(UIScreen::MainScreen()->Scale(), 2.0);

    const char* arguments[] = {"player", "-screen", "1536x2048@2"};
    UIScreen::ConfigureMainScreenFromArguments(3, arguments);
    EXPECT_EQ(UIScreen::MainScreen()->BoundsWidth(), 768.0);
    EXPECT_EQ(UIScreen::MainScreen()->PixelHeight(), 2048.0);
    for (const char* bad : {"", "1536x2048", "0x10@1", "10x10@9", "axb@2", "10x10@2junk"})
        EXPECT_FALSE(UIScreen::ConfigureMainScreen(bad)) << bad;
    EXPECT_EQ(UIScreen::MainScreen()->PixelWidth(), 1536.0);

    std::vector<std::string> heard;
    const int64_t token = NotificationCenter::Default().AddObserver("", [&](const PostedNotification& posted) {
        if (posted.name.rfind("UIScreen", 0) == 0)
            heard.push_back(posted.name);
    });
    UIScreen second(400, 300, 1);
    UIScreen::Connect(&second);
    EXPECT_EQ(UIScreen::Screens(), (std::vector<UIScreen*>{UIScreen::MainScreen(), &second}));
    UIScreen::Disconnect(UIScreen::MainScreen());
    UIScreen::Disconnect(&second);
    EXPECT_EQ(UIScreen::Screens(), std::vector<UIScreen*>{UIScreen::MainScreen()});
    EXPECT_EQ(heard, (std::vector<std::string>{kUIScreenDidConnectNotification, kUIScreenDidDisconnectNotification}));
    NotificationCenter::Default().RemoveObserver(token);
    UIScreen::ResetScreens();
}

TEST_F(RunLoopTest, SourcesArePolledEveryTurnAndKeepTheLoopAwake)
{
    std::vector<std::string> order;
    int polls = 0;
    int other = 0;
    const int64_t polled = m_Loop.AddSource([&] {
        ++polls;
        order.push_back("source");
        return 2;
    });
    int64_t removedBySource = 0;
    const int64_t remover = m_Loop.AddSource([&] {
        m_Loop.RemoveSource(removedBySource);
        return 0;
    });
    removedBySource = m_Loop.AddSource([&] { return ++other; });
    m_Loop.DispatchAsync([&] { order.push_back("block"); });
    EXPECT_EQ(m_Loop.RunOnce(), 1 + 2);
    EXPECT_EQ(order, (std::vector<std::string>{"block", "source"})) << "queued blocks first";
    EXPECT_EQ(other, 0) << "removed by an earlier source in the same turn";
    m_Loop.RemoveSource(remover);

    // Nothing else due: the loop still wakes for its sources.
    polls = 0;
    m_Loop.RunFor(0.1);
    EXPECT_GE(polls, 5) << "at most kSourcePollInterval between polls (with room for a loaded machine)";
    m_Loop.RemoveSource(polled);
    polls = 0;
    m_Loop.RunOnce();
    EXPECT_EQ(polls, 0);
}

TEST_F(RunLoopTest, StopEndsTheRunAfterTheCurrentTurn)
{
    int turns = 0;
    m_Loop.AddSource([&] {
        if (++turns == 3)
            m_Loop.Stop();
        return 0;
    });
    const auto start = std::chrono::steady_clock::now();
    m_Loop.RunFor(5.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(turns, 3);
    EXPECT_TRUE(m_Loop.IsStopped());
    m_Loop.RunFor(0.05);
    EXPECT_EQ(turns, 3) << "stopped until reset";
    m_Loop.Reset();
    EXPECT_FALSE(m_Loop.IsStopped());
}

// Delays past what the clock can count wait for ever rather than wrap round
// to the past and fire at once; a delay that is no number counts as none.
TEST_F(RunLoopTest, DelaysPastTheClocksRangeNeverFireAndOnesThatAreNoNumberFireAtOnce)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    const struct
    {
        double seconds;
        bool firesAtOnce;
    } kCases[] = {
        {1e10, false}, {9.3e9, false}, {1e300, false}, {kInf, false}, {3e38, false},
        {kNaN, true},  {-kInf, true},  {-1e300, true}, {0.0, true},
    };
    for (const auto& entry : kCases)
    {
        SCOPED_TRACE(entry.seconds);
        int performed = 0;
        int onceTimer = 0;
        int repeating = 0;
        m_Loop.PerformAfterDelay(entry.seconds, [&] { ++performed; });
        m_Loop.AddTimer(entry.seconds, false, [&] { ++onceTimer; });
        const int64_t token = m_Loop.AddTimer(entry.seconds, true, [&] { ++repeating; });
        for (int turn = 0; turn < 3; ++turn)
            m_Loop.RunOnce();
        const int expected = entry.firesAtOnce ? 1 : 0;
        EXPECT_EQ(performed, expected);
        EXPECT_EQ(onceTimer, expected);
        EXPECT_EQ(repeating > 0, entry.firesAtOnce);
        m_Loop.RemoveTimer(token);
        m_Loop.Reset();
        // A run for such a time: none ends at once, the others after one turn at most.
        if (entry.firesAtOnce)
        {
            const auto start = RunLoop::Clock::now();
            m_Loop.RunFor(entry.seconds);
            EXPECT_LT(RunLoop::Clock::now() - start, std::chrono::seconds(1));
        }
    }
}
