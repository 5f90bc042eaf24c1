// The achievement reporter's event source as the game installs it: each
// game event reaches its handler from the game's own static event, and the
// queries answer from the live level, its clock and its timer.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Menus/GameEventBridge.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/ScreenFader.h"
#include "Game/Menus/UpgradeShop.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/World/Enemies/Breakables.h"
#include "Game/World/Enemies/GuardedHitPoints.h"
#include "GameServices/AchievementReporter.h"
#include "GameServices/GameCenterBinding.h"
#include "GameServices/GameEventSource.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/SocialKit/SocialKit.h"

namespace GameTest::GameEventBridgeTests
{
namespace
{
// Plain counters: the handlers' records hold no memory past the test.
int s_Heard = 0;
// One digit per pause change heard, oldest first: 1 paused, 2 resumed.
int s_PauseTrail = 0;
int s_PurchaseCount = 0;
// Starts at -1 so that a heard purchase of index 0 can be told from no purchase at all.
int32_t s_LastPurchase = -1;

void Hear() { ++s_Heard; }
// Shifting the trail one decimal place per change records both the order and the count: a pause
// makes 0 * 10 + 1 = 1, a resume after it makes 1 * 10 + 2 = 12. An int holds at least nine such
// digits, so a test should reset the trail before hearing more changes than that.
void HearPause(bool paused) { s_PauseTrail = s_PauseTrail * 10 + (paused ? 1 : 2); }
void HearPurchase(int32_t index)
{
    ++s_PurchaseCount;
    s_LastPurchase = index;
}

// Each handler made here counts into the same s_Heard, so a test that attaches several in turn
// must remove each one, or reset the counter, to know which of them was heard.
Ref<GameEventSource::Plain> PlainHandler() { return GameEventSource::Plain::Create<&Hear>(); }

struct RealEvent
{
    GameEvent event;
    const char* name;
    // A plain function pointer, so the lambdas in the table below can't capture anything; they
    // reach the events as static members.
    void (*raise)();
};

// Every plain game event beside the game's own event that raises it.
const RealEvent kRealEvents[] = {
    {GameEvent::kLevelCompleted, "LevelCompleted", [] { LevelSession::LevelCompleted.Raise(); }},
    {GameEvent::kLevelLoadRequested, "LevelLoadRequested", [] { LevelSession::LevelLoadRequested.Raise(); }},
    {GameEvent::kMainMenuRequested, "MainMenuRequested", [] { LevelSession::MainMenuRequested.Raise(); }},
    {GameEvent::kNextLevelRequested, "NextLevelRequested", [] { LevelSession::NextLevelRequested.Raise(); }},
    {GameEvent::kRestartRequested, "RestartRequested", [] { LevelSession::RestartRequested.Raise(); }},
    {GameEvent::kDeathReload, "DeathReload", [] { LevelSession::DeathReload.Raise(); }},
    {GameEvent::kSecretFound, "SecretFound", [] { LevelSession::SecretFound.Raise(); }},
    {GameEvent::kItemFound, "ItemFound", [] { LevelSession::ItemFound.Raise(); }},
    {GameEvent::kEndPanelShown, "EndPanelShown", [] { ScreenFader::EndPanelShown.Raise(); }},
    {GameEvent::kAreaBossDefeated, "AreaBossDefeated", [] { ScreenFader::AreaBossDefeated.Raise(); }},
    {GameEvent::kObjectBroken, "Broken", [] { BreakableObject::Broken.Raise(); }},
    {GameEvent::kGuardedEnemyKilled, "Killed", [] { GuardedHitPoints::Killed.Raise(); }},
    {GameEvent::kMenuEnteredState10, "EnteredState10", [] { MenuDirector::EnteredState10.Raise(); }},
};

// Events the reporter must not take for one of its own.
void RaiseLookAlikes()
{
    // None of these events may also stand in kRealEvents: the test below expects a count of zero
    // after this call, whichever listed event it is listening to.
    ShatterObject::Shattered.Raise();
    ScreenFader::BossDefeated.Raise();
    MenuDirector::EnteredState9.Raise();
    MenuDirector::EnteredState11.Raise();
    LevelSession::PlayerDied.Raise();
    // Pause changes and purchases have subscriptions of their own, so a plain handler must stay
    // silent for them. The values passed here don't matter, as no handler taking an argument is
    // attached.
    LevelSession::PauseChanged.Raise(true);
    UpgradeShopItem::Purchased.Raise(3);
}

class GameEventBridgeTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        // The counters are globals and outlive a fixture, so each test in the same process has to
        // start them afresh.
        s_Heard = 0;
        s_PauseTrail = 0;
        s_PurchaseCount = 0;
        s_LastPurchase = -1;
    }
    // The reporter asks the game service package whether the player is
    // signed in: the package's state goes with the test.
    void TearDown() override
    {
        SocialKit::Get().Reset();
        ResetGameServicePackage();
        GameCenterBinding::ForgetEntryPoints();
        GameSceneFixture::TearDown();
    }

