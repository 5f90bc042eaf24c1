/*
 * Launches a gravity body once in Start, then lets Update move it, test for walls, burn the fuse
 * and handle landings in that order. The launch is either a fixed arc or the velocity worked out
 * by AimVelocity. Walls, fuse and ground all end in Detonate, which acts on its first call only.
 */
#include "Game/World/Enemies/BallisticProjectile.h"
#include <cmath>
#include "Game/Core/EffectPool.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/SoundEffects.h"
#include "Game/GameNames.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Vector2 = E::Vector2;
using Vector3 = E::Vector3;

void BallisticProjectile::Start()
{
    PhysicsBody2D::Start();
    Ref<E::Component> registered = Durnex::As<E::Component>(LevelSession::get_instance()->get_Player());
    // A missing player is accepted here, since only an aimed launch needs one; AimVelocity throws
    // in that case.
    player = registered ? registered->get_transform() : nullptr;
    if (aimAtPlayer)
    {
        const Vector3 aim = AimVelocity();
        velocity.y = aim.y;
        if (moveHorizontally)
            velocity.x = aim.x;
    }
    else
    {
        Jump(arcHeight);
        if (moveHorizontally)
            velocity.x = arcSpeed * static_cast<float>(facing);
    }
    if (launchSound)
        SoundEffects::get_instance()->PlayAtZero(launchSound, soundVolume);
}

// Solves for the launch velocity that covers the offset to the player in flightTime seconds, which
// must not be zero. Start calls it once, so the shot goes to where the player stood at launch and
// does not follow.
Vector3 BallisticProjectile::AimVelocity()
{
    if (!player)
        Durnex::ThrowNullReferenceException("an aimed projectile needs a registered player");
    const Vector3 d = player->get_position() - cachedTransform->get_position();
    const Vector3 h{d.x, 0.0F, d.z};
    const float length = Vector3::LengthOf(h);
    Vector3 result = length > 0.0F ? h * (length / flightTime / length) : Vector3{0.0F, 0.0F, 0.0F};
    // The second term makes up for the fall during the flight. With d.y = 1, flightTime = 1 and
    // gravity = 10 this gives 1 + 5 = 6, and 6 - 10 / 2 is the wanted rise of 1.
    result.y = d.y / flightTime + flightTime * gravity * 0.5F;
    return result;
}

Vector3 BallisticProjectile::ProbeOrigin()
{
    const Vector3 position = cachedTransform->get_position();
    return Vector3{position.x + static_cast<float>(facing) * halfWidth, position.y, position.z};
}

void BallisticProjectile::Update()
{
    Step();
    const float frameTime = E::Time::get_deltaTime();
    if (moveHorizontally)
    {
        const Vector3 origin = ProbeOrigin();
        if (E::Physics2D::Raycast(Vector2{origin.x, origin.y}, Vector2{static_cast<float>(facing), 0.0F}, frameTime, groundMask.m_Mask))
        {
            if (explodeOnWall)
            {
                Detonate(0.0F);
            }
            else
            {
                Turn();
                velocity.x = wallBounceSpeed * static_cast<float>(facing);
            }
        }
    }
    if (useFuse)
    {
        fuseTime -= frameTime;
        if (fuseTime <= 0.0F)
            Detonate(0.0F);
    }
    if (grounded)
    {
        ++bounces;
        // With the default maxBounces of 3, the first two landings jump 0.5 and 0.25 high and the
        // third detonates. A fused projectile ignores the count and goes on bouncing until its
        // time is up.
        if ((explodeOnGround || bounces >= maxBounces) && !useFuse)
            Detonate(0.0F);
        Jump(bounceHeight);
        bounceHeight *= bounceFactor;
    }
}

void BallisticProjectile::Detonate(float delay)
{
    if (m_Detonated)
        return;
    m_Detonated = true;
    SendMessage(Durnex::NewString(N::kExplodeMessage), E::SendMessageOptions::DontRequireReceiver);
    if (detonateSound)
        SoundEffects::get_instance()->PlayAtZero(detonateSound, soundVolume);
    if (detonateEffect && detonateEffect->get_Length() > 0)
    {
        const E::Quaternion rotation = graphics ? graphics->get_rotation() : E::Quaternion::get_identityRotation();
        EffectPool::get_instance()->Spawn(detonateEffect, cachedTransform->get_position(), rotation);
    }
    E::Object::Destroy(get_ownerGameObject(), delay);
}

void BallisticProjectile::Deflect()
{
    if (!deflectable)
        return;
    Turn();
    velocity.x = -(velocity.x * static_cast<float>(facing));
}
