#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Mesh;
class MeshCollider;

// The kit meshes a Mesh shares between its unscaled mesh colliders (one per
// kind, cooked unmoved on first demand) and the list of colliders whose shape
// uses its data. The Mesh will hold both itself; until it does they are kept
// here by the mesh's instance id.

// The shared kit convex or triangle mesh; null when cooking fails (tried
// again on the next demand).
void* GetSharedCollisionMesh(const Mesh& mesh, bool convex);
// Puts the collider at the front of the mesh's user list, leaving any list it was in.
void AddCollisionMeshUser(InstanceID mesh, MeshCollider& collider);
void RemoveCollisionMeshUser(MeshCollider& collider);
int CountCollisionMeshUsers(InstanceID mesh);
// What happens when the mesh is deleted (an object event on every mesh with
// shared kit meshes or users): each user gets "OnDidModifyMeshDelete" and the
// shared kit meshes go.
void NotifyCollisionMeshDeleted(Mesh& mesh);
// At the module's end, with the SDK that made them.
void ReleaseAllSharedCollisionMeshes();
