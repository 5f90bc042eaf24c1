// The social platform's script side on the player's start-up: the records
// and transfer records, GameCenterPlatform's operations and the entry points
// the native side calls, and the whole road of a sign-in through the social
// kit stand-in, its worker thread, the callback queue and the real player
// loop. The platform's internal calls reach the engine's own native bodies.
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
// What the scripts' callbacks received.
struct SocialAnswers
{
    // Answers in the order they came. The callbacks are built from plain static functions, which
    // carry no state of their own, so what they receive has to land in statics. The list outlives
    // a test; a test with several steps clears it between them so that each comparison covers one
    // step only.
    static inline std::vector<std::string> s_Answers;
    // Both flags describe the latest answer only. Before any answer they hold these defaults, so a
    // check of s_OnMainThread means something only once s_Answers has been found non-empty.
    static inline bool s_OnMainThread = true;
    static inline bool s_Attached = false;

    // Runs on whichever thread delivers the answer, which with worker delivery may be the kit's.
    // It takes no lock: the tests read the statics only after the pump or the frame that delivered
    // the answer has returned.
    static void Note(std::string answer)
    {
        s_OnMainThread = CurrentThreadIsMainThread();
        // Read inside the callback, because a thread attached just for the call would no longer
        // show it afterwards.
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
    // A bare address, used for identity comparisons and not dereferenced. It does not count on
    // keeping the list alive, and the test that fills it sets it back to null at its end.
    static inline System::Object* s_Last = nullptr;
    static void On(Ref<GC::ProfileArray> list) { s_Last = list.Get(); }
};

// The noted text is a bare "true" or "false" with no hint of the operation. Where several bool
// answers can be in flight together, use the callbacks of SocialNamedAnswers instead.
Ref<GC::BoolCallback> BoolAnswer()
{
    return GC::BoolCallback::Create<&SocialAnswers::OnBool>();
}

class SocialPlatformTest : public Fixture
{
protected:
    // The kit is one object shared by the whole process, so it is emptied before the engine
    // starts; players, scores or errors set by an earlier test would otherwise be visible during
    // start-up.
    void SetUp() override
    {
        SocialKit::Get().Reset();
        SocialAnswers::s_Answers.clear();
        Fixture::SetUp();
    }
    // The order matters: queued answers are dropped first, then the kit's state, and the engine
    // stops last, so nothing left in the queue can be delivered into the next test. Swapping with
    // an empty vector also gives the buffer back, which clear() would not do.
    void TearDown() override
    {
        ClearGameCenterCallbacks();
        SocialKit::Get().Reset();
        std::vector<std::string>().swap(SocialAnswers::s_Answers);
        Fixture::TearDown();
    }
    static SocialKit& Kit() { return SocialKit::Get(); }
    // A new platform object on each call. The tests can sign in through one and load through
    // another because what they rely on, such as s_friends, s_users, m_LocalUser and m_GcBoards,
    // is static in the class and not kept per object.
    static Ref<GC::GameCenterPlatform> Platform() { return Durnex::New<GC::GameCenterPlatform>(); }
    // The kit's completions and then every queued answer, one per drain.
    static void Settle()
    {
        // One turn is not enough, since a completion can start further kit work: a sign-in is
        // followed by the player's photo, for example. Chains longer than four turns would be left
        // unfinished here.
        for (int turn = 0; turn < 4; ++turn)
            Kit().PumpCompletions();
        // Each call delivers one entry, so the loop runs until the count is zero. An answer that
        // queues another one while it is delivered is therefore handled as well.
        while (PendingGameCenterCallbackCount() > 0)
            DeliverQueuedGameCenterCallback();
    }
    // One frame of the real player loop.
    void Frame()
    {
        // The clock moves on by a sixtieth of a second before the loop runs, so the loop sees a
        // new frame time. A frame delivers at most one queued answer, which the ordering tests
        // build on.
        m_Clock->SetTime(m_Clock->GetFrameTime() + 1.0 / 60.0);
        PlayerLoop();
    }
    // Kit turns until `queued` answers wait in the queue (or the kit has
    // nothing left to run).
    static void PumpUntilQueued(size_t queued)
    {
        // Gives up after eight turns. A turn that ran nothing ends the loop only if nothing is
        // pending either, because a pending completion may still run in a later turn. Nothing is
        // reported when the wanted number is not reached, so callers check the queue's count
        // themselves.
        for (int turn = 0; turn < 8 && PendingGameCenterCallbackCount() < queued; ++turn)
            if (Kit().PumpCompletions() == 0 && Kit().PendingCompletions() == 0)
                break;
    }
    // Leaves the platform signed in, the queue drained and s_Answers empty, so the tests can
    // compare the whole answer list with what their own calls produced.
    void SignIn()
    {
        // Has to come before Authenticate, which is the call that makes the kit use this outcome.
        Kit().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
        Script([] { Platform()->Authenticate(nullptr, BoolAnswer()); });
        Settle();
        ASSERT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"true"});
        SocialAnswers::s_Answers.clear();
    }
};

// An id cut at a NUL would show another leaderboard than the one asked for.
TEST_F(SocialPlatformTest, ALeaderboardIdHoldingANulShowsNoLeaderboard)
{
    // Starts a new capture, so the count below covers this call alone and no start-up message.
    m_Log.emplace();
    const size_t shown = Kit().PresentedViews().size();
    // The array has 12 bytes: "board", the NUL, "other" and the closing terminator. sizeof minus 1
    // passes 11, which keeps the inner NUL and the text after it; strlen would give 5 and lose
    // what is being tested. Being static, the array can be used by the lambda without a capture.
    static const char kCutId[] = "board\0other";
    Script([] {
        GC::GameCenterPlatform::ShowLeaderboardUIWithId(
            Durnex::NewStringWithLength(kCutId, static_cast<int32_t>(sizeof(kCutId) - 1)), 1);
    });
    EXPECT_EQ(Kit().PresentedViews().size(), shown) << "no view, not the board cut at the NUL";
    EXPECT_EQ(m_Log->CountContaining("holds a NUL character"), 1u);
}

// ---- Records and transfer records -------------------------------------------------------

TEST_F(SocialPlatformTest, ScoresRoundTripThroughTheirTwoHalves)
{
    // The values sit where joining two 32-bit halves goes wrong. 1 << 31 has a low half with its
    // top bit set and a high half of 0; if the low half were sign-extended it would come back as
    // -(1 << 31). (1 << 32) + 1 has 1 in both halves, so a lost high half would show as 1.
    const int64_t values[] = {int64_t(1) << 31, -1, 0, 1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                              (int64_t(1) << 32) + 1, -(int64_t(1) << 31)};
    for (int64_t value : values)
    {
        GcScoreDataFields native{};
        // Splitting is native code and joining is the script record's Value(), so the two are
        // checked against each other: a change to one half's meaning on one side only breaks the
        // round trip.
        SplitGcScoreValue(value, native);
        GC::GcScoreData record{};
        record.valueLow = native.valueLow;
        record.valueHigh = native.valueHigh;
        EXPECT_EQ(record.Value(), value);
        // ToScore creates a script object and so runs inside Script, while Value() above only
        // works on the record's own fields.
        Script([&] { EXPECT_EQ(record.ToScore()->get_value(), value); });
    }
}

