// The package over the scripted kit: sign-in outcomes, sign-out, reports and
// banners, the achievement cache, views with the engine paused, and that no
// answer ever comes inside the call that caused it.
#include <gtest/gtest.h>
#include <limits>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/GameServicePackage/Tests/GameServicePackageFixture.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using namespace GameServicePackageTesting;
using Outcome = SocialKit::SignInOutcome;

// Plays a sign-in in two steps. With flag 0 the offered view is only announced to the script; the
// second call, with flag 1, shows that same view inside the call, before any pump turn.
TEST_P(GameServicePackageTest, LoginViewIsKeptWhenNotWantedAndPresentedAtOnceLater)
{
    SocialKit::Get().ScriptSignIn(Outcome::kLoginViewOffered);
    _gcsAuthenticateLocalPlayer(0);
    ExpectNothingYet();
    EXPECT_EQ(NextFrame(), (std::vector<RecordedAnswer>{Answer("playerAuthenticationRequired", "")}));
    EXPECT_EQ(_gcsIsPlayerAuthenticated(), 0);
    EXPECT_TRUE(SocialKit::Get().PresentedViews().empty());

    _gcsAuthenticateLocalPlayer(1);
    ASSERT_EQ(SocialKit::Get().PresentedViews().size(), 1u);
    EXPECT_EQ(SocialKit::Get().PresentedViews()[0].kind, "login");
    EXPECT_TRUE(NextFrame().empty()) << "presenting the kept view starts no new sign-in";

    // The player signs in through the view: the notification signs in.
    SocialKit::Get().CompleteLoginView();
    // Settle rather than one frame, because the sign-in answer itself starts the achievement load,
    // whose completion needs a further turn.
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("playerDidAuthenticate", "Ada"), Answer("achievementsDidLoad", "[]")}));
}

// Counterpart of the kept view: with flag 1 the view takes the place of the
// "playerAuthenticationRequired" answer. It is presented from the kit's completion, so it is
// looked for only after a frame.
TEST_P(GameServicePackageTest, LoginViewOfferedWithTheFlagSetIsPresentedWithoutAnswer)
{
    SocialKit::Get().ScriptSignIn(Outcome::kLoginViewOffered);
    _gcsAuthenticateLocalPlayer(1);
    EXPECT_TRUE(NextFrame().empty());
    ASSERT_EQ(SocialKit::Get().PresentedViews().size(), 1u);
    EXPECT_EQ(SocialKit::Get().PresentedViews()[0].kind, "login");
}

