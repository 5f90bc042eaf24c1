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

private:
    GameServiceManager();
    void OnSignInAnswer(const SocialKit::SignInAnswer& answer);
    void OnAuthenticationChanged();
    void AfterAuthentication();
    std::string CacheJson();

    std::recursive_mutex m_Mutex;
    bool m_ShowLoginScreen = true;
    bool m_HasStoredLoginView = false;
    bool m_CompletionBanners = false;
    bool m_WasAuthenticated = false;
    std::map<std::string, SocialKit::Achievement> m_Cache;
};

// Through the host's hooks; nothing when none is installed.
void SendGameServiceAnswer(const char* method, const std::string& payload);
void SetGameServiceEnginePaused(bool paused);
