#pragma once
// Stand-ins for the game's classes the achievement reporter listens to (the
// level session, level timer, screen fader, game world and menus), until
// they land: every event as a script event the test raises, and the queries
// as values the test sets.
#include <map>
#include <string>
#include "GameServices/GameEventSource.h"

class FakeGameEvents : public GameEventSource
{
public:
    void Add(GameEvent event, const Durnex::Ref<Plain>& handler) override { m_Plain[event].Add(handler); }
    void Remove(GameEvent event, const Durnex::Ref<Plain>& handler) override { m_Plain[event].Remove(handler); }
    void AddPauseChanged(const Durnex::Ref<WithBool>& handler) override { m_Pause.Add(handler); }
    void RemovePauseChanged(const Durnex::Ref<WithBool>& handler) override { m_Pause.Remove(handler); }
    void AddUpgradePurchased(const Durnex::Ref<WithInt>& handler) override { m_Purchase.Add(handler); }
    void RemoveUpgradePurchased(const Durnex::Ref<WithInt>& handler) override { m_Purchase.Remove(handler); }

    std::string AreaName() override { return areaName; }
    int32_t LevelNumber() override { return levelNumber; }
    std::string CurrentLevelName() override { return areaName + "_" + std::to_string(levelNumber); }
    float TimeSinceLevelLoad() override { return timeSinceLevelLoad; }
    float FinalTime() override { return finalTime; }

    void Raise(GameEvent event) { m_Plain[event].Raise(); }
    void RaisePauseChanged(bool paused) { m_Pause.Raise(paused); }
    void RaiseUpgradePurchased(int32_t index) { m_Purchase.Raise(index); }
    bool HasHandlers(GameEvent event) { return m_Plain[event].Handlers().Get() != nullptr; }
    bool HasPauseHandlers() const { return m_Pause.Handlers().Get() != nullptr; }
    // The script events go before the runtime stops.
    void Clear()
    {
        m_Plain.clear();
        m_Pause.Clear();
        m_Purchase.Clear();
    }

    std::string areaName;
    int32_t levelNumber = 1;
    float timeSinceLevelLoad = 0;
    float finalTime = 0;

private:
    std::map<GameEvent, Durnex::Event<void()>> m_Plain;
    Durnex::Event<void(bool)> m_Pause;
    Durnex::Event<void(int32_t)> m_Purchase;
};
