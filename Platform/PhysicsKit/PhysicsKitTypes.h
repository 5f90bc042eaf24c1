#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// Values and descriptions of the 3D physics kit. Flag numbers are fixed: the
// engine stores and passes them unchanged.

struct PhysicsKitPose
{
    Quaternionf rotation;
    Vector3f position;
};

struct PhysicsKitBounds
{
    Vector3f min;
    Vector3f max;
};

struct PhysicsKitRay
{
    Vector3f origin;
    Vector3f direction; // unit length
};

struct PhysicsKitSphere
{
    Vector3f center;
    float radius = 0.0F;
};

enum PhysicsKitBodyFlag : uint32_t
{
    kKitBodyDisableGravity = 1,
    kKitBodyFrozenPositionX = 2,
    kKitBodyFrozenPositionY = 4,
    kKitBodyFrozenPositionZ = 8,
    kKitBodyFrozenRotationX = 16,
    kKitBodyFrozenRotationY = 32,
    kKitBodyFrozenRotationZ = 64,
    kKitBodyFrozenMask = 126,
    kKitBodyKinematic = 128,
    kKitBodyDefaultFlags = 0x900,
};

enum PhysicsKitShapeFlag : uint32_t
{
    kKitShapeTriggerOnEnter = 1,
    kKitShapeTriggerOnLeave = 2,
    kKitShapeTriggerOnStay = 4,
    kKitShapeTriggerFlags = 7,
    kKitShapeDisableRaycasting = 0x40,
    kKitShapeDynamicDynamicCCD = 0x2000,
};

// Mesh flags of triangle-mesh and convex shapes.
enum PhysicsKitMeshShapeFlag : uint32_t
{
    // Spheres and capsules pass the inner edges of a static triangle mesh without bumping.
    kKitMeshSmoothSphereCollisions = 1,
};

enum PhysicsKitMaterialFlag : uint32_t
{
    kKitMaterialAnisotropic = 1,
    kKitMaterialDisableFriction = 16,
};

enum PhysicsKitCombineMode : int32_t
{
    kKitCombineAverage = 0,
    kKitCombineMin = 1,
    kKitCombineMultiply = 2,
    kKitCombineMax = 3,
};

// Notify flags of actor-group pairs.
enum PhysicsKitContactPairFlag : uint32_t
{
    kKitNotifyOnStartTouch = 2,
    kKitNotifyOnEndTouch = 4,
    kKitNotifyOnTouch = 8,
};

// Trigger report statuses (the same bits as the shape's trigger flags).
enum PhysicsKitTriggerStatus : uint32_t
{
    kKitTriggerEntered = 1,
    kKitTriggerLeft = 2,
    kKitTriggerStays = 4,
};

enum PhysicsKitShapeType : int32_t
{
    kKitShapeSphere = 1,
    kKitShapeBox = 2,
    kKitShapeCapsule = 3,
    kKitShapeConvex = 4,
    kKitShapeTriangleMesh = 5,
    kKitShapeHeightField = 6,
};

// Which shapes a scene query looks at.
enum PhysicsKitShapesType : int32_t
{
    kKitStaticShapes = 1,
    kKitDynamicShapes = 2,
    kKitAllShapes = 3,
};

enum PhysicsKitForceMode : int32_t
{
    kKitForce = 0,
    kKitImpulse = 1,
    kKitVelocityChange = 2,
    kKitSmoothImpulse = 3,
    kKitSmoothVelocityChange = 4,
    kKitAcceleration = 5,
};

// The SDK parameters the engine reads and writes.
enum PhysicsKitParameter : int32_t
{
    kKitParameterSkinWidth = 1,
    kKitParameterDefaultSleepLinearVelocitySquared = 2,
    kKitParameterDefaultSleepAngularVelocitySquared = 3,
    kKitParameterBounceThreshold = 4,
    kKitParameterMaxAngularVelocity = 7,
    kKitParameterContinuousCollision = 8,
    kKitParameterContinuousCollisionEpsilon = 73,
    kKitParameterStartupOption = 98,
};

enum PhysicsKitTimeStepMethod : int32_t
{
    kKitTimeStepFixed = 0,
    kKitTimeStepVariable = 1,
};

// Error codes handed to the error sink.
enum PhysicsKitErrorCode : int32_t
{
    kKitErrorInvalidParameter = 1,
    kKitErrorInvalidOperation = 2,
    kKitErrorOutOfMemory = 3,
    kKitErrorDebugWarning = 206,
};

// The wake counter given by a wake-up without an explicit value, and the time a
// resting body stays awake.
constexpr float kKitDefaultWakeCounter = 0.4F;

struct PhysicsKitSceneDesc
{
    Vector3f gravity;
    float maxTimestep = 1.0F / 60.0F;
    uint32_t maxIterations = 8;
    int32_t timeStepMethod = kKitTimeStepFixed;
    bool IsValid() const;
};

struct PhysicsKitMaterialDesc
{
    float dynamicFriction = 0.0F;
    float staticFriction = 0.0F;
    float restitution = 0.0F;
    float dynamicFrictionV = 0.0F;
    float staticFrictionV = 0.0F;
    Vector3f directionOfAnisotropy = Vector3f(1.0F, 0.0F, 0.0F);
    uint32_t flags = 0;
    int32_t frictionCombineMode = kKitCombineAverage;
    int32_t restitutionCombineMode = kKitCombineAverage;
    bool IsValid() const;
};

