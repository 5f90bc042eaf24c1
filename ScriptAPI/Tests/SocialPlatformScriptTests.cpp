// The social platform's script side on the player's start-up: the records
// and transfer records, GameCenterPlatform's operations and the entry points
// the native side calls, and the whole road of a sign-in through the social
// kit stand-in, its worker thread, the callback queue and the real player
// loop. The platform's internal calls are bound here to the bridge's actions.
#include <cstddef>
#include <limits>
#include "Platform/SocialKit/SocialKit.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Social/GameCenterBridge.h"
#include "Runtime/Social/GameCenterCallbacks.h"
#include "Runtime/Social/GameCenterTransferRecords.h"
#include "Runtime/Social/TestSupport/PlayerPhotoFile.h"
#include "ScriptAPI/GameCenterPlatform.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace SocialPlatformScriptTests
{
using namespace SceneTest;
namespace SP = OrvelEngine::SocialPlatforms;
namespace GC = OrvelEngine::SocialPlatforms::GameCenter;

namespace
{
// ---- The platform's internal calls, bound to the bridge ---------------------------
struct SocialNatives
{
    static inline int s_NativeCalls = 0;

    static void Authenticate() { ++s_NativeCalls, GameCenterNativeState::Get().Authenticate(); }
    static bool Authenticated() { return GameCenterNativeState::Get().IsAuthenticated(); }
    static System::String* UserName() { return NewScriptString(GameCenterNativeState::Get().UserName().c_str()); }
    static System::String* UserID() { return NewScriptString(GameCenterNativeState::Get().UserID().c_str()); }
    static bool Underage() { return GameCenterNativeState::Get().IsUnderage(); }
    static System::Object* UserImage() { return GameCenterNativeState::Get().UserImage(); }
    static void LoadFriends() { ++s_NativeCalls, GameCenterNativeState::Get().LoadFriends(); }
    static void LoadAchievementDescriptions() { ++s_NativeCalls, GameCenterBridge::LoadAchievementDescriptions(); }
    static void LoadAchievements() { ++s_NativeCalls, GameCenterBridge::LoadAchievements(); }
    static void ReportProgress(System::String* id, double percent)
    {
        ++s_NativeCalls;
        GameCenterBridge::ReportProgress(ScriptStringToUtf8(id).c_str(), percent);
    }
    static void ReportScore(int64_t score, System::String* id)
    {
        ++s_NativeCalls;
        GameCenterBridge::ReportScore(score, ScriptStringToUtf8(id).c_str());
    }
    static void LoadScores(System::String* id) { ++s_NativeCalls, GameCenterBridge::LoadCategoryScores(ScriptStringToUtf8(id).c_str()); }
    static void ShowAchievementsUI() { GameCenterBridge::ShowAchievementsUI(); }
    static void ShowLeaderboardUI() { GameCenterBridge::ShowLeaderboardUI(nullptr, 2); }
    static void LoadUsers(System::Array* ids) { ++s_NativeCalls, GameCenterBridge::LoadUsers(GameCenterBridge::ScriptStringsToVector(ids)); }
    static void ResetAllAchievements() { GameCenterBridge::ResetAllAchievements(); }
    static void ShowDefaultAchievementBanner(bool value) { GameCenterBridge::SetShowDefaultAchievementBanner(value); }
    static void ShowSpecificLeaderboardUI(System::String* id, int32_t scope)
    {
        GameCenterBridge::ShowLeaderboardUI(ScriptStringToUtf8(id).c_str(), scope);
    }
    static GameCenterLeaderboard* Record(System::Object* self)
    {
        return static_cast<GameCenterLeaderboard*>(static_cast<GC::GcLeaderboard*>(self)->m_InternalLeaderboard);
    }
    static void BoardLoadScores(System::Object* self, System::String* id, int32_t from, int32_t count, int32_t scope, int32_t time)
    {
        ++s_NativeCalls;
        auto* board = static_cast<GC::GcLeaderboard*>(self);
        if (board->m_InternalLeaderboard == nullptr)
            board->m_InternalLeaderboard = GameCenterBridge::NewRangeLeaderboard(self);
        GameCenterBridge::LoadLeaderboard(Record(self), ScriptStringToUtf8(id).c_str(), from, count, scope, time);
    }
    static void BoardLoadScoresWithUsers(System::Object* self, System::String* id, int32_t time, System::Array* ids)
    {
        ++s_NativeCalls;
        auto* board = static_cast<GC::GcLeaderboard*>(self);
        if (board->m_InternalLeaderboard == nullptr)
            board->m_InternalLeaderboard = GameCenterBridge::NewPlayersLeaderboard(self, GameCenterBridge::ScriptStringsToVector(ids));
        GameCenterBridge::LoadLeaderboardForPlayers(Record(self), ScriptStringToUtf8(id).c_str(), time);
    }
    static bool BoardLoading(System::Object* self) { return GameCenterBridge::IsLoading(Record(self)); }
    static void BoardDispose(System::Object* self)
    {
        GameCenterBridge::DisposeLeaderboard(Record(self));
        static_cast<GC::GcLeaderboard*>(self)->m_InternalLeaderboard = nullptr;
    }

    static void Register()
    {
#define SOCIAL_CALL(member, body) RegisterInternalCall("OrvelEngine.SocialPlatforms.GameCenter." member, &body)
        SOCIAL_CALL("GameCenterPlatform::Internal_Authenticate", Authenticate);
        SOCIAL_CALL("GameCenterPlatform::Internal_Authenticated", Authenticated);
        SOCIAL_CALL("GameCenterPlatform::Internal_UserName", UserName);
        SOCIAL_CALL("GameCenterPlatform::Internal_UserID", UserID);
        SOCIAL_CALL("GameCenterPlatform::Internal_Underage", Underage);
        SOCIAL_CALL("GameCenterPlatform::Internal_UserImage", UserImage);
        SOCIAL_CALL("GameCenterPlatform::Internal_LoadFriends", LoadFriends);
        SOCIAL_CALL("GameCenterPlatform::Internal_LoadAchievementDescriptions", LoadAchievementDescriptions);
        SOCIAL_CALL("GameCenterPlatform::Internal_LoadAchievements", LoadAchievements);
        SOCIAL_CALL("GameCenterPlatform::Internal_ReportProgress", ReportProgress);
        SOCIAL_CALL("GameCenterPlatform::Internal_ReportScore", ReportScore);
        SOCIAL_CALL("GameCenterPlatform::Internal_LoadScores", LoadScores);
        SOCIAL_CALL("GameCenterPlatform::Internal_ShowAchievementsUI", ShowAchievementsUI);
        SOCIAL_CALL("GameCenterPlatform::Internal_ShowLeaderboardUI", ShowLeaderboardUI);
        SOCIAL_CALL("GameCenterPlatform::Internal_LoadUsers", LoadUsers);
        SOCIAL_CALL("GameCenterPlatform::Internal_ResetAllAchievements", ResetAllAchievements);
        SOCIAL_CALL("GameCenterPlatform::Internal_ShowDefaultAchievementBanner", ShowDefaultAchievementBanner);
        SOCIAL_CALL("GameCenterPlatform::Internal_ShowSpecificLeaderboardUI", ShowSpecificLeaderboardUI);
        SOCIAL_CALL("GcLeaderboard::Internal_LoadScores", BoardLoadScores);
        SOCIAL_CALL("GcLeaderboard::Internal_LoadScoresWithUsers", BoardLoadScoresWithUsers);
        SOCIAL_CALL("GcLeaderboard::Loading", BoardLoading);
        SOCIAL_CALL("GcLeaderboard::Dispose", BoardDispose);
#undef SOCIAL_CALL
    }
};

// What the scripts' callbacks received.
struct SocialAnswers
{
    static inline std::vector<std::string> s_Answers;
    static inline bool s_OnMainThread = true;
    static inline bool s_Attached = false;

    static void Note(std::string answer)
    {
        s_OnMainThread = CurrentThreadIsMainThread();
        s_Attached = CurrentScriptThread() != nullptr;
        s_Answers.push_back(std::move(answer));
    }
    static void OnBool(bool value) { Note(value ? "true" : "false"); }
    static void OnProfiles(Ref<GC::ProfileArray> list) { Note("profiles " + std::to_string(Durnex::ArrayLength(list.Get()))); }
    static void OnDescriptions(Ref<GC::DescriptionArray> list)
    {
        Note("descriptions " + std::to_string(Durnex::ArrayLength(list.Get())));
    }
    static void OnAchievements(Ref<GC::AchievementArray> list)
    {
        Note("achievements " + std::to_string(Durnex::ArrayLength(list.Get())));
    }
    static void OnScores(Ref<GC::ScoreArray> list) { Note("scores " + std::to_string(Durnex::ArrayLength(list.Get()))); }
};

// The last player list a users callback got.
struct Seen
{
    static inline System::Object* s_Last = nullptr;
    static void On(Ref<GC::ProfileArray> list) { s_Last = list.Get(); }
};

Ref<GC::BoolCallback> BoolAnswer()
{
    return GC::BoolCallback::Create<&SocialAnswers::OnBool>();
}

class SocialPlatformTest : public Fixture
{
protected:
    void SetUp() override
    {
        SocialKit::Get().Reset();
        SocialAnswers::s_Answers.clear();
        SocialNatives::s_NativeCalls = 0;
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        SocialNatives::Register();
    }
    void TearDown() override
    {
        ClearGameCenterCallbacks();
        SocialKit::Get().Reset();
        std::vector<std::string>().swap(SocialAnswers::s_Answers);
        Fixture::TearDown();
    }
    static SocialKit& Kit() { return SocialKit::Get(); }
    static Ref<GC::GameCenterPlatform> Platform() { return Durnex::New<GC::GameCenterPlatform>(); }
    // The kit's completions and then every queued answer, one per drain.
    static void Settle()
    {
        for (int turn = 0; turn < 4; ++turn)
            Kit().PumpCompletions();
        while (PendingGameCenterCallbackCount() > 0)
            DeliverQueuedGameCenterCallback();
    }
    void SignIn()
    {
        Kit().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
        Script([] { Platform()->Authenticate(nullptr, BoolAnswer()); });
        Settle();
        ASSERT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"true"});
        SocialAnswers::s_Answers.clear();
        SocialNatives::s_NativeCalls = 0;
    }
};

