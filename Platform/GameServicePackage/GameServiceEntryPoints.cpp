/*
 * Offers the game service as plain C functions that a caller finds by name, and sends answers back
 * through callbacks held in a host record. Each entry point counts its call, turns C strings and
 * integer flags into C++ values and hands the work to GameServiceManager or straight to SocialKit.
 * Direct results are integers or malloc'ed strings; the outcome of a reported score goes out later
 * through SendGameServiceAnswer. The counts and the host share one mutex, which is released before
 * the host is called. Until SetGameServiceHost has supplied a callback, answers are dropped.
 */
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include "Platform/GameServicePackage/GameServiceManager.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/GameServicePackage/GameServicePayloads.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings.h"

namespace
{
// One mutex guards the two maps and the host; every access in this code takes it first. It is not
// recursive, so nothing that may come back into an entry point can run while it is held.
struct Counts
{
    std::mutex mutex;
    std::map<std::string, int> lookups;
    std::map<std::string, int> calls;
    GameServiceHost host;
};
Counts& TheCounts()
{
    static Counts s_Counts;
    return s_Counts;
}

// Callers pass __func__, which in the extern "C" functions is the bare function name, the same
// spelling as in kEntryPoints.
void CountCall(const char* name)
{
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    ++counts.calls[name];
}

// The package's texts are UTF-8; the kit's strings need not be. Each byte
// that starts no well-formed sequence becomes U+FFFD, so a stray byte costs
// one character instead of the whole text (the engine empties a script text
// that is not UTF-8, and with it every record of a list). Logged once per
// text, without the text: it may hold player ids.
std::string WellFormedUtf8(const std::string& text, const char* what)
{
    bool replaced = false;
    std::string out = ReplaceIllFormedUtf8(text, replaced);
    if (replaced)
        ErrorString(std::string("Game Center: ") + what + " held bytes that are not UTF-8; each was replaced by U+FFFD");
    return out;
}

// Returns a malloc'ed, NUL-terminated copy that passes to the caller and must be released with
// free. Null comes back only when the allocation fails; empty text gives a one-byte copy.
char* CopyOut(const std::string& rawText, const char* what)
{
    // The size is taken after the replacement, which can lengthen the text: one stray byte becomes
    // the three bytes of U+FFFD.
    const std::string text = WellFormedUtf8(rawText, what);
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Lets entry points take null for a missing text: building a std::string from a null pointer is
// undefined. Null and "" cannot be told apart afterwards.
std::string TextIn(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

struct EntryPoint
{
    const char* name;
    const void* address;
};
// An entry point can be found by name only when it is listed here. Each name must match its
// function's spelling exactly, or the lookup and call counts would go under different keys.
const EntryPoint kEntryPoints[] = {
    {"_gcsAuthenticateLocalPlayer", reinterpret_cast<const void*>(&_gcsAuthenticateLocalPlayer)},
    {"_gcsIsPlayerAuthenticated", reinterpret_cast<const void*>(&_gcsIsPlayerAuthenticated)},
    {"_gcsPlayerAlias", reinterpret_cast<const void*>(&_gcsPlayerAlias)},
    {"_gcsPlayerIdentifier", reinterpret_cast<const void*>(&_gcsPlayerIdentifier)},
    {"_gcsIsUnderage", reinterpret_cast<const void*>(&_gcsIsUnderage)},
    {"_gcsShowGameCenterViewController", reinterpret_cast<const void*>(&_gcsShowGameCenterViewController)},
    {"_gcsShowLeaderboard", reinterpret_cast<const void*>(&_gcsShowLeaderboard)},
    {"_gcsReportAchievement", reinterpret_cast<const void*>(&_gcsReportAchievement)},
    {"_gcsGetAchievements", reinterpret_cast<const void*>(&_gcsGetAchievements)},
    {"_gcsResetAchievements", reinterpret_cast<const void*>(&_gcsResetAchievements)},
    {"_gcsShowAchievements", reinterpret_cast<const void*>(&_gcsShowAchievements)},
    {"_gcsShowCompletionBannerForAchievements", reinterpret_cast<const void*>(&_gcsShowCompletionBannerForAchievements)},
    {"_gcsReportScore", reinterpret_cast<const void*>(&_gcsReportScore)},
    {"_gcsShowNotificationBanner", reinterpret_cast<const void*>(&_gcsShowNotificationBanner)},
    {"_gcsRetrieveFriends", reinterpret_cast<const void*>(&_gcsRetrieveFriends)},
    {"_gcsRetrieveRecentPlayers", reinterpret_cast<const void*>(&_gcsRetrieveRecentPlayers)},
    {"_gcsLoadPlayerData", reinterpret_cast<const void*>(&_gcsLoadPlayerData)},
    {"_gcsLoadProfilePhotoForLocalPlayer", reinterpret_cast<const void*>(&_gcsLoadProfilePhotoForLocalPlayer)},
    {"_gcsGenerateIdentityVerificationSignature", reinterpret_cast<const void*>(&_gcsGenerateIdentityVerificationSignature)},
    {"_gcsLoadLeaderboardTitles", reinterpret_cast<const void*>(&_gcsLoadLeaderboardTitles)},
    {"_gcsRetrieveScores", reinterpret_cast<const void*>(&_gcsRetrieveScores)},
    {"_gcsRetrieveScoresForPlayerIds", reinterpret_cast<const void*>(&_gcsRetrieveScoresForPlayerIds)},
    {"_gcsRetrieveAchievementMetadata", reinterpret_cast<const void*>(&_gcsRetrieveAchievementMetadata)},
    {"_gcsEnableChallengeBanners", reinterpret_cast<const void*>(&_gcsEnableChallengeBanners)},
    {"_gcsLoadReceivedChallenges", reinterpret_cast<const void*>(&_gcsLoadReceivedChallenges)},
    {"_gcsIssueScoreChallenge", reinterpret_cast<const void*>(&_gcsIssueScoreChallenge)},
    {"_gcsSelectChallengeablePlayerIds", reinterpret_cast<const void*>(&_gcsSelectChallengeablePlayerIds)},
    {"_gcsIssueAchievementChallenge", reinterpret_cast<const void*>(&_gcsIssueAchievementChallenge)},
};
} // namespace

// The record is copied, so the caller need not keep its own, but the callbacks in it must stay
// callable. A send that has already taken its copy still goes to the earlier host.
void SetGameServiceHost(const GameServiceHost& host)
{
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    counts.host = host;
}

void SendGameServiceAnswer(const char* method, const std::string& payload)
{
    // The host is copied under the lock and called outside it: a receiver that calls an entry
    // point from its callback would otherwise wait in CountCall for the mutex its own thread
    // holds.
    GameServiceHost host;
    {
        Counts& counts = TheCounts();
        std::lock_guard<std::mutex> lock(counts.mutex);
        host = counts.host;
    }
    // The converted payload is a temporary that lives until this call returns, so a receiver that
    // needs the text later must copy it. method goes out as given, without the UTF-8 replacement.
    if (host.sendMessage != nullptr)
        host.sendMessage("GameCenterManager", method,
                         WellFormedUtf8(payload, (std::string("the answer \"") + method + "\"").c_str()).c_str());
}

void SetGameServiceEnginePaused(bool paused)
{
    GameServiceHost host;
    {
        Counts& counts = TheCounts();
        std::lock_guard<std::mutex> lock(counts.mutex);
        host = counts.host;
    }
    if (host.setEnginePaused != nullptr)
        host.setEnginePaused(paused ? 1 : 0);
}

// The result is a function address in a data pointer, which the caller must cast back to the
// matching signature before calling.
const void* FindGameServiceEntryPoint(const char* name)
{
    if (name == nullptr)
        return nullptr;
    {
        Counts& counts = TheCounts();
        std::lock_guard<std::mutex> lock(counts.mutex);
        // Counted before the search, so names that are not in the table are counted too: two
        // failed lookups of one name leave its count at 2.
        ++counts.lookups[name];
    }
    for (const EntryPoint& entry : kEntryPoints)
    {
        if (std::strcmp(entry.name, name) == 0)
            return entry.address;
    }
    return nullptr;
}

// The name must not be null, since it becomes a std::string key. find is used rather than [], so
// asking about a name does not create an entry for it.
int GameServiceEntryPointLookups(const char* name)
{
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    auto found = counts.lookups.find(name);
    return found != counts.lookups.end() ? found->second : 0;
}

int GameServiceEntryPointCalls(const char* name)
{
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    auto found = counts.calls.find(name);
    return found != counts.calls.end() ? found->second : 0;
}

void ResetGameServicePackage()
{
    // The kit's pending completions point into the manager: they go first.
    SocialKit::Get().Reset();
    GameServiceManager::Forget();
    // The lock is taken only after both resets, so code they trigger can still count a call or
    // send an answer. The host is kept, and later answers go to it.
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    counts.lookups.clear();
    counts.calls.clear();
}

extern "C" {
void _gcsAuthenticateLocalPlayer(int32_t showLoginScreen)
{
    CountCall(__func__);
    // Flags cross the C boundary as 32-bit integers and only the lowest bit is read: 1 and -1 mean
    // true, 0 and 2 mean false. The other entry points with flags do the same.
    GameServiceManager::Shared().Authenticate((showLoginScreen & 1) != 0);
}

int32_t _gcsIsPlayerAuthenticated()
{
    CountCall(__func__);
    GameServiceManager::Shared();
    return SocialKit::Get().IsAuthenticated() ? 1 : 0;
}

char* _gcsPlayerAlias()
{
    CountCall(__func__);
    GameServiceManager::Shared();
    return CopyOut(SocialKit::Get().Alias(), "the local player's alias");
}

char* _gcsPlayerIdentifier()
{
    CountCall(__func__);
    GameServiceManager::Shared();
    return CopyOut(SocialKit::Get().PlayerId(), "the local player's id");
}

int32_t _gcsIsUnderage()
{
    CountCall(__func__);
    GameServiceManager::Shared();
    return SocialKit::Get().IsUnderage() ? 1 : 0;
}

// leaderboardId is passed on as it came, null included, instead of through TextIn;
// _gcsShowAchievements passes null this way. The two shortcuts fix the view state: 0 for a
// leaderboard, 1 for achievements.
void _gcsShowGameCenterViewController(int32_t viewState, int32_t timeScope, const char* leaderboardId)
{
    CountCall(__func__);
    GameServiceManager::Shared().ShowView(viewState, timeScope, leaderboardId);
}

void _gcsShowLeaderboard(int32_t timeScope, const char* leaderboardId)
{
    CountCall(__func__);
    GameServiceManager::Shared().ShowView(0, timeScope, leaderboardId);
}

void _gcsReportAchievement(const char* identifier, float percent)
{
    CountCall(__func__);
    GameServiceManager::Shared().ReportAchievement(TextIn(identifier), percent);
}

void _gcsGetAchievements()
{
    CountCall(__func__);
    GameServiceManager::Shared().SendAchievementCache();
}

void _gcsResetAchievements()
{
    CountCall(__func__);
    GameServiceManager::Shared().ResetAchievements();
}

void _gcsShowAchievements()
{
    CountCall(__func__);
    GameServiceManager::Shared().ShowView(1, 2, nullptr);
}

void _gcsReportScore(int64_t score, const char* leaderboardId, uint64_t context)
{
    CountCall(__func__);
    GameServiceManager::Shared();
    // Both answers carry the leaderboard id, the failure too.
    std::string leaderboard = TextIn(leaderboardId);
    // The lambda keeps its own copy of the id because it may run after this function has returned
    // and the caller's buffer is gone. A null error means success; the error's text is not passed
    // on.
    SocialKit::Get().ReportScore({leaderboard, score, context}, [leaderboard](const std::string* error) {
        SendGameServiceAnswer(error != nullptr ? "reportScoreDidFail" : "reportScoreDidFinish", leaderboard);
    });
}

void _gcsShowNotificationBanner(const char* title, const char* message, float duration)
{
    CountCall(__func__);
    GameServiceManager::Shared();
    // The completion only writes a log line; it sends the host no answer.
    SocialKit::Get().ShowBanner({TextIn(title), TextIn(message), duration}, [] { LogString("GKNotificationBanner completed"); });
}

void _gcsShowCompletionBannerForAchievements()
{
    CountCall(__func__);
    GameServiceManager::Shared().SetCompletionBanners();
}

void _gcsRetrieveFriends(int32_t loadProfileImages, int32_t largeImages)
{
    CountCall(__func__);
    GameServiceManager::Shared().RetrieveFriends((loadProfileImages & 1) != 0, (largeImages & 1) != 0);
}

void _gcsRetrieveRecentPlayers(int32_t loadProfileImages, int32_t largeImages)
{
    CountCall(__func__);
    GameServiceManager::Shared().RetrieveRecentPlayers((loadProfileImages & 1) != 0, (largeImages & 1) != 0);
}

void _gcsLoadPlayerData(const char* joinedPlayerIds, int32_t loadProfileImages, int32_t largeImages)
{
    CountCall(__func__);
    GameServiceManager::Shared().LoadPlayerData(GameServicePayloads::SplitJoinedIds(TextIn(joinedPlayerIds)),
                                                (loadProfileImages & 1) != 0, (largeImages & 1) != 0);
}

void _gcsLoadProfilePhotoForLocalPlayer()
{
    CountCall(__func__);
    GameServiceManager::Shared().LoadProfilePhotoForLocalPlayer();
}

void _gcsGenerateIdentityVerificationSignature()
{
    CountCall(__func__);
    GameServiceManager::Shared().GenerateIdentityVerificationSignature();
}

void _gcsLoadLeaderboardTitles()
{
    CountCall(__func__);
    GameServiceManager::Shared().LoadLeaderboardTitles();
}

void _gcsRetrieveScores(int32_t friendsOnly, int32_t timeScope, int32_t first, int32_t last, const char* leaderboardId)
{
    CountCall(__func__);
    SocialKit::ScoreQuery query;
    query.leaderboard = TextIn(leaderboardId);
    query.friendsOnly = (friendsOnly & 1) != 0;
    query.timeScope = timeScope;
    query.first = first;
    query.last = last;
    // The range and time scope are passed on unchecked. The two answer names are arguments, so the
    // manager's RetrieveScores is not tied to one pair.
    GameServiceManager::Shared().RetrieveScores(query, "retrieveScoresDidLoad", "retrieveScoresDidFail");
}

void _gcsRetrieveScoresForPlayerIds(const char* joinedPlayerIds, const char* leaderboardId, int32_t friendsOnly)
{
    CountCall(__func__);
    GameServiceManager::Shared().RetrieveScoresForPlayers(GameServicePayloads::SplitJoinedIds(TextIn(joinedPlayerIds)),
                                                          TextIn(leaderboardId), (friendsOnly & 1) != 0);
}

void _gcsRetrieveAchievementMetadata()
{
    CountCall(__func__);
    GameServiceManager::Shared().RetrieveAchievementMetadata();
}

void _gcsEnableChallengeBanners(int32_t locallyCompleted, int32_t locallyReceived, int32_t remotelyCompleted)
{
    CountCall(__func__);
    GameServiceManager::Shared().EnableChallengeBanners((locallyCompleted & 1) != 0, (locallyReceived & 1) != 0,
                                                        (remotelyCompleted & 1) != 0);
}

void _gcsLoadReceivedChallenges()
{
    CountCall(__func__);
    GameServiceManager::Shared().LoadReceivedChallenges();
}

void _gcsIssueScoreChallenge(int64_t score, uint64_t context, const char* leaderboardId, const char* playerIdsJson,
                             const char* message)
{
    CountCall(__func__);
    // Here the player ids go on as one JSON text, whereas _gcsSelectChallengeablePlayerIds takes
    // joined ids and splits them before the call.
    GameServiceManager::Shared().IssueScoreChallenge(score, context, TextIn(leaderboardId), TextIn(playerIdsJson), TextIn(message));
}

void _gcsSelectChallengeablePlayerIds(const char* achievementId, const char* joinedPlayerIds)
{
    CountCall(__func__);
    GameServiceManager::Shared().SelectChallengeablePlayers(TextIn(achievementId),
                                                            GameServicePayloads::SplitJoinedIds(TextIn(joinedPlayerIds)));
}

void _gcsIssueAchievementChallenge(const char* achievementId, const char* playerIdsJson, const char* message)
{
    CountCall(__func__);
    GameServiceManager::Shared().IssueAchievementChallenge(TextIn(achievementId), TextIn(playerIdsJson), TextIn(message));
}
}
