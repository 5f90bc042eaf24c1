#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKitTypes.h"

// The 3D physics kit: SDK, cooking, scenes, actors, shapes, materials and
// queries. Every object is created and released through its owner; a refused
// description or value is reported to the error sink and answers null or false.

// Receives the kit's messages.
class PhysicsKitErrorSink
{
public:
    virtual ~PhysicsKitErrorSink() = default;
    virtual void ReportError(int code, const char* message, const char* file, int line) = 0;
    // Answers 0 to go on.
    virtual int ReportAssertionViolation(const char* message, const char* file, int line) = 0;
    virtual void Print(const char* message) = 0;
};

// The byte stream cooked meshes travel through.
class PhysicsKitStream
{
public:
    virtual ~PhysicsKitStream() = default;
    // Copies n bytes and answers true, or copies nothing and answers false when fewer are left.
    virtual bool ReadBuffer(void* destination, uint32_t n) = 0;
    virtual void StoreBuffer(const void* source, uint32_t n) = 0;
};

class PhysicsKitScene;
class PhysicsKitActor;
class PhysicsKitShape;

class PhysicsKitMaterial
{
public:
    virtual ~PhysicsKitMaterial() = default;
    virtual uint16_t GetMaterialIndex() const = 0;
    // A refused description leaves the previous values and answers false.
    virtual bool LoadFromDesc(const PhysicsKitMaterialDesc& desc) = 0;
    virtual void SaveToDesc(PhysicsKitMaterialDesc& desc) const = 0;
    virtual bool SetDirectionOfAnisotropy(const Vector3f& direction) = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() const = 0;
};

class PhysicsKitTriangleMesh
{
public:
    virtual ~PhysicsKitTriangleMesh() = default;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetTriangleCount() const = 0;
    virtual const Vector3f* GetVertices() const = 0;
    virtual const uint32_t* GetIndices() const = 0; // three per triangle
    virtual uint32_t GetReferenceCount() const = 0;
};

class PhysicsKitConvexMesh
{
public:
    virtual ~PhysicsKitConvexMesh() = default;
    virtual uint32_t GetVertexCount() const = 0;
    virtual const Vector3f* GetVertices() const = 0;
    virtual uint32_t GetReferenceCount() const = 0;
};

class PhysicsKitHeightField
{
public:
    virtual ~PhysicsKitHeightField() = default;
    virtual uint32_t GetRows() const = 0;
    virtual uint32_t GetColumns() const = 0;
    virtual uint32_t GetReferenceCount() const = 0;
    // Replaces the samples (and the sizes) in place; every shape over the
    // field collides with the new surface at once. False, with nothing
    // changed, for a description that is not valid.
    virtual bool LoadFromDesc(const PhysicsKitHeightFieldDesc& desc) = 0;
};

class PhysicsKitCCDSkeleton
{
public:
    virtual ~PhysicsKitCCDSkeleton() = default;
    virtual uint32_t GetReferenceCount() const = 0;
};

class PhysicsKitShape
{
public:
    virtual ~PhysicsKitShape() = default;
    virtual PhysicsKitActor& GetActor() const = 0;
    virtual int32_t GetType() const = 0;
    virtual void GetWorldBounds(PhysicsKitBounds& bounds) const = 0;

    virtual void SetFlag(uint32_t flag, bool value) = 0;
    virtual bool GetFlag(uint32_t flag) const = 0;
    virtual uint32_t GetFlags() const = 0;
    // Collision group 0..31; larger values are refused.
    virtual bool SetGroup(uint16_t group) = 0;
    virtual uint16_t GetGroup() const = 0;
    virtual void SetMaterial(uint16_t materialIndex) = 0;
    virtual uint16_t GetMaterial() const = 0;

    virtual bool SetLocalPose(const PhysicsKitPose& pose) = 0;
    virtual PhysicsKitPose GetLocalPose() const = 0;
    virtual bool SetGlobalPose(const PhysicsKitPose& pose) = 0;
    virtual PhysicsKitPose GetGlobalPose() const = 0;