    // Can be null when no source is installed, which is why the tests assert on it before calling
    // through it.
    static GameEventSource* Source() { return GetGameEventSource(); }
};
} // namespace

TEST_F(GameEventBridgeTest, TheGameInstallsItsSourceWithItsScriptClasses)
{
    EXPECT_EQ(Source(), &GameEventBridge::Get());
}

TEST_F(GameEventBridgeTest, AHandlerHearsARealSessionCompletingItsLevel)
{
    Ref<LevelSession> session = StartLevel("FirstArea_2");
    ASSERT_NE(Source(), nullptr);
    Source()->Add(GameEvent::kLevelCompleted, PlainHandler());
    // Goes through the session's own completion instead of raising the event by hand. The exact
    // count of one also catches a completion that is delivered twice.
    Script([&] { session->CompleteLevel(); });
    EXPECT_EQ(s_Heard, 1);
}

TEST_F(GameEventBridgeTest, EachEventComesFromItsOwnGameEventAndNoOther)
{
    ASSERT_NE(Source(), nullptr);
    for (const RealEvent& wanted : kRealEvents)
    {
        SCOPED_TRACE(wanted.name);
        // Reset for each row, so that a failure in one row doesn't spill into the counts of the
        // next.
        s_Heard = 0;
        Ref<GameEventSource::Plain> handler = PlainHandler();
        Source()->Add(wanted.event, handler);
        Script([] { RaiseLookAlikes(); });
        EXPECT_EQ(s_Heard, 0) << "heard an event it does not listen to";
        for (const RealEvent& raised : kRealEvents)
        {
            // Counting from a snapshot judges each raise alone. While listening to SecretFound,
            // for instance, only the SecretFound row may add one, and the other rows must add
            // nothing.
            int before = s_Heard;
            Script([&] { raised.raise(); });
            EXPECT_EQ(s_Heard - before, raised.event == wanted.event ? 1 : 0) << "raising " << raised.name;
        }
        // Needs the same handler reference that was added, hence the local. Left attached, it
        // would go on counting into s_Heard and upset the following rows.
        Source()->Remove(wanted.event, handler);
        s_Heard = 0;
        Script([&] { wanted.raise(); });
        EXPECT_EQ(s_Heard, 0) << "still delivered after removal";
    }
}

TEST_F(GameEventBridgeTest, PauseAndPurchaseCarryTheirArguments)
{
    Ref<LevelSession> session = StartLevel("FirstArea_2");
    ASSERT_NE(Source(), nullptr);
    Ref<GameEventSource::WithBool> pause = GameEventSource::WithBool::Create<&HearPause>();
    Ref<GameEventSource::WithInt> purchase = GameEventSource::WithInt::Create<&HearPurchase>();
    Source()->AddPauseChanged(pause);
    Source()->AddUpgradePurchased(purchase);
    Script([&] { session->Pause(); });
    Script([&] { session->Resume(); });
    Script([] { UpgradeShopItem::Purchased.Raise(7); });
    // 12 reads as one pause followed by one resume; the reverse order would give 21, and a doubled
    // pause 112.
    EXPECT_EQ(s_PauseTrail, 12);
    EXPECT_EQ(s_PurchaseCount, 1);
    EXPECT_EQ(s_LastPurchase, 7);

    Source()->RemovePauseChanged(pause);
    Source()->RemoveUpgradePurchased(purchase);
    // The session was resumed above, so this is a real change of state. A handler still attached
    // would turn the trail into 121, and the purchase below would raise the count to 2.
    Script([&] { session->Pause(); });
    Script([] { UpgradeShopItem::Purchased.Raise(4); });
    EXPECT_EQ(s_PauseTrail, 12);
    EXPECT_EQ(s_PurchaseCount, 1);
}

