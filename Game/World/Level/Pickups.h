#pragma once
// What the hero collects by touching it: coins, keys, health and charge
// refills change the running level's state, play a sound (the key and coin
// also a pooled effect) and switch their object off. Each answers the
// player's first touch only; health and charges stay untouched while the
// player is already full. ChargeRespawner keeps a charge refill available
// while the player has none left.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

class CoinPickup : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t coinValue = 0;
    Durnex::Ref<OrvelEngine::AudioClip> collectSound;
    float volume = 1.0F;
    bool collected = false;

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
};

class KeyPickup : public OrvelEngine::DurnexBehaviour
{
public:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    Durnex::Ref<OrvelEngine::AudioClip> collectSound;
    float volume = 1.0F;
    bool collected = false;

    static Durnex::Event<void()> Collected;
    static void add_Collected(Handler handler) { Collected.Add(handler); }
    static void remove_Collected(Handler handler) { Collected.Remove(handler); }
    static void ResetStatics() { Collected.Clear(); }

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void Deactivate() { get_ownerGameObject()->SetActive(false); }
};

class HealthPickup : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::AudioClip> healSound;
    Durnex::Ref<OrvelEngine::AudioClip> lowHealthSound;
    float volume = 1.0F;
    bool collected = false;

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
};

class ChargePickup : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::AudioClip> refillSound;
    Durnex::Ref<OrvelEngine::AudioClip> emptyRefillSound;
    float volume = 1.0F;
    bool collected = false;

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
};

class ChargeRespawner : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::GameObject> pickupPrefab;
    bool running = false;
    bool spawnedOnce = false;
    float interval = 1.0F;
    Durnex::Ref<ChargePickup> lastPickup;

    void SetActivated(bool on);
    Durnex::Enumerator RespawnLoop();
    void SpawnPickup();
};
