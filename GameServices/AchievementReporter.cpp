/*
 * Turns game events into achievement progress kept in the preference store and, while the player
 * is signed in, into Game Center reports. Enabling subscribes the handlers and Start loads the
 * counters, which the handlers then raise in memory. Totals reach the store through
 * UpdateAchievement, which writes before it reports, so a completion made while signed out stays
 * there for ResendUnreported at a later Start. The event source has to be set before the component
 * is enabled, because Subscribe looks it up only then.
 */
#include "GameServices/AchievementReporter.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include "GameServices/AchievementTexts.h"
#include "GameServices/GameCenterBinding.h"
#include "GameServices/GameEventSource.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/ScriptBinding.h"

namespace
{
using Durnex::Ref;
using System::String;

SCRIPT_CALL_SLOT ScriptCall<String*()> s_LoadedLevelName("OrvelEngine.Application::get_loadedLevelName()");

// Not owned: nothing here deletes it. It may be null, and the handlers that ask it for level data
// then skip their check or use a fallback.
GameEventSource* s_Source = nullptr;
SharedContainerParenting s_Parenting = nullptr;

int32_t GetInt(const std::string& key, int32_t fallback)
{
    return OrvelEngine::PlayerPrefs::GetInt(Durnex::NewString(key.c_str()), fallback);
}

void SetInt(const std::string& key, int32_t value)
{
    OrvelEngine::PlayerPrefs::StoreInt(Durnex::NewString(key.c_str()), value);
}

// Only a stored 1 reads as true; a missing key or any other number is false.
bool GetBool(const std::string& key) { return GetInt(key, 0) == 1; }
void SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }

// The counters start from stored progress, which the preference file may hold
// at any value: a count holds at the 32-bit ends instead of wrapping round.
int32_t CountedUp(int32_t count, int32_t more)
{
    // The sum is formed in 64 bits before clamping: 2147483647 plus 1 is 2147483648 there and
    // comes back as 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(count) + more, INT32_MIN, INT32_MAX));
}

// Each entry has separate keys for completed, reported and progress, which differ only in the
// suffix. Changing the prefix, an identifier or a suffix cuts players off from the progress
// already stored under the old key.
std::string Key(const char* identifier, const char* suffix)
{
    return std::string(AchievementTexts::kKeyPrefix) + identifier + suffix;
}

using AchievementTexts::kIdentifiers;
// Rows are picked by position through Entry, so reordering them changes which event completes
// which achievement. In a counted row the target is the total needed. The one-shot rows with a
// target, 120 in entry 6 and 40 in entry 15, use it as a time limit that their own checks read.
const AchievementEntry kTable[AchievementReporter::kEntryCount] = {
    {0, kIdentifiers[0], 0},   {0, kIdentifiers[1], 0},    {0, kIdentifiers[2], 0},   {0, kIdentifiers[3], 0},
    {0, kIdentifiers[4], 0},   {0, kIdentifiers[5], 120},  {1, kIdentifiers[6], 30},  {1, kIdentifiers[7], 30},
    {1, kIdentifiers[8], 30},  {1, kIdentifiers[9], 10},   {1, kIdentifiers[10], 10}, {1, kIdentifiers[11], 10},
    {1, kIdentifiers[12], 500}, {1, kIdentifiers[13], 1000}, {0, kIdentifiers[14], 40}, {1, kIdentifiers[15], 9},
    {1, kIdentifiers[16], 9},  {1, kIdentifiers[17], 10},  {0, kIdentifiers[18], 0},
};

// Indices of the plain-event delegates.
enum PlainSlot
{
    // These values index m_Plain, whose size of 8 matches the slots listed here; a further slot
    // needs a larger array.
    kSlotMenuState10,
    kSlotLevelCompleted,
    kSlotLevelLeft, // shared by the five ways of leaving
    kSlotSecretFound,
    kSlotItemFound,
    kSlotEndPanel, // end panel and area boss
    kSlotBroken,
    kSlotKilled,
};

