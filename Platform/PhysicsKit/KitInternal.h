#pragma once
// Private to the kit: the Bullet-backed objects behind the public interfaces.
#include <algorithm>
#include <map>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include "Platform/PhysicsKit/KitBlockStore.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

class KitSDK;
class KitScene;

// Creation serials of actors and shapes, counted in creation order: the
// reports order pairs and choose a pair's sides by them, so that neither
// follows where the allocator happened to put the objects.
inline uint32_t KitNextActorSerial()
{
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
inline uint32_t KitNextShapeSerial()
{
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

class KitActor;
// Two actors, the one created first first.
struct KitActorPairKey
{
    const KitActor* first = nullptr;
    const KitActor* second = nullptr;
    uint64_t order = 0; // the two serials, the first's high
    bool operator<(const KitActorPairKey& o) const { return order < o.order; }
    bool operator==(const KitActorPairKey& o) const { return order == o.order; }
    bool operator!=(const KitActorPairKey& o) const { return order != o.order; }
};
class KitActor;
class KitShape;

inline btVector3 ToBt(const Vector3f& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quaternionf& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const PhysicsKitPose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }
inline Vector3f FromBt(const btVector3& v) { return Vector3f(v.x(), v.y(), v.z()); }
inline Quaternionf FromBt(const btQuaternion& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
inline PhysicsKitPose FromBt(const btTransform& t)
{
    PhysicsKitPose p;
    p.rotation = FromBt(t.getRotation());
    p.position = FromBt(t.getOrigin());
    return p;
}

inline bool IsFinite(float f) { return std::isfinite(f); }
inline bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// A usable rotation: finite and not (near) zero; it is normalised on use.
inline bool IsUsableRotation(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return n > 1e-12F && std::isfinite(n);
}
inline bool IsValidPose(const PhysicsKitPose& p) { return IsFinite(p.position) && IsUsableRotation(p.rotation); }
inline btTransform ToBtNormalised(const PhysicsKitPose& p)
{
    btQuaternion q = ToBt(p.rotation);
    q.normalize();
    return btTransform(q, ToBt(p.position));
}

// The kit's messages go to the sink of the SDK (or of cooking) that is running.
void KitReportError(int code, const char* message, const char* file, int line);
// Set by SetPhysicsKitMaterialRefusal.
bool PhysicsKitRefusesMaterials();
#define KIT_ERROR(code, msg) KitReportError(code, msg, __FILE__, __LINE__)
void KitSetErrorSink(PhysicsKitErrorSink* sink);
void KitSetCookingSink(PhysicsKitErrorSink* sink);
void KitReportCookingError(const char* message, const char* file, int line);
bool KitCookingStarted();

// Bullet's memory goes through the kit allocator from the first SDK on.
void KitInstallAllocator();

// ---- meshes ----
class KitTriangleMesh final : public PhysicsKitTriangleMesh
{
public:
    KitTriangleMesh(std::vector<Vector3f> vertices, std::vector<uint32_t> indices);
    ~KitTriangleMesh() override;
    uint32_t GetVertexCount() const override { return (uint32_t)m_Vertices.size(); }
    uint32_t GetTriangleCount() const override { return (uint32_t)(m_Indices.size() / 3); }
    const Vector3f* GetVertices() const override { return m_Vertices.data(); }
    const uint32_t* GetIndices() const override { return m_Indices.data(); }
    uint32_t GetReferenceCount() const override { return m_References; }

    btStridingMeshInterface* GetMeshInterface() { return m_Interface.get(); }
    btOptimizedBvh* GetBvh() { return m_BvhOwner->getOptimizedBvh(); }
    // The angles at the mesh's inner edges, made on first use, which let
    // contacts of spheres on static shapes of the mesh pass its seams smoothly.
    btTriangleInfoMap* GetInternalEdgeInfo();

    uint32_t m_References = 0;

private:
    std::vector<Vector3f> m_Vertices;
    std::vector<uint32_t> m_Indices;
    std::unique_ptr<btTriangleIndexVertexArray> m_Interface;
    std::unique_ptr<btBvhTriangleMeshShape> m_BvhOwner; // builds and owns the tree the static shapes share
    std::unique_ptr<btTriangleInfoMap> m_InternalEdges;
};

class KitConvexMesh final : public PhysicsKitConvexMesh
{
public:
    explicit KitConvexMesh(std::vector<Vector3f> hull);
    uint32_t GetVertexCount() const override { return (uint32_t)m_Vertices.size(); }
    const Vector3f* GetVertices() const override { return m_Vertices.data(); }
    uint32_t GetReferenceCount() const override { return m_References; }
    // Outward planes (normal, distance): a point p is inside when n.p - d <= 0 for all.
    const std::vector<btVector4>& GetPlanes() const { return m_Planes; }

    uint32_t m_References = 0;

private:
    std::vector<Vector3f> m_Vertices;
    std::vector<btVector4> m_Planes;
};

class KitHeightField final : public PhysicsKitHeightField
{
public:
    explicit KitHeightField(const PhysicsKitHeightFieldDesc& desc);
    uint32_t GetRows() const override { return m_Rows; }
    uint32_t GetColumns() const override { return m_Columns; }
    uint32_t GetReferenceCount() const override { return m_References; }
    bool LoadFromDesc(const PhysicsKitHeightFieldDesc& desc) override;
    // Copies the samples of a valid description.
    void LoadSamples(const PhysicsKitHeightFieldDesc& desc);

    // The shapes over this field, rebuilt when it reloads.
    std::vector<KitShape*> m_Shapes;

    uint32_t m_Rows, m_Columns;
    std::vector<int16_t> m_Heights; // Bullet order: index column * rows + row (row along x)
    std::vector<uint8_t> m_Materials0, m_Materials1; // low 7 bits, Bullet order
    std::vector<uint8_t> m_Tessellation;              // Bullet order: 1 = split along (r, c)-(r + 1, c + 1)
    int16_t m_MinHeight = 0, m_MaxHeight = 0;
    uint32_t m_References = 0;
};

class KitCCDSkeleton final : public PhysicsKitCCDSkeleton
{
public:
    explicit KitCCDSkeleton(float sweepRadius) : m_SweepRadius(sweepRadius) {}
    uint32_t GetReferenceCount() const override { return m_References; }
    float m_SweepRadius; // the smallest half extent of the skeleton's bounds
    uint32_t m_References = 0;
};

class KitClothMesh final : public PhysicsKitClothMesh
{
public:
    KitClothMesh(std::vector<Vector3f> vertices, std::vector<uint32_t> indices, bool tearable)
        : m_Vertices(std::move(vertices)), m_Indices(std::move(indices)), m_Tearable(tearable)
    {
    }
    uint32_t GetVertexCount() const override { return (uint32_t)m_Vertices.size(); }
    uint32_t GetTriangleCount() const override { return (uint32_t)(m_Indices.size() / 3); }
    bool IsTearable() const override { return m_Tearable; }
    uint32_t GetReferenceCount() const override { return m_References; }

    std::vector<Vector3f> m_Vertices;
    std::vector<uint32_t> m_Indices;
    bool m_Tearable;
    uint32_t m_References = 0;
};
std::unique_ptr<KitClothMesh> KitReadClothMesh(PhysicsKitStream& stream);

// ---- materials ----
// Counts every change that can alter the friction of a shape pair: a
// material's contents, a material made or released, a shape given another
// material index. Kept across all scenes (cloth scenes step on workers).
uint32_t KitMaterialRevision();
void KitNoteMaterialChange();

class KitMaterial final : public PhysicsKitMaterial
{
public:
    KitMaterial(uint16_t index, const PhysicsKitMaterialDesc& desc) : m_Index(index), m_Desc(desc) {}
    uint16_t GetMaterialIndex() const override { return m_Index; }
    bool LoadFromDesc(const PhysicsKitMaterialDesc& desc) override;
    void SaveToDesc(PhysicsKitMaterialDesc& desc) const override { desc = m_Desc; }
    bool SetDirectionOfAnisotropy(const Vector3f& direction) override;
    void SetFlags(uint32_t flags) override
    {
        KitNoteMaterialChange();
        m_Desc.flags = flags;
    }
    uint32_t GetFlags() const override { return m_Desc.flags; }

    uint16_t m_Index;
    PhysicsKitMaterialDesc m_Desc;
};

// ---- ray and overlap tests of one shape ----
struct KitLocalHit
{
    float distance;
    btVector3 normal; // world
    uint32_t faceID;
    float u, v;
};
// The closest hit of the segment [0, maxDistance] of the ray (world space) with the shape.
bool KitRaycastShape(const KitShape& shape, const btVector3& origin, const btVector3& direction, float maxDistance, KitLocalHit& hit);
// Checks a ray and makes its direction unit length; false for non-finite or zero directions.
bool KitRayNormalise(const PhysicsKitRay& ray, btVector3& origin, btVector3& direction);
bool KitShapeTouchesSphere(const KitShape& shape, const btVector3& center, float radius);

// ---- shapes ----
// A shape's Bullet shape: the simple ones (spheres, boxes, capsules) live in
// their scene's store, side by side as the bodies do; the others apart.
using KitBtShapeOwner = std::unique_ptr<btCollisionShape, KitStoreRelease<btCollisionShape>>;
constexpr size_t kKitSimpleShapePlace =
    (std::max(sizeof(btSphereShape), std::max(sizeof(btBoxShape), sizeof(btCapsuleShape))) + 15) & ~size_t(15);

class alignas(64) KitShape final : public PhysicsKitShape
{
public:
    KitShape(KitActor& actor, const PhysicsKitShapeDesc& desc);
    ~KitShape() override;

    PhysicsKitActor& GetActor() const override;
    int32_t GetType() const override { return m_Type; }
    void GetWorldBounds(PhysicsKitBounds& bounds) const override;
    void SetFlag(uint32_t flag, bool value) override;
    bool GetFlag(uint32_t flag) const override { return (m_Flags & flag) != 0; }
    uint32_t GetFlags() const override { return m_Flags; }
    bool SetGroup(uint16_t group) override;
    uint16_t GetGroup() const override { return m_Group; }
    void SetMaterial(uint16_t materialIndex) override
    {
        if (materialIndex != m_Material)
            KitNoteMaterialChange();
        m_Material = materialIndex;
    }
    uint16_t GetMaterial() const override { return m_Material; }
    bool SetLocalPose(const PhysicsKitPose& pose) override;
    PhysicsKitPose GetLocalPose() const override { return FromBt(m_Local); }
    bool SetGlobalPose(const PhysicsKitPose& pose) override;
    PhysicsKitPose GetGlobalPose() const override { return FromBt(GetWorldTransform()); }
    bool Raycast(const PhysicsKitRay& ray, float maxDistance, uint32_t hintFlags, PhysicsKitRaycastHit& hit, bool firstHit) const override;
    bool CheckOverlapSphere(const PhysicsKitSphere& sphere) const override;
    bool SetDimensions(const Vector3f& halfExtents) override;
    Vector3f GetDimensions() const override { return m_Type == kKitShapeBox ? m_Dimensions : Vector3f(); }
    bool SetRadius(float radius) override;
    float GetRadius() const override { return (m_Type == kKitShapeSphere || m_Type == kKitShapeCapsule || m_Type == kKitShapeWheel) ? m_Radius : 0.0F; }
    bool SetHeight(float height) override;
    float GetHeight() const override { return m_Type == kKitShapeCapsule ? m_Height : 0.0F; }
    PhysicsKitTriangleMesh* GetTriangleMesh() const override { return m_TriangleMesh; }
    PhysicsKitConvexMesh* GetConvexMesh() const override { return m_ConvexMesh; }
    PhysicsKitHeightField* GetHeightField() const override { return m_HeightField; }
    uint32_t GetMeshFlags() const override { return m_MeshFlags; }
    void SetCCDSkeleton(PhysicsKitCCDSkeleton* skeleton) override;
    PhysicsKitCCDSkeleton* GetCCDSkeleton() const override { return m_Skeleton; }
    uint32_t GetCapsuleFlags() const override { return m_Type == kKitShapeCapsule ? m_CapsuleFlags : 0U; }
    bool SetSuspensionTravel(float travel) override;
    float GetSuspensionTravel() const override { return m_Type == kKitShapeWheel ? m_SuspensionTravel : 0.0F; }
    bool SetSuspension(const PhysicsKitSpring& spring) override;
    PhysicsKitSpring GetSuspension() const override { return m_Type == kKitShapeWheel ? m_Suspension : PhysicsKitSpring(); }
    bool SetInverseWheelMass(float inverseMass) override;
    float GetInverseWheelMass() const override { return m_Type == kKitShapeWheel ? m_InverseWheelMass : 0.0F; }
    bool SetLongitudalTireForceFunction(const PhysicsKitTireFunction& function) override;
    PhysicsKitTireFunction GetLongitudalTireForceFunction() const override { return m_Longitudal; }
    bool SetLateralTireForceFunction(const PhysicsKitTireFunction& function) override;
    PhysicsKitTireFunction GetLateralTireForceFunction() const override { return m_Lateral; }
    uint32_t GetWheelFlags() const override { return m_Type == kKitShapeWheel ? m_WheelFlags : 0U; }
    bool SetMotorTorque(float torque) override;
    bool SetBrakeTorque(float torque) override;
    bool SetSteerAngle(float angle) override;
    float GetSuspensionCompression() const override { return m_Compression; }

    // Wheels and swept capsules probe along a line instead of touching as solids.
    bool IsProbe() const { return m_Type == kKitShapeWheel || (m_Type == kKitShapeCapsule && (m_CapsuleFlags & kKitCapsuleSwept) != 0); }
    // Makes contacts and gives mass.
    bool IsSolid() const { return !IsTrigger() && !IsProbe(); }
    // A solid shape whose group is in the mask: what probes and sweeps meet.
    bool MeetsProbes(uint32_t groups) const { return IsSolid() && ((groups >> (m_Group & 31)) & 1U) != 0; }

    btTransform GetWorldTransform() const;
    btCollisionShape* GetBtShape() const { return m_BtShape.get(); }
    bool IsTrigger() const { return (m_Flags & kKitShapeTriggerFlags) != 0; }
    void FillHit(const KitLocalHit& local, const btVector3& origin, const btVector3& direction, PhysicsKitRaycastHit& hit) const;
    // Builds the Bullet shape from the present sizes.
    void BuildBtShape();
    // Rebuilds the Bullet shape over the reloaded height field and hands it to the actor.
    void ReloadHeightField();

    // What the contact-added callback reads of both shapes of every new
    // point comes first, in the shape's first cache line (the scene too,
    // which it would otherwise wait for through the actor).
    KitActor& m_Actor;
    KitScene& m_Scene;
    int32_t m_Type;
    uint32_t m_Flags;
    uint16_t m_Group;
    uint16_t m_Material;
    uint32_t m_IndexInActor = 0;
    uint32_t m_MeshFlags;
    btTransform m_Local; // relative to the actor's frame
    Vector3f m_Dimensions;
    float m_Radius;
    float m_Height;
    float m_HeightScale, m_RowScale, m_ColumnScale;
    uint16_t m_MaterialHighBits, m_HoleMaterial;
    // A height-field face's material: the high bits ORed with its sample's 7 bits.
    uint32_t HeightFieldFaceMaterial(uint32_t faceID) const;
    KitTriangleMesh* m_TriangleMesh;
    KitConvexMesh* m_ConvexMesh;
    KitHeightField* m_HeightField;
    KitCCDSkeleton* m_Skeleton = nullptr;
    uint32_t m_CapsuleFlags = 0;
    float m_SuspensionTravel = 1.0F;
    PhysicsKitSpring m_Suspension;
    float m_InverseWheelMass = 1.0F;
    uint32_t m_WheelFlags = 0;
    PhysicsKitTireFunction m_Longitudal, m_Lateral;
    float m_MotorTorque = 0.0F, m_BrakeTorque = 0.0F, m_SteerAngle = 0.0F;
    float m_Compression = 0.0F;
    float m_WheelSpeed = 0.0F; // radians per second about the axle
    // A wheel's push was dropped in its last tick, and said so: said once
    // while it goes on tick after tick.
    bool m_WheelPushRefused = false;
    btTransform m_BtOffset; // Bullet shape frame relative to the kit shape frame (height fields are centred)
    const uint32_t m_Serial = KitNextShapeSerial();

private:
    KitBtShapeOwner m_BtShape;
};

// Where a Bullet object keeps its activation state (what IsSleeping reads),
// for asking the cache for it ahead.
struct KitObjectFields final : btCollisionObject
{
    static constexpr int btCollisionObject::*kActivation = &KitObjectFields::m_activationState1;
    // What the scans over the manifolds read of each side besides: its
    // flags, its actor and the actor group kept in its user index.
    static constexpr int btCollisionObject::*kFlags = &KitObjectFields::m_collisionFlags;
    static constexpr int btCollisionObject::*kUserIndex = &KitObjectFields::m_userIndex;
    static constexpr void* btCollisionObject::*kUserPointer = &KitObjectFields::m_userObjectPointer;
};

// ---- actors ----
// Aligned to a cache line, whose first bytes hold what every move of the
// actor and every tick's pass read (see the first members below).
class alignas(64) KitActor final : public PhysicsKitActor
{
public:
    KitActor(KitScene& scene, const PhysicsKitActorDesc& desc);
    ~KitActor() override;

    PhysicsKitScene& GetScene() const override;
    bool IsDynamic() const override { return m_Body != nullptr; }
    bool SetGlobalPose(const PhysicsKitPose& pose) override;
    bool SetGlobalPosition(const Vector3f& position) override;
    bool SetGlobalOrientation(const Quaternionf& rotation) override;
    PhysicsKitPose GetGlobalPose() const override { return FromBt(GetActorTransform()); }
    void PrefetchPose() const override
    {
        const btTransform& world = m_Object->getWorldTransform();
        __builtin_prefetch(&world);
        __builtin_prefetch(reinterpret_cast<const char*>(&world) + sizeof(btTransform) - 1);
        // Whether the body sleeps, which the passes over moved bodies ask next.
        __builtin_prefetch(&(m_Object.get()->*KitObjectFields::kActivation));
        // The pose before the step, which the write-back of an interpolated body reads too.
        __builtin_prefetch(&m_StepStartTransform);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_StepStartTransform) + sizeof(btTransform) - 1);
    }
    Vector3f GetGlobalPosition() const override;
    Quaternionf GetGlobalOrientation() const override { return FromBt(GetActorTransform().getRotation()); }
    bool MoveGlobalPose(const PhysicsKitPose& pose) override;
    bool MoveGlobalPosition(const Vector3f& position) override;
    bool MoveGlobalOrientation(const Quaternionf& rotation) override;
    bool SetLinearVelocity(const Vector3f& velocity) override;
    Vector3f GetLinearVelocity() const override;
    bool SetAngularVelocity(const Vector3f& velocity) override;
    Vector3f GetAngularVelocity() const override;
    bool SetLinearDamping(float damping) override;
    float GetLinearDamping() const override { return m_LinearDamping; }
    bool SetAngularDamping(float damping) override;
    float GetAngularDamping() const override { return m_AngularDamping; }
    bool SetMaxAngularVelocity(float maxVelocity) override;
    float GetMaxAngularVelocity() const override { return m_MaxAngularVelocity; }
    bool SetMass(float mass) override;
    float GetMass() const override { return m_Mass; }
    bool SetMassSpaceInertiaTensor(const Vector3f& inertia) override;
    Vector3f GetMassSpaceInertiaTensor() const override { return m_Inertia; }
    bool SetCMassOffsetLocalPose(const PhysicsKitPose& pose) override;
    PhysicsKitPose GetCMassLocalPose() const override { return FromBt(m_ComOffset); }
    Vector3f GetCMassGlobalPosition() const override;
    bool UpdateMassFromShapes(float density, float totalMass) override;
    bool AddForce(const Vector3f& force, int32_t mode, bool wakeUp) override;
    bool AddLocalForce(const Vector3f& force, int32_t mode, bool wakeUp) override;
    bool AddTorque(const Vector3f& torque, int32_t mode, bool wakeUp) override;
    bool AddLocalTorque(const Vector3f& torque, int32_t mode, bool wakeUp) override;
    void RaiseBodyFlag(uint32_t flag) override { ChangeBodyFlags(m_BodyFlags | flag); }
    void ClearBodyFlag(uint32_t flag) override { ChangeBodyFlags(m_BodyFlags & ~flag); }
    bool ReadBodyFlag(uint32_t flag) const override { return m_Body != nullptr && (m_BodyFlags & flag) != 0; }
    bool IsSleeping() const override;
    void WakeUp(float wakeCounter) override;
    void PutToSleep() override;
    float GetWakeCounter() const override;
    void SetGroup(uint16_t group) override;
    uint16_t GetGroup() const override { return m_Group; }
    PhysicsKitShape* CreateShape(const PhysicsKitShapeDesc& desc) override;
    void ReleaseShape(PhysicsKitShape& shape) override;
    uint32_t GetShapeCount() const override { return (uint32_t)m_Shapes.size(); }
    PhysicsKitShape* GetShape(uint32_t index) const override { return index < m_Shapes.size() ? m_Shapes[index].get() : nullptr; }
    bool SaveBodyDesc(PhysicsKitBodyDesc& desc) const override;

    btTransform GetActorTransform() const;
    btRigidBody* GetBody() const { return m_Body; }
    // The centre of mass frame in the actor frame.
    const btTransform& GetComOffset() const { return m_ComOffset; }
    // Simulated bodies only: a force at a world point for the present tick.
    void ApplyForceAtPoint(const btVector3& force, const btVector3& point);
    // False, and said unless `report` is false, for a push that would make
    // the motion leave the float range (it is dropped).
    bool ApplyImpulseAtPoint(const btVector3& impulse, const btVector3& point, bool report = true);
    bool IsKinematic() const { return m_Body != nullptr && (m_BodyFlags & kKitBodyKinematic) != 0; }
    bool IsSimulatedBody() const { return m_Body != nullptr && (m_BodyFlags & kKitBodyKinematic) == 0; }
    btCollisionObject* GetObject() const { return m_Object.get(); }
    // Puts the shapes into the Bullet object again after a shape change.
    void RebuildCollisionShape();
    void RefreshFilterMasks();
    void AddToWorld();
    void RemoveFromWorld();
    // True when the body may move in the tick: awake, or kinematic.
    // gravityApplied: Bullet has already put the step's gravity into the summed force.
    bool BeforeTick(float dt, bool gravityApplied = true);
    // True when the body is awake (or kinematic) after the tick.
    bool AfterTick(float dt);
    void NoteStepStart();
    PhysicsKitPose GetPoseBeforeStep() const override;
    void ApplyKinematicTarget();
    // The scene's gravity changed.
    void ApplyGravity();
    // Bullet's swept sphere follows the smallest skeleton of the body's shapes.
    // Only after a change of shapes, skeletons, flags, filters or the SDK's switch.
    void UpdateContinuousCollision(bool enabled);
    uint32_t GetSolverIterations() const { return m_SolverIterations; }
    // The body's velocity at a world point as the tick began, before gravity
    // and forces: what decides between static and dynamic friction.
    btVector3 TickStartVelocityAt(const btVector3& point) const;
    // The sweep settings are to be worked out again before the next step;
    // a body goes into the scene's list of such bodies.
    void MarkContinuousDirty();

private:
    // Read by every move of the actor and every pass over the actors: first,
    // so that they share the actor's first cache line.
    std::unique_ptr<btCollisionObject, KitStoreRelease<btCollisionObject>> m_Object;
    btRigidBody* m_Body = nullptr; // m_Object when dynamic
    // The rotation the last SetGlobalPose of a static actor gave, whose basis it still has.
    Quaternionf m_PlacedRotation;
    bool m_ComAtActorFrame = true; // the two frames are one: poses need no conversion
    bool m_InWorld = false;
    bool m_HasPlacedRotation = false;

public:
    // Placed by hand since the last report scan (and in the scene's placed
    // list): set where the pose is written, beside what that write reads.
    bool m_PlacedSinceScan = false;
    uint32_t m_PlacedIndex = 0; // its place in that list while listed
    // Also kept as the Bullet object's second user index, for the report scans.
    const uint32_t m_Serial = KitNextActorSerial();
    uint32_t m_ActorIndex = 0; // its place in the scene's list of actors
    KitScene& m_Scene;

private:
    // What the passes of each tick, the solver and the report scans read of
    // every actor, sleeping bodies included: the second cache line.
    uint32_t m_BodyFlags = 0;
    float m_WakeCounter = kKitDefaultWakeCounter;
    float m_LinearDamping = 0.0F, m_AngularDamping = 0.0F;
    // The decay of the last tick's damping, with the tick length and dampings it was worked out for.
    float m_DampedTick = -1.0F, m_DampedLinear = 0.0F, m_DampedAngular = 0.0F;
    float m_LinearDampingFactor = 1.0F, m_AngularDampingFactor = 1.0F;
    float m_MaxAngularVelocity = -1.0F;
    uint32_t m_SolverIterations = 4;

public:
    // Also kept as the Bullet object's user index, where the report scans
    // read it beside what they read of the object anyway.
    uint16_t m_Group;
    int32_t m_MovedIndex = -1; // place in the scene's moved list, -1 when not in it

    // The scene's list of bodies whose sweep settings wait (see MarkContinuousDirty).
    bool m_InContinuousList = false;
    // The scene's lists of kinematic bodies and of actors with triggers.
    bool m_InKinematicList = false;
    bool m_InTriggerList = false;

private:
    // The tick whose start the two speeds below were noted at: a body
    // asleep at a tick's start is not visited, its speeds then stand as they were.
    uint32_t m_TickStartStamp = 0;
    btVector3 m_TickStartLinear{0, 0, 0};
    btVector3 m_TickStartAngular{0, 0, 0};

public:
    // Groups of the solid shapes, and the groups they may touch.
    uint32_t m_SolidGroups = 0;
    uint32_t m_TouchableGroups = 0;
    bool m_HasTriggers = false;
    bool m_ContinuousDirty = false;   // the sweep settings are to be worked out again
    bool m_ContinuousEnabled = false; // the SDK's switch they were worked out for

private:
    bool m_HasKinematicTarget = false; // read with the two above in the step's first pass
    // The pose the step began from: written by the step's first pass beside
    // the tick's start speeds above, so that the pass reads and writes the
    // actor's first four cache lines only.
    btTransform m_StepStartTransform = btTransform::getIdentity();

public:
    std::vector<std::unique_ptr<KitShape>> m_Shapes;

private:

    void ApplyBodyFlags();
    // Hands the body's gravity to Bullet as a force of its mass (the usual
    // way), or, where that force leaves the float range, to the kit's tick.
    void ApplyBodyGravity();
    // Bullet's force of the mass times the scene's gravity is not finite.
    bool GravityForceOverflows() const;
    // Gravity's change of speed over the tick, for a body the kit pulls itself.
    btVector3 KitGravityChange(float dt) const;
    void ApplyMassToBody();
    void ChangeBodyFlags(uint32_t flags);
    bool ApplyAsForce(const btVector3& value, int32_t mode, bool wakeUp, bool torque);
    // The velocities, and what `seconds` of the summed force and torque add to
    // them, are finite. A push checks a second (Bullet works that out before
    // scaling it to the tick), a tick its own length.
    bool MotionStaysFinite(float seconds) const;
    // Brings the spin down to the body's limit of angular speed.
    void LimitAngularSpeed();
    // Wakes a body Bullet took out of the simulation (its bounds overflowed).
    void ReturnToSimulation();
    void SetBodyTransform(const btTransform& actorTransform);
    // The pose leaves the centre of mass within the float range.
    bool CentreOfMassStaysFinite(const PhysicsKitPose& pose) const;

    std::unique_ptr<btCompoundShape> m_Compound;
    std::unique_ptr<btCompoundShape> m_EmptyShape;
    void SetComOffset(const btTransform& offset);
    void WakeForVelocity(const Vector3f& velocity);
    btTransform m_ComOffset;        // centre of mass frame in the actor frame
    btTransform m_ActorInComFrame;  // its inverse

    float m_Mass = 0.0F;
    // Bullet's gravity force for the body leaves the float range (a huge
    // mass or gravity): Bullet's gravity is off for it, and the kit adds
    // the gravity's change of speed at each tick's start instead.
    bool m_KitGravity = false;
    // The speed was held at the float limit against gravity, and said so.
    bool m_GravityLimitReported = false;
    Vector3f m_Inertia;
    float m_SleepLinearVelocity = -1.0F, m_SleepAngularVelocity = -1.0F;
    btTransform m_KinematicTarget;
    float m_ContactReportThreshold = 3.4028235e38F;
};

// ---- joints ----
class KitJoint final : public PhysicsKitJoint
{
public:
    KitJoint(KitScene& scene, const PhysicsKitJointDesc& desc);
    ~KitJoint() override;
    int32_t GetType() const override { return m_Desc.type; }
    int32_t GetState() const override { return m_State; }
    bool LoadFromDesc(const PhysicsKitJointDesc& desc) override;
    void SaveToDesc(PhysicsKitJointDesc& desc) const override { desc = m_Desc; }
    void SetDriveOrientation(const Quaternionf& orientation) override;
    float GetAngle() const override;
    float GetAnchorDistance() const override;

    // Bullet's constraint from the description (none while broken).
    void Build();
    void Unbuild();
    bool Uses(const KitActor& actor) const { return m_Desc.actors[0] == &actor || m_Desc.actors[1] == &actor; }
    // The actor went: the joint is broken and holds no constraint.
    void Detach();
    void BeforeTick(float dt);
    // True when the force or torque of the tick was beyond its limits; the joint breaks.
    bool CheckBreak(float& force);
    // The frames again when a body's centre of mass moved in its actor.
    void RefreshFramesIfMassMoved();

    KitScene& m_Scene;
    PhysicsKitJointDesc m_Desc;
    int32_t m_State = kKitJointSimulating;
    bool m_BreakReported = false;
    // The soft range's spring push was dropped in the last tick, and said so:
    // it is said once while it goes on tick after tick.
    bool m_SpringPushRefused = false;

private:
    btTransform FrameInBody(int index) const;
    btRigidBody& BodyOf(int index) const;
    void ApplyD6(class btGeneric6DofSpring2Constraint& c) const;
    void ApplyRevolute(class btGeneric6DofSpring2Constraint& c) const;
    void ApplyFreeSpin(class btGeneric6DofSpring2Constraint& c) const;
    void ApplySoftLimits(class btGeneric6DofSpring2Constraint& c, float dt) const;
    void SoftLimitRange(int axis, float& low, float& high, const PhysicsKitSoftLimit*& lowLimit,
                        const PhysicsKitSoftLimit*& highLimit) const;
    bool AxisHasPositionDrive(int axis) const;

    std::unique_ptr<btTypedConstraint> m_Constraint;
    btJointFeedback m_Feedback;
    btTransform m_UsedComOffset[2];
};

// ---- the solver ----
// Bullet's sequential impulse solver, told per solve group what the kit's
// bodies and materials ask: the largest iteration count of the group's bodies,
// and each contact point's friction, static or dynamic by the tangential speed
// of the two bodies at the point, under the pair's combine mode.
//
// Anisotropic materials: Bullet gives a point one friction for every
// direction, so the kit sets the friction directions of a point with an
// anisotropic material itself (along the material's direction in its shape's
// frame, projected onto the contact plane, and across it), solves that group
// with two friction directions per point, and gives each friction row the
// coefficient of its own direction.
class KitSolver final : public btSequentialImpulseConstraintSolver
{
public:
    // Below this tangential speed (units per second) a point holds with static friction.
    static constexpr float kStaticFrictionSpeed = 0.05F;

    explicit KitSolver(const KitScene& scene) : m_Scene(scene) {}

    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;

    // A point of the group being solved whose friction depends on the direction.
    struct AnisotropicPoint
    {
        const btManifoldPoint* point;
        // The two materials' coefficients across and along their directions
        // (world, in the contact plane; zero for an isotropic material).
        float across[2], along[2];
        btVector3 axis[2];
        int32_t combineMode;
        bool operator<(const AnisotropicPoint& o) const { return point < o.point; }
    };

    // A new step. Overflowing solves are told of once while they go on
    // step after step, and again after a step without one.
    void NoteStepStart()
    {
        if (!m_OverflowInStep)
            m_OverflowReported = false;
        m_OverflowInStep = false;
    }

protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                                          btIDebugDraw* debugDrawer) override;
    // Before Bullet writes the solve back: a group whose solve left the
    // float range is left unsolved for the tick (see DropGroupSolve).
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) override;