    // This shape alone; distance +infinity reaches as far as the largest float.
    virtual bool Raycast(const PhysicsKitRay& ray, float maxDistance, uint32_t hintFlags, PhysicsKitRaycastHit& hit, bool firstHit) const = 0;
    virtual bool CheckOverlapSphere(const PhysicsKitSphere& sphere) const = 0;

    // Sizes of the shape's own type; other types answer false.
    virtual bool SetDimensions(const Vector3f& halfExtents) = 0;
    virtual Vector3f GetDimensions() const = 0;
    virtual bool SetRadius(float radius) = 0;
    virtual float GetRadius() const = 0;
    virtual bool SetHeight(float height) = 0;
    virtual float GetHeight() const = 0;
    virtual PhysicsKitTriangleMesh* GetTriangleMesh() const = 0;
    virtual PhysicsKitConvexMesh* GetConvexMesh() const = 0;
    virtual PhysicsKitHeightField* GetHeightField() const = 0;
    virtual uint32_t GetMeshFlags() const = 0;
    // Fast bodies sweep their shapes' skeletons while the SDK's continuous collision parameter is on.
    virtual void SetCCDSkeleton(PhysicsKitCCDSkeleton* skeleton) = 0;
    virtual PhysicsKitCCDSkeleton* GetCCDSkeleton() const = 0;
    virtual uint32_t GetCapsuleFlags() const = 0;

    // Wheels; other types answer false or zero. A refused tire function
    // leaves the present one.
    virtual bool SetSuspensionTravel(float travel) = 0;
    virtual float GetSuspensionTravel() const = 0;
    virtual bool SetSuspension(const PhysicsKitSpring& spring) = 0;
    virtual PhysicsKitSpring GetSuspension() const = 0;
    virtual bool SetInverseWheelMass(float inverseMass) = 0;
    virtual float GetInverseWheelMass() const = 0;
    virtual bool SetLongitudalTireForceFunction(const PhysicsKitTireFunction& function) = 0;
    virtual PhysicsKitTireFunction GetLongitudalTireForceFunction() const = 0;
    virtual bool SetLateralTireForceFunction(const PhysicsKitTireFunction& function) = 0;
    virtual PhysicsKitTireFunction GetLateralTireForceFunction() const = 0;
    virtual uint32_t GetWheelFlags() const = 0;
    virtual bool SetMotorTorque(float torque) = 0;
    virtual bool SetBrakeTorque(float torque) = 0;
    virtual bool SetSteerAngle(float angle) = 0;
    // Suspension compression (0 at full travel) and whether the wheel touched ground in the last step.
    virtual float GetSuspensionCompression() const = 0;

    void* userData = nullptr;
};

class PhysicsKitActor
{
public:
    virtual ~PhysicsKitActor() = default;
    virtual PhysicsKitScene& GetScene() const = 0;
    virtual bool IsDynamic() const = 0;

    // The actor's own pose, apart from its centre of mass.
    virtual bool SetGlobalPose(const PhysicsKitPose& pose) = 0;
    virtual bool SetGlobalPosition(const Vector3f& position) = 0;
    virtual bool SetGlobalOrientation(const Quaternionf& rotation) = 0;
    virtual PhysicsKitPose GetGlobalPose() const = 0;
    // Asks the cache for what GetGlobalPose reads, ahead of a walk over many
    // actors; changes nothing. An actor without such memory does nothing.
    virtual void PrefetchPose() const {}
    virtual Vector3f GetGlobalPosition() const = 0;
    virtual Quaternionf GetGlobalOrientation() const = 0;
    // The pose as the last simulate began (before a kinematic target was
    // applied); a static actor answers its pose.
    virtual PhysicsKitPose GetPoseBeforeStep() const = 0;
    // Kinematic bodies: reach the pose at the end of the next step.
    virtual bool MoveGlobalPose(const PhysicsKitPose& pose) = 0;
    virtual bool MoveGlobalPosition(const Vector3f& position) = 0;
    virtual bool MoveGlobalOrientation(const Quaternionf& rotation) = 0;

