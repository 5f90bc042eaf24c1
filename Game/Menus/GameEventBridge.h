#pragma once
// The game's side of the achievement reporter's event source: each game
// event is the real static event of the level session, the screen fader,
// the breakable props, the guarded enemies, the menu director or the
// upgrade shop; the queries read the live level session, the scene name,
// the level clock and the level timer.
#include "GameServices/GameEventSource.h"

class GameEventBridge : public GameEventSource
{
public:
    // The one bridge, in static storage.
    static GameEventBridge& Get();

    void Add(GameEvent event, const Durnex::Ref<Plain>& handler) override;
    void Remove(GameEvent event, const Durnex::Ref<Plain>& handler) override;
    void AddPauseChanged(const Durnex::Ref<WithBool>& handler) override;
    void RemovePauseChanged(const Durnex::Ref<WithBool>& handler) override;
    void AddUpgradePurchased(const Durnex::Ref<WithInt>& handler) override;
    void RemoveUpgradePurchased(const Durnex::Ref<WithInt>& handler) override;

    // Area and number come from the live session, or from the scene name
    // where there is none (no session is made for a query). Empty and 0
    // outside a level.
    std::string AreaName() override;
    int32_t LevelNumber() override;
    std::string CurrentLevelName() override;
    float TimeSinceLevelLoad() override;
    // The level timer's final time; without a timer in the scene there is
    // no final time, and it reads as never reached (infinity), so no time
    // limit counts as beaten.
    float FinalTime() override;
};
