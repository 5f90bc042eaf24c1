#include "Runtime/Dynamics/SharedCollisionMeshes.h"
#include <algorithm>
#include <list>
#include <map>
#include <utility>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/BaseObject/ObjectLookup.h"

namespace
{
std::map<std::pair<InstanceID, bool>, void*>& SharedMeshes()
{
    static std::map<std::pair<InstanceID, bool>, void*> s_Meshes;
    return s_Meshes;
}

std::map<InstanceID, std::list<MeshCollider*>>& Users()
{
    static std::map<InstanceID, std::list<MeshCollider*>> s_Users;
    return s_Users;
}

void ReleaseKitMesh(void* kitMesh, bool convex)
{
    PhysicsKitSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr || kitMesh == nullptr)
        return;
    if (convex)
        sdk->ReleaseConvexMesh(*static_cast<PhysicsKitConvexMesh*>(kitMesh));
    else
        sdk->ReleaseTriangleMesh(*static_cast<PhysicsKitTriangleMesh*>(kitMesh));
}
// The mesh tells physics it goes just before its id is dropped.
void MeshEvent(void*, Object* object, int eventKind)
{
    if (eventKind == kObjectWillBeDestroyedEvent && object != nullptr)
        NotifyCollisionMeshDeleted(*static_cast<Mesh*>(object));
}

void WatchMeshDeletion(Object* mesh)
{
    if (mesh != nullptr && !mesh->HasEvent(&MeshEvent, nullptr))
        mesh->AddEvent(&MeshEvent, nullptr);
}
} // namespace

void* GetSharedCollisionMesh(const Mesh& mesh, bool convex)
{
    WatchMeshDeletion(const_cast<Mesh*>(&mesh));
    void*& shared = SharedMeshes()[{mesh.GetInstanceID(), convex}];
    if (shared == nullptr)
        shared = CookAndCreateMesh(mesh, convex, Matrix4x4f(), 0);
    return shared;
}

void AddCollisionMeshUser(InstanceID mesh, MeshCollider& collider)
{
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
    for (bool convex : {false, true})
    {
        auto shared = SharedMeshes().find({mesh.GetInstanceID(), convex});
        if (shared == SharedMeshes().end())
            continue;
        ReleaseKitMesh(shared->second, convex);
        SharedMeshes().erase(shared);
    }
}

void ReleaseAllSharedCollisionMeshes()
{
    for (const auto& [key, kitMesh] : SharedMeshes())
        ReleaseKitMesh(kitMesh, key.second);
    SharedMeshes().clear();
}
