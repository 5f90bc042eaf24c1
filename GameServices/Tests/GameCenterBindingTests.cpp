// The bindings as scripts reach them: the platform gate, entry points bound
// once, sign-in answers a frame later through the engine's queue, and the
// achievements view pausing the engine.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "GameServices/TestSupport/GameServicesFixture.h"

namespace GameServicesTest::GameCenterBindingTests
{
namespace
{
using namespace GameCenter;
using Durnex::Ref;

// The event handlers below are plain functions with no fixture to write to, so they all append to
// this one list. It outlives each test: SetUp empties it, Take drains it and TearDown gives its
// storage back.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}
void OnRequired() { Heard().push_back("required"); }
void OnAuthenticated() { Heard().push_back("authenticated"); }
void OnFailed(Ref<String> text) { Heard().push_back("failed:" + Durnex::StringToUtf8(text)); }
void OnDisabled() { Heard().push_back("disabled"); }
void OnLoggedOut() { Heard().push_back("loggedOut"); }
// Only the length of the list is noted, so an empty answer reads "achievements:0" and can be told
// apart from no answer at all.
void OnAchievements(Ref<ScriptList<Ref<GameCenterAchievementRecord>>> list)
{
    Heard().push_back("achievements:" + std::to_string(list->get_Count()));
}

// These names and the calls in CallEveryOperation must stay in step, one call for each name: the
// gated-platform test expects every entry here to be called exactly once per pass. ReportScore and
// ShowNotificationBanner are in neither and have tests of their own.
const char* const kEntryPoints[] = {"_gcsAuthenticateLocalPlayer", "_gcsIsPlayerAuthenticated", "_gcsPlayerAlias",
                                    "_gcsPlayerIdentifier", "_gcsIsUnderage", "_gcsReportAchievement",
                                    "_gcsShowAchievements", "_gcsShowCompletionBannerForAchievements",
                                    "_gcsShowGameCenterViewController", "_gcsGetAchievements", "_gcsRetrieveFriends",
                                    "_gcsRetrieveRecentPlayers", "_gcsLoadPlayerData", "_gcsLoadProfilePhotoForLocalPlayer",
                                    "_gcsGenerateIdentityVerificationSignature", "_gcsLoadLeaderboardTitles", "_gcsRetrieveScores",
                                    "_gcsRetrieveScoresForPlayerIds", "_gcsRetrieveAchievementMetadata",
                                    "_gcsEnableChallengeBanners", "_gcsLoadReceivedChallenges", "_gcsIssueScoreChallenge",
                                    "_gcsSelectChallengeablePlayerIds", "_gcsIssueAchievementChallenge"};

class GameCenterBindingTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Emptied before the handlers are added, so that a test never compares against lines an
        // earlier one left. The two score events are not subscribed here; the test that needs them
        // adds them itself.
        Heard().clear();
        GameCenterManager::add_playerAuthenticationRequiredEvent(Durnex::Delegate<PlainEvent>::Create<&OnRequired>());
        GameCenterManager::add_playerAuthenticatedEvent(Durnex::Delegate<PlainEvent>::Create<&OnAuthenticated>());
        GameCenterManager::add_playerAuthenticationFailedEvent(Durnex::Delegate<TextEvent>::Create<&OnFailed>());
        GameCenterManager::add_gameCenterDisabledEvent(Durnex::Delegate<PlainEvent>::Create<&OnDisabled>());
        GameCenterManager::add_playerLoggedOutEvent(Durnex::Delegate<PlainEvent>::Create<&OnLoggedOut>());
        GameCenterManager::add_achievementsLoadedEvent(Durnex::Delegate<AchievementListEvent>::Create<&OnAchievements>());
    }
    void TearDown() override
    {
        // Swapping with a temporary releases the buffer too, where clear() would keep the static
        // list's capacity allocated after the test.
        std::vector<std::string>().swap(Heard());
        Fixture::TearDown();
    }
    // Hands over what was heard and leaves the list empty, so each check covers only the events
    // since the last Take. The order of arrival is kept, and the tests compare it.
    static std::vector<std::string> Take()
    {
        std::vector<std::string> heard;
        heard.swap(Heard());
        return heard;
    }
    // Makes one pass over the entry points in kEntryPoints. A call added twice or left out here
    // breaks the count of 3 that three passes must give.
    static void CallEveryOperation()
    {
        GameCenterBinding::AuthenticateLocalPlayer(true);
        GameCenterBinding::IsPlayerAuthenticated();
        GameCenterBinding::PlayerAlias();
        GameCenterBinding::PlayerIdentifier();
        GameCenterBinding::IsUnderage();
        GameCenterBinding::ReportAchievement(Durnex::NewString("a"), 10.0f);
        GameCenterBinding::ShowAchievements();
        GameCenterBinding::ShowCompletionBannerForAchievements();
        GameCenterBinding::ShowGameCenterViewController(0);
        GameCenterBinding::GetAchievements();
        GameCenterBinding::RetrieveFriends(false, false);
        GameCenterBinding::RetrieveRecentPlayers(false, false);
        GameCenterBinding::LoadPlayerData(Ids({"G:7"}), false, false);
        GameCenterBinding::LoadProfilePhotoForLocalPlayer();
        GameCenterBinding::GenerateIdentityVerificationSignature();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // This call and the next are deprecated, which would raise a warning at each use; they are
        // still made because their entry points are in the list as well.
        GameCenterBinding::LoadLeaderboardTitles();
        GameCenterBinding::RetrieveScoresForPlayerId(Durnex::NewString("G:7"));
#pragma GCC diagnostic pop
        GameCenterBinding::RetrieveScores(false, 2, 1, 10);
        GameCenterBinding::RetrieveAchievementMetadata();
        GameCenterBinding::EnableChallengeBanners(true, true, true);
        GameCenterBinding::LoadReceivedChallenges();
        // Ref<String>() is a null reference, not an empty string, so this pass also takes the
        // bindings through their null text arguments.
        GameCenterBinding::IssueScoreChallenge(1, 0, Ref<String>(), IdList({"G:7"}), Ref<String>());
        GameCenterBinding::SelectChallengeablePlayerIds(Durnex::NewString("a"), Ids({"G:7"}));
        GameCenterBinding::IssueAchievementChallenge(Durnex::NewString("a"), IdList({"G:7"}), Ref<String>());
    }
    // Builds a script array of the ids. A null pointer becomes a null element, which IdList below
    // has no case for: there every id goes straight to NewString.
    static GameCenterBinding::StringArrayRef Ids(std::initializer_list<const char*> ids)
    {
        GameCenterBinding::StringArrayRef array = Durnex::Array<Ref<String>>::New(static_cast<int32_t>(ids.size()));
        int32_t i = 0;
        for (const char* id : ids)
            array->Data()[i++] = id != nullptr ? Durnex::NewString(id) : Ref<String>();
        return array;
    }
    static GameCenterBinding::StringListRef IdList(std::initializer_list<const char*> ids)
    {
        GameCenterBinding::StringListRef list = Durnex::New<ScriptList<Ref<String>>>();
        for (const char* id : ids)
            list->Add(Durnex::NewString(id));
        return list;
    }
};