    virtual bool SetLinearVelocity(const Vector3f& velocity) = 0;
    virtual Vector3f GetLinearVelocity() const = 0;
    virtual bool SetAngularVelocity(const Vector3f& velocity) = 0;
    virtual Vector3f GetAngularVelocity() const = 0;
    virtual bool SetLinearDamping(float damping) = 0;
    virtual float GetLinearDamping() const = 0;
    virtual bool SetAngularDamping(float damping) = 0;
    virtual float GetAngularDamping() const = 0;
    virtual bool SetMaxAngularVelocity(float maxVelocity) = 0;
    virtual float GetMaxAngularVelocity() const = 0;

    virtual bool SetMass(float mass) = 0;
    virtual float GetMass() const = 0;
    virtual bool SetMassSpaceInertiaTensor(const Vector3f& inertia) = 0;
    virtual Vector3f GetMassSpaceInertiaTensor() const = 0;
    virtual bool SetCMassOffsetLocalPose(const PhysicsKitPose& pose) = 0;
    virtual PhysicsKitPose GetCMassLocalPose() const = 0;
    virtual Vector3f GetCMassGlobalPosition() const = 0;
    // Mass, centre of mass and inertia from the solid shapes: with a total mass
    // the shapes share it by volume, else density x volume.
    virtual bool UpdateMassFromShapes(float density, float totalMass) = 0;

    virtual bool AddForce(const Vector3f& force, int32_t mode, bool wakeUp) = 0;
    virtual bool AddLocalForce(const Vector3f& force, int32_t mode, bool wakeUp) = 0;
    virtual bool AddTorque(const Vector3f& torque, int32_t mode, bool wakeUp) = 0;
    virtual bool AddLocalTorque(const Vector3f& torque, int32_t mode, bool wakeUp) = 0;

    virtual void RaiseBodyFlag(uint32_t flag) = 0;
    virtual void ClearBodyFlag(uint32_t flag) = 0;
    virtual bool ReadBodyFlag(uint32_t flag) const = 0;

    virtual bool IsSleeping() const = 0;
    virtual void WakeUp(float wakeCounter = kKitDefaultWakeCounter) = 0;
    virtual void PutToSleep() = 0;
    virtual float GetWakeCounter() const = 0;

    // Actor group 0..0x7fff; pair flags of actor groups decide contact notification.
    virtual void SetGroup(uint16_t group) = 0;
    virtual uint16_t GetGroup() const = 0;

    virtual PhysicsKitShape* CreateShape(const PhysicsKitShapeDesc& desc) = 0;
    virtual void ReleaseShape(PhysicsKitShape& shape) = 0;
    virtual uint32_t GetShapeCount() const = 0;
    virtual PhysicsKitShape* GetShape(uint32_t index) const = 0;

    // Fills the description with the body's present state; static actors answer false.
    virtual bool SaveBodyDesc(PhysicsKitBodyDesc& desc) const = 0;

    void* userData = nullptr;
    // The user's own number for the actor (a slot in a table of its own);
    // never read nor written by the kit.
    int32_t userIndex = -1;
    // Written by the kit alone: a number new at every placement by hand (a
    // set pose, a new centre of mass or kind of body) and never had by another
    // actor. While it stays, only simulates have moved the actor, so a user
    // may keep a pose it read and know it current.
    uint64_t placementStamp = 0;
};

// A joint between two actors, or an actor and the world.
class PhysicsKitJoint
{
public:
    virtual ~PhysicsKitJoint() = default;
    virtual int32_t GetType() const = 0;
    virtual int32_t GetState() const = 0;
    // A refused description leaves the joint as it was and answers false.
    // The description's type must be the joint's.
    virtual bool LoadFromDesc(const PhysicsKitJointDesc& desc) = 0;
    virtual void SaveToDesc(PhysicsKitJointDesc& desc) const = 0;
    // Six-degree joints: the rotation of actors[1]'s frame relative to actors[0]'s
    // that the angular drives aim at.
    virtual void SetDriveOrientation(const Quaternionf& orientation) = 0;
    // Revolute joints: the angle of actors[0] about the axis, relative to
    // actors[1] (radians, 0 where the frames meet).
    virtual float GetAngle() const = 0;
    // The distance of the two anchors.
    virtual float GetAnchorDistance() const = 0;

    void* userData = nullptr;
};

