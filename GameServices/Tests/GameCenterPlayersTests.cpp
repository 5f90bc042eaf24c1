// The player, score and challenge operations as scripts reach them: through
// the binding, the package and the kit, answered a frame later to the
// receiver's events as records; photos written by the package load into
// textures through the record.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "GameServices/TestSupport/GameServicesFixture.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/ImageDecoding.h"

namespace GameServicesTest::GameCenterPlayersTests
{
namespace
{
using namespace GameCenter;
using Durnex::Ref;

// What the events carried, copied out of the script heap.
struct Heard
{
    // One entry per event in order of arrival, some with a detail after a colon, so a test can
    // check both which events came and that no others did.
    std::vector<std::string> events;
    // Kept apart from events, so that the tests need not fix when a photo arrives relative to the
    // other answers.
    std::vector<std::string> photoPaths;
    std::vector<std::string> scores; // "player:value:context:rank"
    std::vector<std::string> players; // "id/alias/friend"
    std::vector<std::string> issued;
    std::vector<std::string> signatureKeys;
    std::string challengeIssuer;
};
// Shared by the free functions below, which have no object of their own. It holds plain C++
// strings only, so nothing in it keeps a script object alive between frames or after a test.
Heard& Got()
{
    static Heard s_Heard;
    return s_Heard;
}

// A null text becomes "(null)", so that it shows in a comparison and is not passed to the
// conversion.
std::string Utf8(const Ref<String>& text) { return text.Get() != nullptr ? Durnex::StringToUtf8(text) : std::string("(null)"); }

// Both score events carry the same kind of list; the event name put before the category is what
// tells them apart, as in "scoresForPlayers:board". Player ids contain colons themselves, so the
// score lines are meant to be compared whole, not split: "G:7:40:0:1" is player G:7, value 40,
// context 0, rank 1.
void CopyScores(const char* event, Ref<GameCenterScoreList> list)
{
    Got().events.push_back(std::string(event) + ":" + Utf8(list->category));
    for (int32_t i = 0; i < list->scores->get_Count(); ++i)
    {
        Ref<GameCenterScoreRecord> score = list->scores->get_Item(i);
        Got().scores.push_back(Utf8(score->playerId) + ":" + std::to_string(score->value) + ":" + std::to_string(score->context) + ":" +
                               std::to_string(score->rank));
    }
}
void OnScores(Ref<GameCenterScoreList> list) { CopyScores("scores", list); }
void OnScoresForPlayers(Ref<GameCenterScoreList> list) { CopyScores("scoresForPlayers", list); }
void OnPlayers(Ref<ScriptList<Ref<GameCenterPlayerRecord>>> list)
{
    Got().events.push_back("players");
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<GameCenterPlayerRecord> player = list->get_Item(i);
        // A dash in the last place means no friend. One in the middle is the alias as it was
        // received.
        Got().players.push_back(Utf8(player->playerId) + "/" + Utf8(player->alias) + "/" + (player->isFriend ? "friend" : "-"));
    }
}
void OnPhoto(Ref<String> path) { Got().photoPaths.push_back(Utf8(path)); }
void OnPhotoFailed(Ref<String> text) { Got().events.push_back("photoFailed:" + Utf8(text)); }
// The list is untyped. The cast to String is not checked, so this handler suits only an answer
// whose elements are all texts.
void OnIssued(Ref<ValueList> ids)
{
    Got().events.push_back("issued");
    for (int32_t i = 0; i < ids->get_Count(); ++i)
        Got().issued.push_back(Utf8(Ref<String>(static_cast<String*>(ids->get_Item(i).Get()))));
}
void OnNotIssued() { Got().events.push_back("notIssued"); }
// Asks for the keys in a fixed order, so the result does not depend on the order of the
// dictionary. A missing key is skipped and shows as a missing entry in the comparison.
void OnSignature(Ref<TextDictionary> texts)
{
    for (const char* key : {"publicKeyUrl", "signature", "salt", "timestamp"})
        if (texts->ContainsKey(Durnex::NewString(key)))
            Got().signatureKeys.push_back(std::string(key) + "=" + Utf8(texts->get_Item(Durnex::NewString(key))));
}
void OnChallengeReceived(Ref<GameCenterChallengeRecord> challenge) { Got().challengeIssuer = Utf8(challenge->issuingPlayerID); }

// Makes a small opaque red picture. Width and height differ, so a decoder that swapped them would
// be noticed.
std::vector<uint8_t> TwoByThreePNG()
{
    uint8_t pixels[2 * 3 * 4] = {};
    // Steps from pixel to pixel and sets red and alpha; green and blue stay 0.
    for (size_t i = 0; i < sizeof(pixels); i += 4)
        pixels[i] = pixels[i + 3] = 255;
    // 8 is the length of a row in bytes: 2 pixels of 4 bytes.
    const PixelImage image(2, 3, 8, RGBA32, pixels);
    DynamicArray<uint8_t> encoded(kMemDynamicArray);
    // EXPECT, because an ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(EncodeImageToPNG(image, encoded));
    return std::vector<uint8_t>(encoded.begin(), encoded.end());
}

// Starts each test with a signed-in player, two known players, one leaderboard with two scores,
// and handlers on all the events the tests look at.
class GameCenterPlayersTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Got() = Heard();
        // Subscribing comes after the base setup and before any request, so no answer can arrive
        // unheard.
        GameCenterManager::add_scoresLoadedEvent(Durnex::Delegate<ScoreListEvent>::Create<&OnScores>());
        GameCenterManager::add_scoresForPlayerIdsLoadedEvent(Durnex::Delegate<ScoreListEvent>::Create<&OnScoresForPlayers>());
        GameCenterManager::add_playerDataLoadedEvent(Durnex::Delegate<PlayerListEvent>::Create<&OnPlayers>());
        GameCenterManager::add_profilePhotoLoadedEvent(Durnex::Delegate<TextEvent>::Create<&OnPhoto>());
        GameCenterManager::add_loadProfilePhotoFailedEvent(Durnex::Delegate<TextEvent>::Create<&OnPhotoFailed>());
        GameCenterManager::add_challengeIssuedEvent(Durnex::Delegate<ValueListEvent>::Create<&OnIssued>());
        GameCenterManager::add_challengeNotIssuedEvent(Durnex::Delegate<PlainEvent>::Create<&OnNotIssued>());
        GameCenterManager::add_generateIdentityVerificationSignatureSucceededEvent(
            Durnex::Delegate<TextDictionaryEvent>::Create<&OnSignature>());
        GameCenterManager::add_localPlayerReceivedChallengeEvent(Durnex::Delegate<ChallengeEvent>::Create<&OnChallengeReceived>());
        SocialKit& kit = SocialKit::Get();
        kit.SetNow(1.8e9);
        // G:7 is a friend with a real picture. G:9 below is the opposite in each respect: no
        // alias, no friend, and photo bytes that don't decode.
        kit.StorePlayer({"G:7", "Bea", "", true, TwoByThreePNG()});
        kit.StorePlayer({"G:9", "", "", false, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}});
        kit.StoreLeaderboard({"board", "Best runs"});
        // The value is 2^60 + 1, which a double would round to 2^60, and the context is the
        // largest unsigned 64-bit number. Any step between kit and record that went through
        // floating point would change them.
        kit.StoreScore({"board", "G:9", 1152921504606846977LL, 18446744073709551615ULL, 1.7e9});
        // The lower score: G:7 comes after G:9 on the full board and is first only among friends.
        kit.StoreScore({"board", "G:7", 40, 0, 1.7e9});
        // The package writes photos where the engine's persistent data path is.
        Engine().persistentDataPath = PersistentDataPath();
        // The outcome is set before the sign-in is asked for, and Settle then lets it finish, so
        // the test bodies start signed in.
        SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
        GameCenterBinding::AuthenticateLocalPlayer(true);
        Settle();
    }
    void TearDown() override
    {
        // Removing a file that is not there is no error, so tests that write no photo can share
        // this. The names are the ids G:7 and G:9 without the colon.
        for (const char* name : {"G7.png", "G9.png"})
            std::filesystem::remove(PersistentDataPath() + "/" + name);
        Got() = Heard();
        Fixture::TearDown();
    }
};

