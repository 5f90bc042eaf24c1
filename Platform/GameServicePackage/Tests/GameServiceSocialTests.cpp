// The package's player, leaderboard and challenge operations over the
// scripted kit: the documents they answer with, key by key; photos written
// under safe names into the Documents folder, and none without one; the
// listener registered at sign-in; compose views; and each kit error as its
// failure answer.
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "Platform/GameServicePackage/GameServiceJson.h"
#include "Platform/GameServicePackage/Tests/GameServicePackageFixture.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/FileSizeLimit.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using namespace GameServicePackageTesting;

// The kit's clock in seconds, fixed so that score ages are exact. A score stored ten days before
// it must come back with rawDate 1800000000 - 864000 = 1799136000.
constexpr double kNow = 1.8e9;
constexpr double kDay = 86400.0;

// Fixture for the tests below: a kit filled with four players and two leaderboards, and removal of
// the photo files a test names through PhotoPath. Tests run once per delivery mode, so an expected
// order of answers must hold for completions pumped on the main thread and for those from worker
// threads.
class GameServiceSocialTest : public GameServicePackageTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the kit is filled and, in TearDown, taken down after
        // the photos are removed.
        GameServicePackageTest::SetUp();
        SocialKit& kit = SocialKit::Get();
        kit.SetNow(kNow);
        // The fields are id, alias, display name, friend flag and photo bytes. G:42 is the local
        // player. The others differ on purpose: G:7 is a friend with everything, G:8 a friend
        // without names or photo, G:9 has a photo but is no friend and has no display name.
        kit.StorePlayer({"G:42", "Ada", "", false, {}});
        kit.StorePlayer({"G:7", "Bea", "Beatrice", true, {'P', 'N', 'G', 7}});
        kit.StorePlayer({"G:8", "", "", true, {}});
        kit.StorePlayer({"G:9", "Cid", "", false, {'P', 'N', 'G', 9}});
        // This is the leaderboard that a score retrieval naming none is expected to use.
        kit.StoreLeaderboard({"board", "Best runs"});
        kit.StoreLeaderboard({"other", "Other"});
    }
    void TearDown() override
    {
        // Removing a path that does not exist is no error, so a test may name a photo that was
        // never written.
        for (const std::string& path : m_Written)
            std::filesystem::remove(path);
        GameServicePackageTest::TearDown();
    }
    // Answers whose order across players is not fixed (one worker each).
    static std::vector<RecordedAnswer> Sorted(std::vector<RecordedAnswer> answers)
    {
        // Orders by method and then by payload. DidFail sorts before DidLoad, so expected lists
        // compared with the result must put the failures first.
        std::sort(answers.begin(), answers.end(), [](const RecordedAnswer& a, const RecordedAnswer& b) {
            return a.method != b.method ? a.method < b.method : a.payload < b.payload;
        });
        return answers;
    }
    // Builds the path a photo is expected at and also notes it for removal in TearDown. A test
    // that builds such a path by hand would leave its file in the Documents folder for later tests
    // to find.
    std::string PhotoPath(const char* fileName)
    {
        std::string path = PersistentDataPath() + "/" + fileName;
        m_Written.push_back(path);
        return path;
    }
    // Reads the bytes unchanged. A file that cannot be opened reads as an empty string, so a
    // comparison with a photo's bytes also fails when the photo is missing.
    static std::string FileText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> m_Written;
};

TEST_P(GameServiceSocialTest, FriendsAndRecentPlayersNeedASignInAndComeAsPlayerDocuments)
{
    // Both requests fail under the same method name, so the two answers are equal and their order
    // does not matter here.
    _gcsRetrieveFriends(0, 0);
    _gcsRetrieveRecentPlayers(1, 1);
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("loadPlayerDataDidFail", "Player not authenticated"),
                                                     Answer("loadPlayerDataDidFail", "Player not authenticated")}));
    EXPECT_EQ(SocialKit::Get().PendingCompletions(), 0u) << "nothing asked of the kit while signed out";

    SignIn();
    _gcsRetrieveFriends(0, 0);
    // The answer must not come out from inside the request itself; it is collected by the Settle
    // that follows.
    ExpectNothingYet();
    // A player without an alias shows "-", also as display name.
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(
                            "loadPlayerDataDidLoad",
                            R"([{"playerId":"G:7","alias":"Bea","displayName":"Beatrice","isFriend":true},)"
                            R"({"playerId":"G:8","alias":"-","displayName":"-","isFriend":true}])")}));

    // An id the service does not know is left out of the list without failing the rest. Cid has no
    // display name of his own, so his alias stands in for it.
    SocialKit::Get().SetRecentPlayers({"G:9", "G:unknown"});
    _gcsRetrieveRecentPlayers(0, 0);
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(
                            "loadPlayerDataDidLoad", R"([{"playerId":"G:9","alias":"Cid","displayName":"Cid","isFriend":false}])")}));

    // An empty list is still answered, as an empty document, so the caller is not left waiting.
    SocialKit::Get().SetRecentPlayers({});
    _gcsRetrieveRecentPlayers(0, 0);
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("loadPlayerDataDidLoad", "[]")}));
}

