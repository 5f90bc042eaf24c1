/*
 * Carries calls from game scripts over to the C functions of the game-service package. A call
 * first asks for the running platform, then turns script strings and id collections into UTF-8 or
 * JSON text, and last fetches the function through its PackageEntry and calls it. The only state
 * shared between calls is the function addresses kept in those entries, which ForgetEntryPoints
 * empties when the package is loaded anew. Text that the package returns is owned by this side and
 * freed after it is copied.
 */
#include "GameServices/GameCenterBinding.h"
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include "Platform/GameServicePackage/GameServiceJson.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/ScriptBinding.h"

namespace
{
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_Platform("OrvelEngine.Application::get_platform()");

// An entry point of the package, bound on first use and kept.
template<class Function>
class PackageEntry
{
public:
    // Keeps the pointer and not a copy, so the name must outlive the entry; string literals do.
    // Being constexpr, it lets the static entries below be set up before any code runs, so they
    // have no initialisation order to respect.
    explicit constexpr PackageEntry(const char* name) : m_Name(name) {}
    Function Get()
    {
        // Relaxed order is enough because the address is all that is shared. Two threads that both
        // find null each do the lookup and store their result, and neither waits for the other.
        Function entry = m_Entry.load(std::memory_order_relaxed);
        if (entry == nullptr)
        {
            // The cast is unchecked: Function must have exactly the parameters and result of the
            // package's function, or the call goes wrong at run time without a compile error.
            entry = reinterpret_cast<Function>(const_cast<void*>(FindGameServiceEntryPoint(m_Name)));
            if (entry == nullptr)
                Durnex::ThrowInvalidOperationException("The game-service package has no entry point %s", m_Name);
            // Reached only with a found address. A failed lookup throws above and stores nothing,
            // so the next call searches again.
            m_Entry.store(entry, std::memory_order_relaxed);
        }
        return entry;
    }

