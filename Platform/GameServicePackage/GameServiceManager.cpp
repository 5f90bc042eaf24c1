/*
 * Passes game-service requests on to SocialKit and reports each outcome as a named answer with a
 * text payload, often JSON, through SendGameServiceAnswer. Results arrive in kit callbacks, so the
 * request methods return nothing and failures are answers too. One shared manager keeps the
 * sign-in flags and the achievement cache under a recursive mutex, while the slot that holds the
 * manager has a mutex of its own. A sign-in starts the load that fills the cache, reports write
 * into it, and a sign-out or a successful reset empties it. Selecting players or issuing a
 * challenge for an achievement needs that achievement in the cache first.
 */
#include "Platform/GameServicePackage/GameServiceManager.h"
#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_map>
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/GameServicePackage/GameServiceJson.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/GameServicePackage/GameServicePayloads.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Holds the one manager, or null before the first Shared() and after Forget(). Its users take
// SharedMutex() first.
std::unique_ptr<GameServiceManager>& SharedSlot()
{
    static std::unique_ptr<GameServiceManager> s_Manager;
    return s_Manager;
}
// A plain mutex, not a recursive one: code that runs while it is held must not call Shared() or
// Forget() on the same thread. That includes whatever OnAuthenticationChanged() reaches directly,
// since the observer calls it under this lock.
std::mutex& SharedMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

// Photos arrive on the kit's workers, one each. A photo file is replaced
// only once the new one is whole, so a write cut short by a full disk leaves
// the earlier photo rather than a broken image under the name. Writes of one
// process share their temporary names: they take turns.
bool WritePhotoFile(const std::string& path, const std::vector<uint8_t>& png, std::string& error)
{
    static std::mutex s_PhotoWrites;
    std::lock_guard<std::mutex> lock(s_PhotoWrites);
    // The string is built from the byte range, not from a C string, so the zero bytes inside a PNG
    // are kept.
    return WriteFileAtomically(path, std::string(png.begin(), png.end()), error);
}
} // namespace

// The lock covers the making of the manager, not its use: the reference is used after the lock is
// gone and is valid only until Forget(). The manager's own state is guarded by m_Mutex instead.
GameServiceManager& GameServiceManager::Shared()
{
    std::lock_guard<std::mutex> lock(SharedMutex());
    std::unique_ptr<GameServiceManager>& slot = SharedSlot();
    if (!slot)
    {
        // The constructor is private, so std::make_unique could not call it from outside the
        // class.
        slot.reset(new GameServiceManager());
        // Sign-ins and sign-outs that happen outside a call.
        GameServiceManager* manager = slot.get();
        // The observer may outlive its manager, so it compares its pointer with the slot before
        // using it. After Forget() the slot holds null, the comparison fails and the old pointer
        // is not followed.
        SocialKit::Get().ObserveAuthenticationChanged([manager] {
            std::lock_guard<std::mutex> lock(SharedMutex());
            if (SharedSlot().get() == manager)
                manager->OnAuthenticationChanged();
        });
    }
    return *slot;
}

// Drops the cache and the flags with the manager; the next Shared() starts again from the
// defaults. Taking the shared mutex makes it wait for an authentication change that is still being
// handled.
void GameServiceManager::Forget()
{
    std::lock_guard<std::mutex> lock(SharedMutex());
    SharedSlot().reset();
}

// Runs inside Shared(), so a manager made after Forget() turns all banners on again, whatever
// EnableChallengeBanners() had set before.
GameServiceManager::GameServiceManager()
{
    // The package becomes the challenge event handler's delegate with every
    // banner on.
    SocialKit::Get().SetChallengeBanners(true, true, true);
}