TEST_P(GameServicePackageTest, SignInOutcomesAnswerALaterFrame)
{
    struct Case
    {
        Outcome outcome;
        std::vector<RecordedAnswer> answers;
        bool resumes;
        bool logsDisabled;
    };
    const Case cases[] = {
        {Outcome::kRefused, {Answer("playerAuthenticationFailed", "The network is down.")}, true, false},
        {Outcome::kDisabled,
         {Answer("gameCenterDisabled", ""), Answer("playerAuthenticationFailed", "Game Center is disabled")},
         true,
         true},
        {Outcome::kAccepted, {Answer("playerDidAuthenticate", "Ada"), Answer("achievementsDidLoad", "[]")}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // SetUp ran once for the whole test, so its steps are repeated for each row; otherwise a
        // row would inherit the sign-in state and the recorded pause requests of the one before.
        ResetGameServicePackage();
        FakeGameServiceHost::Install();
        SocialKit::Get().SetDelivery(GetParam());
        SocialKit::Get().SetLocalPlayer("Ada", "G:42", false);
        // Made anew for each row and before the call, so a line logged for the disabled row cannot
        // count for the next.
        TestSupport::LogCapture log;
        // The error text is given for every outcome but reaches the script only in the refused
        // row; the disabled row answers with a text of its own.
        SocialKit::Get().ScriptSignIn(c.outcome, "The network is down.");
        _gcsAuthenticateLocalPlayer(1);
        ExpectNothingYet();
        // A disabled service gives two answers in this order, the special one and then the general
        // failure, so a script that handles only the general one still hears of it.
        EXPECT_EQ(Settle(), c.answers);
        // One resume and no pause, whatever the outcome: a failed sign-in must not leave the
        // engine standing.
        EXPECT_EQ(Pauses(), (std::vector<int32_t>{0}));
        bool logged = false;
        for (const auto& entry : log.Entries())
            logged |= entry.message == "Game Center is disabled for this game";
        EXPECT_EQ(logged, c.logsDisabled);
    }
}

// Follows one stored achievement from the service through the sign-in load into the cache, and
// checks that signing out empties that cache.
TEST_P(GameServicePackageTest, SignedInPlayerGetsTheAchievementCacheAndLosesItOnSignOut)
{
    SocialKit::Achievement stored;
    stored.identifier = "first";
    stored.percentComplete = 99.7;
    stored.hasLastReportedDate = true;
    stored.lastReportedDate = 1.5e9;
    // Stored before the sign-in, because the load that fills the cache starts from the sign-in
    // answer.
    SocialKit::Get().StoreAchievement(stored);
    SocialKit::Get().ScriptSignIn(Outcome::kAccepted);
    _gcsAuthenticateLocalPlayer(1);
    // In the payload 99.7 percent is cut to 99, and the date 1.5e9 is written as a whole number
    // without an exponent.
    EXPECT_EQ(Settle(),
              (std::vector<RecordedAnswer>{Answer("playerDidAuthenticate", "Ada"), Answer(
                  "achievementsDidLoad",
                  R"([{"identifier":"first","completed":false,"hidden":false,"lastReportedDate":1500000000,"percentComplete":99}])")}));

    SocialKit::Get().SignOut();
    ExpectNothingYet();
    EXPECT_EQ(NextFrame(), (std::vector<RecordedAnswer>{Answer("playerDidLogOut", "")}));
    _gcsGetAchievements();
    // Read without a pump turn: the request is answered from the package's cache and does not wait
    // for a completion of the kit.
    EXPECT_EQ(FakeGameServiceHost::TakeAnswers(), (std::vector<RecordedAnswer>{Answer("achievementsDidLoad", "[]")}));
}

// A confirmed report answers with the achievement's identifier, a failed one with the error's
// description, so the failure answer does not name the achievement.
TEST_P(GameServicePackageTest, ReportsConfirmWithTheIdentifierAndFailWithTheDescription)
{
    SignIn();
    _gcsReportAchievement("kills", 99.0f);
    ExpectNothingYet();
    EXPECT_EQ(NextFrame(), (std::vector<RecordedAnswer>{Answer("reportAchievementDidFinish", "kills")}));

    SocialKit::Get().SetError(SocialKit::kOpReportAchievements, "Unknown achievement.");
    _gcsReportAchievement("nonsense", 100.0f);
    EXPECT_EQ(NextFrame(), (std::vector<RecordedAnswer>{Answer("reportAchievementDidFail", "Unknown achievement.")}));

    // The cache is filled by the report and not by its confirmation, so the refused "nonsense" is
    // in it beside "kills".
    _gcsGetAchievements();
    const std::vector<RecordedAnswer> cache = FakeGameServiceHost::TakeAnswers();
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_NE(cache[0].payload.find(R"("identifier":"kills")"), std::string::npos) << cache[0].payload;
    EXPECT_NE(cache[0].payload.find(R"("identifier":"nonsense")"), std::string::npos) << "the report adds to the cache";
}

// Scripts pass the progress as a float: a NaN or infinite one is refused with
// one error and a failed report, and neither the cache nor the service keeps it.
TEST_P(GameServicePackageTest, AProgressThatIsNoNumberIsRefusedAndKeptNowhere)
{
    SignIn();
    const struct
    {
        float percent;
        const char* shown;
    } hostile[] = {
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "infinity"},
        {-std::numeric_limits<float>::infinity(), "infinity"},
    };
    for (const auto& c : hostile)
    {
        TestSupport::LogCapture log;
        _gcsReportAchievement("kills", c.percent);
        // Settle is used so that a wrongly started report would have finished and shown up as a
        // second answer.
        const std::vector<RecordedAnswer> answers = Settle();
        ASSERT_EQ(answers.size(), 1u) << c.shown;
        EXPECT_EQ(answers[0].method, "reportAchievementDidFail");
        // Only a part of the text is looked for, which lets negative infinity share the word with
        // the positive one.
        EXPECT_NE(answers[0].payload.find(c.shown), std::string::npos) << answers[0].payload;
        EXPECT_EQ(log.CountContaining("of achievement 'kills' is not a number of percent"), 1u);
    }
    EXPECT_TRUE(SocialKit::Get().Reports().empty()) << "the service heard of it";
    _gcsGetAchievements();
    EXPECT_EQ(FakeGameServiceHost::TakeAnswers(), (std::vector<RecordedAnswer>{Answer("achievementsDidLoad", "[]")}));

    // Refusal is for values that are no number, not for large ones: 250 is finite, so it is
    // reported and confirmed like any other.
    _gcsReportAchievement("kills", 250.0f);
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("reportAchievementDidFinish", "kills")}));
}