    // Null is the mark for "not looked up yet", so storing it is enough to make the next Get
    // search by name.
    void Forget() { m_Entry.store(nullptr, std::memory_order_relaxed); }

private:
    const char* m_Name;
    std::atomic<Function> m_Entry{nullptr};
};

// The signatures are written by hand to match the package. Flags travel as int32_t and not bool,
// which is why the callers below turn them into 1 or 0. Nothing is looked up here; an entry whose
// operation is not used costs no search.
PackageEntry<void (*)(int32_t)> s_Authenticate("_gcsAuthenticateLocalPlayer");
PackageEntry<int32_t (*)()> s_IsAuthenticated("_gcsIsPlayerAuthenticated");
PackageEntry<char* (*)()> s_Alias("_gcsPlayerAlias");
PackageEntry<char* (*)()> s_Identifier("_gcsPlayerIdentifier");
PackageEntry<int32_t (*)()> s_IsUnderage("_gcsIsUnderage");
PackageEntry<void (*)(int32_t, int32_t, const char*)> s_ShowView("_gcsShowGameCenterViewController");
PackageEntry<void (*)(int32_t, const char*)> s_ShowLeaderboard("_gcsShowLeaderboard");
PackageEntry<void (*)(const char*, float)> s_ReportAchievement("_gcsReportAchievement");
PackageEntry<void (*)()> s_GetAchievements("_gcsGetAchievements");
PackageEntry<void (*)()> s_ResetAchievements("_gcsResetAchievements");
PackageEntry<void (*)()> s_ShowAchievements("_gcsShowAchievements");
PackageEntry<void (*)()> s_ShowBanners("_gcsShowCompletionBannerForAchievements");
PackageEntry<void (*)(int64_t, const char*, uint64_t)> s_ReportScore("_gcsReportScore");
PackageEntry<void (*)(const char*, const char*, float)> s_ShowNotificationBanner("_gcsShowNotificationBanner");
PackageEntry<void (*)(int32_t, int32_t)> s_RetrieveFriends("_gcsRetrieveFriends");
PackageEntry<void (*)(int32_t, int32_t)> s_RetrieveRecentPlayers("_gcsRetrieveRecentPlayers");
PackageEntry<void (*)(const char*, int32_t, int32_t)> s_LoadPlayerData("_gcsLoadPlayerData");
PackageEntry<void (*)()> s_LoadLocalPhoto("_gcsLoadProfilePhotoForLocalPlayer");
PackageEntry<void (*)()> s_GenerateSignature("_gcsGenerateIdentityVerificationSignature");
PackageEntry<void (*)()> s_LoadLeaderboardTitles("_gcsLoadLeaderboardTitles");
PackageEntry<void (*)(int32_t, int32_t, int32_t, int32_t, const char*)> s_RetrieveScores("_gcsRetrieveScores");
PackageEntry<void (*)(const char*, const char*, int32_t)> s_RetrieveScoresForPlayerIds("_gcsRetrieveScoresForPlayerIds");
PackageEntry<void (*)()> s_RetrieveAchievementMetadata("_gcsRetrieveAchievementMetadata");
PackageEntry<void (*)(int32_t, int32_t, int32_t)> s_EnableChallengeBanners("_gcsEnableChallengeBanners");
PackageEntry<void (*)()> s_LoadReceivedChallenges("_gcsLoadReceivedChallenges");
PackageEntry<void (*)(int64_t, uint64_t, const char*, const char*, const char*)> s_IssueScoreChallenge("_gcsIssueScoreChallenge");
PackageEntry<void (*)(const char*, const char*)> s_SelectChallengeable("_gcsSelectChallengeablePlayerIds");
PackageEntry<void (*)(const char*, const char*, const char*)> s_IssueAchievementChallenge("_gcsIssueAchievementChallenge");

// A NUL-terminated UTF-8 copy for the call; null stays null.
class TextArgument
{
public:
    // Remembers null apart from the text, because an empty std::string could not tell a null
    // string from an empty one. For null the conversion is skipped.
    explicit TextArgument(const GameCenterBinding::StringRef& text) : m_Null(text.Get() == nullptr)
    {
        if (!m_Null)
            m_Text = Durnex::StringToUtf8(text);
    }
    // The pointer belongs to this object, so the object has to live until the package call
    // returns. A null script string gives nullptr, and "" gives a pointer to an empty text.
    const char* c_str() const { return m_Null ? nullptr : m_Text.c_str(); }

private:
    bool m_Null;
    std::string m_Text;
};

// The package's heap copy as a script string (null for null), freed.
GameCenterBinding::StringRef TakeText(char* text)
{
    if (text == nullptr)
        return GameCenterBinding::StringRef();
    // The copy has to be made before the free, since NewString reads from the package's buffer.
    GameCenterBinding::StringRef result = Durnex::NewString(text);
    // Released with std::free, so the package must return memory from malloc or its kin, and a new
    // block for each call. A pointer to a constant or a shared buffer would break here.
    std::free(text);
    return result;
}

// Player ids joined with "," (null or empty array: no ids). Null entries
// count as empty ids.
std::string JoinIds(const GameCenterBinding::StringArrayRef& ids)
{
    std::string joined;
    if (ids.Get() == nullptr)
        return joined;
    for (int32_t i = 0; i < ids->get_Length(); ++i)
    {
        // The separator depends on the position and not on the text before it, so a null entry
        // still keeps its place: "a", null, "b" becomes "a,,b".
        if (i > 0)
            joined += ",";
        const GameCenterBinding::StringRef& id = ids->Data()[i];
        if (id.Get() != nullptr)
            joined += Durnex::StringToUtf8(id);
    }
    return joined;
}

// Player ids as the package's JSON array (null list: an empty array).
std::string IdsAsJson(const GameCenterBinding::StringListRef& ids)
{
    JsonValue list;
    list.type = JsonValue::kArray;
    if (ids.Get() != nullptr)
    {
        for (int32_t i = 0; i < ids->get_Count(); ++i)
        {
            GameCenterBinding::StringRef id = ids->get_Item(i);
            // A null id becomes a default JsonValue and is not skipped, so the array has as many
            // items as the list. JoinIds, in contrast, writes nothing between the commas for it.
            list.items.push_back(id.Get() != nullptr ? JsonValue::String(Durnex::StringToUtf8(id)) : JsonValue());
        }
    }
    return WriteJson(list);
}
} // namespace