private:
    // The iteration count a group of the scene's bodies is solved with (0: Bullet's own).
    uint32_t GroupIterations(btCollisionObject* const* bodies, int numBodies) const;

    // Whether the speeds and pushes the solve would write back are all finite.
    bool GroupSolveStaysFinite(const btContactSolverInfo& info) const;
    // Every impulse of the group's rows, and what they changed of its bodies, undone.
    void DropGroupSolve();
    // Takes out of the simulation the group's bodies whose motion over the tick leaves the float range.
    void HoldBodiesTheTickWouldCarryOutOfRange(const btContactSolverInfo& info);

    const KitScene& m_Scene;
    std::vector<AnisotropicPoint> m_Anisotropic; // sorted by point
    bool m_OverflowReported = false;
    bool m_OverflowInStep = false;
};

// How two values of a pair of materials combine under a combine mode.
float KitCombine(int32_t mode, float a, float b);
// The combined friction of two materials, static or dynamic (0 when either has friction off).
float KitCombinedFriction(const PhysicsKitMaterialDesc& m0, const PhysicsKitMaterialDesc& m1, bool useStatic);
// Whether a material has a usable direction of anisotropy.
bool KitIsAnisotropic(const PhysicsKitMaterialDesc& m);
// Whether a pair's friction is the same for a point that holds and one that
// slides, along every direction: neither anisotropic, static equal to dynamic on both.
bool KitFrictionNeedsNoChoice(const PhysicsKitMaterialDesc& m0, const PhysicsKitMaterialDesc& m1);