TEST_F(GameCenterPlayersTest, TheOlderPlayerIdFormAsksWhatAOneElementListWithoutFriendsOnlyAsks)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The deprecated call is the subject of this test, so the warning is switched off around this
    // line alone.
    GameCenterBinding::RetrieveScoresForPlayerId(Durnex::NewString("G:9"));
#pragma GCC diagnostic pop
    Settle();
    // Copied before the list is cleared, to compare with the second answer.
    const std::vector<std::string> older = Got().scores;
    Got().scores.clear();
    GameCenterBinding::StringArrayRef one = Durnex::Array<Ref<String>>::New(1);
    one->Data()[0] = Durnex::NewString("G:9");
    // The null category and the false for friends only spell out what the older form leaves
    // unsaid.
    GameCenterBinding::RetrieveScoresForPlayerIds(one, Ref<String>(), false);
    Settle();
    // G:9 is no friend: the older form does not ask for friends only.
    EXPECT_EQ(older, (std::vector<std::string>{"G:9:1152921504606846977:18446744073709551615:1"}));
    EXPECT_EQ(Got().scores, older);
    // Neither request names a leaderboard, yet both answers carry "board", and both come through
    // the event for player ids, not the one for plain scores.
    EXPECT_EQ(Got().events, (std::vector<std::string>{"scoresForPlayers:board", "scoresForPlayers:board"}));

    Got() = Heard();
    // With friends only, G:9 and its higher score drop out, and G:7 moves up to rank 1.
    GameCenterBinding::RetrieveScores(true, 2, 1, 10, Durnex::NewString("board"));
    Settle();
    EXPECT_EQ(Got().scores, (std::vector<std::string>{"G:7:40:0:1"})) << "friends only";
}

