#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

// The game scripts' road to the game-service package: a static class with
// no state. Each operation goes on only on the platforms 8 and 31 (else it
// does nothing: false, "" or no call), converts its arguments and calls one
// entry point of the package, looked up by name on first use and kept.
// Answers never come back through the call (see GameCenterManager).
class GameCenterBinding
{
public:
    using StringRef = Durnex::Ref<System::String>;

    static void AuthenticateLocalPlayer(bool showLoginScreen);
    static bool IsPlayerAuthenticated();
    static StringRef PlayerAlias();
    static StringRef PlayerIdentifier();
    static bool IsUnderage();
    static void ShowGameCenterViewController(int32_t viewState, int32_t timeScope, const StringRef& leaderboardId);
    static void ShowGameCenterViewController(int32_t viewState);
    static void ShowLeaderboard(int32_t timeScope);
    static void ShowLeaderboard(int32_t timeScope, const StringRef& leaderboardId);
    static void ReportAchievement(const StringRef& identifier, float percent);
    static void GetAchievements();
    static void ResetAchievements();
    static void ShowAchievements();
    static void ShowCompletionBannerForAchievements();
    static void ReportScore(int64_t score, const StringRef& leaderboardId);
    static void ReportScore(int64_t score, const StringRef& leaderboardId, uint64_t context);
    static void ShowNotificationBanner(const StringRef& title, const StringRef& message, float duration);

    using StringArrayRef = Durnex::Ref<Durnex::Array<StringRef>>;
    using StringListRef = Durnex::Ref<System::Collections::Generic::List<StringRef>>;
    // Players: ids go to the package joined with ","; the challenge calls
    // send them as a JSON array.
    static void RetrieveFriends(bool loadProfileImages, bool largeImages);
    static void RetrieveRecentPlayers(bool loadProfileImages, bool largeImages);
    static void LoadPlayerData(const StringArrayRef& playerIds, bool loadProfileImages, bool largeImages);
    static void LoadProfilePhotoForLocalPlayer();
    static void GenerateIdentityVerificationSignature();
    [[deprecated("Apple has deprecated this method and will be removing it shortly")]] static void LoadLeaderboardTitles();
    static void RetrieveScores(bool friendsOnly, int32_t timeScope, int32_t first, int32_t last);
    static void RetrieveScores(bool friendsOnly, int32_t timeScope, int32_t first, int32_t last, const StringRef& leaderboardId);
    static void RetrieveScoresForPlayerIds(const StringArrayRef& playerIds, const StringRef& leaderboardId, bool friendsOnly);
    [[deprecated("Use retrieveScoresForPlayerIds")]] static void RetrieveScoresForPlayerId(const StringRef& playerId);
    [[deprecated("Use retrieveScoresForPlayerIds")]] static void RetrieveScoresForPlayerId(const StringRef& playerId,
                                                                                          const StringRef& leaderboardId);
    static void RetrieveAchievementMetadata();
    static void EnableChallengeBanners(bool locallyCompleted, bool locallyReceived, bool remotelyCompleted);
    static void LoadReceivedChallenges();
    static void IssueScoreChallenge(int64_t score, uint64_t context, const StringRef& leaderboardId, const StringListRef& playerIds,
                                    const StringRef& message);
    static void SelectChallengeablePlayerIds(const StringRef& achievementId, const StringArrayRef& playerIds);
    static void IssueAchievementChallenge(const StringRef& achievementId, const StringListRef& playerIds, const StringRef& message);

    // Entry points are looked up again on their next use (the package was
    // reloaded).
    static void ForgetEntryPoints();
    // The running-platform gate.
    static bool IsGatedPlatform();
};