void GameCenterBinding::ForgetEntryPoints()
{
    // Every entry declared above has its line here. A new entry needs one too, or it would go on
    // calling into the old package after a reload.
    s_Authenticate.Forget();
    s_IsAuthenticated.Forget();
    s_Alias.Forget();
    s_Identifier.Forget();
    s_IsUnderage.Forget();
    s_ShowView.Forget();
    s_ShowLeaderboard.Forget();
    s_ReportAchievement.Forget();
    s_GetAchievements.Forget();
    s_ResetAchievements.Forget();
    s_ShowAchievements.Forget();
    s_ShowBanners.Forget();
    s_ReportScore.Forget();
    s_ShowNotificationBanner.Forget();
    s_RetrieveFriends.Forget();
    s_RetrieveRecentPlayers.Forget();
    s_LoadPlayerData.Forget();
    s_LoadLocalPhoto.Forget();
    s_GenerateSignature.Forget();
    s_LoadLeaderboardTitles.Forget();
    s_RetrieveScores.Forget();
    s_RetrieveScoresForPlayerIds.Forget();
    s_RetrieveAchievementMetadata.Forget();
    s_EnableChallengeBanners.Forget();
    s_LoadReceivedChallenges.Forget();
    s_IssueScoreChallenge.Forget();
    s_SelectChallengeable.Forget();
    s_IssueAchievementChallenge.Forget();
}

bool GameCenterBinding::IsGatedPlatform()
{
    // Asked anew on every call and not kept. The result decides whether the package is touched at
    // all.
    int32_t platform = s_Platform();
    return platform == 8 || platform == 31;
}

void GameCenterBinding::AuthenticateLocalPlayer(bool showLoginScreen)
{
    // The gate stands before Get, so on other platforms the name is never searched for and the
    // exception for a missing entry point cannot arise. The other operations keep this order.
    if (IsGatedPlatform())
        s_Authenticate.Get()(showLoginScreen ? 1 : 0);
}

bool GameCenterBinding::IsPlayerAuthenticated()
{
    // Only the lowest bit of the answer counts: 1 and 3 are true, 0 and 2 are false. On other
    // platforms && stops before the lookup.
    return IsGatedPlatform() && (s_IsAuthenticated.Get()() & 1) != 0;
}

GameCenterBinding::StringRef GameCenterBinding::PlayerAlias()
{
    // Off the gated platforms the result is an empty string, while on them TakeText may give null
    // when the package has no text. Callers have to be ready for both.
    if (!IsGatedPlatform())
        return Durnex::NewString("");
    return TakeText(s_Alias.Get()());
}

GameCenterBinding::StringRef GameCenterBinding::PlayerIdentifier()
{
    if (!IsGatedPlatform())
        return Durnex::NewString("");
    return TakeText(s_Identifier.Get()());
}

bool GameCenterBinding::IsUnderage()
{
    // Off the gated platforms this is false, which there means "not asked" rather than an answer
    // about the player.
    return IsGatedPlatform() && (s_IsUnderage.Get()() & 1) != 0;
}

void GameCenterBinding::ShowGameCenterViewController(int32_t viewState, int32_t timeScope, const StringRef& leaderboardId)
{
    if (!IsGatedPlatform())
        return;
    // Converted only after the gate, so other platforms do not pay for the copy. A null id reaches
    // the package as a null pointer.
    TextArgument leaderboard(leaderboardId);
    s_ShowView.Get()(viewState, timeScope, leaderboard.c_str());
}

void GameCenterBinding::ShowGameCenterViewController(int32_t viewState)
{
    // Fills in time scope 2 and no leaderboard: a call with view state 1 reaches the package as
    // (1, 2, nullptr). The gate is in the longer overload.
    ShowGameCenterViewController(viewState, 2, StringRef());
}

void GameCenterBinding::ShowLeaderboard(int32_t timeScope)
{
    // The null string stays null on its way through TextArgument, so the package can tell "no
    // leaderboard given" from an empty id.
    ShowLeaderboard(timeScope, StringRef());
}

void GameCenterBinding::ShowLeaderboard(int32_t timeScope, const StringRef& leaderboardId)
{
    if (!IsGatedPlatform())
        return;
    TextArgument leaderboard(leaderboardId);
    s_ShowLeaderboard.Get()(timeScope, leaderboard.c_str());
}