// ---- Records and transfer records -------------------------------------------------------

TEST_F(SocialPlatformTest, ScoresRoundTripThroughTheirTwoHalves)
{
    const int64_t values[] = {int64_t(1) << 31, -1, 0, 1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                              (int64_t(1) << 32) + 1, -(int64_t(1) << 31)};
    for (int64_t value : values)
    {
        GcScoreDataFields native{};
        SplitGcScoreValue(value, native);
        GC::GcScoreData record{};
        record.valueLow = native.valueLow;
        record.valueHigh = native.valueHigh;
        EXPECT_EQ(record.Value(), value);
        Script([&] { EXPECT_EQ(record.ToScore()->get_value(), value); });
    }
}

TEST_F(SocialPlatformTest, OnlyFriendFlagOneIsAFriendAndOtherFlagsCountAnyNonZero)
{
    struct Case
    {
        int32_t flag;
        bool isFriend;
        bool set;
    };
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {-1, false, true}};
    for (const Case& c : cases)
        Script([&] {
            GC::GcUserProfileData player{};
            player.isFriend = c.flag;
            EXPECT_EQ(player.ToUserProfile()->get_isFriend(), c.isFriend) << c.flag;
            EXPECT_EQ(player.ToUserProfile()->get_state(), 3);
            GC::GcAchievementData achievement{};
            achievement.completed = c.flag;
            achievement.hidden = c.flag;
            EXPECT_EQ(achievement.ToAchievement()->get_completed(), c.set) << c.flag;
            EXPECT_EQ(achievement.ToAchievement()->get_hidden(), c.set) << c.flag;
            GC::GcAchievementDescriptionData description{};
            description.hidden = c.flag;
            EXPECT_EQ(description.ToAchievementDescription()->get_hidden(), c.set) << c.flag;
        });
}