// Either shows a login view that was offered earlier or installs the sign-in handler. For example,
// Authenticate(false) followed by an offer stores the offer and answers
// playerAuthenticationRequired; a later Authenticate(true) then presents the view without
// installing the handler again.
void GameServiceManager::Authenticate(bool showLoginScreen)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Set before the handler is installed, because OnSignInAnswer() reads it to choose between
    // presenting and storing the view.
    m_ShowLoginScreen = showLoginScreen;
    if (m_HasStoredLoginView && m_ShowLoginScreen)
    {
        // Cleared so that one offer is presented once; the call after that goes to the handler
        // again.
        m_HasStoredLoginView = false;
        SocialKit::PresentedView view;
        view.kind = "login";
        SocialKit::Get().Present(view);
        return;
    }
    // m_Mutex is still held here and OnSignInAnswer() takes it too. Being recursive, it lets the
    // handler run on this thread during the call without blocking itself.
    SocialKit::Get().SetAuthenticateHandler([this](const SocialKit::SignInAnswer& answer) { OnSignInAnswer(answer); });
}

// The order of the checks decides the answer: an offered view comes first, then an error, then the
// signed-in state, and what is left counts as disabled. Only the last three lift the engine's
// pause; an offer leaves it as it is.
void GameServiceManager::OnSignInAnswer(const SocialKit::SignInAnswer& answer)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (answer.loginViewOffered)
    {
        if (m_ShowLoginScreen)
        {
            SocialKit::PresentedView view;
            view.kind = "login";
            SocialKit::Get().Present(view);
        }
        else
        {
            // Only the fact of the offer is kept. The view is described afresh, by its kind, when
            // Authenticate(true) presents it.
            m_HasStoredLoginView = true;
            SendGameServiceAnswer("playerAuthenticationRequired", "");
        }
        return;
    }
    if (answer.hasError)
    {
        SetGameServiceEnginePaused(false);
        SendGameServiceAnswer("playerAuthenticationFailed", answer.errorDescription);
        return;
    }
    if (SocialKit::Get().IsAuthenticated())
    {
        SetGameServiceEnginePaused(false);
        // Lets OnAuthenticationChanged() recognise a later signed-out state as a sign-out of this
        // player.
        m_WasAuthenticated = true;
        AfterAuthentication();
        SendGameServiceAnswer("playerDidAuthenticate", SocialKit::Get().Alias());
        return;
    }
    LogString("Game Center is disabled for this game");
    SetGameServiceEnginePaused(false);
    // This case sends two answers, the specific one first, so a receiver that listens only for the
    // failed sign-in hears of it as well.
    SendGameServiceAnswer("gameCenterDisabled", "");
    SendGameServiceAnswer("playerAuthenticationFailed", "Game Center is disabled");
}

// Called by the observer from Shared() with the shared mutex held. A signed-out state is answered
// only after a sign-in was seen, so a second one in a row, or one at the start, sends nothing.
void GameServiceManager::OnAuthenticationChanged()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    bool authenticated = SocialKit::Get().IsAuthenticated();
    if (authenticated)
    {
        m_WasAuthenticated = true;
        AfterAuthentication();
        SendGameServiceAnswer("playerDidAuthenticate", SocialKit::Get().Alias());
    }
    else if (m_WasAuthenticated)
    {
        m_WasAuthenticated = false;
        // Counted under the same lock that empties the cache, so a load still under way can tell
        // that its player has gone.
        ++m_SignOuts;
        m_Cache.clear();
        SendGameServiceAnswer("playerDidLogOut", "");
    }
}

