#pragma once
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Threads.h"

// What other modules reach of 3D physics: installed at the module's start and
// taken away at its end.
class PhysicsModuleInterface : public IPhysics
{
public:
    // A state with a non-finite value is refused with an error; the body keeps its own.
    void ApplyBodySyncState(Rigidbody& body, const BodySyncState& state) override;
    BodySyncState CaptureBodySyncState(Rigidbody& body) override;
    Vector3f QueryBodyVelocity(Rigidbody& body) override;
    void ApplyCapsuleHeight(CapsuleCollider& capsule, float height) override;
    // The Collision script class is not there yet: scripts get null.
    void* MakeScriptCollision(ContactRecord& record) override;
    // The manager's gravity, the default one without a manager.
    Vector3f QueryGravity() override;
    void* MakeCollisionMeshFromStream(bool convex, PhysicsKitStream& stream) override;
    void DropTriangleMesh(PhysicsKitTriangleMesh* mesh) override;
    void DropConvexMesh(PhysicsKitConvexMesh* mesh) override;
    int32_t QueryColliderMaterialID(const Collider& collider) override;
    int32_t QueryMeshColliderMeshID(const MeshCollider& collider) override;
    bool CookMeshInto(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags, PhysicsKitStream& stream) override;
    void* MakeCookedMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags) override;
    PhysicsKitStream* CookMeshToNewStream(const Mesh& mesh, bool convex) override;
    // Null is ignored.
    void DeleteViaOwnDestructor(PhysicsKitStream* object) override;
    void DropHeightField(PhysicsKitHeightField* heightField) override;
    PhysicsKitHeightField* MakeHeightField(const PhysicsKitHeightFieldDesc& desc) override;
    // The cloth is the SkinnedCloth the renderer's cloth link names.
    void FeedClothFromSkinnedMesh(void* cloth, const void* vertices, const void* normals, const void* tangents, int32_t stride) override;
};

// The module's ray casts for other modules. Segment batches look at no more
// than kMaxCandidateShapes shapes (the first the kit gives), and the shape ray
// tests of concurrent callers take turns under the lock.
class PhysicsRaycast : public IRaycast
{
public:
    static constexpr uint32_t kMaxCandidateShapes = 256;

    bool IntersectRay(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask, IntersectionHit& hit,
                      float distance) override;
    int32_t IntersectSegments(std::span<const RaycastSegment> segments, std::span<SegmentHit> output, uint32_t layerMask,
                              bool staticOnly) override;

private:
    SemaphoreLock m_Lock;
};
