#include "Platform/GameServicePackage/GameServiceManager.h"
#include <cmath>
#include <memory>
#include "Platform/GameServicePackage/GameServiceJson.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::unique_ptr<GameServiceManager>& SharedSlot()
{
    static std::unique_ptr<GameServiceManager> s_Manager;
    return s_Manager;
}
std::mutex& SharedMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}
} // namespace

GameServiceManager& GameServiceManager::Shared()
{
    std::lock_guard<std::mutex> lock(SharedMutex());
    std::unique_ptr<GameServiceManager>& slot = SharedSlot();
    if (!slot)
    {
        slot.reset(new GameServiceManager());
        // Sign-ins and sign-outs that happen outside a call.
        GameServiceManager* manager = slot.get();
        SocialKit::Get().ObserveAuthenticationChanged([manager] {
            std::lock_guard<std::mutex> lock(SharedMutex());
            if (SharedSlot().get() == manager)
                manager->OnAuthenticationChanged();
        });
    }
    return *slot;
}

void GameServiceManager::Forget()
{
    std::lock_guard<std::mutex> lock(SharedMutex());
    SharedSlot().reset();
}

GameServiceManager::GameServiceManager() = default;

void GameServiceManager::Authenticate(bool showLoginScreen)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_ShowLoginScreen = showLoginScreen;
    if (m_HasStoredLoginView && m_ShowLoginScreen)
    {
        m_HasStoredLoginView = false;
        SocialKit::PresentedView view;
        view.kind = "login";
        SocialKit::Get().Present(view);
        return;
    }
    SocialKit::Get().SetAuthenticateHandler([this](const SocialKit::SignInAnswer& answer) { OnSignInAnswer(answer); });
}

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
        m_WasAuthenticated = true;
        AfterAuthentication();
        SendGameServiceAnswer("playerDidAuthenticate", SocialKit::Get().Alias());
        return;
    }
    LogString("Game Center is disabled for this game");
    SetGameServiceEnginePaused(false);
    SendGameServiceAnswer("gameCenterDisabled", "");
    SendGameServiceAnswer("playerAuthenticationFailed", "Game Center is disabled");
}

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
        m_Cache.clear();
        SendGameServiceAnswer("playerDidLogOut", "");
    }
}

void GameServiceManager::AfterAuthentication()
{
    SocialKit::Get().LoadAchievements([this](const std::vector<SocialKit::Achievement>& list, const std::string* error) {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (error != nullptr)
        {
            SendGameServiceAnswer("loadAchievementsDidFail", *error);
            return;
        }
        for (const SocialKit::Achievement& achievement : list)
            m_Cache[achievement.identifier] = achievement;
        SendGameServiceAnswer("achievementsDidLoad", CacheJson());
    });
}

std::string GameServiceManager::CacheJson()
{
    JsonValue list;
    list.type = JsonValue::kArray;
    for (const auto& entry : m_Cache)
    {
        const SocialKit::Achievement& achievement = entry.second;
        JsonValue object;
        object.type = JsonValue::kObject;
        object.members.emplace_back("identifier", JsonValue::String(achievement.identifier));
        object.members.emplace_back("completed", JsonValue::Bool(achievement.completed));
        object.members.emplace_back("hidden", JsonValue::Bool(achievement.hidden));
        if (achievement.hasLastReportedDate)
            object.members.emplace_back("lastReportedDate", JsonValue::Number(achievement.lastReportedDate));
        object.members.emplace_back("percentComplete", JsonValue::Number(std::trunc(achievement.percentComplete)));
        list.items.push_back(std::move(object));
    }
    return WriteJson(list);
}

void GameServiceManager::SendAchievementCache()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    SendGameServiceAnswer("achievementsDidLoad", CacheJson());
}

void GameServiceManager::ReportAchievement(const std::string& identifier, float percent)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    SocialKit::Achievement& cached = m_Cache[identifier];
    cached.identifier = identifier;
    cached.percentComplete = percent;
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
    if (leaderboardId != nullptr && leaderboardId[0] != '\0')
    {
        view.timeScope = timeScope;
        view.leaderboard = leaderboardId;
    }
    view.onFinished = [] {
        SetGameServiceEnginePaused(false);
        SocialKit::Get().Dismiss();
    };
    SetGameServiceEnginePaused(true);
    SocialKit::Get().Present(view);
}
