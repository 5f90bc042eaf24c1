#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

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
    kKitShapeWheel = 7,
};

// Capsule flags: a swept capsule is a line probed along its local +y every
// step (from its -y end), not a solid; it gives the body no mass.
enum PhysicsKitCapsuleFlag : uint32_t
{
    kKitCapsuleSwept = 1,
};

// A tire's force over its slip: rising from 0 to the extremum, then falling
// towards the asymptote and staying there, times the stiffness factor.
struct PhysicsKitTireFunction
{
    float extremumSlip = 1.0F;
    float extremumValue = 0.02F;
    float asymptoteSlip = 2.0F;
    float asymptoteValue = 0.01F;
    float stiffnessFactor = 1000000.0F;
    bool IsValid() const;
    float Evaluate(float slip) const;
};

struct PhysicsKitSpring
{
    float spring = 0.0F;
    float damper = 0.0F;
    float targetValue = 0.0F;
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
    uint32_t capsuleFlags = 0;                    // capsule: kKitCapsuleSwept
    // Wheel: a ray cast down the shape's local -y, `radius` plus the travel
    // long, holds the body up on the suspension spring; the tires push along
    // and across the rolling direction (local z).
    float suspensionTravel = 1.0F;
    PhysicsKitSpring suspension;
    float inverseWheelMass = 1.0F;
    uint32_t wheelFlags = 0;
    PhysicsKitTireFunction longitudalTireForceFunction;
    PhysicsKitTireFunction lateralTireForceFunction;
    float motorTorque = 0.0F;
    float brakeTorque = 0.0F;
    float steerAngle = 0.0F;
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

// ---- joints ----
enum PhysicsKitJointType : int32_t
{
    kKitJointRevolute = 1,
    kKitJointDistance = 6,
    kKitJointD6 = 9,
};

enum PhysicsKitJointState : int32_t
{
    kKitJointSimulating = 1,
    kKitJointBroken = 2,
};

enum PhysicsKitJointFlag : uint32_t
{
    kKitJointCollisionEnabled = 1,
    kKitJointVisualization = 2,
};

enum PhysicsKitRevoluteFlag : uint32_t
{
    kKitRevoluteLimitEnabled = 1,
    kKitRevoluteMotorEnabled = 2,
    kKitRevoluteSpringEnabled = 4,
};

enum PhysicsKitDistanceFlag : uint32_t
{
    kKitDistanceMaxEnabled = 1,
    kKitDistanceMinEnabled = 2,
    kKitDistanceSpringEnabled = 4,
};

enum PhysicsKitD6Motion : int32_t
{
    kKitMotionLocked = 0,
    kKitMotionLimited = 1,
    kKitMotionFree = 2,
};

enum PhysicsKitD6Flag : uint32_t
{
    kKitD6SlerpDrive = 1,
    kKitD6Gearing = 2,
};

enum PhysicsKitDriveType : int32_t
{
    kKitDrivePosition = 1,
    kKitDriveVelocity = 2,
};

constexpr float kKitLargestFloat = 3.4028235e38F;

struct PhysicsKitJointLimit
{
    float value = 0.0F;
    float restitution = 0.0F;
    float hardness = 1.0F;
};

struct PhysicsKitJointMotor
{
    float velocityTarget = kKitLargestFloat;
    float maxForce = 0.0F;
    int32_t freeSpin = 0;
};

struct PhysicsKitSoftLimit
{
    float value = 0.0F;
    float restitution = 0.0F;
    float spring = 0.0F;
    float damping = 0.0F;
};

struct PhysicsKitDrive
{
    int32_t driveType = 0;
    float spring = 0.0F;
    float damping = 0.0F;
    float forceLimit = kKitLargestFloat;
};

class PhysicsKitActor;

// One description for the three joint types; the fields of other types are
// ignored. Index 0 of the frames belongs to actors[0]; an empty actor slot is
// the world, whose frame is given in world space. The frames are relative to
// the actors' poses. The joint's frame: x along the axis, y along the normal.
struct PhysicsKitJointDesc
{
    explicit PhysicsKitJointDesc(int32_t jointType = kKitJointRevolute);