// A joint broke: `force` is what it took beyond its limit. Answer true to
// have the kit release the joint, which then must not be used again.
class PhysicsKitJointBreakReport
{
public:
    virtual ~PhysicsKitJointBreakReport() = default;
    virtual bool OnJointBreak(float force, PhysicsKitJoint& joint) = 0;
};

// Receives the hits of an all-hits ray cast; answer false to stop.
class PhysicsKitRaycastReport
{
public:
    virtual ~PhysicsKitRaycastReport() = default;
    virtual bool OnHit(const PhysicsKitRaycastHit& hit) = 0;
};

// Receives overlapping shapes in batches; answer false to stop.
class PhysicsKitShapeReport
{
public:
    virtual ~PhysicsKitShapeReport() = default;
    virtual bool OnShapes(uint32_t count, PhysicsKitShape* const* shapes) = 0;
};

// Reports reach their handlers during the fetch of results only.
class PhysicsKitTriggerReport
{
public:
    virtual ~PhysicsKitTriggerReport() = default;
    virtual void OnTrigger(PhysicsKitShape& triggerShape, PhysicsKitShape& otherShape, uint32_t status) = 0;
};

class PhysicsKitContactReport
{
public:
    virtual ~PhysicsKitContactReport() = default;
    // events: start touch 2, end touch 4, touching 8, as far as the actor groups' pair flags ask.
    virtual void OnContactNotify(const PhysicsKitContactPair& pair, uint32_t events) = 0;
};


// A cooked cloth mesh: the points and triangles a cloth starts from.
class PhysicsKitClothMesh
{
public:
    virtual ~PhysicsKitClothMesh() = default;
    virtual uint32_t GetVertexCount() const = 0;
    virtual uint32_t GetTriangleCount() const = 0;
    virtual bool IsTearable() const = 0;
    virtual uint32_t GetReferenceCount() const = 0;
};

// A sheet of particles joined along the triangles' edges. It lives in one
// scene, collides with the scene's solid shapes whose group meets its own
// (unless kKitClothDisableCollision), hangs from shapes it is attached to and
// writes its results into the receive buffers of its description at the end
// of every simulate of its scene. A static or sleeping cloth is not simulated.
class PhysicsKitCloth
{
public:
    virtual ~PhysicsKitCloth() = default;
    virtual PhysicsKitClothMesh* GetClothMesh() const = 0;
    // Values outside their ranges are refused (false, value kept).
    virtual bool SetBendingStiffness(float value) = 0;
    virtual float GetBendingStiffness() const = 0;
    virtual bool SetStretchingStiffness(float value) = 0;
    virtual float GetStretchingStiffness() const = 0;
    virtual bool SetDampingCoefficient(float value) = 0;
    virtual float GetDampingCoefficient() const = 0;
    virtual bool SetThickness(float value) = 0;
    virtual float GetThickness() const = 0;
    virtual bool SetSelfCollisionThickness(float value) = 0;
    virtual float GetSelfCollisionThickness() const = 0;
    virtual bool SetFriction(float value) = 0;
    virtual float GetFriction() const = 0;
    virtual bool SetPressure(float value) = 0;
    virtual float GetPressure() const = 0;
    // Edges tear when stretched beyond this factor of their rest length (above 1).
    virtual bool SetTearFactor(float value) = 0;
    virtual float GetTearFactor() const = 0;
    virtual bool SetAttachmentTearFactor(float value) = 0;
    virtual float GetAttachmentTearFactor() const = 0;
    virtual bool SetCollisionResponseCoefficient(float value) = 0;
    virtual float GetCollisionResponseCoefficient() const = 0;
    virtual bool SetAttachmentResponseCoefficient(float value) = 0;
    virtual float GetAttachmentResponseCoefficient() const = 0;
    virtual float GetDensity() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetGroup(uint16_t group) = 0;
    virtual uint16_t GetGroup() const = 0;
    // Holds every particle inside the shape (flags: kKitClothAttachment...).
    virtual void AttachToShape(const PhysicsKitShape& shape, uint32_t flags) = 0;
    virtual void DetachFromShape(const PhysicsKitShape& shape) = 0;
    virtual uint32_t GetAttachedParticleCount() const = 0;
    // The flags the shape's attachment was made with; 0 when it holds no particle.
    virtual uint32_t GetAttachmentFlags(const PhysicsKitShape& shape) const = 0;
    // One position (3 floats at the stride) per particle; velocities become 0.
    virtual void SetPositions(const void* buffer, uint32_t byteStride) = 0;
    virtual void GetPositions(void* buffer, uint32_t byteStride) const = 0;
    virtual void SetConstrainPositions(const void* buffer, uint32_t byteStride) = 0;
    virtual void SetConstrainNormals(const void* buffer, uint32_t byteStride) = 0;
    // One record per particle at the stride (PhysicsKitConstrainCoefficients).
    virtual void SetConstrainCoefficients(const void* buffer, uint32_t byteStride) = 0;
    virtual void GetConstrainCoefficients(std::vector<PhysicsKitConstrainCoefficients>& out) const = 0;
    virtual bool SetExternalAcceleration(const Vector3f& acceleration) = 0;
    virtual Vector3f GetExternalAcceleration() const = 0;
    virtual bool IsSleeping() const = 0;
    virtual void PutToSleep() = 0;
    virtual void WakeUp(float wakeCounter = kKitDefaultWakeCounter) = 0;
    virtual float GetWakeCounter() const = 0;
    virtual uint32_t GetNumberOfParticles() const = 0;