// Both callers hold m_Mutex, which guards the read of m_SignOuts. One sign-in may come through
// both OnSignInAnswer() and OnAuthenticationChanged(), so this has to bear being run again.
void GameServiceManager::AfterAuthentication()
{
    // Without this, each further run would add a listener beside the earlier one, and one
    // challenge event would be answered several times.
    SocialKit::Get().UnregisterAllListeners();
    SocialKit::Get().RegisterListener([](SocialKit::ChallengeEvent event, const SocialKit::Challenge& challenge) {
        // Indexed by the event's numeric value: the order must match SocialKit::ChallengeEvent,
        // and a new event there needs an entry here, or the index runs past the end.
        static const char* const kAnswers[] = {"localPlayerDidSelectChallenge", "localPlayerDidReceiveChallenge",
                                               "localPlayerDidCompleteChallenge", "remotePlayerDidCompleteChallenge"};
        SendGameServiceAnswer(kAnswers[static_cast<int>(event)], WriteJson(GameServicePayloads::Challenge(challenge)));
    });
    // The count at the start travels with the request. If it was 0 and a sign-out makes it 1
    // before the list arrives, 0 differs from 1 and the list is dropped without an answer to the
    // engine.
    const uint64_t signOuts = m_SignOuts;
    SocialKit::Get().LoadAchievements([this, signOuts](const std::vector<SocialKit::Achievement>& list, const std::string* error) {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (signOuts != m_SignOuts)
        {
            LogString("Game Center: the achievements loaded for a player who has signed out since are dropped");
            return;
        }
        if (error != nullptr)
        {
            SendGameServiceAnswer("loadAchievementsDidFail", *error);
            return;
        }
        // Merged into the cache, not put in its place: an entry the list lacks stays, and one it
        // has is overwritten. A cached 50 percent becomes 20 if the service says 20.
        for (const SocialKit::Achievement& achievement : list)
            m_Cache[achievement.identifier] = achievement;
        SendGameServiceAnswer("achievementsDidLoad", CacheJson());
    });
}

// The caller holds m_Mutex. The entries come out sorted by identifier, as the map keeps them, and
// an empty cache gives an empty array because the type is set before any item is added.
std::string GameServiceManager::CacheJson()
{
    JsonValue list;
    list.type = JsonValue::kArray;
    for (const auto& entry : m_Cache)
        list.items.push_back(GameServicePayloads::Achievement(entry.second));
    return WriteJson(list);
}

// Answers from memory without asking the service, under the same name as a finished load; before
// any load or report the list is empty.
void GameServiceManager::SendAchievementCache()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    SendGameServiceAnswer("achievementsDidLoad", CacheJson());
}

void GameServiceManager::ReportAchievement(const std::string& identifier, float percent)
{
    // A NaN or infinite progress is no progress the service could store: it
    // is refused before it reaches the cache or the service, as a failed
    // report (finite values, also beyond 0...100, are the service's to judge).
    if (!std::isfinite(percent))
    {
        const std::string description = "the progress " + std::string(std::isnan(percent) ? "NaN" : "infinity") +
                                        " of achievement '" + identifier + "' is not a number of percent";
        ErrorString("Game Center: " + description + "; it is not reported");
        SendGameServiceAnswer("reportAchievementDidFail", description);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Creates the entry when the identifier is new, so a reported achievement passes the cache
    // checks of the challenge methods even if it was never loaded. The cache changes before the
    // service answers, and a failed report does not change it back.
    SocialKit::Achievement& cached = m_Cache[identifier];
    cached.identifier = identifier;
    cached.percentComplete = percent;
    // Follows the latest report alone: 99.5 is not completed, 100 and 150 are, and a report of 40
    // after one of 100 clears the flag again. The percentage itself is stored unclamped.
    cached.completed = percent >= 100.0f;
    SocialKit::Get().ReportAchievement(identifier, percent, m_CompletionBanners, [identifier](const std::string* error) {
        if (error != nullptr)
            SendGameServiceAnswer("reportAchievementDidFail", *error);
        else
            SendGameServiceAnswer("reportAchievementDidFinish", identifier);
    });
}

void GameServiceManager::ResetAchievements()
{
    // The cache is emptied only once the service confirms the reset; on an error it stays as it
    // was. The inner block releases the lock before the answer goes out.
    SocialKit::Get().ResetAchievements([this](const std::string* error) {
        if (error != nullptr)
        {
            SendGameServiceAnswer("resetAchievementsDidFail", *error);
            return;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_Mutex);
            m_Cache.clear();
        }
        SendGameServiceAnswer("resetAchievementsDidFinish", "");
    });
}

