/*
 * Drives three independent level behaviours, with their timing held in coroutines started by name.
 * HazardZone passes trigger reports through one filter before raising its hit event. CycleTrap
 * switches collider and animation together through SetTrapActive, both from its cycle and when it
 * is deactivated. UprightCollider rechecks its sprite's tilt at the end of each frame while its
 * watch runs.
 */
#include "Game/World/Enemies/Hazards.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void()> HazardZone::PlayerHit;

// ---- HazardZone -----------------------------------------------------------------------------
bool HazardZone::PlayerAlive()
{
    return LevelSession::get_instance()->get_HitPoints() >= 1;
}

bool HazardZone::Accepts(const Ref<E::Collider2D>& other)
{
    // The null test must precede CompareTag; ready is false while a cooldown runs.
    return !m_Spent && other && other->CompareTag(Durnex::NewString(N::kPlayerTag)) && !suppressed && ready;
}

void HazardZone::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (!Accepts(other))
        return;
    if (PlayerAlive())
        PlayerHit.Raise();
    // Stands outside the alive check, so contact with a dead player still uses up the zone.
    if (destroyOnContact)
    {
        m_Spent = true;
        SendMessage(Durnex::NewString(N::kOnHazardSpent), E::SendMessageOptions::DontRequireReceiver);
        E::Object::Destroy(get_ownerGameObject());
    }
}

// Raises the event again at each stay report while the overlap lasts; clearing ready through
// RestartCooldown is what spaces the hits.
void HazardZone::OnTriggerStay2D(Ref<E::Collider2D> other)
{
    if (Accepts(other) && PlayerAlive())
        PlayerHit.Raise();
}

void HazardZone::RestartCooldown()
{
    // A repeated call starts the wait over: with a cooldown of 0.7, calls at 0 and 0.5 seconds
    // make the zone ready at about 1.2.
    ready = false;
    EnemySupport::RestartRoutine(*this, N::kCooldownRoutine);
}

Durnex::Enumerator HazardZone::CooldownRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(cooldown);
    ready = true;
}

// ---- CycleTrap ------------------------------------------------------------------------------
void CycleTrap::SetUp()
{
    trapCollider = GetComponentInSelfOrChildren<E::BoxCollider2D>();
    animator = GetComponent<SpriteAnimator>();
    // The trap starts harmless until the cycle first switches it on. SetTrapActive uses the
    // collider and animator unchecked, so SetUp must have found both.
    trapCollider->set_enabled(false);
}

void CycleTrap::SetActivated(bool on)
{
    cycling = on;
    Ref<System::String> routine = Durnex::NewString(N::kCycleRoutine);
    if (on)
    {
        StartCoroutine(routine);
        return;
    }
    StopCoroutine(routine);
    // The coroutine may be stopped in its on phase, which would otherwise leave the collider
    // enabled.
    SetTrapActive(false);
}

void CycleTrap::SetTrapActive(bool on)
{
    trapCollider->set_enabled(on);
    if (on)
    {
        SoundEffects::get_instance()->PlayAtZero(activeSound, volume);
        animator->Play(Durnex::NewString(N::kActiveAnimation), false, 0);
    }
    else
    {
        animator->Play(Durnex::NewString(N::kInactiveAnimation), false, 0);
    }
}

Durnex::Enumerator CycleTrap::CycleRoutine()
{
    // This delay runs once per activation. With delays of 1, 2 and 3 seconds the trap goes on at
    // 1, off at 3 and on again just after 6.
    co_yield Durnex::New<E::WaitForSeconds>(initialDelay);
    while (cycling)
    {
        SetTrapActive(true);
        co_yield Durnex::New<E::WaitForSeconds>(onTime);
        SetTrapActive(false);
        co_yield Durnex::New<E::WaitForSeconds>(offTime);
        co_yield nullptr;
    }
}

void CycleTrap::React()
{
    EnemySupport::RestartRoutine(*this, N::kReactRoutine);
}

Durnex::Enumerator CycleTrap::ReactRoutine()
{
    // Waiting lets React start after an animation that the cycle began earlier in the same frame.
    co_yield Durnex::New<E::WaitForEndOfFrame>();
    animator->Play(Durnex::NewString(N::kReactAnimation), true, 0);
}

// ---- UprightCollider ------------------------------------------------------------------------
void UprightCollider::Start()
{
    graphics = get_transform()->Find(Durnex::NewString(N::kGraphicsChild));
    Ref<Durnex::Array<Ref<E::Collider2D>>> colliders = GetComponentsInSelfAndChildren<E::Collider2D>();
    // The loop ends at the first match; at least one collider must not be a box, because the
    // result is used unchecked below.
    for (int32_t i = 0; i < colliders->Length() && !platformCollider; ++i)
        if (!Durnex::As<E::BoxCollider2D>((*colliders)[i]))
            platformCollider = (*colliders)[i];
    Ref<E::Transform> holder = platformCollider->get_transform();
    holder->set_position(holder->get_position() + E::Vector3{0.0F, 0.25F, 0.0F});
}

void UprightCollider::SetActivated(bool on)
{
    EnemySupport::SwitchRoutine(*this, N::kUprightWatch, on);
}

Durnex::Enumerator UprightCollider::UprightWatch()
{
    while (true)
    {
        co_yield Durnex::New<E::WaitForEndOfFrame>();
        // For a unit axis this is 1 upright, -1 upside down and 0 on its side; a tilt of 10
        // degrees gives about 0.985 and disables the collider.
        const float upY = graphics->get_upAxis().y;
        platformCollider->set_enabled(upY >= 1.0F || upY <= -1.0F);
    }
}