// The result also selects table entries: 7 plus the index for items and 10 plus the index for
// secrets. Other names give -1, and OnLevelCompleted then compares the name with the fourth
// area's.
int AreaIndex(const std::string& areaName)
{
    for (int i = 0; i < 3; ++i)
    {
        if (areaName == AchievementTexts::kAreaNames[i])
            return i;
    }
    return -1;
}
} // namespace

void SetSharedContainerParenting(SharedContainerParenting parenting)
{
    s_Parenting = parenting;
}

void SetGameEventSource(GameEventSource* source)
{
    s_Source = source;
}

GameEventSource* GetGameEventSource()
{
    return s_Source;
}

// ---- Entries ----------------------------------------------------------------------------
bool AchievementEntry::IsCompleted() const
{
    return GetBool(Key(identifier, AchievementTexts::kCompletedSuffix));
}

bool AchievementEntry::IsReported() const
{
    return GetBool(Key(identifier, AchievementTexts::kReportedSuffix));
}

int32_t AchievementEntry::Progress() const
{
    return GetInt(Key(identifier, AchievementTexts::kProgressSuffix), 0);
}

float AchievementEntry::Percent() const
{
    if (kind != kCounted)
        return 0.0f;
    float ratio = static_cast<float>(Progress()) / static_cast<float>(target);
    // Rounding down keeps 100 for a target that is really reached: 29 of 30 is about 96.67 and
    // gives 96, while 30 of 30 gives 100.
    float percent = std::floor(ratio * 100.0f);
    // The negated test also turns a NaN into 0, which a plain less-than test would let through. A
    // negative stored count ends here too.
    if (!(percent >= 0.0f))
        return 0.0f;
    return percent > 100.0f ? 100.0f : percent;
}

const AchievementEntry& AchievementReporter::Entry(int number)
{
    // Valid for 1 to kEntryCount, without a check. Entry(13) is kTable[12], the row with target
    // 500.
    return kTable[number - 1];
}

// ---- Lifecycle ----------------------------------------------------------------------------
void AchievementReporter::OnEnable()
{
    Subscribe();
}

void AchievementReporter::OnDisable()
{
    Unsubscribe();
}

void AchievementReporter::Start()
{
    // Setup goes first because it asks for the sign-in, and Report sends nothing while the player
    // is signed out.
    Setup();
    ResendUnreported();
}

bool AchievementReporter::InMenuScene() const
{
    return Durnex::StringToUtf8(s_LoadedLevelName()) == AchievementTexts::kMenuSceneName;
}

void AchievementReporter::EnsureSignedIn()
{
    if (!GameCenterBinding::IsPlayerAuthenticated())
        GameCenterBinding::AuthenticateLocalPlayer(true);
    GameCenterBinding::ShowCompletionBannerForAchievements();
}

void AchievementReporter::BuildTable()
{
    // Only the flag changes here; kTable is constant and needs no building.
    m_TableBuilt = true;
}

void AchievementReporter::Setup()
{
    if (s_Parenting != nullptr)
        s_Parenting(get_transform());
    EnsureSignedIn();
    BuildTable();
    m_SetUp = true;
    // In the menu the counters stay unloaded. That does no harm, since Subscribe adds no level
    // handlers there and nothing else saves them.
    if (InMenuScene())
        return;
    defeatCount = Entry(13).Progress();
    brokenCount = Entry(14).Progress();
    // The starting totals let level completion tell whether this level added anything: 120 at the
    // start and 120 at the end means no defeats.
    defeatCountAtStart = defeatCount;
    brokenCountAtStart = brokenCount;
    for (int i = 0; i < 3; ++i)
    {
        areaSecrets[i] = Entry(10 + i).Progress();
        areaItems[i] = Entry(7 + i).Progress();
    }
    levelSecrets = 0;
    levelItems = 0;
    fourthAreaCompletions = Entry(16).Progress();
    fourthAreaRatings = Entry(17).Progress();
    // Read before the level is played, so that UpdateFourthArea can tell records completed in this
    // run from those already held.
    levelAlreadyRated = AllRecordsSet(Durnex::StringToUtf8(s_LoadedLevelName()));
}