// One alias from the kit that is not UTF-8 costs its stray byte, not the
// answer: every player of the list reaches the event.
TEST_F(GameCenterPlayersTest, APlayerListWithAnAliasThatIsNotUtf8ArrivesWhole)
{
    // 0xFF can't occur in UTF-8. The literal is split because a hex escape takes every hex digit
    // that follows, and the "a" of "an" is one.
    SocialKit::Get().StorePlayer({"G:8", "D\xFF" "an", "", true, {}});
    GameCenterBinding::StringArrayRef ids = Durnex::Array<Ref<String>>::New(2);
    ids->Data()[0] = Durnex::NewString("G:8");
    ids->Data()[1] = Durnex::NewString("G:7");
    GameCenterBinding::LoadPlayerData(ids, false, false);
    Settle();
    EXPECT_EQ(Got().events, (std::vector<std::string>{"players"}));
    // The bytes EF BF BD are U+FFFD, the replacement character, in place of the one stray byte.
    // The letters around it and the second player are untouched.
    EXPECT_EQ(Got().players, (std::vector<std::string>{"G:8/D\xEF\xBF\xBD" "an/friend", "G:7/Bea/friend"}));
    // Logged once for the whole answer, so the loss is not silent.
    EXPECT_EQ(m_Log->CountErrorsStartingWith("Game Center: the answer \"loadPlayerDataDidLoad\" held bytes that are not UTF-8"), 1u);
}

TEST_F(GameCenterPlayersTest, PlayerPhotosLoadIntoTexturesThroughTheRecord)
{
    GameCenterBinding::StringArrayRef ids = Durnex::Array<Ref<String>>::New(2);
    ids->Data()[0] = Durnex::NewString("G:7");
    ids->Data()[1] = Durnex::NewString("G:9");
    // The true asks for the photos too, which the alias test above leaves out.
    GameCenterBinding::LoadPlayerData(ids, true, false);
    EXPECT_TRUE(Got().events.empty()) << "never inside the call";
    Settle();
    // G:9 was stored with an empty alias and arrives with "-" for it. The second dash is the mark
    // for no friend.
    EXPECT_EQ(Got().players, (std::vector<std::string>{"G:7/Bea/friend", "G:9/-/-"}));
    // Both photos are announced, also the one whose bytes are no picture: loading a photo stores
    // its bytes and does not decode them.
    ASSERT_EQ(Got().photoPaths.size(), 2u);

    // The records the scripts get find the files the package wrote.
    Ref<ScriptList<Ref<GameCenterPlayerRecord>>> players = GameCenterPlayerRecord::FromJson(
        Durnex::NewString(R"([{"playerId":"G:7","alias":"Bea"},{"playerId":"G:9"},{"playerId":"G:1"}])"));
    // This record was decoded from JSON written here, not taken from the event. It finds the photo
    // all the same, because the path follows from the player id and the data folder alone.
    Ref<GameCenterPlayerRecord> bea = players->get_Item(0);
    EXPECT_EQ(Utf8(bea->get_profilePhotoPath()), PersistentDataPath() + "/G7.png");
    // Searched for, not compared by position, so the order in which the two photos arrive is left
    // open.
    EXPECT_NE(std::find(Got().photoPaths.begin(), Got().photoPaths.end(), Utf8(bea->get_profilePhotoPath())), Got().photoPaths.end());
    EXPECT_TRUE(bea->get_hasProfilePhoto());
    Ref<OrvelEngine::Texture2D> photo = bea->get_profilePhotoTexture();
    ASSERT_NE(photo.Get(), nullptr);
    EXPECT_EQ(photo->get_width(), 2);
    EXPECT_EQ(photo->get_height(), 3);

    // A file that is no image and a player without a file give no texture.
    EXPECT_TRUE(players->get_Item(1)->get_hasProfilePhoto());
    EXPECT_EQ(players->get_Item(1)->get_profilePhotoTexture().Get(), nullptr);
    // G:1 is not among the players stored in the kit, so no file was written for it.
    EXPECT_FALSE(players->get_Item(2)->get_hasProfilePhoto());
    EXPECT_EQ(players->get_Item(2)->get_profilePhotoTexture().Get(), nullptr);
}