TEST_F(GameCenterBindingTest, OtherPlatformsGetNeutralResultsAndCallNothing)
{
    // The kit is set to accept, so a sign-in that slipped past the platform gate would be heard as
    // an event instead of passing unnoticed.
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    // The gate opens for 8 and 31, as the next test shows. The values on either side of both, 7,
    // 9, 30 and 32, catch a range check or an off-by-one; 0 and -1 cover zero and a negative.
    for (int32_t platform : {0, 7, 9, 11, 30, 32, -1})
    {
        Engine().platform = platform;
        EXPECT_FALSE(GameCenterBinding::IsPlayerAuthenticated()) << platform;
        EXPECT_FALSE(GameCenterBinding::IsUnderage()) << platform;
        Ref<String> alias = GameCenterBinding::PlayerAlias();
        // The neutral alias is an empty string object, not a null reference, so scripts can use it
        // without a check of their own.
        ASSERT_NE(alias.Get(), nullptr);
        EXPECT_EQ(Durnex::StringToUtf8(alias), "");
        EXPECT_EQ(Durnex::StringToUtf8(GameCenterBinding::PlayerIdentifier()), "");
        CallEveryOperation();
    }
    for (const char* name : kEntryPoints)
    {
        // No lookup is allowed either: on other platforms the gate has to come before the entry
        // point is resolved, not just before it is called.
        EXPECT_EQ(GameServiceEntryPointLookups(name), 0) << name;
        EXPECT_EQ(GameServiceEntryPointCalls(name), 0) << name;
    }
    // Answers arrive later than the call, so the empty list would prove nothing until they have
    // had time to come in.
    Settle();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(SocialKit::Get().Reports().empty());
}

TEST_F(GameCenterBindingTest, GatedPlatformsCallEachEntryPointFoundOnce)
{
    // Three passes on two gated platforms, returning to the first: 3 calls but 1 lookup per name
    // shows that a resolved entry point is kept when the platform value changes and changes back.
    for (int32_t platform : {8, 31, 8})
    {
        Engine().platform = platform;
        CallEveryOperation();
        // Views opened by this pass, such as the achievements view, are finished before the next
        // pass begins.
        SocialKit::Get().FinishTopView();
        SocialKit::Get().FinishTopView();
    }
    for (const char* name : kEntryPoints)
    {
        EXPECT_EQ(GameServiceEntryPointLookups(name), 1) << name;
        EXPECT_EQ(GameServiceEntryPointCalls(name), 3) << name;
    }
    // Read only after the counts are checked, since these two calls go through counted entry
    // points and would bring theirs from 3 to 4.
    EXPECT_EQ(Durnex::StringToUtf8(GameCenterBinding::PlayerAlias()), "Ada");
    EXPECT_EQ(Durnex::StringToUtf8(GameCenterBinding::PlayerIdentifier()), "G:42");
}