bool AchievementReporter::AllRecordsSet(const std::string& levelName) const
{
    for (const char* suffix : AchievementTexts::kRecordSuffixes)
    {
        if (!GetBool(levelName + suffix))
            return false;
    }
    return true;
}

void AchievementReporter::Subscribe()
{
    using namespace GameCenter;
    Ref<AchievementReporter> self(this);
    // The delegates are made once and reused on later enables. m_Finished stands for the whole set
    // in this test, so a new delegate has to be created inside this block.
    if (m_Finished.Get() == nullptr)
    {
        m_Finished = Durnex::Delegate<TextEvent>::Create<&AchievementReporter::OnReportFinished>(self);
        m_Failed = Durnex::Delegate<TextEvent>::Create<&AchievementReporter::OnReportFailed>(self);
        m_Plain[kSlotMenuState10] = Durnex::Delegate<void()>::Create<&AchievementReporter::OnMenuState10>(self);
        m_Plain[kSlotLevelCompleted] = Durnex::Delegate<void()>::Create<&AchievementReporter::OnLevelCompleted>(self);
        m_Plain[kSlotLevelLeft] = Durnex::Delegate<void()>::Create<&AchievementReporter::OnLevelLeft>(self);
        m_Plain[kSlotSecretFound] = Durnex::Delegate<void()>::Create<&AchievementReporter::OnSecretFound>(self);
        m_Plain[kSlotItemFound] = Durnex::Delegate<void()>::Create<&AchievementReporter::OnItemFound>(self);
        m_Plain[kSlotEndPanel] = Durnex::Delegate<void()>::Create<&AchievementReporter::OnEndPanelShown>(self);
        m_Plain[kSlotBroken] = Durnex::Delegate<void()>::Create<&AchievementReporter::OnObjectBroken>(self);
        m_Plain[kSlotKilled] = Durnex::Delegate<void()>::Create<&AchievementReporter::OnEnemyDefeated>(self);
        m_Pause = Durnex::Delegate<void(bool)>::Create<&AchievementReporter::OnPauseChanged>(self);
        m_Purchase = Durnex::Delegate<void(int32_t)>::Create<&AchievementReporter::OnUpgradePurchased>(self);
    }
    GameCenterManager::add_reportAchievementFailedEvent(m_Failed);
    GameCenterManager::add_reportAchievementFinishedEvent(m_Finished);
    // Without a source only the two Game Center events are subscribed.
    GameEventSource* source = s_Source;
    if (source == nullptr)
        return;
    source->Add(GameEvent::kMenuEnteredState10, m_Plain[kSlotMenuState10]);
    source->AddUpgradePurchased(m_Purchase);
    // Remembered for Unsubscribe, which must remove what was added here even if another scene is
    // loaded by then.
    m_SubscribedLevelEvents = !InMenuScene();
    if (!m_SubscribedLevelEvents)
        return;
    source->AddPauseChanged(m_Pause);
    source->Add(GameEvent::kLevelCompleted, m_Plain[kSlotLevelCompleted]);
    // One delegate serves all five events because leaving a level needs the same saving whichever
    // way it happens. Unsubscribe has to list the same five.
    for (GameEvent left : {GameEvent::kLevelLoadRequested, GameEvent::kMainMenuRequested, GameEvent::kNextLevelRequested,
                           GameEvent::kRestartRequested, GameEvent::kDeathReload})
        source->Add(left, m_Plain[kSlotLevelLeft]);
    source->Add(GameEvent::kSecretFound, m_Plain[kSlotSecretFound]);
    source->Add(GameEvent::kItemFound, m_Plain[kSlotItemFound]);
    source->Add(GameEvent::kEndPanelShown, m_Plain[kSlotEndPanel]);
    source->Add(GameEvent::kAreaBossDefeated, m_Plain[kSlotEndPanel]);
    source->Add(GameEvent::kObjectBroken, m_Plain[kSlotBroken]);
    source->Add(GameEvent::kGuardedEnemyKilled, m_Plain[kSlotKilled]);
}