TEST_P(GameServiceSocialTest, PhotosAreWrittenUnderSafeNamesWithOneAnswerPerPlayer)
{
    // The first flag asks for photos. Three answers are due: one document with the players found,
    // then one photo answer each for G:7 and G:8. The unknown id gets none.
    _gcsLoadPlayerData("G:7,G:8,G:unknown", 1, 0);
    std::vector<RecordedAnswer> answers = Settle();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].method, "loadPlayerDataDidLoad") << "the players come before their photos";
    // The colon is dropped from the file name, so G:7 becomes G7.png.
    const std::string path = PhotoPath("G7.png");
    // The two photo answers may come in either order, hence the sort. The failure text carries the
    // alias as the kit gave it, so G:8 shows empty brackets here and not the dash used in player
    // documents.
    EXPECT_EQ(Sorted({answers[1], answers[2]}),
              (std::vector<RecordedAnswer>{Answer("loadProfilePhotoDidFail", "player G:8 (): The player has no photo"),
                                           Answer("loadProfilePhotoDidLoad", path.c_str())}));
    EXPECT_EQ(FileText(path), std::string("PNG\x07", 4));

    // Without photos asked for, only the players come.
    _gcsLoadPlayerData("G:9", 0, 0);
    EXPECT_EQ(Settle().size(), 1u);

    // Ids come from the service: one that climbs out stays one file inside.
    SocialKit::Get().StorePlayer({"../../escape", "Eve", "", false, {'x'}});
    _gcsLoadPlayerData("../../escape", 1, 1);
    answers = Settle();
    ASSERT_EQ(answers.size(), 2u);
    // Each slash becomes an underscore and the dots stay, so ../../escape turns into
    // .._.._escape.png. With no separator left, the dots are plain characters of one file name and
    // cannot lead to a parent folder.
    const std::string inside = PhotoPath(".._.._escape.png");
    EXPECT_EQ(answers[1], Answer("loadProfilePhotoDidLoad", inside.c_str()));
    EXPECT_EQ(std::filesystem::path(inside).parent_path(), std::filesystem::path(PersistentDataPath()));

    // Storing an id again replaces the player, so the local player now has a photo. Loading it
    // gives the photo answer alone, without a player document before it.
    SocialKit::Get().StorePlayer({"G:42", "Ada", "", false, {'m', 'e'}});
    _gcsLoadProfilePhotoForLocalPlayer();
    const std::string own = PhotoPath("G42.png");
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("loadProfilePhotoDidLoad", own.c_str())}));

    // The photo is still stored, so the failure comes from the missing support alone. Its text
    // names no player, unlike the failures of a single photo.
    SocialKit::Get().SetPhotosSupported(false);
    _gcsLoadProfilePhotoForLocalPlayer();
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{
                            Answer("loadProfilePhotoDidFail", "profile photos not available on this version of iOS")}));
}

TEST_P(GameServiceSocialTest, APhotoThatCannotBeWrittenWholeFailsAndKeepsTheEarlierPhoto)
{
    _gcsLoadPlayerData("G:7", 1, 0);
    // The path is noted before the first assertion that can end the test, so the photo is removed
    // even then.
    const std::string path = PhotoPath("G7.png");
    ASSERT_EQ(Settle().size(), 2u);
    const std::string earlier("PNG\x07", 4);
    ASSERT_EQ(FileText(path), earlier);

    // A larger photo now, on a disk with room for its first bytes only.
    SocialKit::Get().StorePlayer({"G:7", "Bea", "Beatrice", true, std::vector<uint8_t>(256, 'n')});
    std::vector<RecordedAnswer> answers;
    {
        // The limit lasts for this block alone. The 256-byte photo breaks off at 16 bytes, and the
        // load that follows the block can write in full again.
        TestSupport::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.IsSet());
        _gcsLoadPlayerData("G:7", 1, 0);
        answers = Settle();
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].method, "loadProfilePhotoDidFail");
    // The payload must begin with this text and contain the system's wording for EFBIG. Whatever
    // else stands after the prefix is left open.
    const std::string expected = "player G:7 (Bea): could not write " + path + ": ";
    EXPECT_EQ(answers[1].payload.compare(0, expected.size(), expected), 0) << answers[1].payload;
    EXPECT_NE(answers[1].payload.find(std::strerror(EFBIG)), std::string::npos) << answers[1].payload;
    EXPECT_EQ(FileText(path), earlier) << "the earlier photo is kept whole";
    std::vector<std::string> left;
    // Matches names that begin with G7.png, so the photo itself is found and so is a leftover
    // whose name adds a suffix to it.
    for (const auto& entry : std::filesystem::directory_iterator(PersistentDataPath()))
        if (entry.path().filename().string().rfind("G7.png", 0) == 0)
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"G7.png"}) << "no temporary file left beside it";

    // With room again the new photo replaces it.
    _gcsLoadPlayerData("G:7", 1, 0);
    // The player document equals the one from the failed attempt: a photo that cannot be written
    // changes nothing in the players' answer.
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{answers[0], Answer("loadProfilePhotoDidLoad", path.c_str())}));
    EXPECT_EQ(FileText(path), std::string(256, 'n'));
}

