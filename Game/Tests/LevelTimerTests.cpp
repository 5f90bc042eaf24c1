// The level's goal and clock on the game clock: targets shattered through
// their by-name entry, the clock started by the session's first-input
// event, the repeating check, the records and best time in the preference
// store under the level's own keys, the coin rewards and the completion.
#include <cmath>
#include <limits>
#include "Game/Core/LevelTimer.h"
#include "Game/GameAliases.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/World/Enemies/Breakables.h"

namespace GameTest::LevelTimerTests
{
namespace
{
// Collects the timer's three static events in function-local statics, because the delegates are
// bound to plain static functions that carry no object. The values outlast a test, so the fixture
// clears them in SetUp. Tests read them next to the session's events in EventRecorder to see when
// the checks ran, when time was up and how often the target count changed.
struct TimerEvents
{
    // One entry for each time-up, holding its clock time, so the size also tells how often it was
    // raised.
    static std::vector<double>& TimeUps()
    {
        static std::vector<double> s_Times;
        return s_Times;
    }
    static int& Ticks()
    {
        static int s_Count = 0;
        return s_Count;
    }
    static int& TargetChanges()
    {
        static int s_Count = 0;
        return s_Count;
    }
    static void OnTimeUp() { TimeUps().push_back(GetActiveClockTime()); }
    static void OnTick() { ++Ticks(); }
    static void OnTargetsLeftChanged() { ++TargetChanges(); }
};

// Drives a timed level in a fixed order: StartTimedLevel, PlayerStarts to set the clock going, Run
// to let time pass, ShatterTarget to reach the goal. Whatever the store should hold must be
// written before StartTimedLevel, since the timer reads it at its start.
class LevelTimerTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before going on with a half-built scene.
        if (HasFatalFailure())
            return;
        TimerEvents::TimeUps().clear();
        TimerEvents::Ticks() = 0;
        TimerEvents::TargetChanges() = 0;
        m_Events.emplace();
    }
    void TearDown() override
    {
        // The recorder goes before the base takes the scene down, in the reverse order of SetUp.
        m_Events.reset();
        GameSceneFixture::TearDown();
    }

    // The level "FirstArea_2" with its session and timer started; the
    // store may hold earlier records first.
    void StartTimedLevel(int32_t targets = 30)
    {
        // The session comes first: the timer is started by its first-input event and uses its
        // level's name for the keys.
        m_Session = StartLevel("FirstArea_2");
        m_Timer = AddComponentOnNew<LevelTimer>("Timer");
        Script([&] {
            // Set before the first frame, together with the handlers, so that the timer starts
            // with this count and no early event is missed.
            m_Timer->targetsLeft = targets;
            LevelTimer::add_TimeUp(Durnex::Delegate<void()>::Create<&TimerEvents::OnTimeUp>());
            LevelTimer::add_Tick(Durnex::Delegate<void()>::Create<&TimerEvents::OnTick>());
            LevelTimer::add_TargetsLeftChanged(Durnex::Delegate<void()>::Create<&TimerEvents::OnTargetsLeftChanged>());
        });
        Frame();
    }
    // The player's first movement: the session's first-input event.
    void PlayerStarts()
    {
        Script([&] { m_Session->MarkPlayerStarted(); });
    }
    // A target of the level, broken by its by-name entry.
    void ShatterTarget()
    {
        // Each call makes a new object, so one call counts as one target.
        Ref<ShatterObject> target = AddComponentOnNew<ShatterObject>("Target");
        // The method is found by its string at run time. A renamed entry would still compile, and
        // RequireReceiver makes the missing receiver an error instead of silence.
        Script([&] { target->SendMessage(S("Shatter"), E::SendMessageOptions::RequireReceiver); });
    }
    // Copies the script array into a vector, which the test macros can compare and print as a
    // whole.
    std::vector<bool> Flags(const Ref<LevelTimer::Flags>& flags)
    {
        std::vector<bool> values;
        for (int32_t i = 0; i < flags->Length(); ++i)
            values.push_back((*flags)[i]);
        return values;
    }
    // Matches the full text of an entry, so an event with a value needs it in the name, as in
    // "CoinsChanged(28)".
    int Count(const std::string& name) const
    {
        const std::vector<std::string> names = m_Events->Names();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }

    // Optional so that a test with several cases can drop the recorder and build a new one with an
    // empty list.
    std::optional<EventRecorder> m_Events;
    Ref<LevelSession> m_Session;
    Ref<LevelTimer> m_Timer;
};

