#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include "Platform/SocialKit/SocialKit.h"

// The package's one shared manager: the login-screen flag, a sign-in view
// kept for a later call, the achievement cache and the banner flag. Made on
// the first entry-point call; answers go out through the host's hook.
class GameServiceManager
{
public:
    static GameServiceManager& Shared();
    static void Forget();

    void Authenticate(bool showLoginScreen);
    void ReportAchievement(const std::string& identifier, float percent);
    void SendAchievementCache();
    void ResetAchievements();
    void ShowView(int32_t viewState, int32_t timeScope, const char* leaderboardId);
    void SetCompletionBanners() { m_CompletionBanners = true; }

    // Players: the friends' or recent players' data (signed in only), any
    // players' data, photos written to the Documents folder.
    void RetrieveFriends(bool loadPhotos, bool large);
    void RetrieveRecentPlayers(bool loadPhotos, bool large);
    void LoadPlayerData(const std::vector<std::string>& playerIds, bool loadPhotos, bool large);
    void LoadProfilePhotoForLocalPlayer();
    void GenerateIdentityVerificationSignature();
    // Leaderboards and scores.
    void LoadLeaderboardTitles();
    void RetrieveScores(const SocialKit::ScoreQuery& query, const char* answerLoaded, const char* answerFailed);
    void RetrieveScoresForPlayers(const std::vector<std::string>& playerIds, const std::string& leaderboard, bool friendsOnly);
    void RetrieveAchievementMetadata();
    // Challenges.
    void EnableChallengeBanners(bool locallyCompleted, bool locallyReceived, bool remotelyCompleted);
    void LoadReceivedChallenges();
    void SelectChallengeablePlayers(const std::string& achievementId, const std::vector<std::string>& playerIds);
    void IssueScoreChallenge(int64_t score, uint64_t context, const std::string& leaderboard, const std::string& playerIdsJson,
                             const std::string& message);
    void IssueAchievementChallenge(const std::string& achievementId, const std::string& playerIdsJson, const std::string& message);

private:
    GameServiceManager();
    void OnSignInAnswer(const SocialKit::SignInAnswer& answer);
    void OnAuthenticationChanged();
    void AfterAuthentication();
    std::string CacheJson();
    void LoadPlayersThenPhotos(const std::vector<std::string>& playerIds, bool loadPhotos, bool large);
    void LoadPhotoOf(const SocialKit::Player& player, bool large);
    void ComposeChallenge(const std::string& playerIdsJson, const std::string& message, SocialKit::Challenge challenge);

    std::recursive_mutex m_Mutex;
    bool m_ShowLoginScreen = true;
    bool m_HasStoredLoginView = false;
    bool m_CompletionBanners = false;
    bool m_WasAuthenticated = false;
    // Counts the sign-outs: a load started before one answers for a player
    // who has gone, and may not fill the cache of the next.
    uint64_t m_SignOuts = 0;
    std::map<std::string, SocialKit::Achievement> m_Cache;
};

// Through the host's hooks; nothing when none is installed.
void SendGameServiceAnswer(const char* method, const std::string& payload);
void SetGameServiceEnginePaused(bool paused);