TEST_P(GameServiceSocialTest, ScoresRankEachPlayersBestWithinTheScopeAndRange)
{
    SocialKit& kit = SocialKit::Get();
    // The fields are leaderboard, player, value, context and date. The dates straddle the scopes:
    // G:42, G:9 and Bea's 300 fall within the day, her 900 is two days old, and G:8's score is ten
    // days old.
    kit.StoreScore({"board", "G:42", 500, 0, kNow - 60});
    kit.StoreScore({"board", "G:7", 900, 0, kNow - 2 * kDay});
    kit.StoreScore({"board", "G:7", 300, 0, kNow - 120});
    kit.StoreScore({"board", "G:9", 700, 0, kNow - 600});
    // The value is 2^60 + 1, which a double cannot hold, and the context is the largest unsigned
    // 64-bit number. A conversion through double or through a signed type would change the digits
    // checked further down.
    kit.StoreScore({"board", "G:8", 1152921504606846977LL, 18446744073709551615ULL, kNow - 10 * kDay});
    kit.StoreScore({"other", "G:9", 5, 0, kNow});

    // Each case: friends only, scope, range, leaderboard -> players by rank.
    struct Case
    {
        bool friendsOnly;
        int32_t scope;
        int32_t first;
        int32_t last;
        const char* leaderboard;
        std::vector<std::string> players;
        int32_t maxRange;
    };
    // Scope 0 covers a day, 1 a week and 2 all time. The last number is how many players have a
    // score in that scope, whatever the range: ranks 2 to 3 of all time return two players but
    // still report 4. With friends only, G:9 drops out and it reports 3.
    const Case cases[] = {
        {false, 2, 1, 10, "board", {"G:8", "G:7", "G:9", "G:42"}, 4},
        {false, 0, 1, 10, "board", {"G:9", "G:42", "G:7"}, 3}, // today: Bea's 300 is her best
        {false, 1, 1, 10, "board", {"G:7", "G:9", "G:42"}, 3},
        {true, 2, 1, 10, "board", {"G:8", "G:7", "G:42"}, 3}, // the local player counts among friends
        {false, 2, 2, 3, "board", {"G:7", "G:9"}, 4},
        {false, 2, 1, 10, nullptr, {"G:8", "G:7", "G:9", "G:42"}, 4}, // no leaderboard: the default one
        {false, 2, 1, 10, "other", {"G:9"}, 1},
    };
    for (const Case& c : cases)
    {
        _gcsRetrieveScores(c.friendsOnly ? 1 : 0, c.scope, c.first, c.last, c.leaderboard);
        std::vector<RecordedAnswer> answers = Settle();
        ASSERT_EQ(answers.size(), 1u);
        // The answer must be the success before its payload is parsed, since a failure carries a
        // plain sentence and not a document.
        ASSERT_EQ(answers[0].method, "retrieveScoresDidLoad");
        JsonValue document;
        std::string error;
        ASSERT_TRUE(ParseJson(answers[0].payload, &document, &error)) << error;
        const JsonValue* scores = document.Find("scores");
        ASSERT_NE(scores, nullptr);
        std::vector<std::string> players;
        for (const JsonValue& score : scores->items)
        {
            players.push_back(score.Find("playerId")->text);
            EXPECT_EQ(score.Find("maxRange")->number, c.maxRange);
        }
        EXPECT_EQ(players, c.players) << "scope " << c.scope << " range " << c.first << "-" << c.last;
        // When no leaderboard was named, the document still says which one was used.
        EXPECT_EQ(document.Find("category")->text, c.leaderboard != nullptr ? c.leaderboard : "board");
    }

    // Key by key, 64-bit values to the last digit.
    _gcsRetrieveScores(0, 2, 1, 1, "board");
    // Compared as text because JsonValue was read for its numbers above and a parsed double would
    // hide lost digits: 2^60 + 1 rounded to a double ends in 6 instead of 7. The range 1 to 1
    // returns one score while maxRange stays 4.
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(
                            "retrieveScoresDidLoad",
                            R"({"scores":[{"category":"board","rawDate":1799136000,"formattedValue":"1152921504606846977",)"
                            R"("playerId":"G:8","context":18446744073709551615,"rank":1,"value":1152921504606846977,)"
                            R"("maxRange":4,"alias":"-","isFriend":true}],"category":"board"})")}));

    _gcsRetrieveScores(0, 2, 1, 10, "nowhere");
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{
                            Answer("retrieveScoresDidFail", "The requested leaderboard does not exist: nowhere")}));

    // A leaderboard over given players.
    _gcsRetrieveScoresForPlayerIds("G:9,G:42", "board", 0);
    std::vector<RecordedAnswer> answers = Settle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].method, "retrieveScoresForPlayerIdDidLoad");
    // Ranks count among the players asked for. G:9 is third on the whole board, behind G:8 and
    // G:7, but first of the two here, and maxRange is 2 accordingly.
    EXPECT_NE(answers[0].payload.find(R"("playerId":"G:9","context":0,"rank":1,"value":700,"maxRange":2)"), std::string::npos)
        << answers[0].payload;
    EXPECT_EQ(answers[0].payload.find("G:7"), std::string::npos);
    // An empty list of players means no scores, not everyone's, and counts as a success that still
    // names the leaderboard.
    _gcsRetrieveScoresForPlayerIds("", "board", 0);
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{
                            Answer("retrieveScoresForPlayerIdDidLoad", R"({"scores":[],"category":"board"})")}));
}

TEST_P(GameServiceSocialTest, TitlesDescriptionsAndChallengesComeAsTheirDocuments)
{
    _gcsLoadLeaderboardTitles();
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("categoriesDidLoad", R"({"board":"Best runs","other":"Other"})")}));

    // The two neighbouring flags differ, so a document that swapped hidden and isReplayable would
    // not match.
    SocialKit::Get().StoreAchievementDescription({"boss", "Boss", "Beaten", "Beat the boss", true, false, 25});
    _gcsRetrieveAchievementMetadata();
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(
                            "achievementMetadataDidLoad",
                            R"([{"identifier":"boss","title":"Boss","achievedDescription":"Beaten",)"
                            R"("unachievedDescription":"Beat the boss","hidden":true,"isReplayable":false,"maximumPoints":25}])")}));

    // The first challenge sets its fields and carries a score; the second leaves most at their
    // defaults and carries an achievement. Between them they show both shapes of the document.
    SocialKit::Challenge score;
    score.issuingPlayerId = "G:7";
    score.receivingPlayerId = "G:42";
    score.state = 1;
    score.issueDate = 1.5e9;
    score.message = "Beat this";
    // The hash travels as a JSON string, not as a number, so a reader that keeps numbers as
    // doubles does not round it.
    score.hash = 18446744073709551615ULL;
    // Decides which key the document gets: score when set, achievement otherwise. The one that
    // does not apply is left out entirely.
    score.isScoreChallenge = true;
    score.score = {"board", "G:7", 900, 3, 1.5e9, 2, ""};
    // Receiver, state, dates and message stay unset. They must appear as empty strings and zeros,
    // so that a reader finds the same keys in each challenge.
    SocialKit::Challenge achievement;
    achievement.issuingPlayerId = "G:9";
    achievement.hash = 12;
    achievement.achievement.identifier = "boss";
    achievement.achievement.percentComplete = 100;
    achievement.achievement.completed = true;
    SocialKit::Get().StoreReceivedChallenge(score);
    SocialKit::Get().StoreReceivedChallenge(achievement);
    _gcsLoadReceivedChallenges();
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(
                            "challengesLoaded",
                            R"([{"issuingPlayerID":"G:7","receivingPlayerID":"G:42","state":1,"issueDate":1500000000,)"
                            R"("completionDate":0,"message":"Beat this","hash":"18446744073709551615","score":{"category":"board",)"
                            R"("rawDate":1500000000,"formattedValue":"900","playerId":"G:7","context":3,"rank":2,"value":900}},)"
                            R"({"issuingPlayerID":"G:9","receivingPlayerID":"","state":0,"issueDate":0,"completionDate":0,)"
                            R"("message":"","hash":"12","achievement":{"identifier":"boss","completed":true,"hidden":false,)"
                            R"("percentComplete":100}}])")}));
}

