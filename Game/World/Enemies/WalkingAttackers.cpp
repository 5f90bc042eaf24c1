/*
 * Maps the phases of the EnemyBase attack cycle to velocities and animations for three walkers.
 * Each Start finds the walker parts, and the hooks then write to body and read the facing from
 * facingBody, so both must be present. Velocities set in one hook last until a later hook or
 * coroutine replaces them. OnReady closes the cycle by giving back the walking speed in the
 * current facing.
 */
#include "Game/World/Enemies/WalkingAttackers.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
namespace S = EnemySupport;
using Vector3 = E::Vector3;

namespace
{
float Facing(const Ref<FacingBody2D>& body)
{
    return static_cast<float>(body->facing);
}

void PlaySound(const Ref<E::AudioClip>& clip, float volume)
{
    // An empty clip simply means no sound.
    if (clip)
        SoundEffects::get_instance()->PlayAtZero(clip, volume);
}
} // namespace

// ---- JumpingAttacker ------------------------------------------------------------------------
void JumpingAttacker::Start()
{
    ResetState();
    S::FindWalkerParts(*this);
    player = SessionPlayer();
}

Vector3 JumpingAttacker::FrontPoint() { return S::FrontPoint(*facingBody); }

bool JumpingAttacker::ShouldAttack()
{
    return S::TargetAhead(*this, FrontPoint(), *facingBody);
}

// Solves the throw that covers the offset to the player in aimTime seconds, which must not be
// zero. The flat part is distance over time; the vertical part adds half of gravity times the time
// to make up for the fall. For an offset of (4, 1), 1 s and gravity 10 the result is (4, 6):
// rising 6 and falling 5 ends 1 higher. The caller checks that the player exists.
Vector3 JumpingAttacker::AimVelocity()
{
    const Vector3 d = player->get_position() - get_transform()->get_position();
    const Vector3 flat{d.x, 0.0F, d.z};
    Vector3 v = flat.get_unitDirection() * (Vector3::LengthOf(flat) / aimTime);
    v.y = d.y / aimTime + aimTime * (body->gravity * 0.5F);
    return v;
}

void JumpingAttacker::OnActiveChanged(bool on) { S::ShowActive(animator, on); }
void JumpingAttacker::OnStunned(bool stunned) { S::ShowActive(animator, !stunned); }

void JumpingAttacker::OnAttackStart()
{
    EnemyBase::OnAttackStart();
    S::PlayKept(animator, N::kIdleAnimation);
}

void JumpingAttacker::OnWindUp()
{
    EnemyBase::OnWindUp();
    S::PlayKept(animator, N::kReadyAnimation);
    // Jump sets only the vertical velocity, so the forward speed needs its own call.
    body->Jump(hopHeight);
    body->SetVelocityX(hopSpeed * Facing(facingBody));
}

void JumpingAttacker::OnStrike()
{
    EnemyBase::OnStrike();
    PlaySound(leapSound, leapVolume);
    // A hero destroyed by another script leaves no one to aim at: the leap
    // goes the plain way, along the facing.
    if (aimAtPlayer && player)
    {
        // The aim is taken once, at the strike; a player who moves during the leap is not
        // followed.
        const Vector3 v = AimVelocity();
        body->SetVelocityX(v.x);
        body->SetVelocityY(v.y);
    }
    else
    {
        body->SetVelocityX(leapSpeed * Facing(facingBody));
        body->Jump(leapHeight);
    }
    S::PlayKept(animator, N::kAttackAnimation);
}

void JumpingAttacker::OnRecover()
{
    EnemyBase::OnRecover();
    // The turn comes before the stop, so the zero below has the last word on the horizontal speed.
    if (moveWithAttack)
        S::TurnTowardPlayer(*body, player);
    body->SetVelocityX(0.0F);
    S::PlayKept(animator, N::kIdleAnimation);
}

void JumpingAttacker::OnReady()
{
    EnemyBase::OnReady();
    body->SetVelocityX(body->moveSpeed * Facing(facingBody));
}

// ---- MeleeWalker ----------------------------------------------------------------------------
void MeleeWalker::Start()
{
    ResetState();
    S::FindWalkerParts(*this);
}

Vector3 MeleeWalker::FrontPoint() { return S::FrontPoint(*facingBody); }

bool MeleeWalker::ShouldAttack()
{
    return S::TargetAhead(*this, FrontPoint(), *facingBody);
}

void MeleeWalker::OnActiveChanged(bool on) { S::ShowActive(animator, on); }
void MeleeWalker::OnStunned(bool stunned) { S::ShowActive(animator, !stunned); }

