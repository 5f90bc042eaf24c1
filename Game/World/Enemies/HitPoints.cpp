/*
 * Counts an object's hit points down and carries out what a hit or a death brings with it. Start
 * gathers the renderer, drops and health bar that later hits rely on. TakeDamage then takes either
 * the hit or the death path, and both play a sound, spawn an effect and raise a static event. The
 * death path ends in the virtual Die, where derived classes add their own steps. CachePlayer is a
 * separate service that fills playerController.
 */
#include "Game/World/Enemies/HitPoints.h"
#include <algorithm>
#include "Game/Core/EffectPool.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "Game/Player/PlayerController.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void()> HitPoints::Damaged;
Durnex::Event<void()> HitPoints::Died;

HitPoints::HitPoints()
{
    dropSpawner = Durnex::New<DropSpawner>();
}

void HitPoints::Start()
{
    flashRenderer = GetComponentInSelfOrChildren<E::Renderer>();
    // Kept so that FlashRoutine can put it back after the flash.
    if (flashOnHit && flashRenderer)
        normalMaterial = flashRenderer->get_sharedMaterial();
    if (dropCodes && dropCodes->get_Length() > 0)
    {
        // The spawner gets its own array, so changes it makes there leave dropCodes as they were.
        Ref<Durnex::Array<int32_t>> copy = Durnex::Array<int32_t>::New(dropCodes->get_Length());
        std::copy(dropCodes->begin(), dropCodes->end(), copy->begin());
        dropSpawner->codes = copy;
        dropSpawner->Prepare();
        dropSpawner->CreateInstances();
    }
    if (showHealthBar)
        CreateHealthBar();
}

void HitPoints::TakeDamage(int32_t amount)
{
    // A further hit after death is ignored, so drops and Died do not repeat. Example: 3 points hit
    // for 2 leave 1; another 2 gives -1 and death; a third hit returns here.
    if (hitPoints < 1)
        return;
    hitPoints -= amount;
    if (hitPoints <= 0)
    {
        if (dropCodes && dropCodes->get_Length() > 0)
            dropSpawner->SpawnAt(get_transform()->get_position());
        Died.Raise();
        Play(deathSound);
        SpawnEffect(deathEffect);
        // Last on this path because it may destroy the object whose position the drops, sound and
        // effect use.
        Die();
    }
    else
    {
        if (flashOnHit)
            StartCoroutine(Durnex::NewString(N::kFlashRoutine));
        Damaged.Raise();
        Play(hitSound);
        SpawnEffect(hitEffect);
    }
    if (showHealthBar)
        UpdateHealthBar();
}

void HitPoints::Play(const Ref<E::AudioClip>& clip)
{
    if (clip)
        SoundEffects::get_instance()->PlayLooped(clip, false, get_transform()->get_position(), soundVolume);
}

void HitPoints::SpawnEffect(const Ref<System::String>& name)
{
    if (name && name->get_Length() > 0)
        EffectPool::get_instance()->Spawn(name, get_transform()->get_position(), E::Quaternion::get_identityRotation());
}

Durnex::Enumerator HitPoints::FlashRoutine()
{
    if (!flashRenderer || !flashMaterial)
        co_return;
    Ref<System::String> property = Durnex::NewString(N::kFlashAmountProperty);
    float flashAmount = 1.0F;
    flashRenderer->set_material(flashMaterial);
    flashMaterial->SetFloat(property, 1.0F);
    co_yield Durnex::New<E::WaitForSeconds>(kFullFlashSeconds);
    while (flashAmount > 0.0F)
    {
        // Takes flashFadeTime seconds from full to zero: with 0.5 and frames of 0.1 seconds, each
        // frame removes 0.2. The last step can overshoot, hence the clamp below.
        flashAmount -= E::Time::get_deltaTime() / flashFadeTime;
        flashMaterial->SetFloat(property, std::max(flashAmount, 0.0F));
        co_yield nullptr;
    }
    flashRenderer->set_material(normalMaterial);
}

// The session's player may be a game object or a component on one; both are reduced to the game
// object before the controller is looked up. If neither fits, playerController becomes null.
void HitPoints::CachePlayer()
{
    Ref<System::Object> player = LevelSession::get_instance()->get_Player();
    Ref<E::GameObject> holder = Durnex::As<E::GameObject>(player);
    if (!holder)
        if (Ref<E::Component> component = Durnex::As<E::Component>(player))
            holder = component->get_ownerGameObject();
    playerController = holder ? holder->GetComponent<PlayerController>() : nullptr;
}

void HitPoints::Die()
{
    if (destroyOnDeath)
    {
        // Sent before the destroy request, so scripts on this object can still react.
        SendMessage(Durnex::NewString(N::kOnHitPointsDestroyed), E::SendMessageOptions::DontRequireReceiver);
        E::Object::Destroy(get_ownerGameObject());
    }
    else
    {
        SendMessage(Durnex::NewString(N::kOnHitPointsDepleted), E::SendMessageOptions::DontRequireReceiver);
    }
}

void HitPoints::CreateHealthBar()
{
    Ref<E::GameObject> prefab = Durnex::As<E::GameObject>(E::Resources::Load(Durnex::NewString(N::kHealthBarPrefab)));
    if (!prefab)
        return;
    Ref<E::GameObject> copy = Durnex::As<E::GameObject>(E::Object::InstantiateCopy(prefab));
    if (!copy)
        return;
    copy->get_transform()->SetParent(get_transform());
    Ref<E::BoxCollider2D> box = GetComponent<E::BoxCollider2D>();
    // A box of height 2 puts the bar 1 plus kHealthBarLift above the origin; without a box only
    // the lift remains.
    const float halfHeight = box ? box->get_size().y * 0.5F : 0.0F;
    copy->get_transform()->set_localPosition(E::Vector3{0.0F, halfHeight + kHealthBarLift, 0.0F});
    healthBar = copy->GetComponent<HealthBar>();
    // The full bar equals the hit points at creation, so this has to happen before the first
    // damage.
    if (healthBar)
        healthBar->maxHitPoints = hitPoints;
}

void HitPoints::UpdateHealthBar()
{
    // Stays null when the prefab did not load or has no HealthBar; damage then goes on without a
    // bar.
    if (healthBar)
        healthBar->Decrease();
}
