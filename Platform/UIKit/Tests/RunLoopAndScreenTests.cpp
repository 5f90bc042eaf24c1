// The main run loop (queued blocks, performs, timers, display links on a
// steady clock) and the platform's screens.
#include <gtest/gtest.h>
#include <chrono>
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
    EXPECT_GE(ticks, 7);
    EXPECT_LE(ticks, 11);

    // A loop that does not turn for a while makes up nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int before = ticks;
    m_Loop.RunOnce();
    m_Loop.RunOnce();
    EXPECT_EQ(ticks, before + 1);

    link.SetPaused(true);
    const int paused = ticks;
    m_Loop.RunFor(0.1);
    EXPECT_EQ(ticks, paused);
    link.SetFrameInterval(0);
    EXPECT_EQ(link.FrameInterval(), 1);
    link.Invalidate();
}

TEST_F(RunLoopTest, RepeatingTimersFireUntilRemoved)
{
    int fired = 0;
    const int64_t token = m_Loop.AddTimer(0.01, true, [&] { ++fired; });
    m_Loop.RunFor(0.1);
    EXPECT_GE(fired, 5);
    m_Loop.RemoveTimer(token);
    const int after = fired;
    m_Loop.RunFor(0.05);
    EXPECT_EQ(fired, after);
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