void AchievementReporter::Unsubscribe()
{
    using namespace GameCenter;
    // No delegates means Subscribe has never run, so there is nothing to remove.
    if (m_Finished.Get() == nullptr)
        return;
    GameCenterManager::remove_reportAchievementFailedEvent(m_Failed);
    GameCenterManager::remove_reportAchievementFinishedEvent(m_Finished);
    GameEventSource* source = s_Source;
    if (source == nullptr)
        return;
    source->Remove(GameEvent::kMenuEnteredState10, m_Plain[kSlotMenuState10]);
    source->RemoveUpgradePurchased(m_Purchase);
    if (!m_SubscribedLevelEvents)
        return;
    m_SubscribedLevelEvents = false;
    source->RemovePauseChanged(m_Pause);
    source->Remove(GameEvent::kLevelCompleted, m_Plain[kSlotLevelCompleted]);
    for (GameEvent left : {GameEvent::kLevelLoadRequested, GameEvent::kMainMenuRequested, GameEvent::kNextLevelRequested,
                           GameEvent::kRestartRequested, GameEvent::kDeathReload})
        source->Remove(left, m_Plain[kSlotLevelLeft]);
    source->Remove(GameEvent::kSecretFound, m_Plain[kSlotSecretFound]);
    source->Remove(GameEvent::kItemFound, m_Plain[kSlotItemFound]);
    source->Remove(GameEvent::kEndPanelShown, m_Plain[kSlotEndPanel]);
    source->Remove(GameEvent::kAreaBossDefeated, m_Plain[kSlotEndPanel]);
    source->Remove(GameEvent::kObjectBroken, m_Plain[kSlotBroken]);
    source->Remove(GameEvent::kGuardedEnemyKilled, m_Plain[kSlotKilled]);
}

// ---- Updates and reports -----------------------------------------------------------------
void AchievementReporter::UpdateAchievement(const AchievementEntry& entry, int32_t value)
{
    // The value is the new total, not an increment, and one-shot entries ignore it, which is why
    // their callers pass 0.
    if (entry.kind == AchievementEntry::kOneShot)
    {
        if (entry.IsCompleted())
            return;
        // The flag is stored before the report, so the completion is kept even when the report is
        // not sent or fails.
        SetBool(Key(entry.identifier, AchievementTexts::kCompletedSuffix), true);
        Report(entry, 100.0f);
    }
    else if (entry.kind == AchievementEntry::kCounted)
    {
        // A completed entry keeps its last stored progress and is not reported again from here,
        // however often the counters are saved.
        if (entry.IsCompleted())
            return;
        // Has to be stored before Percent is asked, because Percent reads the store: 250 written
        // for a target of 500 gives 50.
        SetInt(Key(entry.identifier, AchievementTexts::kProgressSuffix), value);
        float percent = entry.Percent();
        // The exact comparison works because Percent rounds down to whole numbers and caps at
        // exactly 100.
        if (percent == 100.0f)
            SetBool(Key(entry.identifier, AchievementTexts::kCompletedSuffix), true);
        Report(entry, percent);
    }
}

void AchievementReporter::Report(const AchievementEntry& entry, float percent)
{
    // A report made while signed out is dropped, not queued; the stored flags are what let a
    // completion be sent later.
    if (GameCenterBinding::IsPlayerAuthenticated())
        GameCenterBinding::ReportAchievement(Durnex::NewString(entry.identifier), percent);
}

void AchievementReporter::ResendUnreported()
{
    for (const AchievementEntry& entry : kTable)
    {
        // Only completed entries are repeated. Partial progress goes out again with the next
        // update of its entry.
        if (entry.IsCompleted() && !entry.IsReported())
            Report(entry, 100.0f);
    }
}

void AchievementReporter::OnReportFinished(Ref<String> identifier)
{
    // Any confirmed identifier, partial reports too: the entry counts as
    // reported from then on.
    SetBool(Key(Durnex::StringToUtf8(identifier).c_str(), AchievementTexts::kReportedSuffix), true);
}