// The kit's strings need not be UTF-8, the package's texts are: each stray
// byte becomes U+FFFD with one logged error, and the rest of the answer (the
// other characters, the other players) arrives as it was.
TEST_P(GameServiceSocialTest, KitTextsThatAreNotUtf8ArriveWithEachStrayByteReplaced)
{
    SignIn();
    struct AliasCase
    {
        const char* alias;
        const char* sent;
    };
    // Some literals are split because a hex escape takes in all hex digits that follow: written in
    // one piece, the e and a after \xFF would become part of the escape. Replacement goes byte by
    // byte and not once per broken sequence, so the three-byte surrogate gives three U+FFFD and
    // the four-byte form above U+10FFFF gives four.
    const AliasCase cases[] = {
        {"B\xFF" "ea", "B\xEF\xBF\xBD" "ea"},                               // a byte that starts nothing
        {"Be\xC3", "Be\xEF\xBF\xBD"},                                       // a sequence cut off by the end
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                           // an overlong form
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
        {"B\xC3\xA9" "a \xF0\x9F\x98\x80", "B\xC3\xA9" "a \xF0\x9F\x98\x80"},   // well-formed: unchanged
    };
    for (const AliasCase& c : cases)
    {
        SocialKit::Get().StorePlayer({"G:50", c.alias, "", false, {}});
        // A new capture for each case, so an error logged for an earlier alias cannot count for
        // this one. The last case depends on it, since it expects no error.
        TestSupport::LogCapture log;
        // G:9 is asked for as well, to show that a bad text in one player leaves the next player's
        // entry untouched.
        _gcsLoadPlayerData("G:50,G:9", 0, 0);
        // The player has no display name, so the repaired alias is expected twice in the document.
        const std::string alias = c.sent;
        EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(
                                "loadPlayerDataDidLoad",
                                (R"([{"playerId":"G:50","alias":")" + alias + R"(","displayName":")" + alias +
                                 R"(","isFriend":false},{"playerId":"G:9","alias":"Cid","displayName":"Cid","isFriend":false}])")
                                    .c_str())}))
            << c.alias;
        // An alias that was well-formed must pass without a logged error, so the expected logging
        // follows from whether the text changed.
        const bool replaced = alias != c.alias;
        EXPECT_EQ(log.ConsoleContains("\"loadPlayerDataDidLoad\" held bytes that are not UTF-8"), replaced) << c.alias;
        EXPECT_FALSE(log.ConsoleContains("G:50")) << "the text itself is not logged";
    }

    // The local player's texts, as read and as answered.
    SocialKit::Get().SetLocalPlayer("Ad\xFF" "a", "G:\xFE" "42", false);
    TestSupport::LogCapture log;
    // The returned strings belong to the caller, who must release them with free, as done below
    // once they have been compared.
    char* alias = _gcsPlayerAlias();
    char* id = _gcsPlayerIdentifier();
    EXPECT_STREQ(alias, "Ad\xEF\xBF\xBD" "a");
    EXPECT_STREQ(id, "G:\xEF\xBF\xBD" "42");
    std::free(alias);
    std::free(id);
    EXPECT_TRUE(log.ConsoleContains("the local player's alias held bytes that are not UTF-8"));
    EXPECT_TRUE(log.ConsoleContains("the local player's id held bytes that are not UTF-8"));
}

TEST_P(GameServiceSocialTest, EachKitErrorIsItsFailureAnswerWithTheDescription)
{
    SignIn();
    // Puts the achievement into the package's cache. Without it the last case would fail with a
    // text of its own, that boss is not loaded, and would never reach the kit's error.
    _gcsReportAchievement("boss", 10.0f);
    Settle();
    struct Case
    {
        // The kit operation that is made to fail, the call that leads to it and the method name
        // its failure must arrive under.
        SocialKit::Operation operation;
        std::function<void()> call;
        const char* failure;
    };
    // One kit operation can stand behind two calls: loading scores fails under a different name
    // depending on which retrieval asked. The player load asks for photos too, yet one answer is
    // expected, because no photo is tried once the players have failed.
    const Case cases[] = {
        {SocialKit::kOpLoadFriends, [] { _gcsRetrieveFriends(0, 0); }, "loadPlayerDataDidFail"},
        {SocialKit::kOpLoadRecentPlayers, [] { _gcsRetrieveRecentPlayers(0, 0); }, "loadPlayerDataDidFail"},
        {SocialKit::kOpLoadPlayers, [] { _gcsLoadPlayerData("G:7", 1, 0); }, "loadPlayerDataDidFail"},
        {SocialKit::kOpIdentitySignature, [] { _gcsGenerateIdentityVerificationSignature(); },
         "generateIdentityVerificationSignatureFailed"},
        {SocialKit::kOpLoadLeaderboards, [] { _gcsLoadLeaderboardTitles(); }, "loadCategoryTitlesDidFail"},
        {SocialKit::kOpLoadScores, [] { _gcsRetrieveScores(0, 2, 1, 10, "board"); }, "retrieveScoresDidFail"},
        {SocialKit::kOpLoadScores, [] { _gcsRetrieveScoresForPlayerIds("G:7", "board", 0); }, "retrieveScoresForPlayerIdDidFail"},
        {SocialKit::kOpLoadAchievementDescriptions, [] { _gcsRetrieveAchievementMetadata(); }, "retrieveAchievementsMetaDataDidFail"},
        {SocialKit::kOpLoadChallenges, [] { _gcsLoadReceivedChallenges(); }, "challengesFailedToLoad"},
        {SocialKit::kOpSelectChallengeablePlayers, [] { _gcsSelectChallengeablePlayerIds("boss", "G:7"); },
         "selectChallengeablePlayerIDsDidFail"},
    };
    for (const Case& c : cases)
    {
        SocialKit::Get().SetError(c.operation, "No network.");
        c.call();
        ExpectNothingYet();
        EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(c.failure, "No network.")})) << c.failure;
        // The error is taken back before the next case, so each case meets the error of its own
        // operation alone.
        SocialKit::Get().SetError(c.operation, "");
    }
}