void GameServiceManager::ShowView(int32_t viewState, int32_t timeScope, const char* leaderboardId)
{
    SocialKit::PresentedView view;
    view.kind = "gameCenter";
    view.viewState = viewState;
    view.requestedTimeScope = timeScope;
    // The time scope applies only together with a leaderboard; without one, the view carries it
    // just as the requested value. The null test must come before the first character is read.
    if (leaderboardId != nullptr && leaderboardId[0] != '\0')
    {
        view.timeScope = timeScope;
        view.leaderboard = leaderboardId;
    }
    view.onFinished = [] {
        SetGameServiceEnginePaused(false);
        SocialKit::Get().Dismiss();
    };
    // Paused before the view is presented: if the view finished during Present(), the unpause in
    // onFinished would still come second and the engine would not stay paused.
    SetGameServiceEnginePaused(true);
    SocialKit::Get().Present(view);
}

// ---- Players ----------------------------------------------------------------

namespace
{
const char kNotAuthenticated[] = "Player not authenticated";
const char kNoPhotos[] = "profile photos not available on this version of iOS";

// Writes each record with the given function, in the order of the list. Setting the type first
// makes an empty list an empty array; a JsonValue left as it is made would be null.
template<class Record, class Write>
std::string JsonList(const std::vector<Record>& records, Write write)
{
    JsonValue list;
    list.type = JsonValue::kArray;
    for (const Record& record : records)
        list.items.push_back(write(record));
    return WriteJson(list);
}
} // namespace

// Runs in stages: sign-in check, friend ids, then the players behind them. A failure at any of
// these stages is answered as loadPlayerDataDidFail, so the receiver needs one handler for all of
// them.
void GameServiceManager::RetrieveFriends(bool loadPhotos, bool large)
{
    if (!SocialKit::Get().IsAuthenticated())
    {
        // The engine's queue still delivers it in a later frame.
        SendGameServiceAnswer("loadPlayerDataDidFail", kNotAuthenticated);
        return;
    }
    SocialKit::Get().LoadFriendIds([this, loadPhotos, large](const std::vector<std::string>& ids, const std::string* error) {
        if (error != nullptr)
            SendGameServiceAnswer("loadPlayerDataDidFail", *error);
        else
            LoadPlayersThenPhotos(ids, loadPhotos, large);
    });
}

// Differs from RetrieveFriends() only in where the ids come from; the answers are the same, so a
// receiver cannot tell the two requests apart by name.
void GameServiceManager::RetrieveRecentPlayers(bool loadPhotos, bool large)
{
    if (!SocialKit::Get().IsAuthenticated())
    {
        SendGameServiceAnswer("loadPlayerDataDidFail", kNotAuthenticated);
        return;
    }
    SocialKit::Get().LoadRecentPlayerIds([this, loadPhotos, large](const std::vector<std::string>& ids, const std::string* error) {
        if (error != nullptr)
            SendGameServiceAnswer("loadPlayerDataDidFail", *error);
        else
            LoadPlayersThenPhotos(ids, loadPhotos, large);
    });
}

void GameServiceManager::LoadPlayerData(const std::vector<std::string>& playerIds, bool loadPhotos, bool large)
{
    // There is no sign-in check on this path: being signed out shows only through the error the
    // kit may report.
    LoadPlayersThenPhotos(playerIds, loadPhotos, large);
}

// Sends one answer for the whole list, then one for each photo. Three players with photos give one
// loadPlayerDataDidLoad and three photo answers, each a success or a failure of its own.
void GameServiceManager::LoadPlayersThenPhotos(const std::vector<std::string>& playerIds, bool loadPhotos, bool large)
{
    SocialKit::Get().LoadPlayers(playerIds, [this, loadPhotos, large](const std::vector<SocialKit::Player>& players,
                                                                     const std::string* error) {
        if (error != nullptr)
        {
            SendGameServiceAnswer("loadPlayerDataDidFail", *error);
            return;
        }
        SendGameServiceAnswer("loadPlayerDataDidLoad", JsonList(players, &GameServicePayloads::Player));
        if (!loadPhotos)
            return;
        for (const SocialKit::Player& player : players)
            LoadPhotoOf(player, large);
    });
}

