#pragma once
#include <cstdint>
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

    // Entry points are looked up again on their next use (the package was
    // reloaded).
    static void ForgetEntryPoints();
    // The running-platform gate.
    static bool IsGatedPlatform();
};
