#pragma once
// The state of the level being played and the game's event hub: identity
// from the scene name, hit points with the one-hit shield, ranged charges,
// coins, the secret and three collectibles; seventeen static events; pause
// by time scale; delayed scene loads and the death reload; saved progress.
#include <cstdint>
#include <string>
#include <vector>
#include "Game/Core/CollectibleRecord.h"
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"

#define LEVEL_SESSION_EVENTS(X)                                                                                        \
    X(PlayerStarted, void())                                                                                           \
    X(PlayerDied, void())                                                                                              \
    X(LevelCompleted, void())                                                                                          \
    X(DeathReload, void())                                                                                             \
    X(MainMenuRequested, void())                                                                                       \
    X(NextLevelRequested, void())                                                                                      \
    X(RestartRequested, void())                                                                                        \
    X(PauseChanged, void(bool))                                                                                        \
    X(LevelLoadRequested, void())                                                                                      \
    X(Damaged, void())                                                                                                 \
    X(Healed, void())                                                                                                  \
    X(ShieldBlocked, void())                                                                                           \
    X(ChargesRefilled, void())                                                                                         \
    X(ChargeUsed, void())                                                                                              \
    X(ItemFound, void())                                                                                               \
    X(SecretFound, void())                                                                                             \
    X(CoinsChanged, void(int32_t))

class LevelSession : public Singleton<LevelSession>
{
public:
    using Records = Durnex::Array<Durnex::Ref<CollectibleRecord>>;

    LevelSession();

    // Fields, in the order scenes store them.
    Durnex::Ref<System::String> nextLevelName;
    int32_t hitPoints = 3;
    int32_t maxHitPoints = 3;
    bool bonusHitPoint = false;
    bool hasShield = false;
    bool shieldUsed = false;
    int32_t charges = 0;
    int32_t maxCharges = 3;
    bool bonusCharge = false;
    bool playerStarted = false;
    float loadDelay = 0.5F;
    float deathDelay = 1.5F;
    Durnex::Ref<Records> items;
    bool invulnerable = false;
    Durnex::Ref<System::String> areaName;
    int32_t levelNumber = 0;
    bool levelCompleted = false;
    int32_t sessionCoins = 0;
    bool secretFound = false;
    Durnex::Ref<System::Object> player;
    bool levelActive = false;

#define LEVEL_SESSION_DECLARE_EVENT(name, Signature)                                                                   \
    static Durnex::Event<Signature> name;                                                                              \
    static void add_##name(Durnex::Ref<Durnex::Delegate<Signature>> handler) { name.Add(handler); }                    \
    static void remove_##name(Durnex::Ref<Durnex::Delegate<Signature>> handler) { name.Remove(handler); }
    LEVEL_SESSION_EVENTS(LEVEL_SESSION_DECLARE_EVENT)
#undef LEVEL_SESSION_DECLARE_EVENT

    // Engine callbacks.
    void Start();

    // Queries.
    static std::string CurrentLevelName();
    static float TimeSinceLevelLoad();
    // Read before Start has run, the scene name is parsed on the spot (null
    // when it is no level name).
    Durnex::Ref<System::String> get_AreaName();
    void set_AreaName(Durnex::Ref<System::String> value) { areaName = value; }
    int32_t get_LevelNumber();
    void set_LevelNumber(int32_t value) { levelNumber = value; }
    std::string GetNextLevelName();
    bool get_PlayerStarted() const { return playerStarted; }
    bool IsDead() const { return hitPoints <= 0; }
    int32_t get_HitPoints() const { return hitPoints; }
    int32_t get_MaxHitPoints() const { return maxHitPoints + (bonusHitPoint ? 1 : 0); }
    bool IsHealthFull() const { return hitPoints == get_MaxHitPoints(); }
    bool get_HasShield() const { return hasShield; }
    int32_t get_Charges() const { return charges; }
    int32_t get_MaxCharges() const { return maxCharges + (bonusCharge ? 1 : 0); }
    bool AreChargesFull() const { return charges == get_MaxCharges(); }
    bool get_BonusCharge() const { return bonusCharge; }
    bool get_LevelCompleted() const { return levelCompleted; }
    void set_LevelCompleted(bool value) { levelCompleted = value; }
    int32_t get_SessionCoins() const { return sessionCoins; }
    void set_SessionCoins(int32_t value) { sessionCoins = value; }
    static int32_t GetSavedCoins();
    // Coins already written by a save are in the saved total: counted once.
    int32_t GetTotalCoins() const;
    bool get_SecretFound() const { return secretFound; }
    void set_SecretFound(bool value) { secretFound = value; }
    static bool WasSecretFoundBefore();
    bool HasSecret() const { return secretFound || WasSecretFoundBefore(); }
    Durnex::Ref<Records> get_Items() const { return items; }
    Durnex::Ref<System::Object> get_Player() const { return player; }
    void set_Player(Durnex::Ref<System::Object> value) { player = value; }
    void RegisterPlayer(Durnex::Ref<System::Object> value) { player = value; }
    bool get_LevelActive() const { return levelActive; }
    void set_LevelActive(bool value) { levelActive = value; }

    // Commands.
    void MarkPlayerStarted();
    void TakeHit();
    void KillPlayer();
    void AddCoins(int32_t n);
    void Heal();
    void RefillCharges();
    void UseCharge();
    void MarkSecretFound();
    void SetItemName(int32_t index, Durnex::Ref<System::String> name);
    void SetItemIndex(int32_t index);
    void MarkItemFound(int32_t index);
    bool MergeItemFound(int32_t index);
    void CompleteLevel();
    void SaveProgress();
    void SaveProgressNow() { SaveProgress(); }
    void GoToMainMenu();
    void LoadNextLevel();
    void RestartLevel();
    void LoadLevelByName(Durnex::Ref<System::String> name);
    void Pause();
    void Resume();

    // Coroutines, started by name.
    Durnex::Enumerator DeathRoutine();
    Durnex::Enumerator LoadLevelAfterDelay(Durnex::Ref<System::String> name);

    // Splits a scene name at every separator.
    static std::vector<std::string> SplitLevelName(const std::string& sceneName);
    // Area and number of a level scene name; false for other names.
    // Loads the scene; when it cannot be loaded, logs an error and loads
    // the menu scene instead. False when the scene itself did not load.
    static bool LoadLevelOrMenu(Durnex::Ref<System::String> name);
    static bool ParseLevelName(const std::string& sceneName, std::string& area, int32_t& number);

    // Engine restarts (tests): handlers of the old runtime are dropped.
    static void ResetStatics();

private:
    void StartDelayedLoad(const std::string& name);
    Durnex::Ref<CollectibleRecord> Item(int32_t index) const;

    // Not stored in scenes: whether Start ran, and what this session's saves
    // already added to the saved totals.
    bool m_Started = false;
    int32_t m_SavedSessionCoins = 0;
    bool m_ItemCounted[3] = {false, false, false};
};
