/*
 * Stateless steps that enemy scripts call with their own parts and keep no data between calls. The
 * animation helpers accept a null animator and then do nothing. For detection, a caller passes a
 * front point to TargetAhead, which adds the enemy's range, band height and mask and leaves the
 * ray tests to RaysAhead. Firing and turning act directly on the projectile or body handed in, and
 * coroutines are addressed by name on their owner.
 */
#include "Game/World/Enemies/EnemySupport.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"

using Durnex::Ref;
namespace E = OrvelEngine;
using Vector2 = E::Vector2;
using Vector3 = E::Vector3;

namespace EnemySupport
{
void PlayKept(const Ref<SpriteAnimator>& animator, const char* name)
{
    // Looping play keeps an animation that is already current.
    if (animator)
        animator->Play(Durnex::NewString(name), true, 0);
}

void PlayFromStart(const Ref<SpriteAnimator>& animator, const char* name)
{
    if (animator)
        animator->Play(Durnex::NewString(name), false, 0);
}

void StopAnimation(const Ref<SpriteAnimator>& animator)
{
    if (animator)
        animator->Stop();
}

void ShowActive(const Ref<SpriteAnimator>& animator, bool on)
{
    if (on)
        PlayKept(animator, GameNames::kIdleAnimation);
    else
        StopAnimation(animator);
}

Vector3 FrontPoint(const FacingBody2D& body)
{
    const Vector3 position = body.cachedTransform->get_position();
    // Any facing other than 1 counts as left: at x 5 with half width 0.5, facing -1 gives 4.5.
    const float side = body.facing == 1 ? 1.0F : -1.0F;
    return Vector3{position.x + side * body.halfWidth, position.y, position.z};
}

bool RaysAhead(Vector3 front, int32_t facing, float range, float bandHeight, int32_t mask)
{
    const Vector2 direction{static_cast<float>(facing), 0.0F};
    // With a front y of 2 and a band height of 1.5 the rays run at 2.75 and 1.25.
    const float half = bandHeight * 0.5F;
    if (E::Physics2D::Raycast(Vector2{front.x, front.y + half}, direction, range, mask))
        return true;
    return static_cast<bool>(E::Physics2D::Raycast(Vector2{front.x, front.y - half}, direction, range, mask));
}

bool TargetAhead(const EnemyBase& enemy, Vector3 front, const FacingBody2D& body)
{
    return RaysAhead(front, body.facing, enemy.range, enemy.rangeHeight, enemy.targetMask.m_Mask);
}

Vector3 MirroredX(Vector3 point, Vector3 about)
{
    // Subtracting twice the offset lands on the other side: x 3 about x 1 gives 3 - 4 = -1, while
    // y and z stay.
    return point - Vector3{2.0F * (point.x - about.x), 0.0F, 0.0F};
}

void RestartRoutine(E::DurnexBehaviour& owner, const char* name)
{
    Ref<System::String> routine = Durnex::NewString(name);
    // Without the stop, an earlier run would go on beside the new one.
    owner.StopCoroutine(routine);
    owner.StartCoroutine(routine);
}

void SwitchRoutine(E::DurnexBehaviour& owner, const char* name, bool on)
{
    Ref<System::String> routine = Durnex::NewString(name);
    if (on)
        owner.StartCoroutine(routine);
    else
        owner.StopCoroutine(routine);
}

bool HasProjectileBody(const Ref<E::GameObject>& prefab)
{
    return prefab && prefab->GetComponent<BallisticProjectile>();
}

Ref<E::GameObject> Fire(const Ref<E::GameObject>& prefab, Vector3 position, bool setFacing, int32_t facing)
{
    Ref<E::GameObject> clone =
        Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, position, E::Quaternion::get_identityRotation()));
    // With setFacing the prefab must carry a BallisticProjectile, because the component is used
    // unchecked; HasProjectileBody answers that beforehand.
    if (setFacing && clone)
        clone->GetComponent<BallisticProjectile>()->facing = facing;
    return clone;
}

void TurnTowardPlayer(PhysicsBody2D& body, const Ref<E::Transform>& player)
{
    // A hero destroyed by another script: the body keeps its facing.
    if (!player)
        return;
    const float playerX = player->get_position().x;
    const float ownX = body.cachedTransform->get_position().x;
    // Equal x matches neither case, so a body level with the player does not flip back and forth.
    if ((playerX > ownX && body.facing == -1) || (playerX < ownX && body.facing == 1))
        body.Turn();
}
} // namespace EnemySupport