TEST_P(GameServiceSocialTest, ChallengeEventsReachTheListenerRegisteredAtSignIn)
{
    // The list is empty until the package has set the banners for the first time.
    EXPECT_TRUE(SocialKit::Get().ChallengeBanners().empty());
    _gcsIsPlayerAuthenticated(); // the first call makes the manager
    EXPECT_EQ(SocialKit::Get().ChallengeBanners(), (std::vector<bool>{true, true, true})) << "all banners on at creation";
    // Any value but 0 switches a banner on, as the 3 shows for the last one.
    _gcsEnableChallengeBanners(1, 0, 3);
    EXPECT_EQ(SocialKit::Get().ChallengeBanners(), (std::vector<bool>{true, false, true}));

    SocialKit::Challenge challenge;
    challenge.issuingPlayerId = "G:7";
    challenge.hash = 5;
    challenge.achievement.identifier = "boss";
    // The same kind of event is answered after the sign-in below, so the silence here is due to
    // the missing listener and not to the event.
    SocialKit::Get().RaiseChallengeEvent(SocialKit::ChallengeEvent::kLocalPlayerReceived, challenge);
    EXPECT_TRUE(Settle().empty()) << "no listener before a sign-in";

    SignIn();
    // One document serves all four events: which event it was is told by the method name alone.
    const std::string document =
        R"({"issuingPlayerID":"G:7","receivingPlayerID":"","state":0,"issueDate":0,"completionDate":0,"message":"",)"
        R"("hash":"5","achievement":{"identifier":"boss","completed":false,"hidden":false,"percentComplete":0}})";
    const std::pair<SocialKit::ChallengeEvent, const char*> events[] = {
        {SocialKit::ChallengeEvent::kLocalPlayerSelected, "localPlayerDidSelectChallenge"},
        {SocialKit::ChallengeEvent::kLocalPlayerReceived, "localPlayerDidReceiveChallenge"},
        {SocialKit::ChallengeEvent::kLocalPlayerCompleted, "localPlayerDidCompleteChallenge"},
        {SocialKit::ChallengeEvent::kRemotePlayerCompleted, "remotePlayerDidCompleteChallenge"},
    };
    for (const auto& event : events)
    {
        SocialKit::Get().RaiseChallengeEvent(event.first, challenge);
        EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(event.second, document.c_str())}));
    }
}

TEST_P(GameServiceSocialTest, ChallengesNeedTheCachedAchievementAndAreIssuedOrCancelledInTheComposeView)
{
    SignIn();
    // The kit will accept G:7 and refuse G:9 when asked which players can be challenged.
    SocialKit::Get().SetChallengeablePlayers({"G:7"});
    _gcsSelectChallengeablePlayerIds("boss", "G:7,G:9");
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("selectChallengeablePlayerIDsDidFail", "The achievement boss is not loaded")}));
    // Issuing reports the uncached achievement without a reason, while the selection above names
    // it in its failure.
    _gcsIssueAchievementChallenge("boss", R"(["G:7"])", "Try");
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("challengeNotIssued", "")}));

    // Reporting progress is what brings the achievement into the cache, so from here on both calls
    // get past that check.
    _gcsReportAchievement("boss", 100.0f);
    Settle();
    _gcsSelectChallengeablePlayerIds("boss", "G:7,G:9");
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("selectChallengeablePlayerIDsDidFinish", R"(["G:7"])")}));

    // The unknown id is dropped when the players are looked up, so the compose view opens for the
    // two that remain. Both numbers need the full 64 bits and are checked in the view below.
    _gcsIssueScoreChallenge(1152921504606846977LL, 18446744073709551615ULL, "board", R"(["G:7","G:9","G:unknown"])", "Beat me");
    EXPECT_TRUE(Settle().empty()) << "nothing until the player sends or cancels";
    ASSERT_TRUE(SocialKit::Get().IsShowingView());
    SocialKit::PresentedView view = SocialKit::Get().PresentedViews().back();
    EXPECT_EQ(view.kind, "challenge");
    EXPECT_EQ(view.players, (std::vector<std::string>{"G:7", "G:9"}));
    EXPECT_EQ(view.message, "Beat me");
    EXPECT_EQ(view.challenge.score.value, 1152921504606846977LL);
    EXPECT_EQ(view.challenge.score.context, 18446744073709551615ULL);
    // True means the player sent the challenge. The answer then lists the players it went to,
    // without the unknown one.
    SocialKit::Get().FinishComposeView(true);
    EXPECT_FALSE(SocialKit::Get().IsShowingView());
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("challengeIssuedSuccessfully", R"(["G:7","G:9"])")}));

    // G:9 is not among the challengeable players set above and the compose view still comes up:
    // that list answers the selection call and does not limit issuing.
    _gcsIssueAchievementChallenge("boss", R"(["G:9"])", "Again");
    Settle();
    EXPECT_EQ(SocialKit::Get().PresentedViews().back().challenge.achievement.identifier, "boss");
    // A cancelled view gives the same answer as a challenge that could not be prepared, so the
    // receiver cannot tell the two apart.
    SocialKit::Get().FinishComposeView(false);
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("challengeNotIssued", "")}));

    TestSupport::LogCapture log;
    // The players must come as a JSON list. A bare id is no such list, so the call ends without
    // looking up players or opening a view.
    _gcsIssueScoreChallenge(1, 0, "board", "G:7", "not a list");
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer("challengeNotIssued", "")}));
    EXPECT_TRUE(log.ConsoleContains("not a JSON list")) << "a malformed list is logged";
    EXPECT_FALSE(SocialKit::Get().IsShowingView());
}

TEST_P(GameServiceSocialTest, IdentitySignatureTravelsAsBase64AndDecimalTexts)
{
    _gcsGenerateIdentityVerificationSignature();
    std::vector<RecordedAnswer> answers = Settle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].method, "generateIdentityVerificationSignatureFailed") << "signed out";

    SignIn();
    // The first three signature bytes encode to AAEC and the last three to /f7/, which shows the
    // standard alphabet with its slash. The four salt bytes do not fill a second group of three
    // and so need padding. The timestamp is 2^63 + 5, which would turn negative in a signed 64-bit
    // type.
    SocialKit::Get().SetIdentitySignature({"https://keys.example/key.cer", {0, 1, 2, 253, 254, 255}, {'a', 'b', 'c', 'd'},
                                           9223372036854775813ULL});
    _gcsGenerateIdentityVerificationSignature();
    EXPECT_EQ(Settle(), (std::vector<RecordedAnswer>{Answer(
                            "generateIdentityVerificationSignatureSucceeded",
                            R"({"publicKeyUrl":"https://keys.example/key.cer","signature":"AAEC/f7/","salt":"YWJjZA==",)"
                            R"("timestamp":"9223372036854775813"})")}));
}

// Each score of a retrieval paired with its player: what a score shows,
// in the answer's order.
struct ScoreShownInSocialTests
{
    std::string playerId;
    std::string alias;
    bool isFriend;
    int32_t rank;
    // Lets whole lists of shown scores be compared with EXPECT_EQ, which checks their order and
    // length as well.
    bool operator==(const ScoreShownInSocialTests& other) const
    {
        return playerId == other.playerId && alias == other.alias && isFriend == other.isFriend && rank == other.rank;
    }
};

