// The achievement reporter as a script component on the real runtime: game
// events update the preference store and report while signed in; the
// package's confirmations, delivered through the engine's queue, mark entries
// reported; unconfirmed completions are sent again at start.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>
#include "GameServices/AchievementTexts.h"
#include "GameServices/TestSupport/GameServicesFixture.h"
#include "Runtime/Core/Utilities.h"

namespace GameServicesTest::AchievementReporterTests
{
namespace
{
// Entries are numbered from 1. The key is put together from the shared prefix, the entry's
// identifier and the suffix, so a test reads the very values the reporter stores.
std::string Key(int entry, const char* suffix)
{
    return std::string(AchievementTexts::kKeyPrefix) + AchievementReporter::Entry(entry).identifier + suffix;
}

// Drives one current reporter through m_Behaviour. Starting another replaces the pointer without
// ending the earlier one, so a test that needs a single listener calls EndScene in between.
class AchievementReporterTest : public Fixture
{
protected:
    // The reporter of a scene with the loaded level's name, enabled and
    // started as the player does.
    AchievementReporter& StartReporter(const char* levelName)
    {
        // The level name goes in before the component is made, because it decides which events the
        // reporter takes: under the menu scene's name it leaves the level events alone.
        Engine().loadedLevelName = levelName;
        m_Behaviour = AddGameScript("Reporter", "AchievementReporter");
        m_Behaviour->CallStartOnce();
        return *static_cast<AchievementReporter*>(static_cast<System::Object*>(m_Behaviour->GetInstance()));
    }
    // The scene ends: the reporter is disabled (and leaves its events), then goes.
    void EndScene()
    {
        m_Behaviour->SetEnabled(false);
        DestroyNow(*m_Behaviour->GetGameObjectPtr());
        m_Behaviour = nullptr;
    }
    void SignIn()
    {
        // The outcome is scripted before the sign-in is asked for, and Settle then runs the frames
        // that bring the answer. A failing ASSERT_TRUE leaves this helper but not the calling
        // test, which goes on signed out.
        SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
        GameCenterBinding::AuthenticateLocalPlayer(true);
        Settle();
        ASSERT_TRUE(GameCenterBinding::IsPlayerAuthenticated());
    }
    // The reports the kit got since the last call, as "identifier@percent".
    std::vector<std::string> TakeReports()
    {
        // Reports() holds what the kit has received so far, and m_SeenReports is the length at the
        // last call. The list may only grow between calls, since a shorter one would put the start
        // of the copied range past its end.
        std::vector<std::string> all;
        for (const SocialKit::Report& report : SocialKit::Get().Reports())
            all.push_back(report.identifier + "@" + std::to_string(static_cast<int>(report.percent * 10)) );
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_SeenReports), all.end());
        m_SeenReports = all.size();
        return fresh;
    }
    static std::string Report(int entry, double percent)
    {
        // Percents are written in tenths and cut to an int, as in TakeReports: 99.0 becomes
        // "@990", while 99.8 would become "@998". Comparing the texts therefore also shows whether
        // a fraction was sent.
        return std::string(AchievementReporter::Entry(entry).identifier) + "@" + std::to_string(static_cast<int>(percent * 10));
    }
    static int32_t Pref(const std::string& key, int32_t fallback = 0)
    {
        // A missing key reads as the fallback, so Completed, Reported and Progress cannot tell a
        // missing value from a stored 0. StoredEntries can, through HasKey.
        return PlayerPrefs::GetInt(key, fallback);
    }
    // Every stored value of the achievement entries.
    static std::map<std::string, int32_t> StoredEntries()
    {
        // Keys that are not stored stay out of the map, so comparing two snapshots also shows a
        // key that was newly written with 0.
        std::map<std::string, int32_t> stored;
        for (int entry = 1; entry <= AchievementReporter::kEntryCount; ++entry)
            for (const char* suffix : {AchievementTexts::kCompletedSuffix, AchievementTexts::kReportedSuffix,
                                       AchievementTexts::kProgressSuffix, AchievementTexts::kFirstCompletionSuffix})
                if (PlayerPrefs::HasKey(Key(entry, suffix)))
                    stored[Key(entry, suffix)] = PlayerPrefs::GetInt(Key(entry, suffix));
        return stored;
    }
    static bool Completed(int entry) { return Pref(Key(entry, AchievementTexts::kCompletedSuffix)) == 1; }
    static bool Reported(int entry) { return Pref(Key(entry, AchievementTexts::kReportedSuffix)) == 1; }
    static int32_t Progress(int entry) { return Pref(Key(entry, AchievementTexts::kProgressSuffix)); }

