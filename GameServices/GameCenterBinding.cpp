#include "GameServices/GameCenterBinding.h"
#include <atomic>
#include <cstdlib>
#include <string>
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptCall.h"

namespace
{
ScriptCall<int32_t()> s_Platform("OrvelEngine.Application::get_platform()");

// An entry point of the package, bound on first use and kept.
template<class Function>
class PackageEntry
{
public:
    explicit constexpr PackageEntry(const char* name) : m_Name(name) {}
    Function Get()
    {
        Function entry = m_Entry.load(std::memory_order_relaxed);
        if (entry == nullptr)
        {
            entry = reinterpret_cast<Function>(const_cast<void*>(FindGameServiceEntryPoint(m_Name)));
            if (entry == nullptr)
                Durnex::ThrowInvalidOperationException("The game-service package has no entry point %s", m_Name);
            m_Entry.store(entry, std::memory_order_relaxed);
        }
        return entry;
    }

    void Forget() { m_Entry.store(nullptr, std::memory_order_relaxed); }

private:
    const char* m_Name;
    std::atomic<Function> m_Entry{nullptr};
};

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

// A NUL-terminated UTF-8 copy for the call; null stays null.
class TextArgument
{
public:
    explicit TextArgument(const GameCenterBinding::StringRef& text) : m_Null(text.Get() == nullptr)
    {
        if (!m_Null)
            m_Text = Durnex::StringToUtf8(text);
    }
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
    GameCenterBinding::StringRef result = Durnex::NewString(text);
    std::free(text);
    return result;
}
} // namespace

void GameCenterBinding::ForgetEntryPoints()
{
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
}

bool GameCenterBinding::IsGatedPlatform()
{
    int32_t platform = s_Platform();
    return platform == 8 || platform == 31;
}

void GameCenterBinding::AuthenticateLocalPlayer(bool showLoginScreen)
{
    if (IsGatedPlatform())
        s_Authenticate.Get()(showLoginScreen ? 1 : 0);
}

bool GameCenterBinding::IsPlayerAuthenticated()
{
    return IsGatedPlatform() && (s_IsAuthenticated.Get()() & 1) != 0;
}

GameCenterBinding::StringRef GameCenterBinding::PlayerAlias()
{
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
    return IsGatedPlatform() && (s_IsUnderage.Get()() & 1) != 0;
}

void GameCenterBinding::ShowGameCenterViewController(int32_t viewState, int32_t timeScope, const StringRef& leaderboardId)
{
    if (!IsGatedPlatform())
        return;
    TextArgument leaderboard(leaderboardId);
    s_ShowView.Get()(viewState, timeScope, leaderboard.c_str());
}

void GameCenterBinding::ShowGameCenterViewController(int32_t viewState)
{
    ShowGameCenterViewController(viewState, 2, StringRef());
}

void GameCenterBinding::ShowLeaderboard(int32_t timeScope)
{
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
    if (!IsGatedPlatform())
        return;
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
    TextArgument titleText(title);
    TextArgument messageText(message);
    s_ShowNotificationBanner.Get()(titleText.c_str(), messageText.c_str(), duration);
}