TEST_F(SocialPlatformTest, RecordDatesCountSecondsFrom1970WithoutATimeZone)
{
    struct Case
    {
        int32_t seconds;
        const char* text;
    };
    const Case cases[] = {{0, "1970-01-01 00:00:00"},
                          {86399, "1970-01-01 23:59:59"},
                          {-1, "1969-12-31 23:59:59"},
                          {-86400 * 365, "1969-01-01 00:00:00"},
                          {std::numeric_limits<int32_t>::max(), "2038-01-19 03:14:07"},
                          {std::numeric_limits<int32_t>::min(), "1901-12-13 20:45:52"}};
    for (const Case& c : cases)
        Script([&] {
            GC::GcScoreData score{};
            score.date = c.seconds;
            EXPECT_EQ(Durnex::StringToUtf8(score.ToScore()->get_date().ToString()), c.text) << c.seconds;
            GC::GcAchievementData achievement{};
            achievement.lastReportedDate = c.seconds;
            EXPECT_EQ(Durnex::StringToUtf8(achievement.ToAchievement()->get_lastReportedDate().ToString()), c.text);
        });
}

TEST_F(SocialPlatformTest, AddToArrayOutsideTheArrayLogsAndStoresNothing)
{
    struct Case
    {
        int32_t index;
        bool stored;
    };
    const Case cases[] = {{-1, false}, {3, false}, {0, true}, {2, true}, {std::numeric_limits<int32_t>::min(), false}};
    for (const Case& c : cases)
    {
        m_Log.emplace();
        Script([&] {
            Ref<GC::ProfileArray> array = GC::ProfileArray::New(3);
            GC::GcUserProfileData player{};
            player.userName = S("Ann");
            player.AddToArray(array, c.index);
            int stored = 0;
            for (int32_t i = 0; i < 3; ++i)
                stored += array->Data()[i].Get() != nullptr ? 1 : 0;
            EXPECT_EQ(stored, c.stored ? 1 : 0) << c.index;
        });
        EXPECT_EQ(m_Log->CountContaining("outside the player list"), c.stored ? 0u : 1u) << c.index;
    }
    Ref<GC::ProfileArray> none;
    GC::GcUserProfileData player{};
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { player.AddToArray(none, 0); })), "System.NullReferenceException");
}