    void* userData = nullptr;
};

class PhysicsKitScene
{
public:
    virtual ~PhysicsKitScene() = default;

    // Refused (false, previous value kept) when not finite.
    virtual bool SetGravity(const Vector3f& gravity) = 0;
    virtual Vector3f GetGravity() const = 0;
    virtual bool SetTiming(float maxTimestep, uint32_t maxIterations, int32_t method) = 0;

    // Simulates one step of exactly dt with the variable method; dt 0 still
    // finds contacts and overlaps of moved objects.
    virtual bool Simulate(float dt) = 0;
    virtual void FlushStream() = 0;
    // True once the results of the last simulate are in.
    virtual bool FetchResults(bool block) = 0;
    virtual void FlushCaches() = 0;

    virtual void SetGroupCollisionFlag(uint16_t group0, uint16_t group1, bool enable) = 0;
    virtual bool GetGroupCollisionFlag(uint16_t group0, uint16_t group1) const = 0;
    virtual void SetActorGroupPairFlags(uint16_t group0, uint16_t group1, uint32_t flags) = 0;
    virtual uint32_t GetActorGroupPairFlags(uint16_t group0, uint16_t group1) const = 0;

    virtual PhysicsKitMaterial* CreateMaterial(const PhysicsKitMaterialDesc& desc) = 0;
    virtual void ReleaseMaterial(PhysicsKitMaterial& material) = 0;
    // Index 0 always exists; an unused index answers the default material.
    virtual PhysicsKitMaterial* GetMaterialFromIndex(uint16_t index) const = 0;

    virtual PhysicsKitActor* CreateActor(const PhysicsKitActorDesc& desc) = 0;
    virtual void ReleaseActor(PhysicsKitActor& actor) = 0;
    virtual uint32_t GetActorCount() const = 0;
    virtual uint32_t GetStaticShapeCount() const = 0;
    // The bodies the last simulate left awake (kinematic bodies always are),
    // in no particular order: the only ones whose pose it may have changed.
    // An actor released since drops out; a simulate of dt 0 empties it.
    virtual const std::vector<PhysicsKitActor*>& GetMovedActors() const = 0;

    // The closest hit of a shape whose group is in groups; null when none.
    virtual PhysicsKitShape* RaycastClosestShape(const PhysicsKitRay& ray, int32_t shapesType, PhysicsKitRaycastHit& hit, uint32_t groups, float maxDistance, uint32_t hintFlags) const = 0;
    // One hit per shape that the ray meets, in no particular order; answers the count.
    virtual uint32_t RaycastAllShapes(const PhysicsKitRay& ray, PhysicsKitRaycastReport& report, int32_t shapesType, uint32_t groups, float maxDistance, uint32_t hintFlags) const = 0;
    // Shapes touching the sphere (accurate) or whose bounds touch it; filled up to
    // maxShapes into shapes when given, and handed to the report when given.
    virtual uint32_t OverlapSphereShapes(const PhysicsKitSphere& sphere, int32_t shapesType, uint32_t maxShapes, PhysicsKitShape** shapes, PhysicsKitShapeReport* report, uint32_t groups, bool accurate) const = 0;
    // Shapes whose world bounds touch the box.
    virtual uint32_t OverlapAABBShapes(const PhysicsKitBounds& box, int32_t shapesType, uint32_t maxShapes, PhysicsKitShape** shapes, PhysicsKitShapeReport* report, uint32_t groups) const = 0;

