/*
 * Keeps the state of one play of a level and turns game commands into events, saves and scene
 * loads. The area and number come from the scene's name, and the keys for saved items and the next
 * level's name are built from them. Commands generally change the state first and then raise a
 * static event for the listeners. Leaving a level raises its event and then starts a delayed
 * coroutine, which falls back to the menu if the scene cannot load. Saving may happen more than
 * once per play, so coins and items already counted are remembered.
 */
#include "Game/Core/LevelSession.h"
#include <algorithm>
#include <charconv>
#include <limits>
#include "Game/Core/GameText.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/SaturatingCount.h"
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
using GameText::S;
using GameText::Std;
namespace E = OrvelEngine;
namespace N = GameNames;

// The event list is a macro that applies its argument to each event, here to define them and in
// ResetStatics to clear them, so an event added to the list gets both.
#define LEVEL_SESSION_DEFINE_EVENT(name, Signature) Durnex::Event<Signature> LevelSession::name;
LEVEL_SESSION_EVENTS(LEVEL_SESSION_DEFINE_EVENT)
#undef LEVEL_SESSION_DEFINE_EVENT

void LevelSession::ResetStatics()
{
#define LEVEL_SESSION_CLEAR_EVENT(name, Signature) name.Clear();
    LEVEL_SESSION_EVENTS(LEVEL_SESSION_CLEAR_EVENT)
#undef LEVEL_SESSION_CLEAR_EVENT
    ForgetInstance();
}

namespace
{
// The rows of the next-level table: the three numbered areas share one.
enum NextLevelCase
{
    kNumberedArea = 0,
    kFourthAreaCase = 1,
    kFinalAreaCase = 2,
};

struct SwitchRow
{
    const char* area;
    NextLevelCase row;
};
// A fixed table rather than a map made on first use: it allocates nothing.
constexpr SwitchRow kSwitchMap[] = {{N::kFirstArea, kNumberedArea},
                                    {N::kSecondArea, kNumberedArea},
                                    {N::kThirdArea, kNumberedArea},
                                    {N::kFourthArea, kFourthAreaCase},
                                    {N::kFinalArea, kFinalAreaCase}};

// Null for an area outside the table; GetNextLevelName then keeps the name it already had.
const SwitchRow* FindSwitchRow(const std::string& area)
{
    for (const SwitchRow& row : kSwitchMap)
        if (area == row.area)
            return &row;
    return nullptr;
}

// Level 4, index 2 ends in "4_2". Saves are found by this text, so a change of format would make
// items found earlier read as not found.
std::string ItemKey(const std::string& area, int32_t level, int32_t index)
{
    return std::string(N::kItemKeyPrefix) + area + N::kItemKeyLevelPart + std::to_string(level) + "_" + std::to_string(index);
}
} // namespace

LevelSession::LevelSession()
{
    nextLevelName = Durnex::NewString("");
    // Three records, the number that the loops in Start and SaveProgress run over.
    items = Records::New(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<CollectibleRecord> record = Durnex::New<CollectibleRecord>();
        record->name = Durnex::NewString(N::kUnnamedItem);
        (*items)[i] = record;
    }
}

