#pragma once
#include <cstdint>
#include <span>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"

// The interfaces the optional modules publish. The core never links to a
// module: each module installs its interface object here when it registers
// and clears it at its clean-up; the core fetches the slot, and a null slot
// means the module is absent, so every core caller skips the call then.
// (The module list itself, with the modules' registration steps, is
// ModuleRegistry.) Setters run on the main thread; null is a valid value.
//
// Only the operations the core calls are declared here; each module adds the
// rest of its interface when it lands.

class AudioClip;
class AudioDownload;
class AudioKitDSP;
class DurnexBehaviour;

// The script audio filter a script component owns: made by the audio module
// for the component, deleted with it through this base.
class ScriptAudioFilter
{
public:
    virtual ~ScriptAudioFilter() = default;
};

// The audio module's operations, in the order of its table.
class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void PauseAll(bool pause) = 0;
    // The fixed-step update of every audio source and listener.
    virtual void StepFixed() = 0;
    // Listeners, sources, zones, then the audio system.
    virtual void StepFrame() = 0;
    virtual void StopEveryVideoTexture() = 0;
    virtual void RefreshVideoTextures() = 0;
    virtual void PauseEveryVideoTexture() = 0;
    // A run-time clip read from a download; null when it cannot be made.
    virtual AudioClip* MakeClipFromDownload(AudioDownload* download, bool is3D, bool streaming, bool compressed, int type) = 0;
    // A run-time Ogg Vorbis clip from the downloaded bytes, named after the URL's last part.
    virtual AudioClip* MakeClipFromPathSource(AudioDownload* download) = 0;
    // Whether clips can be made at run time from files of the extension.
    virtual bool AcceptsAudioFormat(const char* extension) = 0;
    // The filter's unit, made on first use.
    virtual AudioKitDSP* QueryFilterDSP(ScriptAudioFilter* filter) = 0;
    // A new filter that runs the component's "OnAudioFilterRead"; the component owns it.
    virtual ScriptAudioFilter* MakeScriptFilter(DurnexBehaviour* behaviour) = 0;
    // The filter's unit when it has one, else null.
    virtual AudioKitDSP* PeekFilterDSP(ScriptAudioFilter* filter) = 0;
    virtual void EnableScriptFilterDSP(AudioKitDSP* dsp, bool bypass) = 0;
    // The audio manager's settings applied again (its after-load step with the mode).
    virtual void ReapplyAudioSettings(int mode) = 0;

    static IAudio* Get();
    static void Set(IAudio* audio);
};

class CapsuleCollider;
class Collider;
class Matrix4x4f;
class Mesh;
class MeshCollider;
class PhysicsKitStream;
class PhysicsKitTriangleMesh;
class PhysicsKitConvexMesh;
class PhysicsKitHeightField;
class Rigidbody;
struct PhysicsKitHeightFieldDesc;
struct ContactRecord;

// A rigid body's state as the network sends it.
struct BodySyncState
{
    Vector3f position;
    Quaternionf rotation = Quaternionf::Identity();
    Vector3f linearVelocity;
    Vector3f angularVelocity;
};