    // Handlers are not owned; null removes them.
    virtual void SetTriggerReport(PhysicsKitTriggerReport* report) = 0;
    virtual PhysicsKitTriggerReport* GetTriggerReport() const = 0;
    virtual void SetContactReport(PhysicsKitContactReport* report) = 0;
    virtual PhysicsKitContactReport* GetContactReport() const = 0;

    // Null, with the kit's message, for a refused description.
    virtual PhysicsKitJoint* CreateJoint(const PhysicsKitJointDesc& desc) = 0;
    virtual void ReleaseJoint(PhysicsKitJoint& joint) = 0;
    virtual uint32_t GetJointCount() const = 0;
    // Broken joints reach it during the fetch of results; not owned.
    virtual void SetJointBreakReport(PhysicsKitJointBreakReport* report) = 0;
    virtual PhysicsKitJointBreakReport* GetJointBreakReport() const = 0;

    // The touching points of the present step.
    virtual void GetContactPoints(std::vector<PhysicsKitContactPoint>& points) const = 0;

    // Null, with the kit's message, for a refused description.
    virtual PhysicsKitCloth* CreateCloth(const PhysicsKitClothDesc& desc) = 0;
    virtual void ReleaseCloth(PhysicsKitCloth& cloth) = 0;
    virtual uint32_t GetClothCount() const = 0;
    // The scene's cloths in the order they were made.
    virtual PhysicsKitCloth* const* GetCloths() const = 0;

    void* userData = nullptr;
};

class PhysicsKitSDK
{
public:
    virtual ~PhysicsKitSDK() = default;
    // Unknown parameters and non-finite values are refused.
    virtual bool SetParameter(int32_t parameter, float value) = 0;
    virtual float GetParameter(int32_t parameter) const = 0;

    virtual PhysicsKitScene* CreateScene(const PhysicsKitSceneDesc& desc) = 0;
    virtual void ReleaseScene(PhysicsKitScene& scene) = 0;
    virtual uint32_t GetSceneCount() const = 0;

    // From a cooked stream; a damaged stream makes no mesh.
    virtual PhysicsKitTriangleMesh* CreateTriangleMesh(PhysicsKitStream& stream) = 0;
    virtual PhysicsKitConvexMesh* CreateConvexMesh(PhysicsKitStream& stream) = 0;
    virtual PhysicsKitHeightField* CreateHeightField(const PhysicsKitHeightFieldDesc& desc) = 0;
    // A mesh or height field still used by a shape is not released (false).
    virtual bool ReleaseTriangleMesh(PhysicsKitTriangleMesh& mesh) = 0;
    virtual bool ReleaseConvexMesh(PhysicsKitConvexMesh& mesh) = 0;
    virtual bool ReleaseHeightField(PhysicsKitHeightField& heightField) = 0;
    // Null for an empty, non-finite or badly indexed mesh.
    virtual PhysicsKitCCDSkeleton* CreateCCDSkeleton(const PhysicsKitSimpleTriangleMesh& mesh) = 0;
    virtual bool ReleaseCCDSkeleton(PhysicsKitCCDSkeleton& skeleton) = 0;
    // From a cooked stream; a damaged stream makes no mesh.
    virtual PhysicsKitClothMesh* CreateClothMesh(PhysicsKitStream& stream) = 0;
    // A mesh still used by a cloth is not released (false).
    virtual bool ReleaseClothMesh(PhysicsKitClothMesh& mesh) = 0;
};

// ---- character controllers ----
class PhysicsKitController;

struct PhysicsKitControllerShapeHit
{
    PhysicsKitController* controller = nullptr;
    PhysicsKitShape* shape = nullptr;
    double worldPosition[3] = {0.0, 0.0, 0.0};
    Vector3f worldNormal;
    Vector3f motionDirection;
    float motionLength = 0.0F;
};