// Fills in just the id and the alias, the two fields LoadPhotoOf() reads, and asks for the large
// photo.
void GameServiceManager::LoadProfilePhotoForLocalPlayer()
{
    SocialKit::Player local;
    local.playerId = SocialKit::Get().PlayerId();
    local.alias = SocialKit::Get().Alias();
    LoadPhotoOf(local, true);
}

void GameServiceManager::LoadPhotoOf(const SocialKit::Player& player, bool large)
{
    if (!SocialKit::Get().PhotosSupported())
    {
        SendGameServiceAnswer("loadProfilePhotoDidFail", kNoPhotos);
        return;
    }
    // Copied because the player is a list element or a local of the caller, which may be gone when
    // the photo arrives.
    std::string id = player.playerId;
    std::string alias = player.alias;
    // Names the player in the failure, since several photos may be under way at once: "player p7
    // (Kit): the player id names no file".
    auto failed = [id, alias](const std::string& description) {
        SendGameServiceAnswer("loadProfilePhotoDidFail", "player " + id + " (" + alias + "): " + description);
    };
    SocialKit::Get().LoadPhoto(id, large, [id, failed](const std::vector<uint8_t>& png, const std::string* error) {
        if (error != nullptr)
        {
            failed(*error);
            return;
        }
        // Player ids come from the service: the name is made safe first.
        std::string name = GameServicePhotoFileName(id);
        if (name.empty())
        {
            failed("the player id names no file");
            return;
        }
        // No data folder (the engine could make none) gives an empty path:
        // the photo would land at the root of the file system.
        const std::string folder = PersistentDataPath();
        if (folder.empty())
        {
            ErrorString("Game Center: no data folder for the profile photo of player " + id + "; it is not written");
            failed("there is no data folder to write it to");
            return;
        }
        std::string path = folder + "/" + name;
        std::string writeError;
        if (!WritePhotoFile(path, png, writeError))
        {
            failed("could not write " + path + ": " + writeError);
            return;
        }
        // The payload is the path of the file, not the image, and it is sent only after the write
        // has succeeded.
        SendGameServiceAnswer("loadProfilePhotoDidLoad", path);
    });
}

void GameServiceManager::GenerateIdentityVerificationSignature()
{
    SocialKit::Get().GenerateIdentityVerificationSignature([](const SocialKit::IdentitySignature& signature, const std::string* error) {
        if (error != nullptr)
            SendGameServiceAnswer("generateIdentityVerificationSignatureFailed", *error);
        else
            SendGameServiceAnswer("generateIdentityVerificationSignatureSucceeded",
                                  WriteJson(GameServicePayloads::IdentitySignature(signature)));
    });
}

// ---- Leaderboards, scores, descriptions -----------------------------------------

void GameServiceManager::LoadLeaderboardTitles()
{
    SocialKit::Get().LoadLeaderboards([](const std::vector<SocialKit::Leaderboard>& boards, const std::string* error) {
        if (error != nullptr)
        {
            SendGameServiceAnswer("loadCategoryTitlesDidFail", *error);
            return;
        }
        JsonValue titles;
        // Each leaderboard becomes a member with its identifier as the key and its title as the
        // value, in the order the kit lists them. With no leaderboards the answer is still an
        // object, an empty one.
        titles.type = JsonValue::kObject;
        for (const SocialKit::Leaderboard& board : boards)
            titles.members.emplace_back(board.identifier, JsonValue::String(board.title));
        SendGameServiceAnswer("categoriesDidLoad", WriteJson(titles));
    });
}

