/*
 * Turns a Mesh into a kit shape in two stages: Create obtains a cooked kit mesh, shared or
 * private, and CreateShapeFromKitMesh wraps a shape around it. m_UsesSharedKitMesh records which
 * sort was obtained, and Create, Cleanup and ReCreate read it to decide whether the kit mesh must
 * be released once its shape is gone. Setters, loading and Transform changes lead back to Create,
 * which first cleans up an existing shape. Input the kit refused is remembered, so repeated calls
 * with the same data end before cooking.
 */
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include <cstring>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Dynamics/CollisionMeshSource.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SharedCollisionMeshes.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

namespace
{

// Triangles, strip triangles, lines and points over all sub-meshes.
size_t CountPrimitives(const CollisionMeshSource& data)
{
    size_t count = 0;
    for (const CollisionSubMesh& subMesh : data.subMeshes)
    {
        const size_t n = subMesh.indices.size();
        switch (subMesh.topology)
        {
        // Integer division drops an incomplete triangle: 7 indices count as 2.
        case CollisionSubMesh::kTriangles: count += n / 3; break;
        // A strip of 5 indices holds 3 triangles. The test keeps the unsigned n - 2 from wrapping
        // to a huge count when a strip has 0 or 1 index.
        case CollisionSubMesh::kTriangleStrip: count += n > 2 ? n - 2 : 0; break;
        case CollisionSubMesh::kLines: count += n / 2; break;
        default: count += n; break;
        }
    }
    return count;
}

// Cleanup leaves m_Mesh and m_BuiltMesh as they are, so setting the same mesh ID afterwards stores
// it without a build.
void MeshDeletedHandler(Object* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}

void MeshColliderInit()
{
    RegisterMessageHandler(MeshCollider::kClassID, kOnDidModifyMeshDelete, &MeshDeletedHandler, Mesh::kClassID);
}

// The pointer carries no type, so `convex` must tell how this kit mesh was cooked, which is not
// necessarily what m_Convex says now.
void ReleaseOwnedKitMesh(void* kitMesh, bool convex)
{
    PhysicsKitSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr || kitMesh == nullptr)
        return;
    if (convex)
        sdk->ReleaseConvexMesh(*static_cast<PhysicsKitConvexMesh*>(kitMesh));
    else
        sdk->ReleaseTriangleMesh(*static_cast<PhysicsKitTriangleMesh*>(kitMesh));
}
} // namespace

// Cooking depends on these alone, so the kit refuses the same again the same
// way: a moving collider must not cook and log on every move.
struct MeshCollider::RefusedCooking
{
    InstanceID mesh = 0;
    bool convex = false;
    int transformType = 0;
    Matrix4x4f scale;
    // Compared by address alone: another SDK instance gets a fresh attempt.
    const PhysicsKitSDK* sdk = nullptr;
    bool readable = true;
    std::vector<Vector3f> vertices;
    std::vector<CollisionSubMesh> subMeshes;

    RefusedCooking(InstanceID mesh_, bool convex_, int transformType_, const Matrix4x4f& scale_, const PhysicsKitSDK* sdk_,
                   const CollisionMeshSource& data)
        : mesh(mesh_), convex(convex_), transformType(transformType_), scale(scale_), sdk(sdk_), readable(data.readable),
          vertices(data.vertices), subMeshes(data.subMeshes)
    {
    }

    // Positions by their bits: a NaN position is the same position again.
    bool Matches(InstanceID mesh_, bool convex_, int transformType_, const Matrix4x4f& scale_, const PhysicsKitSDK* sdk_,
                 const CollisionMeshSource& data) const
    {
        // The cheap fields go first, so that most differences are found before vertex and index
        // data is walked.
        if (mesh != mesh_ || convex != convex_ || transformType != transformType_ || sdk != sdk_ || readable != data.readable)
            return false;
        // Equal sizes are a precondition for what follows: the byte comparison and the loop below
        // use this record's counts to read both sides.
        if (std::memcmp(&scale, &scale_, sizeof(Matrix4x4f)) != 0 || vertices.size() != data.vertices.size() ||
            subMeshes.size() != data.subMeshes.size())
            return false;
        // An empty vector may return a null data pointer, which memcmp must not be given even for
        // zero bytes.
        if (!vertices.empty() && std::memcmp(vertices.data(), data.vertices.data(), vertices.size() * sizeof(Vector3f)) != 0)
            return false;
        for (size_t i = 0; i < subMeshes.size(); ++i)
        {
            if (subMeshes[i].topology != data.subMeshes[i].topology || subMeshes[i].indices != data.subMeshes[i].indices)
                return false;
        }
        return true;
    }
};

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
}

