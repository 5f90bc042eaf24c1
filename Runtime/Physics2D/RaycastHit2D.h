#pragma once
#include "Runtime/Core/Math.h"

class Collider2D;

// One collider met by a 2D query. The script value type has the same
// layout, with the collider as a script reference.
struct RaycastHit2D
{
    // Where the 2D cast met the collider.
    Vector2f centroid;
    // The hit point: the first point, except for the ray-intersection query,
    // where it lies on the collider's depth plane.
    Vector2f point;
    Vector2f normal;
    float distance;
    // Position along the cast segment: 0 at its start, 1 at its end.
    float fraction;
    Collider2D* collider;
};
