// The receiver on the real runtime: answers posted with EngineSendMessage
// reach the "GameCenterManager" object the first subscription made, and
// each raises its event with the payload, a decoded record list, or nothing;
// bad payloads are logged and raise nothing.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "GameServices/TestSupport/GameServicesFixture.h"

namespace GameServicesTest::GameCenterManagerTests
{
namespace
{
using namespace GameCenter;
using Durnex::Ref;

// What the handlers below were last given. Texts and plain calls accumulate, the references are
// overwritten. A reference starts null, so a null one after a delivery means that no event put a
// record there.
struct Received
{
    // In order of arrival. A null text goes in as "<null>", which keeps it apart from an empty
    // text and from no event at all.
    std::vector<std::string> texts;
    // A count, not a flag, so an event raised twice by one message shows up as 2.
    int plain = 0;
    Ref<ScriptList<Ref<GameCenterAchievementRecord>>> achievements;
    Ref<ScriptList<Ref<GameCenterPlayerRecord>>> players;
    Ref<ScriptList<Ref<GameCenterLeaderboardRecord>>> leaderboards;
    Ref<ScriptList<Ref<GameCenterAchievementInfoRecord>>> infos;
    Ref<GameCenterScoreList> scores;
    Ref<GameCenterChallengeRecord> challenge;
    Ref<ValueList> values;
    // Null is a legal payload for this event, so the reference alone can't tell a raise with null
    // from no raise.
    bool valuesRaised = false;
    Ref<TextDictionary> dictionary;
};
// The delegates are made from free functions given as template arguments and carry no object, so
// the handlers need a shared place to write to. The object lives as long as the process: whatever
// one test leaves in it is there for the next unless the fixture resets it.
Received& Got()
{
    static Received s_Received;
    return s_Received;
}
void OnText(Ref<String> text) { Got().texts.push_back(text.Get() != nullptr ? Durnex::StringToUtf8(text) : "<null>"); }
void OnPlain() { ++Got().plain; }
// Like the other record handlers, it replaces the last reference, so a test that delivers the same
// message twice sees the second answer only.
void OnAchievements(Ref<ScriptList<Ref<GameCenterAchievementRecord>>> list) { Got().achievements = list; }
void OnPlayers(Ref<ScriptList<Ref<GameCenterPlayerRecord>>> list) { Got().players = list; }
void OnLeaderboards(Ref<ScriptList<Ref<GameCenterLeaderboardRecord>>> list) { Got().leaderboards = list; }
void OnScores(Ref<GameCenterScoreList> scores) { Got().scores = scores; }
void OnInfos(Ref<ScriptList<Ref<GameCenterAchievementInfoRecord>>> list) { Got().infos = list; }
void OnChallenge(Ref<GameCenterChallengeRecord> challenge) { Got().challenge = challenge; }
// Sets the flag whatever the payload is, null included.
void OnValues(Ref<ValueList> values)
{
    Got().values = values;
    Got().valuesRaised = true;
}
void OnDictionary(Ref<TextDictionary> dictionary) { Got().dictionary = dictionary; }

// Adds to the base fixture a clean record of what was heard, and a way to deliver a message and
// see its result at once.
class GameCenterManagerTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Comes after the base setup and starts the test from null references, an empty text list
        // and a count of zero.
        Got() = Received();
    }
    void TearDown() override
    {
        // Lets go of the script objects before the base fixture is taken down. The static record
        // would otherwise hold references to them past the end of their test.
        Got() = Received();
        Fixture::TearDown();
    }
    // Plays the part of the native side. The message is posted by object and method name and the
    // queue is then dispatched here, so the handlers have run by the time this returns and a test
    // can check the result on its next line.
    void Deliver(const char* method, const char* payload)
    {
        EngineSendMessage("GameCenterManager", method, payload);
        NativeMessageQueue::Get().Dispatch();
    }
    // A failed decode can surface as an error line or as a logged exception. Joining both, errors
    // first, lets a test ask whether anything at all was logged without depending on which way it
    // came.
    std::vector<std::string> ErrorsAndExceptions() const
    {
        // A copy, so adding the exception messages leaves the log itself as it was.
        std::vector<std::string> all = m_Log->Errors();
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            all.push_back(logged.message);
        return all;
    }
};