void GameCenterBinding::ReportAchievement(const StringRef& identifier, float percent)
{
    // The gate comes before the check of the percent, so on other platforms a bad percent is not
    // logged either.
    if (!IsGatedPlatform())
        return;
    // The package would keep a percent that is no number in its cache, in
    // place of the progress it had, and answer later loads with it as 0.
    if (!std::isfinite(percent))
    {
        // Only for the log line; a null identifier shows as an empty name between the quotes.
        const std::string name = identifier.Get() != nullptr ? Durnex::StringToUtf8(identifier) : std::string();
        const std::string line =
            "Game Center: the achievement \"" + name + "\" is not reported: its percent is not a finite number";
        // Logged and not thrown: the caller carries on, and the package never learns of the
        // report.
        OrvelEngine::Debug::WriteError(Durnex::NewString(line.c_str()));
        return;
    }
    // A finite percent goes on as it is, without being clamped or rounded here.
    TextArgument text(identifier);
    s_ReportAchievement.Get()(text.c_str(), percent);
}

void GameCenterBinding::GetAchievements()
{
    if (IsGatedPlatform())
        s_GetAchievements.Get()();
}

void GameCenterBinding::ResetAchievements()
{
    if (IsGatedPlatform())
        s_ResetAchievements.Get()();
}

void GameCenterBinding::ShowAchievements()
{
    if (IsGatedPlatform())
        s_ShowAchievements.Get()();
}

void GameCenterBinding::ShowCompletionBannerForAchievements()
{
    if (IsGatedPlatform())
        s_ShowBanners.Get()();
}

void GameCenterBinding::ReportScore(int64_t score, const StringRef& leaderboardId)
{
    // Without a context the score is sent with context 0, so the package cannot tell this call
    // from one that passes 0 itself.
    ReportScore(score, leaderboardId, 0);
}

void GameCenterBinding::ReportScore(int64_t score, const StringRef& leaderboardId, uint64_t context)
{
    if (!IsGatedPlatform())
        return;
    TextArgument leaderboard(leaderboardId);
    s_ReportScore.Get()(score, leaderboard.c_str(), context);
}

void GameCenterBinding::ShowNotificationBanner(const StringRef& title, const StringRef& message, float duration)
{
    if (!IsGatedPlatform())
        return;
    // Two named objects, because each owns its own buffer and both pointers must be valid during
    // the one call. Title and message can be null independently.
    TextArgument titleText(title);
    TextArgument messageText(message);
    s_ShowNotificationBanner.Get()(titleText.c_str(), messageText.c_str(), duration);
}

void GameCenterBinding::RetrieveFriends(bool loadProfileImages, bool largeImages)
{
    if (IsGatedPlatform())
        s_RetrieveFriends.Get()(loadProfileImages ? 1 : 0, largeImages ? 1 : 0);
}

void GameCenterBinding::RetrieveRecentPlayers(bool loadProfileImages, bool largeImages)
{
    if (IsGatedPlatform())
        s_RetrieveRecentPlayers.Get()(loadProfileImages ? 1 : 0, largeImages ? 1 : 0);
}

void GameCenterBinding::LoadPlayerData(const StringArrayRef& playerIds, bool loadProfileImages, bool largeImages)
{
    if (!IsGatedPlatform())
        return;
    // Ids never arrive as a null pointer: a null array gives an empty text, unlike a null string
    // passed through TextArgument.
    std::string joined = JoinIds(playerIds);
    s_LoadPlayerData.Get()(joined.c_str(), loadProfileImages ? 1 : 0, largeImages ? 1 : 0);
}

void GameCenterBinding::LoadProfilePhotoForLocalPlayer()
{
    if (IsGatedPlatform())
        s_LoadLocalPhoto.Get()();
}

void GameCenterBinding::GenerateIdentityVerificationSignature()
{
    if (IsGatedPlatform())
        s_GenerateSignature.Get()();
}

void GameCenterBinding::LoadLeaderboardTitles()
{
    if (IsGatedPlatform())
        s_LoadLeaderboardTitles.Get()();
}

void GameCenterBinding::RetrieveScores(bool friendsOnly, int32_t timeScope, int32_t first, int32_t last)
{
    // Leaves the leaderboard null; the platform is checked in the longer overload.
    RetrieveScores(friendsOnly, timeScope, first, last, StringRef());
}

