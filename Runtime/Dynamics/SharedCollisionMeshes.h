#pragma once
#include "Runtime/BaseObject/Objects.h"

class Mesh;
class MeshCollider;

// The kit meshes a Mesh shares between its unscaled mesh colliders live in
// the mesh's collision cache; this keeps, by the mesh's instance id, the
// colliders whose shape uses its data, and watches those meshes' deletion.

// The shared kit convex or triangle mesh from the mesh's cache; null when
// cooking fails (tried again on the next demand).
void* GetSharedCollisionMesh(Mesh& mesh, bool convex);
// Puts the collider at the front of the mesh's user list, leaving any list it was in.
void AddCollisionMeshUser(InstanceID mesh, MeshCollider& collider);
void RemoveCollisionMeshUser(MeshCollider& collider);
int CountCollisionMeshUsers(InstanceID mesh);
// What happens when the mesh is deleted (an object event on every mesh with
// shared kit meshes or users): each user gets "OnDidModifyMeshDelete" and the
// shared kit meshes go.
void NotifyCollisionMeshDeleted(Mesh& mesh);
// At the module's end, with the SDK that made them: every mesh's cache.
void ReleaseAllSharedCollisionMeshes();
