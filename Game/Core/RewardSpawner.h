#pragma once
// Drops one reward prefab, with a sound, the first time it is asked to,
// provided the reward upgrade is owned.
#include "Game/Core/Singleton.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

class RewardSpawner : public Singleton<RewardSpawner>
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::GameObject> prefab;
    Durnex::Ref<OrvelEngine::AudioClip> rewardClip;
    bool spawned = false;
    bool enabled = false;

    bool get_Enabled() const { return enabled; }
    void set_Enabled(bool value) { enabled = value; }

    // Engine callback: reads the upgrade.
    void Start();
    void SpawnOnce();

    static void ResetStatics() { ForgetInstance(); }
};