    DurnexBehaviour* m_Behaviour = nullptr;
    size_t m_SeenReports = 0;
};

TEST_F(AchievementReporterTest, TheTableHoldsTheNineteenAchievements)
{
    const int32_t kinds[19] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0};
    // Entries 6 and 15 have kind 0 yet carry targets, 120 and 40: these are the limits in seconds
    // that the timed test checks. Both arrays have 19 places while the loop runs to kEntryCount,
    // so a new entry must be added to both.
    const int32_t targets[19] = {0, 0, 0, 0, 0, 120, 30, 30, 30, 10, 10, 10, 500, 1000, 40, 9, 9, 10, 0};
    std::set<std::string> identifiers;
    for (int i = 1; i <= AchievementReporter::kEntryCount; ++i)
    {
        EXPECT_EQ(AchievementReporter::Entry(i).kind, kinds[i - 1]) << i;
        EXPECT_EQ(AchievementReporter::Entry(i).target, targets[i - 1]) << i;
        EXPECT_STREQ(AchievementReporter::Entry(i).identifier, AchievementTexts::kIdentifiers[i - 1]);
        identifiers.insert(AchievementReporter::Entry(i).identifier);
    }
    // The set drops duplicates, so 19 members mean 19 different identifiers. Two entries sharing
    // one would also share their stored keys.
    EXPECT_EQ(identifiers.size(), 19u);
}

TEST_F(AchievementReporterTest, CountedEntriesReportWholePercentsAndCompleteOnce)
{
    SignIn();
    AchievementReporter& reporter = StartReporter("Forest_1");
    TakeReports();
    // 499 of 500 is 99.8 percent and must go out as 99, so that an unfinished entry is never shown
    // as 100.
    reporter.UpdateAchievement(AchievementReporter::Entry(13), 499);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{Report(13, 99.0)}));
    EXPECT_FALSE(Completed(13));
    reporter.UpdateAchievement(AchievementReporter::Entry(13), 500);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{Report(13, 100.0)}));
    EXPECT_TRUE(Completed(13));
    EXPECT_EQ(Progress(13), 500);
    reporter.UpdateAchievement(AchievementReporter::Entry(13), 501);
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(Progress(13), 500) << "a completed entry writes nothing";
    // Overshooting the target completes too.
    reporter.UpdateAchievement(AchievementReporter::Entry(11), 12);
    // 12 of 10 would be 120 percent; the report stops at 100.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{Report(11, 100.0)}));
    EXPECT_TRUE(Completed(11));
    // One-shots complete once.
    reporter.UpdateAchievement(AchievementReporter::Entry(4), 0);
    reporter.UpdateAchievement(AchievementReporter::Entry(4), 0);
    // Two calls give one report. Entry 4 has target 0, so the value 0 passed with it still
    // completes it.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{Report(4, 100.0)}));
}