TEST_F(LevelTimerTest, AFinishEarnsTheRecordsUnderItsTimeOnceAndPaysTheirCoinsBeforeCompleting)
{
    struct Case
    {
        float playSeconds;
        bool timeBonus;
        // Held and earned flags use the index of the record's key: entry 0 belongs to
        // "FirstArea_2_TimeRecord0_Set".
        std::vector<bool> held;
        std::vector<bool> earned;
        int32_t coins;
        float levelTime;
    };
    // The first two records together pay 150 and the third another 150. At 58.2 s two are earned,
    // at 49.9 s all three for 300, and with the first two already held the same time pays only the
    // last 150.
    const Case cases[] = {
        {58.2F, false, {false, false, false}, {true, true, false}, 150, 58.2F},
        {49.9F, false, {false, false, false}, {true, true, true}, 300, 49.9F},
        // Held records are not paid again, however good the time.
        {49.9F, false, {true, true, false}, {false, false, true}, 150, 49.9F},
        {49.9F, false, {true, true, true}, {false, false, false}, 0, 49.9F},
        // The bonus takes 5 s off the clock: 63 s of play count as 58.
        {63.0F, true, {false, false, false}, {true, true, false}, 150, 58.0F},
        {71.0F, false, {false, false, false}, {false, false, false}, 0, 71.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.playSeconds << " s, bonus " << c.timeBonus);
        DestroyScene();
        // Statics, store and recorder are all renewed, or the last case's records and events would
        // count in this one.
        ResetGameStatics();
        PlayerPrefs::DeleteAll();
        m_Events.reset();
        m_Events.emplace();
        // The upgrade and the held records go in before the level starts, because the timer takes
        // them over then.
        PlayerPrefs::SetInt("UpgradeTimeBonus", c.timeBonus ? 1 : 0);
        for (int i = 0; i < 3; ++i)
            PlayerPrefs::SetInt("FirstArea_2_TimeRecord" + std::to_string(i) + "_Set", c.held[static_cast<size_t>(i)] ? 1 : 0);
        StartTimedLevel(1);
        EXPECT_EQ(Flags(m_Timer->get_StarsOwned()), c.held) << "the held records are read at the start";
        PlayerStarts();
        Run(c.playSeconds);
        // From here only the win's own saves count: three records earned make four, none earned
        // makes one.
        PreferenceSaveCounter::Count() = 0;
        // The whole win runs inside this call, so the results can be checked without another
        // frame.
        ShatterTarget();

        EXPECT_EQ(Flags(m_Timer->get_RecordsThisPlay()), c.earned);
        EXPECT_EQ(Flags(m_Timer->get_NewStars()), c.earned);
        // A record's key ends as 1 if it was held before or earned now, so a held one is not
        // cleared by a play that did not earn it again.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(PlayerPrefs::GetInt("FirstArea_2_TimeRecord" + std::to_string(i) + "_Set"),
                      c.held[static_cast<size_t>(i)] || c.earned[static_cast<size_t>(i)] ? 1 : 0)
                << "record " << i;
        EXPECT_NEAR(m_Timer->get_FinalTime(), c.levelTime, 0.03F);
        EXPECT_NEAR(PlayerPrefs::GetFloat("FirstArea_2_BestTime"), c.levelTime, 0.03F);
        EXPECT_EQ(PlayerPrefs::GetInt("Coins"), c.coins) << "the rewards are in the completion's save";
        EXPECT_EQ(m_Session->get_SessionCoins(), c.coins);
        // One save per record earned, then the completion's.
        EXPECT_EQ(PreferenceSaveCounter::Count(), static_cast<int>(std::count(c.earned.begin(), c.earned.end(), true)) + 1);
        EXPECT_EQ(Count("LevelCompleted"), 1);
        const std::vector<std::string> names = m_Events->Names();
        // Guards the next line, as back() on an empty vector is undefined.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "LevelCompleted") << "the coins come first";
    }
}

TEST_F(LevelTimerTest, OnlyANoneOrAWorseStoredBestTimeIsReplaced)
{
    struct Case
    {
        float stored;
        float expected;
    };
    // A stored 0 means no best time and is replaced. 40 is better than 58.2 and stays, while 70 is
    // worse and gives way.
    for (const Case& c : {Case{0.0F, 58.2F}, Case{40.0F, 40.0F}, Case{70.0F, 58.2F}})
    {
        DestroyScene();
        ResetGameStatics();
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetFloat("FirstArea_2_BestTime", c.stored);
        StartTimedLevel(1);
        EXPECT_EQ(ScriptValue([] { return LevelTimer::GetBestTime(); }), c.stored);
        PlayerStarts();
        Run(58.2F);
        ShatterTarget();
        EXPECT_NEAR(PlayerPrefs::GetFloat("FirstArea_2_BestTime"), c.expected, 0.03F) << "stored " << c.stored;
    }
}