// The operations beyond the two the core calls answer nothing by default,
// as when physics is absent.
class IPhysics
{
public:
    virtual ~IPhysics() = default;
    // Puts the state into the body; a state with a non-finite value is refused.
    virtual void ApplyBodySyncState(Rigidbody& body, const BodySyncState& state) {}
    virtual BodySyncState CaptureBodySyncState(Rigidbody& body) { return BodySyncState(); }
    virtual Vector3f QueryBodyVelocity(Rigidbody& body) { return Vector3f(0, 0, 0); }
    // The physics manager's gravity, in world space.
    virtual Vector3f QueryGravity() = 0;
    // A kit convex mesh (convex) or triangle mesh from a cooked stream.
    virtual void* MakeCollisionMeshFromStream(bool convex, PhysicsKitStream& stream) { return nullptr; }
    virtual void DropTriangleMesh(PhysicsKitTriangleMesh* mesh) {}
    virtual void DropConvexMesh(PhysicsKitConvexMesh* mesh) {}
    // Stores the capsule's height and refreshes its shape and its body's mass.
    virtual void ApplyCapsuleHeight(CapsuleCollider& capsule, float height) = 0;
    // The script Collision of a contact record as its present side sees it; null without scripts.
    virtual void* MakeScriptCollision(ContactRecord& record) { return nullptr; }
    virtual int32_t QueryColliderMaterialID(const Collider& collider) { return 0; }
    virtual int32_t QueryMeshColliderMeshID(const MeshCollider& collider) { return 0; }
    // Cooks the mesh, moved by the matrix when the transform flags are not 0.
    virtual bool CookMeshInto(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags, PhysicsKitStream& stream)
    {
        return false;
    }
    virtual void* MakeCookedMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags) { return nullptr; }
    // The caller owns the stream and frees it with DeleteViaOwnDestructor.
    virtual PhysicsKitStream* CookMeshToNewStream(const Mesh& mesh, bool convex) { return nullptr; }
    virtual void DeleteViaOwnDestructor(PhysicsKitStream* object) {}
    virtual void DropHeightField(PhysicsKitHeightField* heightField) {}
    virtual PhysicsKitHeightField* MakeHeightField(const PhysicsKitHeightFieldDesc& desc) { return nullptr; }
    // Hands a skinned renderer's deformed vertices to the cloth it feeds;
    // normals and tangents are null when the stream lacks them.
    virtual void FeedClothFromSkinnedMesh(void* cloth, const void* vertices, const void* normals, const void* tangents, int32_t stride) {}
    static IPhysics* Get();
    static void Set(IPhysics* physics);
};

// One segment of a batch: a caller value, then the two end points.
struct RaycastSegment
{
    int32_t userValue;
    Vector3f start;
    Vector3f end;
};
static_assert(sizeof(RaycastSegment) == 28, "segment batches are 28-byte records");

// A ray or segment hit for other modules: the collider's instance id and
// that of its rigid body, or of the collider again when it has none.
struct IntersectionHit
{
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};

// The hit of one segment of a batch, with the segment's index in the batch.
struct SegmentHit
{
    int32_t segmentIndex = 0;
    IntersectionHit hit;
};

class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // The closest hit along the ray (unit direction) within `distance`.
    virtual bool IntersectRay(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask, IntersectionHit& hit,
                              float distance) = 0;
    // The closest non-trigger hit of each segment, written in segment order
    // while `output` has room; answers the number written. Safe to call from
    // several threads at once.
    virtual int32_t IntersectSegments(std::span<const RaycastSegment> segments, std::span<SegmentHit> output,
                                      uint32_t layerMask, bool staticOnly) = 0;
    static IRaycast* Get();
    static void Set(IRaycast* raycast);
};

// The box around all end points; an empty batch gives minimum +infinity and
// maximum -infinity on every axis.
void SegmentBatchBounds(std::span<const RaycastSegment> batch, Vector3f& outMinimum, Vector3f& outMaximum);
// The segment's own box against each box; true at the first that overlaps
// or touches.
bool SegmentBoxTouchesAny(const RaycastSegment& segment, std::span<const AABB> boxes);

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    virtual void FixedStep() = 0;
    virtual void InterpolateBodies() = 0;
    // Nothing reads this slot: 2D physics runs through its loop hooks.
    static void Set(IPhysics2D* physics2D);
};

class Object;

// What an animator job computes: the skin matrices of one skinned renderer
// from the animator's evaluated pose.
struct AnimatorSkinJob
{
    const void* pose;
    const int32_t* skeletonIndices;
    Matrix4x4f rootMatrix;
    int32_t boneCount;
    const Matrix4x4f* bindPoses; // null without bind poses
    Matrix4x4f* skinMatrices;
};
typedef void* (*AnimatorSkinJobFunction)(void* animatorSkinJob);

class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // The skeleton index of each bone name hash; false when the bones do not match.
    virtual bool MatchBonesToSkeleton(Object& animator, const uint32_t* boneNameHashes, int32_t count, int32_t* skeletonIndices)
    {
        return false;
    }
    // The animator's evaluated pose; null when it has none.
    virtual const void* QueryAvatarPose(Object& animator) { return nullptr; }
    // The world matrices of the bones at the skeleton indices.
    virtual bool QueryBoneMatrices(Object& animator, const int32_t* skeletonIndices, int32_t count, Matrix4x4f* out)
    {
        return false;
    }
    // The job that fills an AnimatorSkinJob's skin matrices; null when none.
    virtual AnimatorSkinJobFunction QuerySkinningJob() { return nullptr; }
    static IAnimation* Get();
    static void Set(IAnimation* animation);
};