void AchievementReporter::OnReportFailed(Ref<String>)
{
    // The text is an error description, not an identifier: nothing changes,
    // and the re-send pass offers the entry again.
}

// ---- Counters ------------------------------------------------------------------------------
// The level handlers are subscribed on enable, before Start loads the counters from the store: an event
// from another component's start would otherwise count from zero and save that over the stored progress.
void AchievementReporter::OnEnemyDefeated()
{
    if (!m_SetUp)
        return;
    defeatCount = CountedUp(defeatCount, 1);
    // Testing for equality sends the update at the moment the target is reached, going from 499 to
    // 500, and not on every defeat. Totals below or above the target are left to SaveCounters.
    if (defeatCount == Entry(13).target)
        UpdateAchievement(Entry(13), defeatCount);
}

void AchievementReporter::OnObjectBroken()
{
    if (!m_SetUp)
        return;
    brokenCount = CountedUp(brokenCount, 1);
    // Works like the defeat count, with a target of 1000.
    if (brokenCount == Entry(14).target)
        UpdateAchievement(Entry(14), brokenCount);
}

void AchievementReporter::OnSecretFound()
{
    if (!m_SetUp)
        return;
    // Kept in memory only and added to the area's total on completion. Leaving the level
    // unfinished discards the secrets found in it, and the same holds for items.
    levelSecrets = CountedUp(levelSecrets, 1);
}

void AchievementReporter::OnItemFound()
{
    if (!m_SetUp)
        return;
    levelItems = CountedUp(levelItems, 1);
}

// Passes whole totals, so saving on pause and again on leaving counts nothing twice. Each call
// still sends a report for an entry that is not yet completed.
void AchievementReporter::SaveCounters()
{
    UpdateAchievement(Entry(14), brokenCount);
    UpdateAchievement(Entry(13), defeatCount);
}

void AchievementReporter::OnPauseChanged(bool paused)
{
    if (!m_SetUp)
        return;
    if (paused)
        SaveCounters();
}

void AchievementReporter::OnLevelLeft()
{
    if (!m_SetUp)
        return;
    SaveCounters();
}

// ---- Level completion -------------------------------------------------------------------------
void AchievementReporter::OnLevelCompleted()
{
    if (!m_SetUp)
        return;
    // The area decides which checks run. The defeat and broken-object checks apply only to the
    // first three areas, while the counters at the end are saved for any area.
    std::string area = s_Source != nullptr ? s_Source->AreaName() : std::string();
    int index = AreaIndex(area);
    if (index >= 0)
    {
        CheckNoDefeats();
        CheckNothingBroken();
        UpdateAreaSecrets(index);
        UpdateAreaItems(index);
        CheckAreaThreeSpeedRun(index);
    }
    else if (area == AchievementTexts::kFourthAreaName)
        UpdateFourthArea();
    SaveCounters();
}

void AchievementReporter::CheckNoDefeats()
{
    // Compares with the total loaded in Setup, so defeats from earlier levels do not matter.
    if (defeatCount == defeatCountAtStart)
        UpdateAchievement(Entry(4), 0);
}

void AchievementReporter::CheckNothingBroken()
{
    if (brokenCount == brokenCountAtStart)
        UpdateAchievement(Entry(5), 0);
}

void AchievementReporter::UpdateAreaSecrets(int area)
{
    // Completing a level of the second or third area counts as one more.
    if (area > 0)
        areaSecrets[area] = CountedUp(areaSecrets[area], 1);
    // With 4 stored for the second area and 2 found in this level, the total becomes 5 for the
    // completion and 7 is saved to entry 11. For the first area the same numbers give 6 in entry
    // 10. The level's own finds are not added to areaSecrets.
    UpdateAchievement(Entry(10 + area), CountedUp(areaSecrets[area], levelSecrets));
}

void AchievementReporter::UpdateAreaItems(int area)
{
    // Unlike secrets, items get nothing extra for the completion: 12 stored and 3 found in the
    // first area save 15 to entry 7.
    UpdateAchievement(Entry(7 + area), CountedUp(areaItems[area], levelItems));
}