// A contact point's persistent word. The low 32 bits hold its two shapes'
// indices in their actors, plus one (0: none). Where the word has room, the
// bits above record the material revision the point's friction was set
// under and whether that friction is the pair's whether the point holds or
// slides (static and dynamic friction equal on both sides, neither
// anisotropic): such a point, unchanged since, needs no choice at a solve.
// A body's third Bullet user index marks a body whose foreseen pose (Bullet's
// interpolation pose) the world worked out while it slept at rest, under the
// world's mark of the time; the world then leaves it be (see KitWorld).
// Placing the body or putting it to sleep by hand moves it from that pose.
inline void KitForgetForeseenPose(btRigidBody& body) { body.setUserIndex3(-1); }

// A kit object's Bullet user index: the actor group in the low 16 bits, and
// a bit set for an object whose pairs may each hold more than one manifold
// (a compound or concave shape makes one per child shape or sub-mesh). Objects not
// the kit's keep Bullet's -1, which has the bit.
constexpr int kKitSeveralManifoldsBit = 1 << 16;
inline int KitObjectUserIndex(uint16_t group, const btCollisionShape* shape)
{
    return static_cast<int>(group) | (shape != nullptr && shape->isConvex() ? 0 : kKitSeveralManifoldsBit);
}

namespace KitPointWord
{
constexpr bool kHasRoom = sizeof(uintptr_t) >= 8;
inline uint32_t Shape0(uintptr_t word) { return static_cast<uint32_t>(word & 0xFFFFU); }
inline uint32_t Shape1(uintptr_t word) { return static_cast<uint32_t>((word >> 16) & 0xFFFFU); }
inline uintptr_t Make(uint32_t shape0, uint32_t shape1, uint32_t revision, bool settled)
{
    uint64_t word = (shape0 & 0xFFFFU) | static_cast<uint64_t>(shape1 & 0xFFFFU) << 16;
    if constexpr (kHasRoom)
        word |= static_cast<uint64_t>(revision & 0x7FFFFFFFU) << 32 | static_cast<uint64_t>(settled ? 1U : 0U) << 63;
    return static_cast<uintptr_t>(word);
}
// Whether the point's friction was set for a pair that needs no choice, under `revision`.
inline bool IsSettled(uintptr_t word, uint32_t revision)
{
    if constexpr (kHasRoom)
        return (static_cast<uint64_t>(word) >> 32) == ((static_cast<uint64_t>(1) << 31) | (revision & 0x7FFFFFFFU));
    return false;
}
} // namespace KitPointWord