TEST_F(SocialPlatformTest, NewRecordsCarryTheirDefaults)
{
    Script([] {
        Ref<SP::SocialLeaderboard> board = Platform()->CreateLeaderboard();
        EXPECT_EQ(board->get_range().from, 1);
        EXPECT_EQ(board->get_range().count, 10);
        EXPECT_EQ(board->get_userScope(), 0);
        EXPECT_EQ(board->get_timeScope(), 2);
        EXPECT_FALSE(board->get_loading());
        EXPECT_EQ(board->get_maxRange(), 0u);
        EXPECT_EQ(Durnex::ArrayLength(board->get_scores().Get()), 0);
        EXPECT_EQ(Durnex::ArrayLength(board->GetUserFilter().Get()), 0);
        EXPECT_EQ(Durnex::StringToUtf8(board->get_title()), Durnex::StringToUtf8(board->get_id()));
        EXPECT_EQ(board->get_localUserScore()->get_rank(), -1);
        EXPECT_EQ(Durnex::StringToUtf8(board->get_localUserScore()->get_formattedValue()), "");

        Ref<SP::SocialUserProfile> profile = Durnex::New<SP::SocialUserProfile>();
        EXPECT_EQ(Durnex::StringToUtf8(profile->get_id()), SP::kPlaceholderId);
        EXPECT_EQ(profile->get_state(), 3);
        EXPECT_FALSE(profile->get_isFriend());
        ASSERT_TRUE(static_cast<bool>(profile->get_image()));
        EXPECT_EQ(profile->get_image()->get_width(), 32);
        EXPECT_EQ(profile->get_image()->get_height(), 32);

        Ref<SP::SocialAchievement> achievement = Platform()->CreateAchievement();
        EXPECT_EQ(achievement->get_lastReportedDate().get_Ticks(), 0);
        EXPECT_EQ(achievement->get_percentCompleted(), 0.0);
        EXPECT_FALSE(achievement->get_completed());
    });
}

TEST_F(SocialPlatformTest, TextFormsNameEachRecordsFields)
{
    Script([] {
        GC::GcScoreData score{};
        score.category = S("board");
        score.valueLow = 42;
        score.playerID = S("G:9");
        score.rank = 3;
        const std::string scoreText = Durnex::StringToUtf8(score.ToScore()->ToString());
        for (const char* part : {"'3'", "'42'", "'board'", "'G:9'", "1970-01-01 00:00:00"})
            EXPECT_NE(scoreText.find(part), std::string::npos) << scoreText << " lacks " << part;
        GC::GcUserProfileData player{};
        player.userName = S("Ann");
        player.userID = S("G:2");
        player.isFriend = 1;
        EXPECT_EQ(Durnex::StringToUtf8(player.ToUserProfile()->ToString()), "G:2 - Ann - True - 3");
        const std::string boardText = Durnex::StringToUtf8(Platform()->CreateLeaderboard()->ToString());
        EXPECT_NE(boardText.find("Range: [1,10]"), std::string::npos) << boardText;
    });
}