// Loads in two steps, the scores and then the players behind them, and answers once at the end
// under the names the caller chose.
void GameServiceManager::RetrieveScores(const SocialKit::ScoreQuery& query, const char* answerLoaded, const char* answerFailed)
{
    // Copied into strings because the callbacks may run after the caller's character arrays are
    // gone.
    std::string loaded = answerLoaded;
    std::string failed = answerFailed;
    SocialKit::Get().LoadScores(query, [loaded, failed](const SocialKit::ScoreResult& result, const std::string* error) {
        if (error != nullptr)
        {
            SendGameServiceAnswer(failed.c_str(), *error);
            return;
        }
        std::vector<std::string> ids;
        for (const SocialKit::LeaderboardScore& score : result.scores)
            ids.push_back(score.playerId);
        // The players behind the scores give the aliases and friend flags.
        SocialKit::Get().LoadPlayers(ids, [result, loaded](const std::vector<SocialKit::Player>& players, const std::string*) {
            // The second load's error is left unnamed on purpose of use: the scores are sent
            // whether or not the players came. The result was captured by copy, as the outer
            // callback's reference ends with that callback.
            JsonValue payload;
            payload.type = JsonValue::kObject;
            // The service decides how many scores and players come back: one
            // index of the players, so the pairing stays linear in the board.
            // A player id listed twice pairs with its last entry.
            std::unordered_map<std::string_view, const SocialKit::Player*> playersById;
            // The keys are views into the ids inside the player list, and the values point at its
            // elements, so the index must not outlive this callback. Reserving up front avoids
            // rehashing while it fills.
            playersById.reserve(players.size());
            for (const SocialKit::Player& player : players)
                playersById.insert_or_assign(player.playerId, &player);
            JsonValue scores;
            scores.type = JsonValue::kArray;
            scores.items.reserve(result.scores.size());
            for (const SocialKit::LeaderboardScore& score : result.scores)
            {
                auto found = playersById.find(score.playerId);
                // A score whose player did not come back keeps its place in the list and is
                // written with a null player.
                const SocialKit::Player* player = found != playersById.end() ? found->second : nullptr;
                scores.items.push_back(GameServicePayloads::RankedScore(score, result.maxRange, player));
            }
            payload.members.emplace_back("scores", std::move(scores));
            payload.members.emplace_back("category", JsonValue::String(result.leaderboard));
            SendGameServiceAnswer(loaded.c_str(), WriteJson(payload));
        });
    });
}

void GameServiceManager::RetrieveScoresForPlayers(const std::vector<std::string>& playerIds, const std::string& leaderboard,
                                                  bool friendsOnly)
{
    SocialKit::ScoreQuery query;
    query.leaderboard = leaderboard;
    query.friendsOnly = friendsOnly;
    query.playerIds = playerIds;
    query.first = 1;
    query.last = 100;
    // A leaderboard over exactly these players: an empty list asks for nobody.
    if (playerIds.empty())
        query.playerIds.push_back(std::string());
    // Shares the two-step load, but answers under its own names so the receiver can tell it from
    // other score requests.
    RetrieveScores(query, "retrieveScoresForPlayerIdDidLoad", "retrieveScoresForPlayerIdDidFail");
}

void GameServiceManager::RetrieveAchievementMetadata()
{
    SocialKit::Get().LoadAchievementDescriptions([](const std::vector<SocialKit::AchievementDescription>& list,
                                                    const std::string* error) {
        if (error != nullptr)
            SendGameServiceAnswer("retrieveAchievementsMetaDataDidFail", *error);
        else
            SendGameServiceAnswer("achievementMetadataDidLoad", JsonList(list, &GameServicePayloads::AchievementDescription));
    });
}

// ---- Challenges -------------------------------------------------------------

void GameServiceManager::EnableChallengeBanners(bool locallyCompleted, bool locallyReceived, bool remotelyCompleted)
{
    // Goes straight to the kit and is not remembered here. It is separate from
    // m_CompletionBanners, which is passed along with each achievement report.
    SocialKit::Get().SetChallengeBanners(locallyCompleted, locallyReceived, remotelyCompleted);
}

void GameServiceManager::LoadReceivedChallenges()
{
    SocialKit::Get().LoadReceivedChallenges([](const std::vector<SocialKit::Challenge>& list, const std::string* error) {
        if (error != nullptr)
            SendGameServiceAnswer("challengesFailedToLoad", *error);
        else
            SendGameServiceAnswer("challengesLoaded", JsonList(list, &GameServicePayloads::Challenge));
    });
}