// ---- cloth ----
// A Bullet soft body made from a cooked cloth mesh, with the kit's own
// attachments, skinned constraints, tearing and sleep on top. Its nodes are
// reserved up front for the receive buffers' vertex maximum, so tearing never
// moves them.
class KitCloth final : public PhysicsKitCloth
{
public:
    KitCloth(KitScene& scene, const PhysicsKitClothDesc& desc);
    ~KitCloth() override;

    PhysicsKitClothMesh* GetClothMesh() const override { return &m_Mesh; }
    bool SetBendingStiffness(float value) override;
    float GetBendingStiffness() const override { return m_BendingStiffness; }
    bool SetStretchingStiffness(float value) override;
    float GetStretchingStiffness() const override { return m_StretchingStiffness; }
    bool SetDampingCoefficient(float value) override;
    float GetDampingCoefficient() const override { return m_Damping; }
    bool SetThickness(float value) override;
    float GetThickness() const override { return m_Thickness; }
    bool SetSelfCollisionThickness(float value) override;
    float GetSelfCollisionThickness() const override { return m_SelfCollisionThickness; }
    bool SetFriction(float value) override;
    float GetFriction() const override { return m_Friction; }
    bool SetPressure(float value) override;
    float GetPressure() const override { return m_Pressure; }
    bool SetTearFactor(float value) override;
    float GetTearFactor() const override { return m_TearFactor; }
    bool SetAttachmentTearFactor(float value) override;
    float GetAttachmentTearFactor() const override { return m_AttachmentTearFactor; }
    bool SetCollisionResponseCoefficient(float value) override;
    float GetCollisionResponseCoefficient() const override { return m_CollisionResponse; }
    bool SetAttachmentResponseCoefficient(float value) override;
    float GetAttachmentResponseCoefficient() const override { return m_AttachmentResponse; }
    float GetDensity() const override { return m_Density; }
    void SetFlags(uint32_t flags) override;
    uint32_t GetFlags() const override { return m_Flags; }
    void SetGroup(uint16_t group) override;
    uint16_t GetGroup() const override { return m_Group; }
    void AttachToShape(const PhysicsKitShape& shape, uint32_t flags) override;
    void DetachFromShape(const PhysicsKitShape& shape) override;
    uint32_t GetAttachedParticleCount() const override { return (uint32_t)m_Attached.size(); }
    uint32_t GetAttachmentFlags(const PhysicsKitShape& shape) const override
    {
        for (const Attachment& a : m_Attached)
            if (a.shape == &shape)
                return a.flags;
        return 0;
    }
    void SetPositions(const void* buffer, uint32_t byteStride) override;
    void GetPositions(void* buffer, uint32_t byteStride) const override;
    void SetConstrainPositions(const void* buffer, uint32_t byteStride) override;
    void SetConstrainNormals(const void* buffer, uint32_t byteStride) override;
    void SetConstrainCoefficients(const void* buffer, uint32_t byteStride) override;
    void GetConstrainCoefficients(std::vector<PhysicsKitConstrainCoefficients>& out) const override { out = m_Coefficients; }
    bool SetExternalAcceleration(const Vector3f& acceleration) override;
    Vector3f GetExternalAcceleration() const override { return m_ExternalAcceleration; }
    bool IsSleeping() const override { return m_Sleeping; }
    void PutToSleep() override;
    void WakeUp(float wakeCounter) override;
    float GetWakeCounter() const override { return m_WakeCounter; }
    uint32_t GetNumberOfParticles() const override { return (uint32_t)m_Body->m_nodes.size(); }