TEST_F(SocialPlatformTest, TheTransferRecordsHaveTheBridgesLayout)
{
    EXPECT_EQ(sizeof(GC::GcScoreData), sizeof(GcScoreDataFields));
    EXPECT_EQ(offsetof(GC::GcScoreData, rank), offsetof(GcScoreDataFields, rank));
    EXPECT_EQ(offsetof(GC::GcScoreData, playerID), offsetof(GcScoreDataFields, playerID));
    EXPECT_EQ(sizeof(GC::GcAchievementData), sizeof(GcAchievementDataFields));
    EXPECT_EQ(offsetof(GC::GcAchievementData, lastReportedDate), offsetof(GcAchievementDataFields, lastReportedDate));
    EXPECT_EQ(sizeof(GC::GcAchievementDescriptionData), sizeof(GcAchievementDescriptionDataFields));
    EXPECT_EQ(offsetof(GC::GcAchievementDescriptionData, points), offsetof(GcAchievementDescriptionDataFields, points));
    EXPECT_EQ(sizeof(GC::GcUserProfileData), sizeof(GcUserProfileDataFields));
    EXPECT_EQ(offsetof(GC::GcUserProfileData, image), offsetof(GcUserProfileDataFields, image));
}

TEST_F(SocialPlatformTest, PlayerIdListsReachTheKitAsTextsWithNullsEmpty)
{
    EXPECT_TRUE(GameCenterBridge::ScriptStringsToVector(nullptr).empty());
    Script([] {
        Ref<GC::StringArray> ids = GC::StringArray::New(3);
        ids->Data()[0] = S("G:1");
        ids->Data()[2] = S("G:\xC3\xA9");
        EXPECT_EQ(GameCenterBridge::ScriptStringsToVector(ids.Get()), (std::vector<std::string>{"G:1", "", "G:\xC3\xA9"}));
    });
}

// ---- The platform ------------------------------------------------------------------------

TEST_F(SocialPlatformTest, SignedOutOperationsAnswerAtOnceAndReachNothingNative)
{
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* answer;
    };
    const Case cases[] = {
        {"ReportScore", [] { Platform()->ReportScore(5, S("board"), BoolAnswer()); }, "false"},
        {"ReportProgress", [] { Platform()->ReportProgress(S("a"), 50, BoolAnswer()); }, "false"},
        {"LoadUsers", [] { Platform()->LoadUsers(GC::StringArray::New(1), GC::ProfilesCallback::Create<&SocialAnswers::OnProfiles>()); },
         "profiles 0"},
        {"LoadAchievementDescriptions",
         [] { Platform()->LoadAchievementDescriptions(GC::DescriptionsCallback::Create<&SocialAnswers::OnDescriptions>()); },
         "descriptions 0"},
        {"LoadAchievements", [] { Platform()->LoadAchievements(GC::AchievementsCallback::Create<&SocialAnswers::OnAchievements>()); },
         "achievements 0"},
        {"LoadScores", [] { Platform()->LoadScores(S("board"), GC::ScoresCallback::Create<&SocialAnswers::OnScores>()); }, "scores 0"},
        {"LoadScores(board)", [] { Platform()->LoadLeaderboardScores(Platform()->CreateLeaderboard(), BoolAnswer()); }, "false"},
    };
    for (const Case& c : cases)
    {
        SocialAnswers::s_Answers.clear();
        m_Log.emplace();
        Script(c.call);
        EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{c.answer}) << c.what;
        EXPECT_EQ(m_Log->CountContaining("is not signed in"), 1u) << c.what;
    }
    Script([] { EXPECT_FALSE(Platform()->IsLoading(Platform()->CreateLeaderboard())); });
    EXPECT_EQ(SocialNatives::s_NativeCalls, 0);
    EXPECT_TRUE(Kit().Scores().empty());
    Settle();
    EXPECT_EQ(SocialAnswers::s_Answers.size(), 1u) << "nothing answers later either";
}

TEST_F(SocialPlatformTest, TwoLoadsOfOneLeaderboardAddTwoEntriesAndIsLoadingAnswersTheFirst)
{
    Kit().StoreLeaderboard({"board", "Board"});
    Kit().StoreScore({"board", "G:1", 7, 0, 10, 0, ""});
    SignIn();
    Ref<SP::SocialLeaderboard> board;
    Script([&] {
        board = Platform()->CreateLeaderboard();
        board->set_id(S("board"));
        Platform()->LoadLeaderboardScores(board, BoolAnswer());
    });
    Settle(); // the first load is done
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"true"});
    Script([&] {
        Platform()->LoadLeaderboardScores(board, BoolAnswer());
        EXPECT_EQ(GC::GameCenterPlatform::m_GcBoards->get_Count(), 2);
        EXPECT_TRUE(GC::GameCenterPlatform::m_GcBoards->get_Item(1)->Loading());
        EXPECT_FALSE(Platform()->IsLoading(board)) << "the first, finished entry answers";
        EXPECT_EQ(board->get_scores()->get_Length(), 1);
        EXPECT_EQ(Durnex::StringToUtf8(board->get_title()), "Board");
        EXPECT_EQ(board->get_maxRange(), 1u);
        EXPECT_EQ(board->get_localUserScore()->get_value(), 7);
    });
    Settle();
}

