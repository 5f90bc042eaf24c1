/*
 * Gives one access point to the game's static events and to a few facts about the running level.
 * Add and Remove turn an enum value into the event behind it and act on that event directly, so
 * the bridge keeps no handler list of its own. Events with an argument have separate pairs of
 * calls. The area, the level number and the final time come from a live component if there is one,
 * else from the level name or a fixed value.
 */
#include "Game/Menus/GameEventBridge.h"
#include <limits>
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/ScreenFader.h"
#include "Game/Menus/UpgradeShop.h"
#include "Game/World/Enemies/Breakables.h"
#include "Game/World/Enemies/GuardedHitPoints.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"

namespace
{
// Null means that the value names no event without an argument; Add and Remove test for it.
Durnex::Event<void()>* EventOf(GameEvent event)
{
    switch (event)
    {
    case GameEvent::kLevelCompleted: return &LevelSession::LevelCompleted;
    case GameEvent::kLevelLoadRequested: return &LevelSession::LevelLoadRequested;
    case GameEvent::kMainMenuRequested: return &LevelSession::MainMenuRequested;
    case GameEvent::kNextLevelRequested: return &LevelSession::NextLevelRequested;
    case GameEvent::kRestartRequested: return &LevelSession::RestartRequested;
    case GameEvent::kDeathReload: return &LevelSession::DeathReload;
    case GameEvent::kSecretFound: return &LevelSession::SecretFound;
    case GameEvent::kItemFound: return &LevelSession::ItemFound;
    case GameEvent::kEndPanelShown: return &ScreenFader::EndPanelShown;
    case GameEvent::kAreaBossDefeated: return &ScreenFader::AreaBossDefeated;
    // A broken prop is the small breakable's end, not a shattered target.
    case GameEvent::kObjectBroken: return &BreakableObject::Broken;
    case GameEvent::kGuardedEnemyKilled: return &GuardedHitPoints::Killed;
    case GameEvent::kMenuEnteredState10: return &MenuDirector::EnteredState10;
    // The two events with an argument have their own calls.
    case GameEvent::kPauseChanged:
    case GameEvent::kUpgradePurchased: return nullptr;
    }
    // Reached by a value outside the enum's names, such as one cast from an integer.
    return nullptr;
}

// The scene's own component, without making one as the managers' access does.
template<class T>
Durnex::Ref<T> LiveComponent()
{
    // The result of the search below is not stored in T::instance, so until that is set each call
    // searches again.
    if (T::instance)
        return T::instance;
    return Durnex::Cast<T>(OrvelEngine::Object::FindFirstObjectOfType(Durnex::TypeOf<T>()));
}
} // namespace

GameEventBridge& GameEventBridge::Get()
{
    static GameEventBridge s_Bridge;
    return s_Bridge;
}

void GameEventBridge::Add(GameEvent event, const Durnex::Ref<Plain>& handler)
{
    // A kind with an argument is ignored without a message: adding a handler for kPauseChanged
    // here subscribes to nothing.
    if (Durnex::Event<void()>* target = EventOf(event))
        target->Add(handler);
}

void GameEventBridge::Remove(GameEvent event, const Durnex::Ref<Plain>& handler)
{
    if (Durnex::Event<void()>* target = EventOf(event))
        target->Remove(handler);
}

void GameEventBridge::AddPauseChanged(const Durnex::Ref<WithBool>& handler)
{
    LevelSession::PauseChanged.Add(handler);
}

void GameEventBridge::RemovePauseChanged(const Durnex::Ref<WithBool>& handler)
{
    LevelSession::PauseChanged.Remove(handler);
}

void GameEventBridge::AddUpgradePurchased(const Durnex::Ref<WithInt>& handler)
{
    UpgradeShopItem::Purchased.Add(handler);
}

void GameEventBridge::RemoveUpgradePurchased(const Durnex::Ref<WithInt>& handler)
{
    UpgradeShopItem::Purchased.Remove(handler);
}

std::string GameEventBridge::AreaName()
{
    if (Durnex::Ref<LevelSession> session = LiveComponent<LevelSession>())
    {
        Durnex::Ref<System::String> area = session->get_AreaName();
        // A session may have no area name yet; null is turned into an empty string before the
        // conversion.
        return area.Get() != nullptr ? Durnex::StringToUtf8(area) : std::string();
    }
    std::string area;
    int32_t number = 0;
    // Without a session the name of the level decides; one that does not parse gives an empty
    // string.
    return LevelSession::ParseLevelName(CurrentLevelName(), area, number) ? area : std::string();
}

int32_t GameEventBridge::LevelNumber()
{
    if (Durnex::Ref<LevelSession> session = LiveComponent<LevelSession>())
        return session->get_LevelNumber();
    std::string area;
    int32_t number = 0;
    // 0 stands for a name that does not parse, whatever the parser left in number.
    return LevelSession::ParseLevelName(CurrentLevelName(), area, number) ? number : 0;
}

std::string GameEventBridge::CurrentLevelName()
{
    return LevelSession::CurrentLevelName();
}

float GameEventBridge::TimeSinceLevelLoad()
{
    return LevelSession::TimeSinceLevelLoad();
}

float GameEventBridge::FinalTime()
{
    if (Durnex::Ref<LevelTimer> timer = LiveComponent<LevelTimer>())
        return timer->get_FinalTime();
    // With no timer in the scene the result is greater than any finite time, so a caller that
    // compares times or prints one has to expect infinity.
    return std::numeric_limits<float>::infinity();
}