// Used by googletest when a comparison fails. A friend's score in second place prints as
// G:7/Bea/friend/#2, anyone else's with a dash in place of friend.
std::ostream& operator<<(std::ostream& out, const ScoreShownInSocialTests& shown)
{
    return out << shown.playerId << "/" << shown.alias << "/" << (shown.isFriend ? "friend" : "-") << "/#" << shown.rank;
}

std::vector<ScoreShownInSocialTests> ScoresShownInSocialTests(const RecordedAnswer& answer)
{
    std::vector<ScoreShownInSocialTests> shown;
    JsonValue document;
    std::string error;
    // The fatal ASSERT macros need a function that returns void, so this one uses EXPECT and
    // returns by hand when there is no list of scores to read.
    EXPECT_TRUE(ParseJson(answer.payload, &document, &error)) << error;
    const JsonValue* scores = document.Find("scores");
    EXPECT_NE(scores, nullptr) << answer.payload;
    if (scores == nullptr)
        return shown;
    for (const JsonValue& score : scores->items)
        shown.push_back({score.Find("playerId")->text, score.Find("alias")->text, score.Find("isFriend")->boolean,
                         static_cast<int32_t>(score.Find("rank")->number)});
    return shown;
}

TEST_P(GameServiceSocialTest, EachScoreShowsItsOwnPlayerInRankOrder)
{
    SocialKit& kit = SocialKit::Get();
    // Stored in another order than they rank, so that pairing by position
    // would show the wrong player.
    kit.StorePlayer({"P:low", "Low", "", false, {}});
    kit.StorePlayer({"P:top", "Top", "", true, {}});
    kit.StorePlayer({"P:mid", "Mid", "", false, {}});
    // An empty id is an id like any other here: the score stored under it below must find this
    // player and not be shown as unknown.
    kit.StorePlayer({"", "Nameless id", "", true, {}});
    kit.StoreLeaderboard({"order", "Order"});
    kit.StoreLeaderboard({"ghosts", "Ghosts"});
    kit.StoreLeaderboard({"blank", "Blank"});
    kit.StoreScore({"order", "P:low", 10, 0, kNow});
    kit.StoreScore({"order", "P:top", 30, 0, kNow});
    kit.StoreScore({"order", "P:mid", 20, 0, kNow});
    kit.StoreScore({"order", "G:8", 15, 0, kNow}); // a friend without an alias
    // A score whose player is unknown keeps its place in the answer, with a dash for the alias and
    // no friend flag. Dropping it would shift the players of the scores after it.
    kit.StoreScore({"ghosts", "P:gone", 50, 0, kNow}); // nobody the service knows
    kit.StoreScore({"ghosts", "P:mid", 40, 0, kNow});
    kit.StoreScore({"ghosts", "P:vanished", 30, 0, kNow});
    kit.StoreScore({"blank", "", 5, 0, kNow});
    kit.StoreScore({"blank", "P:top", 4, 0, kNow});

    // Each case: the leaderboard, the players asked for ("" = everyone) ->
    // each score with the player shown for it.
    struct Case
    {
        const char* leaderboard;
        const char* playerIds;
        std::vector<ScoreShownInSocialTests> shown;
    };
    // On the first board the values 30, 20, 15 and 10 give the ranks 1 to 4. When players are
    // named, ranks count among them alone, so P:low is fourth for everyone but second beside
    // P:top. A repeated id adds neither a score nor a rank.
    const Case cases[] = {
        {"order", "", {{"P:top", "Top", true, 1}, {"P:mid", "Mid", false, 2}, {"G:8", "-", true, 3}, {"P:low", "Low", false, 4}}},
        {"ghosts", "", {{"P:gone", "-", false, 1}, {"P:mid", "Mid", false, 2}, {"P:vanished", "-", false, 3}}},
        {"blank", "", {{"", "Nameless id", true, 1}, {"P:top", "Top", true, 2}}},
        // Asked twice over: still one score each, each its own player.
        {"order", "P:low,P:top,P:low,P:top", {{"P:top", "Top", true, 1}, {"P:low", "Low", false, 2}}},
        {"ghosts", "P:vanished,P:mid,P:vanished", {{"P:mid", "Mid", false, 1}, {"P:vanished", "-", false, 2}}},
    };
    for (const Case& c : cases)
    {
        // An empty list passed to the call for given players would return no scores, so everyone
        // is asked for through the general retrieval.
        const bool everyone = std::string(c.playerIds).empty();
        if (everyone)
        {
            _gcsRetrieveScores(0, 2, 1, 100, c.leaderboard);
        }
        else
        {
            _gcsRetrieveScoresForPlayerIds(c.playerIds, c.leaderboard, 0);
        }
        std::vector<RecordedAnswer> answers = Settle();
        ASSERT_EQ(answers.size(), 1u) << c.leaderboard << " " << c.playerIds;
        EXPECT_EQ(answers[0].method, everyone ? "retrieveScoresDidLoad" : "retrieveScoresForPlayerIdDidLoad");
        EXPECT_EQ(ScoresShownInSocialTests(answers[0]), c.shown) << c.leaderboard << " " << c.playerIds;
    }
}

// The CPU time of the whole process (the kit may answer on a worker thread)
// spent answering one leaderboard, from the request to its settled answer.
std::chrono::nanoseconds CpuTimeOfAnsweringSocialBoard(const char* leaderboard, int size,
                                                        std::vector<RecordedAnswer>* answers)
{
    // The process clock adds up the time of all threads, so work done on a kit worker is counted
    // along with the work of the calling thread.
    const auto cpuNow = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto start = cpuNow();
    // The range runs from rank 1 to the board's size, so each stored score is part of the answer.
    _gcsRetrieveScores(0, 2, 1, size, leaderboard);
    // Pumps until no completion is pending, as one completion can ask the kit for more: the
    // players are wanted once the scores are there.
    while (SocialKit::Get().PendingCompletions() > 0)
        SocialKit::Get().PumpCompletions();
    // The time is taken before the answers are handed over, so collecting them is not part of the
    // measurement.
    const auto spent = cpuNow() - start;
    *answers = FakeGameServiceHost::TakeAnswers();
    return spent;
}