TEST_F(SocialPlatformTest, ALeaderboardWithAUserFilterAsksForThosePlayers)
{
    Kit().StoreLeaderboard({"board", "Board"});
    Kit().StoreScore({"board", "G:1", 7, 0, 10, 0, ""});
    Kit().StoreScore({"board", "G:2", 9, 0, 10, 0, ""});
    SignIn();
    Ref<SP::SocialLeaderboard> board;
    Script([&] {
        board = Platform()->CreateLeaderboard();
        board->set_id(S("board"));
        Ref<GC::StringArray> filter = GC::StringArray::New(1);
        filter->Data()[0] = S("G:1");
        board->SetUserFilter(filter);
        Platform()->LoadLeaderboardScores(board, BoolAnswer());
    });
    Settle();
    Script([&] {
        ASSERT_EQ(board->get_scores()->get_Length(), 1);
        EXPECT_EQ(Durnex::StringToUtf8(board->get_scores()->Data()[0]->get_userID()), "G:1");
    });
    EXPECT_EQ(ClassNameOf(RaisedBy([] { Platform()->LoadLeaderboardScores(S("not a board"), BoolAnswer()); })),
              "System.InvalidCastException");
}

TEST_F(SocialPlatformTest, ClearFriendsKeepsAnArrayOfTheSameLengthAndReplacesAnotherOne)
{
    Script([] {
        GC::GameCenterPlatform::ClearFriends(2);
        GC::GcUserProfileData ann{};
        ann.userName = S("Ann");
        GC::GameCenterPlatform::SetFriends(ann, 0);
        GC::GameCenterPlatform::SetFriends(ann, 1);
        Ref<GC::ProfileArray> before = GC::GameCenterPlatform::s_friends;
        GC::GameCenterPlatform::ClearFriends(2);
        EXPECT_EQ(GC::GameCenterPlatform::s_friends.Get(), before.Get());
        EXPECT_EQ(Durnex::StringToUtf8(GC::GameCenterPlatform::s_friends->Data()[1]->get_userName()), "Ann");
        GC::GameCenterPlatform::ClearFriends(3);
        EXPECT_NE(GC::GameCenterPlatform::s_friends.Get(), before.Get());
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(GC::GameCenterPlatform::s_friends->Data()[i].Get(), nullptr);
    });
}

TEST_F(SocialPlatformTest, OnlyAnAuthenticateResultOfOneIsASuccessAndTheSlotIsNeverCleared)
{
    Script([] { Platform()->Authenticate(nullptr, BoolAnswer()); });
    SocialAnswers::s_Answers.clear(); // signed out: false at once
    for (int32_t result : {1, 2, 0, -1, 1})
        Script([&] { GC::GameCenterPlatform::AuthenticateCallbackWrapper(result); });
    EXPECT_EQ(SocialAnswers::s_Answers, (std::vector<std::string>{"true", "false", "false", "false", "true"}));
}

TEST_F(SocialPlatformTest, TheUsersCallbackGetsTheSameArrayThatLaterClearsMayKeep)
{
    SignIn();
    Script([] {
        Platform()->LoadUsers(GC::StringArray::New(0), GC::ProfilesCallback::Create<&Seen::On>());
        GC::GameCenterPlatform::ClearUsers(1);
    });
    Settle();
    Script([] {
        EXPECT_EQ(Seen::s_Last, GC::GameCenterPlatform::s_users.Get());
        GC::GameCenterPlatform::ClearUsers(1);
        EXPECT_EQ(Seen::s_Last, GC::GameCenterPlatform::s_users.Get());
    });
    Seen::s_Last = nullptr;
}

TEST_F(SocialPlatformTest, DescriptionIndexesOutsideTheListRaiseOrLog)
{
    Script([] { GC::GameCenterPlatform::ClearAchievementDescriptions(1); });
    GC::GcAchievementDescriptionData description{};
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { GC::GameCenterPlatform::SetAchievementDescription(description, 1); })),
              "System.IndexOutOfRangeException");
    Script([] { GC::GameCenterPlatform::SetAchievementDescriptionImage(nullptr, -1); });
    EXPECT_EQ(m_Log->CountContaining("outside the description list"), 1u);
    Script([] { GC::GameCenterPlatform::SetUserImageAt(GC::GameCenterPlatform::s_users, nullptr, 5); });
    EXPECT_EQ(m_Log->CountContaining("outside the player list"), 1u);
}