    // Simulated in the scene's steps: neither static nor asleep.
    bool IsSimulated() const { return (m_Flags & kKitClothStatic) == 0 && !m_Sleeping; }
    bool CollidesWithShapes() const { return (m_Flags & kKitClothDisableCollision) == 0; }
    void BeforeTick(float dt);
    void AfterTick(float dt);
    // The results into the receive buffers.
    void WriteResults();
    // A shape about to go: the particles it held are let go.
    void ForgetShape(const KitShape& shape);
    static KitCloth* OfObject(const btCollisionObject* object);

    KitScene& m_Scene;

private:
    struct Attachment
    {
        int node;
        const KitShape* shape;
        btVector3 local; // in the shape's frame
        uint32_t flags;
        float inverseMass; // the node's own, given back on release
        int anchor;        // index into the body's anchors (two-way), -1 when pinned
    };
    void ApplyMaterialSettings();
    void RefreshWorldMembership();
    void RefreshCollisionMask();
    void ReleaseAttachment(size_t index);
    void ApplyConstraints(float dt);
    void TearStretchedEdges();
    bool SplitVertex(int v, int w);
    void RebuildLinks();
    float LinkStretch(int node) const;
    int RootOf(int node) const;

    KitClothMesh& m_Mesh;
    std::unique_ptr<btSoftBody> m_Body;
    btSoftBody::Material* m_BendingMaterial = nullptr;
    bool m_InWorld = false;
    bool m_HasClusters = false;
    PhysicsKitMeshData m_MeshData;
    float m_Thickness, m_SelfCollisionThickness, m_Density, m_BendingStiffness, m_StretchingStiffness, m_Damping;
    float m_Friction, m_Pressure, m_TearFactor, m_CollisionResponse, m_AttachmentResponse, m_AttachmentTearFactor;
    uint32_t m_Flags;
    uint16_t m_Group;
    Vector3f m_ExternalAcceleration;
    bool m_Sleeping = false;
    float m_WakeCounter;
    float m_SleepLinearVelocity;
    std::vector<Attachment> m_Attached;
    std::vector<btVector3> m_ConstrainPositions, m_ConstrainNormals;
    std::vector<PhysicsKitConstrainCoefficients> m_Coefficients;
    std::vector<int> m_Parents;                  // the vertex each was torn from; originals their own
    std::map<std::pair<int, int>, float> m_RestLengths; // structural edges by original vertices
};