// Two different readings of an integer flag. isFriend is true for exactly 1, so 2 and -1 give
// false; completed and hidden are true for anything but 0, so the same 2 and -1 give true.
TEST_F(SocialPlatformTest, OnlyFriendFlagOneIsAFriendAndOtherFlagsCountAnyNonZero)
{
    struct Case
    {
        int32_t flag;
        bool isFriend;
        bool set;
    };
    // Columns: the raw flag, the expected isFriend, and the expected completed or hidden. The rows
    // for 2 and -1 are the ones that tell the two readings apart.
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {-1, false, true}};
    for (const Case& c : cases)
        Script([&] {
            GC::GcUserProfileData player{};
            player.isFriend = c.flag;
            EXPECT_EQ(player.ToUserProfile()->get_isFriend(), c.isFriend) << c.flag;
            // The state does not depend on the friend flag; it is the same for all four rows.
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

// The record's 32-bit signed seconds are added to the start of 1970 with no shift to local time. A
// zone offset would move the 00:00:00 of the first row on any machine not set to UTC.
TEST_F(SocialPlatformTest, RecordDatesCountSecondsFrom1970WithoutATimeZone)
{
    struct Case
    {
        int32_t seconds;
        const char* text;
    };
    // Negative counts reach back before 1970: -1 is the last second of 1969, whereas an unsigned
    // reading would land in 2106. 1969 has 365 days, so -86400 * 365 is exactly its first second.
    // The last two rows are the ends of the int32 range.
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

// For an array of three the valid indexes are 0 to 2. The cases take both ends, the first index
// past the end, and two negative ones, of which the smallest int32 would overflow in careless
// arithmetic.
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
        // A new capture per case, because the expected count is exactly one message or none and
        // earlier cases would add to it.
        m_Log.emplace();
        Script([&] {
            Ref<GC::ProfileArray> array = GC::ProfileArray::New(3);
            GC::GcUserProfileData player{};
            player.userName = S("Ann");
            player.AddToArray(array, c.index);
            int stored = 0;
            // Counts over the whole array, so a refused index must leave all three slots null, not
            // only the one that was asked for.
            for (int32_t i = 0; i < 3; ++i)
                stored += array->Data()[i].Get() != nullptr ? 1 : 0;
            EXPECT_EQ(stored, c.stored ? 1 : 0) << c.index;
        });
        EXPECT_EQ(m_Log->CountContaining("outside the player list"), c.stored ? 0u : 1u) << c.index;
    }
    // A null array is not treated like a bad index: it raises the usual null reference exception
    // instead of logging a message and returning.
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
        // A new board's title and id read as the same text. Only their equality is checked, so the
        // test does not depend on the text itself.
        EXPECT_EQ(Durnex::StringToUtf8(board->get_title()), Durnex::StringToUtf8(board->get_id()));
        EXPECT_EQ(board->get_localUserScore()->get_rank(), -1);
        EXPECT_EQ(Durnex::StringToUtf8(board->get_localUserScore()->get_formattedValue()), "");

        Ref<SP::SocialUserProfile> profile = Durnex::New<SP::SocialUserProfile>();
        // The placeholder id matters beyond this record: the local user is filled from the kit
        // only while it still carries it, as the test of the local user being filled once shows.
        EXPECT_EQ(Durnex::StringToUtf8(profile->get_id()), SP::kPlaceholderId);
        EXPECT_EQ(profile->get_state(), 3);
        EXPECT_FALSE(profile->get_isFriend());
        ASSERT_TRUE(static_cast<bool>(profile->get_image()));
        EXPECT_EQ(profile->get_image()->get_width(), 32);
        EXPECT_EQ(profile->get_image()->get_height(), 32);

        Ref<SP::SocialAchievement> achievement = Platform()->CreateAchievement();
        // Zero ticks is the DateTime minimum in year 1. This differs from an achievement converted
        // from a transfer record whose date is 0, which reads 1970-01-01.
        EXPECT_EQ(achievement->get_lastReportedDate().get_Ticks(), 0);
        EXPECT_EQ(achievement->get_percentCompleted(), 0.0);
        EXPECT_FALSE(achievement->get_completed());
    });
}

TEST_F(SocialPlatformTest, TextFormsNameEachRecordsFields)
{
    Script([] {
        // valueHigh and date keep their zeros, so the value is the low half alone, 42, and the
        // date prints as the first second of 1970.
        GC::GcScoreData score{};
        score.category = S("board");
        score.valueLow = 42;
        score.playerID = S("G:9");
        score.rank = 3;
        const std::string scoreText = Durnex::StringToUtf8(score.ToScore()->ToString());
        // Each field is looked for by itself, in its quotes where it has them, so the test fixes
        // which fields are shown but not their order or the words between them.
        for (const char* part : {"'3'", "'42'", "'board'", "'G:9'", "1970-01-01 00:00:00"})
            EXPECT_NE(scoreText.find(part), std::string::npos) << scoreText << " lacks " << part;
        GC::GcUserProfileData player{};
        player.userName = S("Ann");
        player.userID = S("G:2");
        player.isFriend = 1;
        // The whole text is fixed here: id, name, friend flag and state. The flag appears as
        // "True", with a capital, as .NET prints a bool.
        EXPECT_EQ(Durnex::StringToUtf8(player.ToUserProfile()->ToString()), "G:2 - Ann - True - 3");
        const std::string boardText = Durnex::StringToUtf8(Platform()->CreateLeaderboard()->ToString());
        EXPECT_NE(boardText.find("Range: [1,10]"), std::string::npos) << boardText;
    });
}

// Script-side records and the bridge's own structs describe the same memory, so both must agree on
// size and on where fields lie. Size alone would miss two swapped fields, hence the offsets. A
// field added to one side has to be added to the other at the same place.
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
    // A null array gives an empty list, unlike a null element, which keeps its place as an empty
    // text.
    EXPECT_TRUE(GameCenterBridge::ScriptStringsToVector(nullptr).empty());
    Script([] {
        // Slot 1 is never set and stays null. The id in slot 2 holds a two-byte UTF-8 character,
        // which has to come through unchanged.
        Ref<GC::StringArray> ids = GC::StringArray::New(3);
        ids->Data()[0] = S("G:1");
        ids->Data()[2] = S("G:\xC3\xA9");
        EXPECT_EQ(GameCenterBridge::ScriptStringsToVector(ids.Get()), (std::vector<std::string>{"G:1", "", "G:\xC3\xA9"}));
    });
}

// ---- The platform ------------------------------------------------------------------------

TEST_F(SocialPlatformTest, SignedOutOperationsAnswerAtOnceAndReachNothingNative)
{
    // answer is the single text the callback must note: "false" for the operations that answer
    // with a bool, and a list of length 0 for those that answer with a list.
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
        // There is no Settle after the call, so an answer that came through the kit or the queue
        // would be missing from the check below. It must be given before the operation returns.
        Script(c.call);
        EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{c.answer}) << c.what;
        EXPECT_EQ(m_Log->CountContaining("is not signed in"), 1u) << c.what;
    }
    // Asking about a board that was never loaded is not an error; the answer is simply no.
    Script([] { EXPECT_FALSE(Platform()->IsLoading(Platform()->CreateLeaderboard())); });
    // Nothing reached the bridge: the kit was asked nothing and nothing waits.
    EXPECT_EQ(Kit().PendingCompletions(), 0u);
    // Together with the kit's pending count this shows that the refused calls left nothing behind
    // that could answer in a later frame.
    EXPECT_EQ(PendingGameCenterCallbackCount(), 0u);
    EXPECT_TRUE(Kit().Scores().empty());
    EXPECT_TRUE(Kit().Reports().empty());
    Settle();
    // The list was last cleared before the final case, so the one entry is that case's own
    // "false". A late answer would make it two.
    EXPECT_EQ(SocialAnswers::s_Answers.size(), 1u) << "nothing answers later either";
}

// Each load adds an entry to m_GcBoards, even for a board that already has one, and IsLoading
// stops at the first entry for the board. Once the first load is done it therefore says no,
// although the second entry is still loading.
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
        // The second load has started but the kit has not been pumped, so entry 0 is finished and
        // entry 1 is in flight at this point.
        EXPECT_EQ(GC::GameCenterPlatform::m_GcBoards->get_Count(), 2);
        EXPECT_TRUE(GC::GameCenterPlatform::m_GcBoards->get_Item(1)->Loading());
        EXPECT_FALSE(Platform()->IsLoading(board)) << "the first, finished entry answers";
        // What the board shows during the second load is still the first load's result; starting a
        // load does not empty it.
        EXPECT_EQ(board->get_scores()->get_Length(), 1);
        EXPECT_EQ(Durnex::StringToUtf8(board->get_title()), "Board");
        EXPECT_EQ(board->get_maxRange(), 1u);
        EXPECT_EQ(board->get_localUserScore()->get_value(), 7);
    });
    // Lets the second load finish within the test instead of leaving it in flight for TearDown.
    Settle();
}