void AchievementReporter::CheckAreaThreeSpeedRun(int area)
{
    // Only level 10 of the third area counts; index 2 is that area.
    if (area != 2 || s_Source == nullptr || s_Source->LevelNumber() != 10)
        return;
    // The limit is exclusive: with the target of 120, a time of 119.9 earns the entry and 120 does
    // not.
    if (s_Source->TimeSinceLevelLoad() < static_cast<float>(Entry(6).target))
        UpdateAchievement(Entry(6), 0);
}

void AchievementReporter::UpdateFourthArea()
{
    std::string levelName = Durnex::StringToUtf8(s_LoadedLevelName());
    std::string firstKey = levelName + AchievementTexts::kFirstCompletionSuffix;
    // The key holds the level's name, so replaying a level does not raise the count again.
    // Reaching the target of 9 takes nine different levels.
    if (!GetBool(firstKey))
    {
        SetBool(firstKey, true);
        fourthAreaCompletions = CountedUp(fourthAreaCompletions, 1);
        UpdateAchievement(Entry(16), fourthAreaCompletions);
    }
    // Counts the level only when its last missing record was gained since Setup. If all records
    // were already set then, the flag is true and a replay adds nothing.
    if (!levelAlreadyRated && AllRecordsSet(levelName))
    {
        fourthAreaRatings = CountedUp(fourthAreaRatings, 1);
        UpdateAchievement(Entry(17), fourthAreaRatings);
    }
    // Checked on every completion, replays included, against the limit of 40.
    if (s_Source != nullptr && s_Source->FinalTime() < static_cast<float>(Entry(15).target))
        UpdateAchievement(Entry(15), 0);
}

// ---- Other triggers ----------------------------------------------------------------------------
void AchievementReporter::OnEndPanelShown()
{
    // Reached from the end panel and from an area boss's defeat. Levels 1 to 3 map straight to
    // entries 1 to 3, and the fallback 0 lies outside that range, so nothing is awarded without a
    // source.
    int32_t level = s_Source != nullptr ? s_Source->LevelNumber() : 0;
    if (level >= 1 && level <= 3)
        UpdateAchievement(Entry(level), 0);
}

void AchievementReporter::OnMenuState10()
{
    // Needs no m_SetUp test, unlike the level handlers: a one-shot entry uses none of the counters
    // that Setup loads.
    UpdateAchievement(Entry(19), 0);
}

void AchievementReporter::OnUpgradePurchased(int32_t)
{
    // The total is read from the store and not counted here, so a purchase is included only if it
    // was stored before the event was raised. The purchased index plays no part.
    UpdateAchievement(Entry(18), GetInt(AchievementTexts::kPurchaseCountKey, 0));
}

void RegisterAchievementReporterClass(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    // The quoted names are separate from the member pointers beside them, so renaming a member in
    // C++ does not change the name it is registered under.
    Durnex::ClassBuilder<AchievementReporter>(image, "", "AchievementReporter")
        .Parent(durnexBehaviour)
        .Field("m_Finished", &AchievementReporter::m_Finished, {.flags = Durnex::kFieldPrivate})
        .Field("m_Failed", &AchievementReporter::m_Failed, {.flags = Durnex::kFieldPrivate})
        .Field("m_Pause", &AchievementReporter::m_Pause, {.flags = Durnex::kFieldPrivate})
        .Field("m_Purchase", &AchievementReporter::m_Purchase, {.flags = Durnex::kFieldPrivate})
        .Method<&AchievementReporter::OnEnable>("OnEnable", {.flags = Durnex::kMethodPrivate})
        .Method<&AchievementReporter::OnDisable>("OnDisable", {.flags = Durnex::kMethodPrivate})
        .Method<&AchievementReporter::Start>("Start", {.flags = Durnex::kMethodPrivate})
        .Method<&AchievementReporter::ResendUnreported>("ResendUnreported")
        .Build();
}
