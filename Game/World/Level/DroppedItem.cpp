/*
 * Each frame runs in a fixed order: the box is switched on if the item no longer rises, Step moves
 * the body, the probes correct the velocity at walls and ceilings, and a landing starts the next
 * bounce or ends the mover.
 */
#include "Game/World/Level/DroppedItem.h"
#include <cmath>
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

namespace E = OrvelEngine;

void DroppedItem::Start()
{
    PhysicsBody2D::Start();
    const float vx = E::Random::Range(-launchSpread, launchSpread);
    // With launchHeight 1 the height handed to JumpSpeed lies between 0.5 and 1.
    const float height = E::Random::Range(launchHeight * 0.5F, launchHeight);
    facing = vx > 0.0F ? 1 : -1;
    velocity.x = vx;
    velocity.y = JumpSpeed(height);
}

void DroppedItem::Update()
{
    if (velocity.y <= 0.0F && !holdTrigger && box)
        box->set_enabled(true);
    Step();

    const Vector3 side = SideProbeOrigin();
    const float frameTime = E::Time::get_deltaTime();
    if (E::Physics2D::Raycast(Vector2{side.x, side.y}, Vector2{static_cast<float>(facing), 0.0F}, frameTime, groundMask.m_Mask))
    {
        Turn();
        velocity.x = wallBounceSpeed * static_cast<float>(facing);
    }
    if (velocity.y > 0.0F)
    {
        const Vector3 position = cachedTransform->get_position();
        if (E::Physics2D::Raycast(Vector2{position.x, position.y}, Vector2{0.0F, 1.0F}, kCeilingProbeDistance, groundMask.m_Mask))
            velocity.y = 0.0F;
    }
    if (!grounded)
        return;
    // With bounceHeight 0.5, bounceFactor 0.5 and maxBounces 2, the first landing bounces to 0.5,
    // the second to 0.25, and the third removes the mover. The first bounce happens whatever
    // maxBounces says.
    if (bounceCount == 0)
    {
        velocity.y = JumpSpeed(bounceHeight);
        bounceCount = 1;
    }
    else if (bounceCount < maxBounces)
    {
        bounceHeight *= bounceFactor;
        velocity.y = JumpSpeed(bounceHeight);
        ++bounceCount;
    }
    else
    {
        E::Object::Destroy(Durnex::Ref<E::Object>(this));
    }
}

PhysicsBody2D::Vector3 DroppedItem::SideProbeOrigin()
{
    const Vector3 position = cachedTransform->get_position();
    const float side = facing == 1 ? 1.0F : -1.0F;
    return Vector3{position.x + side * halfWidth, position.y, position.z};
}
