#pragma once
#include <box2d/box2d.h>

// Decides whether two fixtures may touch: never two non-dynamic bodies
// unless one fixture is a sensor, never a disabled collider, and only
// layers that the 2D settings let collide (entry of A's layer, bit of B's).
// Fixture user data is the owning collider.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
