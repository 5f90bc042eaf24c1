#pragma once
// What a soft joint constraint weighs: the inverse mass and the inverse
// rotational inertia about the centre of mass of a body, 0 for bodies the
// solver does not move (static, kinematic) or turn (fixed rotation).
#include <box2d/box2d.h>

inline float InverseMassOf(const b2Body& body)
{
    if (body.GetType() != b2_dynamicBody)
        return 0.0f;
    const float mass = body.GetMass();
    return mass > 0.0f ? 1.0f / mass : 0.0f;
}

inline float InverseInertiaOf(const b2Body& body)
{
    if (body.GetType() != b2_dynamicBody || body.IsFixedRotation())
        return 0.0f;
    // The library reports the inertia about the body origin.
    const b2Vec2 center = body.GetLocalCenter();
    const float inertia = body.GetInertia() - body.GetMass() * b2Dot(center, center);
    return inertia > 0.0f ? 1.0f / inertia : 0.0f;
}
