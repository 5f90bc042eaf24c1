#pragma once
// The bounds of a game object in its own local space, which the primitive
// colliders fit themselves to when reset from their object: those of its
// MeshFilter's mesh. False and a zero box when there is none.
class AABB;
class GameObject;

namespace physics3d
{
bool GetGameObjectLocalAABB(GameObject& gameObject, AABB& bounds);
}
