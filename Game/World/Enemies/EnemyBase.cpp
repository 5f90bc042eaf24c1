/*
 * Drives an enemy's attack cycle with three coroutines. The watch routine polls each frame and
 * calls TryAttack while the enemy is ready and not held; Attack goes through delay, wind-up and
 * strikes; the recover routine ends the cycle by setting ready again. The On... methods report
 * each phase as an optional message to the enemy's own object.
 */
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/PlayerLookup.h"
#include "Game/View/MaterialFlash.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

Durnex::Event<void()> EnemyBase::PlayerHit;

// Creates the string on first use and returns the stored one after that. The text is ignored once
// the slot is filled, so each routine name needs its own slot.
const Ref<System::String>& EnemyBase::Name(Ref<System::String>& slot, const char* text)
{
    if (slot.Get() == nullptr)
        slot = Durnex::NewString(text);
    return slot;
}

Ref<E::Transform> EnemyBase::SessionPlayer()
{
    return RegisteredPlayerTransform();
}

void EnemyBase::SetActivated(bool on)
{
    // The hook runs before the field changes, so active still holds the old value inside it. Hold
    // follows the same order.
    OnActiveChanged(on);
    active = on;
    if (on)
        StartCoroutine(Name(m_WatchName, N::kWatchRoutine));
    else
        StopCoroutine(Name(m_WatchName, N::kWatchRoutine));
}

void EnemyBase::Hold(bool on)
{
    OnHeldChanged(on);
    held = on;
    if (on)
    {
        StopCoroutine(Name(m_RecoverName, N::kRecoverRoutine));
        StopCoroutine(Name(m_AttackName, N::kAttackRoutine));
    }
    else
    {
        // Hold(true) may have stopped an attack after it cleared ready, and the stopped recover
        // routine can no longer set it. Without this line the enemy would never attack again.
        ready = true;
        state = EnemyAttackState::Idle;
    }
}

void EnemyBase::TryAttack()
{
    if (LevelSession::get_instance()->IsDead())
        return;
    if (!attackWithoutTarget && !ShouldAttack())
        return;
    StartCoroutine(Name(m_AttackName, N::kAttackRoutine));
}

void EnemyBase::ResetState()
{
    state = EnemyAttackState::Idle;
    held = false;
}

void EnemyBase::Notify(bool enabled, const char* message)
{
    if (enabled)
        SendMessage(Durnex::NewString(message), E::SendMessageOptions::DontRequireReceiver);
}

void EnemyBase::OnAttackStart() { Notify(sendAttackStart, N::kEnemyAttackStart); }
void EnemyBase::OnWindUp() { Notify(sendWindUp, N::kEnemyWindUp); }
void EnemyBase::OnStrike() { Notify(sendStrike, N::kEnemyStrike); }
void EnemyBase::OnRecover() { Notify(sendRecover, N::kEnemyRecover); }
void EnemyBase::OnReady() { Notify(sendReady, N::kEnemyReady); }

Durnex::Enumerator EnemyBase::WatchRoutine()
{
    while (true)
    {
        if (ready && !held)
            TryAttack();
        co_yield nullptr;
    }
}

Durnex::Enumerator EnemyBase::Attack()
{
    // Cleared first, so the watch routine does not start a second attack during this one.
    ready = false;
    OnAttackStart();
    if (useStartDelay)
    {
        state = EnemyAttackState::Idle;
        co_yield Durnex::New<E::WaitForSeconds>(startDelay);
    }
    OnWindUp();
    if (useWindUp)
    {
        state = EnemyAttackState::WindUp;
        co_yield Durnex::New<E::WaitForSeconds>(windUpTime);
    }
    // Started before the strikes, so the cooldown runs alongside them. With cooldown = 3 and three
    // strikes 0.5 s apart, the strikes end at 1.5 s and OnRecover comes at 3 s.
    StartCoroutine(Name(m_RecoverName, N::kRecoverRoutine));
    strikeIndex = 1;
    if (repeatStrikes && strikeCount >= 1)
    {
        for (int32_t strike = 0; strike < strikeCount; ++strike)
        {
            OnStrike();
            state = EnemyAttackState::Striking;
            co_yield Durnex::New<E::WaitForSeconds>(strikeInterval);
            // Counts from 1: during the third strike it reads 3, and after three strikes it is
            // left at 4.
            strikeIndex += 1;
        }
    }
    else if (!dead)
    {
        OnStrike();
        state = EnemyAttackState::Striking;
    }
}

Durnex::Enumerator EnemyBase::RecoverRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(cooldown);
    OnRecover();
    state = EnemyAttackState::Recovering;
    if (useRecoverTime)
        co_yield Durnex::New<E::WaitForSeconds>(recoverTime);
    OnReady();
    ready = true;
    state = EnemyAttackState::Idle;
}

void EnemyBase::ShowRange()
{
    if (rangeMarker == RangeMarkerShape::Circle)
    {
        Ref<E::GameObject> sphere = E::GameObject::CreatePrimitive(E::PrimitiveType::Sphere);
        Ref<OverlayFlash> flash = sphere->AddComponent<OverlayFlash>();
        flash->set_Length(range);
        flash->target = get_transform();
        // The range is a radius, so the scale is twice that, and zero depth flattens the sphere to
        // a disc.
        sphere->get_transform()->set_localScale(E::Vector3{2.0F * range, 2.0F * range, 0.0F});
    }
    else if (rangeMarker == RangeMarkerShape::Box)
    {
        Ref<E::GameObject> quad = E::GameObject::CreatePrimitive(E::PrimitiveType::Quad);
        Ref<AreaFlash> flash = quad->AddComponent<AreaFlash>();
        flash->set_Length(range);
        flash->set_Thickness(rangeHeight);
        flash->target = get_transform();
    }
}
