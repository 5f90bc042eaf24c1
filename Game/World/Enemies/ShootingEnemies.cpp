/*
 * Turns the attack hooks of EnemyBase into projectile shots. Each Start resets the base state and
 * then looks up the muzzle and the other parts that the later hooks rely on. ShouldAttack decides
 * whether an attack may begin, and OnStrike spawns the projectile through EnemySupport. The two
 * moving enemies halt at the wind-up and get their speed back afterwards, the flyer through a
 * timed coroutine and the walker in OnRecover.
 */
#include "Game/World/Enemies/ShootingEnemies.h"
#include <cmath>
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
namespace S = EnemySupport;
using Vector2 = E::Vector2;
using Vector3 = E::Vector3;

namespace
{
Ref<E::Transform> MuzzleOf(E::Component& component)
{
    return component.get_transform()->Find(Durnex::NewString(N::kMuzzleChild));
}
} // namespace

// ---- TriggeredShooter -----------------------------------------------------------------------
void TriggeredShooter::Start()
{
    rangeHeight = 0.5F;
    ResetState();
    muzzle = MuzzleOf(*this);
    prefabHasBody = S::HasProjectileBody(projectilePrefab);
}

void TriggeredShooter::OnStrike()
{
    EnemyBase::OnStrike();
    S::Fire(projectilePrefab, muzzle->get_position(), prefabHasBody, static_cast<int32_t>(std::floor(direction)));
}

void TriggeredShooter::TriggerLeft()
{
    // A side that is not enabled changes nothing: the flag and the last direction stay as they
    // were.
    if (!fireLeft)
        return;
    triggered = true;
    direction = -1.0F;
    StartCoroutine(Durnex::NewString(N::kTriggerRoutine));
}

void TriggeredShooter::TriggerRight()
{
    if (!fireRight)
        return;
    triggered = true;
    direction = 1.0F;
    StartCoroutine(Durnex::NewString(N::kTriggerRoutine));
}

Durnex::Enumerator TriggeredShooter::TriggerRoutine()
{
    // The flag is cleared only after this yield; without it ShouldAttack would have no frame in
    // which to return true.
    co_yield nullptr;
    triggered = false;
}

// ---- DirectionalShooter ---------------------------------------------------------------------
void DirectionalShooter::Start()
{
    // Replaces whatever value the object held, so the two rays of ShouldAttack start 0.25 above
    // and 0.25 below the centre.
    rangeHeight = 0.5F;
    ResetState();
    muzzle = MuzzleOf(*this);
    prefabHasBody = S::HasProjectileBody(projectilePrefab);
    CachePlayer();
}

void DirectionalShooter::CachePlayer()
{
    player = SessionPlayer();
}

// Keeps the result in aim, which both ShouldAttack and OnStrike read straight after calling this.
void DirectionalShooter::UpdateAim()
{
    switch (fireDirection)
    {
    case FireDirection::Up: aim = Vector2{0.0F, 1.0F}; break;
    case FireDirection::Down: aim = Vector2{0.0F, -1.0F}; break;
    case FireDirection::Left: aim = Vector2{-1.0F, 0.0F}; break;
    case FireDirection::Right: aim = Vector2{1.0F, 0.0F}; break;
    case FireDirection::TowardPlayer:
        // A hero destroyed while aimed at leaves the last aim as it was.
        if (!player)
            break;
        // The test is strictly greater, so a player at exactly the same x is aimed at to the left.
        aim = player->get_position().x > get_transform()->get_position().x ? Vector2{1.0F, 0.0F} : Vector2{-1.0F, 0.0F};
        break;
    default: aim = Vector2{0.0F, 0.0F}; break;
    }
}

// One hit on either ray is enough, and the second is cast only when the first misses. With the
// centre at y 3 and rangeHeight 0.5 they start at 3.25 and 2.75.
bool DirectionalShooter::ShouldAttack()
{
    const Vector3 position = get_transform()->get_position();
    const float half = rangeHeight * 0.5F;
    UpdateAim();
    if (E::Physics2D::Raycast(Vector2{position.x, position.y + half}, aim, range, targetMask.m_Mask))
        return true;
    return static_cast<bool>(E::Physics2D::Raycast(Vector2{position.x, position.y - half}, aim, range, targetMask.m_Mask));
}

void DirectionalShooter::OnStrike()
{
    EnemyBase::OnStrike();
    const Vector3 at = muzzle->get_position();
    // Aimed afresh, because the player may have changed sides since ShouldAttack last ran.
    UpdateAim();
    // Only the horizontal part of the aim is passed on as the facing: -1 for left, 1 for right and
    // 0 for up or down.
    S::Fire(projectilePrefab, at, prefabHasBody, static_cast<int32_t>(std::floor(aim.x)));
}

// ---- FlyingShooter --------------------------------------------------------------------------
void FlyingShooter::Start()
{
    ResetState();
    muzzle = MuzzleOf(*this);
    flyer = GetComponent<HomingFlyer>();
    animator = GetComponent<SpriteAnimator>();
}