// Hits during a move, reported inside the move; the answers ask for no action (0).
class PhysicsKitControllerHitReport
{
public:
    virtual ~PhysicsKitControllerHitReport() = default;
    virtual int32_t OnShapeHit(const PhysicsKitControllerShapeHit& hit) = 0;
    virtual int32_t OnControllerHit(PhysicsKitController& controller, PhysicsKitController& other) = 0;
};

// An upright capsule moved by displacements: it slides along what it meets,
// climbs steps up to its step offset and walks slopes up to its slope limit.
// Its kinematic actor carries the capsule as its one shape.
class PhysicsKitController
{
public:
    virtual ~PhysicsKitController() = default;
    // Answers the collision flags (kKitControllerCollision...). Shapes whose
    // group is not in activeGroups are passed through; shorter moves than
    // minDistance are not made. A capsule starting inside a shape is pushed
    // out of it first. Sharpness in (0, 1) eases the filtered height towards
    // the new position by that share per move; 1 (or anything else) follows at once.
    virtual uint32_t Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance, float sharpness) = 0;
    // Geometry may have moved since the last move.
    virtual void ReportSceneChanged() = 0;
    virtual bool SetPosition(const double position[3]) = 0;
    virtual void GetPosition(double position[3]) const = 0;
    // The position with its height eased by the moves' sharpness; placing the capsule resets it.
    virtual void GetFilteredPosition(double position[3]) const = 0;
    virtual PhysicsKitActor* GetActor() const = 0;
    // Off: other objects pass through the capsule, and it through them.
    virtual void SetCollision(bool enabled) = 0;
    virtual bool SetRadius(float radius) = 0;
    virtual float GetRadius() const = 0;
    virtual bool SetHeight(float height) = 0;
    virtual float GetHeight() const = 0;
    virtual float GetStepOffset() const = 0;
    virtual float GetSlopeLimit() const = 0;

    void* userData = nullptr;
};

// The controller library's allocations go through it.
class PhysicsKitUserAllocator
{
public:
    virtual ~PhysicsKitUserAllocator() = default;
    virtual void* Malloc(size_t size) = 0;
    virtual void* MallocDebug(size_t size, const char* file, int line) = 0;
    virtual void* Realloc(void* memory, size_t size) = 0;
    virtual void Free(void* memory) = 0;
};

class PhysicsKitControllerManager
{
public:
    virtual ~PhysicsKitControllerManager() = default;
    // Null, with the kit's message, for a refused description.
    virtual PhysicsKitController* CreateController(PhysicsKitScene& scene, const PhysicsKitCapsuleControllerDesc& desc) = 0;
    // The controller's actor goes with it.
    virtual void ReleaseController(PhysicsKitController& controller) = 0;
    virtual uint32_t GetControllerCount() const = 0;
};

// The allocator must outlive the manager. Controllers still alive at the
// release go with it.
PhysicsKitControllerManager* CreatePhysicsKitControllerManager(PhysicsKitUserAllocator& allocator);
void ReleasePhysicsKitControllerManager(PhysicsKitControllerManager* manager);

// Start and end. The sink must outlive the SDK; null is refused.
PhysicsKitSDK* CreatePhysicsKitSDK(PhysicsKitErrorSink* errorSink);
void ReleasePhysicsKitSDK(PhysicsKitSDK* sdk);

// Cooking: our own mesh format into a byte stream; refused until cooking has started.
bool InitPhysicsKitCooking(PhysicsKitErrorSink* errorSink);
void ClosePhysicsKitCooking();
bool CookPhysicsKitTriangleMesh(const PhysicsKitTriangleMeshDesc& desc, PhysicsKitStream& stream);
bool CookPhysicsKitConvexMesh(const PhysicsKitConvexMeshDesc& desc, PhysicsKitStream& stream);
// A cloth mesh: 16-bit indices (kKitClothMesh16BitIndices) or 32-bit ones.
bool CookPhysicsKitClothMesh(const PhysicsKitClothMeshDesc& desc, PhysicsKitStream& stream);
