// The menu's Game Center shortcut through the real bindings and the
// game-service package over the social kit, on a device platform (the
// platform call answers 8, as on the device): the achievements view is
// asked for, and a signed-out player is asked to sign in with the login
// screen. One process per case: the platform call resolves once.
#include "Game/Tests/MenuBench.h"
#include "GameServices/GameCenterBinding.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/SocialKit/SocialKit.h"
#include "Runtime/Durnex/InternalCalls.h"

namespace GameTest::GameCenterShortcutTests
{
namespace
{
int32_t DevicePlatform() { return 8; }

class GameCenterShortcutIsolatedTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        if (HasFatalFailure())
            return;
        RegisterInternalCall("OrvelEngine.Application::get_platform()", &DevicePlatform);
        ResetGameServicePackage();
        GameCenterBinding::ForgetEntryPoints();
        SocialKit::Get().Reset();
    }
    void TearDown() override
    {
        SocialKit::Get().Reset();
        ResetGameServicePackage();
        GameCenterBinding::ForgetEntryPoints();
        MenuBench::TearDown();
    }

    static int Calls(const char* entry) { return GameServiceEntryPointCalls(entry); }

    static std::vector<std::string> PresentedKinds()
    {
        std::vector<std::string> kinds;
        for (const SocialKit::PresentedView& view : SocialKit::Get().PresentedViews())
            kinds.push_back(view.kind);
        return kinds;
    }
};

TEST_F(GameCenterShortcutIsolatedTest, ASignedOutPlayerIsAskedToSignInWithTheLoginScreen)
{
    Script([] { SceneNavigator::ShowGameCenter(); });
    EXPECT_EQ(Calls("_gcsShowAchievements"), 1);
    EXPECT_GE(Calls("_gcsIsPlayerAuthenticated"), 1);
    EXPECT_EQ(Calls("_gcsAuthenticateLocalPlayer"), 1);
    for (int i = 0; i < 10 && SocialKit::Get().PendingCompletions() > 0; ++i)
        SocialKit::Get().PumpCompletions();
    const std::vector<std::string> kinds = PresentedKinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "login"), kinds.end()) << ::testing::PrintToString(kinds);
}

TEST_F(GameCenterShortcutIsolatedTest, ASignedInPlayerOnlyGetsTheAchievementsView)
{
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    Script([] { GameCenterBinding::AuthenticateLocalPlayer(false); });
    for (int i = 0; i < 10 && SocialKit::Get().PendingCompletions() > 0; ++i)
        SocialKit::Get().PumpCompletions();
    ASSERT_TRUE(ScriptValue([] { return GameCenterBinding::IsPlayerAuthenticated(); }));
    const int signIns = Calls("_gcsAuthenticateLocalPlayer");
    Script([] { SceneNavigator::ShowGameCenter(); });
    EXPECT_EQ(Calls("_gcsShowAchievements"), 1);
    EXPECT_EQ(Calls("_gcsAuthenticateLocalPlayer"), signIns);
}
} // namespace
} // namespace GameTest::GameCenterShortcutTests
