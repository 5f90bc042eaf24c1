#pragma once
// The bounds of a game object in its own local space, which the 2D colliders
// size themselves from when added. They come from the object's renderer or
// mesh, which live in modules built after this one: the module that can
// answer installs its provider here. Without one there are no bounds.
class AABB;
class GameObject;

typedef bool (*GameObjectLocalAABBProvider)(GameObject& gameObject, AABB& bounds);
void SetGameObjectLocalAABBProvider(GameObjectLocalAABBProvider provider);

// False when the object has neither renderer nor mesh (or nobody can tell).
bool GetGameObjectLocalAABB(GameObject& gameObject, AABB& bounds);