TEST_F(AchievementReporterTest, TimedChecksNeedStrictlyLessTime)
{
    SignIn();
    struct Case
    {
        const char* level;
        const char* area;
        int32_t number;
        float time;
        int entry;
        bool completes;
    };
    // The limits themselves fail: 120.0 for entry 6 and 40.0 for entry 15, while 119.9 and 39.9
    // pass. Castle_9 misses entry 6 even at 10 seconds, because the level number counts as well as
    // the time.
    const Case cases[] = {
        {"Castle_10", "Castle", 10, 120.0f, 6, false},
        {"Castle_10", "Castle", 10, 119.9f, 6, true},
        {"Castle_9", "Castle", 9, 10.0f, 6, false},
        {"Bonus_1", "Bonus", 1, 40.0f, 15, false},
        {"Bonus_2", "Bonus", 2, 39.9f, 15, true},
    };
    for (const Case& c : cases)
    {
        // Without this a completion stored by one case would still be there for the next, and a
        // case expecting none would fail.
        PlayerPrefs::DeleteAll();
        m_Events.areaName = c.area;
        m_Events.levelNumber = c.number;
        // Both clocks get the same time, so the cases hold whichever of the two an entry is
        // measured by.
        m_Events.timeSinceLevelLoad = c.time;
        m_Events.finalTime = c.time;
        StartReporter(c.level);
        m_Events.Raise(GameEvent::kLevelCompleted);
        EXPECT_EQ(Completed(c.entry), c.completes) << c.level << " " << c.time;
        EndScene();
    }
}

TEST_F(AchievementReporterTest, SecondAreaCompletionCountsOneSecretFirstAreaNone)
{
    SignIn();
    PlayerPrefs::SetInt(Key(10, AchievementTexts::kProgressSuffix), 3);
    PlayerPrefs::SetInt(Key(11, AchievementTexts::kProgressSuffix), 3);
    m_Events.areaName = "Forest";
    StartReporter("Forest_2");
    m_Events.Raise(GameEvent::kLevelCompleted);
    // Entry 10 keeps its stored 3: finishing a level of the first area adds nothing by itself.
    EXPECT_EQ(Progress(10), 3);
    EndScene();

    m_Events.areaName = "Caves";
    StartReporter("Caves_2");
    m_Events.Raise(GameEvent::kLevelCompleted);
    EXPECT_EQ(Progress(11), 4);
    EndScene();

    // Secrets found in the level add to it.
    StartReporter("Caves_3");
    m_Events.Raise(GameEvent::kSecretFound);
    m_Events.Raise(GameEvent::kSecretFound);
    m_Events.Raise(GameEvent::kLevelCompleted);
    // The earlier scene left 4; two secrets and the one for the completion make 7.
    EXPECT_EQ(Progress(11), 7);
}

TEST_F(AchievementReporterTest, TheFiveHundredthDefeatReportsAtOnceEarlierOnesWaitForASave)
{
    SignIn();
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*save)(FakeGameEvents&);
    };
    const Case cases[] = {
        {"pause", [](FakeGameEvents& events) { events.RaisePauseChanged(true); }},
        {"exit", [](FakeGameEvents& events) { events.Raise(GameEvent::kMainMenuRequested); }},
        {"death", [](FakeGameEvents& events) { events.Raise(GameEvent::kDeathReload); }},
        {"completion", [](FakeGameEvents& events) { events.Raise(GameEvent::kLevelCompleted); }},
    };
    for (const Case& c : cases)
    {
        PlayerPrefs::DeleteAll();
        // 498 leaves room for two defeats: the first brings the count to 499 and waits in memory,
        // the second reaches the target of 500.
        PlayerPrefs::SetInt(Key(13, AchievementTexts::kProgressSuffix), 498);
        m_Events.areaName = "Castle";
        StartReporter("Castle_1");
        TakeReports();
        m_Events.Raise(GameEvent::kGuardedEnemyKilled);
        EXPECT_EQ(Progress(13), 498) << c.name;
        // The pause event carries its state, and false must not save. The stored 498 shows that
        // the defeat is still held in memory.
        m_Events.RaisePauseChanged(false);
        EXPECT_EQ(Progress(13), 498) << "resuming saves nothing";
        EXPECT_TRUE(TakeReports().empty()) << c.name;
        c.save(m_Events);
        EXPECT_EQ(Progress(13), 499) << c.name;
        std::vector<std::string> reports = TakeReports();
        // Searched for rather than compared as a whole, because a save such as the level
        // completion may send other entries too. 499 of 500 goes out as 99 percent.
        EXPECT_NE(std::find(reports.begin(), reports.end(), Report(13, 99.0)), reports.end()) << c.name;

        m_Events.Raise(GameEvent::kGuardedEnemyKilled);
        EXPECT_EQ(Progress(13), 500) << "the 500th reports at once: " << c.name;
        EXPECT_TRUE(Completed(13));
        // Here the whole list is compared: the defeat that reaches the target sends its own report
        // and nothing else, with no save event needed.
        EXPECT_EQ(TakeReports(), (std::vector<std::string>{Report(13, 100.0)})) << c.name;
        EndScene();
    }
}

