#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include "Platform/GameServicePackage/GameServiceManager.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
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

void CountCall(const char* name)
{
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    ++counts.calls[name];
}

char* CopyOut(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string TextIn(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

struct EntryPoint
{
    const char* name;
    const void* address;
};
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
};
} // namespace

void SetGameServiceHost(const GameServiceHost& host)
{
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    counts.host = host;
}

void SendGameServiceAnswer(const char* method, const std::string& payload)
{
    GameServiceHost host;
    {
        Counts& counts = TheCounts();
        std::lock_guard<std::mutex> lock(counts.mutex);
        host = counts.host;
    }
    if (host.sendMessage != nullptr)
        host.sendMessage("GameCenterManager", method, payload.c_str());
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

const void* FindGameServiceEntryPoint(const char* name)
{
    if (name == nullptr)
        return nullptr;
    {
        Counts& counts = TheCounts();
        std::lock_guard<std::mutex> lock(counts.mutex);
        ++counts.lookups[name];
    }
    for (const EntryPoint& entry : kEntryPoints)
    {
        if (std::strcmp(entry.name, name) == 0)
            return entry.address;
    }
    return nullptr;
}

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
    Counts& counts = TheCounts();
    std::lock_guard<std::mutex> lock(counts.mutex);
    counts.lookups.clear();
    counts.calls.clear();
}

extern "C" {
void _gcsAuthenticateLocalPlayer(int32_t showLoginScreen)
{
    CountCall(__func__);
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
    return CopyOut(SocialKit::Get().Alias());
}

char* _gcsPlayerIdentifier()
{
    CountCall(__func__);
    GameServiceManager::Shared();
    return CopyOut(SocialKit::Get().PlayerId());
}

int32_t _gcsIsUnderage()
{
    CountCall(__func__);
    GameServiceManager::Shared();
    return SocialKit::Get().IsUnderage() ? 1 : 0;
}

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
    SocialKit::Get().ReportScore({leaderboard, score, context}, [leaderboard](const std::string* error) {
        SendGameServiceAnswer(error != nullptr ? "reportScoreDidFail" : "reportScoreDidFinish", leaderboard);
    });
}

void _gcsShowNotificationBanner(const char* title, const char* message, float duration)
{
    CountCall(__func__);
    GameServiceManager::Shared();
    SocialKit::Get().ShowBanner({TextIn(title), TextIn(message), duration}, [] { LogString("GKNotificationBanner completed"); });
}

void _gcsShowCompletionBannerForAchievements()
{
    CountCall(__func__);
    GameServiceManager::Shared().SetCompletionBanners();
}
}