// Two players have scores on the board, but the filter names only "G:1", so one score comes back.
// Without the filter the length would be 2.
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
    // The parameter accepts any script object and the cast to a leaderboard happens inside the
    // call, so a string gets as far as that cast and raises there.
    EXPECT_EQ(ClassNameOf(RaisedBy([] { Platform()->LoadLeaderboardScores(S("not a board"), BoolAnswer()); })),
              "System.InvalidCastException");
}

// A clear keeps a list of its length that nothing was stored in yet; a list
// filled since its clear waits for its answer, and the clear begins another.
TEST_F(SocialPlatformTest, ClearFriendsKeepsAnEmptyListOfItsLengthAndAFilledOneWaitsForItsAnswer)
{
    Script([] {
        // The local user has to exist before the friend answers further down, because they store
        // their list on it. Reading it here creates it.
        Ref<SP::SocialLocalUser> user = Platform()->get_localUser();
        GC::GameCenterPlatform::ClearFriends(2);
        Ref<GC::ProfileArray> empty = GC::GameCenterPlatform::s_friends;
        // Same length and nothing stored since the last clear, so the very same list object stays
        // in place.
        GC::GameCenterPlatform::ClearFriends(2);
        EXPECT_EQ(GC::GameCenterPlatform::s_friends.Get(), empty.Get());
        GC::GcUserProfileData ann{};
        ann.userName = S("Ann");
        GC::GameCenterPlatform::SetFriends(ann, 0);
        GC::GameCenterPlatform::SetFriends(ann, 1);
        // Held here because the next clear replaces s_friends, and the filled list is then needed
        // for comparison with what the first answer hands over.
        Ref<GC::ProfileArray> filled = GC::GameCenterPlatform::s_friends;
        GC::GameCenterPlatform::ClearFriends(2);
        EXPECT_NE(GC::GameCenterPlatform::s_friends.Get(), filled.Get());
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_EQ(GC::GameCenterPlatform::s_friends->Data()[i].Get(), nullptr);
        // The clear did not touch the filled list's entries; it only moved s_friends on to another
        // list.
        EXPECT_EQ(Durnex::StringToUtf8(filled->Data()[1]->get_userName()), "Ann");
        // The current list has length 2 and is still empty, so it is replaced outright and does
        // not wait for an answer. That leaves one waiting list, the filled one, ahead of this new
        // list of 3, which is why the second answer below gets the list of 3.
        GC::GameCenterPlatform::ClearFriends(3);
        ASSERT_EQ(GC::GameCenterPlatform::s_friends->get_Length(), 3);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(GC::GameCenterPlatform::s_friends->Data()[i].Get(), nullptr);
        // The first answer takes the filled list, the next the current one.
        GC::GameCenterPlatform::TriggerFriendsCallbackWrapper(1);
        EXPECT_EQ(user->get_friends().Get(), filled.Get());
        GC::GameCenterPlatform::TriggerFriendsCallbackWrapper(1);
        EXPECT_EQ(user->get_friends().Get(), GC::GameCenterPlatform::s_friends.Get());
        // Entries and images that come after the answer, without a clear, go
        // into a copy of the list (an image onto a copy of its entry).
        Ref<GC::ProfileArray> answered = GC::GameCenterPlatform::s_friends;
        // The list was handed to the local user by the last answer, so storing into it would
        // change what scripts already hold. The new entry shows up in s_friends only; slot 0 of
        // the answered list stays null.
        GC::GameCenterPlatform::SetFriends(ann, 0);
        EXPECT_NE(GC::GameCenterPlatform::s_friends.Get(), answered.Get());
        EXPECT_EQ(answered->Data()[0].Get(), nullptr);
        ASSERT_NE(GC::GameCenterPlatform::s_friends->Data()[0].Get(), nullptr);
        GC::GameCenterPlatform::TriggerFriendsCallbackWrapper(1);
        answered = GC::GameCenterPlatform::s_friends;
        // The entry object is remembered because setting an image copies the entry too. Copying
        // just the list would still let the new image appear on a profile a script already has.
        SP::SocialUserProfile* entry = answered->Data()[0].Get();
        // Even a null image counts as a change and causes the copies. The name is carried over to
        // the copied entry, as the last check shows.
        GC::GameCenterPlatform::SetFriendImage(nullptr, 0);
        EXPECT_EQ(answered->Data()[0].Get(), entry);
        EXPECT_NE(GC::GameCenterPlatform::s_friends->Data()[0].Get(), entry);
        EXPECT_EQ(Durnex::StringToUtf8(GC::GameCenterPlatform::s_friends->Data()[0]->get_userName()), "Ann");
    });
}

// The callback stays in its slot after an answer, whatever the result was. The row ends with a
// second 1 so that a slot emptied by one of the failures in between would show as a missing
// "true".
TEST_F(SocialPlatformTest, OnlyAnAuthenticateResultOfOneIsASuccessAndTheSlotIsNeverCleared)
{
    // Signed out with no outcome set up, this call serves only to put the callback in the slot;
    // its immediate answer is thrown away so that the list below holds the five wrapper calls
    // alone.
    Script([] { Platform()->Authenticate(nullptr, BoolAnswer()); });
    SocialAnswers::s_Answers.clear(); // signed out: false at once
    for (int32_t result : {1, 2, 0, -1, 1})
        Script([&] { GC::GameCenterPlatform::AuthenticateCallbackWrapper(result); });
    EXPECT_EQ(SocialAnswers::s_Answers, (std::vector<std::string>{"true", "false", "false", "false", "true"}));
}

// The list an answer handed over is the script's: a later clear, of any
// length, begins another one.
TEST_F(SocialPlatformTest, TheUsersCallbackGetsTheListItsUsersWereStoredInAndALaterClearBeginsAnother)
{
    SignIn();
    Script([] {
        // Asks for no ids and then clears to a list of length 1 by hand, so the list waiting for
        // the answer is known when the queue delivers it.
        Platform()->LoadUsers(GC::StringArray::New(0), GC::ProfilesCallback::Create<&Seen::On>());
        GC::GameCenterPlatform::ClearUsers(1);
    });
    Settle();
    Script([] {
        EXPECT_EQ(Seen::s_Last, GC::GameCenterPlatform::s_users.Get());
        // Same length and no entry stored, yet the list is replaced. Having been handed to a
        // callback outweighs the rule that an empty list of the right length is kept.
        GC::GameCenterPlatform::ClearUsers(1);
        EXPECT_NE(Seen::s_Last, GC::GameCenterPlatform::s_users.Get());
    });
    Seen::s_Last = nullptr;
}

// The two kinds of call differ on a bad index: storing a description raises an exception, while
// setting an image on a description or on a player only logs a message.
TEST_F(SocialPlatformTest, DescriptionIndexesOutsideTheListRaiseOrLog)
{
    Script([] { GC::GameCenterPlatform::ClearAchievementDescriptions(1); });
    GC::GcAchievementDescriptionData description{};
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { GC::GameCenterPlatform::SetAchievementDescription(description, 1); })),
              "System.IndexOutOfRangeException");
    Script([] { GC::GameCenterPlatform::SetAchievementDescriptionImage(nullptr, -1); });
    // The two messages have different texts, so one capture serves both checks without being
    // restarted.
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
        // Kept as a reference so that the comparison at the end is about the same list object, not
        // merely an equal one.
        friends = Platform()->get_localUser()->get_friends();
        ASSERT_EQ(friends->get_Length(), 1);
        EXPECT_EQ(Durnex::StringToUtf8(friends->Data()[0]->get_userName()), "Ann");
    });
    Kit().SetError(SocialKit::kOpLoadFriends, "offline");
    // Passes no user this time; the friends would still go to the platform's own local user.
    Script([] { Platform()->LoadFriends(nullptr, BoolAnswer()); });
    Settle();
    // The failed load answers "true" as well, so a script cannot tell the failure from the bool.
    // What shows it is that the friends list has not changed.
    EXPECT_EQ(SocialAnswers::s_Answers, (std::vector<std::string>{"true", "true"}));
    Script([&] { EXPECT_EQ(Platform()->get_localUser()->get_friends().Get(), friends.Get()); });
}

