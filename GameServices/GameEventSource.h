#pragma once
#include <string>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

// The game events and queries the achievement reporter uses, from the level
// session, the level timer, the screen fader, the game world and the menus.
// The game installs its source; until then nothing is subscribed.
enum class GameEvent
{
    kPauseChanged, // bool
    kLevelCompleted,
    kLevelLoadRequested,
    kMainMenuRequested,
    kNextLevelRequested,
    kRestartRequested,
    kDeathReload,
    kSecretFound,
    kItemFound,
    kEndPanelShown,
    kAreaBossDefeated,
    kObjectBroken,
    kGuardedEnemyKilled,
    kMenuEnteredState10,
    kUpgradePurchased, // int upgrade index
};

class GameEventSource
{
public:
    using Plain = Durnex::Delegate<void()>;
    using WithBool = Durnex::Delegate<void(bool)>;
    using WithInt = Durnex::Delegate<void(int32_t)>;

    virtual ~GameEventSource() = default;
    virtual void Add(GameEvent event, const Durnex::Ref<Plain>& handler) = 0;
    virtual void Remove(GameEvent event, const Durnex::Ref<Plain>& handler) = 0;
    virtual void AddPauseChanged(const Durnex::Ref<WithBool>& handler) = 0;
    virtual void RemovePauseChanged(const Durnex::Ref<WithBool>& handler) = 0;
    virtual void AddUpgradePurchased(const Durnex::Ref<WithInt>& handler) = 0;
    virtual void RemoveUpgradePurchased(const Durnex::Ref<WithInt>& handler) = 0;

    virtual std::string AreaName() = 0;
    virtual int32_t LevelNumber() = 0;
    virtual std::string CurrentLevelName() = 0;
    virtual float TimeSinceLevelLoad() = 0;
    virtual float FinalTime() = 0;
};

void SetGameEventSource(GameEventSource* source);
GameEventSource* GetGameEventSource();

// Puts a transform under the scene's shared container (the object tagged
// "Managers", made when the scene has none). The helper is the game's, which
// sits above these services; the game installs it with its event source, and
// until then the reporter stays where the scene put it.
using SharedContainerParenting = void (*)(Durnex::Ref<OrvelEngine::Transform> child);
void SetSharedContainerParenting(SharedContainerParenting parenting);