TEST_F(GameCenterBindingTest, SignInIsRequiredAFrameLaterThenTheKeptViewShowsAtOnce)
{
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kLoginViewOffered);
    GameCenterBinding::AuthenticateLocalPlayer(false);
    EXPECT_TRUE(Take().empty()) << "never an answer inside the call";
    EXPECT_FALSE(GameCenterBinding::IsPlayerAuthenticated());
    // The queue is empty as well, so the answer is not merely waiting for dispatch: no message is
    // posted until the kit completes in a later frame.
    EXPECT_EQ(NativeMessageQueue::Get().GetPendingCount(), 0u);
    NextFrame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"required"}));

    // With false, the first call only led to the "required" event. With true, the login view is up
    // when the call returns, with no frame in between.
    GameCenterBinding::AuthenticateLocalPlayer(true);
    ASSERT_EQ(SocialKit::Get().PresentedViews().size(), 1u);
    EXPECT_EQ(SocialKit::Get().PresentedViews()[0].kind, "login");
    SocialKit::Get().CompleteLoginView();
    Settle();
    // The achievements list follows the sign-in by itself; the test has not asked for it.
    EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated", "achievements:0"}));
    EXPECT_TRUE(GameCenterBinding::IsPlayerAuthenticated());

    SocialKit::Get().SignOut();
    Settle();
    EXPECT_EQ(Take(), (std::vector<std::string>{"loggedOut"}));
    // Asking while signed out is still answered, with an empty list, so a script waiting for the
    // event is not left hanging.
    GameCenterBinding::GetAchievements();
    Settle();
    EXPECT_EQ(Take(), (std::vector<std::string>{"achievements:0"}));
}

TEST_F(GameCenterBindingTest, SignInOutcomesReachTheirEvents)
{
    struct Case
    {
        SocialKit::SignInOutcome outcome;
        std::vector<std::string> heard;
    };
    // A disabled service raises two events, its own first and then the general failure with a
    // fixed text. Only the refusal passes on the text given to ScriptSignIn.
    const Case cases[] = {
        {SocialKit::SignInOutcome::kRefused, {"failed:The request timed out."}},
        {SocialKit::SignInOutcome::kDisabled, {"disabled", "failed:Game Center is disabled"}},
        {SocialKit::SignInOutcome::kAccepted, {"authenticated", "achievements:0"}},
    };
    for (const Case& c : cases)
    {
        // Each case starts afresh. Without clearing the host, the second case would see {0, 0}
        // where exactly one resume request is expected. The handlers from SetUp stay subscribed
        // across the reset.
        ResetGameServicePackage();
        FakeGameServiceHost::Clear();
        SocialKit::Get().ScriptSignIn(c.outcome, "The request timed out.");
        GameCenterBinding::AuthenticateLocalPlayer(true);
        EXPECT_TRUE(Take().empty());
        Settle();
        EXPECT_EQ(Take(), c.heard);
        EXPECT_EQ(FakeGameServiceHost::PauseRequests(), (std::vector<int32_t>{0})) << "each outcome resumes the engine";
    }
}

void OnScoreFinished(Ref<String> text) { Heard().push_back("scoreFinished:" + Durnex::StringToUtf8(text)); }
void OnScoreFailed(Ref<String> text) { Heard().push_back("scoreFailed:" + Durnex::StringToUtf8(text)); }

TEST_F(GameCenterBindingTest, ScoreReportsAnswerWithTheLeaderboardEvenWhenTheyFail)
{
    GameCenterManager::add_reportScoreFinishedEvent(Durnex::Delegate<TextEvent>::Create<&OnScoreFinished>());
    GameCenterManager::add_reportScoreFailedEvent(Durnex::Delegate<TextEvent>::Create<&OnScoreFailed>());
    // 9000000000 is more than 32 bits can hold, so a narrowed score would show up as a different
    // value. The context in the next call is the largest 64-bit unsigned value, for the same
    // reason.
    GameCenterBinding::ReportScore(9000000000LL, Durnex::NewString("board.time"));
    GameCenterBinding::ReportScore(-5, Ref<String>(), 18446744073709551615ULL);
    Settle();
    // The second report had a null leaderboard: it is still answered, with nothing after the
    // colon.
    EXPECT_EQ(Take(), (std::vector<std::string>{"scoreFinished:board.time", "scoreFinished:"}));
    std::vector<SocialKit::Score> scores = SocialKit::Get().Scores();
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0].value, 9000000000LL);
    EXPECT_EQ(scores[0].context, 0u) << "the short form's context";
    EXPECT_EQ(scores[1].leaderboard, "") << "a null leaderboard is not given";
    EXPECT_EQ(scores[1].context, 18446744073709551615ULL);

    SocialKit::Get().SetError(SocialKit::kOpReportScores, "Network down.");
    GameCenterBinding::ReportScore(1, Durnex::NewString("board.time"));
    Settle();
    // The event carries the leaderboard, not the kit's "Network down.", so a script can tell which
    // report failed but not why from this text.
    EXPECT_EQ(Take(), (std::vector<std::string>{"scoreFailed:board.time"}));
}