// A photo is stored for Ann, and it is 2 by 1 pixels as the worker thread test reads it back.
// Seeing 76 by 76 here therefore means that the blank texture was used and the photo was not
// loaded.
TEST_F(SocialPlatformTest, BelowSystemFivePlayersCarryBlankTexturesAndNoPhotoIsLoaded)
{
    Kit().SetSystemVersion("4.3");
    Kit().StorePlayer({"G:2", "Ann", "", true, SocialTest::RedGreenPhotoFile()});
    SignIn();
    // A load of no ids goes first and its answer is dropped, so the checks below belong to the
    // second load only.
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
    // Start-up reports a class that lacks part of an interface it claims; none of the captured
    // messages may say so.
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
    // SocialLocalUser is listed with two interfaces: its own and the one of a plain user profile,
    // which it must also satisfy.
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
    // Looked up on the interface, not on the platform class, with 3 as the number of parameters.
    // Invoking it on a platform object then has to find the class's own implementation.
    const Durnex::Method* reportScore = Durnex::FindMethod(service, "ReportScore", 3, 0);
    ASSERT_NE(reportScore, nullptr);
    Ref<GC::GameCenterPlatform> platform = Platform();
    int64_t score = 5;
    Ref<System::String> board = S("board");
    Ref<GC::BoolCallback> callback = BoolAnswer();
    // Invoke takes untyped pointers: the address of the value for the int64 score, but the object
    // itself for the string and the callback. The references above keep those objects alive during
    // the call.
    void* arguments[] = {&score, board.Get(), callback.Get()};
    System::Object* raised = nullptr;
    Durnex::Invoke(reportScore, platform.Get(), arguments, &raised);
    EXPECT_EQ(raised, nullptr);
    // Nobody is signed in, so the "false" is the platform's refusal, which proves that the call
    // through the interface reached the real method.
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
    // The kit's player changes after the local user has been read once. The user object already
    // has a real id, so the second read returns the values of the first.
    Kit().SetLocalPlayer("Bo", "G:8", false);
    Script([] {
        Ref<SP::SocialLocalUser> user = Platform()->get_localUser();
        EXPECT_EQ(Durnex::StringToUtf8(user->get_userName()), "Ann") << "not refreshed while its id is not the placeholder";
        // Made but never asked to load, so it has no native record; Loading answers false rather
        // than failing.
        Ref<GC::GcLeaderboard> never = Durnex::New<GC::GcLeaderboard>(Platform()->CreateLeaderboard());
        EXPECT_FALSE(never->Loading());
    });
}

// No players are stored, so the load finds no friends. That is still a success, and the list
// cleared to length 1 beforehand stays in place instead of being swapped for one of length 0.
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

// ---- Each list answer's own list ------------------------------------------------------------

// What the answers of list loads received: each list (kept where the
// collector sees it) and what it held when it came.
struct SocialListAnswers
{
    // Keeps the received lists reachable for the collector. The closures in s_Describe hold bare
    // pointers to the same lists, so those pointers are good only while this array holds them. It
    // has to be created before the first load.
    static inline Ref<Durnex::Array<Ref<System::Object>>> s_Lists;
    static inline std::vector<std::function<std::string()>> s_Describe;
    static inline std::vector<std::string> s_Held;

    static std::string Entry(SP::SocialUserProfile* player)
    {
        // The text includes the addresses of the entry and of its image, so a later load that
        // swaps an object is noticed even if the name stays the same. A missing image prints as 0.
        return Durnex::StringToUtf8(player->get_userName()) + "@" + Address(player) + "/" + Address(player->get_image().Get());
    }
    static std::string Entry(SP::SocialAchievementDescription* description)
    {
        return Durnex::StringToUtf8(description->get_id()) + "@" + Address(description) + "/" + Address(description->get_image().Get());
    }
    static std::string Entry(SP::SocialAchievement* achievement)
    {
        return Durnex::StringToUtf8(achievement->get_id()) + "@" + Address(achievement);
    }
    static std::string Entry(SP::SocialScore* score) { return Durnex::StringToUtf8(score->get_userID()) + "@" + Address(score); }
    static std::string Address(const void* at) { return std::to_string(reinterpret_cast<uintptr_t>(at)); }

    template<class ArrayType>
    static void Note(const Ref<ArrayType>& list)
    {
        ArrayType* kept = list.Get();
        // Describes the list as it is at the time of the call, not as it was when the closure was
        // made. A null list gives an empty text and an empty slot "<null>".
        auto describe = [kept] {
            std::string text;
            for (int32_t i = 0; kept != nullptr && i < kept->get_Length(); ++i)
                text += (kept->Data()[i].Get() != nullptr ? Entry(kept->Data()[i].Get()) : std::string("<null>")) + ";";
            return text;
        };
        // The number of earlier answers serves as this list's slot: 0 for the first, 1 for the
        // second. An answer beyond the array's length would be described but not kept alive.
        const int32_t at = static_cast<int32_t>(s_Describe.size());
        if (at < s_Lists->get_Length())
            s_Lists->Data()[at] = Ref<System::Object>(kept);
        s_Describe.push_back(describe);
        // The text of this moment is stored, while the closure above can produce a new one later.
        // Comparing the two shows whether the list has changed since it arrived.
        s_Held.push_back(describe());
    }
    static void OnProfiles(Ref<GC::ProfileArray> list) { Note(list); }
    static void OnDescriptions(Ref<GC::DescriptionArray> list) { Note(list); }
    static void OnAchievements(Ref<GC::AchievementArray> list) { Note(list); }
    static void OnScores(Ref<GC::ScoreArray> list) { Note(list); }
    // This callback receives only a bool, so the list is taken from the local user, where the
    // answer has just stored it.
    static void OnFriends(bool) { Note(GC::GameCenterPlatform::m_LocalUser->get_friends()); }
    // Resets the three statics together, because an answer's slot is worked out from the size of
    // s_Describe. Dropping s_Lists also lets the collector take the lists of the finished case.
    static void Forget()
    {
        s_Lists = nullptr;
        std::vector<std::function<std::string()>>().swap(s_Describe);
        std::vector<std::string>().swap(s_Held);
    }
};

Ref<GC::StringArray> SocialIds(const char* id)
{
    Ref<GC::StringArray> ids = GC::StringArray::New(1);
    ids->Data()[0] = S(id);
    return ids;
}

