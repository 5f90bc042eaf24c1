#pragma once
#include "Runtime/Core/Geometry.h"

class GameObject;

// How big a game object is in its own space, scale included: what its
// renderer draws while the object is active and the renderer shown, else
// its mesh filter's mesh. False (and the all-zero box) when it has neither;
// a sprite alone has no local box.
bool GetGameObjectLocalAABB(GameObject& gameObject, AABB& bounds);
// How big a game object is in world space: what its renderer draws while
// the object is active and the renderer shown, else its mesh filter's mesh,
// else its sprite renderer's sprite, placed by its transform. False (and the
// all-zero box) when it has none of these.
bool GetGameObjectWorldAABB(GameObject& gameObject, AABB& bounds);
// The box of GetGameObjectWorldAABB; all zero when that fails.
AABB CalculateGameObjectWorldAABB(GameObject& gameObject);
