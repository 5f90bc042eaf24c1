// The launched player hands the game-service package the engine's hooks:
// the package's answers reach the engine's message queue in a later frame,
// never inside the call, and its pause requests reach the engine.
#include <gtest/gtest.h>
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Misc/NativeMessageQueue.h"
#include "Runtime/Misc/EngineEntryPoints.h"

using shell_test::HeadlessPlayerTest;

namespace
{
class GameServicesHostIsolatedTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        // Before anything reads the bundle folder, which is read once.
        setenv("ORVEL_BUNDLE", m_Bundle.Path().c_str(), 1);
        HeadlessPlayerTest::SetUp();
        ResetGameServicePackage();
        SocialKit::Get().Reset();
    }
    void TearDown() override
    {
        NativeMessageQueue::Get().Dispatch();
        ResetGameServicePackage();
        SetGameServiceHost(GameServiceHost());
        SocialKit::Get().Reset();
        HeadlessPlayerTest::TearDown();
        unsetenv("ORVEL_BUNDLE");
    }

    void Launch()
    {
        const TestSupport::LogCapture launching;
        EngineSetCommandLine(1, kProgramArguments);
        m_Launched = true;
        m_Controller = std::make_unique<OrvelAppController>();
        m_Controller->SetHeadless(true);
        engine_test::FakeGfxDevice::InstallFactory();
        ASSERT_TRUE(m_Controller->ApplicationDidFinishLaunching(ApplicationLaunchOptions()));
    }
};
} // namespace

TEST_F(GameServicesHostIsolatedTest, ThePackagesAnswersGoThroughTheEnginesQueue)
{
    Launch();
    SocialKit::Get().SetLocalPlayer("Ada", "G:42", false);
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    const size_t before = NativeMessageQueue::Get().GetPendingCount();
    _gcsAuthenticateLocalPlayer(1);
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), before) << "no answer inside the call";
    for (int turn = 0; turn < 10 && SocialKit::Get().PendingCompletions() > 0; ++turn)
        SocialKit::Get().PumpCompletions();
    EXPECT_GT(NativeMessageQueue::Get().GetPendingCount(), before) << "the sign-in's answers wait in the engine's queue";
    EXPECT_EQ(_gcsIsPlayerAuthenticated(), 1);
}

TEST_F(GameServicesHostIsolatedTest, ShowingTheAchievementsPausesTheEngine)
{
    Launch();
    SocialKit::Get().SetLocalPlayer("Ada", "G:42", false);
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    _gcsAuthenticateLocalPlayer(1);
    for (int turn = 0; turn < 10 && SocialKit::Get().PendingCompletions() > 0; ++turn)
        SocialKit::Get().PumpCompletions();
    ASSERT_EQ(_gcsIsPlayerAuthenticated(), 1);
    ASSERT_EQ(EngineIsPaused(), 0);
    _gcsShowAchievements();
    EXPECT_EQ(EngineIsPaused(), 1);
}

// Nobody can close a game-service view on this system: the launched player's
// main run loop closes each at its next turn, and the engine the view paused
// runs again. Sign-ins answer through the same turns.
TEST_F(GameServicesHostIsolatedTest, TheViewsCloseAndTheEngineRunsAgainAtTheNextRunLoopTurn)
{
    struct Case
    {
        const char* what;
        void (*show)();
    };
    const Case cases[] = {
        {"the achievements", [] { _gcsShowAchievements(); }},
        {"a leaderboard", [] { _gcsShowLeaderboard(1, "board"); }},
        {"the game-service view", [] { _gcsShowGameCenterViewController(0, 2, ""); }},
        {"the achievements, then a sign-in", [] {
             _gcsShowAchievements();
             _gcsAuthenticateLocalPlayer(1);
         }},
    };
    Launch();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(EngineIsPaused(), 0);
        c.show();
        EXPECT_EQ(EngineIsPaused(), 1) << "the package pauses the engine while its view shows";
        for (int turn = 0; turn < 4; ++turn)
            RunLoop::Main().RunOnce();
        EXPECT_EQ(EngineIsPaused(), 0);
        EXPECT_FALSE(SocialKit::Get().IsShowingView());
        EXPECT_EQ(SocialKit::Get().PendingCompletions(), 0u);
    }
    EXPECT_GE(SocialKit::Get().DismissCount(), 5) << "each view went, the offered sign-in view too";
}
