#pragma once
#include "ScriptAPI/SceneClasses.h"
#include <cstdint>
#include <string>
#include <vector>
#include "GameServices/GameCenterManager.h"

// One tracked achievement. Its state lives in the preference store and is
// read on every query.
struct AchievementEntry
{
    enum Kind : int32_t
    {
        kOneShot = 0,
        kCounted = 1,
    };
    int32_t kind;
    const char* identifier;
    int32_t target;

    bool IsCompleted() const;
    bool IsReported() const;
    int32_t Progress() const;
    // Counted: clamp(floor(progress / target * 100), 0, 100) in 32-bit floats;
    // one-shot: 0.
    float Percent() const;
};

// The game component that turns game events into Game Center achievements:
// progress and flags in the preference store, reports while signed in,
// confirmations marking entries reported, and completions made while signed
// out sent again.
class AchievementReporter : public OrvelEngine::DurnexBehaviour
{
public:
    // Script lifecycle: OnEnable subscribes, OnDisable unsubscribes, Start
    // sets up and then sends the unconfirmed completions again.
    void OnEnable();
    void OnDisable();
    void Start();

    void Setup();
    void Subscribe();
    void Unsubscribe();
    void ResendUnreported();
    void UpdateAchievement(const AchievementEntry& entry, int32_t value);
    void Report(const AchievementEntry& entry, float percent);

    // Handlers.
    void OnReportFinished(Durnex::Ref<System::String> identifier);
    void OnReportFailed(Durnex::Ref<System::String> description);
    void OnMenuState10();
    void OnUpgradePurchased(int32_t index);
    void OnPauseChanged(bool paused);
    void OnLevelCompleted();
    void OnLevelLeft();
    void OnSecretFound();
    void OnItemFound();
    void OnEndPanelShown();
    void OnObjectBroken();
    void OnEnemyDefeated();

    // Entry n of the table (1-based, as the game's table numbers them).
    static const AchievementEntry& Entry(int number);
    static constexpr int kEntryCount = 19;

    // Whether the table was built (the entries themselves are fixed game data).
    bool m_TableBuilt;
    // Counters.
    int32_t defeatCount;
    int32_t brokenCount;
    int32_t defeatCountAtStart;
    int32_t brokenCountAtStart;
    int32_t areaSecrets[3];
    int32_t levelSecrets;
    int32_t areaItems[3];
    int32_t levelItems;
    int32_t fourthAreaCompletions;
    int32_t fourthAreaRatings;
    bool levelAlreadyRated;
    // Set by Setup; until then the level handlers ignore their events.
    bool m_SetUp;

    // The handlers as delegates, kept so that removing finds them.
    Durnex::Ref<Durnex::Delegate<GameCenter::TextEvent>> m_Finished;
    Durnex::Ref<Durnex::Delegate<GameCenter::TextEvent>> m_Failed;
    Durnex::Ref<Durnex::Delegate<void()>> m_Plain[8];
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_Pause;
    Durnex::Ref<Durnex::Delegate<void(int32_t)>> m_Purchase;
    bool m_SubscribedLevelEvents;

private:
    void BuildTable();
    void EnsureSignedIn();
    bool InMenuScene() const;
    void SaveCounters();
    void CheckNoDefeats();
    void CheckNothingBroken();
    void UpdateAreaSecrets(int area);
    void UpdateAreaItems(int area);
    void CheckAreaThreeSpeedRun(int area);
    void UpdateFourthArea();
    bool AllRecordsSet(const std::string& levelName) const;

};

void RegisterAchievementReporterClass(Durnex::Image* image, Durnex::Class* durnexBehaviour);