// The cache may be emptied only once the service confirms the reset; emptied at the request, it
// would disagree with the service after a failure.
TEST_P(GameServicePackageTest, ResetEmptiesTheCacheOnlyWhenItSucceeds)
{
    SignIn();
    _gcsReportAchievement("kills", 50.0f);
    Settle();
    // Set after the report has settled, so the cache holds "kills" when the reset fails and there
    // is something to lose.
    SocialKit::Get().SetError(SocialKit::kOpResetAchievements, "Not now.");
    _gcsResetAchievements();
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("resetAchievementsDidFail", "Not now.")}));
    _gcsGetAchievements();
    // Only tells a filled cache from an empty one; what the entry holds is left to other tests.
    EXPECT_NE(FakeGameServiceHost::TakeAnswers()[0].payload, "[]");

    // Lifts the scripted failure, so the same call now takes the successful path.
    SocialKit::Get().SetError(SocialKit::kOpResetAchievements, "");
    _gcsResetAchievements();
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("resetAchievementsDidFinish", "")}));
    _gcsGetAchievements();
    EXPECT_EQ(FakeGameServiceHost::TakeAnswers(), (std::vector<RecordedAnswer>{Answer("achievementsDidLoad", "[]")}));
}

// The wish for banners holds from the call onward and is not applied backward: "a" was reported
// before it and stays without one.
TEST_P(GameServicePackageTest, CompletionBannersOnlyAfterTheyWereAskedFor)
{
    SignIn();
    _gcsReportAchievement("a", 100.0f);
    _gcsShowCompletionBannerForAchievements();
    _gcsReportAchievement("b", 100.0f);
    _gcsReportAchievement("c", 50.0f);
    NextFrame();
    const std::vector<SocialKit::Report> reports = SocialKit::Get().Reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_FALSE(reports[0].showsCompletionBanner);
    EXPECT_TRUE(reports[1].showsCompletionBanner);
    // The flag goes with each later report whatever its progress, so a report of 50 percent
    // carries it too.
    EXPECT_TRUE(reports[2].showsCompletionBanner);
    EXPECT_DOUBLE_EQ(reports[2].percent, 50.0);
}

// No sign-in comes first: the views open without one. Pausing and resuming happen inside the
// calls, so they are checked without a pump turn.
TEST_P(GameServicePackageTest, ViewsPauseTheEngineAndResumeWhenFinished)
{
    _gcsShowAchievements();
    EXPECT_EQ(Pauses(), (std::vector<int32_t>{1}));
    ASSERT_TRUE(SocialKit::Get().IsShowingView());
    SocialKit::PresentedView shown = SocialKit::Get().PresentedViews().back();
    EXPECT_EQ(shown.viewState, 1);
    // The scope asked for and the scope applied are recorded apart; asking for 2 here leaves the
    // applied one at -1.
    EXPECT_EQ(shown.requestedTimeScope, 2);
    EXPECT_EQ(shown.timeScope, -1) << "no leaderboard: the scope stays unset";
    SocialKit::Get().FinishTopView();
    // Each view must give back the pause it took, or the engine would stay stopped after the
    // player closes it.
    EXPECT_EQ(Pauses(), (std::vector<int32_t>{1, 0}));
    EXPECT_FALSE(SocialKit::Get().IsShowingView());
    EXPECT_EQ(SocialKit::Get().DismissCount(), 1);

    // An empty leaderboard id counts as none, so scope 1 is not applied; the same call with
    // "board" below applies it.
    _gcsShowGameCenterViewController(0, 1, "");
    EXPECT_EQ(SocialKit::Get().PresentedViews().back().timeScope, -1);
    EXPECT_EQ(SocialKit::Get().PresentedViews().back().leaderboard, "");
    _gcsShowGameCenterViewController(0, 1, "board");
    EXPECT_EQ(SocialKit::Get().PresentedViews().back().timeScope, 1);
    EXPECT_EQ(SocialKit::Get().PresentedViews().back().leaderboard, "board");
    // Opening and closing views is told to the engine only through the pause hook; the script gets
    // no message.
    EXPECT_TRUE(NextFrame().empty());
}

// The texts describe the local player given in SetUp and can be read without a sign-in. Each call
// returns its own malloc'ed copy, so both are released with std::free.
TEST_P(GameServicePackageTest, PlayerTextsComeBackAsHeapCopies)
{
    char* alias = _gcsPlayerAlias();
    char* id = _gcsPlayerIdentifier();
    ASSERT_NE(alias, nullptr);
    EXPECT_STREQ(alias, "Ada");
    EXPECT_STREQ(id, "G:42");
    std::free(alias);
    std::free(id);
}