void MeshCollider::RegisterClass()
{
    RegisterObjectClass<MeshCollider>(&ProduceObject<MeshCollider>, false);
}

void MeshCollider::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &MeshColliderInit, nullptr, nullptr);
}

// The call is qualified because virtual dispatch no longer reaches this override once the base
// destructor runs.
MeshCollider::~MeshCollider()
{
    // The collider's own kit mesh goes with it, not only its shape.
    MeshCollider::Cleanup();
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.AlignTo4();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
ORVEL_INSTANTIATE_TRANSFER(MeshCollider);

void MeshCollider::ResetFromContext()
{
    Super::ResetFromContext();
    GameObject* gameObject = GetGameObjectPtr();
    auto* filter = gameObject != nullptr ? static_cast<MeshFilter*>(gameObject->FindComponent(MeshFilter::kClassID)) : nullptr;
    if (filter != nullptr)
        m_Mesh.SetInstanceID(filter->GetSharedMeshInstanceID());
}

void MeshCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    GameObject* gameObject = GetGameObjectPtr();
    auto* filter = gameObject != nullptr ? static_cast<MeshFilter*>(gameObject->FindComponent(MeshFilter::kClassID)) : nullptr;
    // Only an empty reference is filled from the MeshFilter; a mesh already chosen survives the
    // reset.
    if (filter != nullptr && m_Mesh.GetInstanceID() == 0 && filter->GetSharedMeshInstanceID() != 0)
    {
        m_Mesh.SetInstanceID(filter->GetSharedMeshInstanceID());
        if (IsLive())
            Create(nullptr);
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::AwakeAfterLoad(AwakeMode mode)
{
    // A re-creation may log, and a log handler may destroy the collider.
    const ObjectLifeCheck life(*this);
    if (m_Shape != nullptr)
    {
        // Loading writes the fields without the setters, so the live shape is the record of what
        // was really built and is compared with them.
        if (m_Convex != (m_Shape->GetType() == kKitShapeConvex))
            Create(nullptr);
        if (!life.IsAlive())
            return;
        // The shape is tested again because the Create above may have ended without one.
        if (m_Shape != nullptr && ((m_Shape->GetMeshFlags() & kKitMeshSmoothSphereCollisions) != 0) != m_SmoothSphereCollisions)
            Create(nullptr);
        if (!life.IsAlive())
            return;
        // Passing the collider's own mesh ID is not a no-op: it differs from m_BuiltMesh when
        // loading brought in another mesh, and then the shape is built anew.
        SetSharedMesh(m_Mesh.GetInstanceID());
        if (!life.IsAlive())
            return;
    }
    Super::AwakeAfterLoad(mode);
}

// Create does not test this itself; callers that may start without a shape ask here first.
bool MeshCollider::IsLive() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
}

void MeshCollider::Create(const Rigidbody* ignored)
{
    // This must come before m_UsesSharedKitMesh is assigned below: Cleanup reads it to learn
    // whether the old kit mesh is owned.
    if (m_Shape != nullptr)
        Cleanup();
    Mesh* mesh = m_Mesh.Get();
    if (mesh == nullptr)
    {
        // With 0 here, a later SetSharedMesh with a real ID counts as a new mesh and is built.
        m_BuiltMesh = 0;
        return;
    }
    // Recorded ahead of the checks that can fail, so SetSharedMesh also treats a mesh that gave no
    // shape as already built.
    m_BuiltMesh = mesh->GetInstanceID();
    const CollisionMeshSource* data = ReadCollisionMeshSource(*mesh);
    if (data == nullptr || data->vertices.empty() || CountPrimitives(*data) == 0)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    Matrix4x4f scale;
    const int transformType = transform->CalculateWorldScaleMatrix(scale);
    // The shared mesh fits only an unscaled collider of unchanged data.
    m_UsesSharedKitMesh = transformType == kNoScaleTransform && !mesh->GetCollisionCache().IsStale();
    const PhysicsKitSDK* sdk = GetPhysicsSDK();
    // Tested before the copy below, so a collider moving with refused data pays for a comparison
    // but not for copying vertices and cooking.
    if (m_RefusedCooking != nullptr && m_RefusedCooking->Matches(m_BuiltMesh, m_Convex, transformType, scale, sdk, *data))
        return;
    // Copied before cooking: the reader's record may be read into again meanwhile.
    auto attempt = std::make_unique<RefusedCooking>(m_BuiltMesh, m_Convex, transformType, scale, sdk, *data);
    // A refusal is logged, and a log handler may destroy the collider.
    const ObjectLifeCheck life(*this);
    void* kitMesh = m_UsesSharedKitMesh ? GetSharedCollisionMesh(*mesh, m_Convex)
                                        : CookAndCreateMesh(*mesh, m_Convex, scale, transformType);
    if (kitMesh == nullptr)
    {
        // Without an SDK nothing was cooked, so nothing was refused.
        if (sdk != nullptr && life.IsAlive())
            m_RefusedCooking = std::move(attempt);
        return;
    }
    m_RefusedCooking.reset();
    // Cleanup undoes this registration before it looks for a shape, so the entry can be removed
    // even when the kit refuses the shape on the next line.
    AddCollisionMeshUser(m_BuiltMesh, *this);
    CreateShapeFromKitMesh(kitMesh, ignored);
    // A shape the kit refused leaves an owned kit mesh without a user.
    if (m_Shape == nullptr && !m_UsesSharedKitMesh)
        ReleaseOwnedKitMesh(kitMesh, m_Convex);
}

// Shared by Create and ReCreate. m_Convex must match the kind `kitMesh` was cooked as, since the
// casts are unchecked. On failure the kit mesh is not released here: callers see a null m_Shape
// and do it.
void MeshCollider::CreateShapeFromKitMesh(void* kitMesh, const Rigidbody* ignored)
{
    if (kitMesh == nullptr)
        return;
    PhysicsKitShapeDesc desc;
    if (m_Convex)
    {
        desc.type = kKitShapeConvex;
        desc.convexMesh = static_cast<PhysicsKitConvexMesh*>(kitMesh);
    }
    else
    {
        desc.type = kKitShapeTriangleMesh;
        desc.triangleMesh = static_cast<PhysicsKitTriangleMesh*>(kitMesh);
    }
    desc.meshFlags = m_SmoothSphereCollisions ? uint32_t{kKitMeshSmoothSphereCollisions} : 0;
    FinalizeCreate(desc, true, ignored);
}

// The kind comes from the shape, not from m_Convex: SetConvex changes the flag before Create
// cleans up the old shape.
void* MeshCollider::ShapeKitMesh() const
{
    if (m_Shape == nullptr)
        return nullptr;
    if (m_Shape->GetType() == kKitShapeConvex)
        return m_Shape->GetConvexMesh();
    return m_Shape->GetTriangleMesh();
}

void MeshCollider::Cleanup()
{
    RemoveCollisionMeshUser(*this);
    if (m_Shape == nullptr)
        return;
    // Kind and pointer are read while the shape still exists; the kit mesh is released only after
    // the shape that uses it is gone.
    const bool convex = m_Shape->GetType() == kKitShapeConvex;
    void* kitMesh = ShapeKitMesh();
    Collider::Cleanup();
    if (!m_UsesSharedKitMesh)
        ReleaseOwnedKitMesh(kitMesh, convex);
}

void MeshCollider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    const bool convex = m_Shape->GetType() == kKitShapeConvex;
    void* kitMesh = ShapeKitMesh();
    // The base version is called on purpose: this class's Cleanup would also release an owned kit
    // mesh and drop the mesh user entry, and both are still needed.
    Collider::Cleanup();
    CreateShapeFromKitMesh(kitMesh, nullptr);
    // An owned kit mesh lives only as long as a shape: with none, nothing else would release it.
    if (m_Shape == nullptr && !m_UsesSharedKitMesh)
        ReleaseOwnedKitMesh(kitMesh, convex);
}

void MeshCollider::TransformChanged(int mask)
{
    if (m_Shape != nullptr)
    {
        FollowTransformChange(mask);
        return;
    }
    if (IsLive())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(InstanceID mesh)
{
    // The mesh last built is not built again (not even when its shape was
    // lost), but it is the one kept: another mesh stored meanwhile by a
    // disabled collider must not be built in its place later.
    if (mesh == m_BuiltMesh)
    {
        m_Mesh.SetInstanceID(mesh);
        return;
    }
    // With mesh 7 built and the collider disabled, storing 9 changes m_Mesh alone; m_BuiltMesh
    // stays 7 until the next Create.
    m_Mesh.SetInstanceID(mesh);
    if (IsLive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    // Without a shape the flag simply waits for the next Create.
    m_Convex = convex;
    if (m_Shape != nullptr)
        Create(nullptr);
}

// The flag only reaches the shape description, yet the rebuild is a full Create, so a scaled
// collider cooks its private mesh again.
void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create(nullptr);
}
