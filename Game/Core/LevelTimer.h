#pragma once
// The level's goal and clock. The level is won by shattering its targets:
// when none is left, the level time is fixed, the best time and the three
// time records (with their coin rewards) are written and the level
// completes. The clock starts at the player's first input and is checked
// every second; at the time limit time is up and the level restarts 2 s
// later. With the time-bonus upgrade the clock counts 5 s less.
#include <cstdint>
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"

class LevelTimer : public Singleton<LevelTimer>
{
public:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;
    using Flags = Durnex::Array<bool>;

    static constexpr int32_t kRecordCount = 3;
    // Level times (s) at or under which records 0, 1 and 2 are earned.
    static constexpr float kRecordThresholds[kRecordCount] = {70.0F, 60.0F, 50.0F};
    static constexpr float kTimeBonusSeconds = 5.0F;
    static constexpr float kCheckInterval = 1.0F;
    static constexpr float kRestartDelay = 2.0F;

    LevelTimer();

    // Fields, in the order scenes store them.
    int32_t targetsLeft = 30;
    float timeLimit = 75.0F;
    float startTime = 0.0F;
    float finalTime = 0.0F;
    bool timeBonus = false;
    Durnex::Ref<Flags> recordsThisPlay;
    Durnex::Ref<Flags> recordsSaved;
    Durnex::Ref<Durnex::Array<int32_t>> recordRewards;
    bool timeUp = false;

    static Durnex::Event<void()> TargetsLeftChanged;
    static Durnex::Event<void()> TimeUp;
    // Once per clock check, every second.
    static Durnex::Event<void()> Tick;
    static void add_TargetsLeftChanged(Handler handler) { TargetsLeftChanged.Add(handler); }
    static void remove_TargetsLeftChanged(Handler handler) { TargetsLeftChanged.Remove(handler); }
    static void add_TimeUp(Handler handler) { TimeUp.Add(handler); }
    static void remove_TimeUp(Handler handler) { TimeUp.Remove(handler); }
    static void add_Tick(Handler handler) { Tick.Add(handler); }
    static void remove_Tick(Handler handler) { Tick.Remove(handler); }

    // Engine callbacks.
    void Start();
    void OnEnable();
    void OnDisable();

    int32_t get_TargetsLeft() const { return targetsLeft; }
    float get_TimeBonusSeconds() const { return timeBonus ? kTimeBonusSeconds : 0.0F; }
    // The running level time, capped at the limit; the fixed time while
    // the clock is not running.
    float GetElapsed();
    float get_FinalTime() const { return finalTime; }
    // The whole seconds left to the limit, rounded up.
    int32_t get_SecondsLeft();
    static float GetBestTime();
    Durnex::Ref<Flags> get_RecordsSaved() const { return recordsSaved; }
    Durnex::Ref<Flags> get_RecordsThisPlay() const { return recordsThisPlay; }
    // The menus' names for the same flags: star k is time record k.
    Durnex::Ref<Flags> get_StarsOwned() const { return recordsSaved; }
    Durnex::Ref<Flags> get_NewStars() const { return recordsThisPlay; }
    bool get_TimeUp() const { return timeUp; }
    void set_TimeUp(bool value) { timeUp = value; }

    void OnPlayerStarted();
    void OnTargetShattered();
    // Repeating, by name.
    void CheckTimeUp();
    void SaveRecords();
    Durnex::Enumerator TimeUpRoutine();

    static void ResetStatics()
    {
        TargetsLeftChanged.Clear();
        TimeUp.Clear();
        Tick.Clear();
        ForgetInstance();
    }

private:
    Handler m_ShatteredHandler;
    Handler m_PlayerStartedHandler;
};