TEST_F(GameCenterManagerTest, FirstSubscriptionMakesOneReceiverUnderThePersistentHolder)
{
    // Nothing has been subscribed yet, and the receiver must not exist before that: the first add
    // below is what brings it in.
    EXPECT_EQ(FindTransformFromRoot("GameCenterManager"), nullptr);
    GameCenterManager::add_reportAchievementFinishedEvent(Durnex::Delegate<TextEvent>::Create<&OnText>());
    // A second event and a removal also go through the manager. Neither may add another receiver,
    // hence the count of one below.
    GameCenterManager::add_playerAuthenticatedEvent(Durnex::Delegate<PlainEvent>::Create<&OnPlain>());
    GameCenterManager::remove_playerAuthenticatedEvent(Durnex::Delegate<PlainEvent>::Create<&OnPlain>());
    ASSERT_EQ(ComponentsOf("GameCenterManager").size(), 1u);
    Transform* receiver = FindTransformFromRoot("GameCenterManager");
    // ASSERT, not EXPECT: it leaves the test here, where the lines below would go through a null
    // pointer.
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(receiver->GetParent(), nullptr);
    EXPECT_EQ(std::string(receiver->GetParent()->GetGameObjectPtr()->GetName()), "GameServicePersistentHolder");

    // Answers reach it by name although it is no root object.
    Deliver("reportAchievementDidFinish", "orvel.pacifist");
    EXPECT_EQ(Got().texts, (std::vector<std::string>{"orvel.pacifist"}));
    EXPECT_EQ(GameCenterEventCount(), 39);
}

TEST_F(GameCenterManagerTest, AReceiverAlreadyInTheSceneIsKept)
{
    // The component is in the scene before the first subscription, as it would be if the scene had
    // been authored with it.
    AddGameScript("GameCenterManager", "GameCenterManager");
    GameCenterManager::add_reportAchievementFinishedEvent(Durnex::Delegate<TextEvent>::Create<&OnText>());
    EXPECT_EQ(ComponentsOf("GameCenterManager").size(), 1u);
    // With a receiver to use, the subscription has no need of a holder object and must not make
    // one.
    EXPECT_EQ(FindTransformFromRoot("GameServicePersistentHolder"), nullptr);
    // Shows that the component already there is also the one that raises the event, not just that
    // no second one appeared.
    Deliver("reportAchievementDidFinish", "x");
    EXPECT_EQ(Got().texts, (std::vector<std::string>{"x"}));
}

TEST_F(GameCenterManagerTest, ARemovedSubscriberHearsNothingAndTheHolderIsReused)
{
    auto handler = Durnex::Delegate<TextEvent>::Create<&OnText>();
    GameCenterManager::add_reportAchievementFailedEvent(handler);
    GameCenterManager::remove_reportAchievementFailedEvent(handler);
    // The receiver is still there to take the message, but its event has no handler left. This
    // must pass quietly.
    Deliver("reportAchievementDidFail", "The operation couldn't be completed.");
    EXPECT_TRUE(Got().texts.empty());
    // Removing the last subscriber does not take the receiver away.
    EXPECT_EQ(ComponentsOf("GameCenterManager").size(), 1u);
    EXPECT_EQ(ComponentsOf("GameServiceManagerBase").size(), 0u);
}