// Adds one line per record, with the percent as std::to_string prints it: 50 becomes "50.000000".
// The check builds its expected text the same way.
void OnAchievementPercents(Ref<ScriptList<Ref<GameCenterAchievementRecord>>> list)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        Heard().push_back(Durnex::StringToUtf8(list->get_Item(i)->identifier) + ":" +
                          std::to_string(list->get_Item(i)->percentComplete));
}

TEST_F(GameCenterBindingTest, AnAchievementPercentThatIsNoNumberIsLoggedAndNeverReachesThePackage)
{
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    GameCenterBinding::AuthenticateLocalPlayer(true);
    GameCenterBinding::ReportAchievement(Durnex::NewString("kills"), 50.0f);
    Settle();
    // Drops the events of the sign-in, so that the last check sees only the list asked for below.
    Take();
    for (float refused : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()})
        GameCenterBinding::ReportAchievement(Durnex::NewString("kills"), refused);
    // The one call is the 50 percent report. NaN and both infinities are stopped before the entry
    // point, and each leaves a log line, which makes the 3 counted next.
    EXPECT_EQ(GameServiceEntryPointCalls("_gcsReportAchievement"), 1);
    EXPECT_EQ(m_Log->CountContaining("Game Center: the achievement \"kills\" is not reported"), 3u);
    // The package still holds the progress it was given.
    GameCenterManager::add_achievementsLoadedEvent(
        Durnex::Delegate<AchievementListEvent>::Create<&OnAchievementPercents>());
    GameCenterBinding::GetAchievements();
    Settle();
    // Both handlers hear the same event in the order they were added: first the count from SetUp's
    // handler, then the record.
    EXPECT_EQ(Take(), (std::vector<std::string>{"achievements:1", "kills:" + std::to_string(50.0f)}));
    ASSERT_EQ(SocialKit::Get().Reports().size(), 1u);
    EXPECT_EQ(SocialKit::Get().Reports()[0].percent, 50.0);
}

TEST_F(GameCenterBindingTest, NotificationBannerCompletionOnlyLogs)
{
    GameCenterBinding::ShowNotificationBanner(Durnex::NewString("Well done"), Ref<String>(), 2.5f);
    ASSERT_EQ(SocialKit::Get().Banners().size(), 1u);
    EXPECT_EQ(SocialKit::Get().Banners()[0].title, "Well done");
    EXPECT_EQ(SocialKit::Get().Banners()[0].duration, 2.5f);
    // Nothing is logged while the banner is only shown; the line appears once the completion has
    // been delivered by Settle.
    EXPECT_TRUE(m_Log->Messages().empty());
    Settle();
    EXPECT_EQ(m_Log->Messages(), (std::vector<std::string>{"GKNotificationBanner completed"}));
    // The completion has no script event among those subscribed here, so the log is the only trace
    // of it.
    EXPECT_TRUE(Take().empty());
}

TEST_F(GameCenterBindingTest, AchievementsViewPausesUntilFinished)
{
    GameCenterBinding::ShowAchievements();
    // The pause is requested inside the call, without a frame passing, so the engine does not run
    // on beneath the view.
    EXPECT_EQ(FakeGameServiceHost::PauseRequests(), (std::vector<int32_t>{1}));
    ASSERT_EQ(SocialKit::Get().PresentedViews().size(), 1u);
    EXPECT_EQ(SocialKit::Get().PresentedViews()[0].viewState, 1);
    EXPECT_EQ(SocialKit::Get().PresentedViews()[0].requestedTimeScope, 2);
    SocialKit::Get().FinishTopView();
    // Finishing the view resumes the engine at once as well. The list holds the whole history, so
    // {1, 0} also rules out a repeated pause or resume.
    EXPECT_EQ(FakeGameServiceHost::PauseRequests(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(SocialKit::Get().DismissCount(), 1);
    EXPECT_FALSE(SocialKit::Get().IsShowingView());
}
} // namespace
} // namespace GameServicesTest::GameCenterBindingTests