// ---- Identity ---------------------------------------------------------------------------
std::vector<std::string> LevelSession::SplitLevelName(const std::string& sceneName)
{
    // There is always at least one part: a name without the separator comes back whole, and a
    // separator at the end adds an empty part. Stepping on by one relies on a separator of one
    // character.
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;)
    {
        size_t end = sceneName.find(N::kLevelNameSeparator, begin);
        parts.push_back(sceneName.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// The outputs are written only on success, so on false the caller's values stand.
bool LevelSession::ParseLevelName(const std::string& sceneName, std::string& area, int32_t& number)
{
    std::vector<std::string> parts = SplitLevelName(sceneName);
    if (parts.size() < 2)
        return false;
    const std::string& digits = parts[1];
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    // from_chars takes a minus sign but no plus, so a plus is skipped by hand. "+4" gives 4, while
    // an empty text, "4b" or a number too large for an int is refused.
    if (first != last && *first == '+')
        ++first;
    int32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last)
        return false;
    area = parts[0];
    number = value;
    return true;
}

std::string LevelSession::CurrentLevelName()
{
    return Std(E::Application::get_loadedLevelName());
}

float LevelSession::TimeSinceLevelLoad()
{
    return E::Time::get_timeSinceLevelLoad();
}

Ref<System::String> LevelSession::get_AreaName()
{
    // A session loaded with its scene holds an empty name until it starts.
    if ((areaName.Get() == nullptr || areaName->get_Length() == 0) && !m_Started)
    {
        // Lets other objects ask for the area before this session's Start has run; afterwards the
        // scene's name is not parsed here again.
        std::string area;
        int32_t number = 0;
        if (ParseLevelName(CurrentLevelName(), area, number))
        {
            areaName = S(area);
            levelNumber = number;
        }
    }
    return areaName;
}

int32_t LevelSession::get_LevelNumber()
{
    // Called for its side effect: before Start it fills levelNumber from the scene's name.
    get_AreaName();
    return levelNumber;
}

void LevelSession::Start()
{
    m_Started = true;
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    std::string area;
    int32_t number = 0;
    // Not a level (the menu): the level stays inactive and unnamed.
    if (!ParseLevelName(CurrentLevelName(), area, number))
        return;
    levelNumber = number;
    areaName = S(area);
    // Until this is set TakeHit ignores hits, so nothing can hurt the player in a scene that is
    // not a level.
    levelActive = true;
    bonusCharge = PrefsStore::GetInt(N::kUpgradeExtraChargeKey, 0) == 1;
    hasShield = PrefsStore::GetInt(N::kUpgradeShieldKey, 0) == 1;
    charges = PrefsStore::GetInt(N::kUpgradeStartChargesKey, 0) == 1 ? get_MaxCharges() : 0;
    for (int32_t i = 0; i < 3; ++i)
        Item(i)->foundBefore = PrefsStore::GetInt(ItemKey(area, levelNumber, i), 0) == 1;
}

std::string LevelSession::GetNextLevelName()
{
    // Comes before levelNumber is read, because it may be what fills it in.
    Ref<System::String> areaText = get_AreaName();
    if (areaText.Get() == nullptr)
        return Std(nextLevelName);
    const std::string area = Std(areaText);
    const int32_t n = levelNumber;
    const SwitchRow* row = FindSwitchRow(area);
    // Starts from the last result, so a case that sets nothing, such as level 11 of a numbered
    // area, returns the name held before, which is empty at first.
    std::string result = Std(nextLevelName);
    if (row != nullptr)
    {
        switch (row->row)
        {
        case kNumberedArea:
            // Level 9 leads to level 10 of the same area, and level 10 to level 1 of the next:
            // first to second, second to third, third to fourth.
            if (n < 10)
                result = area + "_" + std::to_string(n + 1);
            else if (n == 10)
                result = area == N::kFirstArea ? std::string(N::kSecondArea) + "_1"
                         : area == N::kSecondArea ? std::string(N::kThirdArea) + "_1"
                                                  : std::string(N::kFourthArea) + "_1";
            break;
        case kFourthAreaCase:
            if (n == 1 || n == 2)
                result = area + "_" + std::to_string(n + 1);
            else if (n == 3)
                result = N::kMainMenuScene;
            break;
        case kFinalAreaCase:
            result = N::kMainMenuScene;
            break;
        }
    }
    nextLevelName = S(result);
    return result;
}

int32_t LevelSession::GetSavedCoins()
{
    return PrefsStore::GetInt(N::kCoinsKey, 0);
}

// With 30 coins collected in this session, 20 of them already saved, and 120 in the store, the
// total is 30 - 20 + 120 = 130.
int32_t LevelSession::GetTotalCoins() const
{
    // Summed wide and then held to the int limits: the session's count less
    // what a save already added can itself leave the int range.
    const int64_t total = int64_t{sessionCoins} - int64_t{m_SavedSessionCoins} + int64_t{GetSavedCoins()};
    return static_cast<int32_t>(
        std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool LevelSession::WasSecretFoundBefore()
{
    return PrefsStore::GetInt(N::kSecretKeyPrefix + CurrentLevelName(), 0) == 1;
}

Ref<CollectibleRecord> LevelSession::Item(int32_t index) const
{
    if (items.Get() == nullptr)
        Durnex::ThrowNullReferenceException("the level's collectibles are missing");
    return (*items)[index];
}

// ---- Commands ---------------------------------------------------------------------------
void LevelSession::MarkPlayerStarted()
{
    playerStarted = true;
    PlayerStarted.Raise();
}

void LevelSession::TakeHit()
{
    if (invulnerable || !levelActive)
        return;
    // The shield takes one hit per session without loss of hit points; from the next hit on, each
    // costs one.
    if (hasShield && !shieldUsed)
    {
        shieldUsed = true;
        ShieldBlocked.Raise();
    }
    else
    {
        hitPoints -= 1;
        Damaged.Raise();
    }
    // Every hit at or below zero dies again, with a death routine of its own.
    if (hitPoints <= 0)
        KillPlayer();
}

void LevelSession::KillPlayer()
{
    PlayerDied.Raise();
    StartCoroutine(Durnex::NewString(N::kDeathRoutine));
}

void LevelSession::AddCoins(int32_t n)
{
    // Scripts and scenes may give any amount: the count stops at the int
    // limits rather than wrapping to the other sign (and being saved so).
    sessionCoins = SaturatingAdd(sessionCoins, n);
    // Listeners get the total including saved coins, not just the session's count.
    CoinsChanged.Raise(GetTotalCoins());
}

void LevelSession::Heal()
{
    if (hitPoints >= get_MaxHitPoints())
        return;
    hitPoints += 1;
    Healed.Raise();
}

void LevelSession::RefillCharges()
{
    if (charges >= get_MaxCharges())
        return;
    charges = get_MaxCharges();
    ChargesRefilled.Raise();
}

void LevelSession::UseCharge()
{
    if (charges <= 0)
        return;
    charges -= 1;
    ChargeUsed.Raise();
}

void LevelSession::MarkSecretFound()
{
    secretFound = true;
    SecretFound.Raise();
}

void LevelSession::SetItemName(int32_t index, Ref<System::String> name)
{
    Item(index)->name = name;
}

void LevelSession::SetItemIndex(int32_t index)
{
    Item(index)->index = index;
}

void LevelSession::MarkItemFound(int32_t index)
{
    Item(index)->found = true;
    ItemFound.Raise();
}

bool LevelSession::MergeItemFound(int32_t index)
{
    Ref<CollectibleRecord> record = Item(index);
    // Joins this play with earlier ones, so saving after a replay without the item does not write
    // 0 over an old find.
    record->foundEver = record->found || record->foundBefore;
    return record->foundEver;
}

void LevelSession::CompleteLevel()
{
    levelCompleted = true;
    // Cleared first so that later hits do nothing. The save comes before the event, so listeners
    // already see the stored progress.
    levelActive = false;
    SaveProgress();
    LevelCompleted.Raise();
}

void LevelSession::SaveProgress()
{
    const std::string area = Std(get_AreaName());
    const std::string scene = CurrentLevelName();
    // The fourth and final areas save no secret and no items, only coins and the next level.
    if (area != N::kFinalArea && area != N::kFourthArea)
    {
        PrefsStore::SetInt(N::kSecretKeyPrefix + scene, secretFound || WasSecretFoundBefore() ? 1 : 0, false);
        for (int32_t i = 0; i < 3; ++i)
        {
            PrefsStore::SetInt(ItemKey(area, levelNumber, i), MergeItemFound(i) ? 1 : 0, false);
            // An item found in this play counts once, however often the level saves.
            const bool countNow = Item(i)->found && !m_ItemCounted[i];
            PrefsStore::SetInt(N::kItemsFoundKey, SaturatingAdd(PrefsStore::GetInt(N::kItemsFoundKey, 0), countNow ? 1 : 0),
                               false);
            if (countNow)
                m_ItemCounted[i] = true;
        }
    }
    // Only the coins no earlier save of this session has added.
    PrefsStore::SetInt(N::kCoinsKey, GetTotalCoins(), false);
    // Must follow the coin write, which still needs the old value. After 130 is stored with 30
    // session coins, the total reads 30 - 30 + 130 = 130, so a second save adds nothing.
    m_SavedSessionCoins = sessionCoins;
    const std::string next = GetNextLevelName();
    // No name, no unlock: an empty key would be refused and cost the save.
    if (next != N::kMainMenuScene && !next.empty())
        PrefsStore::SetInt(next, 1, false);
    PrefsStore::Save();
}

void LevelSession::StartDelayedLoad(const std::string& name)
{
    StartCoroutine(Durnex::NewString(N::kLoadLevelAfterDelay), S(name));
}

void LevelSession::GoToMainMenu()
{
    // The delayed load waits in game time, so with the time scale left at 0 by a pause it would
    // never come.
    if (E::Time::get_timeScale() == 0.0F)
        E::Time::set_timeScale(1.0F);
    MainMenuRequested.Raise();
    StartDelayedLoad(N::kMainMenuScene);
}

void LevelSession::LoadNextLevel()
{
    NextLevelRequested.Raise();
    // A level the table leads nowhere from goes back to the menu.
    const std::string next = GetNextLevelName();
    StartDelayedLoad(next.empty() ? std::string(N::kMainMenuScene) : next);
}

void LevelSession::RestartLevel()
{
    E::Time::set_timeScale(1.0F);
    RestartRequested.Raise();
    StartDelayedLoad(CurrentLevelName());
}

void LevelSession::LoadLevelByName(Ref<System::String> name)
{
    LevelLoadRequested.Raise();
    StartCoroutine(Durnex::NewString(N::kLoadLevelAfterDelay), name);
}

void LevelSession::Pause()
{
    PauseChanged.Raise(true);
    E::Time::set_timeScale(0.0F);
}

void LevelSession::Resume()
{
    // The clock runs again before listeners are told, the reverse of Pause, so a wait they start
    // counts from the resume.
    E::Time::set_timeScale(1.0F);
    PauseChanged.Raise(false);
}

Durnex::Enumerator LevelSession::DeathRoutine()
{
    // Two waits follow each other: deathDelay here, then loadDelay in the load routine, before the
    // same scene is loaded again.
    co_yield Durnex::New<E::WaitForSeconds>(deathDelay);
    DeathReload.Raise();
    StartDelayedLoad(CurrentLevelName());
}

Durnex::Enumerator LevelSession::LoadLevelAfterDelay(Ref<System::String> name)
{
    co_yield Durnex::New<E::WaitForSeconds>(loadDelay);
    LoadLevelOrMenu(name);
}

bool LevelSession::LoadLevelOrMenu(Ref<System::String> name)
{
    if (E::Application::LoadLevelAsync(name))
        return true;
    // The engine has logged why; a scene that cannot load must not leave
    // the player on a screen whose buttons have all acted.
    const std::string wanted = name ? Std(name) : std::string();
    // If the menu itself is what failed, asking for it again would not help. The result tells only
    // whether the wanted scene loads, so it is false even when the menu is loaded instead.
    if (wanted == N::kMainMenuScene)
        return false;
    E::Debug::WriteError(S("The scene '" + wanted + "' cannot be loaded: back to the menu"));
    E::Application::LoadLevelAsync(S(N::kMainMenuScene));
    return false;
}