void MeleeWalker::OnAttackStart()
{
    EnemyBase::OnAttackStart();
    S::PlayKept(animator, N::kIdleAnimation);
}

void MeleeWalker::OnWindUp()
{
    EnemyBase::OnWindUp();
    body->SetVelocityX(0.0F);
    S::PlayFromStart(animator, N::kReadyAnimation);
}

void MeleeWalker::OnStrike()
{
    EnemyBase::OnStrike();
    PlaySound(strikeSound, strikeVolume);
    if (moveWithAttack)
    {
        body->SetVelocityX(dashSpeed * Facing(facingBody));
        // The dash speed would last until OnRecover; this routine ends it earlier.
        S::RestartRoutine(*this, N::kResumeRoutine);
    }
    const char* const strikes[] = {N::kAttackAnimation, N::kAttack2Animation, N::kAttack3Animation};
    // strikeIndex counts from 1, so 2 picks the second animation. Any other value plays none,
    // though the sound and the dash have already happened.
    if (strikeIndex >= 1 && strikeIndex <= 3)
        S::PlayFromStart(animator, strikes[strikeIndex - 1]);
}

Durnex::Enumerator MeleeWalker::ResumeRoutine()
{
    // Repeated strikes dash for half the gap between them: a strikeInterval of 0.6 s stops the
    // walker after 0.3 s, leaving it still until the next strike. A single strike uses dashTime.
    co_yield Durnex::New<E::WaitForSeconds>(repeatStrikes ? strikeInterval * 0.5F : dashTime);
    body->SetVelocityX(0.0F);
}

void MeleeWalker::OnRecover()
{
    EnemyBase::OnRecover();
    S::PlayKept(animator, N::kIdleAnimation);
    if (moveWithAttack)
        body->SetVelocityX(0.0F);
}

void MeleeWalker::OnReady()
{
    EnemyBase::OnReady();
    body->SetVelocityX(body->moveSpeed * Facing(facingBody));
}

void MeleeWalker::StrikeHit()
{
    // The reach is tested again because the player may have stepped away since the strike began.
    // Nothing is raised once either the player or this enemy is dead.
    if (ShouldAttack() && !LevelSession::get_instance()->IsDead() && !dead)
        RaisePlayerHit();
}

// ---- ChargingWalker -------------------------------------------------------------------------
void ChargingWalker::Start()
{
    ResetState();
    S::FindWalkerParts(*this);
    player = SessionPlayer();
}

Vector3 ChargingWalker::FrontPoint() { return S::FrontPoint(*facingBody); }

bool ChargingWalker::ShouldAttack()
{
    return S::TargetAhead(*this, FrontPoint(), *facingBody);
}

void ChargingWalker::OnActiveChanged(bool on) { S::ShowActive(animator, on); }
void ChargingWalker::OnStunned(bool stunned) { S::ShowActive(animator, !stunned); }

void ChargingWalker::OnAttackStart()
{
    EnemyBase::OnAttackStart();
    S::PlayKept(animator, N::kIdleAnimation);
}

void ChargingWalker::OnWindUp()
{
    EnemyBase::OnWindUp();
    body->SetVelocityX(0.0F);
    S::PlayFromStart(animator, N::kReadyAnimation);
}

void ChargingWalker::OnStrike()
{
    EnemyBase::OnStrike();
    // The base hook has already run by now; only the animation, the charge and its sound are
    // dropped.
    if (LevelSession::get_instance()->IsDead() || dead)
        return;
    S::PlayKept(animator, N::kAttackAnimation);
    StartCoroutine(Durnex::NewString(N::kChargeRoutine));
    PlaySound(chargeSound, chargeVolume);
}

// Only sets the charge speed and, after the cooldown, may turn the walker. It does not stop the
// body, which keeps its speed until another hook changes it.
Durnex::Enumerator ChargingWalker::ChargeRoutine()
{
    body->SetVelocityX(chargeSpeed * Facing(facingBody));
    co_yield Durnex::New<E::WaitForSeconds>(cooldown);
    if (turnAfterCharge)
        S::TurnTowardPlayer(*body, player);
}

void ChargingWalker::OnRecover()
{
    EnemyBase::OnRecover();
    S::PlayKept(animator, N::kRunAnimation);
    // Not turned by the facing: the recovery always runs the same way.
    body->SetVelocityX(recoverSpeed);
}

void ChargingWalker::OnReady()
{
    EnemyBase::OnReady();
    body->SetVelocityX(body->moveSpeed * Facing(facingBody));
    // Ends the run animation that OnRecover started before the idle one is asked for.
    S::StopAnimation(animator);
    S::PlayKept(animator, N::kIdleAnimation);
}