TEST_F(GameCenterManagerTest, TextAndPlainEventsPassThePayloadOrDropIt)
{
    // A message name and the static accessor of the event it must raise.
    struct TextCase
    {
        const char* message;
        void (*add)(Ref<Durnex::Delegate<TextEvent>>);
    };
    // The names have to be paired by hand, since they don't follow one from the other:
    // "loadProfilePhotoDidLoad" raises the profilePhotoLoaded event, and
    // "retrieveScoresForPlayerIdDidFail" has a singular where its event has a plural. A new text
    // message needs a row here.
    const TextCase texts[] = {
        {"reportAchievementDidFail", &GameCenterManager::add_reportAchievementFailedEvent},
        {"reportAchievementDidFinish", &GameCenterManager::add_reportAchievementFinishedEvent},
        {"playerAuthenticationFailed", &GameCenterManager::add_playerAuthenticationFailedEvent},
        {"loadPlayerDataDidFail", &GameCenterManager::add_loadPlayerDataFailedEvent},
        {"loadProfilePhotoDidLoad", &GameCenterManager::add_profilePhotoLoadedEvent},
        {"loadProfilePhotoDidFail", &GameCenterManager::add_loadProfilePhotoFailedEvent},
        {"generateIdentityVerificationSignatureFailed", &GameCenterManager::add_generateIdentityVerificationSignatureFailedEvent},
        {"loadCategoryTitlesDidFail", &GameCenterManager::add_loadCategoryTitlesFailedEvent},
        {"reportScoreDidFail", &GameCenterManager::add_reportScoreFailedEvent},
        {"reportScoreDidFinish", &GameCenterManager::add_reportScoreFinishedEvent},
        {"retrieveScoresDidFail", &GameCenterManager::add_retrieveScoresFailedEvent},
        {"retrieveScoresForPlayerIdDidFail", &GameCenterManager::add_retrieveScoresForPlayerIdsFailedEvent},
        {"loadAchievementsDidFail", &GameCenterManager::add_loadAchievementsFailedEvent},
        {"resetAchievementsDidFail", &GameCenterManager::add_resetAchievementsFailedEvent},
        {"retrieveAchievementsMetaDataDidFail", &GameCenterManager::add_retrieveAchievementMetadataFailedEvent},
        {"selectChallengeablePlayerIDsDidFail", &GameCenterManager::add_selectChallengeablePlayerIdsFailedEvent},
        {"challengesFailedToLoad", &GameCenterManager::add_challengesFailedToLoadEvent},
    };
    auto onText = Durnex::Delegate<TextEvent>::Create<&OnText>();
    for (const TextCase& c : texts)
    {
        // Handlers of earlier rows stay subscribed. With the list emptied before each delivery, a
        // message that raised an earlier row's event besides its own would leave two texts and
        // fail the comparison.
        Got().texts.clear();
        c.add(onText);
        Deliver(c.message, "An error description.");
        EXPECT_EQ(Got().texts, (std::vector<std::string>{"An error description."})) << c.message;
    }
    struct PlainCase
    {
        const char* message;
        void (*add)(Ref<Durnex::Delegate<PlainEvent>>);
    };
    const PlainCase plains[] = {
        {"playerDidAuthenticate", &GameCenterManager::add_playerAuthenticatedEvent},
        {"playerDidLogOut", &GameCenterManager::add_playerLoggedOutEvent},
        {"playerAuthenticationRequired", &GameCenterManager::add_playerAuthenticationRequiredEvent},
        {"gameCenterDisabled", &GameCenterManager::add_gameCenterDisabledEvent},
        {"resetAchievementsDidFinish", &GameCenterManager::add_resetAchievementsFinishedEvent},
        {"challengeNotIssued", &GameCenterManager::add_challengeNotIssuedEvent},
    };
    auto onPlain = Durnex::Delegate<PlainEvent>::Create<&OnPlain>();
    for (const PlainCase& c : plains)
    {
        // Set back per row for the same reason: the earlier rows' handlers still count.
        Got().plain = 0;
        c.add(onPlain);
        // These events take no argument. The payload is still sent, to show that a text nobody
        // uses is dropped without an error.
        Deliver(c.message, "Ada");
        EXPECT_EQ(Got().plain, 1) << c.message;
    }
    // Checked once for both tables, as the log is not cleared between rows.
    EXPECT_TRUE(ErrorsAndExceptions().empty()) << ::testing::PrintToString(ErrorsAndExceptions());
}

