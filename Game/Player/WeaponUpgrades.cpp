/*
 * Sets up the option tables on construction, then in Awake resolves the saved upgrade level
 * through its table entry into one record of plain values. Code here reads the saved level only in
 * Awake, so a later change to it leaves that record alone.
 */
#include "Game/Player/WeaponUpgrades.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;

namespace
{
template<class T>
Ref<Durnex::Array<T>> Options(std::initializer_list<T> values)
{
    Ref<Durnex::Array<T>> options = Durnex::Array<T>::New(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (T value : values)
        (*options)[i++] = value;
    return options;
}
} // namespace

WeaponUpgrades::WeaponUpgrades()
{
    cooldowns = Options<float>({0.3F, 0.2F, 0.15F});
    reaches = Options<float>({1.35F, 1.7F, 2.0F});
    damages = Options<int32_t>({10, 20, 30});
}

void WeaponUpgrades::Awake()
{
    int32_t level = PrefsStore::GetInt(GameNames::kWeaponUpgradeLevelKey, 0);
    const int32_t count = levels ? levels->get_Length() : 0;
    if (count == 0)
    {
        OrvelEngine::Debug::WriteError(Durnex::NewString("WeaponUpgrades has no levels; the first options are used"));
        current = Durnex::New<WeaponLevel>();
        current->ctor(0, (*damages)[0], (*cooldowns)[0], (*reaches)[0]);
        return;
    }
    // A saved level beyond the table (an older or edited save) takes the last entry.
    if (level < 0 || level >= count)
    {
        // With three entries, a saved 5 becomes 2 and a saved -1 becomes 0.
        OrvelEngine::Debug::WriteWarning(Durnex::NewString("The saved weapon level is outside the table; the nearest level is used"));
        level = level < 0 ? 0 : count - 1;
    }
    Ref<WeaponLevelEntry> entry = (*levels)[level];
    current = Durnex::New<WeaponLevel>();
    // Each index must lie inside its own table. With the constructor's tables, damage index 1,
    // cooldown index 2 and reach index 0 give 20, 0.15 and 1.35.
    current->ctor(level, (*damages)[entry->damageIndex], (*cooldowns)[entry->cooldownIndex], (*reaches)[entry->reachIndex]);
}