// The muzzle's own position serves for direction 1; any other value takes the point mirrored about
// the enemy's position, so the muzzle child itself never has to move.
Vector3 FlyingShooter::SpawnPoint()
{
    const Vector3 at = muzzle->get_position();
    if (flyer->DirectionToPlayer() == 1)
        return at;
    return S::MirroredX(at, get_transform()->get_position());
}

bool FlyingShooter::ShouldAttack()
{
    const Vector3 position = get_transform()->get_position();
    return static_cast<bool>(E::Physics2D::OverlapCircle(Vector2{position.x, position.y}, range, targetMask.m_Mask));
}

void FlyingShooter::OnActiveChanged(bool on)
{
    if (on)
        S::PlayKept(animator, N::kIdleAnimation);
    else
        S::StopAnimation(animator);
}

void FlyingShooter::OnAttackStart()
{
    EnemyBase::OnAttackStart();
    S::PlayKept(animator, N::kIdleAnimation);
}

void FlyingShooter::OnWindUp()
{
    EnemyBase::OnWindUp();
    // Only speed is cleared; savedSpeed stays untouched because ResumeRoutine restores from it.
    flyer->speed = 0.0F;
    S::PlayFromStart(animator, N::kReadyAnimation);
}

void FlyingShooter::OnStrike()
{
    EnemyBase::OnStrike();
    S::Fire(projectilePrefab, SpawnPoint(), false, 0);
    // While held is set no resume is started here, so the flyer keeps the zero speed from the
    // wind-up.
    if (!held)
        StartCoroutine(Durnex::NewString(N::kResumeRoutine));
    S::PlayFromStart(animator, N::kAttackAnimation);
}

void FlyingShooter::OnRecover()
{
    EnemyBase::OnRecover();
    S::PlayKept(animator, N::kIdleAnimation);
}

Durnex::Enumerator FlyingShooter::ResumeRoutine()
{
    // The pause starts at the strike, so the flyer hovers for recoverTime seconds after its shot.
    co_yield Durnex::New<E::WaitForSeconds>(recoverTime);
    flyer->speed = flyer->savedSpeed;
}

void FlyingShooter::OnStunned(bool stunned)
{
    S::ShowActive(animator, !stunned);
}

// Only the player's arrival matters: it shows the idle animation and starts the watch routine,
// while his leaving is ignored here.
void FlyingShooter::OnPlayerNear(bool near)
{
    if (!near)
        return;
    S::PlayKept(animator, N::kIdleAnimation);
    StartCoroutine(Durnex::NewString(N::kWatchRoutine));
}

// ---- WalkingShooter -------------------------------------------------------------------------
void WalkingShooter::Start()
{
    ResetState();
    muzzle = MuzzleOf(*this);
    prefabHasBody = S::HasProjectileBody(projectilePrefab);
    // The later hooks use facingBody without a check, so it has to be found here; body may be
    // empty and is tested before each use.
    S::FindWalkerParts(*this);
}

Vector3 WalkingShooter::FrontPoint()
{
    return S::FrontPoint(*facingBody);
}

Vector3 WalkingShooter::SpawnPoint()
{
    const Vector3 at = muzzle->get_position();
    if (facingBody->facing == 1)
        return at;
    return S::MirroredX(at, get_transform()->get_position());
}

bool WalkingShooter::ShouldAttack()
{
    return S::TargetAhead(*this, FrontPoint(), *facingBody);
}

void WalkingShooter::OnActiveChanged(bool on)
{
    // An enemy that attacks without a target shows the ready pose from the moment it is activated.
    if (on)
        S::PlayKept(animator, attackWithoutTarget ? N::kReadyAnimation : N::kIdleAnimation);
    else
        S::StopAnimation(animator);
}

void WalkingShooter::OnAttackStart()
{
    EnemyBase::OnAttackStart();
    S::PlayKept(animator, N::kIdleAnimation);
}

void WalkingShooter::OnWindUp()
{
    EnemyBase::OnWindUp();
    // Without a PhysicsBody2D there is no velocity to clear, and the enemy shoots all the same.
    if (body)
        body->SetVelocityX(0.0F);
    S::PlayFromStart(animator, N::kReadyAnimation);
}

void WalkingShooter::OnStrike()
{
    EnemyBase::OnStrike();
    S::Fire(projectilePrefab, SpawnPoint(), prefabHasBody, facingBody->facing);
    S::PlayFromStart(animator, N::kAttackAnimation);
}

void WalkingShooter::OnRecover()
{
    EnemyBase::OnRecover();
    if (active)
        S::PlayKept(animator, N::kIdleAnimation);
    // The walk resumes even when the enemy is no longer active; only the animation depends on
    // that. The facing is read now, so a moveSpeed of 2 gives -2 when the body faces left.
    if (body)
        body->SetVelocityX(body->moveSpeed * static_cast<float>(body->facing));
}

void WalkingShooter::OnStunned(bool stunned)
{
    S::ShowActive(animator, !stunned);
}