TEST_F(GameCenterManagerTest, RecordListsAreDecodedFromTheirJson)
{
    // All handlers are subscribed up front, so an answer decoded as the wrong kind of record would
    // show in another slot or in the log check at the end.
    GameCenterManager::add_achievementsLoadedEvent(Durnex::Delegate<AchievementListEvent>::Create<&OnAchievements>());
    GameCenterManager::add_playerDataLoadedEvent(Durnex::Delegate<PlayerListEvent>::Create<&OnPlayers>());
    GameCenterManager::add_categoriesLoadedEvent(Durnex::Delegate<LeaderboardListEvent>::Create<&OnLeaderboards>());
    GameCenterManager::add_scoresLoadedEvent(Durnex::Delegate<ScoreListEvent>::Create<&OnScores>());
    GameCenterManager::add_localPlayerReceivedChallengeEvent(Durnex::Delegate<ChallengeEvent>::Create<&OnChallenge>());
    GameCenterManager::add_generateIdentityVerificationSignatureSucceededEvent(
        Durnex::Delegate<TextDictionaryEvent>::Create<&OnDictionary>());

    // The first record has no date and the second no hidden flag: a key that is left out must not
    // fail the list.
    Deliver("achievementsDidLoad", R"([{"identifier":"a","completed":true,"hidden":false,"percentComplete":100},)"
                                   R"({"identifier":"b","completed":false,"lastReportedDate":1.5,"percentComplete":42}])");
    ASSERT_NE(Got().achievements.Get(), nullptr);
    // The count is asserted first because the items are read by index below.
    ASSERT_EQ(Got().achievements->get_Count(), 2);
    Ref<GameCenterAchievementRecord> first = Got().achievements->get_Item(0);
    EXPECT_EQ(Durnex::StringToUtf8(first->identifier), "a");
    EXPECT_TRUE(first->completed);
    EXPECT_EQ(first->percentComplete, 100.0f);
    EXPECT_EQ(first->lastReportedDate, 0) << "no date: the zero date";
    // The date arrives as seconds since 1970 and is kept in ticks of 100 nanoseconds: 1.5 s x
    // 10,000,000 = 15,000,000 ticks past the epoch.
    EXPECT_EQ(Got().achievements->get_Item(1)->lastReportedDate, kUnixEpochTicks + 15000000);

    Deliver("loadPlayerDataDidLoad", "[]");
    ASSERT_NE(Got().players.Get(), nullptr) << "\"[]\" is an empty list, not null";
    EXPECT_EQ(Got().players->get_Count(), 0);
    Deliver("loadPlayerDataDidLoad", R"([{"playerId":"G:1:2","alias":"-","displayName":7,"isFriend":true}])");
    ASSERT_EQ(Got().players->get_Count(), 1);
    Ref<GameCenterPlayerRecord> player = Got().players->get_Item(0);
    EXPECT_EQ(Durnex::StringToUtf8(player->alias), "-");
    EXPECT_EQ(player->displayName.Get(), nullptr) << "a text key holding a number reads as null";
    // The file name is the player id without its colons: "G:1:2" gives "G12", then ".png" in the
    // data folder.
    EXPECT_EQ(Durnex::StringToUtf8(player->get_profilePhotoPath()), "/tmp/G12.png");

    // This answer is one object, not an array: each key is a leaderboard's identifier and its
    // value the title. The records keep the order of the text, so "board.b" comes before
    // "board.a".
    Deliver("categoriesDidLoad", R"({"board.b":"Best","board.a":3})");
    ASSERT_EQ(Got().leaderboards->get_Count(), 2);
    EXPECT_EQ(Durnex::StringToUtf8(Got().leaderboards->get_Item(0)->identifier), "board.b");
    // The title 3 is a number, so it reads as null, but its leaderboard stays in the list.
    EXPECT_EQ(Got().leaderboards->get_Item(1)->title.Get(), nullptr);

    // The numbers are chosen to break narrow types: 9000000000 does not fit 32 bits, and
    // 18446744073709551615 is the largest unsigned 64-bit value, too large for a signed one and
    // not exact as a double. The key that no field matches must be passed over.
    Deliver("retrieveScoresDidLoad", R"({"category":"board","scores":[{"value":9000000000,"context":18446744073709551615,)"
                                     R"("rank":3,"rawDate":2.5,"unknownKey":1}]})");
    ASSERT_NE(Got().scores.Get(), nullptr);
    ASSERT_EQ(Got().scores->scores->get_Count(), 1);
    EXPECT_EQ(Got().scores->scores->get_Item(0)->value, 9000000000LL);
    EXPECT_EQ(Got().scores->scores->get_Item(0)->context, 18446744073709551615ULL);
    EXPECT_EQ(Got().scores->scores->get_Item(0)->rank, 3);

    Deliver("localPlayerDidReceiveChallenge", R"({"issuingPlayerID":"G:1","state":1,"hash":12345,)"
                                              R"("achievement":{"identifier":"a","percentComplete":50}})");
    ASSERT_NE(Got().challenge.Get(), nullptr);
    // Unlike displayName above, which turns a number into null, hash takes the number 12345 as its
    // text.
    EXPECT_EQ(Durnex::StringToUtf8(Got().challenge->hash), "12345");
    // The achievement is an object inside the challenge and is decoded into a record of its own.
    EXPECT_EQ(Got().challenge->achievement->percentComplete, 50.0f);

    Deliver("generateIdentityVerificationSignatureSucceeded", R"({"publicKeyUrl":"https://x/y","timestamp":"17"})");
    ASSERT_NE(Got().dictionary.Get(), nullptr);
    // Texts reach the handler as a dictionary with the keys of the payload, not as a record.
    EXPECT_EQ(Got().dictionary->get_Count(), 2);
    EXPECT_TRUE(ErrorsAndExceptions().empty()) << ::testing::PrintToString(ErrorsAndExceptions());
}

// Player ids come from the service: the record names its photo file as the
// package wrote it, one plain file inside the data folder, or none at all.
TEST_F(GameCenterManagerTest, PlayerPhotoPathsAreOnePlainFileInTheDataFolderOrNone)
{
    GameCenterManager::add_playerDataLoadedEvent(Durnex::Delegate<PlayerListEvent>::Create<&OnPlayers>());
    // Colons are dropped, while slashes, backslashes and spaces become underscores: "../../escape"
    // turns into ".._.._escape", whose dots no longer lead out of the folder. An id that is empty,
    // or is left empty once its colon is gone, names no file, and neither do "." and "..", which
    // name folders.
    const struct
    {
        const char* playerId;
        const char* path; // null: no photo file can be named
    } cases[] = {
        {"G:1:2", "/tmp/G12.png"},
        {"../../escape", "/tmp/.._.._escape.png"},
        {"a/b\\\\c d", "/tmp/a_b_c_d.png"},
        {"..", nullptr},
        {".", nullptr},
        {":", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        // Forgets the last row's list, so that a delivery that raises nothing is not taken for a
        // good one.
        Got().players = Ref<ScriptList<Ref<GameCenterPlayerRecord>>>();
        // The id is pasted into the JSON unescaped, so the table has to hold it already escaped:
        // four backslashes in the source are two in the payload and one in the decoded id, which
        // becomes the single underscore between b and c.
        const std::string payload = std::string(R"([{"playerId":")") + c.playerId + R"(","alias":"x"}])";
        Deliver("loadPlayerDataDidLoad", payload.c_str());
        ASSERT_NE(Got().players.Get(), nullptr) << payload;
        ASSERT_EQ(Got().players->get_Count(), 1) << payload;
        Ref<GameCenterPlayerRecord> player = Got().players->get_Item(0);
        Ref<String> path = player->get_profilePhotoPath();
        if (c.path == nullptr)
        {
            // Without a path the other two members must answer too, with false and null, instead
            // of looking for a file.
            EXPECT_EQ(path.Get(), nullptr) << c.playerId;
            EXPECT_FALSE(player->get_hasProfilePhoto()) << c.playerId;
            EXPECT_EQ(player->get_profilePhotoTexture().Get(), nullptr) << c.playerId;
        }
        else
        {
            ASSERT_NE(path.Get(), nullptr) << c.playerId;
            EXPECT_EQ(Durnex::StringToUtf8(path), c.path) << c.playerId;
        }
    }
    EXPECT_TRUE(ErrorsAndExceptions().empty()) << ::testing::PrintToString(ErrorsAndExceptions());
}

// The engine gives an empty data path when it can make no data folder: a
// record then names no photo file (not one at the root of the file system),
// and names it in the folder once the engine has one.
TEST_F(GameCenterManagerTest, WithoutADataFolderAPlayerHasNoPhotoPathUntilTheFolderIsThere)
{
    GameCenterManager::add_playerDataLoadedEvent(Durnex::Delegate<PlayerListEvent>::Create<&OnPlayers>());
    // Emptied before the answer arrives, so the record is decoded while there is no folder.
    Engine().persistentDataPath = "";
    Deliver("loadPlayerDataDidLoad", R"([{"playerId":"G:1:2","alias":"x"}])");
    ASSERT_NE(Got().players.Get(), nullptr);
    ASSERT_EQ(Got().players->get_Count(), 1);
    Ref<GameCenterPlayerRecord> player = Got().players->get_Item(0);
    Ref<String> path = player->get_profilePhotoPath();
    // The message is built only when the check fails, and path is then a real string, so the
    // conversion is not given null here.
    EXPECT_EQ(path.Get(), nullptr) << Durnex::StringToUtf8(path);
    EXPECT_FALSE(player->get_hasProfilePhoto());
    EXPECT_EQ(player->get_profilePhotoTexture().Get(), nullptr);

    Engine().persistentDataPath = "/tmp";
    // The same record is asked again, with no new answer in between. The path is therefore worked
    // out at the call and must not be stored when the record is decoded.
    path = player->get_profilePhotoPath();
    ASSERT_NE(path.Get(), nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(path), "/tmp/G12.png");
    EXPECT_TRUE(ErrorsAndExceptions().empty()) << ::testing::PrintToString(ErrorsAndExceptions());
}

TEST_F(GameCenterManagerTest, IntegerKeysReadTheNumbersValueAsText)
{
    // An integer key takes the number's own text form: a whole number written
    // with a fraction or an exponent reads as that number; any other fails
    // the list, logged.
    auto onInfos = Durnex::Delegate<AchievementInfoListEvent>::Create<&OnInfos>();
    GameCenterManager::add_achievementMetadataLoadedEvent(onInfos);
    GameCenterManager::add_scoresLoadedEvent(Durnex::Delegate<ScoreListEvent>::Create<&OnScores>());
    // "1e2" is 100 and "-2.5E1" is -25, both whole, so they decode. "2.5e-1" is 0.25 and "10.5"
    // has a fraction. The quoted "10.0" is a text, not a number, and is not brought to whole form.
    // 3000000000 is whole but above 2147483647, the largest 32-bit value. The value column is not
    // read for rows that don't decode.
    const struct
    {
        const char* number;
        bool decodes;
        int32_t value;
    } numbers[] = {
        {"10", true, 10},       {"10.0", true, 10},  {"1e2", true, 100},         {"-2.5E1", true, -25},
        {"2.5e-1", false, 0},   {"10.5", false, 0},  {"\"10.0\"", false, 0},  {"3000000000", false, 0},
    };
    for (const auto& n : numbers)
    {
        // Records, exceptions and errors are all cleared per row, because the count of two below
        // must belong to this row alone.
        Got() = Received();
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log->Clear();
        // The same number goes through two answers of different shape, a bare list and a list
        // inside an object, so both ways of decoding are held to one rule.
        const std::string info = std::string(R"([{"identifier":"a","maximumPoints":)") + n.number + "}]";
        const std::string scores = std::string(R"({"category":"b","scores":[{"rank":)") + n.number + "}]}";
        Deliver("achievementMetadataDidLoad", info.c_str());
        Deliver("retrieveScoresDidLoad", scores.c_str());
        if (!n.decodes)
        {
            EXPECT_EQ(Got().infos.Get(), nullptr) << n.number;
            EXPECT_EQ(Got().scores.Get(), nullptr) << n.number;
            // One entry per payload: a failed answer is logged once, not once more for the list
            // around the record.
            EXPECT_EQ(ErrorsAndExceptions().size(), 2u) << n.number;
            // There are no records to look into; the checks below would go through null.
            continue;
        }
        ASSERT_NE(Got().infos.Get(), nullptr) << n.number << ": " << ::testing::PrintToString(ErrorsAndExceptions());
        EXPECT_EQ(Got().infos->get_Item(0)->maximumPoints, n.value) << n.number;
        ASSERT_NE(Got().scores.Get(), nullptr) << n.number;
        EXPECT_EQ(Got().scores->scores->get_Item(0)->rank, n.value) << n.number;
    }
}

TEST_F(GameCenterManagerTest, PlayerIdListsPassAsParsedOrNull)
{
    GameCenterManager::add_challengeIssuedEvent(Durnex::Delegate<ValueListEvent>::Create<&OnValues>());
    Deliver("challengeIssuedSuccessfully", R"(["G:1","G:2"])");
    ASSERT_NE(Got().values.Get(), nullptr);
    EXPECT_EQ(Got().values->get_Count(), 2);
    // An object, text that is no JSON and an empty payload all raise the event with null. This
    // differs from the record lists, where such payloads raise nothing.
    for (const char* payload : {R"({"a":1})", "not json", ""})
    {
        // Clears the flag as well, so valuesRaised speaks for this payload and not for the one
        // before.
        Got() = Received();
        Deliver("challengeIssuedSuccessfully", payload);
        EXPECT_TRUE(Got().valuesRaised) << payload;
        EXPECT_EQ(Got().values.Get(), nullptr) << payload;
    }
}

TEST_F(GameCenterManagerTest, BadPayloadsAreLoggedAndRaiseNothing)
{
    GameCenterManager::add_achievementsLoadedEvent(Durnex::Delegate<AchievementListEvent>::Create<&OnAchievements>());
    GameCenterManager::add_localPlayerSelectedChallengeEvent(Durnex::Delegate<ChallengeEvent>::Create<&OnChallenge>());
    const char* bad[] = {
        "[{\"identifier\":\"a\"",                      // cut short
        "{\"identifier\":\"a\"}",                      // no array
        "[{\"identifier\":\"a\",\"completed\":1}]",    // flag that is no boolean
        "[{\"percentComplete\":\"12,5\"}]",            // no invariant number
        "[3]",                                         // element that is no object
        "",
    };
    for (const char* payload : bad)
    {
        // The logs are emptied first, so that finding something in them proves that this payload
        // was logged and not an earlier one.
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log->Clear();
        Deliver("achievementsDidLoad", payload);
        // The slot is not reset between rows: no row may fill it, and one that did would also fail
        // the rows after it.
        EXPECT_EQ(Got().achievements.Get(), nullptr) << payload;
        EXPECT_FALSE(ErrorsAndExceptions().empty()) << "logged: " << payload;
    }
    // A challenge is a single object, so even a well-formed empty array must not raise the event.
    Deliver("localPlayerDidSelectChallenge", "[]");
    EXPECT_EQ(Got().challenge.Get(), nullptr);
    // Numbers are read in the invariant form.
    Deliver("achievementsDidLoad", R"([{"percentComplete":12.5}])");
    // The same subscription still works after the failures above. 12.5 is exact as a float, so it
    // can be compared for equality.
    ASSERT_NE(Got().achievements.Get(), nullptr);
    EXPECT_EQ(Got().achievements->get_Item(0)->percentComplete, 12.5f);
}
} // namespace
} // namespace GameServicesTest::GameCenterManagerTests
