/*
 * Keeps the choice of values apart from the values themselves: an entry holds only positions in
 * shared option arrays, so several levels can use the same option, while a level record holds the
 * resolved numbers. The component owns both sides, and its current record stays empty until Awake
 * or the setter fills it.
 */
#pragma once
// The hero's weapon tables: per saved upgrade level, indexes into the
// cooldown, reach and damage options, turned at start-up into the values
// in force.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "ScriptAPI/SceneClasses.h"

class WeaponLevelEntry : public System::Object
{
public:
    int32_t cooldownIndex = 0;
    int32_t reachIndex = 0;
    int32_t damageIndex = 0;
};

class WeaponLevel : public System::Object
{
public:
    int32_t level = 0;
    float cooldown = 0.0F;
    float reach = 0.0F;
    int32_t damage = 0;

    // Called by hand after New, as the fields are zero until then. Damage comes before cooldown
    // here, unlike the field order.
    void ctor(int32_t inLevel, int32_t inDamage, float inCooldown, float inReach)
    {
        level = inLevel;
        damage = inDamage;
        cooldown = inCooldown;
        reach = inReach;
    }
};

class WeaponUpgrades : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<Durnex::Array<Durnex::Ref<WeaponLevelEntry>>> levels;
    Durnex::Ref<Durnex::Array<float>> cooldowns;
    Durnex::Ref<Durnex::Array<float>> reaches;
    Durnex::Ref<Durnex::Array<int32_t>> damages;
    // These two stay the same at every upgrade level, as entries have no index for them.
    float areaHeight = 2.0F;
    float shotCooldown = 0.6F;
    Durnex::Ref<WeaponLevel> current;

    WeaponUpgrades();
    void Awake();

    Durnex::Ref<WeaponLevel> get_Current() const { return current; }
    void set_Current(Durnex::Ref<WeaponLevel> value) { current = value; }
    float get_AreaHeight() const { return areaHeight; }
    float get_ShotCooldown() const { return shotCooldown; }
};