// Runs each parameterized test twice, once per delivery, so their expectations must hold for
// either timing.
INSTANTIATE_TEST_SUITE_P(Delivery, GameServicePackageTest,
                         ::testing::Values(SocialKit::Delivery::kMainThreadPump, SocialKit::Delivery::kWorkerThread));

// The package on the main-thread pump, where the kit answers in the order it
// was asked: a sign-out can come between a sign-in and the load it starts.
class GameServiceSessionTest : public ::testing::Test
{
protected:
    // Chooses no delivery: these tests count on the main-thread pump being in force after the
    // reset.
    void SetUp() override
    {
        ResetGameServicePackage();
        FakeGameServiceHost::Install();
        SocialKit::Get().SetLocalPlayer("Ada", "G:42", false);
    }
    void TearDown() override
    {
        ResetGameServicePackage();
        FakeGameServiceHost::Remove();
    }
    // One turn runs what was pending when it began; work started by those completions waits for
    // the next. The test below relies on this to tell the sign-in answer from the load answer.
    static std::vector<RecordedAnswer> NextFrame()
    {
        SocialKit::Get().PumpCompletions();
        return FakeGameServiceHost::TakeAnswers();
    }
    static RecordedAnswer Answer(const char* method, const char* payload) { return {"GameCenterManager", method, payload}; }
};

// Guards against a late load filling the cache for the wrong player. Sign-in and sign-out are both
// queued before the first turn, so the load begun by the sign-in answer finishes when its player
// has already gone.
TEST_F(GameServiceSessionTest, AchievementsLoadedAfterTheirPlayerSignedOutFillNoCache)
{
    SocialKit::Achievement stored;
    stored.identifier = "ada.only";
    stored.percentComplete = 40;
    SocialKit::Get().StoreAchievement(stored);
    SocialKit::Get().ScriptSignIn(Outcome::kAccepted);
    _gcsAuthenticateLocalPlayer(1);
    SocialKit::Get().SignOut();
    EXPECT_EQ(NextFrame(), (std::vector<RecordedAnswer>{Answer("playerDidAuthenticate", "Ada"), Answer("playerDidLogOut", "")}));

    // Starts after the first frame, so the single line it counts comes from the turn in which the
    // late load is dropped.
    TestSupport::LogCapture log;
    EXPECT_TRUE(NextFrame().empty()) << "the load of the ended sign-in answers nothing";
    EXPECT_EQ(log.CountContaining("signed out since are dropped"), 1u);
    _gcsGetAchievements();
    EXPECT_EQ(FakeGameServiceHost::TakeAnswers(), (std::vector<RecordedAnswer>{Answer("achievementsDidLoad", "[]")}));

    // The next player has nothing on the service, and gets nothing of Ada's.
    SocialKit::Get().ResetAchievements([](const std::string*) {});
    // The service was just emptied, so anything but an empty list for the new player could only be
    // left over from the earlier one.
    SocialKit::Get().SetLocalPlayer("Bea", "G:7", false);
    _gcsAuthenticateLocalPlayer(1);
    // Sign-in and load answers are expected in separate turns, which shows that the new player's
    // own load runs and is not dropped like the last one.
    EXPECT_EQ(NextFrame(), (std::vector<RecordedAnswer>{Answer("playerDidAuthenticate", "Bea")}));
    EXPECT_EQ(NextFrame(), (std::vector<RecordedAnswer>{Answer("achievementsDidLoad", "[]")}));
}

// Lookups are counted by the name asked for, found or not, so the unknown name has a count as
// well. A null name gives null. The closing reset keeps these counts out of later tests.
TEST(GameServiceEntryPoints, FoundByNameAndCounted)
{
    ResetGameServicePackage();
    EXPECT_EQ(FindGameServiceEntryPoint("_gcsReportAchievement"), reinterpret_cast<const void*>(&_gcsReportAchievement));
    EXPECT_EQ(FindGameServiceEntryPoint("_gcsNoSuchCall"), nullptr);
    EXPECT_EQ(FindGameServiceEntryPoint(nullptr), nullptr);
    EXPECT_EQ(GameServiceEntryPointLookups("_gcsReportAchievement"), 1);
    EXPECT_EQ(GameServiceEntryPointLookups("_gcsNoSuchCall"), 1);
    ResetGameServicePackage();
}