class Component;

// Reads and writes the states of an Animation component for network views:
// 12 bytes per state in state-list order (enabled byte at 0, weight at 4,
// time at 8). Callers pass at most the count CountStates gave.
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    virtual int32_t CountStates(Component& animation) = 0;
    virtual void PackStates(Component& animation, uint8_t* buffer, int32_t count) = 0;
    virtual void UnpackStates(Component& animation, const uint8_t* buffer, int32_t count) = 0;
    static IAnimationStateNetworkProvider* Get();
    static void Set(IAnimationStateNetworkProvider* provider);
};

class Heightmap;
class Object;
class PhysicsKitHeightField;
class TerrainInstance;
struct SceneNode;

// The terrain module's operations, in the order of its table.
// One tree as the terrain collider reads it: the prefab of its prototype (0
// when the prototype is unknown), its normalised position and its scales.
struct TerrainTreeCollision
{
    InstanceID prefab = 0;
    Vector3f position;
    float widthScale = 0.0F;
    float heightScale = 0.0F;
};

class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
    // The heightmap of a terrain data; null for any other object or none.
    virtual Heightmap* QueryHeightmap(Object*) { return nullptr; }
    // The trees of a terrain data, in instance order.
    virtual void QueryTreeCollisions(Object*, std::vector<TerrainTreeCollision>& trees) { trees.clear(); }
    // The colliders the heightmap recreates whenever it refreshes its height
    // field; a collider is in one list at most.
    virtual void AddHeightmapCollider(Heightmap&, Collider&) {}
    virtual void RemoveHeightmapCollider(Heightmap&, Collider&) {}
    // The heightmap's physics height field, made on first use; null without physics.
    virtual PhysicsKitHeightField* QueryHeightField(Heightmap& heightmap) = 0;
    virtual uint32_t QueryMaterialIndex(Heightmap& heightmap) = 0;
    // The terrain's size in world units: width, full height, length.
    virtual Vector3f QueryHeightmapSize(Heightmap& heightmap) = 0;
    // The world height at a position over a terrain data placed at
    // `terrainPosition`; false outside it (its edges included) or when the
    // object is no terrain data.
    virtual bool SampleAt(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& worldPosition,
                          float& height) = 0;
    // Called by a camera's cull before it culls: the terrains on the mask
    // choose their patches and hand them to the camera being culled.
    virtual void CullTerrains(uint32_t cullingMask) = 0;
    virtual void ApplyLightmapIndex(int index) = 0;
    virtual void RegisterTerrain(TerrainInstance& terrain) = 0;
    virtual void UnregisterTerrain(TerrainInstance& terrain) = 0;
    virtual TerrainInstance* QueryActiveTerrain() = 0;
    virtual const std::vector<TerrainInstance*>& QueryTerrainList() = 0;
    virtual void UnloadPatchBuffers() = 0;
    virtual void ReloadPatchBuffers() = 0;
    // The tree renderers of the current camera, as the camera's terrain
    // renderer list: one node and its bounds each.
    virtual void CollectTreeRenderers(std::vector<SceneNode>& renderers, std::vector<AABB>& bounds) = 0;

    static ITerrainManager* Get();
    static void Set(ITerrainManager* terrain);
};

// No module installs one in this player, so time advances every frame.
class ITimeUpdateGate
{
public:
    virtual ~ITimeUpdateGate() = default;
    virtual bool ShouldAdvanceTime() = 0;
    static ITimeUpdateGate* Get();
};

// The core's calls into the audio module; each does nothing without it.
void AudioPauseAll(bool pause);
void AudioStepFixed();
void AudioStepFrame();
void AudioStopEveryVideoTexture();
void AudioRefreshVideoTextures();
void AudioPauseEveryVideoTexture();
// Whether the time manager advances this frame: true without a gate.
bool TimeAdvancesThisFrame();

// The project's colour space: -1 while the player settings slot is empty,
// else what the installed query answers (the player settings' active colour
// space), 0 while none is installed.
typedef int (*ColorSpaceQuery)();
void SetProjectColorSpaceQuery(ColorSpaceQuery query);
int ProjectColorSpace();
