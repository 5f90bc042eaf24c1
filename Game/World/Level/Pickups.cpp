/*
 * Handles the player's touch on each pickup: a handler filters out other colliders and repeats,
 * changes the level session or raises the key event, plays its sound and switches the object off.
 * The health and charge handlers leave before setting their collected flag when the session
 * reports full, so the same pickup can still be taken later. ChargeRespawner runs a loop that
 * reads the flag of its last copy to decide when to spawn another.
 */
#include "Game/World/Level/Pickups.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/World/Level/PlayerContact.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void()> KeyPickup::Collected;

namespace
{
using PlayerContact::IsPlayer;

void PlaySound(const Ref<E::AudioClip>& clip, float volume)
{
    SoundEffects::get_instance()->PlayAtZero(clip, volume);
}

void SpawnEffect(const char* name, E::Vector3 position)
{
    EffectPool::get_instance()->Spawn(Durnex::NewString(name), position, E::Quaternion::get_identityRotation());
}
} // namespace

void CoinPickup::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (!IsPlayer(other) || collected)
        return;
    collected = true;
    LevelSession::get_instance()->AddCoins(coinValue);
    PlaySound(collectSound, volume);
    SpawnEffect(N::kCoinCollectEffect, get_transform()->get_position());
    get_ownerGameObject()->SetActive(false);
}

void KeyPickup::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (collected || !IsPlayer(other))
        return;
    collected = true;
    // Subscribers run with collected already set, before the sound, the effect and the
    // deactivation.
    Collected.Raise();
    PlaySound(collectSound, volume);
    SpawnEffect(N::kKeyCollectEffect, get_transform()->get_position());
    Deactivate();
}

void HealthPickup::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (!IsPlayer(other) || collected)
        return;
    Ref<LevelSession> session = LevelSession::get_instance();
    if (session->IsHealthFull())
        return;
    // Chosen from the hit points before Heal changes them: 2 or more plays healSound, 1 plays
    // lowHealthSound.
    PlaySound(session->get_HitPoints() >= 2 ? healSound : lowHealthSound, volume);
    collected = true;
    session->Heal();
    get_ownerGameObject()->SetActive(false);
}

void ChargePickup::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (!IsPlayer(other) || collected)
        return;
    Ref<LevelSession> session = LevelSession::get_instance();
    if (session->AreChargesFull())
        return;
    collected = true;
    // Read before the refill, since the sound depends on the old count. With 0 charges the empty
    // sound plays at 1.0 and ignores the pickup's own volume.
    const int32_t charges = session->get_Charges();
    if (charges >= 1)
        PlaySound(refillSound, volume);
    else if (charges == 0)
        PlaySound(emptyRefillSound, 1.0F);
    session->RefillCharges();
    get_ownerGameObject()->SetActive(false);
}

void ChargeRespawner::SetActivated(bool on)
{
    // The loop is started and stopped by the same name, which is how StopCoroutine finds it.
    Ref<System::String> loop = Durnex::NewString(N::kRespawnLoop);
    if (!on)
    {
        running = false;
        StopCoroutine(loop);
        return;
    }
    running = true;
    // Only a first spawn happens at once; otherwise the loop decides after its first interval.
    if (LevelSession::get_instance()->get_Charges() == 0 && !spawnedOnce)
    {
        SpawnPickup();
        spawnedOnce = true;
    }
    StartCoroutine(loop);
}

Durnex::Enumerator ChargeRespawner::RespawnLoop()
{
    while (running)
    {
        co_yield Durnex::New<E::WaitForSeconds>(interval);
        if (LevelSession::get_instance()->get_Charges() != 0)
            continue;
        if (!spawnedOnce)
        {
            spawnedOnce = true;
            SpawnPickup();
        }
        else if (lastPickup && lastPickup->collected)
        {
            // A replacement comes only once the last copy was collected, so an untouched refill is
            // not doubled.
            SpawnPickup();
        }
    }
}

void ChargeRespawner::SpawnPickup()
{
    if (!pickupPrefab)
        return;
    Ref<E::GameObject> copy = Durnex::As<E::GameObject>(
        E::Object::InstantiateAt(pickupPrefab, get_transform()->get_position(), E::Quaternion::get_identityRotation()));
    if (copy)
        lastPickup = copy->GetComponent<ChargePickup>();
}