TEST(GameServicePhotoFileName, KeepsTheNameOnePlainFile)
{
    struct Case
    {
        const char* playerId;
        const char* fileName;
    };
    // The path row keeps its dots but loses its slashes, so it names no other folder. The accented
    // letter is two UTF-8 bytes and gives two underscores. ":.:." shows that the check for ".."
    // must follow the removal of colons, as it becomes ".." only then.
    const Case cases[] = {
        {"G:1234", "G1234.png"},
        {"G:12:34", "G1234.png"},
        {"../../etc/passwd", ".._.._etc_passwd.png"},
        {"a/b\\c d", "a_b_c_d.png"},
        {"caf\xC3\xA9", "caf__.png"},
        {"x.y-z_1", "x.y-z_1.png"},
        {".", ""},
        {"..", ""},
        {":.:.", ""},
        {"", ""},
        {":", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameServicePhotoFileName(c.playerId), c.fileName) << c.playerId;
}

// The engine stops while the kit's thread answers a sign-in: that answer
// starts the achievement load, whose completion reaches into the manager.
// The reset waits for it too before the manager goes.
struct ShutdownDuringSignIn
{
    static std::mutex& Mutex()
    {
        static std::mutex s_Mutex;
        return s_Mutex;
    }
    static std::condition_variable& Released()
    {
        static std::condition_variable s_Released;
        return s_Released;
    }
    // Read and written under the mutex, as the waiting thread and the test thread share it.
    static bool& IsReleased()
    {
        static bool s_IsReleased = false;
        return s_IsReleased;
    }
    // Atomic because the test thread polls it without taking the mutex.
    static std::atomic<bool>& InResume()
    {
        static std::atomic<bool> s_InResume{false};
        return s_InResume;
    }
    // The sign-in answer resumes the engine first: it waits there until the
    // reset has begun.
    static void HoldResume(int32_t paused)
    {
        FakeGameServiceHost::FakeEngineSetPaused(paused);
        // Only a resume is held, since that is the step the sign-in answer begins with.
        if (paused != 0)
            return;
        // Announced before the wait, so the test knows the worker is inside the sign-in answer and
        // may start the reset.
        InResume().store(true);
        std::unique_lock<std::mutex> lock(Mutex());
        // The condition is checked before sleeping, so a release that came first is not missed.
        // The ten seconds keep a failing test from hanging for good.
        Released().wait_for(lock, std::chrono::seconds(10), [] { return IsReleased(); });
    }
    static void Release()
    {
        {
            // Changed under the mutex, so the change cannot fall between the waiter's check and
            // its sleep. The inner block ends before the notification, letting the woken thread
            // take the mutex at once.
            std::lock_guard<std::mutex> lock(Mutex());
            IsReleased() = true;
        }
        Released().notify_all();
    }
};

TEST(GameServicePackageShutdown, ResetWaitsForTheLoadARunningSignInStarts)
{
    ResetGameServicePackage();
    FakeGameServiceHost::Install();
    GameServiceHost host;
    host.sendMessage = &FakeGameServiceHost::Record;
    host.setEnginePaused = &ShutdownDuringSignIn::HoldResume;
    SetGameServiceHost(host);
    SocialKit::Get().SetDelivery(SocialKit::Delivery::kWorkerThread);
    SocialKit::Get().ScriptSignIn(Outcome::kAccepted);
    _gcsAuthenticateLocalPlayer(1);

    // One deadline bounds both polling loops, so the test ends even if the worker never gets
    // there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ShutdownDuringSignIn::InResume().load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(ShutdownDuringSignIn::InResume().load());
    // Needs a thread of its own: the reset blocks until the worker is done, and the worker waits
    // for the release that this thread gives below.
    std::thread shutdown([] { ResetGameServicePackage(); });
    // The reset has taken the running worker once nothing is pending.
    while (SocialKit::Get().PendingCompletions() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ShutdownDuringSignIn::Release();
    shutdown.join();

    // The load was started while the reset was already waiting, so this shows that the reset also
    // waited for work begun in the meantime.
    EXPECT_EQ(SocialKit::Get().PendingCompletions(), 0u);
    // No local player was set here, so the alias is the kit's own "Player". The second answer
    // proves that the load ran to its end instead of being cut off.
    EXPECT_EQ(FakeGameServiceHost::TakeAnswers(),
              (std::vector<RecordedAnswer>{{"GameCenterManager", "playerDidAuthenticate", "Player"},
                                           {"GameCenterManager", "achievementsDidLoad", "[]"}}));
    FakeGameServiceHost::Remove();
}
} // namespace