TEST_F(GameCenterPlayersTest, ChallengesSignaturesAndChallengeEventsReachTheirEvents)
{
    GameCenterBinding::StringListRef ids = Durnex::New<ScriptList<Ref<String>>>();
    ids->Add(Durnex::NewString("G:7"));
    ids->Add(Durnex::NewString("G:9"));
    GameCenterBinding::IssueScoreChallenge(1152921504606846977LL, 7, Durnex::NewString("board"), ids, Durnex::NewString("Beat me"));
    Settle();
    // Asserted, since taking the last element of an empty list below would be undefined.
    ASSERT_TRUE(SocialKit::Get().IsShowingView());
    // A copy, so the checks don't depend on what the kit does with its list when the view is
    // finished.
    const SocialKit::PresentedView view = SocialKit::Get().PresentedViews().back();
    EXPECT_EQ(view.players, (std::vector<std::string>{"G:7", "G:9"}));
    // The large value reaches the view unrounded.
    EXPECT_EQ(view.challenge.score.value, 1152921504606846977LL);
    EXPECT_EQ(view.challenge.score.leaderboard, "board");
    // The true stands for a challenge that was sent. The issued event comes from finishing the
    // view, which is why the answer needs another Settle.
    SocialKit::Get().FinishComposeView(true);
    Settle();
    EXPECT_EQ(Got().issued, (std::vector<std::string>{"G:7", "G:9"}));

    // The kit holds no such achievement for the player, so the request ends in the notIssued
    // event. The full list of events below also shows that the score challenge did not raise that
    // one.
    GameCenterBinding::IssueAchievementChallenge(Durnex::NewString("never.reported"), ids, Ref<String>());
    Settle();
    EXPECT_EQ(Got().events, (std::vector<std::string>{"issued", "notIssued"}));

    // The byte arrays travel as Base64 text: 1, 2, 3 become "AQID", and the single byte 4 becomes
    // "BA==" with padding. The number 12 arrives as the text "12".
    SocialKit::Get().SetIdentitySignature({"https://keys.example/k", {1, 2, 3}, {4}, 12});
    GameCenterBinding::GenerateIdentityVerificationSignature();
    Settle();
    EXPECT_EQ(Got().signatureKeys, (std::vector<std::string>{"publicKeyUrl=https://keys.example/k", "signature=AQID", "salt=BA==",
                                                             "timestamp=12"}));

    // Only the issuer and an achievement are filled in; the rest keeps its defaults, and the event
    // must still be decoded.
    SocialKit::Challenge challenge;
    challenge.issuingPlayerId = "G:7";
    challenge.achievement.identifier = "boss";
    // Raised by the kit without any request from the script, unlike the answers above.
    SocialKit::Get().RaiseChallengeEvent(SocialKit::ChallengeEvent::kLocalPlayerReceived, challenge);
    Settle();
    EXPECT_EQ(Got().challengeIssuer, "G:7");
}
} // namespace
} // namespace GameServicesTest::GameCenterPlayersTests
