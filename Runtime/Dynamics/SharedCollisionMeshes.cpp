/*
 * Keeps a registry from a mesh's instance id to the colliders that use its cooked data, and hooks
 * the destruction event of those meshes. Asking for a shared kit mesh or adding a user starts the
 * watch; when the event fires, the users are messaged first and the mesh's collision cache is
 * released after them. The registry holds raw pointers, so a collider has to be removed before it
 * is destroyed.
 */
#include "Runtime/Dynamics/SharedCollisionMeshes.h"
#include <algorithm>
#include <list>
#include <map>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/BaseObject/Objects.h"

namespace
{
std::map<InstanceID, std::list<MeshCollider*>>& Users()
{
    static std::map<InstanceID, std::list<MeshCollider*>> s_Users;
    return s_Users;
}

// The mesh tells physics it goes just before its id is dropped.
void MeshEvent(void*, Object* object, int eventKind)
{
    if (eventKind == kObjectWillBeDestroyedEvent && object != nullptr)
        NotifyCollisionMeshDeleted(*static_cast<Mesh*>(object));
}

void WatchMeshDeletion(Object* mesh)
{
    // The same mesh comes here for many colliders; the check keeps the callback registered once,
    // so a deletion notifies once.
    if (mesh != nullptr && !mesh->HasEvent(&MeshEvent, nullptr))
        mesh->AddEvent(&MeshEvent, nullptr);
}
} // namespace

void* GetSharedCollisionMesh(Mesh& mesh, bool convex)
{
    WatchMeshDeletion(&mesh);
    MeshCollisionCache& cache = mesh.GetCollisionCache();
    return convex ? cache.GetConvexMesh(mesh) : cache.GetTriangleMesh(mesh);
}

void AddCollisionMeshUser(InstanceID mesh, MeshCollider& collider)
{
    // Keeps a collider in at most one list, which lets RemoveCollisionMeshUser stop at its first
    // match.
    RemoveCollisionMeshUser(collider);
    Object* meshObject = ObjectFromInstanceId(mesh);
    if (dynamic_cast<Mesh*>(meshObject) != nullptr)
        WatchMeshDeletion(meshObject);
    Users()[mesh].push_front(&collider);
}

void RemoveCollisionMeshUser(MeshCollider& collider)
{
    for (auto it = Users().begin(); it != Users().end(); ++it)
    {
        std::list<MeshCollider*>& users = it->second;
        auto found = std::find(users.begin(), users.end(), &collider);
        if (found == users.end())
            continue;
        users.erase(found);
        // A key stays in the map only while it has users. The erase invalidates the iterator, so
        // the loop must not go on after it.
        if (users.empty())
            Users().erase(it);
        return;
    }
}

int CountCollisionMeshUsers(InstanceID mesh)
{
    auto found = Users().find(mesh);
    return found != Users().end() ? static_cast<int>(found->second.size()) : 0;
}

void NotifyCollisionMeshDeleted(Mesh& mesh)
{
    auto found = Users().find(mesh.GetInstanceID());
    if (found != Users().end())
    {
        // Each user leaves the list as it cleans up.
        const std::list<MeshCollider*> users = found->second;
        MessageData data = MessageData::FromObject(&mesh, Mesh::kClassID);
        for (MeshCollider* user : users)
            SendMessageToObject(*user, kOnDidModifyMeshDelete, data);
    }
    // The users let go of their shapes first: the kit keeps meshes that shapes still use.
    mesh.GetCollisionCache().Release();
}

void ReleaseAllSharedCollisionMeshes()
{
    std::vector<Object*> meshes;
    FindAllObjectsOfClass(Mesh::kClassID, &meshes, false);
    for (Object* mesh : meshes)
        static_cast<Mesh*>(mesh)->GetCollisionCache().Release();
}