TEST_F(GameEventBridgeTest, QueriesAnswerFromTheLiveLevel)
{
    Ref<LevelSession> session = StartLevel("FirstArea_2");
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->AreaName(), "FirstArea");
    EXPECT_EQ(Source()->LevelNumber(), 2);
    EXPECT_EQ(Source()->CurrentLevelName(), "FirstArea_2");

    // The session's own area and number win over the scene name.
    session->set_LevelNumber(9);
    EXPECT_EQ(Source()->LevelNumber(), 9);

    // Only the difference is compared, so time already spent since the level started doesn't
    // matter. The tolerance accepts 1.95 to 2.05 seconds.
    float early = Source()->TimeSinceLevelLoad();
    Run(2.0F);
    EXPECT_NEAR(Source()->TimeSinceLevelLoad() - early, 2.0F, 0.05F);
}

TEST_F(GameEventBridgeTest, WithoutASessionTheSceneNameAnswersAndNoSessionIsMade)
{
    // Sets a scene name without starting a level, so "Caves_4" is all there is to answer from: the
    // area before the underscore, the number after it.
    SetScene("Caves_4");
    ASSERT_NE(Source(), nullptr);
    EXPECT_EQ(Source()->AreaName(), "Caves");
    EXPECT_EQ(Source()->LevelNumber(), 4);
    // A name with no underscore and number yields an empty area and level 0, not an error.
    SetScene("MainMenu");
    EXPECT_EQ(Source()->AreaName(), "");
    EXPECT_EQ(Source()->LevelNumber(), 0);
    // Has to come after the queries, since it shows that asking them did not create a session as a
    // side effect.
    EXPECT_FALSE(ScriptValue([] { return static_cast<bool>(Durnex::Cast<LevelSession>(
                                     E::Object::FindFirstObjectOfType(Durnex::TypeOf<LevelSession>()))); }));
}

TEST_F(GameEventBridgeTest, FinalTimeIsTheTimersAndNeverReachedWithoutOne)
{
    SetScene("Bonus_3");
    ASSERT_NE(Source(), nullptr);
    // Infinity makes a check such as "finished within 60 seconds" false when there is no timer,
    // where 0 would make it true.
    EXPECT_TRUE(std::isinf(Source()->FinalTime()));
    EXPECT_FALSE(ScriptValue([] { return static_cast<bool>(Durnex::Cast<LevelTimer>(
                                     E::Object::FindFirstObjectOfType(Durnex::TypeOf<LevelTimer>()))); }));

    Ref<LevelTimer> timer = AddComponentOnNew<LevelTimer>("Timer");
    // Set after the source has already answered infinity once, so the answer below also shows that
    // the earlier one was not kept.
    timer->finalTime = 37.5F;
    EXPECT_FLOAT_EQ(Source()->FinalTime(), 37.5F);
}

TEST_F(GameEventBridgeTest, TheAchievementReporterHearsTheGamesEndPanel)
{
    // The image is declared under its name before it is opened by that name, and both happen
    // before the reporter component is created.
    Durnex::DeclareImage(kGameServicesImageName, &RegisterGameServicesScriptImage);
    Durnex::OpenImage(kGameServicesImageName);
    StartLevel("Forest_2");
    // Enabled in the level: the reporter subscribes through the game's source.
    Ref<AchievementReporter> reporter = AddComponentOnNew<AchievementReporter>("Reporter");
    ASSERT_TRUE(reporter);
    // Checked before the raise as well, so that the completion seen afterwards can only come from
    // the end panel.
    EXPECT_FALSE(ScriptValue([] { return AchievementReporter::Entry(2).IsCompleted(); }));
    Script([] { ScreenFader::EndPanelShown.Raise(); });
    // The second level's end panel completes the second level's achievement only.
    EXPECT_TRUE(ScriptValue([] { return AchievementReporter::Entry(2).IsCompleted(); }));
    // The neighbours on both sides catch an entry number that is off by one in either direction.
    EXPECT_FALSE(ScriptValue([] { return AchievementReporter::Entry(1).IsCompleted(); }));
    EXPECT_FALSE(ScriptValue([] { return AchievementReporter::Entry(3).IsCompleted(); }));
}
} // namespace GameTest::GameEventBridgeTests
