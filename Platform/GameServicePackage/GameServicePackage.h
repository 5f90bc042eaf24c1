#pragma once
#include <cstdint>
#include <string>

// The game-service package: C entry points found by name, answers sent later
// as messages to the object "GameCenterManager" through the host's message
// hook (the engine's native-to-script queue). Strings in are NUL-terminated
// UTF-8 (null reads as not given or ""); strings out are malloc'ed copies
// the caller frees; flags are 32-bit integers of which bit 0 counts.

struct GameServiceHost
{
    // Posts one message (object, method, payload) for a later frame.
    void (*sendMessage)(const char* objectName, const char* methodName, const char* payload) = nullptr;
    // Pauses (1) or resumes (0) the engine.
    void (*setEnginePaused)(int32_t paused) = nullptr;
};
// The engine installs its hooks before the first entry point runs.
void SetGameServiceHost(const GameServiceHost& host);

// The entry point of that name, or null. Every lookup is counted.
const void* FindGameServiceEntryPoint(const char* name);
int GameServiceEntryPointLookups(const char* name);
// Calls made to the entry point of that name since the last reset.
int GameServiceEntryPointCalls(const char* name);
// Forgets the shared manager, its cache and flags, and the counts (tests and
// engine restarts).
void ResetGameServicePackage();

// The file name of a player's photo, from the service's player id: ":" is
// removed, every other character outside [A-Za-z0-9._-] becomes "_", and the
// extension ".png" is added. Empty (refused) for an id that would name "."
// or ".." or nothing at all.
std::string GameServicePhotoFileName(const std::string& playerId);

extern "C" {
void _gcsAuthenticateLocalPlayer(int32_t showLoginScreen);
int32_t _gcsIsPlayerAuthenticated();
char* _gcsPlayerAlias();
char* _gcsPlayerIdentifier();
int32_t _gcsIsUnderage();
void _gcsShowGameCenterViewController(int32_t viewState, int32_t timeScope, const char* leaderboardId);
void _gcsShowLeaderboard(int32_t timeScope, const char* leaderboardId);
void _gcsReportAchievement(const char* identifier, float percent);
void _gcsGetAchievements();
void _gcsResetAchievements();
void _gcsShowAchievements();
void _gcsShowCompletionBannerForAchievements();
void _gcsReportScore(int64_t score, const char* leaderboardId, uint64_t context);
void _gcsShowNotificationBanner(const char* title, const char* message, float duration);
// Player id lists come joined with "," or as a JSON array (the challenges).
void _gcsRetrieveFriends(int32_t loadProfileImages, int32_t largeImages);
void _gcsRetrieveRecentPlayers(int32_t loadProfileImages, int32_t largeImages);
void _gcsLoadPlayerData(const char* joinedPlayerIds, int32_t loadProfileImages, int32_t largeImages);
void _gcsLoadProfilePhotoForLocalPlayer();
void _gcsGenerateIdentityVerificationSignature();
void _gcsLoadLeaderboardTitles();
void _gcsRetrieveScores(int32_t friendsOnly, int32_t timeScope, int32_t first, int32_t last, const char* leaderboardId);
void _gcsRetrieveScoresForPlayerIds(const char* joinedPlayerIds, const char* leaderboardId, int32_t friendsOnly);
void _gcsRetrieveAchievementMetadata();
void _gcsEnableChallengeBanners(int32_t locallyCompleted, int32_t locallyReceived, int32_t remotelyCompleted);
void _gcsLoadReceivedChallenges();
void _gcsIssueScoreChallenge(int64_t score, uint64_t context, const char* leaderboardId, const char* playerIdsJson,
                             const char* message);
void _gcsSelectChallengeablePlayerIds(const char* achievementId, const char* joinedPlayerIds);
void _gcsIssueAchievementChallenge(const char* achievementId, const char* playerIdsJson, const char* message);
}