// ---- scenes ----
// Which shapes a probe of `groups` meets, where the groups alone do not say
// (a character controller's interaction with the other controllers).
class KitShapeSelector
{
public:
    virtual bool Selects(const KitShape& shape, uint32_t groups) const = 0;

protected:
    ~KitShapeSelector() = default;
};

class KitScene final : public PhysicsKitScene
{
public:
    KitScene(KitSDK& sdk, const PhysicsKitSceneDesc& desc);
    ~KitScene() override;

    bool SetGravity(const Vector3f& gravity) override;
    Vector3f GetGravity() const override { return m_Gravity; }
    bool SetTiming(float maxTimestep, uint32_t maxIterations, int32_t method) override;
    bool Simulate(float dt) override;
    void FlushStream() override {}
    bool FetchResults(bool block) override;
    void FlushCaches() override {}
    void SetGroupCollisionFlag(uint16_t group0, uint16_t group1, bool enable) override;
    bool GetGroupCollisionFlag(uint16_t group0, uint16_t group1) const override;
    void SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags) override;
    uint32_t GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const override;
    PhysicsKitMaterial* CreateMaterial(const PhysicsKitMaterialDesc& desc) override;
    void ReleaseMaterial(PhysicsKitMaterial& material) override;
    PhysicsKitMaterial* GetMaterialFromIndex(uint16_t index) const override;
    PhysicsKitActor* CreateActor(const PhysicsKitActorDesc& desc) override;
    void ReleaseActor(PhysicsKitActor& actor) override;
    uint32_t GetActorCount() const override { return (uint32_t)m_Actors.size(); }
    const std::vector<PhysicsKitActor*>& GetMovedActors() const override { return m_MovedActors; }
    uint32_t GetStaticShapeCount() const override;
    PhysicsKitShape* RaycastClosestShape(const PhysicsKitRay& ray, int32_t shapesType, PhysicsKitRaycastHit& hit, uint32_t groups, float maxDistance, uint32_t hintFlags) const override;
    uint32_t RaycastAllShapes(const PhysicsKitRay& ray, PhysicsKitRaycastReport& report, int32_t shapesType, uint32_t groups, float maxDistance, uint32_t hintFlags) const override;
    uint32_t OverlapSphereShapes(const PhysicsKitSphere& sphere, int32_t shapesType, uint32_t maxShapes, PhysicsKitShape** shapes, PhysicsKitShapeReport* report, uint32_t groups, bool accurate) const override;
    uint32_t OverlapAABBShapes(const PhysicsKitBounds& box, int32_t shapesType, uint32_t maxShapes, PhysicsKitShape** shapes, PhysicsKitShapeReport* report, uint32_t groups) const override;
    void GetContactPoints(std::vector<PhysicsKitContactPoint>& points) const override;
    PhysicsKitJoint* CreateJoint(const PhysicsKitJointDesc& desc) override;
    void ReleaseJoint(PhysicsKitJoint& joint) override;
    uint32_t GetJointCount() const override { return (uint32_t)m_Joints.size(); }
    void SetJointBreakReport(PhysicsKitJointBreakReport* report) override { m_JointBreakReport = report; }
    PhysicsKitJointBreakReport* GetJointBreakReport() const override { return m_JointBreakReport; }
    PhysicsKitCloth* CreateCloth(const PhysicsKitClothDesc& desc) override;
    void ReleaseCloth(PhysicsKitCloth& cloth) override;
    uint32_t GetClothCount() const override { return (uint32_t)m_ClothList.size(); }
    PhysicsKitCloth* const* GetCloths() const override { return m_ClothList.data(); }
    btSoftRigidDynamicsWorld& SoftWorld() { return *m_World; }

    // Wheels and swept capsules of the scene, probed in every tick.
    std::vector<KitShape*> m_Probes;
    void ProbeTick(float dt);
    // The closest hit of the segment with a solid shape whose group is in
    // groups, passing over the actor `ignore`.
    KitShape* ProbeRay(const btVector3& origin, const btVector3& direction, float length, const KitActor* ignore, uint32_t groups, KitLocalHit& hit) const;
    struct SweepHit
    {
        KitShape* shape = nullptr;
        float fraction = 1.0F;
        btVector3 point, normal;
    };
    // The earliest hit of the convex shape moved from `from` to `to` with a
    // solid shape whose group is in groups, passing over the actor `ignore`
    // and hits that the shape moves away from.
    // A selector, when given, decides which shapes take part instead of the groups alone.
    bool SweepConvex(const btConvexShape& shape, const btTransform& from, const btTransform& to, uint32_t groups, const KitActor* ignore,
                     SweepHit& hit, const KitShapeSelector* select = nullptr) const;
    // The deepest overlap of the convex shape at `at` with a solid shape whose
    // group is in groups, passing over the actor `ignore`: the direction that
    // takes the shape out of it and how far. False when it overlaps nothing.
    bool DeepestOverlap(const btConvexShape& shape, const btTransform& at, uint32_t groups, const KitActor* ignore, btVector3& normal,
                        float& depth, const KitShapeSelector* select = nullptr) const;
    void SetTriggerReport(PhysicsKitTriggerReport* report) override { m_TriggerReport = report; }
    PhysicsKitTriggerReport* GetTriggerReport() const override { return m_TriggerReport; }
    void SetContactReport(PhysicsKitContactReport* report) override { m_ContactReport = report; }
    PhysicsKitContactReport* GetContactReport() const override { return m_ContactReport; }

    // Reports of the step just simulated, held until the fetch.
    void CollectReports(float dt);
    void DeliverReports();
    // A shape or actor about to go: its pairs leave the report tracking without a report.
    void ForgetShape(const KitShape& shape);
    void ForgetActor(const KitActor& actor);
    // The actor when it is one of this scene's; null for any other.
    KitActor* FindOwnActor(const PhysicsKitActor* actor) const;
    void ClearMovedActors();
    bool ShapesOverlap(const KitShape& a, const KitShape& b) const;
    // After each internal tick: the reported pairs that touched in it. The
    // last tick's look is left pending (see m_TickScanPending) and made in
    // the report scan's own pass over the manifolds.
    void NoteTouchesOfTick(float dt);
    // Whether a manifold's two sides are actors whose groups ask for some report of their pair.
    bool SidesReport(const btCollisionObject* body0, const btCollisionObject* body1) const;
    void NoteTouchOfTick(btPersistentManifold& manifold, float dt);
    // The rest of the look, for a pair that asks for reports, may have moved and did not touch after the last step.
    void NoteTouchPointsOfTick(btPersistentManifold& manifold, const KitActorPairKey& key, float dt);
    // The pending look at the last tick, made now (before the next tick changes anything).
    void FlushTickScan();

    bool GroupsTouch(uint32_t group0, uint32_t group1) const { return (m_GroupRows[group0 & 31] >> (group1 & 31)) & 1U; }
    uint32_t GroupRow(uint32_t group) const { return m_GroupRows[group & 31]; }
    const KitMaterial& MaterialForIndex(uint16_t index) const;
    // A body made (+1) or gone (-1) with its solver iteration count.
    void CountBodyIterations(uint32_t iterations, int change);
    // The count every body of the scene asks for, kinematic ones too; 0
    // when they differ or there is no body.
    uint32_t SharedSolverIterations() const { return m_SharedIterations; }
    // What a new contact point between shapes of the two materials takes:
    // the combined friction and restitution and whether its friction needs
    // no choice at the solve, under `revision`.
    struct PairMaterial
    {
        uint32_t revision = 0;
        uint16_t material0 = 0, material1 = 0;
        bool known = false;
        bool settled = false;
        float friction = 0.0F, restitution = 0.0F;
    };
    const PairMaterial& MaterialsOfPair(uint16_t material0, uint16_t material1) const;
    btSoftRigidDynamicsWorld& World() { return *m_World; }
    // Brings the object's broadphase bounds up to date (see KitRefreshBounds).
    void RefreshBounds(btCollisionObject& object);
    // Set by whatever may change which shapes touch other than the step's
    // own motion (actors and shapes made, changed, moved or released,
    // filters and groups); the scan after the next step clears it.
    bool m_WorldChanged = true;
    // Actors placed by hand since the last report scan: the points of their
    // pairs are brought up to date there, also where neither side is awake.
    std::vector<KitActor*> m_PlacedActors;
    // Proxies of every actor are rebuilt before the next simulate or query when filters changed.
    void MarkFiltersDirty() { m_FiltersDirty = true; }
    void RefreshFiltersIfDirty() const;
    KitSDK& m_SDK;