// The preference file may hold any count: a counter that starts at the
// largest one holds there, so its entry completes with the progress kept
// instead of wrapping round to the most negative count.
TEST_F(AchievementReporterTest, CountersStartingAtTheLargestStoredCountHoldThere)
{
    SignIn();
    struct Case
    {
        const char* area;
        const char* level;
        std::vector<int> entries;
    };
    // Defeats feed entry 13, broken objects 14, items 8 and secrets 11. In the Bonus area the
    // completion feeds 16 for a first completion and 17 for new records, so those two replace 8
    // and 11 there.
    const Case cases[] = {
        {"Caves", "Caves_3", {8, 11, 13, 14}},
        {"Bonus", "Bonus_2", {13, 14, 16, 17}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area);
        PlayerPrefs::DeleteAll();
        for (int entry : c.entries)
            PlayerPrefs::SetInt(Key(entry, AchievementTexts::kProgressSuffix), INT32_MAX);
        m_Events.areaName = c.area;
        StartReporter(c.level);
        TakeReports();
        // The level reaches its three time records in this run.
        for (const char* suffix : AchievementTexts::kRecordSuffixes)
            PlayerPrefs::SetInt(std::string(c.level) + suffix, 1);
        // The completion comes last because it stores what the events before it counted, and
        // because it is what looks at the time records set just above.
        for (GameEvent event : {GameEvent::kGuardedEnemyKilled, GameEvent::kObjectBroken, GameEvent::kSecretFound,
                                GameEvent::kItemFound, GameEvent::kLevelCompleted})
            m_Events.Raise(event);
        const std::vector<std::string> reports = TakeReports();
        for (int entry : c.entries)
        {
            // One more than INT32_MAX does not fit an int32_t, so the unchanged value shows that
            // the count was held and not added to.
            EXPECT_EQ(Progress(entry), INT32_MAX) << "entry " << entry;
            EXPECT_TRUE(Completed(entry)) << "entry " << entry;
            EXPECT_NE(std::find(reports.begin(), reports.end(), Report(entry, 100.0)), reports.end()) << "entry " << entry;
        }
        EndScene();
    }
}