// A damaged stored best time (not a number, endless or below zero) counts as
// none: it reads as 0 and the next finish replaces it.
TEST_F(LevelTimerTest, ADamagedStoredBestTimeCountsAsNoneAndIsReplaced)
{
    // Each value would defeat a plain comparison in its own way: nothing compares as less than a
    // NaN, and -3 would beat every real time.
    for (const float stored : {std::nanf(""), std::numeric_limits<float>::infinity(), -3.0F})
    {
        SCOPED_TRACE(testing::Message() << "stored " << stored);
        DestroyScene();
        ResetGameStatics();
        PlayerPrefs::DeleteAll();
        m_Events.reset();
        m_Events.emplace();
        PlayerPrefs::SetFloat("FirstArea_2_BestTime", stored);
        StartTimedLevel(1);
        EXPECT_EQ(ScriptValue([] { return LevelTimer::GetBestTime(); }), 0.0F);
        PlayerStarts();
        Run(58.2F);
        ShatterTarget();
        EXPECT_NEAR(PlayerPrefs::GetFloat("FirstArea_2_BestTime"), 58.2F, 0.03F);
        // The damaged value must not hold up the win itself.
        EXPECT_EQ(Count("LevelCompleted"), 1);
    }
}

// A clock that reads no number wins nothing: no best time, no record, no
// coins and no completion, as with a clock below zero.
TEST_F(LevelTimerTest, AClockOfNoNumberBlocksTheWinAndWritesNoRecord)
{
    StartTimedLevel(1);
    PlayerStarts();
    Run(10.0F);
    // The elapsed time worked out from this start is no number either. Every ordered comparison
    // with it is false, so a test for a clock below zero would not catch it by itself.
    Script([&] { m_Timer->startTime = std::nanf(""); });
    ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 0);
    // Asks for the key's presence, so that even a stored 0 would fail.
    EXPECT_FALSE(PlayerPrefs::HasKey("FirstArea_2_BestTime"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(PlayerPrefs::HasKey("FirstArea_2_TimeRecord" + std::to_string(i) + "_Set")) << "record " << i;
    EXPECT_EQ(m_Session->get_SessionCoins(), 0);
    EXPECT_EQ(Flags(m_Timer->get_RecordsThisPlay()), (std::vector<bool>{false, false, false}));
}

TEST_F(LevelTimerTest, WithoutInputTheClockNeverRunsAndTimeIsNeverUp)
{
    StartTimedLevel();
    Run(80.0F);
    EXPECT_TRUE(TimerEvents::TimeUps().empty());
    EXPECT_EQ(ScriptValue([&] { return m_Timer->GetElapsed(); }), 0.0F);
    // The whole limit of 75 s is still left after 80 s, since the clock waits for the first input.
    EXPECT_EQ(ScriptValue([&] { return m_Timer->get_SecondsLeft(); }), 75);
    EXPECT_GE(TimerEvents::Ticks(), 79) << "the check runs every second all the same";
    EXPECT_TRUE(FakeSceneLoads::Get().loads.empty());
}

TEST_F(LevelTimerTest, TimeIsUpAtTheFirstCheckPastTheLimitAndTheLevelRestartsTwoSecondsLater)
{
    StartTimedLevel();
    const double timerStart = Now();
    // Half a second between the timer's start and the player's puts the checks at 0.5, 1.5 and so
    // on of level time.
    Run(0.5F);
    PlayerStarts();
    const double playerStart = Now();
    Run(10.3F);
    EXPECT_EQ(ScriptValue([&] { return m_Timer->get_SecondsLeft(); }), 65) << "64.7 s left, rounded up";
    const int ticksAtTen = TimerEvents::Ticks();
    // One check for each whole second since the timer started: 0.5 + 10.3 = 10.8 s gives 10. The
    // small addition keeps a time just below a whole second from being rounded down by one.
    EXPECT_EQ(ticksAtTen, static_cast<int>(std::floor(Now() - timerStart + 1e-6)));
    Run(64.5F);
    EXPECT_TRUE(TimerEvents::TimeUps().empty()) << "74.8 s of level time";
    // Goes from 74.8 s to 78.3 s of level time, past the check at 75.5 s that finds the time up
    // and past the restart request two seconds after it.
    Run(3.5F);
    ASSERT_EQ(TimerEvents::TimeUps().size(), 1U);
    const double upAt = TimerEvents::TimeUps()[0] - playerStart;
    // Time is up at a check and not at the limit itself, so it falls up to a second after 75 s.
    EXPECT_GE(upAt, 75.0);
    EXPECT_LT(upAt, 76.0);
    EXPECT_TRUE(m_Timer->get_TimeUp());
    EXPECT_EQ(ScriptValue([&] { return m_Timer->GetElapsed(); }), 75.0F) << "capped at the limit";
    const int ticksAtUp = TimerEvents::Ticks();
    Run(1.0F);
    EXPECT_EQ(TimerEvents::Ticks(), ticksAtUp) << "the check stops once time is up";
    // The restart: requested 2 s after time up, loaded after the session's delay.
    std::vector<double> restarts;
    for (const EventRecorder::Entry& entry : m_Events->Entries())
        if (entry.name == "RestartRequested")
            restarts.push_back(entry.time);
    ASSERT_EQ(restarts.size(), 1U);
    EXPECT_NEAR(restarts[0] - TimerEvents::TimeUps()[0], 2.0, 0.03);
    Run(0.6F);
    EXPECT_EQ(FakeSceneLoads::Get().loads, std::vector<std::string>{"FirstArea_2"});
    // After time is up, the last target completes nothing.
    Script([&] { m_Timer->targetsLeft = 1; });
    // This brings the count to zero, but a level whose time is up can no longer be won.
    ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 0);
}