// A leaderboard answer as large as the service cares to send: pairing its
// scores with their players stays in step with the board's size. Measured in
// CPU time against a board a tenth its size, so that neither the sanitizers
// nor a loaded machine change the outcome: in step, the answer costs about
// ten times as much; pairing each score by a search of all players, over
// sixty times.
TEST_P(GameServiceSocialTest, ALargeBoardPairsEachScoreWithItsPlayerInStepWithItsSize)
{
    constexpr int kBoardSize = 25000;
    constexpr int kSmallBoardSize = kBoardSize / 10;
    // Well above n log n growth, well below quadratic growth.
    constexpr double kMostCostRatio = 30.0;
    SocialKit& kit = SocialKit::Get();
    kit.StoreLeaderboard({"large", "Large"});
    kit.StoreLeaderboard({"small", "Small"});
    // Values fall as the index rises, so player i holds rank i + 1 on the large board: L:0 has
    // 25000 points and rank 1. The first 2500 players also get the same scores on the small board.
    // Even indexes are friends.
    for (int i = 0; i < kBoardSize; ++i)
    {
        const std::string id = "L:" + std::to_string(i);
        kit.StorePlayer({id, "Runner " + std::to_string(i), "", i % 2 == 0, {}});
        kit.StoreScore({"large", id, kBoardSize - i, 0, kNow});
        if (i < kSmallBoardSize)
            kit.StoreScore({"small", id, kBoardSize - i, 0, kNow});
    }

    // The least of two runs of each: a busy machine (shared caches, page
    // faults) only ever adds to a run's CPU time.
    std::chrono::nanoseconds small = std::chrono::nanoseconds::max();
    // Both start at the largest duration, so the first run always replaces them.
    std::chrono::nanoseconds large = std::chrono::nanoseconds::max();
    std::vector<RecordedAnswer> answers;
    // The small board goes first and the large one last in each round, because the check of the
    // players after the loop reads what the last run left in answers.
    for (int run = 0; run < 2; ++run)
    {
        small = std::min(small, CpuTimeOfAnsweringSocialBoard("small", kSmallBoardSize, &answers));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(ScoresShownInSocialTests(answers[0]).size(), static_cast<size_t>(kSmallBoardSize));
        large = std::min(large, CpuTimeOfAnsweringSocialBoard("large", kBoardSize, &answers));
        ASSERT_EQ(answers.size(), 1u);
    }

    std::vector<ScoreShownInSocialTests> shown = ScoresShownInSocialTests(answers[0]);
    // Must hold before the loop below, which indexes the list up to the board's size.
    ASSERT_EQ(shown.size(), static_cast<size_t>(kBoardSize));
    // A step of 997 samples 26 places spread over the board. The step is odd, so friends and
    // others take turns: index 997 must be Runner 997, no friend, at rank 998.
    for (int i = 0; i < kBoardSize; i += 997)
    {
        EXPECT_EQ(shown[i], (ScoreShownInSocialTests{"L:" + std::to_string(i), "Runner " + std::to_string(i), i % 2 == 0, i + 1}));
    }
    // The small board's time is raised to at least one nanosecond, so a clock too coarse to show
    // any time does not cause a division by zero.
    const double ratio = static_cast<double>(large.count()) / static_cast<double>(std::max<int64_t>(small.count(), 1));
    EXPECT_LT(ratio, kMostCostRatio) << "CPU time: " << small.count() / 1000 << " us for " << kSmallBoardSize
                                     << " scores, " << large.count() / 1000 << " us for " << kBoardSize;
}

// Runs each test of the fixture in both delivery modes. The test at the end of the file is
// included, since googletest joins tests and instantiations when the program starts and not in the
// order they are written.
INSTANTIATE_TEST_SUITE_P(Delivery, GameServiceSocialTest,
                         ::testing::Values(SocialKit::Delivery::kMainThreadPump, SocialKit::Delivery::kWorkerThread));

// The engine gives an empty data path when it can make no data folder (here
// its home is a plain file, so no Documents folder can be made below it). A
// photo then has nowhere to go: the load fails with a logged error and
// nothing is written, least of all at the root of the file system. The
// folders are settled once per process, so the photo is loaded in a process
// of its own started with that home.
using GameServicePhotoWithoutDataFolderDeathTest = GameServiceSocialTest;

// Hands the player id to the process started for the death test. That process has a pid and a
// clock of its own and would otherwise make up another id, so the two would watch different files.
constexpr const char* kPhotoProbeIdVariable = "ORVEL_GAMESERVICE_PHOTO_PROBE_ID";

// Unique per run, the same in the process the photo is loaded in.
std::string PhotoProbePlayerId()
{
    if (const char* inherited = std::getenv(kPhotoProbeIdVariable))
        return inherited;
    const std::string id = "G:photoprobe" + std::to_string(getpid()) + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // The variable must be set before the death test starts its process, which takes a copy of the
    // environment at that moment.
    setenv(kPhotoProbeIdVariable, id.c_str(), 1);
    return id;
}