private:
    static void PreTick(btDynamicsWorld* world, btScalar dt);
    static void PostTick(btDynamicsWorld* world, btScalar dt);
    template<class Visit> void VisitRayCandidates(const btVector3& from, const btVector3& direction, float maxDistance, Visit visit) const;
    template<class Visit> void VisitBoxCandidates(const btVector3& min, const btVector3& max, Visit visit) const;
    // The shapes of other actors within a box that a probe of `groups` meets,
    // each with its world transform: visit(object, shape, world). Defined
    // where the controller sweeps use it.
    template<class Visit>
    void VisitProbedShapes(const btVector3& min, const btVector3& max, uint32_t groups, const KitActor* ignore,
                           const KitShapeSelector* select, Visit visit) const;

    std::unique_ptr<btSoftBodyRigidBodyCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<KitSolver> m_Solver;
    std::unique_ptr<btSoftRigidDynamicsWorld> m_World;
    std::unique_ptr<btOverlapFilterCallback> m_PairFilter;

    Vector3f m_Gravity;
    float m_MaxTimestep;
    uint32_t m_MaxIterations;
    int32_t m_TimeStepMethod;
    bool m_ResultsPending = false;
    bool m_TickStarted = false; // the start of the step's first tick made by Simulate, but for the kinematic bodies
    float m_StartedTickLength = 0.0F; // the length Simulate reckoned that tick at
    uint32_t m_TicksInStep = 0; // internal ticks the present step has run
    bool m_BodiesMoved = false; // some body was awake or kinematic in a tick of this step
    bool m_TouchingWantsStay = false; // a pair touching after the last step reports its touching
    mutable bool m_FiltersDirty = false;
    std::array<uint32_t, 32> m_GroupRows;
    // Pair flags of the first actor groups in a table, the rest in a list.
    static constexpr uint16_t kSmallActorGroups = 8;
    std::array<uint32_t, kSmallActorGroups * kSmallActorGroups> m_SmallGroupPairs;
    std::vector<std::pair<uint32_t, uint32_t>> m_ActorGroupPairs; // (group0 << 16 | group1, flags)
    std::vector<std::unique_ptr<KitMaterial>> m_Materials; // by index; null slots are free

public:
    // The storage of the actors and their bodies: made before them, gone after them.
    KitBlockStore m_ActorStore{sizeof(KitActor)};
    KitBlockStore m_BodyStore{(sizeof(btRigidBody) + 15) & ~size_t(15)};
    KitBlockStore m_SimpleShapeStore{kKitSimpleShapePlace};
    using ActorOwner = std::unique_ptr<KitActor, KitStoreRelease<KitActor>>;

private:
    std::vector<ActorOwner> m_Actors;
    // (iteration count, bodies asking for it), and the one count when there is one.
    std::vector<std::pair<uint32_t, uint32_t>> m_BodiesByIterations;
    uint32_t m_SharedIterations = 0;
    // Bodies awake after the last tick; each knows its place (m_MovedIndex).
    std::vector<PhysicsKitActor*> m_MovedActors;

public:
    // Counts the ticks: a body's tick-start speeds are this tick's when
    // their stamp equals it.
    uint32_t m_TickStamp = 1;
    // Bodies out of Bullet's world (taken out for a while), and the
    // kinematic ones, which Bullet keeps among its static objects: the
    // passes of each tick visit them besides the world's awake bodies.
    std::vector<KitActor*> m_BodiesOutOfWorld;
    std::vector<KitActor*> m_KinematicBodies;
    // The actors with trigger shapes, which the report scan looks at.
    std::vector<KitActor*> m_TriggerActors;
    // Bodies whose sweep settings are to be worked out before the next step.
    std::vector<KitActor*> m_ContinuousPending;

