/*
 * Start overwrites the scene's `enabled` with the stored upgrade, and SpawnOnce needs it set.
 */
#include "Game/Core/RewardSpawner.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "ScriptAPI/MathValues.h"

namespace E = OrvelEngine;
namespace N = GameNames;

void RewardSpawner::Start()
{
    enabled = PrefsStore::GetBool(N::kUpgradeRewardDropKey, 0);
}

void RewardSpawner::SpawnOnce()
{
    if (!enabled || spawned)
        return;
    // Set before the clone is made, so a call arriving during the clone's set-up spawns nothing.
    spawned = true;
    E::Object::InstantiateAt(prefab, get_transform()->get_position(), E::Quaternion::get_identityRotation());
    SoundEffects::get_instance()->PlayAtZero(rewardClip, 1.0F);
}