TEST_F(AchievementReporterTest, LevelEventsBeforeStartLeaveTheStoredProgressAlone)
{
    // Enabled reporters hear events from the scene's other starts (a pause on lost focus, say) before their own.
    SignIn();
    const GameEvent events[] = {GameEvent::kLevelCompleted, GameEvent::kMainMenuRequested, GameEvent::kDeathReload,
                                GameEvent::kGuardedEnemyKilled, GameEvent::kObjectBroken, GameEvent::kSecretFound,
                                GameEvent::kItemFound};
    PlayerPrefs::SetInt(Key(13, AchievementTexts::kProgressSuffix), 300);
    PlayerPrefs::SetInt(Key(14, AchievementTexts::kProgressSuffix), 700);
    PlayerPrefs::SetInt(Key(11, AchievementTexts::kProgressSuffix), 4);
    PlayerPrefs::SetInt(Key(8, AchievementTexts::kProgressSuffix), 12);
    // Taken before the component exists, so the comparison below covers what enabling the reporter
    // does as well as the early events.
    const std::map<std::string, int32_t> stored = StoredEntries();
    m_Events.areaName = "Caves";
    Engine().loadedLevelName = "Caves_3";
    // The component is enabled but CallStartOnce is held back, which gives the state in which
    // events arrive before the reporter has read its stored progress.
    m_Behaviour = AddGameScript("Reporter", "AchievementReporter");
    TakeReports();
    m_Events.RaisePauseChanged(true);
    for (GameEvent event : events)
        m_Events.Raise(event);
    EXPECT_EQ(StoredEntries(), stored);
    EXPECT_TRUE(TakeReports().empty());

    m_Behaviour->CallStartOnce();
    m_Events.Raise(GameEvent::kGuardedEnemyKilled);
    m_Events.Raise(GameEvent::kSecretFound);
    m_Events.Raise(GameEvent::kLevelCompleted);
    // The stored 300 plus the one defeat after the start. The defeat raised before it is not made
    // up for later.
    EXPECT_EQ(Progress(13), 301);
    EXPECT_EQ(Progress(14), 700);
    EXPECT_EQ(Progress(11), 6) << "stored 4, this level's completion and one secret";
    EXPECT_EQ(Progress(8), 12);
    EXPECT_FALSE(Completed(4)) << "a guarded enemy was defeated in this level";
    // Entry 5 completes although kObjectBroken was raised before the start, so the early events
    // leave no trace in the level's own tallies either.
    EXPECT_TRUE(Completed(5));
    EndScene();
}

TEST_F(AchievementReporterTest, SignedOutCompletionIsSentAgainAtStartAndMarkedOnConfirmation)
{
    m_Events.areaName = "Forest";
    // With this outcome the player stays signed out, so the completion below is stored but no
    // report reaches the kit.
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kLoginViewOffered);
    StartReporter("Forest_1");
    m_Events.Raise(GameEvent::kLevelCompleted); // nothing defeated, nothing broken
    EXPECT_TRUE(Completed(4));
    EXPECT_FALSE(Reported(4));
    EXPECT_TRUE(TakeReports().empty());
    EndScene();
    Settle();

    SignIn();
    // Empties the list, so what is found next was sent by the start of the Forest_2 reporter.
    TakeReports();
    StartReporter("Forest_2");
    std::vector<std::string> resent = TakeReports();
    EXPECT_NE(std::find(resent.begin(), resent.end(), Report(4, 100.0)), resent.end());
    EXPECT_FALSE(Reported(4)) << "only the confirmation marks it";
    // The confirmation travels through the kit's completions and the engine's queue, so the
    // reported flag can change only once frames have run.
    Settle();
    EXPECT_TRUE(Reported(4));
    StartReporter("Forest_3");
    resent = TakeReports();
    EXPECT_EQ(std::find(resent.begin(), resent.end(), Report(4, 100.0)), resent.end()) << "confirmed: not sent again";
}

TEST_F(AchievementReporterTest, FourthAreaCountsFirstCompletionsAndNewRatingsOnce)
{
    SignIn();
    m_Events.areaName = "Bonus";
    m_Events.finalTime = 65.0f;
    // First completion, no records yet.
    StartReporter("Bonus_1");
    m_Events.Raise(GameEvent::kLevelCompleted);
    // The completion alone counts for entry 16. Entry 17 stays at 0 because none of the level's
    // three records is stored.
    EXPECT_EQ(Progress(16), 1);
    EXPECT_EQ(Progress(17), 0);
    EndScene();

    // Replayed, and this time all three records are reached (the timer
    // stores them before the completion is raised).
    StartReporter("Bonus_1");
    for (const char* suffix : AchievementTexts::kRecordSuffixes)
        PlayerPrefs::SetInt(std::string("Bonus_1") + suffix, 1);
    // The records were stored after this reporter started, so they are new to it and count as one
    // rating. In the next replay they are there from the start, and the same event adds nothing.
    m_Events.Raise(GameEvent::kLevelCompleted);
    EXPECT_EQ(Progress(16), 1) << "a replay is no first completion";
    EXPECT_EQ(Progress(17), 1);
    EndScene();

    // Replayed with the records already there: no new rating.
    StartReporter("Bonus_1");
    m_Events.Raise(GameEvent::kLevelCompleted);
    EXPECT_EQ(Progress(16), 1);
    EXPECT_EQ(Progress(17), 1);
    EndScene();

    StartReporter("Bonus_2");
    m_Events.Raise(GameEvent::kLevelCompleted);
    // First completions are counted by level, so another level of the area brings the count from 1
    // to 2.
    EXPECT_EQ(Progress(16), 2);
}