private:
    // The SDK's continuous-collision switch the last step ran with (-1 before the first).
    int m_ContinuousSwitch = -1;
    // Visits every body that may move in a tick: those of Bullet's world
    // that are not asleep (Bullet keeps them in one array, which its own
    // passes of the tick have just read), the kinematic ones, then the
    // other bodies out of the world.
    template<class Visit> void VisitStepBodies(Visit visit);

    struct TriggerPair
    {
        KitShape* trigger;
        KitShape* other;
        uint64_t order; // the two shapes' serials, the trigger's high
        TriggerPair(KitShape* t, KitShape* o) : trigger(t), other(o), order(uint64_t(t->m_Serial) << 32 | o->m_Serial) {}
        bool operator<(const TriggerPair& o) const { return order < o.order; }
        bool operator==(const TriggerPair& o) const { return order == o.order; }
    };
    struct TriggerEvent
    {
        TriggerPair pair;
        uint32_t status;
    };
    struct ContactEvent
    {
        KitActor* actors[2];
        Vector3f normalForce, frictionForce;
        std::vector<PhysicsKitContactPoint> points;
        uint32_t events;
    };
    // The manifold's touching points (with `pushedCounts`, also those the
    // solver pushed on), added to the pair's record as its first actor sees them.
    void AddTouchPoints(const btPersistentManifold& manifold, float inverseDt, bool pushedCounts, ContactEvent& e) const;
    void AddTriggerEvent(const TriggerPair& pair, uint32_t status);
    using ActorPair = KitActorPairKey;
    struct TouchingManifold
    {
        ActorPair key;
        btPersistentManifold* manifold;
        int order; // in the dispatcher's list
    };
    PhysicsKitTriggerReport* m_TriggerReport = nullptr;
    PhysicsKitContactReport* m_ContactReport = nullptr;
    std::vector<TriggerPair> m_TriggerPairs; // overlapping after the last step, sorted
    std::vector<ActorPair> m_Touching;       // touching actor pairs after the last step, sorted
    std::vector<ActorPair> m_TouchingSpare;  // the list before, kept for its storage
    // m_Touching again as an open-addressed table (free slots hold two nulls)
    // for the lookups of each tick; made by each scan, dropped when an actor
    // goes (the sorted list answers then).
    std::vector<ActorPair> m_TouchingTable;
    bool m_TouchingTableValid = false;
    // Serials of actors released since m_Touching last lost their pairs. A
    // release only notes its actor; the pairs go in one pass before the list
    // is next walked (its walk reads both sides), so releasing the bodies of
    // a pile one by one is not a search of every pair per body. Serials are
    // never reused, so an actor made meanwhile in a released one's memory
    // loses nothing.
    std::vector<uint32_t> m_ReleasedSinceTouchingPurge;
    void PurgeReleasedFromTouching();
    void MakeTouchingTable();
    bool TouchedAfterLastStep(const ActorPair& key) const;
    // Pairs not touching before the step that touched in a tick of it, with the points of the last such tick.
    std::map<ActorPair, ContactEvent> m_TouchedInStep;
    std::vector<TouchingManifold> m_TouchScratch; // the scan's list, kept for its storage
    float m_LastTickDt = 0.0F;
    // The last tick's touches (NoteTouchesOfTick) are not yet looked at:
    // the next tick's start or the report scan after the step does it.
    bool m_TickScanPending = false;
    std::vector<int> m_SeveralManifoldScratch; // manifolds the report scan leaves for a second pass
    // The last pair of materials a new point asked for: nearly every point
    // of a scene pairs the same two (the default with itself, mostly).
    mutable PairMaterial m_LastPairMaterial;
    std::vector<TriggerEvent> m_PendingTriggers;
    std::vector<ContactEvent> m_PendingContacts;
    // The point lists of records delivered, emptied: the records of the
    // next scans are made in them rather than in new storage.
    std::vector<std::vector<PhysicsKitContactPoint>> m_SparePoints;
    std::vector<PhysicsKitContactPoint> TakeSparePoints();
    std::vector<std::unique_ptr<KitJoint>> m_Joints;
    std::vector<std::unique_ptr<KitCloth>> m_Cloths;
    std::vector<PhysicsKitCloth*> m_ClothList;
    // The world side of joints with one empty slot: the scene's own, so that
    // no scene shares Bullet's process-wide fixed body.
    std::unique_ptr<btRigidBody> m_FixedBody;

public:
    btRigidBody& FixedBody();

private:
    struct BrokenJoint
    {
        KitJoint* joint;
        float force;
    };
    std::vector<BrokenJoint> m_BrokenJoints;
    PhysicsKitJointBreakReport* m_JointBreakReport = nullptr;
    void JointsBeforeTick(float dt);
    void JointsAfterTick();
    void DeliverJointBreaks();
};

// The pair of two actors' Bullet objects, from the serials they keep (the actors are not read).
inline KitActorPairKey KitActorPair(const btCollisionObject* a, const btCollisionObject* b)
{
    const uint32_t sa = static_cast<uint32_t>(a->getUserIndex2()), sb = static_cast<uint32_t>(b->getUserIndex2());
    const KitActor* actorA = static_cast<const KitActor*>(a->getUserPointer());
    const KitActor* actorB = static_cast<const KitActor*>(b->getUserPointer());
    return sa < sb ? KitActorPairKey{actorA, actorB, uint64_t(sa) << 32 | sb} : KitActorPairKey{actorB, actorA, uint64_t(sb) << 32 | sa};
}

// Hands every broadphase entry whose box meets the query box to visit.
template<class Visit>
struct KitBoxCandidates final : public btBroadphaseAabbCallback
{
    Visit& visit;
    explicit KitBoxCandidates(Visit& v) : visit(v) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

template<class Visit>
void KitScene::VisitBoxCandidates(const btVector3& mn, const btVector3& mx, Visit visit) const
{
    RefreshFiltersIfDirty();
    KitBoxCandidates<Visit> callback(visit);
    m_Broadphase->aabbTest(mn, mx, callback);
}

// ---- SDK ----
class KitSDK final : public PhysicsKitSDK
{
public:
    explicit KitSDK(PhysicsKitErrorSink& sink);
    ~KitSDK() override;
    bool SetParameter(int32_t parameter, float value) override;
    float GetParameter(int32_t parameter) const override;
    PhysicsKitScene* CreateScene(const PhysicsKitSceneDesc& desc) override;
    void ReleaseScene(PhysicsKitScene& scene) override;
    uint32_t GetSceneCount() const override { return (uint32_t)m_Scenes.size(); }
    PhysicsKitTriangleMesh* CreateTriangleMesh(PhysicsKitStream& stream) override;
    PhysicsKitConvexMesh* CreateConvexMesh(PhysicsKitStream& stream) override;
    PhysicsKitHeightField* CreateHeightField(const PhysicsKitHeightFieldDesc& desc) override;
    bool ReleaseTriangleMesh(PhysicsKitTriangleMesh& mesh) override;
    bool ReleaseConvexMesh(PhysicsKitConvexMesh& mesh) override;
    bool ReleaseHeightField(PhysicsKitHeightField& heightField) override;
    PhysicsKitCCDSkeleton* CreateCCDSkeleton(const PhysicsKitSimpleTriangleMesh& mesh) override;
    bool ReleaseCCDSkeleton(PhysicsKitCCDSkeleton& skeleton) override;
    PhysicsKitClothMesh* CreateClothMesh(PhysicsKitStream& stream) override;
    bool ReleaseClothMesh(PhysicsKitClothMesh& mesh) override;

    PhysicsKitErrorSink& m_Sink;
    float m_SkinWidth = 0.025F;
    float m_SleepLinearSquared = 0.15F * 0.15F;
    float m_SleepAngularSquared = 0.14F * 0.14F;
    float m_BounceThreshold = -2.0F;
    float m_MaxAngularVelocity = 7.0F;
    float m_ContinuousCollision = 0.0F;
    float m_ContinuousEpsilon = 0.01F;
    float m_StartupOption = 0.0F;

private:
    std::vector<std::unique_ptr<KitScene>> m_Scenes;
    std::vector<std::unique_ptr<KitTriangleMesh>> m_TriangleMeshes;
    std::vector<std::unique_ptr<KitConvexMesh>> m_ConvexMeshes;
    std::vector<std::unique_ptr<KitHeightField>> m_HeightFields;
    std::vector<std::unique_ptr<KitCCDSkeleton>> m_Skeletons;
    std::vector<std::unique_ptr<KitClothMesh>> m_ClothMeshes;
};

// Cooked-stream readers shared by the SDK.
std::unique_ptr<KitTriangleMesh> KitReadTriangleMesh(PhysicsKitStream& stream);
std::unique_ptr<KitConvexMesh> KitReadConvexMesh(PhysicsKitStream& stream);
