#pragma once
// The bounds of a game object in its own local space, which the 2D colliders
// size themselves from when added: those of the object's renderer or mesh.
// A provider installed here answers instead (tests give objects bounds).
class AABB;
class GameObject;

typedef bool (*GameObjectLocalAABBProvider)(GameObject& gameObject, AABB& bounds);
void SetGameObjectLocalAABBProvider(GameObjectLocalAABBProvider provider);

// False when the object has neither renderer nor mesh.
bool GetColliderFitBounds(GameObject& gameObject, AABB& bounds);