TEST_F(AchievementReporterTest, EndPanelCompletesTheFirstThreeLevelsOnly)
{
    SignIn();
    m_Events.areaName = "Forest";
    StartReporter("Forest_1");
    for (int32_t level : {0, 4, 2, 2})
    {
        // Levels 0 and 4 lie just outside the range 1 to 3, and the second 2 repeats an entry that
        // is already complete.
        m_Events.levelNumber = level;
        m_Events.Raise(GameEvent::kEndPanelShown);
    }
    m_Events.levelNumber = 3;
    // Entry 3 is completed by the boss event here; the end panel is never shown for level 3 in
    // this test.
    m_Events.Raise(GameEvent::kAreaBossDefeated);
    EXPECT_FALSE(Completed(1));
    EXPECT_TRUE(Completed(2));
    EXPECT_TRUE(Completed(3));
}

TEST_F(AchievementReporterTest, RoadOfOneAchievementThroughThePackageAndTheEngineQueue)
{
    // Menu and level scenes each with their reporter; the game's events; the
    // kit gets the percents, the answers come back in later frames through
    // the engine's queue, and the preference store holds the flags.
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    StartReporter(AchievementTexts::kMenuSceneName); // signs in at setup
    Settle();
    ASSERT_TRUE(GameCenterBinding::IsPlayerAuthenticated());
    m_Events.Raise(GameEvent::kMenuEnteredState10);
    EndScene();

    m_Events.areaName = "Caves";
    m_Events.levelNumber = 2;
    // One defeat away from the target of 500, so the single kill below completes entry 13 and
    // reports it without a save.
    PlayerPrefs::SetInt(Key(13, AchievementTexts::kProgressSuffix), 499);
    StartReporter("Caves_2");
    m_Events.Raise(GameEvent::kGuardedEnemyKilled);
    // The end panel completes the entry with the level's number, here 2.
    m_Events.Raise(GameEvent::kEndPanelShown);
    EXPECT_FALSE(Reported(13)) << "no answer inside the call";
    // A frame pumps the kit before it empties the queue, so an answer the kit posts can be
    // delivered within the same frame.
    NextFrame(); // the kit completes, the engine queue delivers
    NextFrame();
    EXPECT_TRUE(Reported(19));
    EXPECT_TRUE(Reported(13));
    EXPECT_TRUE(Reported(2));
    EXPECT_TRUE(Completed(13));
    // A later report of an identifier replaces the earlier one, so the map holds the last percent
    // sent. An identifier without a report reads as 0.0 and fails its check below.
    std::map<std::string, double> percents;
    for (const SocialKit::Report& report : SocialKit::Get().Reports())
        percents[report.identifier] = report.percent;
    EXPECT_EQ(percents[AchievementReporter::Entry(19).identifier], 100.0);
    EXPECT_EQ(percents[AchievementReporter::Entry(13).identifier], 100.0);
    EXPECT_EQ(percents[AchievementReporter::Entry(2).identifier], 100.0);
}

TEST_F(AchievementReporterTest, FailedReportsChangeNothing)
{
    SignIn();
    AchievementReporter& reporter = StartReporter("Forest_1");
    // Lets the start's own traffic finish before the error is set, so the failure meets the report
    // of entry 2.
    Settle();
    SocialKit::Get().SetError(SocialKit::kOpReportAchievements, "The operation couldn't be completed.");
    reporter.UpdateAchievement(AchievementReporter::Entry(2), 0);
    // Taken after the update, so the completion is already stored and the comparison shows what
    // the failed answer alone changes.
    std::map<std::string, int32_t> before = StoredEntries();
    Settle();
    EXPECT_EQ(StoredEntries(), before);
    EXPECT_FALSE(Reported(2));
}

