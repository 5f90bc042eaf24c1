#pragma once
// The collider a fixture belongs to: each collider keeps itself in the user
// data of the fixtures it makes (null for fixtures no collider made).
#include <box2d/box2d.h>

class Collider2D;

inline Collider2D* ColliderOfFixture(const b2Fixture& fixture)
{
    // The library gives the user data of non-const fixtures only.
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture&>(fixture).GetUserData().pointer);
}
