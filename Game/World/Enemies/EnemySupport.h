#pragma once
// Steps the enemy types share: their animations (kept when already
// playing, or played from the start), the point at the front of a body and
// the two detection rays ahead of it, the parts a walker finds on its
// object, firing a projectile prefab, a body's turn toward the player
// behind it, and a named coroutine restarted or switched on and off.
#include "Game/Player/SpriteAnimator.h"
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

namespace EnemySupport
{
// Straight down: the direction of the ground probes.
inline const OrvelEngine::Vector2 kDown{0.0F, -1.0F};

// A pause of that many seconds for an enemy's coroutine to yield.
inline Durnex::Ref<OrvelEngine::YieldDirective> Wait(float seconds)
{
    return Durnex::New<OrvelEngine::WaitForSeconds>(seconds);
}

// Plays the named animation unless it is already the current one.
void PlayKept(const Durnex::Ref<SpriteAnimator>& animator, const char* name);
// Plays the named animation from its first frame.
void PlayFromStart(const Durnex::Ref<SpriteAnimator>& animator, const char* name);
void StopAnimation(const Durnex::Ref<SpriteAnimator>& animator);
// Idle (kept) when `on`, stopped when not: an enemy switched on or off, or
// the end and start of a stun.
void ShowActive(const Durnex::Ref<SpriteAnimator>& animator, bool on);

// The body's position moved by its half width in its facing.
OrvelEngine::Vector3 FrontPoint(const FacingBody2D& body);
// Two rays along the facing from `front` raised and lowered by half the
// band height; true when either meets a collider of the mask (upper first).
bool RaysAhead(OrvelEngine::Vector3 front, int32_t facing, float range, float bandHeight, int32_t mask);
// The enemy's detection from `front` along the walker's facing: its
// range, band height and target mask.
bool TargetAhead(const EnemyBase& enemy, OrvelEngine::Vector3 front, const FacingBody2D& body);
// `point` mirrored about `about` in x: a muzzle moved to the other side.
OrvelEngine::Vector3 MirroredX(OrvelEngine::Vector3 point, OrvelEngine::Vector3 about);

// A copy of the prefab at `position`; when `setFacing`, its projectile's
// facing is set (its graphics are not turned).
Durnex::Ref<OrvelEngine::GameObject> Fire(const Durnex::Ref<OrvelEngine::GameObject>& prefab,
                                          OrvelEngine::Vector3 position, bool setFacing, int32_t facing);
// Whether the prefab carries a BallisticProjectile.
bool HasProjectileBody(const Durnex::Ref<OrvelEngine::GameObject>& prefab);

// A walker's parts on its own object: its facing body, its physics body
// and its animator.
template<class Walker>
void FindWalkerParts(Walker& walker)
{
    walker.facingBody = walker.template GetComponent<FacingBody2D>();
    walker.body = walker.template GetComponent<PhysicsBody2D>();
    walker.animator = walker.template GetComponent<SpriteAnimator>();
}

// The behaviour's coroutine of that name started anew (a running one
// stopped first).
void RestartRoutine(OrvelEngine::DurnexBehaviour& owner, const char* name);
// The behaviour's coroutine of that name started when `on`, else stopped.
void SwitchRoutine(OrvelEngine::DurnexBehaviour& owner, const char* name, bool on);

// Turns the body when the player stands behind it.
void TurnTowardPlayer(PhysicsBody2D& body, const Durnex::Ref<OrvelEngine::Transform>& player);
} // namespace EnemySupport