// Two loads of one kind, both in flight at once or one after the other's
// answer: each answer gets a list of its own, which holds what it held when
// it came for good, whatever the other load brings.
TEST_F(SocialPlatformTest, EachListAnswerGetsItsOwnListWhichALaterLoadLeavesAsItWas)
{
    Kit().StorePlayer({"G:2", "Ann", "", true, {}});
    Kit().StorePlayer({"G:3", "Bo", "", true, {}});
    for (const char* identifier : {"one", "two"})
    {
        SocialKit::AchievementDescription description;
        description.identifier = identifier;
        description.image = SocialTest::RedGreenPhotoFile();
        Kit().StoreAchievementDescription(description);
        Kit().StoreAchievement({identifier, 50, false, false, false, 0});
    }
    for (const char* board : {"a", "b"})
    {
        Kit().StoreLeaderboard({board, board});
        // Board "a" has a score of G:2 only and board "b" of G:3 only, so the player's id in an
        // answer tells which of the two loads it came from.
        Kit().StoreScore({board, board[0] == 'a' ? "G:2" : "G:3", 7, 0, 10, 0, ""});
    }
    SignIn();
    struct Case
    {
        const char* what;
        std::function<void(int)> load; // the first (0) or the second (1) load
        std::vector<std::string> names; // the first entry's name in each answer ("" = not checked)
    };
    const Case cases[] = {
        {"players",
         [](int which) {
             Platform()->LoadUsers(SocialIds(which == 0 ? "G:2" : "G:3"),
                                   GC::ProfilesCallback::Create<&SocialListAnswers::OnProfiles>());
         },
         {"Ann", "Bo"}},
        {"friends",
         [](int) { Platform()->LoadFriends(Platform()->get_localUser(), GC::BoolCallback::Create<&SocialListAnswers::OnFriends>()); },
         {"", ""}},
        {"descriptions",
         [](int) { Platform()->LoadAchievementDescriptions(GC::DescriptionsCallback::Create<&SocialListAnswers::OnDescriptions>()); },
         {"one", "one"}},
        {"achievements", [](int) { Platform()->LoadAchievements(GC::AchievementsCallback::Create<&SocialListAnswers::OnAchievements>()); },
         {"one", "one"}},
        {"scores",
         [](int which) {
             Platform()->LoadScores(S(which == 0 ? "a" : "b"), GC::ScoresCallback::Create<&SocialListAnswers::OnScores>());
         },
         {"G:2", "G:3"}},
    };
    for (const Case& c : cases)
    {
        // The first pass starts both loads before the kit runs, so their completions meet; the
        // second lets the first answer arrive before the next load starts. Storing into a shared
        // list would go wrong in different ways in the two.
        for (bool overlapping : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (overlapping ? ", in flight at once" : ", one after the other"));
            Script([] { SocialListAnswers::s_Lists = Durnex::Array<Ref<System::Object>>::New(4); });
            Script([&] { c.load(0); });
            if (!overlapping)
                Settle();
            Script([&] { c.load(1); });
            Settle();
            // Ends the test if an answer is missing, because the checks below index both slots.
            ASSERT_EQ(SocialListAnswers::s_Held.size(), 2u);
            Script([&] {
                EXPECT_NE(SocialListAnswers::s_Lists->Data()[0].Get(), SocialListAnswers::s_Lists->Data()[1].Get());
                for (size_t i = 0; i < 2; ++i)
                {
                    // Describes the list again after both loads are over. Any entry or image that
                    // the other load added, replaced or removed makes the text differ from the one
                    // taken on arrival.
                    EXPECT_EQ(SocialListAnswers::s_Describe[i](), SocialListAnswers::s_Held[i]) << "answer " << i;
                    // Players and descriptions came with their images, each onto its own list.
                    EXPECT_EQ(SocialListAnswers::s_Held[i].find("/0;"), std::string::npos) << SocialListAnswers::s_Held[i];
                    if (!c.names[i].empty())
                    {
                        // rfind with position 0 can match only at the very start, so this is a
                        // prefix test. The "@" closes the name, so "Ann" would not match an entry
                        // called "Anna".
                        EXPECT_EQ(SocialListAnswers::s_Held[i].rfind(c.names[i] + "@", 0), 0u) << SocialListAnswers::s_Held[i];
                    }
                }
            });
            SocialListAnswers::Forget();
        }
    }
}

// ---- The native bodies ---------------------------------------------------------------------

// Answers of the platform's operations, told apart by the operation.
struct SocialNamedAnswers
{
    static std::string Of(const char* what, bool value) { return std::string(what) + (value ? " true" : " false"); }
    static void Score(bool value) { SocialAnswers::Note(Of("score", value)); }
    static void Progress(bool value) { SocialAnswers::Note(Of("progress", value)); }
    static void Reset(bool value) { SocialAnswers::Note(Of("reset", value)); }
    static void Board(bool value) { SocialAnswers::Note(Of("board", value)); }
    static void Friends(bool value) { SocialAnswers::Note(Of("friends", value)); }
};

// Creates the record directly instead of through the platform, so no entry is added to m_GcBoards
// until a test loads it there.
Ref<SP::SocialLeaderboard> SocialBoardFor(const char* id)
{
    Ref<SP::SocialLeaderboard> board = Durnex::New<SP::SocialLeaderboard>();
    board->set_id(S(id));
    return board;
}