void GameCenterBinding::RetrieveScores(bool friendsOnly, int32_t timeScope, int32_t first, int32_t last, const StringRef& leaderboardId)
{
    if (!IsGatedPlatform())
        return;
    TextArgument leaderboard(leaderboardId);
    // The bounds first and last are forwarded as given, with no check of their order or size on
    // this side.
    s_RetrieveScores.Get()(friendsOnly ? 1 : 0, timeScope, first, last, leaderboard.c_str());
}

void GameCenterBinding::RetrieveScoresForPlayerIds(const StringArrayRef& playerIds, const StringRef& leaderboardId, bool friendsOnly)
{
    if (!IsGatedPlatform())
        return;
    // The two arguments treat null differently: null ids become "", while a null leaderboard stays
    // a null pointer.
    std::string joined = JoinIds(playerIds);
    TextArgument leaderboard(leaderboardId);
    s_RetrieveScoresForPlayerIds.Get()(joined.c_str(), leaderboard.c_str(), friendsOnly ? 1 : 0);
}

void GameCenterBinding::RetrieveScoresForPlayerId(const StringRef& playerId)
{
    // Wraps the single id in an array so that the method for several ids does the work, gate
    // included. A null id ends up as an empty text, as JoinIds writes nothing for it.
    StringArrayRef one = Durnex::Array<StringRef>::New(1);
    one->Data()[0] = playerId;
    RetrieveScoresForPlayerIds(one, StringRef(), false);
}

void GameCenterBinding::RetrieveScoresForPlayerId(const StringRef& playerId, const StringRef& leaderboardId)
{
    // Same wrapping as in the overload above, but with the caller's leaderboard; friendsOnly is
    // false in both.
    StringArrayRef one = Durnex::Array<StringRef>::New(1);
    one->Data()[0] = playerId;
    RetrieveScoresForPlayerIds(one, leaderboardId, false);
}

void GameCenterBinding::RetrieveAchievementMetadata()
{
    if (IsGatedPlatform())
        s_RetrieveAchievementMetadata.Get()();
}

void GameCenterBinding::EnableChallengeBanners(bool locallyCompleted, bool locallyReceived, bool remotelyCompleted)
{
    if (IsGatedPlatform())
        s_EnableChallengeBanners.Get()(locallyCompleted ? 1 : 0, locallyReceived ? 1 : 0, remotelyCompleted ? 1 : 0);
}

void GameCenterBinding::LoadReceivedChallenges()
{
    if (IsGatedPlatform())
        s_LoadReceivedChallenges.Get()();
}

void GameCenterBinding::IssueScoreChallenge(int64_t score, uint64_t context, const StringRef& leaderboardId,
                                            const StringListRef& playerIds, const StringRef& message)
{
    if (!IsGatedPlatform())
        return;
    TextArgument leaderboard(leaderboardId);
    // Sent as JSON, so each id keeps its own quotes and escapes and no separator has to be agreed
    // on. With a null list the package still gets an array, an empty one.
    std::string ids = IdsAsJson(playerIds);
    TextArgument text(message);
    s_IssueScoreChallenge.Get()(score, context, leaderboard.c_str(), ids.c_str(), text.c_str());
}

void GameCenterBinding::SelectChallengeablePlayerIds(const StringRef& achievementId, const StringArrayRef& playerIds)
{
    if (!IsGatedPlatform())
        return;
    TextArgument achievement(achievementId);
    // This challenge call takes its ids joined with commas, while the two that issue challenges
    // take JSON. The forms cannot be exchanged, since the package's function expects one of them.
    std::string joined = JoinIds(playerIds);
    s_SelectChallengeable.Get()(achievement.c_str(), joined.c_str());
}

void GameCenterBinding::IssueAchievementChallenge(const StringRef& achievementId, const StringListRef& playerIds,
                                                  const StringRef& message)
{
    if (!IsGatedPlatform())
        return;
    TextArgument achievement(achievementId);
    // The list form again, as for a score challenge. Achievement and message may be null and are
    // then passed as null pointers.
    std::string ids = IdsAsJson(playerIds);
    TextArgument text(message);
    s_IssueAchievementChallenge.Get()(achievement.c_str(), ids.c_str(), text.c_str());
}