TEST_F(SocialPlatformTest, NoFriendsOrAFailedFriendLoadKeepTheFriendsTheScriptsHave)
{
    Kit().StorePlayer({"G:2", "Ann", "", true, {}});
    SignIn();
    // The friends land on the local user only once it exists.
    Script([] { Platform()->LoadFriends(Platform()->get_localUser(), BoolAnswer()); });
    Settle();
    Ref<GC::ProfileArray> friends;
    Script([&] {
        friends = Platform()->get_localUser()->get_friends();
        ASSERT_EQ(friends->get_Length(), 1);
        EXPECT_EQ(Durnex::StringToUtf8(friends->Data()[0]->get_userName()), "Ann");
    });
    Kit().SetError(SocialKit::kOpLoadFriends, "offline");
    Script([] { Platform()->LoadFriends(nullptr, BoolAnswer()); });
    Settle();
    EXPECT_EQ(SocialAnswers::s_Answers, (std::vector<std::string>{"true", "true"}));
    Script([&] { EXPECT_EQ(Platform()->get_localUser()->get_friends().Get(), friends.Get()); });
}

TEST_F(SocialPlatformTest, BelowSystemFivePlayersCarryBlankTexturesAndNoPhotoIsLoaded)
{
    Kit().SetSystemVersion("4.3");
    Kit().StorePlayer({"G:2", "Ann", "", true, SocialTest::RedGreenPhotoFile()});
    SignIn();
    Script([] { Platform()->LoadUsers(GC::StringArray::New(0), GC::ProfilesCallback::Create<&SocialAnswers::OnProfiles>()); });
    Settle();
    SocialAnswers::s_Answers.clear();
    Script([] {
        Ref<GC::StringArray> ids = GC::StringArray::New(1);
        ids->Data()[0] = S("G:2");
        Platform()->LoadUsers(ids, GC::ProfilesCallback::Create<&SocialAnswers::OnProfiles>());
    });
    Settle();
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"profiles 1"});
    Script([] {
        Ref<SP::SocialUserProfile> ann = GC::GameCenterPlatform::s_users->Data()[0];
        ASSERT_TRUE(static_cast<bool>(ann->get_image()));
        EXPECT_EQ(ann->get_image()->get_width(), 76);
        EXPECT_EQ(ann->get_image()->get_height(), 76);
    });
}

TEST_F(SocialPlatformTest, RecordsAndThePlatformAreSeenThroughTheirInterfaces)
{
    for (const std::string& line : m_StartupMessages)
        EXPECT_EQ(line.find("does not implement"), std::string::npos) << line;
    Durnex::Image* engine = Durnex::FindOpenImage("OrvelEngine.dll");
    const std::pair<const char*, const char*> pairs[] = {
        {"SocialUserProfile", "ISocialUserProfile"},
        {"SocialLocalUser", "ISocialLocalUser"},
        {"SocialLocalUser", "ISocialUserProfile"},
        {"SocialAchievement", "ISocialAchievement"},
        {"SocialAchievementDescription", "ISocialAchievementDescription"},
        {"SocialScore", "ISocialScore"},
        {"SocialLeaderboard", "ISocialLeaderboard"},
    };
    for (const auto& [className, interfaceName] : pairs)
    {
        Durnex::Class* klass = Durnex::FindClass(engine, "OrvelEngine.SocialPlatforms", className);
        Durnex::Class* face = Durnex::FindClass(engine, "OrvelEngine.SocialPlatforms", interfaceName);
        ASSERT_NE(klass, nullptr) << className;
        ASSERT_NE(face, nullptr) << interfaceName;
        EXPECT_TRUE(Durnex::ClassDerivesFrom(klass, face)) << className << " " << interfaceName;
    }
    // A script holding only the service interface reaches the platform.
    Durnex::Class* service = Durnex::FindClass(engine, "OrvelEngine.SocialPlatforms", "ISocialService");
    ASSERT_NE(service, nullptr);
    const Durnex::Method* reportScore = Durnex::FindMethod(service, "ReportScore", 3, 0);
    ASSERT_NE(reportScore, nullptr);
    Ref<GC::GameCenterPlatform> platform = Platform();
    int64_t score = 5;
    Ref<System::String> board = S("board");
    Ref<GC::BoolCallback> callback = BoolAnswer();
    void* arguments[] = {&score, board.Get(), callback.Get()};
    System::Object* raised = nullptr;
    Durnex::Invoke(reportScore, platform.Get(), arguments, &raised);
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"false"});
}