// Calls go from the script classes down to the native code and the kit, one case per internal
// call. Names and ids with two-byte UTF-8 characters are used on purpose, so a text that is
// converted wrongly on the way breaks the comparison.
TEST_F(SocialPlatformTest, EveryCallReachesItsNativeBodyThroughTheScriptClasses)
{
    Kit().SetLocalPlayer("\xC3\x85sa", "G:7", true);
    Kit().StorePlayer({"G:2", "Bo", "", true, {}});
    Kit().StoreLeaderboard({"b\xC3\xA9", "Board \xC3\xA9"});
    Kit().StoreScore({"b\xC3\xA9", "G:2", 9, 0, 10, 0, ""});
    SocialKit::AchievementDescription description;
    description.identifier = "first";
    description.title = "First";
    Kit().StoreAchievementDescription(description);
    SignIn();
    struct Case
    {
        const char* call;
        std::function<void()> script;
        std::vector<std::string> answers; // after the kit's completions and the queue
        std::function<void()> check;
    };
    // Shared by the last cases, which depend on their order: the first of them creates the query
    // and loads, the next asks whether it is still loading, then it loads again for one player and
    // is disposed.
    Ref<SP::SocialLeaderboard> board = SocialBoardFor("b\xC3\xA9");
    Ref<GC::GcLeaderboard> query;
    const Case cases[] = {
        {"Internal_Authenticate", [] { Platform()->Authenticate(nullptr, BoolAnswer()); }, {"true"}, nullptr},
        {"Internal_Authenticated", [] { EXPECT_TRUE(GC::GameCenterPlatform::Internal_Authenticated()); }, {}, nullptr},
        {"Internal_UserName",
         [] { EXPECT_EQ(Durnex::StringToUtf8(GC::GameCenterPlatform::Internal_UserName()), "\xC3\x85sa"); }, {}, nullptr},
        {"Internal_UserID", [] { EXPECT_EQ(Durnex::StringToUtf8(GC::GameCenterPlatform::Internal_UserID()), "G:7"); }, {}, nullptr},
        {"Internal_Underage", [] { EXPECT_TRUE(GC::GameCenterPlatform::Internal_Underage()); }, {}, nullptr},
        {"Internal_UserImage", [] { EXPECT_TRUE(static_cast<bool>(GC::GameCenterPlatform::Internal_UserImage())); }, {}, nullptr},
        {"Internal_LoadFriends", [] { Platform()->LoadFriends(nullptr, GC::BoolCallback::Create<&SocialNamedAnswers::Friends>()); },
         {"friends true"},
         [] { EXPECT_EQ(Durnex::StringToUtf8(GC::GameCenterPlatform::s_friends->Data()[0]->get_userName()), "Bo"); }},
        {"Internal_LoadUsers",
         [] {
             Ref<GC::StringArray> ids = GC::StringArray::New(1);
             ids->Data()[0] = S("G:2");
             Platform()->LoadUsers(ids, GC::ProfilesCallback::Create<&SocialAnswers::OnProfiles>());
         },
         {"profiles 1"}, nullptr},
        {"Internal_LoadAchievementDescriptions",
         [] { Platform()->LoadAchievementDescriptions(GC::DescriptionsCallback::Create<&SocialAnswers::OnDescriptions>()); },
         {"descriptions 1"}, nullptr},
        {"Internal_LoadAchievements",
         [] { Platform()->LoadAchievements(GC::AchievementsCallback::Create<&SocialAnswers::OnAchievements>()); }, {"achievements 0"},
         nullptr},
        {"Internal_ShowDefaultAchievementBanner", [] { GC::GameCenterPlatform::ShowDefaultAchievementCompletionBanner(true); }, {},
         nullptr},
        {"Internal_ReportProgress",
         [] { Platform()->ReportProgress(S("gr\xC3\xBCn"), 40, GC::BoolCallback::Create<&SocialNamedAnswers::Progress>()); },
         {"progress true"},
         [] {
             ASSERT_EQ(Kit().Reports().size(), 1u);
             EXPECT_EQ(Kit().Reports()[0].identifier, "gr\xC3\xBCn");
             EXPECT_EQ(Kit().Reports()[0].percent, 40.0);
             // Turned on by the banner case just before this one. That case has no visible result
             // of its own, so its effect is checked here.
             EXPECT_TRUE(Kit().Reports()[0].showsCompletionBanner);
         }},
        {"Internal_ReportScore",
         [] { Platform()->ReportScore(int64_t(1) << 40, S("b\xC3\xA9"), GC::BoolCallback::Create<&SocialNamedAnswers::Score>()); },
         {"score true"},
         [] {
             ASSERT_EQ(Kit().Scores().size(), 1u);
             EXPECT_EQ(Kit().Scores()[0].leaderboard, "b\xC3\xA9");
             // 1 << 40 has a low half of 0, so a score passed on as 32 bits would arrive as 0.
             EXPECT_EQ(Kit().Scores()[0].value, int64_t(1) << 40);
         }},
        {"Internal_LoadScores", [] { Platform()->LoadScores(S("b\xC3\xA9"), GC::ScoresCallback::Create<&SocialAnswers::OnScores>()); },
         {"scores 1"}, nullptr},
        {"Internal_ShowAchievementsUI", [] { Platform()->ShowAchievementsUI(); }, {},
         [] { EXPECT_EQ(Kit().PresentedViews().back().viewState, 1); }},
        {"Internal_ShowLeaderboardUI", [] { Platform()->ShowLeaderboardUI(); }, {},
         [] {
             // Without an id the view gets an empty leaderboard and a time scope of -1, where the
             // case with an id keeps the scope it was given.
             EXPECT_EQ(Kit().PresentedViews().back().viewState, 0);
             EXPECT_EQ(Kit().PresentedViews().back().leaderboard, "");
             EXPECT_EQ(Kit().PresentedViews().back().timeScope, -1);
         }},
        {"Internal_ShowSpecificLeaderboardUI", [] { GC::GameCenterPlatform::ShowLeaderboardUIWithId(S("b\xC3\xA9"), 1); }, {},
         [] {
             EXPECT_EQ(Kit().PresentedViews().back().leaderboard, "b\xC3\xA9");
             EXPECT_EQ(Kit().PresentedViews().back().timeScope, 1);
         }},
        {"Internal_ShowSpecificLeaderboardUI without an id", [] { GC::GameCenterPlatform::ShowLeaderboardUIWithId(nullptr, 1); }, {},
         [] {
             EXPECT_EQ(Kit().PresentedViews().back().leaderboard, "") << "the default leaderboard";
             EXPECT_EQ(Kit().PresentedViews().back().timeScope, -1) << "a time scope only goes with an id";
             EXPECT_EQ(Kit().PresentedViews().back().requestedTimeScope, 1);
         }},
        {"Internal_ResetAllAchievements",
         [] { Platform()->ResetAllAchievements(GC::BoolCallback::Create<&SocialNamedAnswers::Reset>()); }, {"reset true"}, nullptr},
        {"GcLeaderboard::Internal_LoadScores",
         [&] {
             query = Durnex::New<GC::GcLeaderboard>(board);
             query->Internal_LoadScores(S("b\xC3\xA9"), 1, 5, 0, 2);
             // The kit has not been pumped yet, so the query is still in flight. Settle, which the
             // loop runs after this function, completes it before the next case asks again.
             EXPECT_TRUE(query->Loading());
         },
         {},
         [&] {
             ASSERT_EQ(board->get_scores()->get_Length(), 1);
             EXPECT_EQ(board->get_scores()->Data()[0]->get_value(), 9);
             EXPECT_EQ(Durnex::StringToUtf8(board->get_title()), "Board \xC3\xA9");
         }},
        {"GcLeaderboard::Loading", [&] { EXPECT_FALSE(query->Loading()); }, {}, nullptr},
        {"GcLeaderboard::Internal_LoadScoresWithUsers",
         [&] {
             Ref<GC::StringArray> ids = GC::StringArray::New(1);
             ids->Data()[0] = S("G:3");
             // The same query and board are used again, so the score from the earlier load must be
             // gone afterwards: a load replaces the board's scores, even with an empty result.
             query->Internal_LoadScoresWithUsers(S("b\xC3\xA9"), 2, ids);
         },
         {}, [&] { EXPECT_EQ(board->get_scores()->get_Length(), 0) << "only G:3's scores, and it has none"; }},
        {"GcLeaderboard::Dispose", [&] { query->Dispose(); }, {}, [&] { EXPECT_EQ(query->m_InternalLeaderboard, nullptr); }},
    };
    for (const Case& c : cases)
    {
        SocialAnswers::s_Answers.clear();
        m_Log.emplace();
        // Catches whatever the call raises, so one failing case is reported by name and the
        // remaining cases still run.
        System::Exception* raised = RaisedBy(c.script);
        EXPECT_EQ(ClassNameOf(raised), "(none)") << c.call << ": " << MessageOf(raised);
        Settle();
        // An empty list is a real expectation as well: calls that only read or show something, and
        // loads made on the query itself, must not trigger any platform callback.
        EXPECT_EQ(SocialAnswers::s_Answers, c.answers) << c.call;
        if (c.check)
            Script(c.check);
        EXPECT_TRUE(m_Log->Errors().empty()) << c.call << ": " << (m_Log->Errors().empty() ? "" : m_Log->Errors()[0]);
    }
}

TEST_F(SocialPlatformTest, SigningInWhenSignedInAnswersYesAtOnceAndStartsNoSignIn)
{
    SignIn();
    // No Settle follows before the first check, so the answer has to be given during the call. The
    // zero counts after it show that the kit was not asked a second time.
    Script([] { Platform()->Authenticate(nullptr, BoolAnswer()); });
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"true"}) << "answered inside the call";
    EXPECT_EQ(Kit().PendingCompletions(), 0u) << "the kit's sign-in handler was not installed again";
    EXPECT_EQ(PendingGameCenterCallbackCount(), 0u);
    Settle();
    EXPECT_EQ(SocialAnswers::s_Answers.size(), 1u);
}

TEST_F(SocialPlatformTest, LoadingFriendsWhileSignedOutAnswersNoAtOnceAndStartsNothing)
{
    // A friend is available, so the "false" can only come from being signed out and not from an
    // empty list.
    Kit().StorePlayer({"G:2", "Bo", "", true, {}});
    Script([] { Platform()->LoadFriends(nullptr, GC::BoolCallback::Create<&SocialNamedAnswers::Friends>()); });
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"friends false"});
    EXPECT_EQ(Kit().PendingCompletions(), 0u);
    EXPECT_EQ(PendingGameCenterCallbackCount(), 0u);
    EXPECT_TRUE(m_Log->Errors().empty()) << "the answer's entry point exists";
}