    int32_t type;
    PhysicsKitActor* actors[2] = {nullptr, nullptr};
    Vector3f localNormal[2];
    Vector3f localAxis[2];
    Vector3f localAnchor[2];
    // The joint breaks when the force or the torque it takes is beyond these.
    float maxForce = kKitLargestFloat;
    float maxTorque = kKitLargestFloat;
    float solverExtrapolationFactor = 1.0F;
    int32_t useAccelerationSpring = 0;
    void* userData = nullptr;
    const char* name = nullptr;
    uint32_t jointFlags = kKitJointVisualization;

    // Revolute: angles in radians about the axis, the motor in radians per second.
    PhysicsKitJointLimit limitLow, limitHigh;
    PhysicsKitJointMotor motor;
    PhysicsKitSpring spring;
    uint32_t revoluteFlags = 0;

    // Distance, between the two anchors.
    float maxDistance = 0.0F;
    float minDistance = 0.0F;
    PhysicsKitSpring distanceSpring;
    uint32_t distanceFlags = 0;

    // Six degrees: motions along and about the frame's axes (twist about x,
    // swing 1 about y, swing 2 about z).
    int32_t xMotion = kKitMotionFree, yMotion = kKitMotionFree, zMotion = kKitMotionFree;
    int32_t swing1Motion = kKitMotionFree, swing2Motion = kKitMotionFree, twistMotion = kKitMotionFree;
    PhysicsKitSoftLimit linearLimit, swing1Limit, swing2Limit, twistLimitLow, twistLimitHigh;
    PhysicsKitDrive xDrive, yDrive, zDrive, swingDrive, twistDrive, slerpDrive;
    // The drive targets are those of actors[1]'s frame relative to actors[0]'s,
    // in actors[0]'s frame: a body that is actor 0 goes the other way.
    Vector3f drivePosition;
    Quaternionf driveOrientation = Quaternionf::Identity();
    Vector3f driveLinearVelocity;
    Vector3f driveAngularVelocity;
    float gearRatio = 1.0F;
    uint32_t d6Flags = 0;

    // Revolute and six degrees.
    int32_t projectionMode = 0;
    float projectionDistance;
    float projectionAngle = 0.0872F;

    // What the kit refuses: both slots empty or one actor twice, break
    // limits of 0 or less, and each type's out-of-range values.
    bool IsValid() const;
};

// ---- character controllers ----
// How high a capsule climbs: easy keeps whatever its rounded bottom slides up
// onto; constrained keeps no more than a step above where it stood.
enum PhysicsKitClimbingMode : int32_t
{
    kKitClimbEasy = 0,
    kKitClimbConstrained = 1,
};

// How a controller meets the other controllers.
enum PhysicsKitControllerInteraction : uint32_t
{
    kKitControllerInteractionInclude = 0,
    kKitControllerInteractionExclude = 1,
    kKitControllerInteractionUseFilter = 2,
};

enum PhysicsKitControllerFlag : uint32_t
{
    kKitControllerCollisionSides = 1,
    kKitControllerCollisionUp = 2,
    kKitControllerCollisionDown = 4,
};

struct PhysicsKitCapsuleControllerDesc
{
    double position[3] = {0.0, 0.0, 0.0}; // the capsule's centre
    int32_t upDirection = 1;               // y; the only one supported
    float slopeLimit = 0.707F;             // cosine of the steepest walkable slope; 0 walks every slope
    float skinWidth = 0.1F;
    float stepOffset = 0.5F;
    class PhysicsKitControllerHitReport* callback = nullptr;
    uint32_t interactionFlag = 0;
    void* userData = nullptr;
    float radius = 0.0F;
    float height = 0.0F; // between the two sphere centres
    int32_t climbingMode = 0;
    bool IsValid() const;
};

// ---- cloth ----
// Cloth flags: the engine stores and passes them unchanged.
enum PhysicsKitClothFlag : uint32_t
{
    kKitClothPressure = 0x1,
    kKitClothStatic = 0x2,
    kKitClothDisableCollision = 0x4,
    kKitClothSelfCollision = 0x8,
    kKitClothGravity = 0x20,
    kKitClothBending = 0x40,
    kKitClothDamping = 0x100,
    kKitClothCollisionTwoWay = 0x200,
    kKitClothTearable = 0x1000,
};

// Flags of an attachment to a shape.
enum PhysicsKitClothAttachmentFlag : uint32_t
{
    kKitClothAttachmentTwoWay = 1,
    kKitClothAttachmentTearable = 2,
};

// Cloth mesh flags before cooking.
enum PhysicsKitClothMeshFlag : uint32_t
{
    kKitClothMesh16BitIndices = 0x2,
    kKitClothMeshTearable = 0x100,
};

// A cloth mesh before cooking: points and triangles with their byte strides.
struct PhysicsKitClothMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 6;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
};