TEST_F(SocialPlatformTest, TheLocalUserIsFilledOnceAndABoardThatNeverLoadedIsNotLoading)
{
    Kit().SetLocalPlayer("Ann", "G:7", true);
    SignIn();
    Script([] {
        Ref<SP::SocialLocalUser> user = Platform()->get_localUser();
        EXPECT_EQ(Durnex::StringToUtf8(user->get_userName()), "Ann");
        EXPECT_TRUE(user->get_underage());
    });
    Kit().SetLocalPlayer("Bo", "G:8", false);
    Script([] {
        Ref<SP::SocialLocalUser> user = Platform()->get_localUser();
        EXPECT_EQ(Durnex::StringToUtf8(user->get_userName()), "Ann") << "not refreshed while its id is not the placeholder";
        Ref<GC::GcLeaderboard> never = Durnex::New<GC::GcLeaderboard>(Platform()->CreateLeaderboard());
        EXPECT_FALSE(never->Loading());
    });
}

TEST_F(SocialPlatformTest, AFriendLoadWithoutFriendsAnswersYesAndLeavesTheArray)
{
    SignIn();
    Ref<GC::ProfileArray> before;
    Script([&] {
        GC::GameCenterPlatform::ClearFriends(1);
        before = GC::GameCenterPlatform::s_friends;
        Platform()->LoadFriends(Platform()->get_localUser(), BoolAnswer());
    });
    Settle();
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"true"});
    EXPECT_EQ(GC::GameCenterPlatform::s_friends.Get(), before.Get());
}

// ---- End to end ------------------------------------------------------------------------------

TEST_F(SocialPlatformTest, ASignInCompletedOnTheKitsWorkerThreadReachesTheScriptThroughThePlayerLoop)
{
    Kit().SetDelivery(SocialKit::Delivery::kWorkerThread);
    Kit().SetLocalPlayer("Ann", "G:7", false);
    Kit().StorePlayer({"G:7", "Ann", "", false, SocialTest::RedGreenPhotoFile()});
    SocialKit::Achievement stored;
    stored.identifier = "first";
    stored.percentComplete = 20;
    Kit().StoreAchievement(stored);
    Kit().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    Script([] { Platform()->Authenticate(nullptr, BoolAnswer()); });
    EXPECT_TRUE(SocialAnswers::s_Answers.empty()) << "the kit answers later";
    Kit().PumpCompletions(); // the workers ran: sign-in, then the photo
    Kit().PumpCompletions();
    EXPECT_TRUE(SocialAnswers::s_Answers.empty()) << "the answer waits in the queue";
    ASSERT_EQ(PendingGameCenterCallbackCount(), 1u);
    for (int frame = 0; frame < 3 && SocialAnswers::s_Answers.empty(); ++frame)
    {
        m_Clock->SetTime(m_Clock->GetFrameTime() + 1.0 / 60.0);
        PlayerLoop();
    }
    ASSERT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"true"});
    EXPECT_TRUE(SocialAnswers::s_OnMainThread);
    Script([] {
        Ref<SP::SocialLocalUser> user = Platform()->get_localUser();
        EXPECT_TRUE(user->get_authenticated());
        EXPECT_EQ(Durnex::StringToUtf8(user->get_userName()), "Ann");
        EXPECT_EQ(Durnex::StringToUtf8(user->get_id()), "G:7");
        Texture2D* photo = ScriptObjectToNative<Texture2D>(user->get_image().Get());
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->GetDataWidth(), 2);
        EXPECT_EQ(photo->GetDataHeight(), 1);
        uint8_t pixels[8] = {};
        ASSERT_TRUE(photo->GetPixels32(0, pixels));
        EXPECT_EQ((std::vector<uint8_t>(pixels, pixels + 8)), (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
    });

    // The achievement list is an immediate answer: the script's callback runs
    // on the kit's worker thread, attached for the call.
    SocialAnswers::s_Answers.clear();
    Script([] { Platform()->LoadAchievements(GC::AchievementsCallback::Create<&SocialAnswers::OnAchievements>()); });
    Kit().PumpCompletions();
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"achievements 1"});
    EXPECT_FALSE(SocialAnswers::s_OnMainThread);
    EXPECT_TRUE(SocialAnswers::s_Attached);
}
} // namespace
} // namespace SocialPlatformScriptTests