TEST_F(SocialPlatformTest, ThreeAnswersQueuedInOneFrameArriveOnePerFrameInTheirOrder)
{
    SignIn();
    Script([] { Platform()->LoadAchievements(GC::AchievementsCallback::Create<&SocialAnswers::OnAchievements>()); });
    Settle(); // the achievement cache is there: a report goes straight to the kit
    SocialAnswers::s_Answers.clear();
    Script([] {
        // The order of these three calls is the order expected in the queue. The callbacks are
        // named ones because three plain "true" answers could not be told apart.
        Platform()->ReportScore(5, S("board"), GC::BoolCallback::Create<&SocialNamedAnswers::Score>());
        Platform()->ReportProgress(S("first"), 50, GC::BoolCallback::Create<&SocialNamedAnswers::Progress>());
        Platform()->ResetAllAchievements(GC::BoolCallback::Create<&SocialNamedAnswers::Reset>());
    });
    Kit().PumpCompletions(); // all three complete in one run-loop turn
    ASSERT_EQ(PendingGameCenterCallbackCount(), 3u);
    EXPECT_TRUE(SocialAnswers::s_Answers.empty());
    const std::vector<std::string> expected = {"score true", "progress true", "reset true"};
    // Compares the whole list after each frame with the first entries of the expected one: after
    // frame 1 only "score true", after frame 2 also "progress true". Two answers in one frame or a
    // swapped pair would fail at once.
    for (size_t frame = 1; frame <= 3; ++frame)
    {
        Frame();
        EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>(expected.begin(), expected.begin() + frame)) << frame;
        EXPECT_TRUE(SocialAnswers::s_OnMainThread);
    }
    // One frame more than there are answers: an empty queue delivers nothing and repeats nothing.
    Frame();
    EXPECT_EQ(SocialAnswers::s_Answers, expected);
}

TEST_F(SocialPlatformTest, TheUserImageWhileSignedOutIsAFreshBlankTextureEachTime)
{
    Ref<E::Texture2D> first;
    Ref<E::Texture2D> second;
    Script([&] {
        first = GC::GameCenterPlatform::Internal_UserImage();
        second = GC::GameCenterPlatform::Internal_UserImage();
    });
    ASSERT_TRUE(static_cast<bool>(first));
    ASSERT_TRUE(static_cast<bool>(second));
    EXPECT_NE(first.Get(), second.Get());
    for (const Ref<E::Texture2D>& image : {first, second})
    {
        Texture2D* texture = ScriptObjectToNative<Texture2D>(image.Get());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 76);
        EXPECT_EQ(texture->GetDataHeight(), 76);
        EXPECT_EQ(static_cast<int>(texture->GetTextureFormat()), 5);
    }
    // The native textures differ too, so these are two separate textures and not two script
    // objects around one.
    EXPECT_NE(ScriptObjectToNative<Texture2D>(first.Get()), ScriptObjectToNative<Texture2D>(second.Get()));
}

// Slot 1 stays null and is asked for as the empty id. A player is stored under that id to make the
// substitution visible: "Nobody" appears between the other two, and the result follows the order
// of the request, not that of the stored players.
TEST_F(SocialPlatformTest, AUserIdArrayWithANullElementAsksForTheEmptyIdInItsPlace)
{
    Kit().StorePlayer({"G:1", "Ann", "", false, {}});
    Kit().StorePlayer({"", "Nobody", "", false, {}});
    Kit().StorePlayer({"G:2", "Bo", "", false, {}});
    SignIn();
    Script([] {
        Ref<GC::StringArray> ids = GC::StringArray::New(3);
        ids->Data()[0] = S("G:2");
        ids->Data()[2] = S("G:1");
        Platform()->LoadUsers(ids, GC::ProfilesCallback::Create<&SocialAnswers::OnProfiles>());
    });
    Settle();
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"profiles 3"});
    Script([] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < GC::GameCenterPlatform::s_users->get_Length(); ++i)
            names.push_back(Durnex::StringToUtf8(GC::GameCenterPlatform::s_users->Data()[i]->get_userName()));
        EXPECT_EQ(names, (std::vector<std::string>{"Bo", "Nobody", "Ann"}));
    });
}

TEST_F(SocialPlatformTest, ALeaderboardsRecordIsFreedOnceAndReplacedByEachLoad)
{
    Kit().StoreLeaderboard({"board", "Board"});
    Kit().StoreScore({"board", "G:1", 7, 0, 10, 0, ""});
    SignIn();
    // Counts are compared with this starting value, since the number of live records is shared by
    // the whole process.
    const int32_t before = GameCenterBridge::LiveLeaderboardCount();
    Ref<SP::SocialLeaderboard> board = SocialBoardFor("board");
    Ref<GC::GcLeaderboard> query;
    Script([&] {
        query = Durnex::New<GC::GcLeaderboard>(board);
        EXPECT_FALSE(query->Loading()) << "no record yet";
        query->Dispose(); // nothing to free
        // Both loads start before the kit runs. The second replaces the record of the first, which
        // is why the count rises by 1 and not by 2.
        query->Internal_LoadScores(S("board"), 1, 10, 0, 2);
        query->Internal_LoadScores(S("board"), 1, 10, 0, 2);
    });
    EXPECT_EQ(GameCenterBridge::LiveLeaderboardCount(), before + 1) << "the second load gave the first record back";
    Settle();
    Script([&] {
        // One stored score gives a length of 1 even after two loads, so a load sets the scores and
        // does not append to them.
        EXPECT_EQ(board->get_scores()->get_Length(), 1) << "both loads answered the board";
        query->Dispose();
        // Dispose clears the pointer as well as freeing the record. The second Dispose and Loading
        // rely on that null to know there is nothing left to free or ask.
        EXPECT_EQ(query->m_InternalLeaderboard, nullptr);
        EXPECT_EQ(GameCenterBridge::LiveLeaderboardCount(), before);
        query->Dispose();
        EXPECT_EQ(GameCenterBridge::LiveLeaderboardCount(), before) << "a second dispose frees nothing";
        EXPECT_FALSE(query->Loading()) << "disposed: no record to ask";
    });
    EXPECT_EQ(SocialAnswers::s_Answers.size(), 0u) << "loads made on the query itself answer no platform slot";
}

// Without the service the platform answers at once and reads empty.
struct SocialUnavailableCase
{
    const char* what;
    bool kitPresent;
    const char* version;
};

// Inherits the whole platform fixture, so each row runs with its own engine start and a freshly
// reset kit.
class SocialUnavailableTest : public SocialPlatformTest, public ::testing::WithParamInterface<SocialUnavailableCase>
{
};

TEST_P(SocialUnavailableTest, SignInAnswersNoAtOnceAndTheReadingCallsAnswerFalseAndEmpty)
{
    // The sign-in is set to be accepted and a local player is present, so the only reason left for
    // the "false" and the empty readings is the missing kit or the old system version.
    Kit().SetKitPresent(GetParam().kitPresent);
    Kit().SetSystemVersion(GetParam().version);
    Kit().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    Kit().SetLocalPlayer("Ann", "G:7", true);
    Script([] { Platform()->Authenticate(nullptr, BoolAnswer()); });
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"false"});
    EXPECT_EQ(Kit().PendingCompletions(), 0u);
    EXPECT_EQ(PendingGameCenterCallbackCount(), 0u);
    Script([] {
        EXPECT_FALSE(GC::GameCenterPlatform::Internal_Authenticated());
        EXPECT_EQ(Durnex::StringToUtf8(GC::GameCenterPlatform::Internal_UserName()), "");
        EXPECT_EQ(Durnex::StringToUtf8(GC::GameCenterPlatform::Internal_UserID()), "");
        EXPECT_FALSE(GC::GameCenterPlatform::Internal_Underage());
        Texture2D* image = ScriptObjectToNative<Texture2D>(GC::GameCenterPlatform::Internal_UserImage().Get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetDataWidth(), 76);
    });
    Settle();
    EXPECT_EQ(SocialAnswers::s_Answers.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Social, SocialUnavailableTest,
                         ::testing::Values(SocialUnavailableCase{"kit missing", false, "7.0"},
                                           SocialUnavailableCase{"system below 4.1", true, "4.0.2"}),
                         [](const ::testing::TestParamInfo<SocialUnavailableCase>& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // which the spaces in `what` would break. The name depends on
                             // kitPresent alone, so another row with the same value needs a name
                             // of its own here, since names must be unique.
                             return std::string(info.param.kitPresent ? "SystemBelowFourOne" : "KitMissing");
                         });

