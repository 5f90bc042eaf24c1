/*
 * Gives enemies their facing, ground contact, movement and stuns. Awake measures the box, Start
 * settles the facing, and subclasses then call Step from their own routines. Step finds the
 * ground, applies gravity and moves the body; AfterMove corrects the landing and derives the
 * velocity again from the distance really covered. A stun blocks Step until its routine ends and
 * tells the object by message at both ends.
 */
#include "Game/World/Enemies/PhysicsBody2D.h"
#include <cmath>
#include "Game/GameNames.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Vector2 = E::Vector2;
using Vector3 = E::Vector3;

namespace
{
using EnemySupport::kDown;

// A hit point, where a miss reads as the origin of the world.
Vector2 ProbeGround(Vector2 origin, float distance, int32_t mask)
{
    const E::RaycastHit2D hit = E::Physics2D::Raycast(origin, kDown, distance, mask);
    return hit.get_hitPoint();
}
} // namespace

// ---- FacingBody2D ---------------------------------------------------------------------------
void FacingBody2D::Awake()
{
    cachedTransform = get_transform();
    box = GetComponent<E::BoxCollider2D>();
    graphics = cachedTransform->Find(Durnex::NewString(N::kGraphicsChild));
    const Vector3 scale = cachedTransform->get_localScale();
    // A body without a box logs once through the failed call and keeps zero extents.
    if (box)
    {
        const Vector2 size = box->get_size();
        // Half extents in world units: a size of 2 at scale 0.5 gives 0.5. The scale is read once,
        // so later scaling does not change them.
        halfWidth = size.x * scale.x * 0.5F;
        halfHeight = size.y * scale.y * 0.5F;
    }
}

void FacingBody2D::ApplyFacing()
{
    if (!graphics)
        return;
    graphics->set_localEulerAngles(facing == 1 ? Vector3{0.0F, 0.0F, 0.0F} : Vector3{0.0F, 180.0F, 0.0F});
}

// ---- PhysicsBody2D --------------------------------------------------------------------------
void PhysicsBody2D::Awake()
{
    FacingBody2D::Awake();
    // Bodies with gravity are left out because Step brings them down to the ground itself. The
    // base Awake must come first, as it supplies halfHeight.
    if (snapToGround && !useGravity)
    {
        const Vector3 position = cachedTransform->get_position();
        const Vector2 point = ProbeGround(Vector2{position.x, position.y}, kSnapDistance, groundMask.m_Mask);
        cachedTransform->set_position(Vector3{position.x, point.y + halfHeight, position.z});
    }
}

void PhysicsBody2D::Start()
{
    // A facing of 0 means none was chosen yet; a value set earlier is kept.
    if (facing == 0)
        facing = startFacingRight ? 1 : -1;
    ApplyFacing();
}

void PhysicsBody2D::Step()
{
    // A stun holds back gravity too, so a body stunned in the air hangs there.
    if (stunned)
        return;
    lastPosition = cachedTransform->get_position();
    const float deltaTime = E::Time::get_deltaTime();
    if (useGravity)
    {
        const Vector3 up = cachedTransform->get_upAxis();
        const Vector2 bottom{lastPosition.x - up.x * halfHeight, lastPosition.y - up.y * halfHeight};
        // The height at which the centre rests, not the ground itself: ground at -3 with
        // halfHeight 0.5 gives -2.5 plus the clearance. AfterMove compares the moved centre with
        // it.
        groundY = ProbeGround(bottom, kGroundProbeDistance, groundMask.m_Mask).y + halfHeight + kGroundClearance;
        velocity.y -= gravity * deltaTime;
    }
    // World space keeps a body rotated by alignToVelocity from moving along its own tilted axes.
    if (E::Time::get_timeScale() > 0.0F)
        cachedTransform->MoveBy(velocity * deltaTime, E::Space::World);
    AfterMove();
}

void PhysicsBody2D::AfterMove()
{
    Vector3 position = cachedTransform->get_position();
    if (useGravity)
    {
        if (groundY > position.y)
        {
            grounded = true;
            position.y = groundY;
            cachedTransform->set_position(position);
        }
        else
        {
            grounded = false;
        }
    }
    // Measured after the ground correction, so a walking body that was pushed back up loses its
    // fall speed: a fall cut to 0.02 units in 0.02 seconds leaves velocity.y at -1.
    displacement = position - lastPosition;
    const float deltaTime = E::Time::get_deltaTime();
    // A paused frame has no time to divide by: the velocity stays.
    if (displacement.get_lengthSquared() > 0.0F && deltaTime > 0.0F)
        velocity = displacement / deltaTime;
    if (alignToVelocity && velocity != Vector3{0.0F, 0.0F, 0.0F})
    {
        float pitch = E::Quaternion::LookAlong(velocity, Vector3{0.0F, 1.0F, 0.0F}).get_eulerDegrees().x;
        // std::fmod keeps the sign, so -390 becomes -30, and adding 360 brings it to 330.
        pitch = std::fmod(pitch, 360.0F);
        if (pitch < 0.0F)
            pitch += 360.0F;
        const Vector3 euler = cachedTransform->get_eulerDegrees();
        cachedTransform->set_eulerDegrees(Vector3{euler.x, euler.y, -(static_cast<float>(facing) * pitch)});
    }
}

float PhysicsBody2D::JumpSpeed(float height) const
{
    // The launch speed that just reaches the height: height 2 with gravity 25 gives 10. The
    // absolute value keeps a negative gravity from making the root invalid.
    return std::sqrt(2.0F * height * std::fabs(gravity));
}

void PhysicsBody2D::SetY(float y)
{
    if (stunned)
        return;
    const Vector3 position = cachedTransform->get_position();
    cachedTransform->set_position(Vector3{position.x, y, position.z});
}

void PhysicsBody2D::Turn()
{
    TurnQuietly();
    if (flipGraphics)
        ApplyFacing();
}

void PhysicsBody2D::TurnQuietly()
{
    // Both signs change together, so the body keeps its speed and moves the other way.
    facing = -facing;
    velocity.x = -velocity.x;
}

void PhysicsBody2D::Stun(float seconds)
{
    if (!active)
        return;
    stunned = true;
    velocity.x = 0.0F;
    // Must be set before the routine starts, since its loop reads it.
    stunTime = seconds;
    EnemySupport::RestartRoutine(*this, N::kStunRoutine);
    SendStunned(true);
}

Durnex::Enumerator PhysicsBody2D::StunRoutine()
{
    float elapsed = 0.0F;
    while (elapsed < stunTime)
    {
        elapsed += E::Time::get_deltaTime();
        co_yield nullptr;
    }
    // Restores the plain walk along facing, not the speed from before the stun. PatrolHopper puts
    // its backward walk back when the message arrives, so this has to come before it.
    velocity.x = moveSpeed * static_cast<float>(facing);
    stunned = false;
    // A body deactivated during its stun recovers without a message.
    if (active)
        SendStunned(false);
}

void PhysicsBody2D::SendStunned(bool on)
{
    // The flag is boxed because a message carries an object; a body without a handler is accepted.
    SendMessage(Durnex::NewString(N::kOnStunned), Durnex::Box<bool>(on), E::SendMessageOptions::DontRequireReceiver);
}