// Where the kit writes a cloth's results after every step: positions and
// normals (3 floats each at their strides), the triangle list and, for
// tearing, the vertex each vertex was torn from (16-bit indices with
// kKitMeshData16BitIndices). The counts written go through the pointers. The
// buffers are the caller's and must outlive the cloth; the kit writes no
// more than the maxima.
enum PhysicsKitMeshDataFlag : uint32_t
{
    kKitMeshData16BitIndices = 1,
};

struct PhysicsKitMeshData
{
    void* verticesPosBegin = nullptr;
    void* verticesNormalBegin = nullptr;
    uint32_t verticesPosByteStride = 12;
    uint32_t verticesNormalByteStride = 12;
    uint32_t maxVertices = 0;
    uint32_t* numVerticesPtr = nullptr;
    void* indicesBegin = nullptr;
    uint32_t indicesByteStride = 2;
    uint32_t maxIndices = 0;
    uint32_t* numIndicesPtr = nullptr;
    void* parentIndicesBegin = nullptr;
    uint32_t parentIndicesByteStride = 2;
    uint32_t maxParentIndices = 0;
    uint32_t* numParentIndicesPtr = nullptr;
    uint32_t flags = 0;
};

class PhysicsKitClothMesh;

// A cloth's description. The defaults are the kit's.
struct PhysicsKitClothDesc
{
    PhysicsKitClothMesh* clothMesh = nullptr;
    PhysicsKitPose globalPose;
    float thickness = 0.01F;
    float selfCollisionThickness = 0.01F;
    float density = 1.0F;
    float bendingStiffness = 1.0F;
    float stretchingStiffness = 1.0F;
    float dampingCoefficient = 0.5F;
    float friction = 0.5F;
    float pressure = 1.0F;
    float tearFactor = 1.5F;
    float collisionResponseCoefficient = 0.2F;
    float attachmentResponseCoefficient = 0.2F;
    float attachmentTearFactor = 1.5F;
    uint32_t solverIterations = 5;
    Vector3f externalAcceleration;
    float wakeUpCounter = kKitDefaultWakeCounter;
    float sleepLinearVelocity = -1.0F; // negative: the SDK default
    PhysicsKitMeshData meshData;
    uint16_t collisionGroup = 0;
    uint32_t flags = kKitClothGravity;
    void* userData = nullptr;
    bool IsValid() const;
};

// One record per cloth vertex of a cloth held near given positions: the
// vertex stays within maxDistance of its constrain position (0 holds it
// there; maxDistanceBias is kept and not applied) and outside the backstop
// sphere of collisionSphereRadius whose surface lies collisionSphereDistance
// behind the constrain position, against its constrain normal.
struct PhysicsKitConstrainCoefficients
{
    float maxDistance = 0.0F;
    float maxDistanceBias = 0.0F;
    float collisionSphereRadius = 0.0F;
    float collisionSphereDistance = 0.0F;
};
static_assert(sizeof(PhysicsKitConstrainCoefficients) == 16, "coefficient records are 16 bytes");