struct PhysicsKitBodyDesc
{
    PhysicsKitPose massLocalPose;
    Vector3f massSpaceInertia;
    float mass = 0.0F;
    Vector3f linearVelocity;
    Vector3f angularVelocity;
    float wakeUpCounter = kKitDefaultWakeCounter;
    float linearDamping = 0.0F;
    float angularDamping = 0.05F;
    float maxAngularVelocity = -1.0F;   // negative: the SDK default
    float sleepLinearVelocity = -1.0F;  // negative: the SDK default
    float sleepAngularVelocity = -1.0F; // negative: the SDK default
    float sleepEnergyThreshold = -1.0F;
    float continuousMotionThreshold = 0.0F;
    float sleepDamping = 0.0F;
    float contactReportThreshold = 3.4028235e38F;
    uint32_t solverIterationCount = 4;
    uint32_t flags = kKitBodyDefaultFlags;
    bool IsValid() const;
};

class PhysicsKitTriangleMesh;
class PhysicsKitConvexMesh;
class PhysicsKitHeightField;
class PhysicsKitCCDSkeleton;

// One shape description for every shape type; the fields of other types are ignored.
struct PhysicsKitShapeDesc
{
    int32_t type = kKitShapeBox;
    PhysicsKitPose localPose;
    uint32_t flags = 0;
    uint16_t group = 0;
    uint16_t materialIndex = 0;
    void* userData = nullptr;
    Vector3f dimensions = Vector3f(1.0F, 1.0F, 1.0F); // box half extents
    float radius = 1.0F;                              // sphere and capsule
    float height = 1.0F;                              // capsule: distance of the two sphere centres, along local y
    PhysicsKitTriangleMesh* triangleMesh = nullptr;
    PhysicsKitConvexMesh* convexMesh = nullptr;
    uint32_t meshFlags = 0;
    PhysicsKitHeightField* heightField = nullptr;
    float heightScale = 1.0F; // height field: world height of one sample unit
    float rowScale = 1.0F;    // height field: spacing of rows, along local x
    float columnScale = 1.0F; // height field: spacing of columns, along local z
    // Height field: a triangle's material is these bits ORed with its sample's
    // 7 bits; a triangle whose material equals holeMaterial (0: none) is a hole
    // that rays, overlaps and contacts pass.
    uint16_t materialIndexHighBits = 0;
    uint16_t holeMaterial = 0;
    PhysicsKitCCDSkeleton* ccdSkeleton = nullptr; // continuous collision of fast bodies
    bool IsValid() const;
};

struct PhysicsKitActorDesc
{
    PhysicsKitPose globalPose;
    const PhysicsKitBodyDesc* body = nullptr; // null: a static actor
    float density = 0.0F;
    std::vector<PhysicsKitShapeDesc> shapes;
    uint16_t group = 0;
    void* userData = nullptr;
    bool IsValid() const;
};

// Triangle and convex meshes before cooking: 32-bit or 16-bit indices.
struct PhysicsKitTriangleMeshDesc
{
    uint32_t vertexCount = 0;
    const Vector3f* vertices = nullptr;
    uint32_t triangleCount = 0;
    const void* indices = nullptr;
    bool sixteenBitIndices = false;
    bool flipNormals = false;
};

// A closed triangle mesh in a shape's frame: the skeleton continuous collision sweeps.
struct PhysicsKitSimpleTriangleMesh
{
    uint32_t vertexCount = 0;
    const Vector3f* points = nullptr;
    uint32_t triangleCount = 0;
    const uint32_t* triangles = nullptr;
};

struct PhysicsKitConvexMeshDesc
{
    uint32_t vertexCount = 0;
    const Vector3f* vertices = nullptr;
};

// One height-field sample: height, the material of both triangles of the cell
// starting here (low 7 bits), and whether the cell's diagonal is flipped: a
// flagged cell is split along (r, c)-(r + 1, c + 1), its first triangle the one
// with corner (r + 1, c); otherwise along (r + 1, c)-(r, c + 1), its first
// triangle the one with corner (r, c).
struct PhysicsKitHeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
    bool tessellationFlag = false;
};

// rows run along local x, columns along local z; sample (r, c) is samples[r * columns + c].
// The cell from sample (r, c) holds faces 2 (r columns + c) (its first triangle,
// with corner (r, c)) and 2 (r columns + c) + 1, of materials 0 and 1 of that sample.
struct PhysicsKitHeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    const PhysicsKitHeightFieldSample* samples = nullptr;
    float thickness = -1.0F;
    bool IsValid() const;
};

struct PhysicsKitRaycastHit
{
    class PhysicsKitShape* shape = nullptr;
    Vector3f worldImpact;
    Vector3f worldNormal;
    uint32_t faceID = 0;
    float distance = 0.0F;
    float u = 0.0F;
    float v = 0.0F;
    uint32_t materialIndex = 0;
};

// One point of a touching shape pair, with the friction and restitution the
// two materials combine to.
struct PhysicsKitContactPoint
{
    class PhysicsKitShape* shape0 = nullptr;
    class PhysicsKitShape* shape1 = nullptr;
    Vector3f point;
    Vector3f normal;
    float separation = 0.0F;
    float friction = 0.0F;
    float restitution = 0.0F;
};

// One touching actor pair of a contact report; points belong to actors[0]'s
// shape (shape0) and actors[1]'s (shape1), normals point from actors[1] to actors[0].
struct PhysicsKitContactPair
{
    class PhysicsKitActor* actors[2] = {nullptr, nullptr};
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    const PhysicsKitContactPoint* points = nullptr;
    uint32_t pointCount = 0;
};