TEST_F(AchievementReporterTest, AConfirmedPartialReportMarksTheEntryReported)
{
    // A kept behaviour: a confirmation of any percent marks the entry, so a
    // completion made later while signed out is never sent again.
    SignIn();
    AchievementReporter& reporter = StartReporter("Forest_1");
    // 15 of 30 goes out as 50 percent. Its confirmation sets the reported flag although the entry
    // is not complete.
    reporter.UpdateAchievement(AchievementReporter::Entry(7), 15);
    Settle();
    EXPECT_TRUE(Reported(7));
    SocialKit::Get().SignOut();
    Settle();
    // Completed while signed out, so this call cannot reach the kit. The flag from the partial
    // report is still set, and the next start therefore passes the entry over.
    reporter.UpdateAchievement(AchievementReporter::Entry(7), 30);
    EXPECT_TRUE(Completed(7));
    EndScene();
    SignIn();
    TakeReports();
    StartReporter("Forest_2");
    std::vector<std::string> resent = TakeReports();
    EXPECT_EQ(std::find(resent.begin(), resent.end(), Report(7, 100.0)), resent.end());
}

TEST_F(AchievementReporterTest, MenuSceneHandlesStateTenAndPurchasesOnly)
{
    SignIn();
    StartReporter(AchievementTexts::kMenuSceneName);
    // The subscriptions themselves are checked, not just their effects: in the menu scene the
    // level and pause events have no handlers.
    EXPECT_FALSE(m_Events.HasHandlers(GameEvent::kLevelCompleted));
    EXPECT_FALSE(m_Events.HasPauseHandlers());
    TakeReports();
    m_Events.Raise(GameEvent::kMenuEnteredState10);
    EXPECT_TRUE(Completed(19));
    PlayerPrefs::SetInt(AchievementTexts::kPurchaseCountKey, 4);
    // The progress comes from the stored purchase count of 4, not from the upgrade index 2 in the
    // event; 4 of 10 gives the 40 percent below.
    m_Events.RaiseUpgradePurchased(2);
    EXPECT_EQ(Progress(18), 4);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{Report(19, 100.0), Report(18, 40.0)}));
}

TEST_F(AchievementReporterTest, DisablingUnsubscribesEverything)
{
    m_Events.areaName = "Forest";
    StartReporter("Forest_1");
    EXPECT_TRUE(m_Events.HasHandlers(GameEvent::kGuardedEnemyKilled));
    m_Behaviour->SetEnabled(false);
    EXPECT_FALSE(m_Events.HasHandlers(GameEvent::kGuardedEnemyKilled));
    EXPECT_FALSE(m_Events.HasHandlers(GameEvent::kMenuEnteredState10));
    EXPECT_FALSE(m_Events.HasPauseHandlers());
    // This event is a static member of the manager and outlives the reporter's scene, so the
    // reporter has to leave it as well as the game's events.
    EXPECT_EQ(GameCenter::GameCenterManager::reportAchievementFinishedEvent.Handlers().Get(), nullptr);
}

TEST_F(AchievementReporterTest, BannersAreAskedForAtSetup)
{
    SignIn();
    StartReporter("Forest_1");
    // Sent through the binding and not by the reporter, so the banner flag on it comes from the
    // setting the reporter's start left in the package.
    GameCenterBinding::ReportAchievement(Durnex::NewString("x"), 100.0f);
    // Must stop the test here when it fails, because back() on an empty list is undefined.
    ASSERT_FALSE(SocialKit::Get().Reports().empty());
    EXPECT_TRUE(SocialKit::Get().Reports().back().showsCompletionBanner);
}
} // namespace
} // namespace GameServicesTest::AchievementReporterTests