TEST_P(GameServicePhotoWithoutDataFolderDeathTest, APhotoWithoutADataFolderFailsAndWritesNothing)
{
    // In this style the test program is started again and runs this test from its beginning. The
    // lines up to EXPECT_EXIT therefore run in both processes, and the new one settles its folders
    // with the home set below instead of sharing what this process has already settled.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string id = PhotoProbePlayerId();
    // The name comes from the package's own naming, so the checks look at the very path a photo
    // would get if it were joined to an empty folder.
    const std::string name = GameServicePhotoFileName(id);
    ASSERT_FALSE(name.empty());
    const std::string atRoot = "/" + name;
    // A file already there would make the later checks meaningless, so the test stops at once.
    ASSERT_FALSE(std::filesystem::exists(atRoot)) << atRoot;
    const std::string plainFileHome = std::filesystem::temp_directory_path().string() + "/" + name + ".home";
    // The temporary stream closes at the end of this statement, so the plain file is in place
    // before the other process starts.
    std::ofstream(plainFileHome) << "not a folder";
    const char* previousHome = std::getenv("ORVEL_HOME");
    // Copied because the text getenv points to may change or vanish once setenv replaces the
    // variable.
    const std::string keptHome = previousHome != nullptr ? previousHome : "";
    setenv("ORVEL_HOME", plainFileHome.c_str(), 1);

    // Runs in the started process, where a failed googletest check would not reach the parent's
    // result. Findings are gathered as text instead and reported through stderr and the exit code.
    const auto loadPhotoInThisProcess = [&] {
        SocialKit::Get().StorePlayer({id, "Zed", "", false, {'P', 'N', 'G', 1}});
        TestSupport::LogCapture log;
        _gcsLoadPlayerData(id.c_str(), 1, 0);
        const std::vector<RecordedAnswer> answers = Settle();
        std::string problems;
        if (!PersistentDataPath().empty())
            problems += "the data path is " + PersistentDataPath() + "\n";
        const RecordedAnswer expected =
            Answer("loadProfilePhotoDidFail", ("player " + id + " (Zed): there is no data folder to write it to").c_str());
        // Two answers are due: the player document, which does not depend on a folder, and then
        // the photo's failure.
        if (answers.size() != 2 || !(answers[1] == expected))
            problems += "answers: " + ::testing::PrintToString(answers) + "\n";
        // Exactly one error is expected, so a failure logged twice counts as a problem just like
        // one not logged at all.
        if (log.CountErrorsStartingWith("Game Center: no data folder for the profile photo of player " + id) != 1)
            problems += "errors: " + ::testing::PrintToString(log.Errors()) + "\n";
        if (std::filesystem::exists(atRoot))
            problems += atRoot + " was written\n";
        std::fprintf(stderr, "%s%s\n", problems.c_str(), problems.empty() ? "photo probe passed" : "photo probe failed");
        std::fflush(stderr);
        // Ends the process here, without running destructors or the rest of the test, so the
        // cleanup below is left to the parent. Buffered output would be lost as well, hence the
        // flush before it.
        _exit(problems.empty() ? 0 : 1);
    };
    // Both must hold: the exit code 0 and the passing line on stderr. A process that ended early
    // with code 0 would not have printed that line.
    EXPECT_EXIT(loadPhotoInThisProcess(), ::testing::ExitedWithCode(0), "photo probe passed");

    // A variable that was not set is removed again and not set to an empty text, so later tests
    // find the environment as it was.
    if (previousHome != nullptr)
        setenv("ORVEL_HOME", keptHome.c_str(), 1);
    else
        unsetenv("ORVEL_HOME");
    std::filesystem::remove(plainFileHome);
    // Without this the run in the other delivery mode would take over this id instead of making a
    // new one.
    unsetenv(kPhotoProbeIdVariable);
    EXPECT_FALSE(std::filesystem::exists(atRoot)) << "written at the root of the file system";
    // Comes after the check, so a file that was written is first reported and then cleared away.
    std::filesystem::remove(atRoot);
}

// The alias names a suite of its own, which the fixture's instantiation above does not cover. Its
// name ends in DeathTest, so googletest runs it ahead of the ordinary suites.
INSTANTIATE_TEST_SUITE_P(Delivery, GameServicePhotoWithoutDataFolderDeathTest,
                         ::testing::Values(SocialKit::Delivery::kMainThreadPump, SocialKit::Delivery::kWorkerThread));
} // namespace

// Where no one can close a view, each closes at the next pump: the package's
// views resume the engine, a compose view is cancelled, an offered sign-in
// view goes unanswered. A view presented by a pump's completions stays up
// until the pump after.
TEST_P(GameServiceSocialTest, ViewsNoOneCanCloseCloseAtTheNextPump)
{
    SignIn();
    // The achievement has to be cached for the challenge issued further down to get as far as its
    // compose view.
    _gcsReportAchievement("boss", 100.0f);
    Settle();
    SocialKit::Get().SetViewsCloseAtPump(true);
    const int dismissed = SocialKit::Get().DismissCount();
    // Gives the pause calls made since a noted count. The start is held to the list's length, so a
    // list that became shorter gives an empty result and not an invalid range.
    const auto pausesSince = [](size_t first) {
        const std::vector<int32_t> all = Pauses();
        return std::vector<int32_t>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end());
    };
    // Earlier steps may have paused or resumed the engine, so what follows is measured from this
    // count.
    const size_t signInPauses = Pauses().size();

    _gcsShowAchievements();
    // The second view is opened while the first is still up. Each pauses the engine once, and a
    // single pump must then close both and resume it for each.
    _gcsShowLeaderboard(1, "board");
    EXPECT_EQ(pausesSince(signInPauses), (std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(NextFrame().empty());
    EXPECT_EQ(pausesSince(signInPauses), (std::vector<int32_t>{1, 1, 0, 0})) << "both views finished, the engine resumed";
    EXPECT_FALSE(SocialKit::Get().IsShowingView());
    EXPECT_EQ(SocialKit::Get().DismissCount(), dismissed + 2);

    SocialKit::Get().SetChallengeablePlayers({"G:7"});
    _gcsIssueAchievementChallenge("boss", R"(["G:7"])", "Try");
    // On the kit's workers the players' answer comes by itself, and a pump
    // meanwhile would already close the compose view it brings up.
    std::vector<RecordedAnswer> answered;
    if (GetParam() == SocialKit::Delivery::kWorkerThread)
    {
        // Waits for the worker without pumping, in up to 5000 steps of a millisecond, so a
        // completion that never arrives ends in a failed check and not in an endless wait.
        for (int wait = 0; wait < 5000 && SocialKit::Get().PendingCompletions() > 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        answered = FakeGameServiceHost::TakeAnswers();
    }
    else
        answered = Settle();
    EXPECT_TRUE(answered.empty()) << "the compose view came up in the players' answer";
    ASSERT_TRUE(SocialKit::Get().IsShowingView());
    // Closing the compose view counts as a cancel, so the caller still gets its answer and does
    // not wait for a view no one can close.
    EXPECT_EQ(NextFrame(), (std::vector<RecordedAnswer>{Answer("challengeNotIssued", "")}));
    EXPECT_FALSE(SocialKit::Get().IsShowingView());

    // A sign-in view is offered to a signed-out player, so the earlier sign-in is undone and its
    // answers are cleared before the next one is scripted.
    SocialKit::Get().SignOut();
    Settle();
    SocialKit::Get().ScriptSignIn(Outcome::kLoginViewOffered);
    _gcsAuthenticateLocalPlayer(1);
    NextFrame();
    ASSERT_TRUE(SocialKit::Get().IsShowingView()) << "the offered sign-in view waits for the next pump";
    EXPECT_EQ(SocialKit::Get().PresentedViews().back().kind, "login");
    // The closed sign-in view gives no answer, neither success nor failure, and the player is
    // still signed out afterwards.
    EXPECT_TRUE(NextFrame().empty());
    EXPECT_FALSE(SocialKit::Get().IsShowingView());
    EXPECT_EQ(_gcsIsPlayerAuthenticated(), 0);
}