TEST_F(LevelTimerTest, ANegativeClockWithTheBonusBlocksTheWinUntilALaterShatter)
{
    PlayerPrefs::SetInt("UpgradeTimeBonus", 1);
    StartTimedLevel(1);
    // The only target is gone and the count is 0, yet the win is refused: with no time played the
    // bonus of 5 s leaves the clock at -5.
    ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 0) << "before the first input the clock reads -5";
    PlayerStarts();
    Run(3.0F);
    ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 0) << "3 s after the start the clock reads -2";
    // The count goes on below zero, so the goal has to hold for zero or less for a later shatter
    // to win.
    EXPECT_EQ(m_Timer->get_TargetsLeft(), -1);
    Run(3.0F);
    ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 1);
    // 6 s of play less the 5 s bonus.
    EXPECT_NEAR(m_Timer->get_FinalTime(), 1.0F, 0.03F);
    EXPECT_EQ(TimerEvents::TargetChanges(), 3);
}

TEST_F(LevelTimerTest, ShattersPastTheThirtiethCompleteAgainWithoutPayingTwice)
{
    StartTimedLevel();
    PlayerStarts();
    Run(40.0F);
    // Leaves one of the 30 targets, so that the next shatter is the one that completes.
    for (int i = 0; i < 29; ++i)
        ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 0);
    ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 1);
    // 40 s earns all three records, 300 coins in all.
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 300);
    Run(1.0F);
    // The count is now below zero and the level completes again, but the records are already held
    // and the saved coins are not added twice.
    ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 300);
    EXPECT_EQ(m_Session->get_SessionCoins(), 300);
    EXPECT_NEAR(m_Timer->get_FinalTime(), 40.0F, 0.03F) << "the frozen time of the first completion";
}

TEST_F(LevelTimerTest, AWinAtTheCappedTimeIsNotUndoneByTheNextCheck)
{
    StartTimedLevel(1);
    Run(0.5F);
    PlayerStarts();
    // Checks fall at 0.5, 1.5, ... s of level time: this one is past the
    // limit, before the check at 75.5 s.
    Run(75.2F);
    // The clock is past 75 s, but the last check was at 74.5 s, so the level can still be won.
    ASSERT_TRUE(TimerEvents::TimeUps().empty());
    ShatterTarget();
    EXPECT_EQ(Count("LevelCompleted"), 1);
    // Compared exactly: the clock is capped at the limit, so 75.2 s reads as 75.
    EXPECT_EQ(m_Timer->get_FinalTime(), 75.0F);
    // Carries the level over the check at 75.5 s and the two seconds of the restart delay. The
    // completion must have stopped both.
    Run(3.0F);
    EXPECT_TRUE(TimerEvents::TimeUps().empty());
    EXPECT_EQ(Count("RestartRequested"), 0);
}
} // namespace
} // namespace GameTest::LevelTimerTests