// ---- End to end ------------------------------------------------------------------------------

TEST_F(SocialPlatformTest, ASignInCompletedOnTheKitsWorkerThreadReachesTheScriptThroughThePlayerLoop)
{
    Kit().SetDelivery(SocialKit::Delivery::kWorkerThread);
    Kit().SetLocalPlayer("Ann", "G:7", false);
    // The local player is also stored as an ordinary player with a photo under the same id; that
    // is where the local user's image checked below comes from.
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
    // Allows up to three frames and stops at the first answer, so the test does not depend on the
    // exact frame and cannot run forever.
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
        // The photo's own size, 2 by 1, as opposed to the 76 by 76 of the blank texture used when
        // there is none.
        EXPECT_EQ(photo->GetDataWidth(), 2);
        EXPECT_EQ(photo->GetDataHeight(), 1);
        uint8_t pixels[8] = {};
        ASSERT_TRUE(photo->GetPixels32(0, pixels));
        // Two pixels of four bytes each: opaque red, then opaque green. This also checks the
        // channel order and that the row is not mirrored.
        EXPECT_EQ((std::vector<uint8_t>(pixels, pixels + 8)), (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
    });

    // The achievement list is an immediate answer: the script's callback runs
    // on the kit's worker thread, attached for the call.
    SocialAnswers::s_Answers.clear();
    Script([] { Platform()->LoadAchievements(GC::AchievementsCallback::Create<&SocialAnswers::OnAchievements>()); });
    Kit().PumpCompletions();
    // No frame has run since the load, so the answer did not pass through the queue. The flags
    // below tell where it ran: off the main thread, but on one attached to the script runtime.
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"achievements 1"});
    EXPECT_FALSE(SocialAnswers::s_OnMainThread);
    EXPECT_TRUE(SocialAnswers::s_Attached);
}
// A script's whole round against the kit, which completes on its worker
// thread: sign-in, an achievement report, a score report and a leaderboard
// load, each answered through the queue at the end of a frame of the real
// player loop; the leaderboard's own setters run at once, on the kit's
// thread, before its queued answer.
TEST_F(SocialPlatformTest, AScriptsRoundOfCallsRunsOverTheKitsWorkerThreadAndThePlayerLoop)
{
    Kit().SetDelivery(SocialKit::Delivery::kWorkerThread);
    Kit().SetLocalPlayer("Ann", "G:7", false);
    Kit().StorePlayer({"G:7", "Ann", "", false, SocialTest::RedGreenPhotoFile()});
    Kit().StoreLeaderboard({"board", "Board"});
    // The local player's 12 is stored before the other player's 30, so a result sorted by score
    // must turn the two around.
    Kit().StoreScore({"board", "G:7", 12, 0, 10, 0, ""});
    Kit().StoreScore({"board", "G:2", 30, 0, 20, 0, ""});
    SocialKit::Achievement stored;
    stored.identifier = "first";
    stored.percentComplete = 20;
    Kit().StoreAchievement(stored);
    Kit().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);

    // Each answer: nothing inside the call or the kit's turns, one queued
    // entry, delivered by the next frame on the main thread.
    auto answeredByTheNextFrame = [&](const char* what, const std::string& answer) {
        // The checks follow the answer's path step by step: nothing during the call, nothing after
        // the kit has completed, exactly one entry waiting, and then delivery by a single frame.
        // Clearing the list at the end prepares it for the next step.
        EXPECT_TRUE(SocialAnswers::s_Answers.empty()) << what << ": the kit answers later";
        PumpUntilQueued(1);
        EXPECT_TRUE(SocialAnswers::s_Answers.empty()) << what << ": the answer waits in the queue";
        ASSERT_EQ(PendingGameCenterCallbackCount(), 1u) << what;
        Frame();
        EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{answer}) << what;
        EXPECT_TRUE(SocialAnswers::s_OnMainThread) << what;
        SocialAnswers::s_Answers.clear();
    };

    Script([] { Platform()->Authenticate(nullptr, BoolAnswer()); });
    answeredByTheNextFrame("sign-in", "true");
    Script([] { EXPECT_TRUE(Platform()->get_localUser()->get_authenticated()); });

    // The first report waits for the achievements to load (the cache).
    Script([] { Platform()->ReportProgress(S("first"), 60, GC::BoolCallback::Create<&SocialNamedAnswers::Progress>()); });
    answeredByTheNextFrame("progress", "progress true");
    ASSERT_EQ(Kit().Reports().size(), 1u);
    EXPECT_EQ(Kit().Reports()[0].identifier, "first");
    EXPECT_EQ(Kit().Reports()[0].percent, 60.0);

    Script([] { Platform()->ReportScore(40, S("board"), GC::BoolCallback::Create<&SocialNamedAnswers::Score>()); });
    answeredByTheNextFrame("score", "score true");
    ASSERT_EQ(Kit().Scores().size(), 1u);
    EXPECT_EQ(Kit().Scores()[0].value, 40);

    Ref<SP::SocialLeaderboard> board;
    Script([&] {
        board = SocialBoardFor("board");
        Platform()->LoadLeaderboardScores(board, GC::BoolCallback::Create<&SocialNamedAnswers::Board>());
    });
    // The shared helper is not used for this load because the board has to be examined between the
    // kit's completion and the frame that delivers the answer.
    PumpUntilQueued(1);
    // The setters ran on the kit's thread; the answer still waits.
    EXPECT_TRUE(SocialAnswers::s_Answers.empty());
    Script([&] {
        EXPECT_FALSE(Platform()->IsLoading(board));
        // Two scores, 30 and 12: the 40 reported above went to the kit's list of reports received
        // and is not part of the stored scores that this load returns.
        ASSERT_EQ(board->get_scores()->get_Length(), 2);
        EXPECT_EQ(Durnex::StringToUtf8(board->get_scores()->Data()[0]->get_userID()), "G:2");
        EXPECT_EQ(board->get_scores()->Data()[0]->get_value(), 30);
        EXPECT_EQ(board->get_scores()->Data()[0]->get_rank(), 1);
        EXPECT_EQ(board->get_scores()->Data()[1]->get_value(), 12);
        // The local user's own score is picked out by the player id G:7 and set apart from the
        // list, although it also stands there in second place.
        EXPECT_EQ(board->get_localUserScore()->get_value(), 12);
        EXPECT_EQ(board->get_maxRange(), 2u);
        EXPECT_EQ(Durnex::StringToUtf8(board->get_title()), "Board");
    });
    ASSERT_EQ(PendingGameCenterCallbackCount(), 1u);
    Frame();
    EXPECT_EQ(SocialAnswers::s_Answers, std::vector<std::string>{"board true"});
    EXPECT_TRUE(SocialAnswers::s_OnMainThread);
    SocialAnswers::s_Answers.clear();

    // A failing load: the system log's line with the error's text, and 0.
    Kit().SetError(SocialKit::kOpLoadScores, "offline");
    Script([&] { Platform()->LoadLeaderboardScores(board, GC::BoolCallback::Create<&SocialNamedAnswers::Board>()); });
    answeredByTheNextFrame("failed load", "board false");
    size_t failures = 0;
    // Compares whole texts, including the trailing newline, and expects exactly one: the error's
    // text must be appended and the failure must not be printed twice.
    for (const TestSupport::PrintedText& line : m_Log->Console())
        failures += line.text == "Failed to load scores offline\n" ? 1 : 0;
    EXPECT_EQ(failures, 1u);
    Script([&] { EXPECT_EQ(board->get_scores()->get_Length(), 2) << "a failed load sets nothing on the board"; });
}
} // namespace
} // namespace SocialPlatformScriptTests