void GameServiceManager::SelectChallengeablePlayers(const std::string& achievementId, const std::vector<std::string>& playerIds)
{
    {
        // The block limits the lock to the cache lookup; it is released before the kit is called.
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Cache.find(achievementId) == m_Cache.end())
        {
            // Nothing to select on: said as a failure, never left unanswered.
            SendGameServiceAnswer("selectChallengeablePlayerIDsDidFail", "The achievement " + achievementId + " is not loaded");
            return;
        }
    }
    SocialKit::Get().SelectChallengeablePlayers(achievementId, playerIds, [](const std::vector<std::string>& ids, const std::string* error) {
        if (error != nullptr)
            SendGameServiceAnswer("selectChallengeablePlayerIDsDidFail", *error);
        else
            SendGameServiceAnswer("selectChallengeablePlayerIDsDidFinish", WriteJson(GameServicePayloads::TextList(ids)));
    });
}

// Needs no cache entry, unlike an achievement challenge: the score, its context and the
// leaderboard all come from the caller.
void GameServiceManager::IssueScoreChallenge(int64_t score, uint64_t context, const std::string& leaderboard,
                                             const std::string& playerIdsJson, const std::string& message)
{
    SocialKit::Challenge challenge;
    challenge.isScoreChallenge = true;
    challenge.score.leaderboard = leaderboard;
    challenge.score.value = score;
    challenge.score.context = context;
    ComposeChallenge(playerIdsJson, message, challenge);
}

void GameServiceManager::IssueAchievementChallenge(const std::string& achievementId, const std::string& playerIdsJson,
                                                   const std::string& message)
{
    SocialKit::Challenge challenge;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        auto cached = m_Cache.find(achievementId);
        if (cached == m_Cache.end())
        {
            LogString("Game Center: no challenge for the achievement " + achievementId + ", which is not loaded");
            SendGameServiceAnswer("challengeNotIssued", "");
            return;
        }
        // Copied while the lock is held: a sign-out or a reset may empty the cache while the
        // players are still loading.
        challenge.achievement = cached->second;
    }
    ComposeChallenge(playerIdsJson, message, challenge);
}

// Reads the ids, loads those players, then presents the compose view. Whichever step ends it, the
// outcome is one answer, either challengeNotIssued or challengeIssuedSuccessfully.
void GameServiceManager::ComposeChallenge(const std::string& playerIdsJson, const std::string& message, SocialKit::Challenge challenge)
{
    std::vector<std::string> ids;
    if (!GameServicePayloads::ReadTextList(playerIdsJson, &ids))
    {
        ErrorString("Game Center: the challenged players are not a JSON list of texts");
        SendGameServiceAnswer("challengeNotIssued", "");
        return;
    }
    challenge.message = message;
    SocialKit::Get().LoadPlayers(ids, [message, challenge](const std::vector<SocialKit::Player>& players, const std::string* error) {
        // An empty player list ends here like an error, so no compose view opens without a
        // recipient.
        if (error != nullptr || players.empty())
        {
            SendGameServiceAnswer("challengeNotIssued", "");
            return;
        }
        SocialKit::PresentedView view;
        view.kind = "challenge";
        view.message = message;
        view.challenge = challenge;
        // Takes the ids from the loaded players, not from the request: if a and b were asked for
        // and only a came back, the view lists a alone.
        for (const SocialKit::Player& player : players)
            view.players.push_back(player.playerId);
        // A null list means that nothing was issued; a list that is present, even an empty one, is
        // answered as a success with its ids.
        view.onComposed = [](const std::vector<std::string>* issued) {
            SocialKit::Get().Dismiss();
            if (issued != nullptr)
                SendGameServiceAnswer("challengeIssuedSuccessfully", WriteJson(GameServicePayloads::TextList(*issued)));
            else
                SendGameServiceAnswer("challengeNotIssued", "");
        };
        SocialKit::Get().Present(view);
    });
}
